// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <functional>
#include <memory>

// Exercises the controller's Delete, Ctrl+Z and rename commands against a ControllerRig. Each test
// builds its rig in init and checks it in cleanup. Boxes the controller must show are queued on
// the rig's services with their scripted answers before the command runs.
class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteSelectsTheEntryBefore_data();
    void deleteSelectsTheEntryBefore();
    void cancelledDeleteChangesNothing_data();
    void cancelledDeleteChangesNothing();
    void refusedDeleteShowsReasonAndKeepsList();
    void fileGoneMeanwhileRereadsTheList_data();
    void fileGoneMeanwhileRereadsTheList();
    void trashRefusedAsksAgain_data();
    void trashRefusedAsksAgain();

    void undoPutsBackTheLastTrashedAndSelectsIt();
    void undoFollowsTheFileToItsFolder();
    void undoWithTheNameTakenMovesNothing();
    void nothingToUndoAfterADeleteForGood();

    void renameSelectsTheSameIndex_data();
    void renameSelectsTheSameIndex();
    void renameWithoutNewNameDoesNothing_data();
    void renameWithoutNewNameDoesNothing();
    void refusedNameShowsOneBox_data();
    void refusedNameShowsOneBox();
    void refusedRenameShowsReasonAndKeepsList_data();
    void refusedRenameShowsReasonAndKeepsList();

    void commandsWithNothingSelectedDoNothing_data();
    void commandsWithNothingSelectedDoNothing();

private:
    // Kept as a Unix-style literal and only ever used through m_rig->path(), folder() or in(). A
    // rig built with other PlatformFacts therefore sees it in its own form.
    static const QString Folder;
    // The test's folder, and a name in it, as the rig's system writes them.
    QString folder() const { return m_rig->path(Folder); }
    QString in(const QString &name) const { return m_rig->join(folder(), name); }
    // Returns "f0.gif" up to "f<count-1>.gif" in that order, and an empty list for a count of
    // zero. The tests compare model.files() against it, so for the counts used here this order is
    // also the list's order; names(4) gives f0.gif, f1.gif, f2.gif and f3.gif.
    static QStringList names(int count);
    // Starts in folder() holding `files` and selects `index` as a user would.
    void startWith(const QStringList &files, int index);
    // Queues the delete confirmation, an OK/Cancel question titled with the file's full path, and
    // the answer it returns. It must be queued before the command that raises it.
    void expectConfirmation(const QString &path, int answer);
    // Queues the rename input box with `current` as its offered text; `answer` is what the user
    // leaves in it, and an empty QString plays a cancelled or emptied box.
    void expectRenamePrompt(const QString &current, const QString &answer);

    std::unique_ptr<ControllerRig> m_rig;
};

const QString FileCommandsTest::Folder = QStringLiteral("/home/ana/gifs");

void FileCommandsTest::init()
{
    // A new rig for every test and data row, so scripted boxes, failures and disk contents never
    // carry over. refusedNameShowsOneBox replaces it with one built from its own PlatformFacts.
    m_rig = std::make_unique<ControllerRig>();
}

void FileCommandsTest::cleanup()
{
    // Checked before the reset, so the check sees the state this test left behind, including a rig
    // that the test replaced.
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

QStringList FileCommandsTest::names(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QStringLiteral("f%1.gif").arg(i));
    return result;
}

void FileCommandsTest::startWith(const QStringList &files, int index)
{
    // The test folder becomes the directory with `files` in it. readme.txt is added next and the
    // list re-read; because no expected list contains it, every comparison also checks that the
    // file list leaves it out.
    m_rig->startIn(folder(), files);
    m_rig->disk.addFile(in(QStringLiteral("readme.txt")));
    m_rig->model.refreshFiles();
    // Clicked as a user would, so the click event reaches the controller and the file is
    // previewed; setting the index alone would not raise it.
    m_rig->model.userClickFile(index);
}

void FileCommandsTest::expectConfirmation(const QString &path, int answer)
{
    m_rig->services.expectMessage(
        QStringLiteral("DETRUIRE CE GIF ???"), PlatformServices::OkCancelQuestion, path, answer);
}

