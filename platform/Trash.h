// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "TrashedFile.h"

#include <QString>

// The user's trash, one implementation per system.
namespace Trash {

// Moves the file (not a folder) into the trash that serves its volume.
// Throws Failure: TrashUnavailable, with the reason as a French sentence,
// when no trash can take it and the file has not moved; the file's own
// failure (missing, refused...) otherwise.
TrashedFile moveToTrash(const QString &path);

// Puts the file back at its original path unless that name is taken, then
// forgets the trash's record of it. Only the very file that went in comes
// back, through the very folders it went into: when anything of that changed
// it throws Failure and moves nothing, as when it cannot.
void restore(const TrashedFile &file);

} // namespace Trash
