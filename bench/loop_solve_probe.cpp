// loop-solve-probe SEQUENCE_DIR [--skip-driver] [--unequalised] [--colour-gain G]
//                  [--pair-term both|photometric|geometric]
//
// Where the post-processing's coarse solve leaves a tracked scan's key frames,
// and why: tracks the folder as track-sequence does, then, on the same key
// frames and the same optimisation edges as the driver's pose stage,
//  - runs the coarse solve (dense pair terms only, 5 steps per level) from the
//    live poses and from the ground-truth poses, printing after each level the
//    key frames' position and rotation errors, the trajectory error (rigid
//    fit, as the loop yardstick scores) and every edge's relative-pose error;
//  - a variant with 20 steps at the finest level (level 1: the key frames
//    number their levels from the camera's own size, and build no level 0),
//    to tell an unconverged solve from a biased optimum;
//  - the optimum of every pair's dense term alone per level: both key frames
//    start at their true poses, the earlier one held, the later one solved
//    for 15 steps against that pair only;
//  - last (unless --skip-driver) the driver itself from the live poses, to
//    check that the replayed solve is the driver's.
// --pair-term photometric|geometric keeps only that part of every dense
// term's normal equations in the solves and the pair optima (each pass then
// runs on its own, not made along with its pair's other pass), to tell which
// part holds an optimum off the truth; the pair optima also print how the
// photometric part's normal equations compare with the geometric part's
// (ratio of the traces of the translation and of the rotation blocks, the
// pair's last step), whichever part is kept. The driver still runs the
// program's own term, so with one part kept its poses differ from the
// replayed solve's.
// --unequalised tracks with a sensor whose grey images are not
// histogram-equalised per frame (the rig's sensor equalises them). On the
// generated scenes, which render dark, the alignment's brightness rule then
// drops the photometric part of every term: the run shows the geometric part
// alone. --colour-gain G multiplies the recorded colour by G first (saturating),
// which brings such a scene into the brightness rule's range without
// equalisation.
// Ground truth is put into the scene's frame through the first key frame (the
// one the solve holds), so errors are those of the held frame's world.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <TooN/so3.h>

#include "bench/PairTermSelection.h"
#include "bench/SequenceTracking.h"
#include "core/NumberText.h"  // figures with a decimal point whatever the locale
#include "core/globals/GSGlobals.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/PoseSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/optimisation/PoseGraphSolve.h"
#include "sensors/RealsenseProperties.h"
#include "testsupport/synthetic/TrajectoryError.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace {

using Poses = std::vector<TooN::SIM3<double>>; // world to camera, millimetres

TooN::SIM3<double> worldToCameraMm(const TooN::SE3<double>& cameraToWorldMetres)
{
    const TooN::SE3<double> inverse = cameraToWorldMetres.inverse();
    return TooN::SIM3<double>(inverse.get_rotation(), inverse.get_translation() * 1000.0, 1.0);
}

double degrees(const TooN::SO3<double>& r) { return TooN::norm(r.ln()) * 180.0 / M_PI; }

// Camera-centre distance (mm) and rotation angle (degrees) between two poses.
std::pair<double, double> poseDifference(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    const TooN::SIM3<double> ai = a.inverse(), bi = b.inverse();
    return {TooN::norm(ai.get_translation() - bi.get_translation()),
            degrees(a.get_rotation() * b.get_rotation().inverse())};
}

double ateMm(const Poses& estimate, const Poses& truth)
{
    std::vector<TooN::SE3<double>> e, t;
    for (std::size_t k = 0; k < estimate.size(); ++k) {
        e.push_back(engine::cameraToWorldMetres(estimate[k]));
        t.push_back(engine::cameraToWorldMetres(truth[k]));
    }
    return 1000.0 * synthetic::absoluteTrajectoryError(e, t).rms;
}

struct Edge {
    int a = 0, b = 0;
};

class Probe {
public:
    Probe(Scene& scene, Poses truth) : scene_(scene), truth_(std::move(truth))
    {
        for (const Quince* q : scene.mQuinces)
            live_.push_back(q->mPose);
    }

