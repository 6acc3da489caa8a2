// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderReader.h"

#include "Failure.h"
#include "ImageNames.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDirIterator>
#include <QFileInfo>
#endif

namespace {

[[noreturn]] void throwAccessError(const QString &shownPath)
{
    throw Failure(
        Failure::PathFileAccessError, QStringLiteral("Accès au dossier refusé : ") + shownPath);
}

char16_t folded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// One name's place in the buffer, with its first eight case-folded code units
// packed into two integers, which settle most comparisons without touching the
// characters.
struct Keyed
{
    quint64 head;
    quint64 next;
    quint32 start;
    quint32 length;
};

// The names of one kind as the reading meets them.
class Collector
{
public:
    void addAscii(const char *name, size_t length)
    {
        const quint32 start = quint32(m_chars.size());
        m_chars.insert(m_chars.end(), name, name + length);
        keyLast(start);
    }

    void add(QStringView name)
    {
        const quint32 start = quint32(m_chars.size());
        m_chars.insert(m_chars.end(), name.utf16(), name.utf16() + name.size());
        keyLast(start);
    }

    // Sorted by name ignoring case; names equal but for case keep a fixed order.
    void take(std::vector<char16_t> &chars, std::vector<FolderNames::Span> &spans)
    {
        const char16_t *c = m_chars.data();
        std::sort(m_keyed.begin(), m_keyed.end(), [c](const Keyed &a, const Keyed &b) {
            if (a.head != b.head)
                return a.head < b.head;
            if (a.next != b.next)
                return a.next < b.next;
            const quint32 common = std::min(a.length, b.length);
            for (quint32 i = 8; i < common; ++i) {
                const char16_t p = folded(c[a.start + i]);
                const char16_t q = folded(c[b.start + i]);
                if (p != q)
                    return p < q;
            }
            if (a.length != b.length)
                return a.length < b.length;
            for (quint32 i = 0; i < common; ++i) {
                if (c[a.start + i] != c[b.start + i])
                    return c[a.start + i] < c[b.start + i];
            }
            return false;
        });
        spans.reserve(m_keyed.size());
        for (const Keyed &entry : m_keyed)
            spans.push_back({ entry.start, entry.length });
        chars = std::move(m_chars);
        *this = Collector();
    }

private:
    void keyLast(quint32 start)
    {
        const quint32 length = quint32(m_chars.size()) - start;
        quint64 packed[2] = { 0, 0 };
        for (quint32 i = 0; i < 8 && i < length; ++i)
            packed[i / 4] |= quint64(folded(m_chars[start + i])) << (48 - 16 * (i % 4));
        m_keyed.push_back({ packed[0], packed[1], start, length });
    }

    std::vector<char16_t> m_chars;
    std::vector<Keyed> m_keyed;
};

} // namespace

QStringList FolderNames::toStringList() const
{
    QStringList names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i)
        names << at(i).toString();
    return names;
}

QString FolderReader::cleanPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString absolute = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(absolute))
        absolute = QDir::currentPath() + u'/' + absolute;
    return QDir::cleanPath(absolute);
}

FolderNames FolderNames::sorted(const QStringList &names)
{
    Collector collector;
    for (const QString &name : names)
        collector.add(name);
    FolderNames sorted;
    collector.take(sorted.m_chars, sorted.m_spans);
    return sorted;
}

FolderNames FolderReader::read(const QString &cleanPath, Kind kind, const QString &shownPath,
    FolderNames *gifsAside, void (*stillReading)())
{
    quint32 seen = 0;
    const auto tick = [&seen, stillReading] {
        if (stillReading && (++seen % 1024) == 0)
            stillReading();
    };

    if (cleanPath.isEmpty())
        throw Failure::pathNotFound(shownPath);

    Collector wanted;
    Collector gifs;
    const bool setGifsAside = kind == SubFolders && gifsAside;

#ifdef Q_OS_UNIX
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
        if (kind == GifFiles && !gif)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (fstatat(dirFd, name, &target, 0) != 0)
                continue;
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        Collector *into = nullptr;
        if (type == (kind == SubFolders ? DT_DIR : DT_REG))
            into = &wanted;
        else if (setGifsAside && gif && type == DT_REG)
            into = &gifs;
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
#else
    const QFileInfo folder(cleanPath);
    if (!folder.isDir())
        throw Failure::pathNotFound(shownPath);
    if (!folder.isReadable())
        throwAccessError(shownPath);
    QDirIterator it(cleanPath,
        kind == SubFolders ? QDir::Dirs | QDir::NoDotAndDotDot | QDir::Files : QDir::Files);
    while (it.hasNext()) {
        it.next();
        tick();
        const QString name = it.fileName();
        if (ImageNames::isHidden(name))
            continue;
        const bool gif = ImageNames::matchesPattern(name);
        const bool isFolder = it.fileInfo().isDir();
        if (kind == SubFolders ? isFolder : gif)
            wanted.add(name);
        else if (setGifsAside && gif && !isFolder)
            gifs.add(name);
    }
#endif

    if (stillReading)
        stillReading();
    if (setGifsAside)
        gifs.take(gifsAside->m_chars, gifsAside->m_spans);
    FolderNames names;
    wanted.take(names.m_chars, names.m_spans);
    return names;
}
