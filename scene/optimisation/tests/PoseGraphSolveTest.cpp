#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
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

// The alignment the solve calls, failing every pass (no term), that notes
// each pass's start pose.
void recordDensePasses(const std::shared_ptr<DensePairRecorder>& recorder)
{
    optimization_terms::setSingleAlignmentFunctional(
        [recorder](const AlignmentReferenceView&, const AlignmentTargetView&, const TooN::SIM3<double>& start, int mode,
                   int, const float*, const MestimatorSettings&, TrackerState&,
                   std::optional<optimization_terms::DenseAlignmentPass>*) {
            const std::lock_guard lock(recorder->mutex);
            if (mode == 0 || mode == 4)
                recorder->starts.push_back(start);
            return optimization_terms::DenseAlignmentPass{};
        });
}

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
    recordDensePasses(recorder);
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

// Installs an alignment whose every pass succeeds with an identity H and,
// as the first right-hand side entry, what `firstEntry` gives for the pass's
// start pose and mode.
void installUnitPasses(std::function<double(const TooN::SIM3<double>&, int)> firstEntry)
{
    optimization_terms::setSingleAlignmentFunctional(
        [firstEntry](const AlignmentReferenceView&, const AlignmentTargetView&, const TooN::SIM3<double>& start,
                     int mode, int, const float*, const MestimatorSettings&, TrackerState&,
                     std::optional<optimization_terms::DenseAlignmentPass>*) {
            optimization_terms::DenseAlignmentPass pass;
            pass.ok = true;
            pass.H = TooN::Identity;
            pass.g[0] = firstEntry(start, mode);
            return pass;
        });
}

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
    installUnitPasses([pairIs](const TooN::SIM3<double>& start, int mode) {
        if (mode == 4 && pairIs(start, 0, 2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return 1.0;
        }
        if (mode == 4 && pairIs(start, 1, 2))
            return 1e16;
        if (mode == 0 && pairIs(start, 2, 3))
            return -1e16;
        return 0.0;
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

namespace {

// A long walk whose key frames overlap only their neighbours, as a corridor
// scan's do: tracking edges i - i+1 (listed on the earlier key frame), overlap
// links from each key frame to the one two back and from every third to the
// one three back (listed on the later). Camera centres along x with a bend in
// y, so that every ordered pair has its own start pose.
struct NeighbourWalk {
    static constexpr int kKeyFrames = 60;
    SceneFixture f;
    NeighbourWalk()
    {
        for (int i = 0; i < kKeyFrames; ++i) {
            Quince* q = f.add(SceneFixture::poseAt(100.0 * i, 1.0 * i * i));
            q->mPackedDgm[1].resize(CVD::ImageRef(2, 2));
            if (i > 0)
                SceneFixture::link(f.scene.mQuinces[static_cast<std::size_t>(i - 1)], q);
        }
        f.scene.resetOptimizationPoses(true);
        for (int i = 2; i < kKeyFrames; ++i)
            this->q(i).optimizationState().insertNeighbour(&this->q(i - 2), 0.6f);
        for (int i = 3; i < kKeyFrames; i += 3)
            this->q(i).optimizationState().insertNeighbour(&this->q(i - 3), 0.3f);
    }
    Quince& q(int i) { return *f.scene.mQuinces[static_cast<std::size_t>(i)]; }
    TooN::SIM3<double> startOf(int a, int b) { return q(a).mPose * q(b).mPose.inverse(); }
    bool lists(int a, int b)
    {
        const auto& edges = q(a).optimizationState().neighbours;
        return std::any_of(edges.begin(), edges.end(), [&](const auto& e) { return e.first == &q(b); });
    }
};

} // namespace

// Each listed pair once, the earlier key frame as the reference, and no
// other: not a pair without a pyramid (key frame 17), nor one of two held
// key frames (30 and 31), nor one the lists do not hold (the walk's far ends).
TEST(PoseGraphSolve, ANeighbourOnlyWalkAlignsExactlyItsListedPairs)
{
    NeighbourWalk walk;
    walk.q(17).mPackedDgm[1] = CVD::Image<PackedDGM>();
    walk.q(30).mFixed = true;
    walk.q(31).mFixed = true;
    auto recorder = std::make_shared<DensePairRecorder>();
    scene_hooks::setDefaultMestimatorSettings(&defaultMestimatorSettings);
    recordDensePasses(recorder);
    const bool solved = walk.f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, false,
                                                       true, false, nullptr, 1);
    optimization_terms::setSingleAlignmentFunctional({});
    scene_hooks::setDefaultMestimatorSettings(nullptr);
    ASSERT_TRUE(solved);

    std::vector<std::pair<int, int>> expected;
    for (int a = 0; a < NeighbourWalk::kKeyFrames; ++a)
        for (int b = a + 1; b < NeighbourWalk::kKeyFrames; ++b)
            if ((walk.lists(a, b) || walk.lists(b, a)) && a != 17 && b != 17 && !(a == 30 && b == 31))
                expected.emplace_back(a, b);
    std::vector<std::pair<int, int>> seen;
    for (const TooN::SIM3<double>& s : recorder->starts)
        for (int a = 0; a < NeighbourWalk::kKeyFrames; ++a)
            for (int b = 0; b < NeighbourWalk::kKeyFrames; ++b)
                if (a != b && translationGap(s, walk.startOf(a, b)) < 1e-9)
                    seen.emplace_back(a, b);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    // Neighbours only: the walk's pairs grow with its key frames (59 tracking
    // edges, 58 + 19 overlap links, less the four of key frame 17 and 30 - 31).
    EXPECT_EQ(expected.size(), 59u + 58u + 19u - 4u - 1u);
}

// The terms go into the system in the order of the scene, whatever order a
// key frame lists its partners in: key frame 1 lists 2, 4, 3 (by score), and
// its first right-hand side entry takes 1e16, 1 and -1e16 from the pairs
// 1 - 2, 1 - 3 and 1 - 4. Added in the scene's order they cancel to 0 (the 1
// is lost against 1e16); in the listed order they would leave 1, and key
// frame 1 would move.
TEST(PoseGraphSolve, DenseTermsAddInTheOrderOfTheSceneNotOfThePartnerLists)
{
    SceneFixture f;
    const double x[] = {0.0, 100.0, 260.0, 470.0, 730.0};
    for (int i = 0; i < 5; ++i) {
        Quince* q = f.add(SceneFixture::poseAt(x[i]));
        q->mPackedDgm[1].resize(CVD::ImageRef(2, 2));
        if (i > 0)
            SceneFixture::link(f.scene.mQuinces[static_cast<std::size_t>(i - 1)], q);
    }
    f.scene.resetOptimizationPoses(true);
    const auto q = [&f](int i) -> Quince& { return *f.scene.mQuinces[static_cast<std::size_t>(i)]; };
    q(1).optimizationState().insertNeighbour(&q(4), 0.9f);
    q(1).optimizationState().insertNeighbour(&q(3), 0.5f);
    ASSERT_EQ(q(1).optimizationState().neighbours[1].first, &q(4));
    const auto pairIs = [&q](const TooN::SIM3<double>& start, int a, int b) {
        return translationGap(start, q(a).mPose * q(b).mPose.inverse()) < 1e-9;
    };
    scene_hooks::setDefaultMestimatorSettings(&defaultMestimatorSettings);
    installUnitPasses([pairIs](const TooN::SIM3<double>& start, int mode) {
        if (mode == 0 && pairIs(start, 1, 2))
            return 1e16;
        if (mode == 0 && pairIs(start, 1, 3))
            return 1.0;
        if (mode == 0 && pairIs(start, 1, 4))
            return -1e16;
        return 0.0;
    });
    const TooN::SIM3<double> before = q(1).mPose;
    const bool solved =
        f.scene.optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, false, true, false, nullptr, 1);
    optimization_terms::setSingleAlignmentFunctional({});
    scene_hooks::setDefaultMestimatorSettings(nullptr);
    ASSERT_TRUE(solved);
    EXPECT_LT(translationGap(q(1).optimizationState().pose, before), 1e-9);
}
