// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderReading.h"

#include "Failure.h"
#include "ImageNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

// Folders read through Qt, whose iterator takes the name and the attributes
// from one FindNextFile record.
void FolderReading::readEntries(const QString &cleanPath, FolderReader::Kind kind,
    const QString &shownPath, NameCollector &wanted, NameCollector *gifs, Ticker &tick)
{
    const QFileInfo folder(cleanPath);
    if (!folder.isDir())
        throw Failure::pathNotFound(shownPath);
    if (!folder.isReadable())
        throwAccessError(shownPath);
    const bool subFolders = kind == FolderReader::SubFolders;
    QDirIterator it(
        cleanPath, subFolders ? QDir::Dirs | QDir::NoDotAndDotDot | QDir::Files : QDir::Files);
    while (it.hasNext()) {
        it.next();
        tick();
        const QString name = it.fileName();
        if (ImageNames::isHidden(name))
            continue;
        const bool gif = ImageNames::matchesPattern(name);
        const bool isFolder = it.fileInfo().isDir();
        if (subFolders ? isFolder : gif)
            wanted.add(name);
        else if (gifs && gif && !isFolder)
            gifs->add(name);
    }
}
