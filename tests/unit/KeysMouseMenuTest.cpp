// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <memory>

// Checks that keys, mouse buttons and popup-menu entries reach the commands they stand for, and
// only with the modifiers each one allows.
class KeysMouseMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandKeysWhateverTheShiftState_data();
    void commandKeysWhateverTheShiftState();
    void otherKeysDoNothing_data();
    void otherKeysDoNothing();

    void copyUndoAndMenuKeysNeedTheirModifiers_data();
    void copyUndoAndMenuKeysNeedTheirModifiers();
    void copyAndDragWithNothingSelected();
    void dragsHandOverTheShownFile();

    void rightButtonShowsThePopupOnly_data();
    void rightButtonShowsThePopupOnly();

    void fileDoubleClickOpensTheFolder_data();
    void fileDoubleClickOpensTheFolder();
    void frameDoubleClickOpensTheFile_data();
    void frameDoubleClickOpensTheFile();
    void returnKeysOpenTheFileManager_data();
    void returnKeysOpenTheFileManager();
    void refusedLaunchShowsOneBox_data();
    void refusedLaunchShowsOneBox();

    void playerKeysWorkTheShownGif_data();
    void playerKeysWorkTheShownGif();
    void playerKeysAreLeftToThePathBoxAndToNoGif_data();
    void playerKeysAreLeftToThePathBoxAndToNoGif();
    void speedStaysBetweenAQuarterAndFour();
    void spacePlaysAnEndedGifAgain();
    void ctrlSSavesTheShownFrame_data();
    void ctrlSSavesTheShownFrame();
    void questionMarkShowsThePlayerKeys();

    void menuEntriesRunTheCommands_data();
    void menuEntriesRunTheCommands();
    void quitClosesTheWindowWhichSaysFarewell();

private:
    // Kept in the data tables as int and cast back with static_cast, since the private enum is not
    // a registered test data type.
    enum Command { Delete, Help, Rename };
    void expect(Command command);

    static const QString Folder;
    // The test's folder, and a name in it, as the rig's system writes them.
    QString folder() const { return m_rig->path(Folder); }
    QString in(const QString &name) const { return m_rig->join(folder(), name); }
    std::unique_ptr<ControllerRig> m_rig;
};

// Blanks and accents in the folder name check that paths are passed whole and unaltered to the
// services and the file manager.
const QString KeysMouseMenuTest::Folder = QStringLiteral("/home/ana/mes GIFs animés");

void KeysMouseMenuTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
    m_rig->startIn(
        folder(), { QStringLiteral("a.gif"), QStringLiteral("b ç.gif"), QStringLiteral("d.gif") });
    // Every test starts with "b ç.gif" selected at index 1, which is why so many checks compare
    // listIndex with 1.
    m_rig->model.userClickFile(1);
}

void KeysMouseMenuTest::cleanup()
{
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

// Each command announces itself by its first dialog, answered so that
// nothing changes.
void KeysMouseMenuTest::expect(Command command)
{
    switch (command) {
    case Delete:
        // Answered with Cancel, so nothing is deleted; commandKeysWhateverTheShiftState checks
        // this through deleted().
        m_rig->services.expectMessage(QStringLiteral("DETRUIRE CE GIF ???"),
            PlatformServices::OkCancelQuestion, in(QStringLiteral("b ç.gif")),
            PlatformServices::Cancel);
        break;
    case Help:
        m_rig->services.expectMessage(
            QStringLiteral("Tapez F1 pour de l'aide\r\nTapez F2 pour modifierle Nom du GIF\r\n"
                           "Tapez <SUPPR.> pour le supprimer"),
            PlatformServices::Information, QStringLiteral("AIDE Vimbrel"));
        break;
    case Rename:
        // The input box is filled in with the current name and answered with an empty string, so
        // nothing is renamed.
        m_rig->services.expectInput(QStringLiteral("Modifier le nom du GIF ?"),
            QStringLiteral("MODIFICATION"), QStringLiteral("b ç.gif"), QString());
        break;
    }
}

void KeysMouseMenuTest::commandKeysWhateverTheShiftState_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("command");

    const struct
    {
        int code;
        const char *name;
        Command command;
    } keys[] = { { VirtualKey::Delete, "Delete", Delete }, { VirtualKey::F1, "F1", Help },
        { VirtualKey::F2, "F2", Rename } };
    for (const auto &key : keys) {
        // The shift values 0 to 7 cover every combination of the three modifier bits, which makes
        // eight rows per key and 24 rows in all.
        for (int shift = 0; shift <= 7; ++shift)
            QTest::addRow("%s, shift %d", key.name, shift) << key.code << shift << int(key.command);
    }
}

