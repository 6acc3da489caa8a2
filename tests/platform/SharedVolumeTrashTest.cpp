// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"
#include "QtPlatformServices.h"
#include "Sandbox.h"
#include "WindowCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Delete, undo and delete for good on a volume that other users share, played
// by the user at the keyboard and another user of the volume in turn: the
// controller's own routes over the real file steps, on a volume the test
// mounts. Mounting and acting as two users need root, which the CI has;
// elsewhere the tests skip.
namespace {

constexpr uid_t User = 61001; // at the keyboard
constexpr uid_t Other = 61002; // another user of the volume

void become(uid_t uid)
{
    // Back to root first: only root may take another user's identity. The
    // saved id stays root's so that the way back stays open.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(uid, uid, 0) != 0 || ::setresuid(uid, uid, 0) != 0)
        qFatal("cannot act as user %u", unsigned(uid));
}

// Acts as `uid` for the scope, then as whoever acted before.
class As
{
public:
    explicit As(uid_t uid)
        : m_previous(::geteuid())
    {
        become(uid);
    }
    ~As() { become(m_previous); }
    As(const As &) = delete;
    As &operator=(const As &) = delete;

private:
    uid_t m_previous;
};

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void makeFolder(const QString &folder, mode_t mode)
{
    QVERIFY2(::mkdir(native(folder).constData(), mode) == 0, qPrintable(folder));
    QCOMPARE(::chmod(native(folder).constData(), mode), 0);
}

void write(const QString &path, const QByteArray &content, mode_t mode = 0644)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QCOMPARE(::chmod(native(path).constData(), mode), 0);
}

void makeLink(const QString &target, const QString &link)
{
    QVERIFY2(
        ::symlink(native(target).constData(), native(link).constData()) == 0, qPrintable(link));
}

void move(const QString &from, const QString &to)
{
    QVERIFY2(::rename(native(from).constData(), native(to).constData()) == 0, qPrintable(from));
}

// What is at `path`, a link included, as root sees it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool entryExists(const QString &path)
{
    struct stat info;
    return ::lstat(native(path).constData(), &info) == 0;
}

QString uidText()
{
    return QString::number(User);
}

} // namespace

// A step of the scenario on the volume `volume`, acting as whoever it says.
using VolumeStep = std::function<void(const QString &volume)>;
Q_DECLARE_METATYPE(VolumeStep)

class SharedVolumeTrashTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void undoBringsBackOnlyTheTrashedFile_data();
    void undoBringsBackOnlyTheTrashedFile();
    void deleteForGoodOnlyTheFileAsked_data();
    void deleteForGoodOnlyTheFileAsked();
    void linkedFolderUsesItsVolumesTrash();

private:
    // A fresh volume at m_volume, writable by all with the sticky bit, its
    // top folder `owner`'s.
    void mountVolume(uid_t owner);
    QString home() const { return Sandbox::root() + QStringLiteral("/home"); }
    void expectConfirmation(const QString &path);

    std::unique_ptr<QTemporaryDir> m_mounts;
    QString m_volume;
    bool m_mounted = false;
    QtPlatformServices m_real;
    std::unique_ptr<ControllerRig> m_rig;
};

void SharedVolumeTrashTest::initTestCase()
{
    QVERIFY(Sandbox::isActive());
    if (::geteuid() != 0)
        QSKIP("needs root to mount a shared volume and act as two users (the CI runs as root)");
    // The volumes stay inside this process, whatever becomes of it.
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        QSKIP("no mount namespace of its own here: the volumes cannot be mounted");
    // Root's groups would follow the users and open what they must not.
    QCOMPARE(::setgroups(0, nullptr), 0);
    // The user's home, settings and trash are theirs.
    for (const QString &folder :
        { Sandbox::root(), home(), Sandbox::configFolder(), Sandbox::dataFolder() })
        QCOMPARE(::chown(native(folder).constData(), User, User), 0);
    m_mounts = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vimbrel-volumes-XXXXXX");
    QVERIFY(m_mounts->isValid());
    QCOMPARE(::chmod(native(m_mounts->path()).constData(), 0755), 0);
}

void SharedVolumeTrashTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
    m_rig->services.passFileStepsTo(&m_real);
}

void SharedVolumeTrashTest::cleanup()
{
    // Everything put away first: a failed check below ends the function.
    if (m_mounted)
        ::umount2(native(m_volume).constData(), MNT_DETACH);
    m_mounted = false;
    QFile::remove(home() + QStringLiteral("/lnk"));
    QDir(home() + QStringLiteral("/mine")).removeRecursively();
    const std::unique_ptr<ControllerRig> rig = std::move(m_rig);
    if (rig)
        VERIFY_RIG_CLEAN(*rig);
}

