// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"
#include "Sandbox.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#ifdef Q_OS_WIN
#include "TrashWindows.h"

#include <windows.h>
#else
#include "TrashUnix.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

// Renaming, deleting and measuring real files, and starting real programs.
class PlatformFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test here renames, deletes and trashes real files, sets environment variables and
    // changes the current folder, so if the sandbox is not active the check fails here and QtTest
    // then runs none of the test functions.
    void initTestCase() { QVERIFY(Sandbox::isActive()); }
    void init();
    void cleanup();

    void renameMovesTheFile();
    void renameChangesOnlyTheCase();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameRefusals_data();
    void renameRefusals();
    void fileInUseStays();

    void deleteMovesToTheTrash_data();
    void deleteMovesToTheTrash();
    void recycleBinTakesTheFileOrSaysWhy();
    void recycleBinRecordSitsBesideTheFile_data();
    void recycleBinRecordSitsBesideTheFile();
    void restoreFromTheRecycleBinDropsTheRecord();
    void restorePutsBackAndForgetsTheRecord();
    void restoreNeverReplaces();
    void trashRefusals_data();
    void trashRefusals();
    void volumeTrashTakesOnlyTheUsersOwnFolders_data();
    void volumeTrashTakesOnlyTheUsersOwnFolders();
    void trashRecordNamesTheFile_data();
    void trashRecordNamesTheFile();
    void deleteForGoodRemoves();
    void deleteRefusals_data();
    void deleteRefusals();
    void permissionRefusals_data();
    void permissionRefusals();

    void copyPutsFileAndBytesOnTheClipboard();
    void copyRefusesWhatIsNotARegularFile_data();
    void copyRefusesWhatIsNotARegularFile();

    void fileLength_data();
    void fileLength();
    void fileLengthRefusals();

    void locateFindsFolderAndFile_data();
    void locateFindsFolderAndFile();

    void launchHandsArgumentsOver_data();
    void launchHandsArgumentsOver();
    void launchWritesTheCommandLineExplorerReads_data();
    void launchWritesTheCommandLineExplorerReads();
    void launchRefusals_data();
    void launchRefusals();

private:
    // Resolves a name inside the current test's temporary folder. It may only be called between
    // init and cleanup, because m_folder is null outside them.
    QString path(const QString &name) const { return m_folder->filePath(name); }
    static QString nativePathOf(const QString &path) { return QDir::toNativeSeparators(path); }
    // Writes a fixture file and returns its full path; when the write cannot be done it ends the
    // whole run rather than failing one check.
    QString write(const QString &name, const QByteArray &content) const;
    // Returns the bytes of a file, or the text "<missing>" when the file cannot be opened, so a
    // comparison against expected content fails with a readable value.
    static QByteArray contentOf(const QString &path);
    // Finds a file in a desktop trash folder from its original path by reading the trash's own
    // records; returns an empty string when no record matches.
    static QString trashedCopy(const QString &trashFolder, const QString &originalPath);
    // An empty current folder, where nothing the services do may land.
    QString enterEmptyWorkingFolder();
    // What launchRecorder collects from one launch of the recorder program, read from the files
    // the recorder leaves beside itself.
    struct Recorded
    {
        // Holds "released\n" when the recorder saw the go file, "timed out\n" when it gave up
        // waiting, or "<missing>" when it never wrote its state.
        QByteArray state;
        // The recorder's arguments, one per line and each line ended by a newline, as the script's
        // printf loop writes them.
        QString arguments;
        // Read from a file named command beside the recorder. The Unix script never writes that
        // file, so on Unix this holds "<missing>".
        QString commandLine;
        // Whatever appeared in the empty working folder during the launch. A shell that read the
        // arguments as commands would leave a PWNED file here.
        QStringList leftInWorkingFolder;
    };
    Recorded launchRecorder(bool throughPath, const QStringList &arguments);
    // Expects restoreFromTrash to throw FileAlreadyExists with the message that names the file and
    // the test folder; the restore must not go through.
    void expectRestoreRefused(const TrashedFile &trashed);
    // As the user does it: the file is identified, then deleted.
    void deleteForGood(const QString &path)
    {
        m_services.deleteFile(path, m_services.identifyFile(path));
    }

    // Set by enterEmptyWorkingFolder and read back by the scope guards that return to it. Only one
    // level is kept, so a second call before the guard runs would overwrite the first saved
    // folder.
    QString m_savedWorkingFolder;

    QtPlatformServices m_services;
    // Owned by the test object: each init creates a new one and each cleanup deletes it, and with
    // it every file a test function left behind.
    QTemporaryDir *m_folder = nullptr;
};

void PlatformFilesTest::init()
{
    // QTemporaryDir replaces the XXXXXX with random characters, so each test function works in a
    // new, empty folder under the home folder.
    m_folder = new QTemporaryDir(QDir::home().filePath(QStringLiteral("gifs-XXXXXX")));
    // If this check fails in init, QtTest skips the test function that follows and goes on to the
    // next one.
    QVERIFY(m_folder->isValid());
}

void PlatformFilesTest::cleanup()
{
    // Deleting the QTemporaryDir removes the folder with its contents. Tests that take away
    // permissions give owner rights back in their own scope guards, which run before cleanup.
    delete m_folder;
    m_folder = nullptr;
}

QString PlatformFilesTest::write(const QString &name, const QByteArray &content) const
{
    QFile file(path(name));
    // Failing to open, or a write that returns fewer bytes than asked for (or -1), makes the
    // fixture unusable; qFatal stops the run instead of letting later checks compare against a
    // half-written file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(file.fileName()));
    return file.fileName();
}

QString PlatformFilesTest::enterEmptyWorkingFolder()
{
    // Saved before moving, so the caller's scope guard can return to it with
    // QDir::setCurrent(m_savedWorkingFolder).
    m_savedWorkingFolder = QDir::currentPath();
    const QString folder = path(QStringLiteral("working folder"));
    // mkpath succeeds when the folder already exists, so a second call within one test enters the
    // same folder again.
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        qFatal("cannot enter %s", qPrintable(folder));
    return folder;
}

QByteArray PlatformFilesTest::contentOf(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker is not valid GIF content, so it can never equal any fixture the tests
    // write.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// --- Rename ---------------------------------------------------------------------

void PlatformFilesTest::renameMovesTheFile()
{
    const QString oldPath = write(QStringLiteral("chat.gif"), "GIF89a chat");
    // The new name has blanks, a comma and accented letters, so the rename must carry a non-ASCII
    // name through to the file system unchanged.
    const QString newPath = path(QString::fromUtf8("Chat qui dort, été.gif"));

    m_services.renameFile(oldPath, newPath);

    QVERIFY(!QFile::exists(oldPath));
    QCOMPARE(contentOf(newPath), QByteArray("GIF89a chat"));
}

// Where names ignore case the new name is the file's own, elsewhere a free
// one: either way the file takes it.
void PlatformFilesTest::renameChangesOnlyTheCase()
{
    const QString oldPath = write(QStringLiteral("anim.gif"), "GIF89a anim");
    // The new name differs from the old one only in case.
    const QString newPath = path(QStringLiteral("ANIM.GIF"));

    m_services.renameFile(oldPath, newPath);

    // The folder listing is checked rather than QFile::exists, because where names ignore case
    // exists would also be true under the old name; only the listing shows the case that was
    // stored.
    QCOMPARE(
        QDir(m_folder->path()).entryList(QDir::Files), QStringList { QStringLiteral("ANIM.GIF") });
    QCOMPARE(contentOf(newPath), QByteArray("GIF89a anim"));
}

void PlatformFilesTest::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("takenName");
    QTest::addColumn<bool>("hardLink");

    // Each row names a file that already holds the target name; the rename of a.gif onto it must
    // be refused.
    QTest::newRow("another file") << "b.gif" << false;
    QTest::newRow("another file named with accents") << QString::fromUtf8("été.gif") << false;
#ifndef Q_OS_WIN
    // Where names differ by case alone, the other case is another file.
    QTest::newRow("another file under the other case") << "A.gif" << false;
    // The same file under both names: the case-only path must not eat one.
    QTest::newRow("hard link under the other case") << "A.gif" << true;
#endif
}

void PlatformFilesTest::renameNeverReplaces()
{
    QFETCH(QString, takenName);
    QFETCH(bool, hardLink);
    // On Windows the rows never read this column, so it is marked as unused to keep the build
    // quiet.
    Q_UNUSED(hardLink) // where there are no such rows

    const QString oldPath = write(QStringLiteral("a.gif"), "GIF89a first");
    const QString takenPath = path(takenName);
#ifndef Q_OS_WIN
    // link() gives the existing a.gif a second name, A.gif; comparing its result with 0 checks
    // that the link was made before the rename is tried.
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(oldPath).constData(),
                     QFile::encodeName(takenPath).constData()),
            0);
    else
