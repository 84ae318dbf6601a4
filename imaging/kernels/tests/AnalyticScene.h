#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "imaging/Image.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"

// A small analytic scene for the key-point and geometry tests: a textured
// plane facing a 160 x 120 pinhole camera at a fixed depth, rendered
// directly at every pyramid level (pixel centres on integers at every
// level), so a sideways camera motion t shows as a shift of f t / Z pixels.

namespace analytic_scene {

using CVD::ImageRef;

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;
inline constexpr float kFocal = 150.0f;
inline constexpr float kDepth = 1000.0f;

inline std::shared_ptr<LinearCamera> camera()
{
    return std::make_shared<LinearCamera>(ImageRef(kWidth, kHeight),
                                          std::vector<float>{kFocal, kFocal, 79.5f, 59.5f});
}

// Grey value of the plane at level-0 image position (u, v) when the image is
// shifted by (sx, sy) level-0 pixels; smooth enough for every level used.
inline float texture(float u, float v, float sx, float sy)
{
    const float x = u - sx, y = v - sy;
    return 128.0f + 50.0f * std::sin(0.35f * x + 0.5f) * std::cos(0.3f * y) + 30.0f * std::sin(0.17f * x + 0.23f * y);
}

// Levels 0 to 3 of the plane's grey image, shifted and brightened.
inline void renderPyramid(SimpleImagePyramid<unsigned short>& pyramid, float sx, float sy, int brightness = 0)
{
    pyramid.allocate(ImageRef(kWidth, kHeight), 0);
    for (int level = 0; level <= 3; ++level) {
        CVD::SubImage<unsigned short>& image = pyramid.getImageAtLevel(level);
        const float scale = static_cast<float>(1 << level);
        for (int y = 0; y < image.size().y; ++y)
            for (int x = 0; x < image.size().x; ++x) {
                const float u = (x + 0.5f) * scale - 0.5f, v = (y + 0.5f) * scale - 0.5f;
                image[ImageRef(x, y)] =
                    static_cast<unsigned short>(std::lround(texture(u, v, sx, sy)) + brightness);
            }
    }
}

inline CVD::Image<unsigned short> flatDepth(ImageRef size, unsigned short depth = static_cast<unsigned short>(kDepth))
{
    return CVD::Image<unsigned short>(size, depth);
}

} // namespace analytic_scene
