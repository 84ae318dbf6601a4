// still-camera-drift [--scenes room,table-top,studio,corridor] [--starts 0,45,89]
//                    [--steps 30] [--seed 1] [--frames 90] [--threads 2] [--rederive]
//
// A camera that does not move, with noise-free images: one generated frame
// (640 x 480, depth rounded to millimetres) is stepped through the engine's
// per-frame step again and again. The first step makes a key frame of it;
// every later step aligns the same image, now as a frame, against that key
// frame. Any pose away from the start is drift made by the tracker itself.
// The camera stands at frames of the scene's generated path (a path of
// --frames frames, as track-matrix makes them). With --rederive the key frame
// is derived again from its stored depth and colour before the frames are
// aligned to it, as a key frame is after loading a scan or in
// post-processing.
//
// Per case (scene / path frame the camera stands at) it prints:
// - the mean offset of the coarse depth levels 2 to 5 from the rendered
//   depth, once as the frame's levels and once as the key frame's, over the
//   pixels whose block lies on one surface (the rendered depths under the
//   block within 20 mm of each other). Both sides halve their coarser
//   levels by the same rule from the same range-limited depth; a level that
//   comes out nearer on one side than on the other would pull the frame's
//   pose towards the scene;
// - the pose after the last step: translation (camera coordinates of the
//   first frame, mm; z along the optical axis) and rotation.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <TooN/so3.h>

#include "imaging/kernels/KeyFrameConversions.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

struct DriftOptions {
    std::vector<std::string> scenes = {"room", "table-top", "studio", "corridor"};
    std::vector<int> starts = {0, 45, 89};
    int steps = 30;
    std::uint64_t seed = 1;
    int frames = 90;
    bool rederive = false;
    int threads = 2;
};

constexpr int kFinestCompared = 2;
constexpr int kCoarsestCompared = 5;
// Blocks whose rendered depths spread wider than this straddle an edge: the
// two derivations treat edges by rules of their own, so they are left out.
constexpr double kOneSurfaceSpreadMm = 20.0;

struct MeanOffset {
    double sum = 0.0;
    long count = 0;
    double mean() const { return count > 0 ? sum / double(count) : 0.0; }
};

// The mean of (level value − mean rendered depth of the camera pixels under
// it), millimetres; `shift` is how many halvings lie between the camera
// image and the level.
MeanOffset offsetFromRendered(const CVD::Image<unsigned short>& level, const synthetic::DepthRender& rendered,
                              int shift)
{
    MeanOffset offset;
    const int side = 1 << shift;
    for (int y = 0; y < level.size().y; ++y)
        for (int x = 0; x < level.size().x; ++x) {
            const unsigned short value = level[CVD::ImageRef(x, y)];
            if (value == 0)
                continue;
            double sum = 0.0, nearest = 1e12, farthest = 0.0;
            bool covered = true;
            for (int j = 0; j < side && covered; ++j)
                for (int i = 0; i < side && covered; ++i) {
                    const float z = rendered.z[std::size_t(y * side + j) * std::size_t(rendered.size.x) +
                                               std::size_t(x * side + i)];
                    covered = z > 0.0f;
                    const double mm = double(z) * 1000.0;
                    sum += mm;
                    nearest = std::min(nearest, mm);
                    farthest = std::max(farthest, mm);
                }
            if (!covered || farthest - nearest > kOneSurfaceSpreadMm)
                continue;
            offset.sum += double(value) - sum / double(side * side);
            ++offset.count;
        }
    return offset;
}

CVD::Image<unsigned short> keyFrameDepth(const Quince& keyFrame, int level)
{
    const auto& packed = keyFrame.mPackedDgm[std::size_t(level)];
    CVD::Image<unsigned short> depth(packed.size());
    if (packed.size().x > 0)
        CVD::extractPackedDepth(packed, depth);
    return depth;
}