void FileCommandsTest::expectRenamePrompt(const QString &current, const QString &answer)
{
    m_rig->services.expectInput(QStringLiteral("Modifier le nom du GIF ?"),
        QStringLiteral("MODIFICATION"), current, answer);
}

void FileCommandsTest::deleteSelectsTheEntryBefore_data()
{
    // A delete selects the entry before the deleted one, or index 0 when the first was deleted.
    // With 8 files and index 5, f5.gif goes, the list reads f0 to f4, f6, f7, and index 4 shows
    // f4.gif. With the first of 8 deleted, index 0 now holds f1.gif; deleting the only file leaves
    // -1.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected"); // -1: the list is empty
    QTest::addColumn<QString>("shown");

    QTest::newRow("first: the next file takes index 0") << 8 << 0 << 0 << "f1.gif";
    QTest::newRow("second: index 0") << 8 << 1 << 0 << "f0.gif";
    QTest::newRow("sixth: index 4") << 8 << 5 << 4 << "f4.gif";
    QTest::newRow("last: the new last") << 8 << 7 << 6 << "f6.gif";
    QTest::newRow("second of two") << 2 << 1 << 0 << "f0.gif";
    QTest::newRow("only file: empty list") << 1 << 0 << -1 << QString();
}

// After a confirmed delete the file is gone, the list is re-read and the
// entry before the deleted one is previewed (or nothing, when none is left).
void FileCommandsTest::deleteSelectsTheEntryBefore()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, selected);
    QFETCH(QString, shown);

    startWith(names(count), index);
    const QString path = in(QStringLiteral("f%1.gif").arg(index));

    // Answered OK, so the delete goes ahead and the file goes to the trash.
    expectConfirmation(path, PlatformServices::Ok);
    m_rig->controller.mnuDelClick();

    // The file went to the trash, not through a delete for good, and the disk no longer has it.
    QCOMPARE(m_rig->services.trashed(), QStringList { path });
    QVERIFY(m_rig->services.deleted().isEmpty());
    QVERIFY(!m_rig->disk.fileExists(path));
    // The expected list is the starting one minus the deleted entry, in the same order.
    QStringList remaining = names(count);
    remaining.removeAt(index);
    QCOMPARE(m_rig->model.files(), remaining);
    QCOMPARE(m_rig->model.listIndex(), selected);
    QCOMPARE(m_rig->model.fileName(), shown);
    // With nothing left the preview path is empty, not the folder's path.
    const QString shownPath = shown.isEmpty() ? QString() : in(shown);
    QCOMPARE(m_rig->model.text1(), shownPath);
    QCOMPARE(m_rig->model.gifPath(), shownPath);
    // Panel 1 shows the name in upper case; for an empty list the upper case of an empty string
    // stays empty.
    QCOMPARE(m_rig->model.panelText(1), shown.toUpper());
    // When the list is emptied the size and third panels are cleared too; otherwise panel 2 shows
    // the size of the newly previewed file.
    if (shown.isEmpty()) {
        QCOMPARE(m_rig->model.panelText(2), QString());
        QCOMPARE(m_rig->model.panelText(3), QString());
    } else {
        QCOMPARE(m_rig->model.panelText(2), QStringLiteral("Taille: 480*480"));
    }
}

void FileCommandsTest::cancelledDeleteChangesNothing_data()
{
    // `title` is the path the confirmation must show. At the root, joining "/" and the name gives
    // a doubled separator, and the box must show it as it is.
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("title");

    QTest::newRow("folder") << Folder << "/home/ana/gifs/f1.gif";
    QTest::newRow("root: doubled separator in the title") << "/"
                                                          << "//zz.gif";
}

