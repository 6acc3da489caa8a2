// SPDX-License-Identifier: GPL-3.0-or-later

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
    // `names` in the list order: by name ignoring case, names equal but for
    // case in a fixed order.
    static FolderNames sorted(const QStringList &names);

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

// Reads the visible sub-folders or image files of a folder from names and
// types alone: no file is opened or measured, and only symbolic links (and
// entries whose type the file system does not give) are followed to learn what
// they point at. Which names are shown is ImageNames' rule.
class FolderReader
{
public:
    enum Kind {
        SubFolders,
        GifFiles, // regular files, or links to them, that ImageNames lists
    };

    // `path` made absolute (from the current folder), with '/' separators and
    // no trailing separator except at a root; empty for an empty path.
    static QString cleanPath(const QString &path);

    // Reads the folder at `cleanPath`. Throws Failure (path not found, or
    // access error); `shownPath` is the path the description names. Reading
    // sub-folders also collects the GIF files met on the way into
    // `gifsAside`, when given, in the same pass. `stillReading`, when given,
    // is called every so many entries and before sorting, for a caller that
    // holds a window and must show it is busy.
    static FolderNames read(const QString &cleanPath, Kind kind, const QString &shownPath,
        FolderNames *gifsAside = nullptr, void (*stillReading)() = nullptr);
};
