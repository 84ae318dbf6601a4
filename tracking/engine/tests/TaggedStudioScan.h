#pragma once

// The generated studio with AprilTags printed on its far wall, scanned by
// the engine's per-frame step, which looks for the tags while it scans as the
// program does.

#include <filesystem>
#include <memory>

#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace taggedstudio {

enum class Tags { Control, ScaleBars };

// Generates 150 frames of the studio with those tags into `folder` and
// scans them; the rig holds the scan.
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
    for (const playback::FramePair& pair : sequence.pairs())
        rig->step(engine::processedFrame(sequence.loadColour(pair.colourIndex), sequence.loadDepth(pair.depthIndex)));
    return rig;
}

} // namespace taggedstudio
