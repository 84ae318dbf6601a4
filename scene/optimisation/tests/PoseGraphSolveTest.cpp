#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/ThreadPool.h"
#include "scene/OptimizationTerms.h"
#include "scene/PoseSupport.h"
#include "scene/TrackingHooks.h"
#include "scene/optimisation/PoseGraphSolve.h"
#include "scene/tests/SceneTestSupport.h"
#include "scene/MestimatorSettings.h"

namespace {

TooN::SE3<double> rigid(const TooN::SIM3<double>& p) { return TooN::SE3<double>(p.get_rotation(), p.get_translation()); }

double translationGap(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    return TooN::norm(a.get_translation() - b.get_translation());
}

// A target observation of `point` (scene coordinates) as seen from the key frame.
TargetObservation observe(const Quince& q, const TooN::Vector<3, double>& point, int target)
{
    const TooN::Vector<3, double> c = q.mPose * point;
    TargetObservation o;
    o.X = static_cast<float>(c[0]);
    o.Y = static_cast<float>(c[1]);
    o.Z = static_cast<float>(c[2]);
    o.cornerIndex = target;
    return o;
}

// A chain 0 - 1 - 2 whose records were reset; the measurement of edge 1 -> 2
// then says key frame 2 sits 10 mm further along x (its pose, world to
// camera, 10 mm less).
struct ChainOfThree {
    SceneFixture f;
    ChainOfThree()
    {
        f.chain(3, 100.0);
        f.scene.resetOptimizationPoses(true);
        auto& relative = q(1).optimizationState().relativePoses;
        EXPECT_EQ(relative.size(), 1u);
        if (!relative.empty())
            relative[0].second.get_translation()[0] += 10.0;
    }
    Quince& q(int i) { return *f.scene.mQuinces[static_cast<std::size_t>(i)]; }
};

TEST(PoseGraphSolve, RelativePoseTermsAndEdgeStatistics)
{
    ChainOfThree t;
    const std::vector<TooN::SIM3<double>> before = {t.q(0).mPose, t.q(1).mPose, t.q(2).mPose};
    PoseGraphChanges stats;
    std::vector<PoseState> results;
    ASSERT_TRUE(t.f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, true, false, false,
                                            nullptr, 5, &results, &stats));
    // The first key frame anchors the graph; only edge 1 -> 2 had to change.
    EXPECT_LT(translationGap(t.q(0).optimizationState().pose, before[0]), 1e-9);
    EXPECT_LT(translationGap(t.q(1).optimizationState().pose, before[1]), 1e-3);
    EXPECT_NEAR(t.q(2).optimizationState().pose.get_translation()[0], before[2].get_translation()[0] - 10.0, 1e-3);
    EXPECT_EQ(stats.edges, 2);
    EXPECT_NEAR(stats.maxTranslationChange, 10.0, 1e-3);
    EXPECT_NEAR(stats.meanTranslationChange, 10.0 / 2.001, 1e-3);
    EXPECT_LT(stats.maxRotationChange, 1e-6);

    // Only the optimised poses moved; the results map old onto new poses.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(translationGap(t.q(i).mPose, before[static_cast<std::size_t>(i)]), 0.0);
    ASSERT_EQ(results.size(), 3u);
    const TooN::SE3<double> mapped = results[2].correction * rigid(before[2]);
    EXPECT_LT(TooN::norm(mapped.get_translation() - t.q(2).optimizationState().pose.get_translation()), 1e-6);
}

TEST(PoseGraphSolve, HeldKeyFramesStayAndNothingFreeIsRefused)
{
    ChainOfThree t;
    t.q(2).mFixed = true;
    PoseGraphInputs inputs;
    inputs.fixedBelow = 1;
    const TooN::SIM3<double> start1 = t.q(1).optimizationState().pose;
    const TooN::SIM3<double> start2 = t.q(2).optimizationState().pose;
    ASSERT_TRUE(t.f.scene.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, true, false, false, nullptr, 5));
    EXPECT_EQ(translationGap(t.q(2).optimizationState().pose, start2), 0.0);
    // Key frame 1 is pulled 10 mm back by edge 1 -> 2 and held by edge 0 -> 1: halfway.
    EXPECT_NEAR(t.q(1).optimizationState().pose.get_translation()[0], start1.get_translation()[0] + 5.0, 1e-3);

    inputs.fixedBelow = 2;
    EXPECT_FALSE(t.f.scene.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, true, false, false, nullptr, 5));
    SceneFixture empty;
    EXPECT_FALSE(empty.scene.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, true, false, false, nullptr, 5));
    // Key frames without pyramids take no dense term; the other terms still solve.
    EXPECT_TRUE(t.f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, true, true, false,
                                            nullptr, 5));
}

