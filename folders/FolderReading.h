// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FolderReader.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// What FolderReader shares with the half of it that each system reads its
// folders with (FolderReaderUnix.cpp, FolderReaderWindows.cpp): the sorted
// collection of names, and the way reading reports progress and refusals.
namespace FolderReading {

inline char16_t folded(char16_t c)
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
class NameCollector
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
        *this = NameCollector();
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

// Calls the reader's `stillReading` every so many entries.
class Ticker
{
public:
    explicit Ticker(void (*stillReading)())
        : m_stillReading(stillReading)
    {
    }
    void operator()()
    {
        if (m_stillReading && (++m_seen % 1024) == 0)
            m_stillReading();
    }

private:
    void (*m_stillReading)();
    quint32 m_seen = 0;
};

[[noreturn]] void throwAccessError(const QString &shownPath);

// This system's half: hands each visible entry of the folder at `cleanPath`
// that `kind` wants to `wanted` and, when `gifs` is given, each GIF file met
// on the way to it. Throws Failure naming `shownPath`.
void readEntries(const QString &cleanPath, FolderReader::Kind kind, const QString &shownPath,
    NameCollector &wanted, NameCollector *gifs, Ticker &tick);

} // namespace FolderReading
