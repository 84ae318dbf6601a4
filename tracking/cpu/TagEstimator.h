#pragma once

// The 3D corners and centre of an AprilTag in one key frame's coordinates,
// refined from every observation of the tag that was linked to that key
// frame during scanning. Units: depth units for 3D quantities, the
// observation's image pixels for corner positions.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <TooN/TooN.h>

#include "scene/tags/TagObservation.h"

class BasicCamera;

struct TagEstimate {
    int id = -1;
    // The four corners in detection order, then the centre.
    std::array<TooN::Vector<3, float>, 5> points{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros};
    bool valid = false;
    std::array<TooN::Matrix<3, 3, float>, 5> covariances{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros,
                                                        TooN::Zeros};
    int observationCount = 0;
    int controlTargetIndex = -1;
};

struct TagEstimatorSettings {
    std::shared_ptr<BasicCamera> camera;
    float pixelVariance = 25.0f;
    float depthVariance = 10000.0f;
};

// The 3D tag one observation gives on its own (covariances 10000 I).
TagEstimate tagFromObservation(const TagObservation& observation);

// Corners coplanar within planeTolerance and corner angles whose cosine stays
// within cornerCosineLimit.
bool isPlausibleTag(const TagEstimate& estimate, float planeTolerance, float cornerCosineLimit);

class TagEstimator {
public:
    explicit TagEstimator(TagEstimatorSettings settings);

    // Merges the observations of tag `id` into an estimate, starting from
    // `existing` and pulled towards `prior`. False only when there is
    // nothing to return.
    bool estimate(int id, const std::vector<TagObservation>& observations, TagEstimate& out,
                  const TagEstimate* existing, const TagEstimate* prior) const;

    // Three Gauss-Newton steps on one corner; the covariance is the inverse
    // of the last solved system, zero when no step could be solved (a system
    // that is empty or not positive definite keeps the start).
    TooN::Vector<3, float> refineCorner(const TooN::Vector<3, float>& start, int corner, const TagEstimate* prior,
                                        const std::vector<const TagObservation*>& observations,
                                        TooN::Matrix<3, 3, float>& covariance) const;
    bool accumulateCorner(const TooN::Vector<3, float>& point, int corner,
                          const std::vector<const TagObservation*>& observations, const TagEstimate* prior,
                          TooN::Matrix<3, 3, float>& information, TooN::Vector<3, float>& gradient) const;

private:
    std::shared_ptr<BasicCamera> camera_;
    float pixelVariance_;
    float depthVariance_;
};
