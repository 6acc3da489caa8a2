// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"
#include "PlatformFiles.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What the system said about a file operation, in the user's words, and the
// few file steps that more than one service needs.
namespace PosixFiles {

PlatformFiles::SystemReason reasonOf(int error);

// "Accès refusé : /chemin/du/fichier"
Failure pathFailure(int error, const QString &path);

// Returns 0 or the errno of the refusal; an existing target is EEXIST.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to);

// Makes the folder and any missing parents with `mode`; returns 0 or the
// errno of the step that failed (ENOTDIR when a non-folder stands in the way).
int makeFolders(const QByteArray &path, mode_t mode);

} // namespace PosixFiles
