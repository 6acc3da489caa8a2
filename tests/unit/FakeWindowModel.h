// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "DriveMemory.h"
#include "Failure.h"
#include "WindowModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class FakeDisk;

// The window with the real controls' rules: setting the drive, the folder or
// the selection raises the control's event before the setter returns, a
// folder set on the file list is re-read with nothing selected, a drive given
// to the directory list alone goes back to the folder last visited on that
// drive, and a setter that cannot do its job throws a Failure and changes
// nothing. The user* entries play what a user does with the mouse: change the
// control, then deliver the event.
class FakeWindowModel : public WindowModel
{
public:
    explicit FakeWindowModel(FakeDisk &disk);

    // Set after construction: the controller needs the model first.
    void setEvents(WindowEvents *events) { m_events = events; }

    // Where the lists stand when the window is created.
    void placeLists(const QString &drive, const QString &dirPath);

    void setCaption(const QString &caption) override { m_caption = caption; }
    void closeWindow() override;

    QString drive() const override { return m_drive; }
    void setDrive(const QString &drive) override;
    QString driveOf(const QString &path) const override;

    QString dirPath() const override { return m_dirPath; }
    void setDirPath(const QString &path) override;
    void refreshDirs() override;

    void setFilePath(const QString &folder) override;
    QString fileName() const override;
    int listIndex() const override { return m_listIndex; }
    void setListIndex(int index) override;
    int listCount() const override { return static_cast<int>(m_files.size()); }
    QString fileNameAt(int index) const override
    {
        return index >= 0 && index < m_files.size() ? m_files.at(index) : QString();
    }
    void refreshFiles() override;
    int rereadFiles() override;
    int fileIndex(const QString &name) const override
    {
        return static_cast<int>(m_files.indexOf(name));
    }
    void dragFile(const QString &path) override { m_dragged.append(path); }

    QString text1() const override { return m_text1; }
    void setText1(const QString &text) override;

    double frame2Width() const override { return m_frameWidth; }
    double frame2Height() const override { return m_frameHeight; }

    QString gifPath() const override { return m_gifPath; }
    void setGifPath(const QString &path) override;
    bool gifReadable() const override { return m_gifReadable; }
    double gifWidth() const override { return m_gifWidth; }
    double gifHeight() const override { return m_gifHeight; }
    void setGifLeft(double left) override { m_gifLeft = left; }
    void setGifTop(double top) override { m_gifTop = top; }
    void prepareGifs(const QStringList &paths) override { m_preparedGifs = paths; }
    QStringList preparedGifs() const { return m_preparedGifs; }
    bool gifPaused() const override { return m_gifPaused; }
    void setGifPaused(bool paused) override;
    bool gifEnded() const override { return m_gifEnded; }
    // The GIF on show played all its passes.
    void endGif() { m_gifEnded = true; }
    bool pathBoxHasFocus() const override { return m_pathBoxFocused; }
    void focusPathBox(bool focused) { m_pathBoxFocused = focused; }
    void consumeKey() override { ++m_keysConsumed; }
    int keysConsumed() const { return m_keysConsumed; }
    void stepGif(int direction) override;
    double gifSpeed() const override { return m_gifSpeed; }
    void setGifSpeed(double speed) override { m_gifSpeed = speed; }
    int gifFrameNumber() const override { return m_gifFrame; }
    // Stands for the PNG of the frame on show: it names the frame.
    QByteArray gifFramePng() const override { return framePng(m_gifFrame); }
    static QByteArray framePng(int frame) { return "PNG of frame " + QByteArray::number(frame); }
    // The frames a GIF of this window has.
    void setGifFrames(int frames) { m_gifFrames = frames; }

    void setPanelText(int panel, const QString &text) override;

    void setMenuVisible(bool visible) override { m_menuVisible = visible; }
    void popupMenu() override { ++m_popupCount; }
    void popupMenuAtSelection() override { ++m_selectionPopupCount; }

    // What a user does.
    void userPickDrive(const QString &drive);
    void userOpenFolder(const QString &path);
    void userClickFile(int index);
    // Opens an entry of the directory list that cannot be read.
    void userOpenFolderThatFails(const QString &path);
    void userDoubleClickFile(int index);

    // Test set-up.
    void setFrame2Size(double width, double height);
    // A text box that keeps at most this many characters (0: no limit).
    void setText1MaxLength(int length) { m_text1MaxLength = length; }

    // What the window shows.
    QString caption() const { return m_caption; }
    bool menuVisible() const { return m_menuVisible; }
    QString filePath() const { return m_filePath; }
    QStringList files() const { return m_files; }
    QString panelText(int panel) const { return m_panels.value(panel); }
    double gifLeft() const { return m_gifLeft; }
    double gifTop() const { return m_gifTop; }
    int popupCount() const { return m_popupCount; }
    int selectionPopupCount() const { return m_selectionPopupCount; }
    QStringList dragged() const { return m_dragged; }
    int closeCount() const { return m_closeCount; }
    int gifLoadCount() const { return m_gifLoadCount; }
    // Selections made by code, each raising file1Click.
    int listIndexSetCount() const { return m_listIndexSetCount; }

    // Calls no real control would accept (an index out of range, a panel
    // that does not exist); the test fails when this is not empty.
    QStringList errors() const { return m_errors; }

private:
    WindowEvents &events();
    void readFolder(const QString &folder);
    void checkFolder(const QString &folder) const;

    FakeDisk &m_disk;
    WindowEvents *m_events = nullptr;

    QString m_caption;
    bool m_menuVisible = true;
    QString m_drive;
    QString m_dirPath;
    DriveMemory m_driveMemory;
    QString m_filePath;
    QStringList m_files;
    int m_listIndex = -1;
    QString m_text1;
    int m_text1MaxLength = 0;
    bool m_gifPaused = false;
    bool m_gifEnded = false;
    bool m_pathBoxFocused = false;
    int m_keysConsumed = 0;
    double m_gifSpeed = 1.0;
    int m_gifFrame = 1;
    int m_gifFrames = 1;
    double m_frameWidth = 3315;
    double m_frameHeight = 3135;
    QString m_gifPath;
    QStringList m_preparedGifs;
    bool m_gifReadable = false;
    double m_gifWidth = 0;
    double m_gifHeight = 0;
    double m_gifLeft = 0;
    double m_gifTop = 0;
    int m_gifLoadCount = 0;
    int m_listIndexSetCount = 0;
    QHash<int, QString> m_panels;
    int m_popupCount = 0;
    int m_selectionPopupCount = 0;
    QStringList m_dragged;
    int m_closeCount = 0;
    QStringList m_errors;
};
