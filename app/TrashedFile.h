// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Where the trash keeps a file this run sent there, enough to put it back.
struct TrashedFile
{
    QString originalPath;
    QString trashedPath;
    // The trash's record of the file ("*.trashinfo"); empty where the system
    // keeps none apart from the file.
    QString infoPath;
};