#endif
        write(takenName, "GIF89a second");
    // Read before the rename, so the final check shows the taken name still holds what it held.
    // For the hard-link row this is "GIF89a first", the same file as a.gif.
    const QByteArray takenContent = contentOf(takenPath);

    try {
        m_services.renameFile(oldPath, takenPath);
        QFAIL("renaming onto an existing name went through");
    } catch (const Failure &failure) {
        // Failure numbers are compared as int, since the data columns and failure.number() carry
        // plain integers.
        QCOMPARE(failure.number(), int(Failure::FileAlreadyExists));
        QCOMPARE(failure.description(),
            QString::fromUtf8("Le nom « %1 » est déjà pris : le fichier n'a pas été renommé.")
                .arg(takenName));
    }
    QCOMPARE(contentOf(oldPath), QByteArray("GIF89a first"));
    QCOMPARE(contentOf(takenPath), takenContent);
    // Two entries must remain: the file that was to be renamed and the one holding the name. For
    // the hard-link row these are a.gif and A.gif.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files).size(), 2);
}

void PlatformFilesTest::renameRefusals_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");

    // "%1" in the expected message stands for the test folder; renameRefusals puts the folder's
    // path in its place and then turns the whole message into native separators.
    QTest::newRow("old file gone")
        << "parti.gif"
        << "nouveau.gif" << int(Failure::FileNotFound) << "Fichier introuvable : %1/parti.gif";
    // 300 letters plus ".gif" gives a 304-character name, longer than the 255 that common file
    // systems allow for one name.
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".gif");
    QTest::newRow("name too long")
        << "a.gif" << longName << int(Failure::BadFileName)
        << QString::fromUtf8("Impossible de renommer « a.gif » en « %1 » : nom trop long.")
               .arg(longName);
    // The subfolder is never made, so the target's folder is missing. The expected message names
    // only the two file names, not their folders.
    QTest::newRow("folder gone") << "a.gif"
                                 << "sous-dossier/b.gif" << int(Failure::PathNotFound)
                                 << QString::fromUtf8(
                                        "Impossible de renommer « a.gif » en « b.gif » : dossier "
                                        "introuvable.");
#ifdef Q_OS_WIN
    // What the names of Windows cannot hold; the window refuses them first,
    // the system refuses them in any case.
    for (const char *refused :
        { "a<b.gif", "a>b.gif", "a|b.gif", "a?b.gif", "a*b.gif", "a\"b.gif" })
        QTest::addRow("refused character: %s", refused)
            << "a.gif" << refused << int(Failure::BadFileName)
            << QString::fromUtf8("Impossible de renommer « a.gif » en « %1 » : nom de fichier "
                                 "incorrect.")
                   .arg(QLatin1String(refused));
#endif
}

void PlatformFilesTest::renameRefusals()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(int, number);
    QFETCH(QString, description);

    write(QStringLiteral("a.gif"), "GIF89a a");
    try {
        // Both names are resolved in the test folder, so "sous-dossier/b.gif" points into a folder
        // that does not exist.
        m_services.renameFile(path(oldName), path(newName));
        QFAIL("the rename went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), number);
        QCOMPARE(failure.description(),
            QDir::toNativeSeparators(description.replace(QLatin1String("%1"), m_folder->path())));
    }
    // After any refusal the folder must hold exactly a.gif: nothing was created and nothing was
    // lost.
    QCOMPARE(
        QDir(m_folder->path()).entryList(QDir::Files), QStringList { QStringLiteral("a.gif") });
}

// A file another program holds open without sharing it can be neither
// renamed nor deleted: the user is told so, and nothing moves.
void PlatformFilesTest::fileInUseStays()
{
#ifndef Q_OS_WIN
    // On Unix this test only reports a skip.
    QSKIP("An open file blocks neither a rename nor a delete on Unix");
#else
    const QString filePath = write(QString::fromUtf8("ouvert ailleurs é.gif"), "GIF89a open");
    // A share mode of 0 opens the file with no sharing at all, so while this handle is open no
    // other open of the file succeeds, and the rename and the delete below must fail.
    HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(nativePathOf(filePath).utf16()),
        GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    // The guard closes the handle when the test leaves, on success or on a failed check, so
    // cleanup can then remove the file.
    const auto release = qScopeGuard([held] { CloseHandle(held); });

    try {
        m_services.renameFile(filePath, path(QStringLiteral("b.gif")));
        QFAIL("the rename went through");
    } catch (const Failure &failure) {
        // Both the rename and the delete report PathFileAccessError, but with different wording:
        // the rename names both file names, the delete names the full native path.
        QCOMPARE(failure.number(), int(Failure::PathFileAccessError));
        QCOMPARE(failure.description(),
            QString::fromUtf8("Impossible de renommer « ouvert ailleurs é.gif » en « b.gif » : "
                              "fichier en cours d'utilisation."));
    }
    try {
        deleteForGood(filePath);
        QFAIL("the delete went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::PathFileAccessError));
        QCOMPARE(failure.description(),
            QString::fromUtf8("Fichier en cours d'utilisation : ") + nativePathOf(filePath));
    }
    // Listing the folder at the end shows the file kept its name and no second name was created.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
        QStringList { QString::fromUtf8("ouvert ailleurs é.gif") });
#endif
}

// --- Delete ---------------------------------------------------------------------

// The name under which the trash keeps what was at originalPath, from the
// trash's own record of where each file came from.
QString PlatformFilesTest::trashedCopy(const QString &trashFolder, const QString &originalPath)
{
    // The trash keeps one record per trashed file in info/, named after the trashed copy with
    // ".trashinfo" added.
    const QDir info(trashFolder + QStringLiteral("/info"));
    const QStringList records = info.entryList({ QStringLiteral("*.trashinfo") }, QDir::Files);
    for (const QString &record : records) {
        QFile file(info.filePath(record));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A record is a short text file; each line is checked on its own for the "Path=" key.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // The value after "Path=" is percent-encoded, so it is decoded before it is compared
            // with the absolute original path.
            if (line.startsWith("Path=")
                && QUrl::fromPercentEncoding(line.mid(5))
                    == QFileInfo(originalPath).absoluteFilePath())
                return trashFolder + QStringLiteral("/files/") + record.chopped(10);
        }
    }
    // An empty result means no record points back at the file; callers treat that as a failed
    // check.
    return QString();
}

void PlatformFilesTest::deleteMovesToTheTrash_data()
{
    // When true, the test points XDG_DATA_HOME at a folder that does not exist yet, so the trash
    // must create the whole chain of folders itself.
    QTest::addColumn<bool>("freshDataFolder");

    QTest::newRow("trash already there") << false;
    // A new account has no ~/.local/share yet: the trash is made, not skipped.
    QTest::newRow("no data folder yet") << true;
}

