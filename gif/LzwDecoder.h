// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ByteBuffer.h"
#include <cstddef>
#include <cstdint>

namespace vimbrel {

// Turns the LZW data of one GIF image (its sub-blocks joined, without their
// length bytes) into colour indices, in the order the rows are stored.
//
// It decodes what browsers decode: a table that fills up without a clear
// code stays frozen and decoding goes on (a "deferred clear"); codes past the
// image's last pixel are ignored; data that stops early, reaches the end code
// early or holds a code not yet defined leaves the pixels decoded so far.
// A minimum code size above 8 (up to 11, so that codes start at 12 bits) is
// decoded too, as Firefox and WebKit do: their table holds a byte per entry,
// so a literal code gives its low byte as the index.
//
// Each table entry is the place in the output where its string was written,
// and its length: a code is one forward copy out of earlier output, with no
// walk down a prefix chain. Literals get their own 256 bytes in front of the
// image so that every code takes the same path.
class LzwDecoder
{
public:
    enum class State {
        Decoding, // wants more data
        Complete, // every pixel of the image is decoded
        EndCode, // the end code came before the last pixel
        BadCode, // a code the table does not hold yet
    };

    // Smallest and largest minimum code size decoded. GIF89a allows up to 8;
    // 11 is the most that still leaves the first codes within 12 bits.
    static constexpr int MinCodeSizeLimit = 0;
    static constexpr int MaxCodeSizeLimit = 11;

    // Starts an image of pixelCount pixels; false for a code size out of range.
    bool start(int minCodeSize, std::size_t pixelCount);
    // Decodes a further piece of the data; returns the state after it. Once
    // the state is not Decoding, further data is ignored.
    State decode(const std::uint8_t *data, std::size_t size);

    State state() const { return m_state; }
    // The indices decoded so far; pixelCount() of them once Complete.
    const std::uint8_t *indices() const { return m_buffer.data() + LiteralArea; }
    std::size_t decodedCount() const { return m_out - LiteralArea; }
    std::size_t pixelCount() const { return m_end - LiteralArea; }
    // Lets the memory go between files.
    void release();

private:
    static constexpr std::uint32_t LiteralArea = 256;
    // Copies run 8 bytes at a time and may write up to 7 bytes past a string.
    static constexpr std::size_t Slack = 8;
    static constexpr std::uint32_t TableSize = 4096;
    static constexpr int MaxCodeSize = 12;

    void resetTable();

    ByteBuffer m_buffer;
    std::uint32_t m_position[TableSize] = {};
    std::uint16_t m_length[TableSize] = {};

    State m_state = State::Complete;
    std::uint64_t m_bitBuffer = 0;
    unsigned m_bitCount = 0;
    unsigned m_codeSize = 0;
    unsigned m_minCodeSize = 0;
    std::uint32_t m_clearCode = 0;
    std::uint32_t m_nextCode = 0;
    // The code count at which codes grow by a bit; past the table when they
    // are at their widest.
    std::uint32_t m_growAt = 0;
    bool m_hasPrevious = false;
    std::uint32_t m_previousPosition = 0;
    std::uint32_t m_previousLength = 0;
    std::size_t m_out = LiteralArea;
    std::size_t m_end = LiteralArea;
};

} // namespace vimbrel
