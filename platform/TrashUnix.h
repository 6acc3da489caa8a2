// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "TrashedFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The steps of the freedesktop.org trash below Trash::moveToTrash, open to the
// tests: a volume other than the home's cannot be mounted without privileges,
// so they hand a top folder of their own.
namespace Trash {

// Moves the file into the trash of the volume whose top folder is `top`:
// $top/.Trash/$uid under a sticky $top/.Trash, else $top/.Trash-$uid, made
// when missing. A folder of the chain that is a link, belongs to someone else
// or lets others write makes that trash unusable; one that others can only
// read or enter is made private. Throws as moveToTrash.
TrashedFile moveToVolumeTrash(const QString &path, const QString &top);

// The trash's record of the file: its path relative to the volume's top for a
// volume trash (`top` not empty), absolute for the home trash.
QByteArray recordOf(const QString &absolutePath, const QString &top, const QDateTime &deletion);

} // namespace Trash
