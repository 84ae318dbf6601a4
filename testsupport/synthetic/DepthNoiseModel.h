#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

namespace synthetic {

// The exact render of one depth frame: z in metres (0 where the ray met
// nothing) and the cosine between the ray and the surface normal.
struct DepthRender {
    CVD::ImageRef size;
    std::vector<float> z;
    std::vector<float> incidence;
};

// What a structured-light or stereo depth camera does to the exact render:
// Gaussian noise with sigma = a + b z^2, holes where a surface is seen at a
// grazing angle and (with some chance) along depth edges, no measurement
// outside the working range, and quantisation to depth units. Disabled, only
// the quantisation remains, so the render comes through exactly.
struct DepthNoiseModel {
    bool enabled = false;
    double sigmaConstant = 0.0005;  // a, metres
    double sigmaQuadratic = 0.0012; // b, 1/metre
    double minRange = 0.2;          // metres
    double maxRange = 6.0;          // metres
    double grazingAngleDegrees = 80.0;
    double edgeJumpRatio = 0.04;    // a neighbour this much nearer or farther marks an edge
    double edgeHoleProbability = 0.5;

    static DepthNoiseModel realistic();

    // The depth image in units of 1 / unitsPerMetre; values that do not fit
    // 16 bits become 0. Equal seeds give equal images.
    CVD::Image<unsigned short> apply(const DepthRender& render, double unitsPerMetre, std::uint64_t seed) const;
};

// Independent Gaussian noise on each colour channel, in 8-bit steps.
struct ColourNoiseModel {
    bool enabled = false;
    double sigma = 2.0;

    static ColourNoiseModel realistic();

    void apply(CVD::Image<CVD::Rgb<unsigned char>>& image, std::uint64_t seed) const;
};

} // namespace synthetic
