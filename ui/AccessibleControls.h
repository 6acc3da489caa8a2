// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessible roles that Qt cannot tell from the widgets' classes: the
// main window is a frame named by its caption, the status bar a status bar,
// the preview an animation named by its file and described by its size.
namespace AccessibleControls {

// Idempotent; to be called before the first window shows.
void install();

QAccessibleInterface *create(const QString &className, QObject *object);

} // namespace AccessibleControls