TEST(PoseGraphSolve, OnlyRealControlTargetsPull)
{
    SceneFixture f;
    f.add(SceneFixture::poseAt(-200.0)); // held: it anchors the scan
    Quince* q = f.add(SceneFixture::poseAt(0.0));
    const std::vector<TooN::Vector<3, double>> points = {
        TooN::makeVector(-300.0, -200.0, 1500.0), TooN::makeVector(400.0, -100.0, 1700.0),
        TooN::makeVector(0.0, 300.0, 1400.0), TooN::makeVector(100.0, 100.0, 1600.0)};
    // The key frame sees the targets where they are; the survey frame is
    // shifted by the reference pose.
    const TooN::SE3<double> reference(TooN::SO3<double>(TooN::makeVector(0.0, 0.02, 0.0)),
                                      TooN::makeVector(50.0, 0.0, 0.0));
    PoseGraphInputs inputs;
    for (std::size_t i = 0; i < points.size(); ++i) {
        q->mTargetObservations.push_back(observe(*q, points[i], static_cast<int>(i)));
        inputs.controlTargets.push_back({reference.inverse() * points[i], true});
    }
    // A dummy target far from where it is seen must not pull.
    inputs.controlTargets.back().position += TooN::makeVector(0.0, 500.0, 0.0);
    inputs.controlTargets.back().isReal = false;
    // The optimised pose starts 20 mm off.
    q->optimizationState().pose = SceneFixture::poseAt(20.0);

    ASSERT_TRUE(f.scene.optimizePoseGraph(inputs, reference, true, false, true, false, false, nullptr, 5));
    EXPECT_LT(translationGap(q->optimizationState().pose, q->mPose), 1e-3);
}

} // namespace

namespace {

// Records which key frame pairs the dense terms align (identified by the
// start pose, reference camera from target camera) and adds no term.
struct DensePairRecorder {
    std::vector<TooN::SIM3<double>> starts;
    std::mutex mutex;
};

} // namespace

TEST(PoseGraphSolve, EachOptimisationEdgeTakesOneDenseTermWithTheEarlierKeyFrameAsReference)
{
    ChainOfThree t;
    // Uneven spacing, so that each ordered pair has its own start pose.
    t.q(2).setPose(SceneFixture::poseAt(250.0));
    t.q(2).setInversePose(t.q(2).mPose.inverse());
    t.q(2).optimizationState().pose = t.q(2).mPose;
    for (int i = 0; i < 3; ++i)
        t.q(i).mPackedDgm[1].resize(CVD::ImageRef(2, 2));
    // Edges listed on both sides and on one side only (as overlap links are).
    t.q(1).optimizationState().insertNeighbour(&t.q(0), 1.0f);
    t.q(2).optimizationState().insertNeighbour(&t.q(0), 0.5f);
    auto recorder = std::make_shared<DensePairRecorder>();
    scene_hooks::setDefaultMestimatorSettings(&defaultMestimatorSettings);
    optimization_terms::setSingleAlignmentFunctional(
        [recorder](const AlignmentReferenceView&, const AlignmentTargetView&, const TooN::SIM3<double>& start, int mode,
                   int, const float*, const MestimatorSettings&, TrackerState&,
                 std::optional<optimization_terms::DenseAlignmentPass>*) {
            const std::lock_guard lock(recorder->mutex);
            if (mode == 0 || mode == 4)
                recorder->starts.push_back(start);
            return optimization_terms::DenseAlignmentPass{}; // failed: no term
        });
    const bool solved = t.f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, false, true,
                                                    false, nullptr, 1);
    optimization_terms::setSingleAlignmentFunctional({});
    scene_hooks::setDefaultMestimatorSettings(nullptr);
    ASSERT_TRUE(solved);

    // One evaluation per pair: key frame 0 is held, so its pairs run the
    // target's pass only; 1 - 2 runs A's pass, which fails and ends the pair.
    const auto startOf = [&](int a, int b) { return t.q(a).mPose * t.q(b).mPose.inverse(); };
    std::vector<std::pair<int, int>> seen;
    for (const TooN::SIM3<double>& s : recorder->starts)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (a != b && translationGap(s, startOf(a, b)) < 1e-9)
                    seen.emplace_back(a, b);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
}

