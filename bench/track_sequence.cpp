// track-sequence SEQUENCE_DIR OUT.txt [--post-process [--reopen]]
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

#include <cmath>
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
#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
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

void writePose(std::ostream& out, double timestamp, const TooN::SE3<double>& cameraToWorld)
{
    double q[4];
    quaternion(cameraToWorld.get_rotation().get_matrix(), q);
    const TooN::Vector<3, double> p = cameraToWorld.get_translation();
    out << timestamp << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << q[0] << ' ' << q[1] << ' ' << q[2] << ' '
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

} // namespace

int main(int argc, char** argv)
{
    const bool postProcess = argc >= 4 && std::string(argv[3]) == "--post-process";
    const bool reopen = postProcess && argc == 5 && std::string(argv[4]) == "--reopen";
    if (argc != 3 && !(postProcess && (argc == 4 || reopen))) {
        std::cerr << "usage: track-sequence SEQUENCE_DIR OUT.txt [--post-process [--reopen]]" << std::endl;
        return 2;
    }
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
        };
        const auto outcomes = tracksequence::trackSequence(
            sequence, 2,
            [](std::size_t done, std::size_t total) {
                if (done % 50 == 0)
                    std::cerr << "track-sequence: " << done << " / " << total << " frames" << std::endl;
            },
            postProcess ? afterLastFrame
                        : std::function<void(TarnOperator&, const std::vector<tracksequence::FrameOutcome>&)>());
        for (const tracksequence::FrameOutcome& o : outcomes)
            writePose(trajectory, o.timestamp, o.cameraToWorld);
        for (const tracksequence::FrameOutcome& o : outcomes)
            status << o.timestamp << ' ' << o.status << ' ' << o.mode << '\n';
        const tracksequence::TrackingSummary summary = tracksequence::summarise(sequence, outcomes);
        tracksequence::printSummaryHeader(std::cout, "sequence");
        tracksequence::printSummaryRow(std::cout, std::filesystem::path(argv[1]).filename().string(), summary);
        // What a long scan costs: the tracker's memory grows with its key frames.
        std::cout << "key frames: " << summary.keyFrames << "\npeak memory: " << peakResidentMegabytes() << " MB"
                  << std::endl;
        const std::size_t done = outcomes.size();
        std::cerr << "track-sequence: " << done << " frames tracked" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "track-sequence: " << e.what() << std::endl;
        return 1;
    }
}