// Delete, F1 and F2 run their command with or without Shift, Ctrl or Alt.
void KeysMouseMenuTest::commandKeysWhateverTheShiftState()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(int, command);

    expect(static_cast<Command>(command));
    m_rig->controller.form1KeyDown(keyCode, shift);

    // Exactly one prompt means the command ran once and its own answer stopped it.
    QCOMPARE(m_rig->services.promptsShown(), 1);
    QCOMPARE(m_rig->model.listIndex(), 1);
    QVERIFY(m_rig->services.deleted().isEmpty());
}

void KeysMouseMenuTest::otherKeysDoNothing_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");

    // Each row is labelled with the key its code stands for; 'c', 'z' and F10 appear without the
    // modifier they need elsewhere.
    QTest::newRow("'.'") << 190 << 0;
    QTest::newRow("'p'") << 80 << 0;
    QTest::newRow("'q'") << 81 << 0;
    QTest::newRow("'P' with Shift") << 80 << 1;
    QTest::newRow("F3") << 114 << 0;
    QTest::newRow("Insert") << 45 << 0;
    QTest::newRow("Backspace") << 8 << 0;
    QTest::newRow("'c' alone") << 67 << 0;
    QTest::newRow("'z' alone") << 90 << 0;
    QTest::newRow("F10 alone") << 121 << 0;
}

// Only the key codes of Delete, F1 and F2 count, not characters.
void KeysMouseMenuTest::otherKeysDoNothing()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    // Baseline, so any reload caused by the key would show up.
    const int loads = m_rig->model.gifLoadCount();

    m_rig->controller.form1KeyDown(keyCode, shift);

    QCOMPARE(m_rig->services.promptsShown(), 0);
    QCOMPARE(m_rig->model.popupCount(), 0);
    QCOMPARE(m_rig->model.selectionPopupCount(), 0);
    QVERIFY(m_rig->services.copied().isEmpty());
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

void KeysMouseMenuTest::copyUndoAndMenuKeysNeedTheirModifiers_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("showsMenu");

    // Shift value 2 is Ctrl alone; 3 adds Shift and 4 is Alt alone, and both of those stop the
    // copy.
    QTest::newRow("Ctrl+C") << 67 << 2 << true << false;
    QTest::newRow("Ctrl+Shift+C") << 67 << 3 << false << false;
    QTest::newRow("Alt+C") << 67 << 4 << false << false;
    QTest::newRow("Shift+F10") << 121 << 1 << false << true;
    QTest::newRow("Ctrl+F10") << 121 << 2 << false << false;
    QTest::newRow("Menu") << 93 << 0 << false << true;
    // The Menu key with Shift held shows nothing, unlike F10, which needs Shift.
    QTest::newRow("Shift+Menu") << 93 << 1 << false << false;
    // Nothing was deleted in this run: there is nothing to undo.
    QTest::newRow("Ctrl+Z") << 90 << 2 << false << false;
}

// Ctrl+C copies the selected file, Shift+F10 and the Menu key show the file
// menu at the selection; with another modifier held they do nothing.
void KeysMouseMenuTest::copyUndoAndMenuKeysNeedTheirModifiers()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(bool, copies);
    QFETCH(bool, showsMenu);
    const int loads = m_rig->model.gifLoadCount();

    m_rig->controller.form1KeyDown(keyCode, shift);

    // A copy hands over the selected file's full path as a one-entry list.
    QCOMPARE(m_rig->services.copied(),
        copies ? QStringList { in(QStringLiteral("b ç.gif")) } : QStringList());
    QCOMPARE(m_rig->model.selectionPopupCount(), showsMenu ? 1 : 0);
    QCOMPARE(m_rig->model.popupCount(), 0);
    QCOMPARE(m_rig->services.promptsShown(), 0);
    QVERIFY(m_rig->services.restored().isEmpty());
    QCOMPARE(m_rig->model.listIndex(), 1);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
}

