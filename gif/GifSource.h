// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vimbrel {

// A GIF file opened for reading. It never stands in the way of a rename or a
// delete. On POSIX the descriptor stays open for the whole playback (loops
// rewind it instead of opening the path again): an open descriptor blocks
// neither. On Windows a deleted file keeps its name taken while any handle
// on it is open (on FAT volumes, before Windows 10, under Wine), so that no
// new file could take the name: a file up to WholeFileLimit is read whole at
// once and its handle closed; a larger one is read through a handle opened
// with FILE_SHARE_DELETE. After such a change the old contents go on being
// read.
// Only regular files are opened: a FIFO or a device under a GIF's name is
// refused at once rather than left to block the caller.
class GifSource
{
public:
    GifSource() = default;
    ~GifSource();
    GifSource(const GifSource &) = delete;
    GifSource &operator=(const GifSource &) = delete;

    // The largest file read whole at once on Windows.
    static constexpr std::size_t WholeFileLimit = std::size_t(32) << 20;

    // The path is in the bytes the system's file calls take: on POSIX the
    // file-name encoding (QFile::encodeName, the local 8-bit encoding); on
    // Windows UTF-8, which is widened for the wide-character calls, as no
    // 8-bit code page can carry every name.
    bool open(const std::string &path);
    // Reads from memory the caller keeps alive (used by the fuzzer).
    void openMemory(const unsigned char *data, std::size_t size);
    void close();
    bool isOpen() const;
    bool rewind() { return seek(0); }
    // Goes on reading from `offset` bytes after the start.
    bool seek(std::size_t offset);
    // Whether the open file is the one now at `path`, unchanged since opened.
    bool isSameFile(const std::string &path) const;
    // Fills up to size bytes; returns how many were read (0 at the end or on error).
    std::size_t read(unsigned char *data, std::size_t size);
    // How far reading has gone since the start, 0 to 1 (0 when the size is unknown).
    double readFraction() const;

private:
    std::size_t readFile(unsigned char *data, std::size_t size);
    void closeFile();
    bool fileIsOpen() const;
    bool seekFile(std::size_t offset);

    // giflib asks for a few bytes at a time; one system call per request
    // would cost more than the decoding.
    std::vector<unsigned char> m_buffer;
    std::size_t m_bufferPos = 0;
    std::size_t m_bufferEnd = 0;
    std::size_t m_handedOut = 0;
    std::size_t m_size = 0;
    // The file as it was when opened: its identity and last change.
    unsigned long long m_fileId[2] = { 0, 0 };
    long long m_modified[2] = { 0, 0 };
    const unsigned char *m_memory = nullptr;
    std::size_t m_memorySize = 0;
    std::size_t m_memoryPos = 0;
    bool m_memoryOpen = false;
#ifdef _WIN32
    void *m_handle = nullptr;
    std::vector<unsigned char> m_whole;
    bool m_readWhole = false;
#else
    int m_fd = -1;
#endif
};

} // namespace vimbrel
