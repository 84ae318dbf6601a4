#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <cstddef>
#include <vector>

// Accuracy of an estimated camera trajectory against ground truth. Both lists
// hold camera-to-world poses of the same instants, in the same order.

namespace synthetic {

struct AbsoluteTrajectoryError {
    // Maps the estimate's world into the reference's world (closed-form
    // least-squares rigid fit of the camera positions).
    TooN::SE3<double> alignment;
    // Root mean square of the position differences after alignment, in the
    // poses' length unit.
    double rms = 0.0;
};

// Throws std::invalid_argument when the lists differ in length or are empty.
AbsoluteTrajectoryError absoluteTrajectoryError(const std::vector<TooN::SE3<double>>& estimate,
                                                const std::vector<TooN::SE3<double>>& reference);

struct RelativePoseError {
    double translationRms = 0.0;      // length unit of the poses
    double rotationRmsDegrees = 0.0;
    std::size_t pairs = 0;
};

// Drift over `step` frames: compares the estimate's motion from pose i to
// pose i + step with the reference's. No alignment is needed. Throws
// std::invalid_argument when the lists differ in length or step is 0.
RelativePoseError relativePoseError(const std::vector<TooN::SE3<double>>& estimate,
                                    const std::vector<TooN::SE3<double>>& reference, std::size_t step = 1);

} // namespace synthetic