// Without a selection Ctrl+C and a drag from the list have no file to hand
// over (the path would name the folder); the menu still shows.
void KeysMouseMenuTest::copyAndDragWithNothingSelected()
{
    // The other folder has no selection after opening, which the next check confirms.
    m_rig->model.userOpenFolder(m_rig->path(QStringLiteral("/opt/vimbrel")));
    QCOMPARE(m_rig->model.listIndex(), -1);

    // Ctrl+C, a drag from the list, then Shift+F10, all with nothing selected.
    m_rig->controller.form1KeyDown(67, 2);
    m_rig->controller.file1DragStart();
    m_rig->controller.form1KeyDown(121, 1);

    QVERIFY(m_rig->services.copied().isEmpty());
    QVERIFY(m_rig->model.dragged().isEmpty());
    QCOMPARE(m_rig->model.selectionPopupCount(), 1);
    QCOMPARE(m_rig->services.promptsShown(), 0);
}

// The list drags its selected file; the preview drags the file it shows,
// which stays the last one previewed after the lists moved elsewhere.
void KeysMouseMenuTest::dragsHandOverTheShownFile()
{
    const QString shown = in(QStringLiteral("b ç.gif"));
    // The list drag hands over the file selected in init.
    m_rig->controller.file1DragStart();
    // Opening another folder clears the list's selection, but the preview keeps showing "b ç.gif".
    m_rig->model.userOpenFolder(m_rig->path(QStringLiteral("/opt/vimbrel")));
    m_rig->controller.gif89a1DragStart();
    // With nothing selected this drag adds nothing, so exactly two entries come out, one from each
    // of the first two drags.
    m_rig->controller.file1DragStart();

    QCOMPARE(m_rig->model.dragged(), (QStringList { shown, shown }));
}

void KeysMouseMenuTest::rightButtonShowsThePopupOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("popups");

    // The row names label the button codes: 2 is right, 1 is left and 4 is middle.
    QTest::newRow("right") << 2 << true << 1;
    QTest::newRow("right, nothing selected") << 2 << false << 1;
    QTest::newRow("left") << 1 << true << 0;
    QTest::newRow("middle") << 4 << true << 0;
}

// The right button on the file list shows the menu as a popup; pressing a
// button never changes the selection the menu acts on.
void KeysMouseMenuTest::rightButtonShowsThePopupOnly()
{
    QFETCH(int, button);
    QFETCH(bool, selected);
    QFETCH(int, popups);

    // refreshFiles is used here to leave the list with no selection.
    if (!selected)
        m_rig->model.refreshFiles();
    // Baselines, compared after the press to show that nothing was selected or loaded.
    const int index = m_rig->model.listIndex();
    const int loads = m_rig->model.gifLoadCount();

    m_rig->controller.file1MouseDown(button);

    QCOMPARE(m_rig->model.popupCount(), popups);
    QCOMPARE(m_rig->model.listIndex(), index);
    QCOMPARE(m_rig->model.gifLoadCount(), loads);
    QCOMPARE(m_rig->services.promptsShown(), 0);
}

void KeysMouseMenuTest::fileDoubleClickOpensTheFolder_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("argument");

    // The path is written raw and converted at the start of the test; the expected argument is the
    // folder, not the file.
    QTest::newRow("folder with blanks and accents") << Folder << 2 << "/home/ana/mes GIFs animés";
    QTest::newRow("root") << "/" << 0 << "/";
}

