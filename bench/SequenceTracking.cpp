/*
 * Replays a recorded RGB-D sequence through the live tracking rig, one frame pair at a time, and
 * condenses the outcomes into a summary row. Each pair is brought to the form the rig expects:
 * depth in millimetres, colour with its gain, both halved on request, then the colour registered
 * onto the depth. The rig's step follows, and what it changed is read by comparing the engine
 * before and after. The summary splits step times by whether a key frame was made and measures the
 * trajectory against the folder's ground truth where that covers every frame.
 */
#include "bench/SequenceTracking.h"

#include "core/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "capture/PostGrabProcessor.h"
#include "imaging/HalfSampling.h"
#include "imaging/kernels/ColourRegistration.h"
#include "testsupport/synthetic/TrajectoryError.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace tracksequence {
namespace {

// Rescales raw depth to whole millimetres: at 5000 units per metre the factor is 0.2, so a raw
// 7500 becomes 1500. Results that do not lie strictly between 0 and 65535 become 0, because
// casting a double beyond the range of unsigned short would be undefined.
CVD::Image<unsigned short> inMillimetres(const CVD::Image<unsigned short>& depth, double unitsPerMetre)
{
    CVD::Image<unsigned short> out(depth.size());
    const double factor = 1000.0 / unitsPerMetre;
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x) {
            const double mm = std::round(depth[CVD::ImageRef(x, y)] * factor);
            out[CVD::ImageRef(x, y)] = mm > 0.0 && mm < 65535.0 ? static_cast<unsigned short>(mm) : 0;
        }
    return out;
}

// The frame halved as the capture path halves its streams to its output
// size: the depth with the discontinuity-clamped half-sampling, the colour
// with the box mean.
CVD::Image<unsigned short> halfSizeDepth(const CVD::Image<unsigned short>& depth)
{
    // Integer division drops the last column or row of an odd-sized image: 641 x 481 becomes 320 x
    // 240.
    CVD::Image<unsigned short> half(CVD::ImageRef(depth.size().x / 2, depth.size().y / 2));
    CVD::SubImage<unsigned short> out = half;
    resampleDepthClamped(depth, out, 1, nullptr);
    return half;
}

CVD::Image<CVD::Rgb<unsigned char>> halfSizeColour(const CVD::Image<CVD::Rgb<unsigned char>>& colour)
{
    CVD::Image<CVD::Rgb<unsigned char>> half(CVD::ImageRef(colour.size().x / 2, colour.size().y / 2));
    CVD::SubImage<CVD::Rgb<unsigned char>> out = half;
    CVD::halfSample<CVD::Rgb<unsigned char>>(colour, out, CVD::ImageRef(0, 0), 1, nullptr);
    return half;
}

// The colour camera's model as the registration table sees it: a pinhole
// camera shifted from the depth camera. Says so when the sequence's cameras
// are more than that.
RegistrationLUT colourRegistrationOf(const playback::StreamGeometry& depth, const playback::StreamGeometry& colour,
                                     const TooN::SE3<double>& depthToColour)
{
    const auto distorted = [](const CameraIntrinsics& k) {
        return std::abs(k.k1) + std::abs(k.k2) + std::abs(k.k3) + std::abs(k.p1) + std::abs(k.p2) >
               CameraIntrinsics::kPresenceThreshold;
    };
    // The norm of the rotation's logarithm is its angle in radians. Above a millionth of a radian,
    // or with lens distortion in either camera, a note goes to stderr, but the table is built all
    // the same.
    const double turn = TooN::norm(depthToColour.get_rotation().ln());
    if (turn > 1e-6 || distorted(depth.intrinsics) || distorted(colour.intrinsics))
        std::fprintf(stderr, "note: the colour registration ignores lens distortion and the %s degree turn "
                             "between the cameras\n",
                     NumberText::fixed(turn * 180.0 / 3.14159265358979323846, 3).c_str());
    // The translation goes from metres to millimetres, the unit the depth images have by then.
    return registrationTableOf(depth.intrinsics, depth.size, colour.intrinsics, colour.size,
                               1000.0 * depthToColour.get_translation());
}

