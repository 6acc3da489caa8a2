/*
 * Declares an empty class whose only member is the defaulted constructor.
 */
#pragma once

namespace vimbrel {

class GifEngine
{
public:
    GifEngine() = default;
};

} // namespace vimbrel