// A double-click on a name selects it, then opens the file manager on the
// folder, with the path as one argument whatever it holds.
void KeysMouseMenuTest::fileDoubleClickOpensTheFolder()
{
    QFETCH(QString, dir);
    QFETCH(int, index);
    QFETCH(QString, argument);
    dir = m_rig->path(dir);
    argument = m_rig->path(argument);

    // Opens the folder only when it is not the one init already shows.
    if (dir != folder())
        m_rig->model.userOpenFolder(dir);
    m_rig->model.userDoubleClickFile(index);

    QCOMPARE(m_rig->model.listIndex(), index);
    // The path box holds the folder joined with the name that was double-clicked.
    QCOMPARE(m_rig->model.text1(), m_rig->join(dir, m_rig->model.files().at(index)));
    QCOMPARE(m_rig->services.launches().size(), 1);
    QCOMPARE(m_rig->services.launches().first().program, m_rig->facts.fileManager);
    // One argument, not split at blanks.
    QCOMPARE(m_rig->services.launches().first().arguments, QStringList { argument });
}

void KeysMouseMenuTest::frameDoubleClickOpensTheFile_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("handEdit"); // typed into the path box first
    QTest::addColumn<QString>("argument");

    QTest::newRow("selected file") << true << QString() << "/home/ana/mes GIFs animés/b ç.gif";
    // With no selection the argument is the folder followed by a separator.
    QTest::newRow("nothing selected: folder and separator")
        << false << QString() << "/home/ana/mes GIFs animés/";
    // Typing into the path box does not change what is launched.
    QTest::newRow("path box edited by hand") << true << "/etc/passwd"
                                             << "/home/ana/mes GIFs animés/b ç.gif";
}

// A double-click on the frame opens the file manager on the selected file's
// full path, built from the lists, never from what the path box holds.
void KeysMouseMenuTest::frameDoubleClickOpensTheFile()
{
    QFETCH(bool, selected);
    QFETCH(QString, handEdit);
    QFETCH(QString, argument);
    argument = m_rig->path(argument);

    if (!selected)
        m_rig->model.refreshFiles();
    // setText1 stands for typing into the path box by hand.
    if (!handEdit.isEmpty())
        m_rig->model.setText1(handEdit);

    m_rig->controller.frame2DoubleClick();

    QCOMPARE(m_rig->services.launches().size(), 1);
    QCOMPARE(m_rig->services.launches().first().program, m_rig->facts.fileManager);
    QCOMPARE(m_rig->services.launches().first().arguments, QStringList { argument });
}

void KeysMouseMenuTest::returnKeysOpenTheFileManager_data()
{
    QTest::addColumn<bool>("onFileList"); // else the window's key preview
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("argument"); // empty: nothing launched

    const int ctrl = ShiftBit::Ctrl;
    // Return on the list acts like its double-click (the folder), and Ctrl+Return in the window
    // acts like the frame's double-click (the file).
    QTest::newRow("Return on the file list: the folder") << true << 0 << Folder;
    QTest::newRow("Ctrl+Return in the window: the file")
        << false << ctrl << "/home/ana/mes GIFs animés/b ç.gif";
    QTest::newRow("Return in the window alone") << false << 0 << QString();
    // Each Return needs its own place and exact modifiers; in the other place, or with another
    // modifier, it launches nothing.
    QTest::newRow("Ctrl+Return on the file list alone") << true << ctrl << QString();
    QTest::newRow("Shift+Return on the file list") << true << int(ShiftBit::Shift) << QString();
    QTest::newRow("Alt+Return in the window") << false << int(ShiftBit::Alt) << QString();
}

// Without a mouse: Return on the file list does what its double-click does,
// Ctrl+Return what the double-click on the preview's frame does.
void KeysMouseMenuTest::returnKeysOpenTheFileManager()
{
    QFETCH(bool, onFileList);
    QFETCH(int, shift);
    QFETCH(QString, argument);

    // file1KeyDown is the file list's own handler; form1KeyDown is the window's key preview.
    if (onFileList)
        m_rig->controller.file1KeyDown(VirtualKey::Return, shift);
    else
        m_rig->controller.form1KeyDown(VirtualKey::Return, shift);

    // An empty argument means no launch is expected, and the remaining checks are skipped.
    if (argument.isEmpty()) {
        QVERIFY(m_rig->services.launches().isEmpty());
        return;
    }
    QCOMPARE(m_rig->services.launches().size(), 1);
    QCOMPARE(m_rig->services.launches().first().program, m_rig->facts.fileManager);
    QCOMPARE(m_rig->services.launches().first().arguments, QStringList { m_rig->path(argument) });
    QCOMPARE(m_rig->model.listIndex(), 1);
}

