/*
 * Builds synthetic input for the relocalisation tests: a linear camera of a given size, and grey
 * and depth levels computed pixel by pixel from caller functions.
 */
#pragma once

#include <array>
#include <memory>

#include "imaging/Image.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"

namespace reloctest {

inline std::shared_ptr<LinearCamera> makeCamera(CVD::ImageRef size)
{
    // The focal length scales with the width, so the field of view stays the same: 320 pixels give
    // 262.5 and a centre at 159.5.
    const float f = 525.0f * static_cast<float>(size.x) / 640.0f;
    return std::make_shared<LinearCamera>(
        size, std::vector<float>{f, f, 0.5f * static_cast<float>(size.x) - 0.5f,
                                 0.5f * static_cast<float>(size.y) - 0.5f});
}

// Grey pyramid and depth levels 2 .. 9 of a camera size, filled by functions
// of the level pixel.
struct FrameLevels {
    SimpleImagePyramid<unsigned short> grey;
    std::array<CVD::Image<unsigned short>, 10> depth;

    template <typename GreyFn, typename DepthFn>
    FrameLevels(CVD::ImageRef size, GreyFn greyAt, DepthFn depthAt)
    {
        grey.allocate(size, 2);
        // Depth levels 0 and 1 stay empty, and lastLevel() must not exceed 9, the last index of
        // the depth array.
        for (int l = 2; l <= grey.lastLevel(); ++l) {
            CVD::SubImage<unsigned short>& g = grey.getImageAtLevel(l);
            depth[l] = CVD::Image<unsigned short>(g.size());
            for (int y = 0; y < g.size().y; ++y)
                for (int x = 0; x < g.size().x; ++x) {
                    g[CVD::ImageRef(x, y)] = greyAt(l, x, y);
                    depth[l][CVD::ImageRef(x, y)] = depthAt(l, x, y);
                }
        }
    }
};

} // namespace reloctest