// The box names the file by its full path; any answer but OK keeps the file
// and the selection.
void FileCommandsTest::cancelledDeleteChangesNothing()
{
    QFETCH(QString, dir);
    QFETCH(QString, title);
    // Brought into the rig's path form before it is compared with the box's title.
    title = m_rig->path(title);

    m_rig->disk.addFolder(m_rig->path(QStringLiteral("/")), { QStringLiteral("zz.gif") });
    m_rig->disk.addFolder(folder(), names(3));
    m_rig->start(m_rig->path(QStringLiteral("/")), m_rig->path(dir));
    m_rig->model.userClickFile(1);
    // Snapshots of the list and of the load count; a cancel must leave both as they were, showing
    // that nothing was re-read or reloaded.
    const QStringList files = m_rig->model.files();
    const int loads = m_rig->model.gifLoadCount();

    // Cancel stands for any answer that is not OK.
    expectConfirmation(title, PlatformServices::Cancel);
    m_rig->controller.mnuDelClick();

    QVERIFY(m_rig->services.trashed().isEmpty());
    QVERIFY(m_rig->disk.fileExists(title));
    QCOMPARE(m_rig->model.files(), files);
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

// A delete the platform refuses says why in one box; the list and the
// selection stay as they were.
void FileCommandsTest::refusedDeleteShowsReasonAndKeepsList()
{
    // The platform's reason is passed through and must reach the box word for word.
    const QString reason = QString::fromUtf8("Accès refusé : /home/ana/gifs/f2.gif");
    startWith(names(4), 2);
    const QString path = in(QStringLiteral("f2.gif"));
    // A permission failure, not TrashUnavailable, so no second "delete for good" question is
    // expected, unlike trashRefusedAsksAgain.
    m_rig->services.failOperation(
        ScriptedServices::Operation::Trash, Failure(Failure::PermissionDenied, reason));
    const int loads = m_rig->model.gifLoadCount();

    expectConfirmation(path, PlatformServices::Ok);
    // Queued in the order shown: the confirmation first, then the critical box with the reason.
    m_rig->services.expectMessage(reason, PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->controller.mnuDelClick();

    QCOMPARE(m_rig->model.files(), names(4));
    QCOMPARE(m_rig->model.listIndex(), 2);
    QCOMPARE(m_rig->model.text1(), path);
    // An unchanged load count shows that the preview was not reloaded after the failure.
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
    QVERIFY(m_rig->disk.fileExists(path));
}

// What a row's command asks first, and how the row answers it.
using GoneFileBox
    = std::function<void(FileCommandsTest &test, const QString &name, const QString &path)>;
// Lets a std::function be a QTest column. The lambdas below are written inside a member function,
// so they may call the private expect helpers through `test`.
Q_DECLARE_METATYPE(GoneFileBox)

void FileCommandsTest::fileGoneMeanwhileRereadsTheList_data()
{
    // The key is stored as an int and handed to form1KeyDown as it is, with no shift bits.
    QTest::addColumn<int>("key");
    QTest::addColumn<GoneFileBox>("answer");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected");

    // The delete path: the confirmation names the full path and is answered OK.
    const GoneFileBox confirm = [](FileCommandsTest &test, const QString &, const QString &path) {
        test.expectConfirmation(path, PlatformServices::Ok);
    };
    // The rename path: the prompt offers the old name; the answer does not matter, since the file
    // is already gone.
    const GoneFileBox newName = [](FileCommandsTest &test, const QString &name, const QString &) {
        test.expectRenamePrompt(name, QStringLiteral("new.gif"));
    };
    // Each row picks the index before the vanished entry, or 0 when it was the first: removing the
    // third of four leaves f0, f1 and f3 with index 1 on f1.gif, and removing the first leaves
    // index 0 on f1.gif.
    QTest::newRow("Delete, third entry") << int(VirtualKey::Delete) << confirm << 2 << 1;
    QTest::newRow("Delete, first entry") << int(VirtualKey::Delete) << confirm << 0 << 0;
    QTest::newRow("F2, third entry") << int(VirtualKey::F2) << newName << 2 << 1;
}

// A file removed behind the list's back: the "not found" box comes over a
// list re-read without it, on the entry before it, so that the next Delete
// or F2 does not meet the same ghost.
void FileCommandsTest::fileGoneMeanwhileRereadsTheList()
{
    QFETCH(int, key);
    QFETCH(GoneFileBox, answer);
    QFETCH(int, index);
    QFETCH(int, selected);

    startWith(names(4), index);
    const QString name = QStringLiteral("f%1.gif").arg(index);
    const QString path = in(name);
    // Removed only after the list was read, so the list still shows it when the command runs.
    m_rig->disk.removeFile(path);

    const QString reason = QStringLiteral("Fichier introuvable : ") + path;
    // The row's own box is queued first, then the "not found" box that must follow it.
    answer(*this, name, path);
    m_rig->services.expectMessage(reason, PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->controller.form1KeyDown(key, 0);

    QStringList remaining = names(4);
    remaining.removeAt(index);
    QCOMPARE(m_rig->model.files(), remaining);
    QCOMPARE(m_rig->model.listIndex(), selected);
    // The preview follows the new selection in the re-read list.
    QCOMPARE(m_rig->model.text1(), in(remaining.at(selected)));
    // Neither a trash nor a rename was recorded for the missing file.
    QVERIFY(m_rig->services.trashed().isEmpty());
    QVERIFY(m_rig->services.renamed().isEmpty());
}

void FileCommandsTest::trashRefusedAsksAgain_data()
{
    QTest::addColumn<int>("answer");

    // The second question's answer decides the outcome: Cancel keeps everything as it was, and OK
    // erases the file for good.
    QTest::newRow("Annuler keeps the file") << int(PlatformServices::Cancel);
    QTest::newRow("OK deletes it for good") << int(PlatformServices::Ok);
}

// When the trash cannot take the file a second box says why and asks again,
// Annuler by default; only its OK erases the file.
void FileCommandsTest::trashRefusedAsksAgain()
{
    QFETCH(int, answer);

    startWith(names(4), 2);
    const QString path = in(QStringLiteral("f2.gif"));
    // The platform's reason, which the second question quotes after the file's bare name.
    const QString reason = QString::fromUtf8("« /home/ana/.local/share » n'est pas un dossier.");
    m_rig->services.failOperation(
        ScriptedServices::Operation::Trash, Failure(Failure::TrashUnavailable, reason));
    const int loads = m_rig->model.gifLoadCount();

    expectConfirmation(path, PlatformServices::Ok);
    // Names the file by its name alone, quotes the reason and adds SecondButtonDefault to the
    // question flags. The answer is the row's.
    m_rig->services.expectMessage(
        QString::fromUtf8("Impossible de mettre « f2.gif » à la corbeille : « "
                          "/home/ana/.local/share » n'est pas un dossier. Le supprimer "
                          "définitivement ?"),
        PlatformServices::OkCancelQuestion + PlatformServices::SecondButtonDefault, path, answer);
    m_rig->controller.mnuDelClick();

    // An erase for good re-reads the list and reselects by the same rule as a trash: index 2 of
    // four is gone, so index 1 shows f1.gif.
    if (answer == PlatformServices::Ok) {
        QCOMPARE(m_rig->services.deleted(), QStringList { path });
        QVERIFY(!m_rig->disk.fileExists(path));
        QCOMPARE(m_rig->model.files(), (QStringList { "f0.gif", "f1.gif", "f3.gif" }));
        QCOMPARE(m_rig->model.listIndex(), 1);
        QCOMPARE(m_rig->model.text1(), in(QStringLiteral("f1.gif")));
    } else {
        QVERIFY(m_rig->services.deleted().isEmpty());
        QVERIFY(m_rig->disk.fileExists(path));
        QCOMPARE(m_rig->model.files(), names(4));
        QCOMPARE(m_rig->model.listIndex(), 2);
        QCOMPARE(m_rig->model.gifLoadCount(), loads);
    }
    // Nothing ever reaches the trash in either branch, since the trash itself failed.
    QVERIFY(m_rig->services.trashed().isEmpty());
}

// Ctrl+Z brings back the last file this run trashed, and that one only, into
// the re-read list, selected and previewed.
void FileCommandsTest::undoPutsBackTheLastTrashedAndSelectsIt()
{
    // f1.gif is trashed first; afterwards index 0 is selected and a click on index 2 picks f3.gif,
    // which becomes the second and last file trashed.
    startWith(names(5), 1);
    expectConfirmation(in(QStringLiteral("f1.gif")), PlatformServices::Ok);
    m_rig->controller.form1KeyDown(VirtualKey::Delete, 0);
    m_rig->model.userClickFile(2); // f3.gif
    expectConfirmation(in(QStringLiteral("f3.gif")), PlatformServices::Ok);
    m_rig->controller.form1KeyDown(VirtualKey::Delete, 0);
    QCOMPARE(m_rig->model.files(), (QStringList { "f0.gif", "f2.gif", "f4.gif" }));

    // Ctrl+Z is the Z key with the Ctrl shift bit.
    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);

    const QString back = in(QStringLiteral("f3.gif"));
    QCOMPARE(m_rig->services.restored(), QStringList { back });
    // f3.gif comes back into the re-read list at its sorted place, index 2, which is then
    // selected.
    QCOMPARE(m_rig->model.files(), (QStringList { "f0.gif", "f2.gif", "f3.gif", "f4.gif" }));
    QCOMPARE(m_rig->model.listIndex(), 2);
    QCOMPARE(m_rig->model.text1(), back);
    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("F3.GIF"));

    // Only the last delete: f1.gif stays in the trash.
    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);
    // The list of restores still holds the one entry: the undo is spent once used, and no box is
    // queued for the second Ctrl+Z.
    QCOMPARE(m_rig->services.restored(), QStringList { back });
    QVERIFY(!m_rig->disk.fileExists(in(QStringLiteral("f1.gif"))));
}