namespace {

// A chain 0 - 1 - 2 - 3 with the extra edge 0 - 2, every key frame with a
// pyramid: key frame 2's block takes dense terms from three jobs (key frames
// 0, 1 and 2 as the reference).
struct DenseChainOfFour {
    SceneFixture f;
    DenseChainOfFour()
    {
        f.chain(4, 100.0);
        f.scene.resetOptimizationPoses(true);
        q(2).optimizationState().insertNeighbour(&q(0), 1.0f);
        for (int i = 0; i < 4; ++i)
            q(i).mPackedDgm[1].resize(CVD::ImageRef(2, 2));
    }
    Quince& q(int i) { return *f.scene.mQuinces[static_cast<std::size_t>(i)]; }
    TooN::SIM3<double> startOf(int a, int b) { return q(a).mPose * q(b).mPose.inverse(); }

    // One dense step; returns the optimised poses.
    std::vector<TooN::SIM3<double>> solve()
    {
        EXPECT_TRUE(f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, false, true,
                                              false, nullptr, 1));
        std::vector<TooN::SIM3<double>> poses;
        for (int i = 0; i < 4; ++i)
            poses.push_back(q(i).optimizationState().pose);
        return poses;
    }
};

} // namespace

// Key frame 2's first right-hand side entry gets 1, 1e16 and -1e16 from the
// pairs 0 - 2, 1 - 2 and 2 - 3 in that order: 0 when added in the order of the
// pairs, 1 in any order that adds 1 last. The pair 0 - 2 is slow, so that its
// job finishes last when the jobs run in parallel.
TEST(PoseGraphSolve, ParallelDenseTermsAddUpAsTheSerialSolve)
{
    DenseChainOfFour serialScene, parallelScene;
    const auto pairIs = [&serialScene](const TooN::SIM3<double>& start, int a, int b) {
        return translationGap(start, serialScene.startOf(a, b)) < 1e-9;
    };
    scene_hooks::setDefaultMestimatorSettings(&defaultMestimatorSettings);
    optimization_terms::setSingleAlignmentFunctional(
        [pairIs](const AlignmentReferenceView&, const AlignmentTargetView&, const TooN::SIM3<double>& start, int mode,
                 int, const float*, const MestimatorSettings&, TrackerState&,
                 std::optional<optimization_terms::DenseAlignmentPass>*) {
            optimization_terms::DenseAlignmentPass pass;
            pass.ok = true;
            pass.H = TooN::Identity;
            if (mode == 4 && pairIs(start, 0, 2)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                pass.g[0] = 1.0;
            } else if (mode == 4 && pairIs(start, 1, 2)) {
                pass.g[0] = 1e16;
            } else if (mode == 0 && pairIs(start, 2, 3)) {
                pass.g[0] = -1e16;
            }
            return pass;
        });
    ThreadPool::setRunEverythingOnCaller(true);
    const std::vector<TooN::SIM3<double>> serial = serialScene.solve();
    ThreadPool::setRunEverythingOnCaller(false);
    const std::vector<TooN::SIM3<double>> parallel = parallelScene.solve();
    optimization_terms::setSingleAlignmentFunctional({});
    scene_hooks::setDefaultMestimatorSettings(nullptr);

    for (std::size_t i = 0; i < serial.size(); ++i) {
        EXPECT_EQ(serial[i].get_translation(), parallel[i].get_translation()) << "key frame " << i;
        EXPECT_EQ(serial[i].get_rotation().ln(), parallel[i].get_rotation().ln()) << "key frame " << i;
    }
    // The large terms cancelled: key frame 2 moved only as its other terms say.
    EXPECT_LT(translationGap(serial[2], serialScene.q(2).mPose), 1e-9);
}
