// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A file name as it may be shown: control characters, line breaks and the
// marks that reorder text (bidirectional embeddings, overrides, isolates)
// written out as "<U+202E>", so that a name can neither hide part of itself
// nor make its extension appear elsewhere. Everything else is kept as is.
QString visibleName(const QString &name);
