// track-sequence SEQUENCE_DIR OUT.txt [--post-process [--reopen]]
//                [--depth-filter sparse|multi-scale] [--cloud-scene SCENE]
//                [--program-frames] [--scene-log] [--own-rows]
//
// Runs the engine's per-frame step (new model on the first frame, tracking,
// relocalisation after a loss) over a folder of the RGB-D sequence layout and
// writes the estimated trajectory in the form of groundtruth.txt ("timestamp
// tx ty tz qx qy qz qw", camera to world, metres) to OUT.txt, and the tracking
// status per frame ("timestamp status mode", status 0 lost or searching, 1
// good, 2 degraded) to OUT.txt with ".status" appended. The colour is
// registered onto the depth grid with the program's registration table (the
// cameras and depth-to-colour shift of intrinsics.txt); depth outside the
// colour camera's view keeps no colour (no intensity for the tracker).
// The summary of the run (losses,
// degraded frames, relocalisations, key frames, trajectory error when the
// folder has ground truth, the step's wall time) goes to standard output,
// followed by the key-frame count and the process's peak memory.
//
// With --post-process, after the last frame the post-processing driver runs
// on the scan (no control targets, colour levelling on) and the key frames'
// poses before and after it go to OUT.txt.keyframes-live and
// OUT.txt.keyframes, in the form of groundtruth.txt with the timestamp of the
// frame that made each key frame, so that any tool can score them. With
// --reopen the scan is saved to a scan file in memory and read back, as the
// gallery opens a stored scan, before it is optimised.
//
// --depth-filter runs a camera family's depth filter on every frame before
// the step, as its post-grab processing does (sparse: the RealSense
// family's sparse-depth removal; multi-scale: the outlier filter of the
// PrimeSense and R200 families), and prints the share of valid depth pixels
// it removed. --cloud-scene names the generated scene the sequence shows
// (room, table-top, studio, corridor): the scan's exported point cloud
// (every key frame's points, depth edges dropped, as the export writes them)
// is then scored by its distance to the scene's true surfaces, after
// tracking and again after post-processing, each cloud brought into the
// scene's frame through the true pose of the first key frame.
//
// --program-frames tracks the frames as the program gets them from the
// playback camera: the capture path hands on half the stream's size (320 x
// 240 of a 640 x 480 recording), halving depth and colour as it does, with
// the sensor properties of the camera the playback camera poses as (a
// D435). Without it the frames keep the recording's size and the rig's own
// sensor.
//
// --scene-log prints the engine's scene-log lines (why a frame was degraded,
// lost, refused, or not found again) to standard error, each after the index
// of the frame whose step wrote it.
//
// --own-rows runs the pose stage's pairs with B's system from its own rows,
// the benchmarks' yardstick, instead of the program's adjoint form: two runs
// give the key-frame lists to compare.

#include <algorithm>
#include <cmath>
#include <optional>
#include <filesystem>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include <TooN/so3.h>


#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include "bench/SequenceTracking.h"
#include "capture/PostGrabProcessor.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "core/NumberText.h"
#include "scene/io/PointExtraction.h"
#include "scene/io/PointExtractionLoops.h"
#include "scene/io/SceneExport.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "sensors/RealsenseProperties.h"
#include "tracking/align/CentralEstimation.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// x y z w of a rotation matrix.
void quaternion(const TooN::Matrix<3, 3, double>& r, double q[4])
{
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q[3] = 0.25 / s;
        q[0] = (r(2, 1) - r(1, 2)) * s;
        q[1] = (r(0, 2) - r(2, 0)) * s;
        q[2] = (r(1, 0) - r(0, 1)) * s;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2));
        q[3] = (r(2, 1) - r(1, 2)) / s;
        q[0] = 0.25 * s;
        q[1] = (r(0, 1) + r(1, 0)) / s;
        q[2] = (r(0, 2) + r(2, 0)) / s;
    } else if (r(1, 1) > r(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2));
        q[3] = (r(0, 2) - r(2, 0)) / s;
        q[0] = (r(0, 1) + r(1, 0)) / s;
        q[1] = 0.25 * s;
        q[2] = (r(1, 2) + r(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1));
        q[3] = (r(1, 0) - r(0, 1)) / s;
        q[0] = (r(0, 2) + r(2, 0)) / s;
        q[1] = (r(1, 2) + r(2, 1)) / s;
        q[2] = 0.25 * s;
    }
}

