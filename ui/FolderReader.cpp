/*
 * Lists a folder's sub-folders or GIF files into a FolderNames, which is one buffer of UTF-16 code
 * units with spans into it, sorted by name ignoring case. cleanPath makes a path absolute against
 * the process's current folder, with '/' separators and no "." or ".." parts. read takes such a
 * path, and uses the shown path only in the text of the Failure it throws. On Unix it walks the
 * entries with readdir and stats links and untyped entries; elsewhere it uses QDirIterator. Both
 * skip names that start with a dot.
 */
#include "FolderReader.h"

#include "Failure.h"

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

// The check works on raw bytes: OR-ing 0x20 lowers ASCII capitals, so "a.GIF" (length 5, suffix
// ".GIF") matches. Names shorter than four bytes are rejected before the suffix pointer is formed.
bool isGifName(const char *name, size_t length)
{
    if (length < 4)
        return false;
    const char *suffix = name + length - 4;
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'g' && (suffix[2] | 0x20) == 'i'
        && (suffix[3] | 0x20) == 'f';
}

// ASCII is folded by hand; any other code unit goes through QChar::toCaseFolded.
char16_t folded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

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
    // An empty path stays empty, and read reports it as not found.
    if (path.isEmpty())
        return QString();
    QString absolute = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(absolute))
        absolute = QDir::currentPath() + u'/' + absolute;
    return QDir::cleanPath(absolute);
}

void FolderReader::throwNotFound(const QString &shownPath)
{
    throw Failure(Failure::PathNotFound, QStringLiteral("Dossier introuvable : ") + shownPath);
}

FolderNames FolderReader::read(const QString &cleanPath, Kind kind, const QString &shownPath)
{
    if (cleanPath.isEmpty())
        throwNotFound(shownPath);

    // Each name is sorted by a key of its first eight case-folded code units,
    // packed into two integers, which settles most comparisons without
    // touching the characters.
    struct Keyed
    {
        quint64 head;
        quint64 next;
        FolderNames::Span span;
    };
    FolderNames names;
    std::vector<char16_t> &chars = names.m_chars;
    std::vector<Keyed> keyed;
    // Packs the first eight folded units, 16 bits each, with the first unit at the top: units 0 to
    // 3 go into head and units 4 to 7 into next. For "ab", head = 0x0061 << 48 | 0x0062 << 32 and
    // next = 0. Missing units stay zero, so "ab" sorts before "abc".
    const auto added = [&](quint32 start) {
        const quint32 length = quint32(chars.size()) - start;
        quint64 packed[2] = { 0, 0 };
        for (quint32 i = 0; i < 8 && i < length; ++i)
            packed[i / 4] |= quint64(folded(chars[start + i])) << (48 - 16 * (i % 4));
        keyed.push_back({ packed[0], packed[1], { start, length } });
    };
    const auto append = [&](QStringView name) {
        const quint32 start = quint32(chars.size());
        chars.insert(chars.end(), name.utf16(), name.utf16() + name.size());
        added(start);
    };

#ifdef Q_OS_UNIX
    DIR *dir = opendir(QFile::encodeName(cleanPath).constData());
    if (!dir) {
        // Only these codes mean the path is missing or not a folder. Any other failure, such as
        // EACCES, is reported as an access error.
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
            throwNotFound(shownPath);
        throwAccessError(shownPath);
    }
    const int dirFd = dirfd(dir);
    QString decoded;
    for (;;) {
        // readdir returns null both at the end and on error. Only errno, cleared first, tells the
        // two apart.
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        const size_t length = std::strlen(name);
        if (kind == GifFiles && !isGifName(name, length))
            continue;
        unsigned char type = entry->d_type;
        // fstatat with flags 0 follows the link. A link to a folder therefore counts as a folder,
        // and an entry that cannot be stat'ed, such as a broken link, is skipped.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (fstatat(dirFd, name, &target, 0) != 0)
                continue;
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != (kind == SubFolders ? DT_DIR : DT_REG))
            continue;

        // An all-ASCII name is copied one byte per code unit without decoding. Other names are
        // decoded with the local file-name encoding.
        size_t ascii = 0;
        while (ascii < length && static_cast<unsigned char>(name[ascii]) < 0x80)
            ++ascii;
        if (ascii == length) {
            const quint32 start = quint32(chars.size());
            chars.insert(chars.end(), name, name + length);
            added(start);
        } else {
            decoded = QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length)));
            append(decoded);
        }
    }
    // errno is saved before closedir, which could overwrite it.
    const int readError = errno;
    closedir(dir);
    if (readError != 0)
        throwAccessError(shownPath);
#else
    const QFileInfo folder(cleanPath);
    if (!folder.isDir())
        throwNotFound(shownPath);
    if (!folder.isReadable())
        throwAccessError(shownPath);
    QDirIterator it(
        cleanPath, kind == SubFolders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(u'.'))
            continue;
        if (kind == GifFiles && !name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
            continue;
        append(name);
    }
#endif

    // Names equal but for case keep a fixed order.
    const char16_t *c = chars.data();
    // The comparator checks the packed keys first, then folded units from the ninth on, then
    // length, then the raw code units. The last step puts "A.gif" before "a.gif", because 0x41 <
    // 0x61.
    std::sort(keyed.begin(), keyed.end(), [c](const Keyed &x, const Keyed &y) {
        if (x.head != y.head)
            return x.head < y.head;
        if (x.next != y.next)
            return x.next < y.next;
        const FolderNames::Span &a = x.span;
        const FolderNames::Span &b = y.span;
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
    // Only the spans take the sorted order; the characters stay in reading order.
    names.m_spans.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        names.m_spans.push_back(entry.span);
    return names;
}
