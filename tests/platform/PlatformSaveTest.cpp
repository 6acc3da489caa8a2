// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"
#include "Sandbox.h"

#include <QBuffer>
#include <QImage>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Saving a file over a name, as another user of a shared volume would have
// the save misused, and on a volume with no room left. The bytes on disk
// tell whether the save went where it should, whole, or nowhere.
class PlatformSaveTest : public QObject
{
    Q_OBJECT

public:
    enum Setup {
        NewName,
        ExistingFile,
        OwnLinkToHomeFile,
        MissingFolder,
        PlantedLinkToNewHomeFile,
        PlantedLinkToHomeFile,
        PlantedLinkToNowhere,
        FullVolumeNewName,
        FullVolumeReplacing,
    };
    Q_ENUM(Setup)

private slots:
    void initTestCase();
    void cleanup();

    void saveLandsWholeOrNotAtAll_data();
    void saveLandsWholeOrNotAtAll();

private:
    // The volume the row plays on: mounted for it where it needs one.
    QString m_volume;
    bool m_mounted = false;
    QByteArray m_png;
    QtPlatformServices m_services;
};

namespace {

const QByteArray Notes = "mes notes\n";
const QByteArray OldPng = "the PNG saved before";

#ifdef Q_OS_UNIX
// The victim and the other user of a shared volume, where root can play both.
constexpr uid_t Victim = 65534;
constexpr uid_t Other = 65533;

// Runs what it guards as the victim, as root alone can.
class AsVictim
{
public:
    AsVictim()
        : m_switch(::geteuid() == 0)
    {
        if (m_switch && (::setegid(Victim) != 0 || ::seteuid(Victim) != 0))
            qFatal("cannot act as user %d: %s", int(Victim), std::strerror(errno));
    }
    ~AsVictim()
    {
        if (m_switch && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot act as root again: %s", std::strerror(errno));
    }
    AsVictim(const AsVictim &) = delete;
    AsVictim &operator=(const AsVictim &) = delete;

private:
    bool m_switch;
};

bool giveTo(const QString &path, uid_t user)
{
    return ::geteuid() != 0 || ::lchown(QFile::encodeName(path).constData(), user, user) == 0;
}

bool plantLink(const QString &target, const QString &link, uid_t owner)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
        == 0
        && giveTo(link, owner);
}

// Writes until the volume takes no more.
bool fill(const QString &volume)
{
    const int fd = ::open(QFile::encodeName(volume + QStringLiteral("/filler")).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    const bool full = errno == ENOSPC;
    // A last byte may still find room in a partly filled page.
    while (::write(fd, "x", 1) > 0) { }
    ::close(fd);
    return full;
}
#endif

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Anything a save leaves in a folder besides the names the test put there.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QStringList { QStringLiteral(".~vimbrel*") },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

void PlatformSaveTest::initTestCase()
{
    QVERIFY(Sandbox::isActive());
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(qRgba(200, 40, 10, 128));
    QBuffer buffer(&m_png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(image.save(&buffer, "png"));
#ifdef Q_OS_UNIX
    ::umask(022);
#endif
}

void PlatformSaveTest::cleanup()
{
#ifdef Q_OS_UNIX
    if (m_mounted && ::umount(QFile::encodeName(m_volume).constData()) != 0)
        qWarning("cannot unmount %s: %s", qPrintable(m_volume), std::strerror(errno));
#endif
    m_mounted = false;
    if (!m_volume.isEmpty())
        QDir(m_volume).removeRecursively();
    m_volume.clear();
}

void PlatformSaveTest::saveLandsWholeOrNotAtAll_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("reason"); // of the refusal; empty when the save is done

    QTest::newRow("a new name") << NewName << QString();
    QTest::newRow("an existing file replaced") << ExistingFile << QString();
    QTest::newRow("the user's own link replaced, not its file") << OwnLinkToHomeFile << QString();
    QTest::newRow("a missing folder") << MissingFolder << "dossier introuvable.";
    QTest::newRow("another user's link to a new file in the home")
        << PlantedLinkToNewHomeFile << "accès refusé.";
    QTest::newRow("another user's link to a file in the home")
        << PlantedLinkToHomeFile << "accès refusé.";
    QTest::newRow("another user's link to nowhere") << PlantedLinkToNowhere << "accès refusé.";
    QTest::newRow("a full volume, a new name")
        << FullVolumeNewName << "plus de place sur le disque.";
    QTest::newRow("a full volume, replacing")
        << FullVolumeReplacing << "plus de place sur le disque.";
}

// The shared folder is a volume's root, mode 1777 as a USB disk's or a shared
// tmpfs's; the victim's home is on it, private. The name chosen in the box
// is "a-1.png" there (or "keep.png" to replace).
void PlatformSaveTest::saveLandsWholeOrNotAtAll()
{
    QFETCH(Setup, setup);
    QFETCH(QString, reason);
    const bool attack = setup >= PlantedLinkToNewHomeFile;

#ifdef Q_OS_UNIX
    const bool root = ::geteuid() == 0;
    if (attack && !root)
        QSKIP("only root can mount a volume and play its two users (the CI runs as root)");
    m_volume = QDir::tempPath() + QStringLiteral("/vimbrel-save-")
        + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QString::number(int(setup));
    QVERIFY(QDir().mkpath(m_volume));
    if (root) {
        const QByteArray volume = QFile::encodeName(m_volume);
        QCOMPARE(::chmod(volume.constData(), 0755), 0);
        const QByteArray options
            = setup >= FullVolumeNewName ? "size=64k,mode=1777" : "size=1m,mode=1777";
        m_mounted = ::mount("tmpfs", volume.constData(), "tmpfs", 0, options.constData()) == 0;
        // Where mounting is refused (a container without the right), a
        // folder of the same mode plays the shared volume, never a full one.
        if (!m_mounted && setup >= FullVolumeNewName)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small volume here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        if (!m_mounted)
            QCOMPARE(::chmod(volume.constData(), 01777), 0);
    }
#else
    if (attack || setup == OwnLinkToHomeFile)
        QSKIP("links, a second user and a small volume to fill are played on Unix");
    m_volume = QDir::tempPath() + QStringLiteral("/vimbrel-save-")
        + QString::number(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(m_volume));
#endif

    const QString home = m_volume + QStringLiteral("/home");
    const QString notes = home + QStringLiteral("/notes.txt");
    const QString planted = home + QStringLiteral("/planted.png");
    const QString keep = m_volume + QStringLiteral("/keep.png");
    const bool replacing = setup == ExistingFile || setup == FullVolumeReplacing;
    QString chosen
        = m_volume + (replacing ? QStringLiteral("/keep.png") : QStringLiteral("/a-1.png"));
    if (setup == MissingFolder)
        chosen = m_volume + QStringLiteral("/missing/a-1.png");

    QVERIFY(QDir().mkpath(home));
    QVERIFY(writeFile(notes, Notes));
    QVERIFY(writeFile(keep, OldPng));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(giveTo(home, Victim) && giveTo(notes, Victim) && giveTo(keep, Victim));
    switch (setup) {
    case OwnLinkToHomeFile:
        QVERIFY(plantLink(notes, chosen, Victim));
        break;
    case PlantedLinkToNewHomeFile:
        QVERIFY(plantLink(planted, chosen, Other));
        break;
    case PlantedLinkToHomeFile:
        QVERIFY(plantLink(notes, chosen, Other));
        break;
    case PlantedLinkToNowhere:
        QVERIFY(plantLink(m_volume + QStringLiteral("/nowhere"), chosen, Other));
        break;
    case FullVolumeNewName:
    case FullVolumeReplacing:
        QVERIFY(fill(m_volume));
        break;
    default:
        break;
    }
    QFileInfo before(chosen);
#endif

    Failure failure;
    {
#ifdef Q_OS_UNIX
        AsVictim victim;
#endif
        try {
            m_services.saveFile(chosen, m_png);
        } catch (const Failure &refused) {
            failure = refused;
        }
    }

    // What the victim's home holds never changes.
    QCOMPARE(contents(notes), Notes);
    QVERIFY(!QFileInfo::exists(planted));
    QCOMPARE(leftovers(m_volume), QStringList());
    QCOMPARE(failure.description(), reason);
    const QFileInfo after(chosen);
    if (reason.isEmpty()) {
        QVERIFY(!after.isSymLink());
        QVERIFY(after.isFile());
        QCOMPARE(contents(chosen), m_png);
#ifdef Q_OS_UNIX
        QCOMPARE(after.ownerId(), root ? Victim : ::geteuid());
        struct stat entry;
        QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &entry), 0);
        QCOMPARE(entry.st_mode & 07777, mode_t(0644));
#endif
    } else if (setup == MissingFolder) {
        QVERIFY(!QFileInfo::exists(QFileInfo(chosen).absolutePath()));
    } else {
        // The name stands as it stood: the file with its old bytes, the link
        // unchanged, or nothing.
#ifdef Q_OS_UNIX
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
        QCOMPARE(after.ownerId(), before.ownerId());
#endif
        if (replacing)
            QCOMPARE(contents(chosen), OldPng);
        else if (!attack)
            QVERIFY(!after.exists() && !after.isSymLink());
    }
}

VIMBREL_SANDBOXED_TEST_MAIN(PlatformSaveTest)
#include "PlatformSaveTest.moc"
