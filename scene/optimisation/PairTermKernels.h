#pragma once

#include <array>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BasicCameraHelper;
class SensorProperties;
class TarnCameraHelper;
class ThreadPool;

namespace scene_optimisation {

// What the per-pixel accumulation of one key frame against one neighbour
// reads. All images lie on the key frame's grid at the working level.
struct PoEstimationParameters {
    // (u, v): the pixel's normalised position in the neighbour's camera;
    // w: its inverse depth there.
    CVD::SubImage<TooN::Vector<3, float>> warpedCoordinates;
    // The pixel's normalised ray (x, y).
    CVD::SubImage<TooN::Vector<2, float>> unprojection;
    // Predicted minus measured depth, millimetres.
    CVD::SubImage<short> depthResidual;
    // The neighbour's depth derivatives at the sample.
    CVD::SubImage<TooN::Vector<2, short>> depthGradients;
    // Component 1 equal to skipKey leaves the pixel out.
    CVD::SubImage<TooN::Vector<2, unsigned char>> flags;
    // 0..255.
    CVD::SubImage<unsigned char> confidence;
    CVD::SubImage<unsigned char> keyWeight;
    CVD::SubImage<CVD::Rgb<unsigned char>> keyColour;
    CVD::SubImage<CVD::Rgb<unsigned char>> warpedColour;
    CVD::SubImage<float> optionalWeights;
    unsigned char skipKey = 1;
    CVD::ImageRef neighbourSize;
    // Focal lengths and centre at the working level (the first: fx).
    std::array<float, 5> neighbourCamera{};
    std::array<float, 5> keyCamera{};
    float firstParameter = 0.125f;
    unsigned char depthRatioSwitch = 1;
    int weightImageMode = 0;
    bool useOptionalWeights = false;
    // Maps the key frame's camera frame into the neighbour's.
    const TooN::SIM3<double>* relativePose = nullptr;
    int fullWeight = 255;
    const BasicCameraHelper* keyCameraHelper = nullptr;
    const SensorProperties* keySensor = nullptr;
    // The neighbour's distortion tables, when its camera distorts.
    const TarnCameraHelper* neighbourTarnHelper = nullptr;
    unsigned char depthRatioWeighting = 0;
    unsigned char neighbourFixed = 0;
};

inline constexpr int kMostAccumulationStripes = 8;

// Adds every pixel's depth terms inside the region: H += J^2 E and
// b += J r E, J being the negative derivative of the residual r with respect
// to the pixel's depth along its ray, so that b / H is the Gauss-Newton step.
// H and b lie on the key frame's grid. Split over the pool only for more
// than 1,000 pixels and at least 8 rows; more than 8 stripes are refused.
void accumulateDepthTerms(PoEstimationParameters& parameters, CVD::SubImage<float>& H, CVD::SubImage<float>& b,
                          unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize,
                          CVD::ImageRef regionOrigin);

// Adds every pixel's colour terms inside the region: W += t^2 and
// S += t^2 ((warped + neighbourOffset) - (key + keyOffset)) per channel.
// A fixed neighbour weighs 10000 and ignores the confidence.
void accumulateColorTerms(PoEstimationParameters& parameters, CVD::SubImage<float>& weights,
                          CVD::SubImage<TooN::Vector<3, float>>& sums, float keyOffset, float neighbourOffset,
                          bool neighbourFixed, unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize,
                          CVD::ImageRef regionOrigin);

} // namespace scene_optimisation