// The user moved on to another folder: Ctrl+Z goes back to the file's folder
// to show it.
void FileCommandsTest::undoFollowsTheFileToItsFolder()
{
    startWith(names(3), 2);
    expectConfirmation(in(QStringLiteral("f2.gif")), PlatformServices::Ok);
    m_rig->controller.mnuDelClick();
    // The directory list moves to another folder before the undo, so the file's folder is no
    // longer on show.
    m_rig->model.userOpenFolder(m_rig->path(QStringLiteral("/opt/vimbrel")));

    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);

    // The undo brings the directory list back to the file's folder, selects the file at its old
    // index and previews it.
    QCOMPARE(m_rig->model.dirPath(), folder());
    QCOMPARE(m_rig->model.files(), names(3));
    QCOMPARE(m_rig->model.listIndex(), 2);
    QCOMPARE(m_rig->model.gifPath(), in(QStringLiteral("f2.gif")));
}

// Another file took the name meanwhile: a box says so and nothing moves;
// once the name is free the same Ctrl+Z works.
void FileCommandsTest::undoWithTheNameTakenMovesNothing()
{
    startWith(names(3), 1);
    const QString path = in(QStringLiteral("f1.gif"));
    expectConfirmation(path, PlatformServices::Ok);
    m_rig->controller.mnuDelClick();
    // Another file, told apart by its length of 7, now holds the trashed file's name.
    m_rig->disk.addFile(path, FakeDisk::File { 7, 15, 15, true });
    // The list is re-read so the new file shows, and index 0 is clicked so that a selection made
    // by the undo could be seen.
    m_rig->model.refreshFiles();
    m_rig->model.userClickFile(0);

    m_rig->services.expectMessage(QString::fromUtf8("Nom déjà pris : ") + path,
        PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);

    // Nothing is restored: the blocker keeps its length, the trash still holds the one file, and
    // the selection stays on index 0.
    QVERIFY(m_rig->services.restored().isEmpty());
    QCOMPARE(m_rig->disk.file(path).length, 7);
    QCOMPARE(m_rig->disk.names(ScriptedServices::TrashFolder).size(), 1);
    QCOMPARE(m_rig->model.listIndex(), 0);

    // With the name free again, the pending undo is still available.
    m_rig->disk.removeFile(path);
    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);
    QCOMPARE(m_rig->services.restored(), QStringList { path });
    // Length 1000 tells the restored original apart from the length-7 blocker.
    QCOMPARE(m_rig->disk.file(path).length, 1000);
    QCOMPARE(m_rig->model.listIndex(), 1);
}

