// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"
#include "Form1.h"
#include "QtPlatformServices.h"
#include "Version.h"
#include "ViewerController.h"

#include <QApplication>

#include <cstdio>

namespace {

int answer(const CommandLine &line)
{
    std::FILE *stream = line.action() == CommandLine::Action::Refuse ? stderr : stdout;
    std::fputs(line.text().toLocal8Bit().constData(), stream);
    return line.exitCode();
}

} // namespace

// Parses the command line and wires the window, the platform and the
// controller; nothing else.
int main(int argc, char *argv[])
{
    const QString version = QStringLiteral(VIMBREL_VERSION);
    // Help and version need no display: answer them before Qt looks for one.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLine early = CommandLine::parse(raw, version);
    if (early.action() == CommandLine::Action::Print)
        return answer(early);

    // Qt takes its own options (-platform, -style...) out of the arguments.
    QApplication application(argc, argv);
    const CommandLine line = CommandLine::parse(QCoreApplication::arguments(), version);
    if (line.action() != CommandLine::Action::Start)
        return answer(line);
    QtPlatformServices::prepareApplication(application);

    QtPlatformServices services;
    Form1 form;
    ViewerController controller(form, services);
    controller.setStartPath(line.startPath());
    form.setEvents(&controller);
    form.load();

    return application.exec();
}
