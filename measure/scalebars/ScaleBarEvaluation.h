#pragma once

// Measuring scale bars in a scan: each bar's end tags are found in the key
// frames' scanning-tag records, their mean scene positions give the measured
// length, and an evaluation matches that length to the accepted lengths
// (within 10 % of the listed length) unless the user chose one.

#include <array>
#include <vector>

#include "scene/ScanningAprilTag.h"
#include "scene/measure/ScaleBarSet.h"

class Scene;

namespace brunson {

// A detection's centre in its key frame's camera (millimetres); the mean of
// its four corners when the stored centre is (nearly) the origin.
std::array<float, 3> tagDetectionCentre(const ScanningAprilTag& detection);

// Sets the bar's measured length from its observation sets; false (length
// 0) when an end has no placed detection. A key-frame index outside the
// scene's list is an internal error.
bool measureBar(ScaleBar& bar, const Scene& scene);

// Collects the observations of every bar, measures and matches them, and
// refills `statuses` with one status per bar, in bar order.
void evaluateScaleBars(ScaleBarSet& set, const Scene& scene, std::vector<ScaleBarStatus>& statuses);

} // namespace brunson