    // The driver's edges: the tracking graph (connected here), plus every
    // overlapping pair.
    void prepareEdges()
    {
        BufferAllocator& allocator = *GSGlobals::instance().defaultBufferAllocator();
        for (Quince* q : scene_.mQuinces)
            if (q->mNormalPyramid[1].size() == q->mDepth.size())
                q->unpackPyramidLevels();
            else
                q->computeNormalPyramid(q->mSourceCameraHelper, 1, true, allocator, nullptr);
        scene_.resetOptimizationPoses(true);
        std::printf("tracking graph connected: %s\n", scene_.isKeyFrameGraphConnected(0) ? "yes" : "NO");
        std::vector<std::int32_t> all;
        for (std::size_t k = 0; k < scene_.mQuinces.size(); ++k)
            all.push_back(static_cast<std::int32_t>(k));
        KeyFrameGroup(all, scene_).linkOverlappingKeyFrames(scene_, allocator);
        for (std::size_t i = 0; i < scene_.mQuinces.size(); ++i)
            for (std::size_t j = i + 1; j < scene_.mQuinces.size(); ++j)
                if (lists(i, j) || lists(j, i))
                    edges_.push_back({static_cast<int>(i), static_cast<int>(j)});
        std::printf("optimisation edges:");
        for (const Edge& e : edges_)
            std::printf(" %d-%d", e.a, e.b);
        std::printf("\n");
        for (const Quince* q : scene_.mQuinces)
            savedNeighbours_.push_back(q->optimizationState().neighbours);
    }

    const Poses& live() const { return live_; }
    const Poses& truth() const { return truth_; }

    // The coarse solve as the driver runs it (mode 4, dense terms only, the
    // first key frame held), printing the state after each level.
    Poses solve(const std::string& title, const Poses& start, const std::vector<std::pair<int, int>>& levelSteps)
    {
        std::printf("\n== %s\n", title.c_str());
        setPoses(start);
        report("start", current());
        for (const auto& [level, steps] : levelSteps) {
            solveLevel(level, steps);
            report("level " + std::to_string(level) + " x" + std::to_string(steps), current());
        }
        return current();
    }

    // Each edge's dense term alone: both at the truth, the earlier one held.
    void pairOptima(const std::vector<int>& levels, int steps)
    {
        std::printf("\n== pair optima (later key frame's relative-pose error, mm / deg; %d steps from the truth)\n",
                    steps);
        std::printf("%-8s", "pair");
        for (int level : levels)
            std::printf("   level %-30d", level);  // as wide as a pair's cell
        std::printf("\n");
        for (const Edge& e : edges_) {
            std::printf("%d-%-6d", e.a, e.b);
            for (int level : levels) {
                isolate(e);
                setPoses(truth_);
                solveLevel(level, steps);
                const auto [mm, deg] = relativeError(current(), e);
                std::printf("   %6s mm %6s d (p/g %5s %5s)", NumberText::fixed(mm, 3).c_str(),
                            NumberText::fixed(deg, 4).c_str(), NumberText::fixed(pairterm::lastPartRatio(0), 2).c_str(),
                            NumberText::fixed(pairterm::lastPartRatio(1), 2).c_str());
                restoreGraph();
            }
            std::printf("\n");
        }
    }

