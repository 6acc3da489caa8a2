// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"
#include "PlatformFiles.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/types.h>

// What the system said about a file operation, in the user's words, and the
// few file steps that more than one service needs.
namespace PosixFiles {

PlatformFiles::SystemReason reasonOf(int error);

// "Accès refusé : /chemin/du/fichier"
Failure pathFailure(int error, const QString &path);

// How a folder is opened to look up, check and change the names in it: O_PATH
// needs only the right to pass through it, as a step by path does.
#ifdef O_PATH
constexpr int LookupOnly = O_PATH;
#else
constexpr int LookupOnly = O_RDONLY;
#endif

// Returns 0 or the errno of the refusal; an existing target is EEXIST.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to);
// The same between names in held folders.
int renameWithoutReplacingAt(
    int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to);

// Makes the folder and any missing parents with `mode`; returns 0 or the
// errno of the step that failed (ENOTDIR when a non-folder stands in the way).
int makeFolders(const QByteArray &path, mode_t mode);

} // namespace PosixFiles