void KeysMouseMenuTest::refusedLaunchShowsOneBox_data()
{
    QTest::addColumn<bool>("onFrame");

    QTest::newRow("file list") << false;
    QTest::newRow("frame") << true;
}

// A file manager that cannot be started says why in one box.
void KeysMouseMenuTest::refusedLaunchShowsOneBox()
{
    QFETCH(bool, onFrame);

    // The system's reason is shown word for word as the text of the box.
    const QString reason = QStringLiteral("Impossible de lancer xdg-open");
    // Scripts the next launch to fail with this reason.
    m_rig->services.failOperation(
        ScriptedServices::Operation::Launch, Failure(Failure::LaunchFailed, reason));

    m_rig->services.expectMessage(reason, PlatformServices::Critical, QStringLiteral("Vimbrel"));
    if (onFrame)
        m_rig->controller.frame2DoubleClick();
    else
        m_rig->model.userDoubleClickFile(1);

    // The only prompt is the box with the reason; the selection is untouched.
    QCOMPARE(m_rig->services.promptsShown(), 1);
    QCOMPARE(m_rig->model.listIndex(), 1);
}

void KeysMouseMenuTest::playerKeysWorkTheShownGif_data()
{
    QTest::addColumn<double>("speedBefore");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("speed");

    const int ctrlAlt = ShiftBit::Ctrl | ShiftBit::Alt;
    // With ten frames, playback starts on frame 1; Space pauses and stays on it.
    QTest::newRow("Space pauses") << 1.0 << 32 << 0 << true << 1 << 1.0;
    // A step pauses playback and moves from frame 1 to frame 2; Shift does not change this.
    QTest::newRow("'.' steps on, paused") << 1.0 << 190 << 0 << true << 2 << 1.0;
    QTest::newRow("'.' with Shift") << 1.0 << 190 << ShiftBit::Shift << true << 2 << 1.0;
    // Stepping back from frame 1 wraps round to the last frame, 10.
    QTest::newRow("',' steps back, paused") << 1.0 << 188 << 0 << true << 10 << 1.0;
    QTest::newRow("'[' halves") << 1.0 << 219 << 0 << false << 1 << 0.5;
    // Ctrl with Alt (AltGr) still counts, halving 2 to 1, whereas Ctrl alone or Alt alone leaves
    // the key unused (see the next test).
    QTest::newRow("'[' with AltGr") << 2.0 << 219 << ctrlAlt << false << 1 << 1.0;
    QTest::newRow("']' doubles") << 0.5 << 221 << 0 << false << 1 << 1.0;
    // Backspace sets the speed back to 1 from any value.
    QTest::newRow("Backspace back to x1") << 0.25 << 8 << 0 << false << 1 << 1.0;
}

// Each key acts on the preview and is taken from the focused control.
void KeysMouseMenuTest::playerKeysWorkTheShownGif()
{
    QFETCH(double, speedBefore);
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(bool, paused);
    QFETCH(int, frame);
    QFETCH(double, speed);
    FakeWindowModel &model = m_rig->model;
    model.setGifFrames(10);
    model.setGifSpeed(speedBefore);

    m_rig->controller.form1KeyDown(keyCode, shift);

    QCOMPARE(model.gifPaused(), paused);
    QCOMPARE(model.gifFrameNumber(), frame);
    QCOMPARE(model.gifSpeed(), speed);
    QCOMPARE(model.keysConsumed(), 1);
    QCOMPARE(model.listIndex(), 1);
}

void KeysMouseMenuTest::playerKeysAreLeftToThePathBoxAndToNoGif_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("inPathBox");
    QTest::addColumn<bool>("readable");

    // With the path box focused these keys are left for typing.
    QTest::newRow("Space in the path box") << 32 << 0 << true << true;
    QTest::newRow("Backspace in the path box") << 8 << 0 << true << true;
    QTest::newRow("'.' in the path box") << 190 << 0 << true << true;
    QTest::newRow("'?' in the path box") << 191 << 1 << true << true;
    QTest::newRow("Ctrl+'.'") << 190 << ShiftBit::Ctrl << false << true;
    QTest::newRow("Alt+Space") << 32 << ShiftBit::Alt << false << true;
    // An empty GIF path stands for no readable GIF, so even Ctrl+S is not taken.
    QTest::newRow("Space, no GIF") << 32 << 0 << false << false;
    QTest::newRow("']', no GIF") << 221 << 0 << false << false;
    QTest::newRow("Ctrl+S, no GIF") << 83 << ShiftBit::Ctrl << false << false;
}

