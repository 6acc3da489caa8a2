// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "WindowCodes.h"

#include <QString>
#include <QStringList>

class Failure;

// The events the window delivers, one entry per routed event. The controller
// implements them; the window calls them for a user's action and also, from
// inside a setter, when code changes the drive, the folder or the selection.
class WindowEvents
{
public:
    virtual ~WindowEvents() = default;

    virtual void form1Load() = 0;
    virtual void form1Unload() = 0;
    // Called before the focused control gets the key; codes and bits as in
    // WindowCodes.h.
    virtual void form1KeyDown(int keyCode, int shift) = 0;
    virtual void drive1Change() = 0;
    virtual void dir1Change() = 0;
    virtual void file1Click() = 0;
    virtual void file1DoubleClick() = 0;
    virtual void file1MouseDown(int button) = 0;
    // After form1KeyDown, for a key pressed while the file list has the focus.
    virtual void file1KeyDown(int keyCode, int shift) = 0;
    virtual void frame2DoubleClick() = 0;
    virtual void mnuRenClick() = 0;
    virtual void mnuDelClick() = 0;
    virtual void mnuQuiClick() = 0;

    // Not the user's: the folder shown changed on disk (files or sub-folders
    // added, removed or renamed by another program, or the folder itself
    // gone). A burst of changes comes as one call.
    virtual void shownFolderChanged() = 0;
    // Not the user's either: the GIF on show changed on disk (rewritten in
    // place, replaced by a rename, truncated, made unreadable or removed).
    // Reported after shownFolderChanged when both come together.
    virtual void shownGifChanged() = 0;
    // The user opened an entry of the directory list that cannot be read
    // (removed or closed since it was listed); the list stayed where it was.
    virtual void dir1OpenFailed(const Failure &failure) = 0;
    // The user starts dragging from the file list, or from the preview.
    virtual void file1DragStart() = 0;
    virtual void gif89a1DragStart() = 0;
};

// The controls of the main window as the controller sees them. Positions and
// sizes are in twips.
//
// Rules the controller relies on:
// - setDrive raises drive1Change, setDirPath raises dir1Change and
//   setListIndex raises file1Click, each before the setter returns, exactly
//   as a user's change would.
// - setFilePath re-reads the folder and leaves no selection; no event follows.
// - Setters that cannot do what they are asked (a drive that cannot be read,
//   a folder that does not exist) throw a Failure and change nothing.
class WindowModel
{
public:
    virtual ~WindowModel() = default;

    // Form1
    virtual void setCaption(const QString &caption) = 0;
    virtual void closeWindow() = 0;

    // Drive1
    virtual QString drive() const = 0;
    virtual void setDrive(const QString &drive) = 0;
    // The drive that holds `path` (the deepest one it lies under), or empty.
    virtual QString driveOf(const QString &path) const = 0;

    // Dir1
    virtual QString dirPath() const = 0;
    virtual void setDirPath(const QString &path) = 0;
    // Reads the current folder's sub-folders again, staying in it; raises
    // nothing. Throws a Failure when the folder cannot be read any more.
    virtual void refreshDirs() = 0;

    // File1 (pattern "*.gif")
    virtual void setFilePath(const QString &folder) = 0;
    virtual QString fileName() const = 0; // empty with no selection
    virtual int listIndex() const = 0; // -1 for none
    virtual void setListIndex(int index) = 0;
    virtual int listCount() const = 0;
    virtual QString fileNameAt(int index) const = 0;
    virtual void refreshFiles() = 0;
    // Reads the folder again but keeps the selected file selected by its
    // name, wherever it now stands, raising nothing. When that name is gone
    // the list is left with no selection and the result is the index just
    // after the nearest entry that stood before it and is still listed (0
    // when none is); otherwise the result is -1. Throws a Failure, changing
    // nothing, when the folder cannot be read.
    virtual int rereadFiles() = 0;
    // The entry that holds exactly this name, or -1.
    virtual int fileIndex(const QString &name) const = 0;
    // Hands the file to a drag and drop the user started; returns when the
    // drop is done or given up.
    virtual void dragFile(const QString &path) = 0;

    // Text1
    virtual QString text1() const = 0;
    virtual void setText1(const QString &text) = 0;

    // Frame2
    virtual double frame2Width() const = 0;
    virtual double frame2Height() const = 0;

    // Gif89a1: writing the path loads the GIF and starts it; an empty path
    // shows nothing. A file it cannot show leaves gifReadable() false and the
    // view telling the user so in its place.
    virtual QString gifPath() const = 0;
    virtual void setGifPath(const QString &path) = 0;
    virtual bool gifReadable() const = 0;
    virtual double gifWidth() const = 0;
    virtual double gifHeight() const = 0;
    virtual void setGifLeft(double left) = 0;
    virtual void setGifTop(double top) = 0;
    // Files the view may get ready ahead, so that showing one of them next is
    // quick; whatever it had ready for any other file it lets go.
    virtual void prepareGifs(const QStringList &paths) = 0;
    // Frame control, beyond the original view; each GIF starts playing at x1.
    // While paused or off x1 the window tells the frame's number, delay and
    // speed; at normal play it is as it always was. Playing again a GIF that
    // played all its passes starts it from its first frame.
    virtual bool gifPaused() const = 0;
    virtual void setGifPaused(bool paused) = 0;
    // All its passes played, the GIF stays on its last frame.
    virtual bool gifEnded() const = 0;
    // One frame forward (+1) or back (-1), pausing first.
    virtual void stepGif(int direction) = 0;
    virtual double gifSpeed() const = 0;
    virtual void setGifSpeed(double speed) = 0;
    // The frame on show, numbered from 1.
    virtual int gifFrameNumber() const = 0;
    // The frame on show, the whole canvas at 1:1 with its transparency, as
    // the bytes of a PNG file: a copy that playing on leaves as it is.
    virtual QByteArray gifFramePng() const = 0;
    // The path box has the focus: keys that type text are its own there.
    virtual bool pathBoxHasFocus() const = 0;
    // The key being previewed goes no further, to the focused control or up.
    virtual void consumeKey() = 0;

    // SB1, panels 1 to 3 (StatusPanel)
    virtual void setPanelText(int panel, const QString &text) = 0;

    // mnuFILE
    virtual void setMenuVisible(bool visible) = 0;
    virtual void popupMenu() = 0;
    // The same menu at the selected entry of File1 (at its top without one).
    virtual void popupMenuAtSelection() = 0;
};
