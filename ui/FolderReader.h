#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Names found in one folder, sorted by name ignoring case. They share one
// character buffer, so a folder of 100,000 entries costs a few allocations,
// not one per name.
class FolderNames
{
public:
    int count() const { return int(m_spans.size()); }
    QStringView at(int index) const
    {
        const Span &span = m_spans[size_t(index)];
        return QStringView(m_chars.data() + span.start, qsizetype(span.length));
    }
    QStringList toStringList() const;

    struct Span
    {
        quint32 start;
        quint32 length;
    };

private:
    friend class FolderReader;

    std::vector<char16_t> m_chars;
    std::vector<Span> m_spans;
};

// Reads the visible sub-folders or "*.gif" files of a folder from names and
// types alone: no file is opened or measured, and only symbolic links (and
// entries whose type the file system does not give) are followed to learn what
// they point at. Dot entries are hidden.
//
// Reading a folder's sub-folders also sets its GIF files aside until control
// returns to the event loop: the file list, which follows the directory list
// within the same event, then takes them instead of reading the folder again.
class FolderReader
{
public:
    enum Kind {
        SubFolders,
        GifFiles, // regular files, or links to them, named "*.gif" in any case
    };

    // `path` made absolute (from the current folder), with '/' separators and
    // no trailing separator except at a root; empty for an empty path.
    static QString cleanPath(const QString &path);
    enum Source {
        SetAsideOrDisk,
        Disk, // a re-read after a change: nothing set aside will do
    };

    // Reads the folder at `cleanPath`. Throws Failure (path not found, or
    // access error); `shownPath` is the path the description names.
    static FolderNames read(const QString &cleanPath, Kind kind, const QString &shownPath,
        Source source = SetAsideOrDisk);
    [[noreturn]] static void throwNotFound(const QString &shownPath);
};
