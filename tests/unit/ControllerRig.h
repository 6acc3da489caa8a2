// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FakeDisk.h"
#include "FakeWindowModel.h"
#include "ScriptedServices.h"
#include "ViewerController.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

// The controller wired to both fakes over one small disk, written here the
// Unix way; path() gives each path in the form of the rig's system:
//   /                  drive (c:\\): anim.gif, vmlinuz
//   /home/ana          ana.gif
//   /home/ana/empty    no file
//   /opt/vimbrel       the program folder: A.gif, b.gif, C.GIF among others
//   /media/usb         drive (d:\\): root.gif
//   /media/usb/photos  cat.gif, dog.gif; the lists stand here when the window is created
//   /media/cd          drive (e:\\) without a medium
//   /mnt/nas           a drive (n:\\) some tests add
struct ControllerRig
{
    static inline const QString App = QStringLiteral("QUORVEL");
    static inline const QString Section = QStringLiteral("Vimbrel");
    static inline const QString ProgramFolder = QStringLiteral("/opt/vimbrel");

    // `facts`: the system whose rules the controller follows, by default the
    // one the tests run on: its paths are the ones the controller meets.
    explicit ControllerRig(const PlatformFacts &facts = PlatformFacts::current())
        : facts(facts)
    {
        disk.addDrive(path(QStringLiteral("/")));
        disk.addDrive(path(QStringLiteral("/media/usb")));
        disk.addDrive(path(QStringLiteral("/media/cd")), false);
        disk.addFolder(
            path(QStringLiteral("/")), { QStringLiteral("anim.gif"), QStringLiteral("vmlinuz") });
        disk.addFolder(path(QStringLiteral("/home/ana")), { QStringLiteral("ana.gif") });
        disk.addFolder(path(QStringLiteral("/home/ana/empty")));
        disk.addFolder(path(ProgramFolder),
            { QStringLiteral("b.gif"), QStringLiteral("A.gif"), QStringLiteral("vimbrel"),
                QStringLiteral("notes.txt"), QStringLiteral(".hidden.gif"),
                QStringLiteral("C.GIF") });
        disk.addFolder(path(QStringLiteral("/media/usb")), { QStringLiteral("root.gif") });
        disk.addFolder(path(QStringLiteral("/media/usb/photos")),
            { QStringLiteral("dog.gif"), QStringLiteral("cat.gif") });
        AppRecord record = ScriptedServices::defaultRecord();
        record.programFolder = path(ProgramFolder);
        services.setAppRecord(record);
        model.placeLists(
            path(QStringLiteral("/media/usb")), path(QStringLiteral("/media/usb/photos")));
        model.setEvents(&controller);
    }

    // `unixPath`, a path of the disk above, as the rig's system writes it:
    // on Windows its drive becomes a letter and '/' a backslash, so "/home/ana"
    // is "c:\\home\\ana" and "/media/usb//x.gif" (a root joined with a name)
    // "d:\\\\x.gif".
    QString path(const QString &unixPath) const
    {
        if (facts.separator == QLatin1String("/"))
            return unixPath;
        static const QList<QPair<QString, QString>> letters = {
            { QStringLiteral("/media/usb"), QStringLiteral("d:") },
            { QStringLiteral("/media/cd"), QStringLiteral("e:") },
            { QStringLiteral("/mnt/nas"), QStringLiteral("n:") },
        };
        QString drive = QStringLiteral("c:");
        QString rest = unixPath;
        for (const auto &[root, letter] : letters) {
            if (unixPath == root || unixPath.startsWith(root + QLatin1Char('/'))) {
                drive = letter;
                rest = unixPath.mid(root.size());
                break;
            }
        }
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        return drive + rest.replace(QLatin1Char('/'), facts.separator);
    }

    // `name` joined to the folder as the controller joins them.
    QString join(const QString &folder, const QString &name) const
    {
        return folder + facts.separator + name;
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

    PlatformFacts facts;
    FakeDisk disk { facts.separator };
    FakeWindowModel model { disk };
    ScriptedServices services { disk };
    ViewerController controller { model, services, facts };
};

Q_DECLARE_METATYPE(PlatformFacts)

// Every test ends with the script played out and nothing off it.
#define VERIFY_RIG_CLEAN(rig)                                                                      \
    do {                                                                                           \
        const QString faults = (rig).faults();                                                     \
        QVERIFY2(faults.isEmpty(), qPrintable(faults));                                            \
    } while (false)