// Scales each channel, rounds it and caps it at 255 before the cast: with a gain of 1.5, 100
// becomes 150 and 200 becomes 255 instead of 300. A gain of exactly 1 skips the pass over the
// pixels.
CVD::Image<CVD::Rgb<unsigned char>> withGain(CVD::Image<CVD::Rgb<unsigned char>> colour, double gain)
{
    if (gain == 1.0)
        return colour;
    const auto scaled = [gain](unsigned char c) {
        return static_cast<unsigned char>(std::min(255.0, std::round(c * gain)));
    };
    for (int y = 0; y < colour.size().y; ++y)
        for (int x = 0; x < colour.size().x; ++x) {
            CVD::Rgb<unsigned char>& c = colour[CVD::ImageRef(x, y)];
            c = CVD::Rgb<unsigned char>(scaled(c.red), scaled(c.green), scaled(c.blue));
        }
    return colour;
}

// Nearest-rank quantile, without interpolation; an empty list gives 0. The values are taken by
// copy because they are sorted here, which leaves the caller's order alone.
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // For the median of five values, ceil(2.5) - 1 = 2 picks the third; of four values, ceil(2) -
    // 1 = 1 picks the lower of the middle two.
    const auto index = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

} // namespace

// Runs the whole sequence through one rig, so each frame is tracked against the model the earlier
// ones built. The order of the pairs therefore matters, and the outcomes come back in that same
// order.
std::vector<FrameOutcome> trackSequence(const playback::RgbdSequenceFolder& sequence, int threads,
                                        const std::function<void(std::size_t done, std::size_t total)>& progress,
                                        const std::function<void(TarnOperator& engine, const std::vector<FrameOutcome>& outcomes)>&
                                            afterLastFrame,
                                        TrackingOptions options)
{
    const bool half = options.halfSizeFrames;
    // Both geometries must match the images the loop produces: if the frames are halved, the rig
    // and the registration table need the halved sizes and intrinsics too.
    const playback::StreamGeometry depthCamera = half ? playback::halfSizeGeometry(sequence.depth) : sequence.depth;
    const playback::StreamGeometry colourCamera = half ? playback::halfSizeGeometry(sequence.colour) : sequence.colour;
    // Moving the sensor out empties that one member of the options; the gain and the filter are
    // still read in the loop.
    engine::LiveTrackingRig rig(depthCamera.size, depthCamera.intrinsics, threads, std::move(options.sensor));
    const RegistrationLUT colourRegistration = colourRegistrationOf(depthCamera, colourCamera, sequence.depthToColour);
    std::vector<FrameOutcome> outcomes;
    const std::vector<playback::FramePair> pairs = sequence.pairs();
    for (const playback::FramePair& pair : pairs) {
        // Loading and converting the frame is not part of the step's time.
        CVD::Image<unsigned short> depth = inMillimetres(sequence.loadDepth(pair.depthIndex), sequence.depthUnitsPerMetre);
        CVD::Image<CVD::Rgb<unsigned char>> recordedColour =
            withGain(sequence.loadColour(pair.colourIndex), options.colourGain);
        if (half) {
            depth = halfSizeDepth(depth);
            recordedColour = halfSizeColour(recordedColour);
        }
        // The filter has to run before the registration below, which looks up colour through the
        // depth it is given.
        if (options.depthFilter)
            options.depthFilter(depth);
        CVD::Image<CVD::Rgb<unsigned char>> colour(depth.size());
        CVD::registerColourByTable(depth, recordedColour, colourRegistration, colour);
        ProcessedRGBDImage frame = engine::processedFrame(colour, depth);
        // Mode and key frame count are read before the step because the step may change both; the
        // outcome compares them with the values afterwards.
        const auto modeBefore = rig.engine().trackingMode();
        const int keyFramesBefore = rig.engine().numQuinces();
        const bool result = rig.step(std::move(frame));
        FrameOutcome outcome;
        outcome.timestamp = sequence.colourFrames[pair.colourIndex].timestamp;
        outcome.cameraToWorld = engine::cameraToWorldMetres(rig.engine().currentPose);
        outcome.status = rig.trackingStatus();
        outcome.mode = static_cast<int>(rig.engine().trackingMode());
        // Counts as found again when the engine was relocalising before the step and the step
        // reported success.
        outcome.relocalised = result && modeBefore == TrackingMode::Relocalizing;
        // The first frame is not flagged here, whatever the count does; the summary adds its key
        // frame separately.
        outcome.keyFrameMade = !outcomes.empty() && rig.engine().numQuinces() > keyFramesBefore;
        outcome.stepMilliseconds = rig.lastStepMilliseconds();
        outcomes.push_back(outcome);
        if (progress)
            progress(outcomes.size(), pairs.size());
    }
    // The rig is local to this function, so the callback must not keep the engine reference beyond
    // its call.
    if (afterLastFrame)
        afterLastFrame(rig.engine(), outcomes);
    return outcomes;
}