void SharedVolumeTrashTest::mountVolume(uid_t owner)
{
    m_volume = m_mounts->path() + QStringLiteral("/volume");
    QDir().mkpath(m_volume);
    const QByteArray options = "mode=1777,size=4m,uid=" + QByteArray::number(owner)
        + ",gid=" + QByteArray::number(owner);
    if (::mount("tmpfs", native(m_volume).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0)
        QSKIP("cannot mount a tmpfs here");
    m_mounted = true;
    m_volume = QFileInfo(m_volume).canonicalFilePath();
}

void SharedVolumeTrashTest::expectConfirmation(const QString &path)
{
    m_rig->services.expectMessage(QStringLiteral("DETRUIRE CE GIF ???"),
        PlatformServices::OkCancelQuestion, path, PlatformServices::Ok);
}

void SharedVolumeTrashTest::undoBringsBackOnlyTheTrashedFile_data()
{
    QTest::addColumn<bool>("otherOwnsTop");
    QTest::addColumn<bool>("stickyTrash"); // the other user made .Trash, sticky
    QTest::addColumn<VolumeStep>("before"); // ahead of the delete
    QTest::addColumn<VolumeStep>("attack"); // between the delete and Ctrl+Z
    QTest::addColumn<QString>("refusal"); // empty: the file comes back
    QTest::addColumn<QString>("kept"); // where the trashed file stays on a refusal
    QTest::addColumn<QByteArray>("keptContent");

    const VolumeStep nothing = [](const QString &) {};
    const QString shared = QStringLiteral(".Trash/") + uidText();
    const QString own = QStringLiteral(".Trash-") + uidText();
    // The other user's folder with a secret.gif of their own in files/.
    const auto loot = [](const QString &folder) {
        makeFolder(folder, 0777);
        makeFolder(folder + QStringLiteral("/files"), 0777);
        makeFolder(folder + QStringLiteral("/info"), 0777);
        write(folder + QStringLiteral("/files/secret.gif"), "GIF89a theirs", 0666);
    };
    // Renamed away beside itself: the folder above is the other user's, but
    // the user's own folder cannot be taken out of it.
    const auto movedFrom = [](const QString &trash) {
        return QFileInfo(trash).path() == QLatin1String(".") ? QStringLiteral("moved")
                                                             : QStringLiteral(".Trash/moved");
    };
    const auto swapForLink = [loot, movedFrom](const QString &trash) {
        return VolumeStep([trash, loot, movedFrom](const QString &volume) {
            const As other(Other);
            move(volume + QLatin1Char('/') + trash, volume + QLatin1Char('/') + movedFrom(trash));
            loot(volume + QStringLiteral("/loot"));
            makeLink(volume + QStringLiteral("/loot"), volume + QLatin1Char('/') + trash);
        });
    };
    const auto swapForFolder = [loot, movedFrom](const QString &trash) {
        return VolumeStep([trash, loot, movedFrom](const QString &volume) {
            const As other(Other);
            move(volume + QLatin1Char('/') + trash, volume + QLatin1Char('/') + movedFrom(trash));
            loot(volume + QLatin1Char('/') + trash);
        });
    };
    const QString link = QString::fromUtf8("c'est un lien symbolique"); // the delete's own reasons
    const QString foreign = QString::fromUtf8("il appartient à un autre utilisateur");

    QTest::newRow("sticky .Trash untouched: the file comes back")
        << false << true << nothing << nothing << QString() << QString() << QByteArray();
    QTest::newRow(".Trash-$uid untouched on the other's volume: the file comes back")
        << true << false << nothing << nothing << QString() << QString() << QByteArray();

    QTest::newRow(".Trash/$uid swapped for a link to the other's folder")
        << false << true << nothing << swapForLink(shared) << link
        << QStringLiteral(".Trash/moved/files/secret.gif") << QByteArray("GIF89a mine");
    QTest::newRow(".Trash/$uid swapped for a folder of the other's")
        << false << true << nothing << swapForFolder(shared) << foreign
        << QStringLiteral(".Trash/moved/files/secret.gif") << QByteArray("GIF89a mine");
    QTest::newRow(".Trash-$uid swapped for a link by the volume's owner")
        << true << false << nothing << swapForLink(own) << link
        << QStringLiteral("moved/files/secret.gif") << QByteArray("GIF89a mine");
    QTest::newRow(".Trash-$uid swapped for a folder of the volume's owner")
        << true << false << nothing << swapForFolder(own) << foreign
        << QStringLiteral("moved/files/secret.gif") << QByteArray("GIF89a mine");
    // Every check of the folder passes: only its identity tells it apart.
    QTest::newRow(".Trash-$uid swapped for another folder of the user's")
        << true << false << VolumeStep([](const QString &volume) {
               const As user(User);
               makeFolder(volume + QStringLiteral("/archive"), 0700);
               makeFolder(volume + QStringLiteral("/archive/files"), 0700);
               makeFolder(volume + QStringLiteral("/archive/info"), 0700);
               write(volume + QStringLiteral("/archive/files/secret.gif"), "GIF89a older");
           })
        << VolumeStep([own](const QString &volume) {
               const As other(Other);
               move(volume + QLatin1Char('/') + own, volume + QStringLiteral("/moved"));
               move(volume + QStringLiteral("/archive"), volume + QLatin1Char('/') + own);
           })
        << QString::fromUtf8("n'est plus celui de la corbeille où il a été mis")
        << QStringLiteral("moved/files/secret.gif") << QByteArray("GIF89a mine");
    // The trash was emptied and another secret.gif deleted since.
    QTest::newRow("another file of the name in the trash since")
        << false << false << nothing << VolumeStep([own](const QString &volume) {
               const As user(User);
               const QString trashed = volume + QLatin1Char('/') + own + "/files/secret.gif";
               QVERIFY(QFile::remove(trashed));
               write(trashed, "GIF89a newer");
           })
        << QString::fromUtf8("n'est plus celui qui y a été mis") << own + "/files/secret.gif"
        << QByteArray("GIF89a newer");
}

// Ctrl+Z puts back the very file that was deleted, through the very folders it
// went into; a trash another user swapped since is refused with a box, nothing
// comes into the user's folder, and the undo stays there for later.
void SharedVolumeTrashTest::undoBringsBackOnlyTheTrashedFile()
{
    QFETCH(bool, otherOwnsTop);
    QFETCH(bool, stickyTrash);
    QFETCH(VolumeStep, before);
    QFETCH(VolumeStep, attack);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    QFETCH(QByteArray, keptContent);

    mountVolume(otherOwnsTop ? Other : 0);
    if (stickyTrash) {
        const As other(Other);
        makeFolder(m_volume + QStringLiteral("/.Trash"), 01777);
    }
    const QString folder = m_volume + QStringLiteral("/priv");
    const QString path = folder + QStringLiteral("/secret.gif");
    {
        const As user(User);
        makeFolder(folder, 0700);
        write(path, "GIF89a mine", 0600);
    }
    before(m_volume);
    if (QTest::currentTestFailed())
        return;

    {
        const As user(User);
        m_rig->startIn(folder, { QStringLiteral("secret.gif") });
        m_rig->model.userClickFile(0);
        expectConfirmation(path);
        m_rig->controller.mnuDelClick();
    }
    QVERIFY(!entryExists(path));
    attack(m_volume);
    if (QTest::currentTestFailed())
        return;

    const As user(User);
    if (refusal.isEmpty()) {
        m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);
        QCOMPARE(contentOf(path), QByteArray("GIF89a mine"));
        QCOMPARE(m_rig->model.fileName(), QStringLiteral("secret.gif"));
        QCOMPARE(m_rig->services.restored(), QStringList { path });
        return;
    }
    // Refused twice: the record is kept, not spent on the refusal.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_rig->services.expectMessageContaining(
            refusal, PlatformServices::Critical, QStringLiteral("Vimbrel"));
        m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);
    }
    QVERIFY2(!entryExists(path), "something came back in the user's folder");
    QVERIFY(m_rig->services.restored().isEmpty());
    QCOMPARE(contentOf(m_volume + QLatin1Char('/') + kept), keptContent);
}

