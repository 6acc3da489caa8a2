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

bool isGifName(const char *name, size_t length)
{
    if (length < 4)
        return false;
    const char *suffix = name + length - 4;
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'g' && (suffix[2] | 0x20) == 'i'
        && (suffix[3] | 0x20) == 'f';
}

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

    FolderNames names;
    std::vector<char16_t> &chars = names.m_chars;
    std::vector<FolderNames::Span> &spans = names.m_spans;
    const auto append = [&](QStringView name) {
        spans.push_back({ quint32(chars.size()), quint32(name.size()) });
        chars.insert(chars.end(), name.utf16(), name.utf16() + name.size());
    };

#ifdef Q_OS_UNIX
    DIR *dir = opendir(QFile::encodeName(cleanPath).constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
            throwNotFound(shownPath);
        throwAccessError(shownPath);
    }
    const int dirFd = dirfd(dir);
    QString decoded;
    for (;;) {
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
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (fstatat(dirFd, name, &target, 0) != 0)
                continue;
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != (kind == SubFolders ? DT_DIR : DT_REG))
            continue;

        size_t i = 0;
        while (i < length && static_cast<unsigned char>(name[i]) < 0x80)
            ++i;
        if (i == length) {
            spans.push_back({ quint32(chars.size()), quint32(length) });
            chars.insert(chars.end(), name, name + length);
        } else {
            decoded = QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length)));
            append(decoded);
        }
    }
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

    // Sorting compares a case-folded copy of the buffer, one code unit for
    // one, so the spans index both; names equal but for case keep a fixed order.
    std::vector<char16_t> foldedChars(chars.size());
    std::transform(chars.begin(), chars.end(), foldedChars.begin(), folded);
    const char16_t *f = foldedChars.data();
    const char16_t *c = chars.data();
    std::sort(
        spans.begin(), spans.end(), [f, c](const FolderNames::Span &a, const FolderNames::Span &b) {
            const quint32 common = std::min(a.length, b.length);
            for (quint32 i = 0; i < common; ++i) {
                if (f[a.start + i] != f[b.start + i])
                    return f[a.start + i] < f[b.start + i];
            }
            if (a.length != b.length)
                return a.length < b.length;
            for (quint32 i = 0; i < common; ++i) {
                if (c[a.start + i] != c[b.start + i])
                    return c[a.start + i] < c[b.start + i];
            }
            return false;
        });
    return names;
}
