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
// has applied it. A normal state that reaches the window between the request
// and the compositor's answer is an older word (the compositor acknowledging
// a focus change, say): the limit stays lifted until the maximize itself has
// come and gone, or the compositor's answer would meet the old limit.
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

    struct Lifted
    {
        QSize size; // the size the window keeps
        bool maximized = false; // the compositor has applied the maximize
    };
    // The windows whose size limit is lifted.
    QHash<QWidget *, Lifted> m_lifted;
};