void runCase(const DriftOptions& options, synthetic::SceneKind kind, const std::string& name, int start)
{
    synthetic::SyntheticSequenceOptions sequence;
    sequence.scene = kind;
    sequence.seed = options.seed;
    sequence.frames = options.frames;
    sequence.noise = synthetic::NoiseLevel::None;
    sequence.threads = options.threads;
    const synthetic::SyntheticRenderer renderer(sequence);
    const auto colour = renderer.colourFrame(start);
    const auto depth = renderer.depthFrame(start);
    const synthetic::DepthRender rendered =
        renderer.renderDepth(renderer.path().cameraToWorld(renderer.frameTime(start)));

    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f),
                                options.threads);
    rig.step(engine::processedFrame(colour, depth));
    Quince& keyFrame = *rig.engine().sceneModel().mQuinces.front();
    if (options.rederive) {
        PyramidResources work;
        engine::rederiveKeyFrameImages(keyFrame, work, false, 1.0f);
    }
    std::ostringstream levels;
    char text[96];
    for (int level = kFinestCompared; level <= kCoarsestCompared; ++level) {
        const int shift = level - 1; // the camera image is level 1
        const MeanOffset asFrame =
            offsetFromRendered(rig.engine().pyramids.depthLevels[std::size_t(level)], rendered, shift);
        const MeanOffset asKeyFrame = offsetFromRendered(keyFrameDepth(keyFrame, level), rendered, shift);
        std::snprintf(text, sizeof text, "  %+7.3f %+7.3f", asFrame.mean(), asKeyFrame.mean());
        levels << text;
    }
    for (int step = 0; step < options.steps; ++step)
        rig.step(engine::processedFrame(colour, depth));
    const TooN::SE3<double> pose = engine::cameraToWorldMetres(rig.engine().currentPose);
    const TooN::Vector<3, double> t = pose.get_translation() * 1000.0;
    std::snprintf(text, sizeof text, "%-14s", (name + "/" + std::to_string(start)).c_str());
    std::printf("%s%s   %7.3f %7.3f %7.3f %7.3f %8.4f %4d\n", text, levels.str().c_str(), t[0], t[1], t[2],
                std::sqrt(t * t), TooN::norm(pose.get_rotation().ln()) * 180.0 / M_PI, rig.trackingStatus());
}

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find(',', begin), text.size());
        if (end > begin)
            items.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return items;
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

int usage(const std::string& message)
{
    std::cerr << "still-camera-drift: " << message << "\n"
              << "usage: still-camera-drift [--scenes LIST] [--starts LIST] [--steps N] [--seed N] [--frames N]\n"
              << "       [--threads N] [--rederive]\n"
              << "       (lists are comma-separated; starts are frames of the scene's camera path)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    DriftOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--rederive") {
            options.rederive = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage("missing value after " + std::string(arg));
        const std::string_view value = argv[++i];
        bool ok = true;
        if (arg == "--scenes") {
            options.scenes = splitList(value);
        } else if (arg == "--starts") {
            options.starts.clear();
            for (const std::string& item : splitList(value)) {
                int start = 0;
                ok = ok && parseNumber(std::string_view(item), start) && start >= 0;
                options.starts.push_back(start);
            }
        } else if (arg == "--steps") {
            ok = parseNumber(value, options.steps) && options.steps > 0;
        } else if (arg == "--seed") {
            ok = parseNumber(value, options.seed);
        } else if (arg == "--frames") {
            ok = parseNumber(value, options.frames) && options.frames > 0;
        } else if (arg == "--threads") {
            ok = parseNumber(value, options.threads) && options.threads > 0;
        } else {
            return usage("unknown option " + std::string(arg));
        }
        if (!ok)
            return usage("bad value for " + std::string(arg));
    }
    for (const int start : options.starts)
        if (start >= options.frames)
            return usage("a start lies beyond the path's " + std::to_string(options.frames) + " frames");
    std::vector<synthetic::SceneKind> kinds;
    for (const std::string& name : options.scenes) {
        const auto kind = synthetic::sceneKindFromName(name);
        if (!kind)
            return usage("unknown scene " + name);
        kinds.push_back(*kind);
    }
    std::printf("%-14s", "scene/start");
    for (int level = kFinestCompared; level <= kCoarsestCompared; ++level)
        std::printf("  L%d frame  L%d key", level, level);
    std::printf("   %7s %7s %7s %7s %8s %4s\n", "tx", "ty", "tz", "|t|", "rot", "st");
    std::printf("%-14s", "");
    for (int level = kFinestCompared; level <= kCoarsestCompared; ++level)
        std::printf("  %7s %7s", "mm", "mm");
    std::printf("   %7s %7s %7s %7s %8s\n", "mm", "mm", "mm", "mm", "deg");
    try {
        for (std::size_t s = 0; s < kinds.size(); ++s)
            for (const int start : options.starts)
                runCase(options, kinds[s], options.scenes[s], start);
    } catch (const std::exception& e) {
        std::cerr << "still-camera-drift: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