void KeysMouseMenuTest::playerKeysAreLeftToThePathBoxAndToNoGif()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(bool, inPathBox);
    QFETCH(bool, readable);
    FakeWindowModel &model = m_rig->model;
    model.setGifFrames(10);
    model.focusPathBox(inPathBox);
    if (!readable)
        model.setGifPath(QString());

    m_rig->controller.form1KeyDown(keyCode, shift);

    // Not paused, frame 1 and speed 1 are the starting values, so the key changed nothing.
    QVERIFY(!model.gifPaused());
    QCOMPARE(model.gifFrameNumber(), 1);
    QCOMPARE(model.gifSpeed(), 1.0);
    QCOMPARE(model.keysConsumed(), 0);
    QCOMPARE(m_rig->services.promptsShown(), 0);
}

void KeysMouseMenuTest::speedStaysBetweenAQuarterAndFour()
{
    FakeWindowModel &model = m_rig->model;
    QList<double> speeds;
    // Four presses of ']' from speed 1 give 2 and 4, then stay at 4, which is the upper bound.
    for (int i = 0; i < 4; ++i) {
        m_rig->controller.form1KeyDown(VirtualKey::BracketRight, 0);
        speeds.append(model.gifSpeed());
    }
    // Six presses of '[' from 4 give 2, 1, 0.5 and 0.25, then stay at 0.25, which is the lower
    // bound.
    for (int i = 0; i < 6; ++i) {
        m_rig->controller.form1KeyDown(VirtualKey::BracketLeft, 0);
        speeds.append(model.gifSpeed());
    }
    const QList<double> expected { 2, 4, 4, 4, 2, 1, 0.5, 0.25, 0.25, 0.25 };
    QCOMPARE(speeds, expected);
}

void KeysMouseMenuTest::spacePlaysAnEndedGifAgain()
{
    FakeWindowModel &model = m_rig->model;
    model.setGifFrames(10);
    // Steps the GIF back, sets it playing and marks it ended.
    model.stepGif(-1);
    model.setGifPaused(false);
    model.endGif();

    // On an ended GIF Space starts again from frame 1 instead of pausing; the next two presses
    // pause and resume as usual.
    m_rig->controller.form1KeyDown(VirtualKey::Space, 0);
    QVERIFY(!model.gifPaused());
    QVERIFY(!model.gifEnded());
    QCOMPARE(model.gifFrameNumber(), 1);

    m_rig->controller.form1KeyDown(VirtualKey::Space, 0);
    QVERIFY(model.gifPaused());
    m_rig->controller.form1KeyDown(VirtualKey::Space, 0);
    QVERIFY(!model.gifPaused());
}

void KeysMouseMenuTest::ctrlSSavesTheShownFrame_data()
{
    QTest::addColumn<QString>("answer"); // a name in the folder; empty: cancelled
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("failure");

    // Two steps from frame 1 show frame 3, so the proposed name is the GIF's name followed by
    // "-3.png".
    QTest::newRow("saved as proposed") << "b ç-3.png" << false << QString();
    QTest::newRow("saved elsewhere") << "autre.png" << false << QString();
    // Playback goes on while the save box is open and reaches frame 4, but the PNG saved is still
    // frame 3.
    QTest::newRow("playing on under the box") << "b ç-3.png" << true << QString();
    QTest::newRow("cancelled") << QString() << false << QString();
    QTest::newRow("refused") << "b ç-3.png" << false << "Accès refusé.";
    QTest::newRow("refused while playing on")
        << "b ç-3.png" << true << "Plus de place sur le disque.";
}

