// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"
#include "DisplayOpening.h"
#include "Form1.h"
#include "ProgramArguments.h"
#include "QtPlatformServices.h"
#include "Terminal.h"
#include "Version.h"
#include "ViewerController.h"

#include <QApplication>

#include <memory>

namespace {

int answer(const CommandLine &line)
{
    Terminal::write(line.action() == CommandLine::Action::Refuse ? Terminal::Stream::Errors
                                                                 : Terminal::Stream::Output,
        line.text());
    return line.exitCode();
}

} // namespace

// Parses the command line and wires the window, the platform and the
// controller; nothing else.
int main(int argc, char *argv[])
{
    // Every answer the terminal gets comes before Qt looks for a display, which
    // may be missing; paths keep the bytes the system gave.
    const CommandLine line = CommandLine::parse(ProgramArguments::read(argc, argv),
        QStringLiteral(VIMBREL_VERSION), CommandLine::Display::current());
    if (line.action() != CommandLine::Action::Start)
        return answer(line);

    // Qt takes its own options (-platform, -style...) out of the arguments.
    auto opening = std::make_unique<DisplayOpening>();
    QApplication application(argc, argv);
    opening.reset();
    QtPlatformServices::prepareApplication(application);

    QtPlatformServices services;
    Form1 form;
    ViewerController controller(form, services);
    controller.setStartPath(line.startPath());
    form.setEvents(&controller);
    form.load();

    return application.exec();
}
