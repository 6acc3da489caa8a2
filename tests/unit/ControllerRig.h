// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FakeDisk.h"
#include "FakeWindowModel.h"
#include "ScriptedServices.h"
#include "ViewerController.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

// The controller wired to both fakes over one small disk:
//   /                  drive: anim.gif, vmlinuz
//   /home/ana          ana.gif
//   /home/ana/empty    no file
//   /opt/vimbrel       the program folder: A.gif, b.gif, C.GIF among others
//   /media/usb         drive: root.gif
//   /media/usb/photos  cat.gif, dog.gif; the lists stand here when the window is created
//   /media/cd          drive without a medium
struct ControllerRig
{
    static inline const QString App = QStringLiteral("QUORVEL");
    static inline const QString Section = QStringLiteral("Vimbrel");
    static inline const QString ProgramFolder = QStringLiteral("/opt/vimbrel");

    // `facts`: the system whose rules the controller follows; the fake disk
    // takes any path as it is written.
    explicit ControllerRig(const PlatformFacts &facts = PlatformFacts::current())
        : facts(facts)
    {
        disk.addDrive(QStringLiteral("/"));
        disk.addDrive(QStringLiteral("/media/usb"));
        disk.addDrive(QStringLiteral("/media/cd"), false);
        disk.addFolder(
            QStringLiteral("/"), { QStringLiteral("anim.gif"), QStringLiteral("vmlinuz") });
        disk.addFolder(QStringLiteral("/home/ana"), { QStringLiteral("ana.gif") });
        disk.addFolder(QStringLiteral("/home/ana/empty"));
        disk.addFolder(ProgramFolder,
            { QStringLiteral("b.gif"), QStringLiteral("A.gif"), QStringLiteral("vimbrel"),
                QStringLiteral("notes.txt"), QStringLiteral(".hidden.gif"),
                QStringLiteral("C.GIF") });
        disk.addFolder(QStringLiteral("/media/usb"), { QStringLiteral("root.gif") });
        disk.addFolder(QStringLiteral("/media/usb/photos"),
            { QStringLiteral("dog.gif"), QStringLiteral("cat.gif") });
        model.placeLists(QStringLiteral("/media/usb"), QStringLiteral("/media/usb/photos"));
        model.setEvents(&controller);
    }

    // Runs the start sequence with the given stored location (empty: absent).
    void start(const QString &storedDrive = QString(), const QString &storedDir = QString())
    {
        if (!storedDrive.isEmpty())
            services.storeSetting(App, Section, QStringLiteral("DRIVE1"), storedDrive);
        if (!storedDir.isEmpty())
            services.storeSetting(App, Section, QStringLiteral("DIR1"), storedDir);
        controller.form1Load();
    }

    // Starts in `folder` (a fresh folder with these names when given) with
    // nothing to report.
    void startIn(const QString &folder, const QStringList &names = {})
    {
        if (!names.isEmpty() || !disk.folderExists(folder))
            disk.addFolder(folder, names);
        start(disk.driveOf(folder), folder);
    }

    // Why the test must fail, or empty: off-script dialogs, dialogs left in
    // the script, calls the real controls would refuse.
    QString faults() const
    {
        QStringList found = services.errors() + model.errors();
        if (services.pendingPrompts() > 0)
            found.append(
                QStringLiteral("%1 expected dialog(s) never shown").arg(services.pendingPrompts()));
        return found.join(QStringLiteral("; "));
    }

    FakeDisk disk;
    FakeWindowModel model { disk };
    ScriptedServices services { disk };
    PlatformFacts facts;
    ViewerController controller { model, services, facts };
};

Q_DECLARE_METATYPE(PlatformFacts)

// Every test ends with the script played out and nothing off it.
#define VERIFY_RIG_CLEAN(rig)                                                                      \
    do {                                                                                           \
        const QString faults = (rig).faults();                                                     \
        QVERIFY2(faults.isEmpty(), qPrintable(faults));                                            \
    } while (false)
