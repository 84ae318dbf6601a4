#pragma once

// Tracking an RGB-D sequence folder through the engine's per-frame step, and
// the summary that track-sequence and track-matrix print for it: losses,
// degraded frames, relocalisations, key frames, trajectory error against the
// folder's ground truth and the step's wall time.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <TooN/se3.h>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "sensors/SensorProperties.h"

class TarnOperator;

namespace tracksequence {

struct FrameOutcome {
    double timestamp = 0.0;
    TooN::SE3<double> cameraToWorld; // metres
    int status = 0;                  // 0 lost or searching, 1 good, 2 degraded
    int mode = 0;                    // the engine mode after the step
    bool relocalised = false;        // the step found the camera again
    bool keyFrameMade = false;
    double stepMilliseconds = 0.0;   // the per-frame step only: no file loading, no backup tracker's check
};

struct TrackingSummary {
    int frames = 0;
    int lost = 0;
    int degraded = 0;
    int relocalisations = 0;
    int keyFrames = 0;
    // Trajectory error over every frame (lost ones too), millimetres and
    // degrees; unset when the folder has no ground truth.
    std::optional<double> ateRmsMm, ateMaxMm, rpeMm, rpeDegrees;
    // Step wall time of the frames that made no key frame (the first frame
    // left out), and apart of those that did.
    double stepMedianMs = 0.0, stepP95Ms = 0.0, keyFrameStepMedianMs = 0.0;
};

// How the rig sees the sequence, changed only by experiments: by default the
// rig's own sensor and the colour as recorded.
struct TrackingOptions {
    std::unique_ptr<const SensorProperties> sensor; // null: the rig's
    double colourGain = 1.0;                        // on every colour channel, saturating, before registration
    // On each frame's depth (millimetres) before the colour is registered
    // onto it, as a camera's post-grab processing filters it; empty: none.
    std::function<void(CVD::Image<unsigned short>& depth)> depthFilter;
    // Track frames of half the recording's size, as the program's capture
    // path hands them on (its output is half the stream): depth and colour
    // halved as the capture path halves them, the colour then registered onto
    // the halved depth. The filter above sees the halved depth.
    bool halfSizeFrames = false;
};

// Tracks every frame pair of the folder with `threads` workers; `progress`
// (may be empty) hears of each frame done; `afterLastFrame` (may be empty)
// gets the engine and the outcomes once the last frame is tracked, before the
// engine goes.
std::vector<FrameOutcome> trackSequence(const playback::RgbdSequenceFolder& sequence, int threads,
                                        const std::function<void(std::size_t done, std::size_t total)>& progress = {},
                                        const std::function<void(TarnOperator& engine, const std::vector<FrameOutcome>& outcomes)>&
                                            afterLastFrame = {},
                                        TrackingOptions options = {});

TrackingSummary summarise(const playback::RgbdSequenceFolder& sequence, const std::vector<FrameOutcome>& outcomes);

// One header line and one row per summary, fixed-width, locale-independent.
void printSummaryHeader(std::ostream& out, const std::string& caseTitle);
void printSummaryRow(std::ostream& out, const std::string& caseName, const TrackingSummary& summary);

} // namespace tracksequence