// The file leaves its folder for the user's trash, from where it can come
// back; nothing lands anywhere else.
void PlatformFilesTest::deleteMovesToTheTrash()
{
#ifdef Q_OS_WIN
    // On Windows this test only reports a skip.
    QSKIP("The trash folders of the desktops are Unix's: the recycle bin has its own tests");
#endif
    QFETCH(bool, freshDataFolder);

    // By default the trash is the one under the sandbox's data folder; the fresh-account row
    // replaces it with a path inside the temporary folder.
    QString dataHome = Sandbox::dataFolder();
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // The guard puts XDG_DATA_HOME back when the test leaves, so later tests see the sandbox's
    // data folder again.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedDataHome); });
    if (freshDataFolder) {
        dataHome = path(QStringLiteral("new-account/.local/share"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    // The current folder is made empty so that any file the trash wrote under a relative path
    // would show up in the final listing.
    const QString workingFolder = enterEmptyWorkingFolder();
    const auto back = qScopeGuard([&] { QDir::setCurrent(m_savedWorkingFolder); });

    const QString filePath = write(QString::fromUtf8("à jeter.gif"), "GIF89a trash me");
    // moveToTrash returns where the file went and where it came from; both are checked against
    // what is found on disk.
    const TrashedFile trashed = m_services.moveToTrash(filePath);

    QVERIFY(!QFile::exists(filePath));
    // The trashed copy is found from the trash's own record, so the check does not depend on how
    // the trash names the copy.
    const QString copy = trashedCopy(dataHome + QStringLiteral("/Trash"), filePath);
    QVERIFY2(!copy.isEmpty(), "no trash record points back at the file");
    QCOMPARE(contentOf(copy), QByteArray("GIF89a trash me"));
    QCOMPARE(trashed.trashedPath, copy);
    QCOMPARE(trashed.originalPath, QFileInfo(filePath).absoluteFilePath());
    // Nothing may land in the current folder.
    QCOMPARE(QDir(workingFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Windows puts the file in its recycle bin, with the record that lists it
// there beside it, and the undo takes both away. Wine has no recycle bin:
// there the refusal is what the user meets, with the file where it was.
void PlatformFilesTest::recycleBinTakesTheFileOrSaysWhy()
{
#ifndef Q_OS_WIN
    // On Unix this test only reports a skip.
    QSKIP("The recycle bin is Windows's");
#else
    const QString filePath = write(QString::fromUtf8("à jeter é.gif"), "GIF89a trash me");
    // When runsUnderWine() is true there is no recycle bin to take the file, so only the refusal
    // and the untouched file are checked, and the test returns.
    if (runsUnderWine()) {
        try {
            m_services.moveToTrash(filePath);
            QFAIL("Wine's recycle bin took the file");
        } catch (const Failure &failure) {
            QCOMPARE(failure.number(), int(Failure::TrashUnavailable));
            // Only the start of the message is fixed; what follows the opening parenthesis is not
            // compared.
            QVERIFY2(
                failure.description().startsWith(QString::fromUtf8("la corbeille l'a refusé (")),
                qPrintable(failure.description()));
        }
        QCOMPARE(contentOf(filePath), QByteArray("GIF89a trash me"));
        return;
    }
    const TrashedFile trashed = m_services.moveToTrash(filePath);
    QVERIFY(!QFile::exists(filePath));
    QCOMPARE(contentOf(trashed.trashedPath), QByteArray("GIF89a trash me"));
    // The record path returned by moveToTrash must follow the same rule that
    // recycleBinRecordSitsBesideTheFile checks row by row.
    QCOMPARE(trashed.infoPath, Trash::recordOf(trashed.trashedPath));
    QVERIFY(QFile::exists(trashed.infoPath));

    // The undo must take away both the trashed file and its record, leaving the file back under
    // its original name.
    m_services.restoreFromTrash(trashed);
    QCOMPARE(contentOf(filePath), QByteArray("GIF89a trash me"));
    QVERIFY(!QFile::exists(trashed.trashedPath));
    QVERIFY(!QFile::exists(trashed.infoPath));
#endif
}

void PlatformFilesTest::recycleBinRecordSitsBesideTheFile_data()
{
    QTest::addColumn<QString>("trashed");
    QTest::addColumn<QString>("record");

    // In every row the record sits in the same folder as the trashed file, under the same name
    // with the prefix letter after "$" changed to I, and always written with backslashes.
    QTest::newRow("a file of the bin") << "C:\\$Recycle.Bin\\S-1-5-21-1-1000\\$RX2ZQ4B.gif"
                                       << "C:\\$Recycle.Bin\\S-1-5-21-1-1000\\$IX2ZQ4B.gif";
    // Forward slashes and a lower-case r after "$" still give the record, written back with
    // backslashes and a capital I.
    QTest::newRow("written with forward slashes")
        << "D:/$Recycle.Bin/S-1-5-21-1-1000/$rAB12CD.gif"
        << "D:\\$Recycle.Bin\\S-1-5-21-1-1000\\$IAB12CD.gif";
    // A path outside the recycle bin has no record, and the answer is an empty string.
    QTest::newRow("no file of the bin") << "C:\\gifs\\Rosa.gif" << QString();
}

void PlatformFilesTest::recycleBinRecordSitsBesideTheFile()
{
#ifndef Q_OS_WIN
    QSKIP("The recycle bin is Windows's");
#else
    QFETCH(QString, trashed);
    QFETCH(QString, record);
    // recordOf is checked on strings alone; no file is read or written.
    QCOMPARE(Trash::recordOf(trashed), record);
#endif
}

// The undo takes the file out of the bin under its old name, never over a
// file that took the name since, and drops the record that listed it there.
void PlatformFilesTest::restoreFromTheRecycleBinDropsTheRecord()
{
#ifndef Q_OS_WIN
    // On Unix this test only reports a skip.
    QSKIP("The recycle bin is Windows's");
#else
    // A bin as Windows lays it out, here where the test may write.
    const QString bin = path(QStringLiteral("$Recycle.Bin/S-1-5-21-1-1000"));
    QVERIFY(QDir().mkpath(bin));
    const QString original = path(QString::fromUtf8("revenu é.gif"));
    // The fields are given in the order originalPath, trashedPath, infoPath; the record path is
    // filled in just below with the same rule the bin uses.
    TrashedFile trashed { original, bin + QStringLiteral("/$RX2ZQ4B.gif"), QString() };
    trashed.infoPath = Trash::recordOf(trashed.trashedPath);
    // The trashed content and the record are written by hand, so the restore can be tested without
    // a real recycle bin.
    QFile content(trashed.trashedPath);
    QVERIFY(content.open(QIODevice::WriteOnly) && content.write("GIF89a back") > 0);
    content.close();
    QFile record(trashed.infoPath);
    QVERIFY(record.open(QIODevice::WriteOnly) && record.write("record") > 0);
    record.close();

    // A newcomer now holds the original name, so the restore must be refused and must leave both
    // the newcomer and the record in place.
    write(QString::fromUtf8("revenu é.gif"), "GIF89a newcomer");
    expectRestoreRefused(trashed);
    QCOMPARE(contentOf(original), QByteArray("GIF89a newcomer"));
    QVERIFY(QFile::exists(trashed.infoPath));

    // Once the newcomer is gone, the same TrashedFile is restored again and must now go through.
    QVERIFY(QFile::remove(original));
    m_services.restoreFromTrash(trashed);
    QCOMPARE(contentOf(original), QByteArray("GIF89a back"));
    QVERIFY(!QFile::exists(trashed.trashedPath));
    QVERIFY(!QFile::exists(trashed.infoPath));
#endif
}

// The undo never comes back over a file that took the name since.
void PlatformFilesTest::expectRestoreRefused(const TrashedFile &trashed)
{
    // A restore that goes through ends the test with QFAIL; a Failure of any other number or
    // wording fails the comparisons below.
    try {
        m_services.restoreFromTrash(trashed);
        QFAIL("the restore replaced a file");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::FileAlreadyExists));
        QCOMPARE(failure.description(),
            QString::fromUtf8("« %1 » ne peut pas revenir : le nom est déjà pris dans « %2 ».")
                .arg(QFileInfo(trashed.originalPath).fileName(),
                    QDir::toNativeSeparators(m_folder->path())));
    }
}

// Two files of one name trashed in turn both stay in the trash; the undo
// brings back the one it names and drops its record only.
void PlatformFilesTest::restorePutsBackAndForgetsTheRecord()
{
#ifdef Q_OS_WIN
    QSKIP("The trash folders of the desktops are Unix's: the recycle bin has its own tests");
#endif
    // The same name is trashed twice in a row, so the trash must give the second copy a name of
    // its own.
    const QString filePath = write(QStringLiteral("deux.gif"), "GIF89a first");
    const TrashedFile first = m_services.moveToTrash(filePath);
    write(QStringLiteral("deux.gif"), "GIF89a second");
    const TrashedFile second = m_services.moveToTrash(filePath);
    // Two trashed paths that differ prove the second trash kept the first copy.
    QVERIFY(first.trashedPath != second.trashedPath);
    QVERIFY(QFile::exists(second.infoPath));

    // Only the second copy is restored; the first copy and its record must stay in the trash.
    m_services.restoreFromTrash(second);

    QCOMPARE(contentOf(filePath), QByteArray("GIF89a second"));
    QVERIFY(!QFile::exists(second.trashedPath));
    QVERIFY(!QFile::exists(second.infoPath));
    QCOMPARE(contentOf(first.trashedPath), QByteArray("GIF89a first"));
    QVERIFY(QFile::exists(first.infoPath));
}

void PlatformFilesTest::restoreNeverReplaces()
{
#ifdef Q_OS_WIN
    // On Windows this test only reports a skip.
    QSKIP("The trash folders of the desktops are Unix's: the recycle bin has its own tests");
#endif
    const QString filePath = write(QStringLiteral("pris.gif"), "GIF89a trashed");
    const TrashedFile trashed = m_services.moveToTrash(filePath);
    // Writing the name again after trashing takes the name before the undo comes.
    write(QStringLiteral("pris.gif"), "GIF89a newcomer");

    expectRestoreRefused(trashed);
    QCOMPARE(contentOf(filePath), QByteArray("GIF89a newcomer"));
    QCOMPARE(contentOf(trashed.trashedPath), QByteArray("GIF89a trashed"));
    // After the refusal the trashed copy and its record must stay, so the undo can still be tried
    // later.
    QVERIFY(QFile::exists(trashed.infoPath));
}

// Puts an obstacle in the way of the trash under the data home `dataHome`.
using TrashBlocker = std::function<void(const QString &dataHome)>;
// Declaring the std::function type as a metatype lets it be stored in a QTest data column and
// fetched with QFETCH.
Q_DECLARE_METATYPE(TrashBlocker)

void PlatformFilesTest::trashRefusals_data()
{
    QTest::addColumn<TrashBlocker>("block");
    // Rows where only permission bits block the trash are skipped when the test runs as root.
    QTest::addColumn<bool>("byPermission"); // root walks through it
    QTest::addColumn<QString>("reason");

    // Returns a blocker that puts an empty plain file at the given spot under the data home,
    // making its parent folders first. An empty relative path makes the data home itself the file.
    const auto fileAt = [](const QString &relative) {
        return TrashBlocker([relative](const QString &dataHome) {
            QFile blocker(relative.isEmpty() ? dataHome : dataHome + QLatin1Char('/') + relative);
            QVERIFY(QDir().mkpath(QFileInfo(blocker.fileName()).path()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        });
    };
    QTest::newRow("data home is a file")
        << fileAt(QString()) << false << QString::fromUtf8("« %1 » n'est pas un dossier.");
    QTest::newRow("Trash is a file") << fileAt(QStringLiteral("Trash")) << false
                                     << QString::fromUtf8("« %1/Trash » n'est pas un dossier.");
    // files/ loses its write bit while info/ stays writable, so the trash cannot move the file
    // into files/.
    QTest::newRow("Trash/files is read-only")
        << TrashBlocker([](const QString &dataHome) {
               QVERIFY(QDir().mkpath(dataHome + QStringLiteral("/Trash/files")));
               QVERIFY(QDir().mkpath(dataHome + QStringLiteral("/Trash/info")));
               QVERIFY(QFile(dataHome + QStringLiteral("/Trash/files"))
                           .setPermissions(QFile::ReadOwner | QFile::ExeOwner));
           })
        << true
        << QString::fromUtf8(
               "le dossier « %1/Trash/files » ne peut pas servir de corbeille (accès refusé).");
}

// When the trash cannot take the file the caller is told why, and the file
// stays where it was: nothing is erased without the user's say.
void PlatformFilesTest::trashRefusals()
{
#ifdef Q_OS_WIN
    QSKIP("The trash folders of the desktops are Unix's: the recycle bin has its own tests");
#else
    QFETCH(TrashBlocker, block);
    QFETCH(bool, byPermission);
    QFETCH(QString, reason);
    // Permission bits do not stop root, so the row that relies on them is skipped under root.
    if (byPermission && ::geteuid() == 0)
        QSKIP("permission bits do not stop root");

    const QString dataHome = path(QStringLiteral("data"));
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // The guard restores XDG_DATA_HOME and gives files/ back its write bit, so cleanup can remove
    // the folder. For rows without that folder the setPermissions call simply fails.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedDataHome);
        QFile(dataHome + QStringLiteral("/Trash/files"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // A failed QVERIFY inside the blocker only returns from the lambda, so the test checks for a
    // failure itself and stops before going on with a half-built obstacle.
    block(dataHome);
    if (QTest::currentTestFailed())
        return;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString workingFolder = enterEmptyWorkingFolder();
    const auto back = qScopeGuard([&] { QDir::setCurrent(m_savedWorkingFolder); });

    const QString filePath = write(QStringLiteral("b.gif"), "GIF89a b");
    try {
        m_services.moveToTrash(filePath);
        QFAIL("the trash took the file");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::TrashUnavailable));
        // reason.arg puts the data home's path in place of %1.
        QCOMPARE(failure.description(), reason.arg(dataHome));
    }
    // The refusal leaves the file where it was, with the same content.
    QCOMPARE(contentOf(filePath), QByteArray("GIF89a b"));
    QCOMPARE(QDir(workingFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // No record may be left behind in info/ after a refused trash.
    QCOMPARE(QDir(dataHome + QStringLiteral("/Trash/info")).entryList(QDir::Files), QStringList());
#endif
}

#ifndef Q_OS_WIN
namespace {

// Makes a folder and its parents, then gives the folder exactly the mode asked for. mkpath also
// succeeds on an existing folder, so calling it again only changes that folder's mode.
void makeFolder(const QString &folder, mode_t mode)
{
    QVERIFY2(QDir().mkpath(folder), qPrintable(folder));
    // Set after making: the umask would take bits away.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
}

// Makes a symbolic link at the second path that points to the first; the check fails unless
// symlink() returns 0.
void makeLink(const QString &target, const QString &link)
{
    QCOMPARE(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// Only root can do it, which is why the rows that need it skip elsewhere.
void giveAway(const QString &folder)
{
    // Changes both the owner and the group of the folder; under a non-root run chown fails and the
    // check fails.
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
}

// The real user id as decimal text, used to build the names ".Trash-<uid>" and ".Trash/<uid>".
QString uidText()
{
    return QString::number(::getuid());
}

} // namespace
#endif

// Prepares the volume's top folder `top` as an administrator or another user
// left it; `loot` is that user's folder, open to all, with files/ and info/.
using VolumePlant = std::function<void(const QString &top, const QString &loot)>;
// Declared as a metatype so the std::function can travel through a QTest data column.
Q_DECLARE_METATYPE(VolumePlant)

void PlatformFilesTest::volumeTrashTakesOnlyTheUsersOwnFolders_data()
{
#ifndef Q_OS_WIN
    // Each row prepares the volume's top folder and names where the file must land, or the refusal
    // expected when it must not land at all.
    QTest::addColumn<VolumePlant>("plant");
    QTest::addColumn<bool>("foreignOwner"); // only root can give a folder away
    QTest::addColumn<QString>("landing"); // relative to the top; empty when refused
    QTest::addColumn<QString>("reason");

    // own is the user's own trash at the top, ".Trash-<uid>"; shared is the user's folder inside a
    // shared ".Trash".
    const QString own = QStringLiteral(".Trash-") + uidText();
    const QString shared = QStringLiteral(".Trash/") + uidText();
    // Makes a trash folder with the given mode, with files/ and info/ inside it both private to
    // the owner.
    const auto trashAt = [](const QString &top, const QString &folder, mode_t mode) {
        makeFolder(top + QLatin1Char('/') + folder, mode);
        makeFolder(top + QLatin1Char('/') + folder + QStringLiteral("/files"), 0700);
        makeFolder(top + QLatin1Char('/') + folder + QStringLiteral("/info"), 0700);
    };
    // Builds an expected refusal. "%top" is not a numbered marker, so arg fills only %1 and %2 and
    // leaves "%top" for the test to replace with the real top folder.
    const auto refusal = [](const QString &folder, const char *why) {
        return QString::fromUtf8("le dossier « %top/%1 » ne peut pas servir de corbeille (%2).")
            .arg(folder, QString::fromUtf8(why));
    };

    // Nothing is prepared, so the own trash is created from scratch.
    QTest::newRow("nothing yet: .Trash-$uid made")
        << VolumePlant([](const QString &, const QString &) {}) << false << own << QString();
    QTest::newRow(".Trash-$uid ready") << VolumePlant(
        [own, trashAt](const QString &top, const QString &) { trashAt(top, own, 0700); })
                                       << false << own << QString();
    // The world-writable .Trash with the sticky bit is accepted, and the user's folder is created
    // inside it.
    QTest::newRow("sticky .Trash: $uid made in it") << VolumePlant(
        [](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
        }) << false << shared << QString();
    QTest::newRow("sticky .Trash with $uid ready") << VolumePlant(
        [shared, trashAt](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
            trashAt(top, shared, 0700);
        }) << false << shared << QString();

    // A file deleted from a private folder must not become readable there:
    // the user's own folders are made private before the file goes in.
    QTest::newRow(".Trash-$uid readable by others: made private") << VolumePlant(
        [own, trashAt](const QString &top, const QString &) { trashAt(top, own, 0755); })
                                                                  << false << own << QString();
    // Makes files/ readable by others and info/ searchable by others after trashAt made them
    // private; these rows must still land in own, with the folders private again.
    QTest::newRow("files/ and info/ readable by others: made private") << VolumePlant(
        [own, trashAt](const QString &top, const QString &) {
            trashAt(top, own, 0700);
            makeFolder(top + QLatin1Char('/') + own + "/files", 0755);
            makeFolder(top + QLatin1Char('/') + own + "/info", 0711);
        }) << false << own << QString();
    QTest::newRow(".Trash/$uid readable by others: made private") << VolumePlant(
        [shared, trashAt](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
            trashAt(top, shared, 0750);
        }) << false << shared << QString();

    // A shared trash that fails a check is passed over for the user's own.
    QTest::newRow(".Trash without the sticky bit") << VolumePlant(
        [](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 0777);
        }) << false << own << QString();
    // A .Trash that is a symbolic link, even to a sticky folder, is skipped.
    QTest::newRow(".Trash a link to a sticky folder") << VolumePlant(
        [](const QString &top, const QString &loot) {
            makeFolder(loot + QStringLiteral("/sticky"), 01777);
            makeLink(loot + QStringLiteral("/sticky"), top + QStringLiteral("/.Trash"));
        }) << false << own << QString();
    QTest::newRow(".Trash/$uid a link to another's folder") << VolumePlant(
        [](const QString &top, const QString &loot) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
            makeLink(loot, top + QStringLiteral("/.Trash/") + uidText());
        }) << false << own << QString();
    // foreignOwner is true because giveAway needs root; elsewhere this row is skipped.
    QTest::newRow(".Trash/$uid another user's") << VolumePlant(
        [shared, trashAt](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
            trashAt(top, shared, 0700);
            giveAway(top + QLatin1Char('/') + shared);
        }) << true << own << QString();
    QTest::newRow(".Trash/$uid open to others") << VolumePlant(
        [shared, trashAt](const QString &top, const QString &) {
            makeFolder(top + QStringLiteral("/.Trash"), 01777);
            trashAt(top, shared, 0777);
        }) << false << own << QString();

    // The user's own trash is the last one: when it fails, none is left.
    QTest::newRow(".Trash-$uid a link to another's folder") << VolumePlant(
        [own](const QString &top, const QString &loot) {
            makeLink(loot, top + QLatin1Char('/') + own);
        }) << false << QString() << refusal(own, "c'est un lien symbolique");
    // Both trash folders are links into loot; the shared one is passed over and the refusal names
    // own, the last one tried.
    QTest::newRow("both planted") << VolumePlant([own](const QString &top, const QString &loot) {
        makeFolder(top + QStringLiteral("/.Trash"), 01777);
        makeLink(loot, top + QStringLiteral("/.Trash/") + uidText());
        makeLink(loot, top + QLatin1Char('/') + own);
    }) << false << QString() << refusal(own, "c'est un lien symbolique");
    QTest::newRow(".Trash-$uid another user's") << VolumePlant(
        [own, trashAt](const QString &top, const QString &) {
            trashAt(top, own, 0700);
            giveAway(top + QLatin1Char('/') + own);
        }) << true << QString() << refusal(own, "il appartient à un autre utilisateur");
    QTest::newRow(".Trash-$uid open to others")
        << VolumePlant(
               [own, trashAt](const QString &top, const QString &) { trashAt(top, own, 0777); })
        << false << QString() << refusal(own, "d'autres utilisateurs peuvent y écrire");
    // A plain file under the own trash's name gives the "n'est pas un dossier" refusal rather than
    // the one about trash folders.
    QTest::newRow(".Trash-$uid a file") << VolumePlant([own](const QString &top, const QString &) {
        QFile file(top + QLatin1Char('/') + own);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }) << false << QString() << QString::fromUtf8("« %top/%1 » n'est pas un dossier.").arg(own);
    // Only files/ is a link, so the refusal names own + "/files".
    QTest::newRow("files/ a link to another's folder") << VolumePlant(
        [own](const QString &top, const QString &loot) {
            makeFolder(top + QLatin1Char('/') + own, 0700);
            makeLink(loot + QStringLiteral("/files"), top + QLatin1Char('/') + own + "/files");
        }) << false << QString() << refusal(own + "/files", "c'est un lien symbolique");
    QTest::newRow("files/ open to others")
        << VolumePlant([own, trashAt](const QString &top, const QString &) {
               trashAt(top, own, 0700);
               makeFolder(top + QLatin1Char('/') + own + "/files", 0777);
           })
        << false << QString() << refusal(own + "/files", "d'autres utilisateurs peuvent y écrire");
    // Only info/ belongs to another user, so the refusal names own + "/info".
    QTest::newRow("info/ another user's") << VolumePlant(
        [own, trashAt](const QString &top, const QString &) {
            trashAt(top, own, 0700);
            giveAway(top + QLatin1Char('/') + own + "/info");
        }) << true << QString() << refusal(own + "/info", "il appartient à un autre utilisateur");
#endif
}

// On a volume other users can write, only a trash folder that is really the
// user's takes the file (where it went before when it is); anything else
// leaves the file where it was, so the user is asked about deleting for good.
// Nothing ever reaches the other user's folder.
void PlatformFilesTest::volumeTrashTakesOnlyTheUsersOwnFolders()
{
#ifdef Q_OS_WIN
    QSKIP("no volume trash folders on Windows");
#else
    QFETCH(VolumePlant, plant);
    QFETCH(bool, foreignOwner);
    QFETCH(QString, landing);
    QFETCH(QString, reason);
    // Rows that need a folder owned by another user run only as root.
    if (foreignOwner && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user (the root run covers this)");

    const QString top = path(QStringLiteral("volume"));
    const QString loot = path(QStringLiteral("loot"));
    // The top is open to all with the sticky bit, like a volume that other users write; the
    // private folder inside it holds the file to be trashed.
    makeFolder(top, 01777);
    makeFolder(top + QStringLiteral("/private"), 0700);
    // The empty string makes loot itself; loot and its files/ and info/ are open to all, so a
    // trash that followed a link into them could write there.
    for (const char *folder : { "", "/files", "/info" })
        makeFolder(loot + QLatin1String(folder), 0777);
    // The row prepares its obstacle after the volume exists.
    plant(top, loot);
    // A failed check inside the row's lambda only returns from the lambda, so the test stops here
    // itself.
    if (QTest::currentTestFailed())
        return;
    const QString filePath = write(QStringLiteral("volume/private/secret.gif"), "GIF89a secret");
    // Lists everything in loot's files/ and info/; it must stay empty in every row, refused or
    // not.
    const auto landed = [&] {
        return QDir(loot + QStringLiteral("/files"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            + QDir(loot + QStringLiteral("/info"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };

    // An empty landing marks a row where the trash must refuse the file.
    if (landing.isEmpty()) {
        try {
            Trash::moveToVolumeTrash(filePath, top);
            QFAIL("the trash took the file");
        } catch (const Failure &failure) {
            QCOMPARE(failure.number(), int(Failure::TrashUnavailable));
            // "%top" in the expected message is replaced with the volume's real top folder.
            QCOMPARE(failure.description(), reason.replace(QLatin1String("%top"), top));
        }
        QCOMPARE(contentOf(filePath), QByteArray("GIF89a secret"));
        QCOMPARE(landed(), QStringList());
        return;
    }

    // The trash folder that must take the file, relative to the top as the row names it.
    const QString trash = top + QLatin1Char('/') + landing;
    const TrashedFile trashed = Trash::moveToVolumeTrash(filePath, top);
    QVERIFY(!QFile::exists(filePath));
    QCOMPARE(trashed.trashedPath, trash + QStringLiteral("/files/secret.gif"));
    QCOMPARE(trashed.infoPath, trash + QStringLiteral("/info/secret.gif.trashinfo"));
    QCOMPARE(contentOf(trashed.trashedPath), QByteArray("GIF89a secret"));
    // On a volume the record gives the path from the top, here "private/secret.gif", not the full
    // path.
    QVERIFY(contentOf(trashed.infoPath).contains("\nPath=private/secret.gif\n"));
    QCOMPARE(landed(), QStringList());
    for (const QString &folder :
        { trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info") }) {
        // lstat does not follow links, so a link in place of a folder fails the S_ISDIR check.
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        // Each folder must be a real folder, owned by the user, with no group or other permission
        // bits (mode & 077 is zero).
        QVERIFY2(S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && !(info.st_mode & 077),
            qPrintable(folder));
    }

    // The undo still finds it.
    m_services.restoreFromTrash(trashed);
    // The restore must bring the file back to its private folder with its content.
    QCOMPARE(contentOf(filePath), QByteArray("GIF89a secret"));
    QVERIFY(!QFile::exists(trashed.trashedPath));
    QVERIFY(!QFile::exists(trashed.infoPath));
#endif
}

void PlatformFilesTest::trashRecordNamesTheFile_data()
{
    // The test feeds each absolute path to the record builder and compares the full record.
    QTest::addColumn<QString>("absolutePath");
    QTest::addColumn<QString>("top"); // empty for the home trash
    QTest::addColumn<QByteArray>("recorded");

    // For the home trash the whole path is recorded, with blanks and each byte of a non-ASCII
    // UTF-8 letter percent-encoded.
    QTest::newRow("home trash: the whole path")
        << QString::fromUtf8("/home/élodie/Mes GIFs/été.gif") << QString()
        << QByteArray("/home/%C3%A9lodie/Mes%20GIFs/%C3%A9t%C3%A9.gif");
    // For a volume trash only the part below the top is recorded, without a leading slash.
    QTest::newRow("volume trash: from the top")
        << QString::fromUtf8("/media/clé USB/gifs/a b.gif") << QString::fromUtf8("/media/clé USB")
        << QByteArray("gifs/a%20b.gif");
    // A top of "/" still gives a path with no leading slash.
    QTest::newRow("volume at the root")
        << QStringLiteral("/srv/anim/c.gif") << QStringLiteral("/") << QByteArray("srv/anim/c.gif");
    // Letters, digits, "-", "_", "." and "~" pass through without percent-encoding.
    QTest::newRow("plain characters stay as they are")
        << QStringLiteral("/mnt/disk/x-y_z.~1.gif") << QStringLiteral("/mnt/disk")
        << QByteArray("x-y_z.~1.gif");
}

// Another file manager restores from this record, so it must say where the
// file was in the words the trash's rules use.
void PlatformFilesTest::trashRecordNamesTheFile()
{
#ifdef Q_OS_WIN
    QSKIP("the recycle bin keeps its own records");
#else
    QFETCH(QString, absolutePath);
    QFETCH(QString, top);
    QFETCH(QByteArray, recorded);

    // A fixed deletion time makes the whole record predictable, so it is compared byte for byte.
    const QDateTime deletion(QDate(2026, 7, 14), QTime(9, 5, 3));
    QCOMPARE(Trash::recordOf(absolutePath, top, deletion),
        QByteArray("[Trash Info]\nPath=") + recorded + "\nDeletionDate=2026-07-14T09:05:03\n");
#endif
}

void PlatformFilesTest::deleteForGoodRemoves()
{
    // The file is identified, then deleted, the way deleteForGood does it.
    const QString filePath = write(QStringLiteral("b.gif"), "GIF89a b");
    deleteForGood(filePath);
    QVERIFY(!QFile::exists(filePath));
    // The home trash must hold no copy named like the file; the pattern "b*.gif" also catches a
    // copy stored under a changed name.
    QCOMPARE(QDir(Sandbox::dataFolder() + QStringLiteral("/Trash/files"))
                 .entryList({ QStringLiteral("b*.gif") }, QDir::Files),
        QStringList());
}

void PlatformFilesTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");

    // A missing file gives FileNotFound with its full path.
    QTest::newRow("missing file") << "absent.gif" << int(Failure::FileNotFound)
                                  << "Fichier introuvable : %1/absent.gif";
    // A folder under a GIF-like name is refused as a folder, both when trashed and when deleted
    // for good.
    QTest::newRow("folder") << "dossier.gif" << int(Failure::PathFileAccessError)
                            << QString::fromUtf8("« %1/dossier.gif » est un dossier : il n'a pas "
                                                 "été supprimé.");
}

void PlatformFilesTest::deleteRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, description);

    // The folder is made on every row, and the file inside it shows whether anything was removed.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("dossier.gif")));
    write(QStringLiteral("dossier.gif/dedans.gif"), "GIF89a inside");
    // Both ways of deleting are tried in turn and must give the same failure.
    for (const bool forGood : { false, true }) {
        try {
            if (forGood)
                deleteForGood(path(name));
            else
                m_services.moveToTrash(path(name));
            QFAIL("the delete went through");
        } catch (const Failure &failure) {
            QCOMPARE(failure.number(), number);
            // arg returns a new string and leaves the description as fetched, so it works for both
            // passes of the loop.
            QCOMPARE(
                failure.description(), QDir::toNativeSeparators(description.arg(m_folder->path())));
        }
    }
    // The file inside the folder must survive both attempts.
    QCOMPARE(
        contentOf(path(QStringLiteral("dossier.gif/dedans.gif"))), QByteArray("GIF89a inside"));
}

void PlatformFilesTest::permissionRefusals_data()
{
#ifdef Q_OS_WIN
    // On Windows the data function only reports a skip.
    QSKIP("folder permissions are not POSIX bits on Windows");
#else
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("trashOrDelete"); // both give the same reason
    QTest::addColumn<QString>("rename");

    // Names can be read but the folder cannot change.
    QTest::newRow("read-only folder")
        << int(S_IRUSR | S_IXUSR) << QString::fromUtf8("Accès refusé : %1/a.gif")
        << QString::fromUtf8("Impossible de renommer « a.gif » en « c.gif » : accès refusé.");
    // Without search permission the files cannot even be looked at: that is
    // a refusal, not a missing file.
    QTest::newRow("folder without search permission")
        << int(S_IRUSR | S_IWUSR) << QString::fromUtf8("Accès refusé : %1/a.gif")
        << QString::fromUtf8("Impossible de renommer « a.gif » en « c.gif » : accès refusé.");
#endif
}

// Delete and rename report what the system answered, never a guess made
// before trying; both files stay.
void PlatformFilesTest::permissionRefusals()
{
#ifdef Q_OS_WIN
    QSKIP("folder permissions are not POSIX bits on Windows");
#else
    QFETCH(int, folderMode);
    QFETCH(QString, trashOrDelete);
    QFETCH(QString, rename);
    // Root ignores the folder's mode, so the test is skipped there.
    if (::geteuid() == 0)
        QSKIP("permission bits do not stop root (the run-as-user test covers this)");

    const QString filePath = write(QStringLiteral("a.gif"), "GIF89a a");
    write(QStringLiteral("b.gif"), "GIF89a b");
    const QByteArray folder = QFile::encodeName(m_folder->path());
    // The test folder itself loses rights, so the trash, the delete and the rename all have to
    // change a folder they may not change.
    QCOMPARE(::chmod(folder.constData(), mode_t(folderMode)), 0);
    // The guard gives the owner full rights back, so cleanup can remove the folder even when a
    // check fails early.
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), S_IRWXU); });

    // The trash and the delete give the same message, so it is built once.
    const QString expected = trashOrDelete.arg(m_folder->path());
    // Attempt 0 trashes the file, attempt 1 deletes it for good; both must fail with
    // PermissionDenied.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                m_services.moveToTrash(filePath);
            else
                deleteForGood(filePath);
            QFAIL("the delete went through");
        } catch (const Failure &failure) {
            QCOMPARE(failure.number(), int(Failure::PermissionDenied));
            QCOMPARE(failure.description(), expected);
        }
    }
    try {
        m_services.renameFile(filePath, path(QStringLiteral("c.gif")));
        QFAIL("the rename went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::PermissionDenied));
        QCOMPARE(failure.description(), rename);
    }
    // Rights come back before the listing, because the folder without search permission could not
    // be listed as it stands.
    QCOMPARE(::chmod(folder.constData(), S_IRWXU), 0);
    // Both files remain, a.gif never having moved.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
        (QStringList { QStringLiteral("a.gif"), QStringLiteral("b.gif") }));
#endif
}

// --- Clipboard ------------------------------------------------------------------

// A chat or a mail takes the file, an image editor the GIF's bytes.
void PlatformFilesTest::copyPutsFileAndBytesOnTheClipboard()
{
    // The length is given explicitly because the bytes hold zeros; without it the QByteArray would
    // stop at the first zero.
    const QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00 clipboard", 26);
    const QString filePath = write(QString::fromUtf8("copié.gif"), bytes);

    m_services.copyFileToClipboard(filePath);

    // The clipboard is read back as the receiving program would read it.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // The file goes on the clipboard as one local file URL.
    QCOMPARE(mime->urls(), QList<QUrl> { QUrl::fromLocalFile(filePath) });
    // The same file's bytes are also offered as image/gif, unchanged.
    QCOMPARE(mime->data(QStringLiteral("image/gif")), bytes);
}

void PlatformFilesTest::copyRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");

    // Each kind puts something other than a regular file at x.gif, or nothing at all.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing") << "missing";
}

// A name that now stands for a FIFO must not hold the window: the refusal
// comes at once, and the clipboard keeps what it had.
void PlatformFilesTest::copyRefusesWhatIsNotARegularFile()
{
#ifdef Q_OS_WIN
    QSKIP("no FIFOs among Windows files");
#else
    QFETCH(QString, kind);
    const QString target = path(QStringLiteral("x.gif"));
    // A FIFO made with owner read and write. "missing" makes nothing, so the name has no file.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));
    // A known text is put on the clipboard first, so the end of the test can see that a refusal
    // left it alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));

    // Opening a FIFO for reading blocks until something writes to it, so a copy that opened it
    // would hang; the timer shows the refusal came before any open.
    QElapsedTimer timer;
    timer.start();
    try {
        m_services.copyFileToClipboard(target);
        QFAIL("the copy went through");
    } catch (const Failure &failure) {
        // A missing file is only checked for its number; the other kinds also have their exact
        // wording checked.
        if (kind == QLatin1String("missing")) {
            QCOMPARE(failure.number(), int(Failure::FileNotFound));
        } else {
            QCOMPARE(failure.number(), int(Failure::PathFileAccessError));
            QCOMPARE(failure.description(),
                QString::fromUtf8("« %1 » n'est pas un fichier ordinaire : rien n'a été copié.")
                    .arg(target));
        }
    }
    // One second is far more than a refusal needs, and far less than a hang would take.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
#endif
}

// --- Length ---------------------------------------------------------------------

void PlatformFilesTest::fileLength_data()
{
    QTest::addColumn<qint64>("size");

    // An empty file must give 0, not a failure.
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("small") << qint64(1024);
    // 3 shifted left by 30 is 3221225472 bytes, past 2147483647, so a length held in a 32-bit
    // signed value would come out wrong.
    QTest::newRow("over 2 GiB") << (qint64(3) << 30);
}

void PlatformFilesTest::fileLength()
{
    QFETCH(qint64, size);

    // The file is made at the wanted length with resize, so no bytes need to be written.
    QFile file(path(QStringLiteral("taille.gif")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sparse where the file system allows it: no 3 GiB written.
    QVERIFY(file.resize(size));
    // The file is closed before its length is asked, so the size is already on disk.
    file.close();

    // fileLength takes only a path and returns the length as qint64.
    QCOMPARE(m_services.fileLength(file.fileName()), size);
}

void PlatformFilesTest::fileLengthRefusals()
{
    // A file that does not exist must give FileNotFound with its native path in the message.
    const QString missing = path(QStringLiteral("absent.gif"));
    try {
        m_services.fileLength(missing);
        QFAIL("a missing file has a length");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::FileNotFound));
        QCOMPARE(failure.description(),
            QStringLiteral("Fichier introuvable : ") + QDir::toNativeSeparators(missing));
    }
    try {
        // A folder must give PathFileAccessError; only the number is checked.
        m_services.fileLength(m_folder->path());
        QFAIL("a folder has a length");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::PathFileAccessError));
    }
}

// --- Start path -----------------------------------------------------------------

void PlatformFilesTest::locateFindsFolderAndFile_data()
{
    QTest::addColumn<QString>("given"); // relative paths start from the temporary folder
    QTest::addColumn<QString>("folder"); // relative to the temporary folder; "-" for a failure
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("failure"); // how a failure begins, before the path

    const QString missing = QStringLiteral("Fichier ou dossier introuvable");
    const QString tooLong = QStringLiteral("Nom ou chemin trop long");
    // A single 300-character name, too long for one name on common file systems.
    const QString longName = QString(300, QLatin1Char('n'));
    QString longPath;
    // 25 segments of 200 letters and a slash give 5025 characters before "a.gif".
    for (int i = 0; i < 25; ++i)
        longPath += QString(200, QLatin1Char('d')) + QLatin1Char('/');

    // A relative folder resolves to the same folder under the test folder, and has no file name.
    QTest::newRow("relative folder") << "sub"
                                     << "sub" << QString() << QString();
    // A trailing separator still gives the folder with no file name.
    QTest::newRow("trailing separator") << "sub/"
                                        << "sub" << QString() << QString();
    // The "." and ".." segments are resolved, leaving folder "sub" and file "a.gif".
    QTest::newRow("dot segments to a file") << "./sub/../sub/a.gif"
                                            << "sub"
                                            << "a.gif" << QString();
    // "<abs>" is replaced with the test folder's path, making the given path absolute.
    QTest::newRow("absolute file") << "<abs>/sub/a.gif"
                                   << "sub"
                                   << "a.gif" << QString();
    // "-" as the folder marks a failure row; the file name column then gives the path the message
    // must name.
    QTest::newRow("missing: named in full") << "absent.gif"
                                            << "-"
                                            << "absent.gif" << missing;
    QTest::newRow("a name too long") << "sub/" + longName << "-"
                                     << "sub/" + longName << tooLong;
#ifndef Q_OS_WIN
    // Past MAX_PATH Windows takes the long form of a path.
    QTest::newRow("a path too long") << longPath + QStringLiteral("a.gif") << "-"
                                     << longPath + QStringLiteral("a.gif") << tooLong;
#endif
}

// A path from the command line becomes an absolute folder and, for a file,
// its name; a missing one is a failure that names the full path.
void PlatformFilesTest::locateFindsFolderAndFile()
{
    QFETCH(QString, given);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, failure);

    // Each row gets the same small tree: sub and sub/a.gif.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("sub")));
    write(QStringLiteral("sub/a.gif"), "GIF89a a");
    const QString saved = QDir::currentPath();
    // The test folder becomes the current folder so that relative rows resolve against it; the
    // guard returns to the saved folder.
    QVERIFY(QDir::setCurrent(m_folder->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });
    given.replace(QStringLiteral("<abs>"), m_folder->path());

    if (folder == QLatin1String("-")) {
        try {
            m_services.locate(given);
            QFAIL("a missing path was located");
        } catch (const Failure &refused) {
            // Whether the expected message is about length decides the expected number:
            // BadFileName for a name or path too long, FileNotFound for a missing one.
            const bool tooLong = failure.contains(QLatin1String("trop long"));
            QCOMPARE(refused.number(), int(tooLong ? Failure::BadFileName : Failure::FileNotFound));
            // The message is the fixed beginning, " : " and the full native path of what was
            // given.
            QCOMPARE(refused.description(),
                failure + QStringLiteral(" : ") + QDir::toNativeSeparators(path(fileName)));
        }
        return;
    }
    // A located path gives the folder, absolute and native, and for a file its name; for a folder
    // the name is empty.
    const PathPlace place = m_services.locate(given);
    QCOMPARE(place.folder, QDir::toNativeSeparators(path(folder)));
    QCOMPARE(place.fileName, fileName);
}

// --- Program launch -------------------------------------------------------------

#ifndef Q_OS_WIN
// A stand-in for the file manager: it waits until the test says go, so a
// launch that waited for it would show, then writes its arguments one per line.
static const char recorderScript[] = R"(#!/bin/sh
here=$(dirname "$0")
i=0
while [ ! -e "$here/go" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
if [ -e "$here/go" ]; then echo released > "$here/state"; else echo "timed out" > "$here/state"; fi
for a in "$@"; do printf '%s\n' "$a"; done > "$here/args.part"
mv "$here/args.part" "$here/args"
)";
#endif

// Starts the stand-in for the file manager (a script on Unix, a program built
// with the tests on Windows) from a folder with blanks in its name, by its
// path or by its name on PATH, and returns what it was handed: its arguments
// one per line and, on Windows, its command line.
PlatformFilesTest::Recorded PlatformFilesTest::launchRecorder(
    bool throughPath, const QStringList &arguments)
{
    // The recorder lives in a folder whose name has blanks, so a launch that split the program's
    // path at blanks would fail.
    const QString bin = path(QStringLiteral("programmes avec blancs"));
    if (!QDir().mkpath(bin))
        qFatal("cannot make %s", qPrintable(bin));
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("enregistreur.exe");
    // The recorder program is taken from beside the test program and copied under its new name.
    if (!QFile::copy(
            QCoreApplication::applicationDirPath() + QStringLiteral("/ArgumentsRecorder.exe"),
            bin + u'/' + name))
        qFatal("cannot copy the stand-in program");
    // PATH entries are separated by ";" on Windows and ":" on Unix.
    const char pathSeparator = ';';
#else
    const QString name = QStringLiteral("enregistreur");
    QFile script(bin + u'/' + name);
    // The script is written from recorderScript; a failed open or write ends the run.
    if (!script.open(QIODevice::WriteOnly) || script.write(recorderScript) < 0)
        qFatal("cannot write the stand-in script");
    script.close();
    // The script is made executable by its owner, so it can be started directly.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const char pathSeparator = ':';
#endif

    const QByteArray savedPath = qgetenv("PATH");
    // The guard puts PATH back when launchRecorder returns.
    const auto restore = qScopeGuard([&] { qputenv("PATH", savedPath); });
    QString program = bin + u'/' + name;
    if (throughPath) {
        // The recorder's folder goes first on PATH, so the bare name finds it before any other
        // program of that name.
        qputenv(
            "PATH", QFile::encodeName(QDir::toNativeSeparators(bin)) + pathSeparator + savedPath);
        program = QStringLiteral("enregistreur");
    }

    // The working folder is where a shell would have created PWNED.
    const QString workingFolder = enterEmptyWorkingFolder();
    const auto back = qScopeGuard([&] { QDir::setCurrent(m_savedWorkingFolder); });

    // launchProgram must return without waiting: the recorder waits for the go file, which is only
    // written below.
    m_services.launchProgram(program, arguments);

    // Writing go releases the recorder. A launch that had waited for the program would have made
    // it give up after its 200 checks 0.05 s apart, about 10 s, and write "timed out".
    QFile go(bin + QStringLiteral("/go"));
    if (!go.open(QIODevice::WriteOnly))
        qFatal("cannot release the stand-in program");
    go.close();
    // The test waits up to 20 s for args. The script writes args.part and renames it, so args only
    // appears once complete.
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(bin + QStringLiteral("/args")) && !deadline.hasExpired())
        QTest::qWait(50);
    Recorded recorded;
    // A file that never appeared reads as "<missing>" and shows up in the comparisons of the
    // caller.
    recorded.state = contentOf(bin + QStringLiteral("/state"));
    recorded.arguments = QString::fromUtf8(contentOf(bin + QStringLiteral("/args")));
    recorded.commandLine = QString::fromUtf8(contentOf(bin + QStringLiteral("/command")));
    // Read after the recorder finished writing, so anything a shell had run would already be
    // there.
    recorded.leftInWorkingFolder
        = QDir(workingFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
#ifdef Q_OS_WIN
    // A program still running cannot be deleted with its folder: wait for its end.
    const QDeadlineTimer ended(20000);
    // The file is removed repeatedly for up to 20 s, stopping once removal succeeds.
    while (!QFile::remove(bin + u'/' + name) && !ended.hasExpired())
        QTest::qWait(50);
#endif
    return recorded;
}

void PlatformFilesTest::launchHandsArgumentsOver_data()
{
    QTest::addColumn<bool>("throughPath");
    QTest::addColumn<QStringList>("arguments");

#ifdef Q_OS_WIN
    // A path with blanks and accented letters, in Windows form.
    const QString folderWithBlanks
        = QString::fromUtf8("C:\\Users\\élodie\\Mes GIFs animés\\été 2026");
    // Characters a Windows command shell treats as operators or variables; passed through a shell,
    // the last part would create PWNED in the working folder.
    const QString shellCharacters
        = QStringLiteral("a & b | c > d %PATH% ^ 'q' \"dq\" * && echo PWNED> PWNED");
    // With nothing selected the file path is the folder with its separator.
    QTest::newRow("a folder ending in its separator")
        << false << QStringList { folderWithBlanks + u'\\' };
    // A root followed by the file name.
    QTest::newRow("a root, then the name")
        << false << QStringList { QStringLiteral("C:\\\\chat.gif") };
#else
    const QString folderWithBlanks = QString::fromUtf8("/home/élodie/Mes GIFs animés/été 2026");
    // Characters a Unix shell treats as commands, quotes and patterns; run through a shell, the
    // command substitutions would create PWNED in the working folder.
    const QString shellCharacters
        = QStringLiteral("a;b | c > d $(touch PWNED) `touch PWNED` 'q' \"dq\" *");
#endif
    QTest::newRow("by its path, a folder with blanks") << false << QStringList { folderWithBlanks };
    // The program is found by its name on PATH and is handed a file path as its one argument.
    QTest::newRow("by its name on PATH")
        << true << QStringList { folderWithBlanks + QDir::separator() + "chat.gif" };
    QTest::newRow("shell characters stay text") << false << QStringList { shellCharacters };
    // Two arguments, the second with a blank, must arrive as two arguments.
    QTest::newRow("several arguments")
        << true << QStringList { QStringLiteral("un"), QStringLiteral("deux trois") };
}

// The program gets each argument whole, through no shell, and the launch
// does not wait for it.
void PlatformFilesTest::launchHandsArgumentsOver()
{
    QFETCH(bool, throughPath);
    QFETCH(QStringList, arguments);

    const Recorded recorded = launchRecorder(throughPath, arguments);
    // "released" proves the launch returned before the recorder ended, since the recorder only
    // ends after the test writes go.
    QCOMPARE(recorded.state, QByteArray("released\n"));
    // The expected text is each argument on its own line, each line ended by a newline, as the
    // recorder writes them.
    QCOMPARE(recorded.arguments, arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Nothing may appear in the working folder, which shows no shell ran the arguments.
    QCOMPARE(recorded.leftInWorkingFolder, QStringList());
}

void PlatformFilesTest::launchWritesTheCommandLineExplorerReads_data()
{
    // Each row gives a path and the text that must follow the program on the command line.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("written");

    // Explorer cuts a path at its first comma unless it is quoted: every
    // path is.
    QTest::newRow("plain") << QStringLiteral("C:\\gifs\\chat.gif")
                           << QStringLiteral("\"C:\\gifs\\chat.gif\"");
    // The comma stays inside the quotes, so the path comes through whole.
    QTest::newRow("a comma") << QStringLiteral("C:\\gifs\\virgule,dossier")
                             << QStringLiteral("\"C:\\gifs\\virgule,dossier\"");
    // The repeated separator after the root is kept as it stands, inside the quotes.
    QTest::newRow("root and name")
        << QStringLiteral("C:\\\\chat.gif") << QStringLiteral("\"C:\\\\chat.gif\"");
    QTest::newRow("blanks and accents")
        << QString::fromUtf8("C:\\Mes GIFs\\été 2026\\chat qui dort.gif")
        << QString::fromUtf8("\"C:\\Mes GIFs\\été 2026\\chat qui dort.gif\"");
    // Quoted whole, the last separator would escape the closing quote.
    QTest::newRow("blanks and the separator last")
        << QStringLiteral("C:\\Mes GIFs\\") << QStringLiteral("\"C:\\Mes GIFs\"\\");
    // A bare root is written the same way: the quotes close before the separator.
    QTest::newRow("a root") << QStringLiteral("C:\\") << QStringLiteral("\"C:\"\\");
}

// What Explorer is given is one line, the program then the path, quoted: the
// path must come out of it as one argument, and nothing else is added.
void PlatformFilesTest::launchWritesTheCommandLineExplorerReads()
{
#ifndef Q_OS_WIN
    // On Unix this test only reports a skip.
    QSKIP("A program is handed one command line on Windows only; Unix hands it a list");
#else
    QFETCH(QString, path);
    QFETCH(QString, written);

    // The path is launched as the one argument and must come out as one argument with nothing
    // added.
    const Recorded recorded = launchRecorder(false, { path });
    QCOMPARE(recorded.arguments, path + u'\n');
    // The program's path comes first, quoted for its blanks.
    const QString line = recorded.commandLine;
    QVERIFY2(line.startsWith(u'"'), qPrintable(line));
    // Everything after the quote that closes the program's path, trimmed, must be the written
    // form; for "C:\gifs\chat.gif" that is the path in double quotes.
    QCOMPARE(line.mid(line.indexOf(u'"', 1) + 1).trimmed(), written);
#endif
}

void PlatformFilesTest::launchRefusals_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("description");

    // A bare name that no folder on PATH holds.
    QTest::newRow("unknown name")
        << "vimbrel-programme-absent"
        << QString::fromUtf8(
               "Impossible de lancer « vimbrel-programme-absent » : programme introuvable.");
    // "%1" is replaced with the test folder, so this path points at a file that does not exist
    // there.
    QTest::newRow("missing path")
        << "%1/absent"
        << QString::fromUtf8("Impossible de lancer « %1/absent » : programme introuvable.");
    // A text file written without execute permission, which must be refused as not a program.
    QTest::newRow("file that is not a program")
        << "%1/texte.txt"
        << QString::fromUtf8(
               "Impossible de lancer « %1/texte.txt » : ce fichier n'est pas un programme.");
    // The test folder itself, which must also be refused as not a program.
    QTest::newRow("folder")
        << "%1"
        << QString::fromUtf8("Impossible de lancer « %1 » : ce fichier n'est pas un programme.");
}

void PlatformFilesTest::launchRefusals()
{
    QFETCH(QString, program);
    QFETCH(QString, description);

    // The text file exists on every row but is only named by one of them.
    write(QStringLiteral("texte.txt"), "not a program");
    try {
        // replace changes the fetched program name in place before it is launched with one
        // argument, "x".
        m_services.launchProgram(
            program.replace(QLatin1String("%1"), m_folder->path()), { QStringLiteral("x") });
        QFAIL("the launch went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::LaunchFailed));
        // The description's "%1" is replaced the same way, so the message names the same full path
        // that was launched.
        QCOMPARE(failure.description(), description.replace(QLatin1String("%1"), m_folder->path()));
    }
}

VIMBREL_SANDBOXED_TEST_MAIN(PlatformFilesTest)
#include "PlatformFilesTest.moc"
