// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QObject>
#include <QSize>

class QWidget;
class QWindow;

// Keeps the program's fixed-size windows (the main window and its boxes) in
// their normal state. Where Qt draws the title bar itself (Wayland), it offers
// maximize whatever the window's flags say; the compositor then hands the
// window the screen's size, and a window that keeps its own size against that
// is cut off with a protocol error, which ends the program. So a maximize
// asked for such a window is let through with the size limit lifted, and the
// window is put back to its normal state and size as soon as the compositor
// has applied it.
class FixedSizeWindows : public QObject
{
public:
    explicit FixedSizeWindows(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *window);
    void maximizeAsked(QWidget *window);
    void stateApplied(QWindow *handle);

    // The windows whose size limit is lifted, with the size they keep.
    QHash<QWidget *, QSize> m_lifted;
};