void SharedVolumeTrashTest::deleteForGoodOnlyTheFileAsked_data()
{
    QTest::addColumn<VolumeStep>("whileAsked");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("leftAt"); // what stays at the GIF's name, relative to the volume
    QTest::addColumn<QByteArray>("leftContent");

    const QString mine = QStringLiteral("/mine/x.gif");
    QTest::newRow("nothing changed: deleted for good")
        << VolumeStep([](const QString &) {}) << true << QString() << QByteArray();
    QTest::newRow("folder swapped for a link to the user's folder") << VolumeStep(
        [this](const QString &volume) {
            const As other(Other);
            move(volume + QStringLiteral("/pub"), volume + QStringLiteral("/pub-old"));
            makeLink(home() + QStringLiteral("/mine"), volume + QStringLiteral("/pub"));
        }) << false << QStringLiteral("pub-old/x.gif") << QByteArray("GIF89a shared");
    QTest::newRow("GIF swapped for a link to the user's file") << VolumeStep(
        [this, mine](const QString &volume) {
            const As other(Other);
            move(volume + QStringLiteral("/pub/x.gif"), volume + QStringLiteral("/pub/x-old.gif"));
            makeLink(home() + mine, volume + QStringLiteral("/pub/x.gif"));
        }) << false << QStringLiteral("pub/x-old.gif") << QByteArray("GIF89a shared");
    QTest::newRow("GIF replaced by another file") << VolumeStep([](const QString &volume) {
        const As other(Other);
        QVERIFY(QFile::remove(volume + QStringLiteral("/pub/x.gif")));
        write(volume + QStringLiteral("/pub/x.gif"), "GIF89a replaced", 0666);
    }) << false << QStringLiteral("pub/x.gif") << QByteArray("GIF89a replaced");
}