// Ctrl+Z undoes the last delete only: after one done for good it does not
// bring back an older file in its place.
void FileCommandsTest::nothingToUndoAfterADeleteForGood()
{
    startWith(names(3), 0);
    expectConfirmation(in(QStringLiteral("f0.gif")), PlatformServices::Ok);
    // f0.gif goes to the trash, so the undo at first points at it.
    m_rig->controller.mnuDelClick();
    QCOMPARE(m_rig->model.fileName(), QStringLiteral("f1.gif"));

    m_rig->services.failOperation(ScriptedServices::Operation::Trash,
        Failure(Failure::TrashUnavailable, QStringLiteral("pas de corbeille.")));
    const QString path = in(QStringLiteral("f1.gif"));
    expectConfirmation(path, PlatformServices::Ok);
    // Matched on the reason text only; answering OK erases f1.gif for good.
    m_rig->services.expectMessageContaining(
        QStringLiteral("pas de corbeille."), 289, path, PlatformServices::Ok);
    m_rig->controller.mnuDelClick();
    // Later platform calls in this test no longer meet the scripted trash failure.
    m_rig->services.stopFailing(ScriptedServices::Operation::Trash);

    m_rig->controller.form1KeyDown(VirtualKey::Z, ShiftBit::Ctrl);

    // f0.gif is not restored although it sits in the trash: the delete for good cleared the
    // pending undo.
    QVERIFY(m_rig->services.restored().isEmpty());
    QCOMPARE(m_rig->model.files(), QStringList { QStringLiteral("f2.gif") });
}

