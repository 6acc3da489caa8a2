// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class GifView;
class QAbstractItemView;
class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

// The accessible roles and texts that Qt cannot tell from the widgets'
// classes, in the form a screen reader speaks: the main window is a frame
// named by its caption, the status bar a status bar, the preview an animation
// named by its file and described by its size and weight. The lists, the
// drive box and the lines of text have interfaces of their own, where Qt's would
// mislead a reader: a list's current entry said to have the focus while its
// list has not, a combo box named by its current text, a line of text whose
// attribute runs leave its last character out.
namespace AccessibleControls {

// Idempotent; to be called before the first window shows.
void install();

QAccessibleInterface *create(const QString &className, QObject *object);

// "120 × 90 pixels, 1,7 kilo-octets", or that the GIF cannot be read; empty
// with no GIF.
QString gifInWords(const GifView *view);
enum class PlayerChange { Paused, Stepped, Speed };
// What the user just changed in the player, as it now stands: "Pause, image
// 3 sur 12" or "Lecture", "Image 4 sur 12", "Vitesse ×½".
QString playerInWords(const GifView *view, PlayerChange change);

// The description of the list's entry at `row`, read with its name as the
// entry gets the focus; one entry per list is described.
void describeEntry(QAbstractItemView *view, int row, const QString &text);
// Has a screen reader say `news` now, whatever has the focus in `window`.
void tell(QWidget *window, const QString &news);
// A list just given the focus: its current entry is where the keys go, and
// is told so.
void focusCurrentEntry(QAbstractItemView *view);

} // namespace AccessibleControls
