#pragma once

// The generated studio with AprilTags printed on its far wall, scanned by
// the engine's per-frame step, which looks for the tags while it scans as the
// program does.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace taggedstudio {

enum class Tags { Control, ScaleBars };

// Generates 150 frames of the studio with those tags into `folder` and
// scans them at the sequence's frame rate, as the camera delivers them; the
// rig holds the scan.
//
// The pacing matters: the engine hands a frame to its tag detector only while
// the detector is idle, and the detector rests after every job, so the
// sightings a scan collects follow its duration, not its frame count. Fed as
// fast as a quick machine tracks, the 150 frames took about a second and left
// the later key frames without a single detection.
inline std::unique_ptr<engine::LiveTrackingRig> scanTaggedStudio(const std::filesystem::path& folder, Tags tags)
{
    synthetic::SyntheticSequenceOptions options;
    options.scene = synthetic::SceneKind::Studio;
    options.frames = 150;
    options.noise = synthetic::NoiseLevel::Realistic;
    options.aprilTags = tags == Tags::Control;
    options.scaleBarTags = tags == Tags::ScaleBars;
    options.threads = 3;
    synthetic::generateSyntheticSequence(folder, options);

    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(folder);
    auto rig = std::make_unique<engine::LiveTrackingRig>(sequence.depth.size, sequence.depth.intrinsics, 2);
    const std::int32_t detectionSize[2] = {800, 600};
    rig->engine().setAprilTagScanning(true, detectionSize);
    const auto frameInterval = std::chrono::duration<double>(1.0 / sequence.frameRate);
    const auto start = std::chrono::steady_clock::now();
    int frame = 0;
    for (const playback::FramePair& pair : sequence.pairs()) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  frameInterval * frame++));
        rig->step(engine::processedFrame(sequence.loadColour(pair.colourIndex), sequence.loadDepth(pair.depthIndex)));
    }
    return rig;
}

} // namespace taggedstudio