    void report(const std::string& stage, const Poses& poses) const
    {
        std::printf("%-14s ATE %6s mm | key frames (mm/deg):", stage.c_str(),
                    NumberText::fixed(ateMm(poses, truth_), 3).c_str());
        for (std::size_t k = 0; k < poses.size(); ++k) {
            const auto [mm, deg] = poseDifference(poses[k], truth_[k]);
            std::printf(" %s/%s", NumberText::fixed(mm, 3).c_str(), NumberText::fixed(deg, 4).c_str());
        }
        std::printf(" | edges:");
        for (const Edge& e : edges_) {
            const auto [mm, deg] = relativeError(poses, e);
            std::printf(" %d-%d %s/%s", e.a, e.b, NumberText::fixed(mm, 3).c_str(), NumberText::fixed(deg, 4).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    Poses current() const
    {
        Poses poses;
        for (const Quince* q : scene_.mQuinces)
            poses.push_back(q->mPose);
        return poses;
    }

    void setPoses(const Poses& poses)
    {
        for (std::size_t k = 0; k < poses.size(); ++k) {
            Quince& q = *scene_.mQuinces[k];
            q.setPose(poses[k]);
            q.setInversePose(poses[k].inverse());
            q.optimizationState().pose = poses[k];
            q.optimizationState().referencePose = poses[k];
        }
    }

private:
    bool lists(std::size_t i, std::size_t j) const
    {
        for (const auto& [partner, weight] : scene_.mQuinces[i]->optimizationState().neighbours)
            if (partner == scene_.mQuinces[j])
                return true;
        return false;
    }

    void solveLevel(int level, int steps)
    {
        PoseGraphInputs inputs;
        inputs.controlTargetMode = 4;
        inputs.denseLevel = level;
        std::vector<PoseState> results;
        if (!scene_.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, false, true, false, nullptr, steps,
                                      &results))
            std::printf("  (level %d: the solve stopped early)\n", level);
        // Adopted as the driver adopts them.
        for (Quince* q : scene_.mQuinces) {
            q->setPose(q->optimizationState().pose);
            q->setInversePose(q->mPose.inverse());
        }
    }

    // Error of b's pose relative to a's against the truth's.
    std::pair<double, double> relativeError(const Poses& poses, const Edge& e) const
    {
        const TooN::SIM3<double> estimate = poses[static_cast<std::size_t>(e.b)] *
                                            poses[static_cast<std::size_t>(e.a)].inverse();
        const TooN::SIM3<double> truth = truth_[static_cast<std::size_t>(e.b)] *
                                         truth_[static_cast<std::size_t>(e.a)].inverse();
        // b's camera centre in a's frame, and the turn between the two.
        const TooN::Vector<3> ce = estimate.inverse().get_translation(), ct = truth.inverse().get_translation();
        return {TooN::norm(ce - ct), degrees(estimate.get_rotation() * truth.get_rotation().inverse())};
    }

    void isolate(const Edge& e)
    {
        for (std::size_t k = 0; k < scene_.mQuinces.size(); ++k) {
            Quince& q = *scene_.mQuinces[k];
            q.optimizationState().neighbours.clear();
            q.mFixed = static_cast<int>(k) != e.b;
        }
        scene_.mQuinces[static_cast<std::size_t>(e.b)]->optimizationState().insertNeighbour(
            scene_.mQuinces[static_cast<std::size_t>(e.a)], 1.0f);
    }

    void restoreGraph()
    {
        for (std::size_t k = 0; k < scene_.mQuinces.size(); ++k) {
            scene_.mQuinces[k]->optimizationState().neighbours = savedNeighbours_[k];
            scene_.mQuinces[k]->mFixed = false;
        }
    }

    Scene& scene_;
    Poses live_, truth_;
    std::vector<Edge> edges_;
    std::vector<std::vector<std::pair<Quince*, float>>> savedNeighbours_;
};

// The truth in the scene's frame: the first key frame's true pose is its live one.
Poses truthInSceneFrame(const Poses& live, const std::vector<TooN::SE3<double>>& truthCameraToWorld)
{
    const TooN::SE3<double> toScene = engine::cameraToWorldMetres(live[0]) * truthCameraToWorld[0].inverse();
    Poses truth;
    for (const TooN::SE3<double>& t : truthCameraToWorld)
        truth.push_back(worldToCameraMm(toScene * t));
    return truth;
}

void probe(TarnOperator& engine, const playback::RgbdSequenceFolder& sequence,
           const std::vector<tracksequence::FrameOutcome>& done, bool runDriver, pairterm::Part term)
{
    Scene& scene = *engine::sceneOf(engine.scene());
    std::vector<TooN::SE3<double>> truthCameraToWorld;
    std::printf("key frames: %zu (frames", scene.mQuinces.size());
    Poses live;
    for (std::size_t i = 0; i < done.size(); ++i)
        if (i == 0 || done[i].keyFrameMade) {
            const auto truth = sequence.poseAt(done[i].timestamp);
            if (!truth)
                throw std::runtime_error("no ground truth for a key frame");
            truthCameraToWorld.push_back(*truth);
            std::printf(" %zu", i);
            // The key frame's pose against the frame's tracked pose: the
            // key frame must hold the frame that made it.
            live.push_back(worldToCameraMm(done[i].cameraToWorld));
        }
    std::printf(")\n");
    if (truthCameraToWorld.size() != scene.mQuinces.size())
        throw std::runtime_error("key frames and the frames that made them differ in number");
    for (std::size_t k = 0; k < live.size(); ++k) {
        const auto [mm, deg] = poseDifference(live[k], scene.mQuinces[k]->mPose);
        std::printf("key frame %zu: its pose vs its frame's tracked pose %s mm %s deg; mAppendStartIndex %d\n", k,
                    NumberText::fixed(mm, 4).c_str(), NumberText::fixed(deg, 5).c_str(), scene.mAppendStartIndex);
    }
    const Quince& first = *scene.mQuinces[0];
    std::printf("key frame 0's levels (packed depth / unpacked depth / grey):");
    for (int l = 0; l < 5; ++l)
        std::printf(" %d: %dx%d %dx%d %dx%d;", l, first.mPackedDgm[l].size().x, first.mPackedDgm[l].size().y,
                    first.mDepthPyramid[l].size().x, first.mDepthPyramid[l].size().y,
                    first.mIntensityPyramid[l].size().x, first.mIntensityPyramid[l].size().y);
    std::printf("\n");
    installKeyFrameWarp();
    engine::installKeyFrameRederivation();
    installDenseAlignmentTerm();
    pairterm::install(term);
    // As the driver does first: key frames made while tracking from frames
    // larger than about 320 x 240 keep their pyramids from half the camera
    // size only, and the finest level of the coarse solve is the camera's own.
    PyramidResources work;
    std::printf("key frames given their camera-size level: %d\n",
                engine::rederiveKeyFramesWithoutPyramids(scene, work));

    Poses keyFramePoses;
    for (const Quince* q : scene.mQuinces)
        keyFramePoses.push_back(q->mPose);
    Probe probe(scene, truthInSceneFrame(keyFramePoses, truthCameraToWorld));
    probe.prepareEdges();
    const std::vector<std::pair<int, int>> decided = {{3, 5}, {2, 5}, {1, 5}};
    const Poses fromLive = probe.solve("from the live poses, levels 3, 2, 1 x 5 (the driver's solve)", probe.live(),
                                       decided);
    probe.solve("from the live poses, levels 3, 2 x 5, 1 x 20", probe.live(), {{3, 5}, {2, 5}, {1, 20}});
    probe.solve("from the truth, levels 3, 2, 1 x 5", probe.truth(), decided);
    probe.pairOptima({3, 2, 1}, 15);

    if (!runDriver)
        return;
    // The driver runs the program's own dense term.
    installDenseAlignmentTerm();
    probe.setPoses(probe.live());
    if (!engine.postProcessScene(4, false, false, false, true, 0, false, false, nullptr, nullptr))
        throw std::runtime_error("post-processing failed");
    double worst = 0.0;
    const Poses driven = probe.current();
    for (std::size_t k = 0; k < driven.size(); ++k)
        worst = std::max(worst, poseDifference(driven[k], fromLive[k]).first);
    std::printf("\n");
    probe.report("driver", driven);
    std::printf("driver vs the replayed solve: at most %s mm apart\n", NumberText::fixed(worst, 6).c_str());
}

// The rig's sensor, its grey images taken as they come.
class UnequalisedSensor : public RealsenseD415Properties {
public:
    bool equaliseIntensity() const override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    bool runDriver = true;
    pairterm::Part term = pairterm::Part::Both;
    tracksequence::TrackingOptions options;
    bool understood = argc >= 2;
    for (int i = 2; i < argc && understood; ++i) {
        const std::string option = argv[i];
        if (option == "--skip-driver")
            runDriver = false;
        else if (option == "--unequalised")
            options.sensor = std::make_unique<UnequalisedSensor>();
        else if (option == "--colour-gain" && i + 1 < argc) {
            // With a decimal point whatever the locale; all of it a number.
            const std::string_view gain = argv[++i];
            understood = NumberText::readLeading(gain, options.colourGain) == gain.size() &&
                         std::isfinite(options.colourGain);
        }
        else if (option == "--pair-term" && i + 1 < argc) {
            const std::string part = argv[++i];
            if (part == "both")
                term = pairterm::Part::Both;
            else if (part == "photometric")
                term = pairterm::Part::Photometric;
            else if (part == "geometric")
                term = pairterm::Part::Geometric;
            else
                understood = false;
        }
        else
            understood = false;
    }
    if (!understood || !(options.colourGain > 0.0)) {
        std::cerr << "usage: loop-solve-probe SEQUENCE_DIR [--skip-driver] [--unequalised] [--colour-gain G] "
                     "[--pair-term both|photometric|geometric]"
                  << std::endl;
        return 2;
    }
    try {
        const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(argv[1]);
        tracksequence::trackSequence(
            sequence, 2, {},
            [&](TarnOperator& engine, const std::vector<tracksequence::FrameOutcome>& done) {
                probe(engine, sequence, done, runDriver, term);
            },
            std::move(options));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "loop-solve-probe: " << e.what() << std::endl;
        return 1;
    }
}