// NAME-N.png in the GIF's folder, N the frame on show at the key press, and
// that frame's PNG whatever the animation shows once the box closes; a
// refusal is told with the system's reason.
void KeysMouseMenuTest::ctrlSSavesTheShownFrame()
{
    QFETCH(QString, answer);
    QFETCH(bool, playing);
    QFETCH(QString, failure);
    FakeWindowModel &model = m_rig->model;
    model.setGifFrames(10);
    model.stepGif(1);
    model.stepGif(1);
    if (playing)
        m_rig->services.whileSaveBoxOpen([&model] { model.stepGif(1); });
    // The full path chosen in the box, or an empty string for a cancelled box.
    const QString chosen = answer.isEmpty() ? QString() : in(answer);
    m_rig->services.expectSave(
        QStringLiteral("Enregistrer l'image"), in(QStringLiteral("b ç-3.png")), chosen);
    if (!failure.isEmpty()) {
        m_rig->services.failOperation(
            ScriptedServices::Operation::Save, Failure(Failure::PathFileAccessError, failure));
        // The box names the chosen path and adds the system's reason after " : ".
        m_rig->services.expectMessage(
            QStringLiteral("Impossible d'enregistrer ") + chosen + QStringLiteral(" : ") + failure,
            PlatformServices::Critical, QStringLiteral("Vimbrel"));
    }

    m_rig->controller.form1KeyDown(VirtualKey::S, ShiftBit::Ctrl);

    using Saved = QList<QPair<QString, QByteArray>>;
    // Nothing is saved when the box is cancelled or the save fails.
    const Saved expected = answer.isEmpty() || !failure.isEmpty()
        ? Saved()
        : Saved { { chosen, FakeWindowModel::framePng(3) } };
    QCOMPARE(m_rig->services.saved(), expected);
    QCOMPARE(model.gifFrameNumber(), playing ? 4 : 3);
    // The save box alone, or the save box followed by the error box.
    QCOMPARE(m_rig->services.promptsShown(), failure.isEmpty() ? 1 : 2);
}

void KeysMouseMenuTest::questionMarkShowsThePlayerKeys()
{
    // Only checks that the help text mentions Ctrl+S, not the whole text.
    m_rig->services.expectMessageContaining(
        QStringLiteral("<CTRL+S>"), PlatformServices::Information, QStringLiteral("AIDE Vimbrel"));
    // Shift with Slash is the question mark.
    m_rig->controller.form1KeyDown(VirtualKey::Slash, ShiftBit::Shift);
    QCOMPARE(m_rig->services.promptsShown(), 1);
    QCOMPARE(m_rig->model.keysConsumed(), 1);
}

void KeysMouseMenuTest::menuEntriesRunTheCommands_data()
{
    QTest::addColumn<int>("command");

    // The rows are named after the menu entries; Help has no entry here.
    QTest::newRow("mnuDEL") << int(Delete);
    QTest::newRow("mnuREN") << int(Rename);
}

// The popup's entries run the same commands as the keys.
void KeysMouseMenuTest::menuEntriesRunTheCommands()
{
    QFETCH(int, command);

    expect(static_cast<Command>(command));
    if (command == Delete)
        m_rig->controller.mnuDelClick();
    else
        m_rig->controller.mnuRenClick();

    QCOMPARE(m_rig->services.promptsShown(), 1);
}

// Quit closes the window, which stores the location and says farewell, as
// the window's own close button does.
void KeysMouseMenuTest::quitClosesTheWindowWhichSaysFarewell()
{
    m_rig->services.expectMessage(
        QStringLiteral("QUORVEL 2026 vous remercie d'utiliser \r\nVimbrel Mini-Gestionnaire de "
                       "Gifs Animés"),
        PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));

    m_rig->controller.mnuQuiClick();

    QCOMPARE(m_rig->model.closeCount(), 1);
    // The folder shown is stored under DIR1 when the window closes.
    QCOMPARE(
        m_rig->services.setting(ControllerRig::App, ControllerRig::Section, QStringLiteral("DIR1")),
        folder());
    // Two settings are written in all, one of them DIR1.
    QCOMPARE(m_rig->services.settingsWritten().size(), 2);
}

QTEST_GUILESS_MAIN(KeysMouseMenuTest)
#include "KeysMouseMenuTest.moc"