// Seconds to the microsecond whatever their size, as groundtruth.txt gives
// them: readers match frames by timestamp.
std::string timestampText(double seconds)
{
    return NumberText::fixed(seconds, 6);
}

void writePose(std::ostream& out, double timestamp, const TooN::SE3<double>& cameraToWorld)
{
    double q[4];
    quaternion(cameraToWorld.get_rotation().get_matrix(), q);
    const TooN::Vector<3, double> p = cameraToWorld.get_translation();
    out << timestampText(timestamp) << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << q[0] << ' ' << q[1] << ' ' << q[2] << ' '
        << q[3] << '\n';
}

// The key frames' poses (camera to world, metres), one line each with the
// timestamp of the frame that made it.
bool writeKeyFramePoses(const std::string& path, const Scene& scene, const std::vector<double>& timestamps)
{
    std::ofstream out(path);
    out << "# timestamp tx ty tz qx qy qz qw (key frames, camera to world, metres)\n" << std::setprecision(9);
    for (std::size_t k = 0; k < scene.mQuinces.size() && k < timestamps.size(); ++k)
        writePose(out, timestamps[k], engine::cameraToWorldMetres(scene.mQuinces[k]->mPose));
    return static_cast<bool>(out);
}

// The most memory the process has held, in whole megabytes (kernel's count).
long peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;  // ru_maxrss is in kilobytes on Linux
}

// How a camera family's processing filters each frame's depth, with the
// count of valid pixels before and after.
class FrameDepthFilter {
public:
    explicit FrameDepthFilter(std::string name) : name_(std::move(name)) {}

    bool known() const { return name_ == "sparse" || name_ == "multi-scale"; }

    void operator()(CVD::Image<unsigned short>& depth)
    {
        valid_before_ += validPixels(depth);
        CVD::SubImage<unsigned short> view = depth;
        if (name_ == "sparse")
            removeSparseDepthForSensor(view, pyramids_, nullptr, 2, &pool_);
        else
            filterDepthForSensor(view, pyramids_, nullptr, 2, &pool_);
        valid_after_ += validPixels(depth);
        ++frames_;
    }

    void report(std::ostream& out) const
    {
        const double removed = static_cast<double>(valid_before_ - valid_after_);
        out << "depth filter " << name_ << ": " << NumberText::fixed(removed / std::max<long long>(1, frames_), 1)
            << " valid pixels removed per frame, "
            << NumberText::fixed(100.0 * removed / std::max<long long>(1, valid_before_), 3) << " % of the valid"
            << std::endl;
    }

private:
    static long long validPixels(const CVD::Image<unsigned short>& depth)
    {
        return std::count_if(depth.data(), depth.data() + std::size_t(depth.size().x) * depth.size().y,
                             [](unsigned short d) { return d != 0; });
    }

    std::string name_;
    DepthFilterPyramids pyramids_;
    ThreadPool pool_{2};
    long long valid_before_ = 0, valid_after_ = 0, frames_ = 0;
};

