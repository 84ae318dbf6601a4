#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <TooN/TooN.h>

#include "core/GSFunctional.h"
#include "imaging/KeyFrameImageViews.h"
#include "scene/optimisation/PointOptimisationSteps.h"
#include "scene/optimisation/PointPairStage.h"

class PoSmoothingSolver;
class Quince;

// The point-optimisation work item of one key frame and one pass: the pair
// stage against every point neighbour in list order, then (depth mode) the
// key frame's prior, the Gauss-Newton update of its depth corrections and
// their smoothing, or (colour mode) its own colour weights and the colour
// corrections, with marked pixels filled from their surroundings.
//
// In depth mode with brightness statistics every pair's two sums go into
// the brightness-offset normal equations (U, P) under the mutex: the key
// frame's unknown k and the neighbour's n are (optimisation index - index
// offset) * stride, none for an index of -1.
//
// With `brightnessTerms` set the pair sums are kept there instead, in
// neighbour order, for a caller that runs items in parallel: it adds them
// with addBrightnessTerms in its own fixed order, so that U and P do not
// depend on which item finished first.
class QuincePointOptFunctional : public GSFunctional {
public:
    using BrightnessMatrix = TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>;
    using BrightnessVector = TooN::Vector<TooN::Dynamic, double>;
    struct BrightnessTerm {
        Quince* neighbour = nullptr;
        double weightSum = 0.0;
        double differenceSum = 0.0;
    };

    Quince* keyFrame = nullptr;
    int passIndex = 0;
    bool colourMode = false;
    std::uint8_t indexOffset = 0;
    int workingLevel = 1;
    int mainLevel = 1;
    bool brightnessStatistics = false;
    int brightnessStride = 1;
    std::uint8_t maskValue = 1;
    const int* iterationLimits = nullptr;
    float smoothnessWeight = 0.0005f;
    float edgeWeight = 1e-5f;
    AlignmentConfiguration* configuration = nullptr;
    KeyFrameImageViews* neighbourViews = nullptr;
    std::mutex* mutex = nullptr;
    BrightnessMatrix* brightnessMatrix = nullptr;
    BrightnessVector* brightnessRightHandSide = nullptr;
    PoSmoothingSolver* smoothingSolver = nullptr;
    std::vector<BrightnessTerm>* brightnessTerms = nullptr;
    // Neighbours' sampling images made once for the stage (the pair stage
    // makes those of a neighbour not listed).
    const std::map<const Quince*, scene_optimisation::NeighbourSampling>* neighbourSamplings = nullptr;
    bool parallel = false;
    scene_optimisation::WeightImagePtr firstMaximumWeight;
    scene_optimisation::WeightImagePtr secondMaximumWeight;

    // Refuses to run without a scratch allocator or a configuration.
    void run() override;

    // One pair's sums into U and P (under the mutex when there is one).
    void addBrightnessTerms(Quince& neighbour, double weightSum, double differenceSum);

private:
    int brightnessUnknown(const Quince& quince) const;
};