void FileCommandsTest::renameSelectsTheSameIndex_data()
{
    // The same index is kept after a rename, or the new last one when the list shrank. "moves
    // later": f0.gif becomes z.gif, which sorts last, so index 0 shows f1.gif. "no extension
    // added": f1 leaves the .gif list, and index 1 shows f2.gif. "last leaves the list": index 3
    // becomes index 2. "case only" keeps F0.GIF in the list.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("selected"); // -1: the list is empty
    QTest::addColumn<QString>("shown");

    QTest::newRow("keeps its place")
        << 4 << 1 << "f1b.gif" << QStringList { "f0.gif", "f1b.gif", "f2.gif", "f3.gif" } << 1
        << "f1b.gif";
    QTest::newRow("moves later: index kept, another file shown")
        << 4 << 0 << "z.gif" << QStringList { "f1.gif", "f2.gif", "f3.gif", "z.gif" } << 0
        << "f1.gif";
    QTest::newRow("case only") << 4 << 0 << "F0.GIF"
                               << QStringList { "F0.GIF", "f1.gif", "f2.gif", "f3.gif" } << 0
                               << "F0.GIF";
    QTest::newRow("no extension added: leaves the list")
        << 4 << 1 << "f1" << QStringList { "f0.gif", "f2.gif", "f3.gif" } << 1 << "f2.gif";
    QTest::newRow("last leaves the list: new last")
        << 4 << 3 << "f3.png" << QStringList { "f0.gif", "f1.gif", "f2.gif" } << 2 << "f2.gif";
    QTest::newRow("only file leaves the list: preview cleared")
        << 1 << 0 << "f0.txt" << QStringList() << -1 << QString();
}

// The input box offers the current name; the file takes the answer whole as
// its new name, the list is re-read and the same index is selected again
// (the last one when the list got shorter than that).
void FileCommandsTest::renameSelectsTheSameIndex()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, answer);
    QFETCH(QStringList, files);
    QFETCH(int, selected);
    QFETCH(QString, shown);

    startWith(names(count), index);
    const QString oldName = QStringLiteral("f%1.gif").arg(index);

    // The prompt must offer the bare old name, not the full path.
    expectRenamePrompt(oldName, answer);
    m_rig->controller.mnuRenClick();

    const QString oldPath = in(oldName);
    // The answer is used exactly as typed; no extension is added.
    const QString newPath = in(answer);
    QCOMPARE(m_rig->services.renamed(), (QList<QPair<QString, QString>> { { oldPath, newPath } }));
    QVERIFY(m_rig->disk.fileExists(newPath));
    QCOMPARE(m_rig->model.files(), files);
    QCOMPARE(m_rig->model.listIndex(), selected);
    const QString shownPath = shown.isEmpty() ? QString() : in(shown);
    QCOMPARE(m_rig->model.text1(), shownPath);
    QCOMPARE(m_rig->model.gifPath(), shownPath);
    QCOMPARE(m_rig->model.panelText(1), shown.toUpper());
    // When the list is emptied, panel 3 is cleared as well.
    if (shown.isEmpty())
        QCOMPARE(m_rig->model.panelText(3), QString());
}

void FileCommandsTest::renameWithoutNewNameDoesNothing_data()
{
    QTest::addColumn<QString>("answer");

    // An empty answer and the unchanged name both count as no new name.
    QTest::newRow("cancel or emptied") << QString();
    QTest::newRow("same name") << "f1.gif";
}

