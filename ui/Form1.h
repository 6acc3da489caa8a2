// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "AccessibleControls.h"
#include "WindowModel.h"

#include <QWidget>

class DirList;
class QAbstractItemView;
class DriveList;
class FileList;
class FolderWatcher;
class GifView;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class StatusBar;

// The main window: builds its controls at their places in twips and is the
// WindowModel the controller drives. It decides nothing: each user event is
// handed to the WindowEvents as it comes.
class Form1 : public QWidget, public WindowModel
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Must be set before load(); the window keeps the pointer.
    void setEvents(WindowEvents *events);
    // Raises the load event, then shows the window centred on its screen.
    void load();

    // WindowModel
    void setCaption(const QString &caption) override;
    void closeWindow() override;
    QString drive() const override;
    void setDrive(const QString &drive) override;
    QString driveOf(const QString &path) const override;
    QString dirPath() const override;
    void setDirPath(const QString &path) override;
    void refreshDirs() override;
    void setFilePath(const QString &folder) override;
    QString fileName() const override;
    int listIndex() const override;
    void setListIndex(int index) override;
    int listCount() const override;
    QString fileNameAt(int index) const override;
    void refreshFiles() override;
    int rereadFiles() override;
    int fileIndex(const QString &name) const override;
    void dragFile(const QString &path) override;
    QString text1() const override;
    void setText1(const QString &text) override;
    double frame2Width() const override;
    double frame2Height() const override;
    QString gifPath() const override;
    void setGifPath(const QString &path) override;
    bool gifReadable() const override;
    double gifWidth() const override;
    double gifHeight() const override;
    void setGifLeft(double left) override;
    void setGifTop(double top) override;
    void prepareGifs(const QStringList &paths) override;
    bool gifPaused() const override;
    bool gifEnded() const override;
    bool pathBoxHasFocus() const override;
    void consumeKey() override;
    void setGifPaused(bool paused) override;
    void stepGif(int direction) override;
    double gifSpeed() const override;
    void setGifSpeed(double speed) override;
    int gifFrameNumber() const override;
    QByteArray gifFramePng() const override;
    void setPanelText(int panel, const QString &text) override;
    void setMenuVisible(bool visible) override;
    void popupMenu() override;
    void popupMenuAtSelection() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void orderTabs();
    void connectEvents();
    void placeClientArea();
    void watchKeys(QWidget *widget);
    void previewKey(QWidget *receiver, QKeyEvent *event);
    void showFrameInfo(const QString &info);
    void showFocus(QAbstractItemView *list, bool focused);
    int shownEntry() const;
    void tellPlayer(AccessibleControls::PlayerChange change);
    void tellStepOnceShown();
    void watchShownFolders();

    WindowEvents *m_events;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_fileMenu = nullptr;
    StatusBar *m_sb1 = nullptr;
    QFrame *m_frame1 = nullptr;
    QFrame *m_frame2 = nullptr;
    QLineEdit *m_text1 = nullptr;
    GifView *m_gif89a1 = nullptr;
    // The frame's number, delay and speed while the preview is paused or off
    // x1, over the foot of Frame2; none at normal play.
    QLabel *m_frameInfo = nullptr;
    // A step the user asked for, to be told once its frame is on show.
    bool m_stepToTell = false;
    // The key being previewed is the window's alone.
    bool m_keyConsumed = false;
    DriveList *m_drive1 = nullptr;
    DirList *m_dir1 = nullptr;
    FileList *m_file1 = nullptr;
    FolderWatcher *m_watcher = nullptr;

    // The key press last previewed and the parent it would travel to next when
    // no control takes it: the same press seen there is not previewed again.
    // Only compared, never followed.
    const QEvent *m_previewedKey = nullptr;
    const QWidget *m_previewedKeyNext = nullptr;
    bool m_unloaded = false;
};
