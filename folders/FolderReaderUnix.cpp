// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderReading.h"

#include "Failure.h"
#include "ImageNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

// Folders read through readdir: the type comes with the name, and only links
// and entries of unknown type cost a stat.
void FolderReading::readEntries(const QString &cleanPath, FolderReader::Kind kind,
    const QString &shownPath, NameCollector &wanted, NameCollector *gifs, Ticker &tick)
{
    DIR *dir = opendir(QFile::encodeName(cleanPath).constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
            throw Failure::pathNotFound(shownPath);
        throwAccessError(shownPath);
    }
    const int dirFd = dirfd(dir);
    QString decoded;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry)
            break;
        tick();
        const char *name = entry->d_name;
        if (ImageNames::isHidden(name))
            continue;
        const size_t length = std::strlen(name);
        const bool gif = ImageNames::matchesPattern(name, length);
        if (kind == FolderReader::GifFiles && !gif)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (fstatat(dirFd, name, &target, 0) != 0)
                continue;
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        NameCollector *into = nullptr;
        if (type == (kind == FolderReader::SubFolders ? DT_DIR : DT_REG))
            into = &wanted;
        else if (gifs && gif && type == DT_REG)
            into = gifs;
        if (!into)
            continue;

        size_t ascii = 0;
        while (ascii < length && static_cast<unsigned char>(name[ascii]) < 0x80)
            ++ascii;
        if (ascii == length) {
            into->addAscii(name, length);
        } else {
            const QByteArray raw = QByteArray::fromRawData(name, qsizetype(length));
            decoded = QFile::decodeName(raw);
            // A name the file-name encoding cannot carry would come back as
            // another name (with a replacement character): the entry could not
            // be opened, and a delete or rename could reach a different file.
            if (QFile::encodeName(decoded) != raw)
                continue;
            into->add(decoded);
        }
    }
    const int readError = errno;
    closedir(dir);
    if (readError != 0)
        throwAccessError(shownPath);
}
