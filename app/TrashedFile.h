// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FileIdentity.h"

#include <QList>
#include <QString>

#include <utility>

// Where the trash keeps a file this run sent there, enough to put it back.
struct TrashedFile
{
    TrashedFile() = default;
    TrashedFile(QString originalPath, QString trashedPath, QString infoPath)
        : originalPath(std::move(originalPath))
        , trashedPath(std::move(trashedPath))
        , infoPath(std::move(infoPath))
    {
    }

    QString originalPath;
    QString trashedPath;
    // The trash's record of the file ("*.trashinfo"); empty where the system
    // keeps none apart from the file.
    QString infoPath;

    // What follows serves a trash kept in folders that others may reach
    // (a volume's .Trash): the undo puts back only the very file that went
    // in, reached through the very folders it went through. Empty where the
    // system's own bin answers for its folders.

    // The file as it lay in the trash.
    FileId file;
    // The folder where the trash's path starts (the volume's top, or the data
    // home), then each folder down to the one that holds the file, then the
    // one that holds the record.
    QString trashTop;
    QList<FileId> trashFolders;
    // On a volume the user shares: each folder below the top was checked as
    // the user's own, or as the sticky .Trash, and must still be.
    bool sharedVolume = false;
};
