// SPDX-License-Identifier: GPL-3.0-or-later

#include "LzwDecoder.h"

#include <cstring>

namespace vimbrel {

namespace {

    std::uint64_t loadLittleEndian64(const std::uint8_t *data)
    {
        std::uint64_t word;
        std::memcpy(&word, data, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        return word;
    }

} // namespace

bool LzwDecoder::start(int minCodeSize, std::size_t pixelCount)
{
    if (minCodeSize < MinCodeSizeLimit || minCodeSize > MaxCodeSizeLimit
        || pixelCount > (std::size_t(1) << 31)) {
        m_state = State::BadCode;
        m_out = m_end = LiteralArea;
        return false;
    }
    const std::size_t size = LiteralArea + pixelCount + Slack;
    // Grown, never shrunk: the images of one file reuse it without clearing.
    if (m_buffer.size() < size && !m_buffer.reset(size)) {
        m_state = State::BadCode;
        m_out = m_end = LiteralArea;
        return false;
    }
    for (std::uint32_t i = 0; i < LiteralArea; ++i)
        m_buffer.data()[i] = std::uint8_t(i);

    m_minCodeSize = unsigned(minCodeSize);
    m_clearCode = 1u << minCodeSize;
    // Past a code size of 8 there are more literal codes than indices: each
    // stands for its low byte, as in browsers' tables of one byte per code.
    for (std::uint32_t code = 0; code < m_clearCode; ++code) {
        m_position[code] = code & (LiteralArea - 1);
        m_length[code] = 1;
    }
    // Length 0 marks the two codes that are not strings.
    m_length[m_clearCode] = 0;
    m_length[m_clearCode + 1] = 0;
    resetTable();
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_out = LiteralArea;
    m_end = LiteralArea + pixelCount;
    m_state = pixelCount == 0 ? State::Complete : State::Decoding;
    return true;
}

void LzwDecoder::resetTable()
{
    m_codeSize = m_minCodeSize + 1;
    m_nextCode = m_clearCode + 2;
    m_growAt = 1u << m_codeSize;
    m_hasPrevious = false;
}

void LzwDecoder::release()
{
    m_buffer.release();
    m_out = m_end = LiteralArea;
    m_state = State::Complete;
}

LzwDecoder::State LzwDecoder::decode(const std::uint8_t *data, std::size_t size)
{
    if (m_state != State::Decoding)
        return m_state;

    // Kept in locals so the compiler can hold them in registers.
    const std::uint8_t *in = data;
    const std::uint8_t *const inEnd = data + size;
    std::uint64_t bits = m_bitBuffer;
    unsigned bitCount = m_bitCount;
    unsigned codeSize = m_codeSize;
    std::uint32_t codeMask = (1u << codeSize) - 1;
    std::uint32_t nextCode = m_nextCode;
    std::uint32_t growAt = m_growAt;
    bool hasPrevious = m_hasPrevious;
    std::uint32_t previousPosition = m_previousPosition;
    std::uint32_t previousLength = m_previousLength;
    std::uint8_t *const base = m_buffer.data();
    std::size_t out = m_out;
    const std::size_t end = m_end;
    const std::uint32_t clearCode = m_clearCode;
    State state = State::Decoding;

    for (;;) {
        if (bitCount < codeSize) {
            if (inEnd - in >= 8) {
                // One unaligned load and no loop over bytes: only the whole
                // bytes that fit above the bits held count as read, which
                // leaves 56 to 63 bits held, the count that setting the bits
                // of 56 gives (bitCount is below 12). The byte cut off at the
                // top stays uncounted in the buffer; the next load ORs that
                // same byte over it at the same place, so the bits above the
                // count never need clearing.
                bits |= loadLittleEndian64(in) << bitCount;
                in += (63 - bitCount) >> 3;
                bitCount |= 56;
            } else {
                while (bitCount < codeSize && in != inEnd) {
                    bits |= std::uint64_t(*in++) << bitCount;
                    bitCount += 8;
                }
                if (bitCount < codeSize)
                    break;
            }
        }
        const std::uint32_t code = std::uint32_t(bits) & codeMask;
        bits >>= codeSize;
        bitCount -= codeSize;

        std::uint32_t position;
        std::uint32_t length;
        if (code < nextCode) {
            position = m_position[code];
            length = m_length[code];
            if (length == 0) {
                if (code == clearCode) {
                    codeSize = m_minCodeSize + 1;
                    codeMask = (1u << codeSize) - 1;
                    nextCode = clearCode + 2;
                    growAt = 1u << codeSize;
                    hasPrevious = false;
                    continue;
                }
                state = State::EndCode;
                break;
            }
        } else if (code == nextCode && hasPrevious) {
            // The string being defined by this very code: the previous one
            // plus its own first index, which the forward copy supplies.
            position = previousPosition;
            length = previousLength + 1;
        } else {
            state = State::BadCode;
            break;
        }

        std::uint8_t *dst = base + out;
        const std::uint8_t *src = base + position;
        if (length > end - out) {
            // Past the last pixel: keep what fits, ignore the rest.
            for (std::size_t i = 0, n = end - out; i < n; ++i)
                dst[i] = src[i];
            out = end;
            state = State::Complete;
            break;
        }
        if (out - position >= 8) {
            // Each 8 bytes read were final before this copy began, even
            // where source and destination overlap.
            std::uint8_t *const stop = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < stop);
        } else {
            for (std::uint32_t i = 0; i < length; ++i)
                dst[i] = src[i];
        }

        if (hasPrevious && nextCode < TableSize) {
            // The previous string and this one's first index lie side by
            // side in the output.
            m_position[nextCode] = previousPosition;
            m_length[nextCode] = std::uint16_t(previousLength + 1);
            ++nextCode;
        }
        // Grows as giflib and browsers do: once the next code to define no
        // longer fits, and never past 12 bits (the table then stays frozen).
        if (nextCode >= growAt && codeSize < unsigned(MaxCodeSize)) {
            ++codeSize;
            codeMask = (1u << codeSize) - 1;
            growAt = 1u << codeSize;
        }
        hasPrevious = true;
        previousPosition = std::uint32_t(out);
        previousLength = length;
        out += length;
        if (out == end) {
            state = State::Complete;
            break;
        }
    }

    m_bitBuffer = bits;
    m_bitCount = bitCount;
    m_codeSize = codeSize;
    m_nextCode = nextCode;
    m_growAt = growAt;
    m_hasPrevious = hasPrevious;
    m_previousPosition = previousPosition;
    m_previousLength = previousLength;
    m_out = out;
    m_state = state;
    return state;
}

} // namespace vimbrel