// The distances of the scan's exported points to the scene's true surfaces,
// the cloud brought into the scene's frame through its first key frame,
// whose true pose is known and which post-processing holds where it is.
void reportCloudAccuracy(std::ostream& out, const char* stage, const Scene& scene, const std::vector<double>& timestamps,
                         const playback::RgbdSequenceFolder& sequence, synthetic::SceneKind kind)
{
    const std::optional<TooN::SE3<double>> firstTruth =
        scene.mQuinces.empty() || timestamps.empty() ? std::nullopt : sequence.poseAt(timestamps.front());
    if (!firstTruth) {
        out << "cloud " << stage << ": no key frame with ground truth to place the cloud" << std::endl;
        return;
    }
    const TooN::SE3<double> toTruth =
        *firstTruth * engine::cameraToWorldMetres(scene.mQuinces.front()->mPose).inverse();
    const synthetic::SyntheticScene truth(kind);
    PointExtractionSettings settings;  // scan coordinates, millimetres, as the export's defaults
    PointExtractor extractor(settings);
    std::vector<double> distances;
    std::size_t points = 0;
    for (const ExportFrame& frame : exportFramesOfScene(scene))
        extractor.forEachPoint(frame, PointSpace::Output, [&](const double (&p)[3], auto&&...) {
            // Every 16th point: the distances of a sample tell the shape of the whole.
            if (points++ % 16 != 0)
                return;
            const TooN::Vector<3, double> world = toTruth * (0.001 * TooN::makeVector(p[0], p[1], p[2]));
            distances.push_back(1000.0 * truth.distanceToSurface(world));
        });
    if (distances.empty()) {
        out << "cloud " << stage << ": no points" << std::endl;
        return;
    }
    std::sort(distances.begin(), distances.end());
    const auto share = [&](double limit) {
        return 100.0 * double(std::upper_bound(distances.begin(), distances.end(), limit) - distances.begin()) /
               double(distances.size());
    };
    const auto at = [&](double q) { return distances[std::min(distances.size() - 1, std::size_t(q * distances.size()))]; };
    out << "cloud " << stage << ": " << points << " points, distance to the surfaces median "
        << NumberText::fixed(at(0.5), 2) << " mm, 90 % " << NumberText::fixed(at(0.9), 2) << " mm, 99 % "
        << NumberText::fixed(at(0.99), 2) << " mm; within 5 mm " << NumberText::fixed(share(5.0), 2)
        << " %, beyond 20 mm " << NumberText::fixed(100.0 - share(20.0), 3) << " %" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    bool postProcess = false, reopen = false, programFrames = false, sceneLog = false, ownRows = false;
    std::string filterName, cloudSceneName;
    bool usage = argc < 3;
    for (int i = 3; i < argc && !usage; ++i) {
        const std::string a = argv[i];
        if (a == "--post-process")
            postProcess = true;
        else if (a == "--reopen")
            reopen = true;
        else if (a == "--depth-filter" && i + 1 < argc)
            filterName = argv[++i];
        else if (a == "--cloud-scene" && i + 1 < argc)
            cloudSceneName = argv[++i];
        else if (a == "--program-frames")
            programFrames = true;
        else if (a == "--scene-log")
            sceneLog = true;
        else if (a == "--own-rows")
            ownRows = true;
        else
            usage = true;
    }
    const std::optional<synthetic::SceneKind> cloudScene =
        cloudSceneName.empty() ? std::nullopt : synthetic::sceneKindFromName(cloudSceneName);
    std::optional<FrameDepthFilter> depthFilter;
    if (!filterName.empty())
        depthFilter.emplace(filterName);
    usage = usage || (reopen && !postProcess) || (depthFilter && !depthFilter->known()) ||
            (!cloudSceneName.empty() && !cloudScene);
    if (usage) {
        std::cerr << "usage: track-sequence SEQUENCE_DIR OUT.txt [--post-process [--reopen]] "
                     "[--depth-filter sparse|multi-scale] [--cloud-scene room|table-top|studio|corridor] "
                     "[--program-frames] [--scene-log] [--own-rows]"
                  << std::endl;
        return 2;
    }
    if (ownRows)
        rgbdAlign::helpers::setPairedSecondSystem(rgbdAlign::helpers::PairedSecondSystem::OwnRows);
    try {
        const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(argv[1]);
        std::ofstream trajectory(argv[2]);
        std::ofstream status(std::string(argv[2]) + ".status");
        if (!trajectory || !status) {
            std::cerr << "track-sequence: cannot write " << argv[2] << std::endl;
            return 1;
        }
        trajectory << "# timestamp tx ty tz qx qy qz qw (camera to world, metres)\n" << std::setprecision(9);
        status << "# timestamp status mode\n" << std::setprecision(9);
        std::cerr << "track-sequence: tracking " << sequence.pairs().size() << " frames" << std::endl;
        const std::string out = argv[2];
        const auto afterLastFrame = [&](TarnOperator& engine, const std::vector<tracksequence::FrameOutcome>& done) {
            // The frames that made key frames, in the key frames' order.
            std::vector<double> keyFrameTimestamps;
            for (std::size_t i = 0; i < done.size(); ++i)
                if (i == 0 || done[i].keyFrameMade)
                    keyFrameTimestamps.push_back(done[i].timestamp);
            Scene* scene = engine::sceneOf(engine.scene());
            if (keyFrameTimestamps.size() != scene->mQuinces.size())
                std::cerr << "track-sequence: " << scene->mQuinces.size() << " key frames but "
                          << keyFrameTimestamps.size() << " frames made one; the lists pair them in order"
                          << std::endl;
            if (!writeKeyFramePoses(out + ".keyframes-live", *scene, keyFrameTimestamps))
                throw std::runtime_error("cannot write " + out + ".keyframes-live");
            if (cloudScene)
                reportCloudAccuracy(std::cout, "after tracking", *scene, keyFrameTimestamps, sequence, *cloudScene);
            if (!postProcess)
                return;
            if (reopen) {
                std::stringstream file;
                serializeScene(*scene, &file, "", SerializeHv);
                if (!engine.loadScene(file, nullptr, nullptr, nullptr, nullptr, -1))
                    throw std::runtime_error("the saved scan did not load: " + lastSceneReadError());
                scene = engine::sceneOf(engine.scene());
                std::cerr << "track-sequence: reopened a scan of " << file.str().size() << " bytes" << std::endl;
                if (!writeKeyFramePoses(out + ".keyframes-reopened", *scene, keyFrameTimestamps))
                    throw std::runtime_error("cannot write " + out + ".keyframes-reopened");
            }
            // What the program's start-up installs for the point stages.
            installKeyFrameWarp();
            engine::installKeyFrameRederivation();
            installDenseAlignmentTerm();
            const auto start = std::chrono::steady_clock::now();
            const bool processed =
                engine.postProcessScene(4, false, false, false, true, 0, false, false, nullptr, nullptr);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cerr << "track-sequence: post-processing of " << scene->mQuinces.size() << " key frames "
                      << (processed ? "done" : "failed") << " in " << seconds << " s" << std::endl;
            if (!processed)
                throw std::runtime_error("post-processing failed");
            if (!writeKeyFramePoses(out + ".keyframes", *scene, keyFrameTimestamps))
                throw std::runtime_error("cannot write " + out + ".keyframes");
            if (cloudScene)
                reportCloudAccuracy(std::cout, "after post-processing", *scene, keyFrameTimestamps, sequence,
                                    *cloudScene);
        };
        tracksequence::TrackingOptions options;
        if (programFrames) {
            options.halfSizeFrames = true;
            options.sensor = std::make_unique<RealsenseD435Properties>();
        }
        if (depthFilter)
            options.depthFilter = [&depthFilter](CVD::Image<unsigned short>& depth) { (*depthFilter)(depth); };
        // The step of frame `stepping` writes the lines that follow its index.
        std::size_t stepping = 0;
        if (sceneLog)
            engine::installSceneLogSink(
                [&stepping](const std::string& line) { std::cerr << "frame " << stepping << ": " << line << '\n'; });
        const auto outcomes = tracksequence::trackSequence(
            sequence, 2,
            [&stepping](std::size_t done, std::size_t total) {
                stepping = done;
                if (done % 50 == 0)
                    std::cerr << "track-sequence: " << done << " / " << total << " frames" << std::endl;
            },
            postProcess || cloudScene
                ? afterLastFrame
                : std::function<void(TarnOperator&, const std::vector<tracksequence::FrameOutcome>&)>(),
            std::move(options));
        engine::installSceneLogSink({});
        for (const tracksequence::FrameOutcome& o : outcomes)
            writePose(trajectory, o.timestamp, o.cameraToWorld);
        for (const tracksequence::FrameOutcome& o : outcomes)
            status << timestampText(o.timestamp) << ' ' << o.status << ' ' << o.mode << '\n';
        const tracksequence::TrackingSummary summary = tracksequence::summarise(sequence, outcomes);
        tracksequence::printSummaryHeader(std::cout, "sequence");
        tracksequence::printSummaryRow(std::cout, std::filesystem::path(argv[1]).filename().string(), summary);
        // What a long scan costs: the tracker's memory grows with its key frames.
        std::cout << "key frames: " << summary.keyFrames << "\npeak memory: " << peakResidentMegabytes() << " MB"
                  << std::endl;
        if (depthFilter)
            depthFilter->report(std::cout);
        const std::size_t done = outcomes.size();
        std::cerr << "track-sequence: " << done << " frames tracked" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "track-sequence: " << e.what() << std::endl;
        return 1;
    }
}
