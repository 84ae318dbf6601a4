// scan-preview SCENE FRAMES [STRIDE] [SECONDS] [ahead|both-walls]
//
// What a live scan of a synthetic sequence would make of it, without the
// interface: the sequence SCENE of FRAMES frames (as make-synthetic-sequence
// makes it for the playback camera, realistic noise, seed 1, the corridor's
// view as the last argument says) is played as the playback camera plays it,
// forth and back, for SECONDS seconds (default 5) through the engine's per-frame step
// with a D435's depth cut and thresholds, every STRIDE-th frame only
// (default 1), as a slow machine skips frames. Prints per sequence frame the
// share of depth beyond the cut, then per processed frame the tracking status
// and key-frame count, and a summary line.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "drivers/playback/PlaybackOrder.h"
#include "sensors/RealsenseProperties.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/LiveTrackingRig.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: scan-preview SCENE FRAMES [STRIDE] [SECONDS] [ahead|both-walls]\n");
        return 2;
    }
    try {
        const auto kind = synthetic::sceneKindFromName(argv[1]);
        if (!kind) {
            std::fprintf(stderr, "scan-preview: unknown scene %s\n", argv[1]);
            return 2;
        }
        const int frames = std::atoi(argv[2]);
        const int stride = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
        // Read in the C form whatever the locale: "2.5" is two and a half
        // seconds under a German locale too.
        double seconds = 5.0;
        if (argc > 4) {
            const std::string text = argv[4];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0.0)) {
                std::fprintf(stderr, "scan-preview: SECONDS must be a positive number such as 2.5, not %s\n", argv[4]);
                return 2;
            }
        }
        const bool bothWalls = argc > 5 && std::string(argv[5]) == "both-walls";
        const RealsenseD435Properties d435;
        const float cut = float(d435.maxFusedDepthMm()) / 1000.0f;

        // The playback camera's depth stream: the share beyond the cut.
        synthetic::SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
        options.scene = *kind;
        options.frames = frames;
        options.noise = synthetic::NoiseLevel::Realistic;
        if (bothWalls)
            options.corridorView = synthetic::CorridorView::BothWalls;
        const synthetic::SyntheticRenderer depthStream(options);
        double worstBeyond = 0.0, sumBeyond = 0.0;
        for (int i = 0; i < frames; ++i) {
            const synthetic::DepthRender r = depthStream.renderDepth(depthStream.path().cameraToWorld(depthStream.frameTime(i)));
            std::size_t beyond = 0;
            for (float z : r.z)
                beyond += z == 0.0f || z > cut;
            const double share = double(beyond) / double(r.z.size());
            worstBeyond = std::max(worstBeyond, share);
            sumBeyond += share;
        }

        // The engine sees the depth registered to the colour camera, at half
        // the colour size.
        options.colour = {CVD::ImageRef(640, 360), CameraIntrinsics(455.0f, 455.0f, 319.75f, 179.75f)};
        options.depth = options.colour;
        options.depthToColour = TooN::SE3<double>();
        const synthetic::SyntheticRenderer renderer(options);
        engine::LiveTrackingRig rig(options.depth.size, options.depth.intrinsics, 2,
                                    std::make_unique<RealsenseD435Properties>());
        // The engine's own account of losses and new key frames.
        engine::installSceneLogSink([](const std::string& line) { std::printf("  %s\n", line.c_str()); });
        const int steps = int(seconds * options.frameRate) / stride;
        std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colour{std::size_t(frames)};
        std::vector<CVD::Image<unsigned short>> depth{std::size_t(frames)};
        int losses = 0, worstFrame = -1;
        float worstInvalid = 0.0f;
        std::vector<double> frameTimes;
        for (int i = 0; i < frames; ++i)
            frameTimes.push_back(renderer.frameTime(i));
        const playback::PlaybackOrder order(frameTimes, 1.0 / options.frameRate);
        for (int s = 0; s < steps; ++s) {
            const int i = int(order.frameAt(std::uint64_t(s) * std::uint64_t(stride)));
            if (colour[std::size_t(i)].size().x == 0) {
                colour[std::size_t(i)] = renderer.colourFrame(i);
                depth[std::size_t(i)] = renderer.depthFrame(i);
            }
            rig.step(engine::processedFrame(colour[std::size_t(i)], depth[std::size_t(i)]));
            const float invalid = rig.lastStats().invalidDepthFraction;
            if (invalid > worstInvalid) {
                worstInvalid = invalid;
                worstFrame = i;
            }
            losses += rig.trackingStatus() == 0 && s > 0;
            std::printf("step %3d frame %3d status %d key frames %d missing depth %.3f\n", s, i, rig.trackingStatus(),
                        rig.engine().numQuinces(), invalid);
        }
        std::printf("period %.2f s, sweep size %.3f\n", renderer.path().period(), renderer.path().sweepSize());
        std::printf("summary: beyond %.2f m mean %.3f worst %.3f; stride %d: %d steps, key frames %d, "
                    "lost steps %d, most missing depth %.3f (frame %d)\n",
                    cut, sumBeyond / frames, worstBeyond, stride, steps, rig.engine().numQuinces(), losses,
                    worstInvalid, worstFrame);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scan-preview: %s\n", e.what());
        return 1;
    }
}
