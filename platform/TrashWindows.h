// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// What the recycle bin keeps beside a file, for the tests.
namespace Trash {

// The recycle bin keeps a file as "$R…" and, in "$I…" beside it, the record
// that lists it and says where it came from; empty for a path that is no
// file of the recycle bin.
QString recordOf(const QString &trashedPath);

} // namespace Trash
