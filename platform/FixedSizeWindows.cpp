// SPDX-License-Identifier: GPL-3.0-or-later

#include "FixedSizeWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const char WatchedProperty[] = "vimbrelFixedSizeWatched";

QWidget *widgetOf(QWindow *handle)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowHandle() == handle)
            return window;
    }
    return nullptr;
}

} // namespace

FixedSizeWindows::FixedSizeWindows(QObject *parent)
    : QObject(parent)
{
}

bool FixedSizeWindows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            watch(static_cast<QWidget *>(watched));
        break;
    case QEvent::WindowStateChange:
        // The window system's word on the state reaches the QWindow first;
        // the widget's own event may be the program's request, not yet done.
        if (watched->isWindowType() && event->spontaneous())
            stateApplied(static_cast<QWindow *>(watched));
        break;
    default:
        break;
    }
    return false;
}

// The request from the title bar reaches the window before it is sent to the
// compositor: the limit must be gone before the answer comes back.
void FixedSizeWindows::watch(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->property(WatchedProperty).toBool())
        return;
    handle->setProperty(WatchedProperty, true);
    QPointer<QWidget> guarded(window);
    connect(handle, &QWindow::windowStateChanged, this, [this, guarded](Qt::WindowState state) {
        if (guarded && state == Qt::WindowMaximized)
            maximizeAsked(guarded);
    });
    connect(window, &QObject::destroyed, this, [this, window] { m_lifted.remove(window); });
}

void FixedSizeWindows::maximizeAsked(QWidget *window)
{
    if (!m_lifted.contains(window)) {
        if (window->minimumSize() != window->maximumSize())
            return;
        m_lifted.insert(window, Lifted { window->size() });
    }
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void FixedSizeWindows::stateApplied(QWindow *handle)
{
    QWidget *window = widgetOf(handle);
    if (!window || !m_lifted.contains(window))
        return;
    QPointer<QWidget> guarded(window);
    // After Qt has finished with the event, so that the widget knows its
    // state and the window system has the maximized state as its own.
    if (handle->windowStates().testFlag(Qt::WindowMaximized)) {
        m_lifted[window].maximized = true;
        QPointer<QWindow> guardedHandle(handle);
        QTimer::singleShot(0, window, [guardedHandle] {
            if (guardedHandle)
                guardedHandle->setWindowStates(
                    guardedHandle->windowStates() & ~Qt::WindowMaximized);
        });
    } else if (m_lifted.value(window).maximized) {
        // Not while a newer maximize is on its way.
        QPointer<QWindow> guardedHandle(handle);
        QTimer::singleShot(0, window, [this, guarded, guardedHandle] {
            if (guarded && guardedHandle && m_lifted.contains(guarded)
                && !guardedHandle->windowStates().testFlag(Qt::WindowMaximized))
                guarded->setFixedSize(m_lifted.take(guarded).size);
        });
    }
}
