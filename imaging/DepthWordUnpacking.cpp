#include "imaging/DepthWordUnpacking.h"

#include <algorithm>

#include "core/InternalError.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

void unpackRgbaToDepthParallel(const SubImage<Rgba<unsigned char>>& rgba, SubImage<unsigned short>& depth,
                               std::uint8_t parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        if (rgba.size() != depth.size())
            GS_RAISE_INTERNAL_ERROR("unpackRgbaToDepthParallel: the RGBA and depth images differ in size",
                                    depth_word_lines::kUnequalSizes);
        frame::runInStripes(&unpackRgbaToDepthParallel, parts, *pool, frame::cut(rgba), frame::cut(depth),
                            frame::onePart, pool);
        return;
    }
    const int width = std::min(rgba.size().x, depth.size().x);
    const int height = std::min(rgba.size().y, depth.size().y);
    for (int y = 0; y < height; ++y) {
        const Rgba<unsigned char>* in = &rgba[ImageRef(0, y)];
        unsigned short* out = &depth[ImageRef(0, y)];
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = static_cast<std::uint32_t>(in[x].red)
                                       | (static_cast<std::uint32_t>(in[x].green) << 8)
                                       | (static_cast<std::uint32_t>(in[x].blue) << 16)
                                       | (static_cast<std::uint32_t>(in[x].alpha) << 24);
            out[x] = depthFromPackedWord(word);
        }
    }
}

} // namespace CVD
