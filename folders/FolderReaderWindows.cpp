// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderReading.h"

#include "Failure.h"
#include "ImageNames.h"
#include "SystemPath.h"

#include <QDir>

#include <windows.h>

// Folders read with FindFirstFileEx, whose record of each entry holds its name
// and attributes: hidden and system entries are left out as Explorer leaves
// them out, and a link to a folder (a junction or a symbolic link) carries
// the folder attribute of what it points at.
namespace {

std::wstring searchPattern(const QString &cleanPath)
{
    QString native = QDir::toNativeSeparators(cleanPath);
    if (!native.endsWith(u'\\'))
        native += u'\\';
    return SystemPath::of((native + u'*').toStdWString());
}

} // namespace

void FolderReading::readEntries(const QString &cleanPath, FolderReader::Kind kind,
    const QString &shownPath, NameCollector &wanted, NameCollector *gifs, Ticker &tick)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(searchPattern(cleanPath).c_str(), FindExInfoBasic, &entry,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            throwAccessError(shownPath);
        // The root of an empty drive has no "." entry to find.
        const DWORD attributes
            = GetFileAttributesW(SystemPath::of(cleanPath.toStdWString()).c_str());
        if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        // Missing, a file, or a drive with no medium.
        throw Failure::pathNotFound(shownPath);
    }
    const bool subFolders = kind == FolderReader::SubFolders;
    do {
        tick();
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        const QStringView name(reinterpret_cast<const char16_t *>(entry.cFileName));
        if (name == u"." || name == u".." || ImageNames::isHidden(name))
            continue;
        const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool gif = !isFolder && ImageNames::matchesPattern(name);
        if (subFolders ? isFolder : gif)
            wanted.add(name);
        else if (gifs && gif)
            gifs->add(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
