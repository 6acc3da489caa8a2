// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>

namespace vimbrel {

// An area of the canvas in pixels; empty when either side is not positive.
struct GifRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }

    // Gives the smallest rect that holds both. An empty side is left out, so an empty rect at
    // (0,0) does not stretch the result toward the origin: {0,0,2,2} united with {5,5,1,1} gives
    // {0,0,6,6}.
    GifRect united(const GifRect &other) const
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        const int left = std::min(x, other.x);
        const int top = std::min(y, other.y);
        return { left, top, std::max(right(), other.right()) - left,
            std::max(bottom(), other.bottom()) - top };
    }

    bool operator==(const GifRect &other) const
    {
        // All four fields are compared, so two empty rects at different places are not equal.
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const GifRect &other) const { return !(*this == other); }
};

} // namespace vimbrel