// No new name: nothing is renamed, nothing re-read, no box.
void FileCommandsTest::renameWithoutNewNameDoesNothing()
{
    QFETCH(QString, answer);

    startWith(names(3), 1);
    const int loads = m_rig->model.gifLoadCount();

    expectRenamePrompt(QStringLiteral("f1.gif"), answer);
    m_rig->controller.mnuRenClick();

    QVERIFY(m_rig->services.renamed().isEmpty());
    QCOMPARE(m_rig->model.files(), names(3));
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

void FileCommandsTest::refusedNameShowsOneBox_data()
{
    // `named` is text the refusal box must contain. The Windows rows refuse device names even with
    // an extension, a trailing space before the dot, port digit 0, or a superscript digit; the box
    // names the stem, so nul.gif is named « nul ».
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("named"); // what the box must name

    const PlatformFacts unix = PlatformFacts::forUnix();
    const PlatformFacts windows = PlatformFacts::forWindows();
    QTest::newRow("separator") << unix << "a/b.gif"
                               << "/";
    QTest::newRow("dot") << unix << "."
                         << "« . »";
    QTest::newRow("dot dot") << unix << ".."
                             << "« .. »";
    QTest::newRow("control character") << unix << "a\tb.gif" << QString();
    QTest::newRow("windows: slash") << windows << "a/b.gif"
                                    << "« / »";
    QTest::newRow("windows: backslash") << windows << "a\\b.gif"
                                        << "« \\ »";
    QTest::newRow("windows: drive colon") << windows << "c:b.gif"
                                          << "« : »";
    QTest::newRow("windows: wildcard") << windows << "a*.gif"
                                       << "« * »";
    QTest::newRow("windows: question mark") << windows << "a?.gif"
                                            << "« ? »";
    QTest::newRow("windows: quote") << windows << "a\"b.gif"
                                    << "« \" »";
    QTest::newRow("windows: angle brackets") << windows << "a<b>.gif"
                                             << "« < »";
    QTest::newRow("windows: bar") << windows << "a|b.gif"
                                  << "« | »";
    QTest::newRow("windows: dot dot") << windows << ".."
                                      << "« .. »";
    // Windows would give the file another name than the one asked for, or
    // none at all.
    QTest::newRow("windows: device name") << windows << "CON"
                                          << "« CON »";
    QTest::newRow("windows: device name with an extension") << windows << "nul.gif"
                                                            << "« nul »";
    QTest::newRow("windows: serial port") << windows << "Com1.GIF"
                                          << "« Com1 »";
    QTest::newRow("windows: printer port") << windows << "lpt9 .gif"
                                           << "« lpt9 »";
    QTest::newRow("windows: port zero") << windows << "COM0.gif"
                                        << "« COM0 »";
    QTest::newRow("windows: printer port zero") << windows << "lpt0"
                                                << "« lpt0 »";
    QTest::newRow("windows: superscript serial port") << windows << "com¹.gif"
                                                      << "« com¹ »";
    QTest::newRow("windows: superscript printer port") << windows << "LPT³"
                                                       << "« LPT³ »";
    QTest::newRow("windows: console input") << windows << "CONIN$.gif"
                                            << "« CONIN$ »";
    QTest::newRow("windows: console output") << windows << "conout$"
                                             << "« conout$ »";
    QTest::newRow("windows: trailing dot") << windows << "a.gif."
                                           << "finir par un point";
    QTest::newRow("windows: trailing space") << windows << "a.gif "
                                             << "finir par un point ni par une espace";
}

// A name that would take the file out of its folder, or that is no file
// name, is refused in one box before anything is touched.
void FileCommandsTest::refusedNameShowsOneBox()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(QString, answer);
    QFETCH(QString, named);
    // The rig made in init is replaced by one using this row's PlatformFacts, so cleanup checks
    // the replacement.
    m_rig = std::make_unique<ControllerRig>(facts);

    startWith(names(3), 1);
    const int loads = m_rig->model.gifLoadCount();

    expectRenamePrompt(QStringLiteral("f1.gif"), answer);
    // The refusal box carries the prompt's title, unlike the platform failures, which show a
    // different title.
    m_rig->services.expectMessageContaining(
        named, PlatformServices::Critical, QStringLiteral("MODIFICATION"));
    m_rig->controller.mnuRenClick();

    // Nothing was renamed, re-read or reloaded, and the original file is still there.
    QVERIFY(m_rig->services.renamed().isEmpty());
    QVERIFY(m_rig->disk.fileExists(in(QStringLiteral("f1.gif"))));
    QCOMPARE(m_rig->model.files(), names(3));
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

void FileCommandsTest::refusedRenameShowsReasonAndKeepsList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("reason"); // %1: the file the platform names

    // The name-taken row needs no scripted failure, since f2.gif already exists on the rig's disk.
    // Its reason names the target file, while the locked row's reason names the source, f1.gif.
    QTest::newRow("name taken") << "f2.gif" << false << "Le fichier existe déjà : %1";
    QTest::newRow("locked") << "new.gif" << true << "Permission refusée : %1";
}