// The other user forces the second box with a trash that leads nowhere and
// changes things while it is open: OK deletes the GIF the question was about,
// or nothing at all, with a box that says the file changed.
void SharedVolumeTrashTest::deleteForGoodOnlyTheFileAsked()
{
    QFETCH(VolumeStep, whileAsked);
    QFETCH(bool, deleted);
    QFETCH(QString, leftAt);
    QFETCH(QByteArray, leftContent);

    mountVolume(0);
    const QString folder = m_volume + QStringLiteral("/pub");
    const QString path = folder + QStringLiteral("/x.gif");
    {
        const As other(Other);
        makeFolder(folder, 0777);
        write(path, "GIF89a shared", 0666);
        makeLink(QStringLiteral("/nowhere"), m_volume + QStringLiteral("/.Trash-") + uidText());
    }
    const QString mine = home() + QStringLiteral("/mine/x.gif");
    {
        const As user(User);
        makeFolder(home() + QStringLiteral("/mine"), 0700);
        write(mine, "GIF89a mine", 0600);
    }

    const As user(User);
    m_rig->startIn(folder, { QStringLiteral("x.gif") });
    m_rig->model.userClickFile(0);
    expectConfirmation(path);
    m_rig->services.expectMessageContaining(QString::fromUtf8("Le supprimer définitivement ?"),
        PlatformServices::OkCancelQuestion | PlatformServices::SecondButtonDefault, path,
        PlatformServices::Ok);
    m_rig->services.whileShown([&] { whileAsked(m_volume); });
    if (!deleted)
        m_rig->services.expectMessage(
            QString::fromUtf8("« %1 » a changé pendant la question : rien n'a été supprimé.")
                .arg(path),
            PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->controller.mnuDelClick();

    QCOMPARE(contentOf(mine), QByteArray("GIF89a mine"));
    if (deleted) {
        QVERIFY(!entryExists(path));
        QCOMPARE(m_rig->services.deleted(), QStringList { path });
        return;
    }
    QVERIFY(entryExists(path));
    QCOMPARE(contentOf(m_volume + QLatin1Char('/') + leftAt), leftContent);
}

// Through a link to a folder of another volume, the file goes to the trash at
// that volume's top, with a record the desktop's trash reads from there, and
// comes back through the link.
void SharedVolumeTrashTest::linkedFolderUsesItsVolumesTrash()
{
    mountVolume(0);
    const As user(User);
    makeFolder(m_volume + QStringLiteral("/gifs"), 0755);
    write(m_volume + QStringLiteral("/gifs/x.gif"), "GIF89a linked");
    makeLink(m_volume + QStringLiteral("/gifs"), home() + QStringLiteral("/lnk"));
    const QString path = home() + QStringLiteral("/lnk/x.gif");

    const TrashedFile trashed = m_real.moveToTrash(path);

    const QString trash = m_volume + QStringLiteral("/.Trash-") + uidText();
    QCOMPARE(trashed.trashedPath, trash + QStringLiteral("/files/x.gif"));
    QCOMPARE(contentOf(trashed.trashedPath), QByteArray("GIF89a linked"));
    QVERIFY(
        contentOf(trash + QStringLiteral("/info/x.gif.trashinfo")).contains("\nPath=gifs/x.gif\n"));
    QCOMPARE(QDir(m_volume + QStringLiteral("/gifs"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());

    m_real.restoreFromTrash(trashed);
    QCOMPARE(contentOf(path), QByteArray("GIF89a linked"));
}

VIMBREL_SANDBOXED_TEST_MAIN(SharedVolumeTrashTest)
#include "SharedVolumeTrashTest.moc"
