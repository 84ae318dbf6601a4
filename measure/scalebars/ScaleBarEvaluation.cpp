/*
 * Places the two end tags of each scale bar in scene coordinates, takes the distance between them
 * as the measured length and decides whether that length is accepted. evaluateScaleBars drives one
 * pass: measurements are reset, the key frames' detections are gathered into the bars' observation
 * sets, then each bar is judged and its status appended. The results live in the bars themselves,
 * so a later pass starts from the accepted lengths and acceptance states still held there.
 * measureBar also works alone, on whatever observation sets the bar already has.
 */
#include "measure/scalebars/ScaleBarEvaluation.h"

#include <cmath>

#include <TooN/TooN.h>

#include "core/InternalError.h"
#include "scene/Quince.h"
#include "scene/Scene.h"

namespace brunson {

namespace {

constexpr double kMatchTolerance = 0.1;
constexpr double kMinimumLength = 1.0;

// The mean scene position of a tag over the key frames that saw it; false
// when none of them holds a detection of it.
bool meanTagPosition(const Scene& scene, std::int32_t tagId, const std::set<std::int32_t>& keyFrames,
                     TooN::Vector<3, double>& mean)
{
    TooN::Vector<3, double> sum = TooN::Zeros;
    int count = 0;
    for (const std::int32_t k : keyFrames) {
        // The sign is tested before the cast to size_t, which would turn a negative index into a
        // huge one. One bad index raises the error even if other frames hold the tag.
        if (k < 0 || k >= static_cast<int>(scene.mQuinces.size()))
            GS_RAISE_INTERNAL_ERROR("Scale bar observation outside the key frames", 88);
        const Quince& quince = *scene.mQuinces[static_cast<std::size_t>(k)];
        ScanningAprilTag detection;
        if (!quince.findScanningAprilTag(tagId, detection))
            continue;
        const std::array<float, 3> centre = tagDetectionCentre(detection);
        // The pose maps scene to camera, so its inverse brings the centre back into the scene,
        // where sightings from different frames can be averaged.
        sum += quince.mPose.inverse() * TooN::makeVector<double>(centre[0], centre[1], centre[2]);
        ++count;
    }
    if (count == 0)
        return false;
    mean = sum / static_cast<double>(count);
    return true;
}

void collectObservations(const Scene& scene, std::vector<ScaleBar>& bars)
{
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        for (const auto& [tagId, detection] : scene.mQuinces[k]->mScanningAprilTags)
            for (ScaleBar& bar : bars) {
                // An insert never removes older entries, so the sets must be reset before this
                // runs. A bar whose two ids are equal would fill observations1 alone.
                if (tagId == bar.id1)
                    bar.observations1.insert(static_cast<std::int32_t>(k));
                else if (tagId == bar.id2)
                    bar.observations2.insert(static_cast<std::int32_t>(k));
            }
}

// The first listed length within 10 % of the measured one (relative to the
// listed length, strictly), or none.
void matchAcceptedLength(ScaleBar& bar, const std::vector<float>& acceptedLengths)
{
    bar.acceptedLength = 0.0;
    bar.acceptance = BAR_NOT_ACCEPTED;
    for (const float listed : acceptedLengths) {
        const double length = listed;
        // List order decides, not closeness: with 1000 listed before 1100, a measured 1080 gives
        // 80 / 1000 = 0.08 and takes 1000. The test for a positive length also guards the
        // division.
        if (length > 0.0 && std::abs(length - bar.measuredLength) / length < kMatchTolerance) {
            bar.acceptedLength = length;
            bar.acceptance = length >= kMinimumLength ? BAR_ACCEPTED : BAR_NOT_ACCEPTED;
            return;
        }
    }
}

void evaluateBar(ScaleBar& bar, const Scene& scene, const std::vector<float>& acceptedLengths)
{
    // A length chosen by the user wins before anything is measured, so such a bar needs no
    // detections.
    if (bar.acceptance == BAR_USER_SET && bar.acceptedLength > 0.0)
        return;
    bar.acceptance = BAR_INCOMPLETE;
    if (bar.observations1.empty() || bar.observations2.empty() || !measureBar(bar, scene))
        return;
    // A length kept from before is accepted again without being compared with the new measurement.
    if (bar.acceptedLength > kMinimumLength)
        bar.acceptance = BAR_ACCEPTED;
    else
        matchAcceptedLength(bar, acceptedLengths);
}

ScaleBarStatus statusOf(const ScaleBar& bar, std::size_t index)
{
    ScaleBarStatus status;
    status.barIndex = static_cast<std::int32_t>(index);
    status.id1 = bar.id1;
    status.id2 = bar.id2;
    status.detectionStatus = bar.detectionStatus();
    status.acceptanceStatus = bar.acceptance;
    status.length = static_cast<float>(bar.acceptedLength);
    status.color[0] = bar.color.red;
    status.color[1] = bar.color.green;
    status.color[2] = bar.color.blue;
    status.color[3] = bar.color.alpha;
    return status;
}

} // namespace

std::array<float, 3> tagDetectionCentre(const ScanningAprilTag& detection)
{
    const auto& c = detection.center;
    // This compares the squared distance: 0.001 corresponds to about 0.03 mm from the origin.
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] >= 0.001f)
        return c;
    std::array<float, 3> mean{0.0f, 0.0f, 0.0f};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        float sum = 0.0f;
        for (const auto& corner : detection.corners)
            sum += corner[axis];
        mean[axis] = sum * 0.25f;
    }
    return mean;
}

bool measureBar(ScaleBar& bar, const Scene& scene)
{
    // Cleared first, so that every failing path leaves 0 rather than an earlier length.
    bar.measuredLength = 0.0;
    if (bar.observations1.empty() || bar.observations2.empty())
        return false;
    // Both ends are looked at before either may fail, so that a stale
    // observation is reported whichever end holds it.
    TooN::Vector<3, double> first, second;
    const bool firstPlaced = meanTagPosition(scene, bar.id1, bar.observations1, first);
    const bool secondPlaced = meanTagPosition(scene, bar.id2, bar.observations2, second);
    if (!firstPlaced || !secondPlaced)
        return false;
    bar.measuredLength = norm(second - first);
    return true;
}

void evaluateScaleBars(ScaleBarSet& set, const Scene& scene, std::vector<ScaleBarStatus>& statuses)
{
    statuses.clear();
    set.resetMeasurements();
    const std::vector<float>& acceptedLengths = set.acceptedLengths();
    set.editBars([&](std::vector<ScaleBar>& bars) {
        collectObservations(scene, bars);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            evaluateBar(bars[i], scene, acceptedLengths);
            statuses.push_back(statusOf(bars[i], i));
        }
    });
}

} // namespace brunson