// A rename the platform refuses says why in one box; both files and the
// selection stay.
void FileCommandsTest::refusedRenameShowsReasonAndKeepsList()
{
    QFETCH(QString, answer);
    QFETCH(bool, locked);
    QFETCH(QString, reason);
    // Fills %1 with the full path of the file the platform names.
    reason = reason.arg(in(locked ? QStringLiteral("f1.gif") : answer));

    startWith(names(3), 1);
    if (locked)
        m_rig->services.failOperation(
            ScriptedServices::Operation::Rename, Failure(Failure::PermissionDenied, reason));
    const int loads = m_rig->model.gifLoadCount();

    expectRenamePrompt(QStringLiteral("f1.gif"), answer);
    // The platform's reason is shown word for word in one critical box.
    m_rig->services.expectMessage(reason, PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->controller.mnuRenClick();

    QVERIFY(m_rig->disk.fileExists(in(QStringLiteral("f1.gif"))));
    // Both the source and, for the name-taken row, the existing target keep their files.
    QVERIFY(m_rig->disk.fileExists(in(QStringLiteral("f2.gif"))));
    QCOMPARE(m_rig->model.files(), names(3));
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.text1(), in(QStringLiteral("f1.gif")));
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

// A user's way to give a file command.
using FileCommand = std::function<void(ViewerController &controller)>;
// Lets the command be a QTest column, so one test runs both menu entries and both keys.
Q_DECLARE_METATYPE(FileCommand)

void FileCommandsTest::commandsWithNothingSelectedDoNothing_data()
{
    QTest::addColumn<FileCommand>("command");

    QTest::newRow("mnuDEL") << FileCommand([](ViewerController &c) { c.mnuDelClick(); });
    QTest::newRow("mnuREN") << FileCommand([](ViewerController &c) { c.mnuRenClick(); });
    QTest::newRow("Delete key") << FileCommand(
        [](ViewerController &c) { c.form1KeyDown(VirtualKey::Delete, 0); });
    QTest::newRow("F2 key") << FileCommand(
        [](ViewerController &c) { c.form1KeyDown(VirtualKey::F2, 0); });
}

// With nothing selected the path names the folder itself: neither command
// asks anything or touches the disk.
void FileCommandsTest::commandsWithNothingSelectedDoNothing()
{
    QFETCH(FileCommand, command);

    // Opening another folder clears the selection while that folder's list is not empty. The
    // commands must therefore check the selection, not the entry count.
    startWith(names(3), 1);
    m_rig->model.userOpenFolder(m_rig->path(QStringLiteral("/opt/vimbrel")));
    QCOMPARE(m_rig->model.listIndex(), -1);
    QVERIFY(m_rig->model.listCount() > 0);

    command(m_rig->controller);

    // No box of any kind was shown.
    QCOMPARE(m_rig->services.promptsShown(), 0);
    QVERIFY(m_rig->services.deleted().isEmpty());
    QVERIFY(m_rig->services.renamed().isEmpty());
    QCOMPARE(m_rig->model.listIndex(), -1);
    // The opened folder, which the path names when nothing is selected, is still on disk.
    QVERIFY(m_rig->disk.folderExists(m_rig->path(QStringLiteral("/opt/vimbrel"))));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
