#pragma once

#include <TooN/TooN.h>

#include <random>

#include "imaging/Image.h"
#include "testsupport/SamePixels.h"

// Small image helpers shared by the depth-correction tests.
namespace depth_tests {

using testsupport::samePixels;

// Depths 0 ... 5000 mm with about one pixel in ten without depth.
inline CVD::Image<unsigned short> randomDepth(CVD::ImageRef size, unsigned seed)
{
    std::mt19937 rng(seed);
    CVD::Image<unsigned short> depth(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            depth[CVD::ImageRef(x, y)] = rng() % 10 == 0 ? 0 : static_cast<unsigned short>(rng() % 5000);
    return depth;
}

// Rays of a pinhole camera with focal length f and the centre in the middle.
inline CVD::Image<TooN::Vector<2, float>> pinholeRays(CVD::ImageRef size, float f)
{
    CVD::Image<TooN::Vector<2, float>> rays(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            rays[CVD::ImageRef(x, y)] = TooN::makeVector((x - 0.5f * (size.x - 1)) / f, (y - 0.5f * (size.y - 1)) / f);
    return rays;
}

} // namespace depth_tests
