#pragma once

#include <cstdint>

#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class ThreadPool;

// Depth read back from an RGBA8 depth target. A texel's bytes (R, G, B, A)
// form the little-endian word R + 256 G + 65536 B + 16777216 A, which holds
// the depth in millimetres times 8192 (depth / 8 in 16.16 fixed point).

namespace CVD {

namespace depth_word_lines {
inline constexpr int kUnequalSizes = 174;
} // namespace depth_word_lines

// The depth in whole millimetres of one packed word. Words beyond 65535 mm
// saturate at 65535: wrapping would turn a far surface into a near one
// (70 m would read as 4.5 m).
inline unsigned short depthFromPackedWord(std::uint32_t word)
{
    const std::uint32_t millimetres = word >> 13;
    return static_cast<unsigned short>(millimetres > 0xffffu ? 0xffffu : millimetres);
}

// Unpacks every texel of the common rectangle of the two images. With more
// than one part and a pool, the images must be of one size (internal error
// otherwise, nothing written) and the rows are cut into `parts` stripes, the
// last running on the calling thread, which must own the pool.
void unpackRgbaToDepthParallel(const SubImage<Rgba<unsigned char>>& rgba, SubImage<unsigned short>& depth,
                               std::uint8_t parts, ThreadPool* pool);

} // namespace CVD