// Counts the frame states and splits the step times in one pass, then computes the trajectory
// errors from the poses gathered along the way.
TrackingSummary summarise(const playback::RgbdSequenceFolder& sequence, const std::vector<FrameOutcome>& outcomes)
{
    TrackingSummary summary;
    summary.frames = static_cast<int>(outcomes.size());
    std::vector<double> plain, keyFrame;
    std::vector<TooN::SE3<double>> estimate, reference;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const FrameOutcome& o = outcomes[i];
        // The first frame starts the model and has no tracking status yet.
        summary.lost += i > 0 && o.status == 0;
        summary.degraded += o.status == 2;
        summary.relocalisations += o.relocalised;
        // The first frame's time goes into neither list, so starting the model does not skew the
        // medians.
        if (i > 0)
            (o.keyFrameMade ? keyFrame : plain).push_back(o.stepMilliseconds);
        // Estimate and truth are appended together or not at all, which keeps the two lists paired
        // by index.
        if (const auto truth = sequence.poseAt(o.timestamp)) {
            estimate.push_back(o.cameraToWorld);
            reference.push_back(*truth);
        }
    }
    // The first frame starts the model: its key frame is counted too.
    summary.keyFrames = static_cast<int>(keyFrame.size()) + (outcomes.empty() ? 0 : 1);
    summary.stepMedianMs = quantile(plain, 0.5);
    summary.stepP95Ms = quantile(plain, 0.95);
    summary.keyFrameStepMedianMs = quantile(keyFrame, 0.5);
    // One frame without a true pose leaves all four errors unset: 99 poses for 100 frames is not
    // enough. Two poses are the least that give a relative motion to compare.
    if (estimate.size() == outcomes.size() && estimate.size() >= 2) {
        const synthetic::AbsoluteTrajectoryError ate = synthetic::absoluteTrajectoryError(estimate, reference);
        // The largest error is measured after the same alignment that the RMS uses, so the two
        // columns can be compared.
        double worst = 0.0;
        for (std::size_t i = 0; i < estimate.size(); ++i)
            worst = std::max(worst, TooN::norm(ate.alignment * estimate[i].get_translation() -
                                               reference[i].get_translation()));
        const synthetic::RelativePoseError rpe = synthetic::relativePoseError(estimate, reference);
        summary.ateRmsMm = 1000.0 * ate.rms;
        summary.ateMaxMm = 1000.0 * worst;
        summary.rpeMm = 1000.0 * rpe.translationRms;
        summary.rpeDegrees = rpe.rotationRmsDegrees;
    }
    return summary;
}

void printSummaryHeader(std::ostream& out, const std::string& caseTitle)
{
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %6s %5s %5s %5s %4s %9s %9s %8s %8s %8s %8s %8s\n", caseTitle.c_str(),
                  "frames", "lost", "degr", "reloc", "kf", "ATE-rms", "ATE-max", "RPE-mm", "RPE-deg", "step-med",
                  "step-p95", "kf-med");
    out << line;
    // The second header line carries the units; columns that are plain counts or have the unit in
    // their name stay blank.
    std::snprintf(line, sizeof line, "%-22s %6s %5s %5s %5s %4s %9s %9s %8s %8s %8s %8s %8s\n", "", "", "", "", "",
                  "", "mm", "mm", "", "", "ms", "ms", "ms");
    out << line;
}

// The field widths must stay the same as in the header, or the columns no longer line up. The
// numbers are formatted beforehand and go in as strings, which keeps snprintf's locale-dependent
// decimal sign out of the row.
void printSummaryRow(std::ostream& out, const std::string& caseName, const TrackingSummary& s)
{
    // Rows are read by scripts and pasted into reports: a decimal point
    // whatever the locale.
    auto value = [](const std::optional<double>& v, int precision) {
        // An unset error prints as a dash, so the row keeps its number of columns.
        return v ? NumberText::fixed(*v, precision) : std::string("-");
    };
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %6d %5d %5d %5d %4d %9s %9s %8s %8s %8s %8s %8s\n",
                  caseName.c_str(), s.frames, s.lost, s.degraded, s.relocalisations, s.keyFrames,
                  value(s.ateRmsMm, 2).c_str(), value(s.ateMaxMm, 2).c_str(), value(s.rpeMm, 3).c_str(),
                  value(s.rpeDegrees, 3).c_str(), NumberText::fixed(s.stepMedianMs, 2).c_str(),
                  NumberText::fixed(s.stepP95Ms, 2).c_str(), NumberText::fixed(s.keyFrameStepMedianMs, 2).c_str());
    out << line;
}

} // namespace tracksequence
