#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/ProgressHandler.h"
#include "core/globals/GSGlobals.h"
#include "imaging/io/HiResShot.h"
#include "imaging/kernels/WeightImages.h"
#include "scene/PoseSupport.h"
#include "scene/Scene.h"
#include "scene/io/CancelFlag.h"
#include "sensors/WeightImageFunction.h"
#include "tracking/engine/PointRefinement.h"
#include "tracking/engine/PostProcessing.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/targets/ControlTargetFit.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/targets/tests/SyntheticKeyFrames.h"

namespace {

using target_tests::SyntheticKeyFrames;
using Vec3 = TooN::Vector<3, double>;

// An engine over a scene of four key frames in a chain (0 - 1 - 2 - 3) that
// all see four surveyed targets; the survey frame is the scene shifted by
// `offset`, so the true control-target transform is a translation by -offset.
struct ChainEngine {
    SyntheticKeyFrames frames;
    std::unique_ptr<TarnOperator> engine{std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(), nullptr)};
    std::vector<Vec3> points{TooN::makeVector(-400.0, -300.0, 100.0), TooN::makeVector(450.0, -250.0, -50.0),
                             TooN::makeVector(380.0, 320.0, 150.0), TooN::makeVector(-350.0, 280.0, -120.0)};
    const Vec3 offset = TooN::makeVector(1000.0, 2000.0, 3000.0);

    ChainEngine()
    {
        installDenseAlignmentTerm();
        frames.add(TooN::makeVector(0.0, 0.0, -1800.0), TooN::Zeros);
        frames.add(TooN::makeVector(300.0, 0.0, -1700.0), TooN::makeVector(0.0, -0.15, 0.0));
        frames.add(TooN::makeVector(-200.0, 150.0, -1900.0), TooN::makeVector(0.08, 0.1, 0.05));
        frames.add(TooN::makeVector(100.0, -250.0, -1750.0), TooN::makeVector(-0.05, 0.03, 0.0));
        Scene& s = scene();
        for (auto& owned : frames.owned) {
            Quince* q = owned.release();
            for (std::size_t i = 0; i < points.size(); ++i)
                q->mTargetObservations.push_back(SyntheticKeyFrames::observe(*q, points[i], int(i)));
            if (!s.mQuinces.empty()) {
                s.mQuinces.back()->mNeighbours.emplace_back(q, 1.0f);
                q->mNeighbourSet.insert(s.mQuinces.back());
            }
            s.mQuinces.push_back(q);
        }
        std::string text;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec3 p = points[i] + offset;
            text += std::to_string(i + 1) + "," + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                    std::to_string(p[2]) + "\n";
        }
        engine->loadControlTargetsFile(text, 1.0f, "xyz");
    }

    Scene& scene() { return *engine::sceneOf(engine->scene()); }
    Quince& q(int i) { return *scene().mQuinces[static_cast<std::size_t>(i)]; }
    TooN::SE3<double> trueTransform() const { return TooN::SE3<double>(TooN::SO3<double>(), -offset); }
    // Moves key frame i's pose (not its observations) by `shift` millimetres.
    void displace(int i, const Vec3& shift)
    {
        TooN::SIM3<double> pose = q(i).mPose;
        pose.get_translation() += shift;
        q(i).setPose(pose);
        q(i).setInversePose(pose.inverse());
    }
};

double gap(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    return TooN::norm(a.get_translation() - b.get_translation());
}

bool sameBytes(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    const TooN::Matrix<3, 3, double> ra = a.get_rotation().get_matrix(), rb = b.get_rotation().get_matrix();
    return std::memcmp(&ra(0, 0), &rb(0, 0), sizeof(double) * 9) == 0 &&
           std::memcmp(&a.get_translation()[0], &b.get_translation()[0], sizeof(double) * 3) == 0 &&
           a.get_scale() == b.get_scale();
}

TEST(PostProcessing, TheCheckOptimiserPassesTheTrueTransformAndRefusesOneTurnedFiveDegrees)
{
    ChainEngine t;
    const TooN::SIM3<double> start2 = t.q(2).mPose;
    const engine::PoseGraphOptimizer optimizer = engine::scenePoseGraphOptimizer();
    control_targets::PoseGraphStatistics stats;
    ASSERT_TRUE(optimizer(t.scene(), t.trueTransform(), 5, t.engine->controlTargets, stats));
    EXPECT_TRUE(control_targets::poseGraphChangesAcceptable(stats));
    EXPECT_LT(stats.maxTranslationChange, 0.1);

    const TooN::SE3<double> turned =
        TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 5.0 * M_PI / 180.0)), TooN::makeVector(0.0, 0.0, 0.0)) *
        t.trueTransform();
    ASSERT_TRUE(optimizer(t.scene(), turned, 5, t.engine->controlTargets, stats));
    EXPECT_FALSE(control_targets::poseGraphChangesAcceptable(stats));
    // The check moves only the optimised poses.
    EXPECT_TRUE(sameBytes(t.q(2).mPose, start2));
    EXPECT_GT(gap(t.q(2).optimizationState().pose, start2), 0.1);

    // Only real targets pull: with all of them marked otherwise the turned
    // transform changes nothing.
    for (ControlTarget& target : t.engine->controlTargets.targets)
        target.isReal = false;
    ASSERT_TRUE(optimizer(t.scene(), turned, 5, t.engine->controlTargets, stats));
    EXPECT_LT(stats.maxTranslationChange, 1e-6);
}

TEST(PostProcessing, GuardsAndFlags)
{
    {
        ChainEngine t;
        t.scene().mIsProcessed = 1;
        t.displace(2, TooN::makeVector(20.0, 0.0, 0.0));
        const TooN::SIM3<double> before = t.q(2).mPose;
        EXPECT_TRUE(t.engine->postProcessScene(0, false, false, false, true, 0, false, true, nullptr, nullptr));
        EXPECT_TRUE(sameBytes(t.q(2).mPose, before));
        EXPECT_FALSE(t.q(2).mPostProcessed);
    }
    {
        ChainEngine t;
        t.scene().mAppendStartIndex = 4;
        EXPECT_FALSE(t.engine->postProcessScene(4, false, false, false, true, 0, true, false, nullptr, nullptr));
        EXPECT_EQ(t.scene().mIsProcessed, 0);
        for (int i = 0; i < 4; ++i)
            t.q(i).mFixed = true;
        EXPECT_FALSE(t.engine->postProcessScene(4, false, false, false, true, 0, false, false, nullptr, nullptr));
        EXPECT_EQ(t.scene().mIsProcessed, 0);
    }
    {
        TarnOperator empty(engine::makeSceneModelForEngine(), nullptr);
        EXPECT_FALSE(empty.postProcessScene(4, false, false, false, true, 0, false, false, nullptr, nullptr));
    }
    {
        // Without the dense alignment the coarse solve could not correct
        // drift: nothing runs and nothing is marked processed, so a complete
        // run later still takes the scan.
        ChainEngine t;
        removeDenseAlignmentTerm();
        t.scene().mControlTargetTransform = t.trueTransform();
        t.displace(3, TooN::makeVector(20.0, 0.0, 0.0));
        const TooN::SIM3<double> before = t.q(3).mPose;
        EXPECT_FALSE(t.engine->postProcessScene(0, false, false, false, true, 0, false, true, nullptr, nullptr));
        EXPECT_EQ(t.scene().mIsProcessed, 0);
        EXPECT_EQ(t.scene().mBaseProcessed, 0);
        EXPECT_FALSE(t.q(3).mPostProcessed);
        EXPECT_TRUE(sameBytes(t.q(3).mPose, before));
        installDenseAlignmentTerm();
        EXPECT_TRUE(t.engine->postProcessScene(0, false, false, false, true, 0, false, true, nullptr, nullptr));
        EXPECT_EQ(t.scene().mIsProcessed, 1);
    }
    {
        // Hard targeting pulls the displaced key frame back; the fixed base stays.
        ChainEngine t;
        t.scene().mControlTargetTransform = t.trueTransform();
        t.scene().mAppendStartIndex = 2;
        const TooN::SIM3<double> truth = t.q(3).mPose;
        t.displace(3, TooN::makeVector(20.0, -10.0, 5.0));
        const TooN::SIM3<double> base0 = t.q(0).mPose, base1 = t.q(1).mPose;
        const double before = gap(t.q(3).mPose, truth);
        ASSERT_TRUE(t.engine->postProcessScene(0, false, false, false, true, 0, true, true, nullptr, nullptr));
        EXPECT_EQ(t.scene().mIsProcessed, 1);
        EXPECT_EQ(t.scene().mBaseProcessed, 1);
        EXPECT_TRUE(sameBytes(t.q(0).mPose, base0));
        EXPECT_TRUE(sameBytes(t.q(1).mPose, base1));
        EXPECT_FALSE(t.q(0).mPostProcessed);
        EXPECT_TRUE(t.q(2).mPostProcessed);
        EXPECT_TRUE(t.q(3).mPostProcessed);
        EXPECT_LT(gap(t.q(3).mPose, truth), 0.5 * before);
    }
}

// An image's pixel bytes, row by row (the stride left out).
template <typename T>
void appendBytes(std::vector<unsigned char>& out, const CVD::Image<T>& image)
{
    for (int y = 0; y < image.size().y; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image.data() + std::ptrdiff_t(y) * image.stride());
        out.insert(out.end(), row, row + sizeof(T) * std::size_t(image.size().x));
    }
}

// Records the progress and sets the cancel flag once it reaches `cancelAt`.
struct CancellingProgress : ProgressCallback {
    CancelFlag* flag = nullptr;
    float cancelAt = 2.0f;
    std::vector<float> values;
    void report(float value) override
    {
        values.push_back(value);
        if (value >= cancelAt && flag != nullptr)
            flag->set();
    }
};

TEST(PostProcessing, ProgressSharesAndCancelRestoringTheStartPoses)
{
    {
        ChainEngine t;
        t.scene().mControlTargetTransform = t.trueTransform();
        t.displace(3, TooN::makeVector(20.0, 0.0, 0.0));
        CancellingProgress callback;
        ProgressHandler progress(&callback);
        ASSERT_TRUE(t.engine->postProcessScene(0, false, false, false, true, 0, false, true, &progress, nullptr));
        ASSERT_FALSE(callback.values.empty());
        EXPECT_TRUE(std::is_sorted(callback.values.begin(), callback.values.end()));
        // The pose stage ends at 40 %, the depth stage at 85 %.
        EXPECT_NE(std::find_if(callback.values.begin(), callback.values.end(),
                               [](float v) { return std::abs(v - 0.40f) < 1e-5f; }),
                  callback.values.end());
        EXPECT_NE(std::find_if(callback.values.begin(), callback.values.end(),
                               [](float v) { return std::abs(v - 0.85f) < 1e-5f; }),
                  callback.values.end());
        EXPECT_FLOAT_EQ(callback.values.back(), 1.0f);
    }
    {
        ChainEngine t;
        t.scene().mControlTargetTransform = t.trueTransform();
        t.displace(3, TooN::makeVector(20.0, 0.0, 0.0));
        std::vector<TooN::SIM3<double>> start;
        for (int i = 0; i < 4; ++i)
            start.push_back(t.q(i).mPose);
        CancelFlag cancel;
        CancellingProgress callback;
        callback.flag = &cancel;
        callback.cancelAt = 0.3f;
        ProgressHandler progress(&callback);
        EXPECT_FALSE(t.engine->postProcessScene(0, false, false, false, true, 0, false, true, &progress, &cancel));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(sameBytes(t.q(i).mPose, start[static_cast<std::size_t>(i)])) << i;
            EXPECT_FALSE(t.q(i).mPostProcessed);
        }
        EXPECT_EQ(t.scene().mIsProcessed, 0);
    }
}

TEST(PostProcessing, AdoptedPosesCarryCorrectionsAndShots)
{
    ChainEngine t;
    Scene& s = t.scene();
    // A shot taken from next to key frame 1, looking at the targets.
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(s.mShared.hiResShots);
        shots->shots.emplace_back();
        TooN::SIM3<double> pose = t.q(1).mPose;
        pose.get_translation() += TooN::makeVector(5.0, 0.0, 0.0);
        shots->shots.back().pose = pose;
        shots->shots.back().focusDistance = 1700.0f;
    }
    const TooN::SIM3<double> shotBefore = [&] {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(s.mShared.hiResShots);
        return shots->shots[0].pose;
    }();
    std::vector<TooN::SIM3<double>> old;
    for (int i = 0; i < 4; ++i)
        old.push_back(t.q(i).mPose);
    std::vector<PoseState> results;
    s.fillPoseStates(results);
    for (Quince* q : s.mQuinces)
        q->optimizationState().pose = q->mPose;
    TooN::SIM3<double> moved = t.q(1).mPose;
    moved.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.0, 0.02, 0.0)) * moved.get_rotation();
    moved.get_translation() += TooN::makeVector(12.0, -4.0, 3.0);
    t.q(1).optimizationState().pose = moved;

    t.engine->adoptOptimizedPoses(results);
    EXPECT_LT(gap(t.q(1).mPose, moved), 1e-9);
    EXPECT_LT(gap(t.q(1).mInversePose, moved.inverse()), 1e-9);
    const TooN::SE3<double> mapped = results[1].correction * results[1].pose;
    EXPECT_LT(TooN::norm(mapped.get_translation() - moved.get_translation()), 1e-9);
    // The shot keeps its pose relative to its key frame.
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(s.mShared.hiResShots);
    const TooN::SIM3<double> relativeBefore = shotBefore * old[1].inverse();
    const TooN::SIM3<double> relativeAfter = shots->shots[0].pose * t.q(1).mPose.inverse();
    EXPECT_LT(gap(relativeBefore, relativeAfter), 1e-6);
    EXPECT_FALSE(sameBytes(shots->shots[0].pose, shotBefore));
}

// Five key frames of the noise-free room at their true poses; key frame 2
// carries a 10 mm bump that its neighbours do not see. Post-processing
// pulls the bump back towards the surface and leaves the held key frame
// alone. A freshly scanned key frame has no weight image on the CPU (its
// weights live in a texture): the passes then run on weights made for it
// instead of reading a missing image.
TEST(PostProcessing, DepthRefinementFlattensABumpOnlyOneKeyFrameSees)
{
    installKeyFrameWarp();
    installDenseAlignmentTerm();
    for (const bool weightsKept : {true, false}) {
        SCOPED_TRACE(weightsKept ? "weight images kept" : "weight images dropped");
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = *engine::sceneOf(engine.scene());
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 5;
        options.frameStep = 4;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options);
        scene.mQuinces[0]->mFixed = true;
        if (!weightsKept)
            for (Quince* q : scene.mQuinces)
                q->mWeightImage = CVD::Image<unsigned char>();
        Quince& key = *scene.mQuinces[2];
        const auto pixels = [](const CVD::Image<unsigned short>& image) {
            std::vector<unsigned short> out;
            for (int y = 0; y < image.size().y; ++y)
                for (int x = 0; x < image.size().x; ++x)
                    out.push_back(image[CVD::ImageRef(x, y)]);
            return out;
        };
        const std::vector<unsigned short> truthPixels = pixels(key.mDepth);
        const std::vector<unsigned short> held = pixels(scene.mQuinces[0]->mDepth);
        const auto truthAt = [&](CVD::ImageRef p) {
            return truthPixels[std::size_t(p.y * key.mDepth.size().x + p.x)];
        };
        const auto bumpError = [&] {
            double sum = 0.0;
            int count = 0;
            for (int y = 100; y < 140; ++y)
                for (int x = 140; x < 180; ++x) {
                    const CVD::ImageRef p(x, y);
                    if (truthAt(p) == 0)
                        continue;
                    sum += std::abs(double(key.mDepth[p]) - double(truthAt(p)));
                    ++count;
                }
            return count == 0 ? 0.0 : sum / count;
        };
        for (int y = 100; y < 140; ++y)
            for (int x = 140; x < 180; ++x)
                if (key.mDepth[CVD::ImageRef(x, y)] != 0)
                    key.mDepth[CVD::ImageRef(x, y)] += 10;
        ASSERT_NEAR(bumpError(), 10.0, 1e-9);
        // A chess corner found on the bump, and an observation made from it.
        const CVD::ImageRef corner(160, 120);
        ASSERT_NE(truthAt(corner), 0);
        const float bumped = key.mDepth[corner];
        key.mChessCorners = {TargetObservation(160.0f, 120.0f, 1, 0, 0, bumped, 1)};
        key.collectChessCornerObservations();
        // The held key frame comes with normals of its own.
        Quince& first = *scene.mQuinces[0];
        first.computeNormalPyramid(first.mSourceCameraHelper, 1, true, *GSGlobals::instance().defaultBufferAllocator(),
                                   nullptr);
        ASSERT_GT(first.mNormalPyramid[1].size().x, 0);
        std::vector<unsigned char> firstNormals;
        appendBytes(firstNormals, first.mNormalPyramid[1]);

        ASSERT_TRUE(engine.postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
        EXPECT_LT(bumpError(), 5.0);
        // What later readers meet: the depth carries its corrections, which
        // are gone; the normals the run made from the depth before them are
        // gone too (a reader makes them from the refined depth), and normals
        // a key frame held before the run stay.
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
            const Quince& q = *scene.mQuinces[k];
            EXPECT_EQ(q.mPostProcessingImages.depthCorrection.size().x, 0) << k;
            EXPECT_EQ(q.mPostProcessingImages.invalidDepthMask.size().x, 0) << k;
            if (k == 0)
                continue;
            for (int l = 0; l < kQuinceLevels; ++l)
                EXPECT_EQ(q.mNormalPyramid[l].size().x, 0) << "key frame " << k << ", level " << l;
        }
        std::vector<unsigned char> firstNormalsAfter;
        appendBytes(firstNormalsAfter, first.mNormalPyramid[1]);
        EXPECT_TRUE(firstNormalsAfter == firstNormals) << "the normals the held key frame came with changed";
        // The corner's point follows the refined depth; the observations
        // made from the old points are gone.
        ASSERT_EQ(key.mChessCorners.size(), 1u);
        EXPECT_EQ(key.mChessCorners.front().Z, float(key.mDepth[corner]));
        EXPECT_LT(key.mChessCorners.front().Z, bumped - 5.0f);
        EXPECT_TRUE(key.targetObservations().empty());
        EXPECT_EQ(pixels(scene.mQuinces[0]->mDepth), held) << "the held key frame's depth changed";
        EXPECT_TRUE(key.mPostProcessed);
        for (const Quince* q : scene.mQuinces)
            EXPECT_EQ(q->mWeightImage.size(), q->mDepth.size());
    }
}

// A cancel inside the depth stage (after 40 %) or the colour stage (after
// 85 %) leaves every pose and every depth pixel as it was and the scan
// unprocessed: the corrections join the depth only once both stages ran.
TEST(PostProcessing, ACancelInThePointStagesChangesNoPoseAndNoDepth)
{
    installKeyFrameWarp();
    installDenseAlignmentTerm();
    for (const float cancelAt : {0.5f, 0.9f}) {
        SCOPED_TRACE(cancelAt);
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = *engine::sceneOf(engine.scene());
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 4;
        options.frameStep = 4;
        options.cameraSize = CVD::ImageRef(320, 240);
        testsupport::buildSyntheticScene(scene, options);
        std::vector<TooN::SIM3<double>> poses;
        std::vector<std::vector<unsigned short>> depths;
        for (const Quince* q : scene.mQuinces) {
            poses.push_back(q->mPose);
            depths.emplace_back(q->mDepth.data(), q->mDepth.data() + q->mDepth.size().x * q->mDepth.size().y);
        }
        CancelFlag cancel;
        CancellingProgress callback;
        callback.flag = &cancel;
        callback.cancelAt = cancelAt;
        ProgressHandler progress(&callback);
        EXPECT_FALSE(engine.postProcessScene(4, false, false, false, true, 0, false, false, &progress, &cancel));
        ASSERT_FALSE(callback.values.empty());
        EXPECT_GE(callback.values.back(), cancelAt) << "the cancel came before the stage";
        EXPECT_EQ(scene.mIsProcessed, 0);
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
            const Quince& q = *scene.mQuinces[k];
            EXPECT_TRUE(sameBytes(q.mPose, poses[k])) << k;
            EXPECT_EQ(std::vector<unsigned short>(q.mDepth.data(), q.mDepth.data() + q.mDepth.size().x * q.mDepth.size().y),
                      depths[k])
                << k;
            // Nor does it leave the images the run made behind.
            EXPECT_EQ(q.mPostProcessingImages.depthCorrection.size().x, 0) << k;
            EXPECT_EQ(q.mPostProcessingImages.invalidDepthMask.size().x, 0) << k;
            EXPECT_EQ(q.mPostProcessingImages.luminance.size().x, 0) << k;
            EXPECT_EQ(q.mNormalPyramid[1].size().x, 0) << k;
            // A cancel in the colour stage leaves every key frame its colour
            // corrections, unpacked, those of the items that ran and the
            // cleared ones of the others; one in the depth stage none yet.
            const CVD::Image<TooN::Vector<3, short>>& colour = q.mPostProcessingImages.colourCorrection;
            if (cancelAt > 0.85f) {
                ASSERT_EQ(colour.size(), q.mDepth.size()) << k;
                ASSERT_NE(colour.data(), nullptr) << k;
            } else {
                EXPECT_EQ(colour.size().x, 0) << k;
            }
        }
    }
}

// A scanned key frame keeps its pyramids packed. With eight key frames or
// more the neighbour graphs are built from the depth and normals of the
// unpacked levels: the driver unpacks them first instead of failing.
TEST(PostProcessing, RunsOnKeyFramesThatKeepOnlyPackedPyramids)
{
    installKeyFrameWarp();
    installDenseAlignmentTerm();
    TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
    Scene& scene = *engine::sceneOf(engine.scene());
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 9;
    options.frameStep = 3;
    options.cameraSize = CVD::ImageRef(320, 240);
    testsupport::buildSyntheticScene(scene, options);
    // Derived as from a live frame: the pyramids packed, the levels released.
    PyramidResources work;
    for (Quince* q : scene.mQuinces) {
        engine::rederiveKeyFrameImages(*q, work, false, 1.0f);
        q->releaseAllPyramidLevels();
        q->releaseNormalPyramid();
        q->mPostProcessed = false;
    }
    ASSERT_EQ(scene.mQuinces[1]->mDepthPyramid[2].size().x, 0);
    EXPECT_TRUE(engine.postProcessScene(4, false, false, false, true, 0, false, false, nullptr, nullptr));
    EXPECT_EQ(scene.mIsProcessed, 1);
}

// A scan of one key frame has no key frame the pose solve may move: the
// poses stay and the later stages still run, instead of the solve's empty
// result failing the whole processing.
TEST(PostProcessing, AScanOfOneKeyFrameKeepsItsPoseAndIsProcessed)
{
    installKeyFrameWarp();
    installDenseAlignmentTerm();
    TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
    Scene& scene = *engine::sceneOf(engine.scene());
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 1;
    options.cameraSize = CVD::ImageRef(320, 240);
    testsupport::buildSyntheticScene(scene, options);
    ASSERT_EQ(scene.mQuinces.size(), 1u);
    // As a live scan's only key frame: not held by the request, but the
    // origin of the scan, which the solve keeps.
    scene.mQuinces[0]->mFixed = false;
    scene.mQuinces[0]->mPostProcessed = false;
    const TooN::SIM3<double> before = scene.mQuinces[0]->mPose;
    EXPECT_TRUE(engine.postProcessScene(4, true, false, false, true, 0, false, false, nullptr, nullptr));
    EXPECT_EQ(scene.mIsProcessed, 1);
    EXPECT_TRUE(sameBytes(scene.mQuinces[0]->mPose, before));
}

// Nine key frames of the synthetic scene at 320 x 240 with realistic noise,
// the first fixed, their images derived: what the point stages' byte
// comparisons refine.
Scene& pointStageScene(TarnOperator& engine)
{
    Scene& scene = *engine::sceneOf(engine.scene());
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 9;
    options.frameStep = 3;
    options.cameraSize = CVD::ImageRef(320, 240);
    options.noise = synthetic::NoiseLevel::Realistic;
    testsupport::buildSyntheticScene(scene, options);
    scene.mQuinces[0]->mFixed = true;
    engine::rederiveKeyFramesWithoutPyramids(scene, engine.pyramids);
    return scene;
}

// Each key frame's bytes that the point stages leave: the refined depth, the
// corrections and masks, the weight image, the brightness offset and the
// re-derived images.
std::vector<std::vector<unsigned char>> pointStageBytes(const Scene& scene)
{
    std::vector<std::vector<unsigned char>> bytes;
    for (const Quince* q : scene.mQuinces) {
        const QuincePostProcessingImages& images = q->mPostProcessingImages;
        std::vector<unsigned char> b;
        appendBytes(b, q->mDepth);
        appendBytes(b, q->mFullResDepth);
        appendBytes(b, images.depthCorrection);
        appendBytes(b, images.invalidDepthMask);
        appendBytes(b, images.colourCorrection);
        appendBytes(b, q->mWeightImage);
        for (std::size_t l = 0; l < q->mDepthPyramid.size(); ++l) {
            appendBytes(b, q->mDepthPyramid[l]);
            appendBytes(b, q->mNormalPyramid[l]);
            appendBytes(b, q->mPackedDgm[l]);
        }
        const auto* offset = reinterpret_cast<const unsigned char*>(&images.colourOffset);
        b.insert(b.end(), offset, offset + sizeof images.colourOffset);
        bytes.push_back(std::move(b));
    }
    return bytes;
}

// The point stages run the key frames' work items side by side; what they
// leave must be byte for byte what one thread leaves: the refined depth, the
// corrections and masks, the brightness offsets and the re-derived images.
TEST(PostProcessing, PointStagesLeaveTheSameBytesOnOneThreadAndOnSeveral)
{
    installKeyFrameWarp();
    const auto refined = [](int threads) {
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = pointStageScene(engine);
        engine::PointRefinementRequest request;
        request.work = &engine.pyramids;
        request.threads = threads;
        std::vector<float> shares;
        request.step = [&shares](bool colourStage, float done) {
            shares.push_back((colourStage ? 1.0f : 0.0f) + done);
            return true;
        };
        EXPECT_TRUE(engine::refineScenePoints(scene, request));
        EXPECT_FALSE(shares.empty());
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "progress went back";
        EXPECT_FLOAT_EQ(shares.back(), 2.0f);
        return pointStageBytes(scene);
    };
    const std::vector<std::vector<unsigned char>> one = refined(1);
    const std::vector<std::vector<unsigned char>> several = refined(3);
    ASSERT_EQ(one.size(), several.size());
    for (std::size_t k = 0; k < one.size(); ++k)
        EXPECT_TRUE(one[k] == several[k]) << "key frame " << k << " differs";
}

// The point stages hold every key frame's weight image packed but for the
// items at hand: however they end (complete, or stopped in the depth or the
// colour stage), a key frame that brought a weight image holds it again to
// the byte, and one that brought none holds the weights the stages made for
// it: full weights for a held key frame, the fusion's radial weights for a
// free one.
TEST(PostProcessing, WeightImagesComeBackAsTheyWereHoweverThePointStagesEnd)
{
    installKeyFrameWarp();
    struct Stop {
        const char* name;
        bool colourStage;
        bool completes;
    };
    for (const Stop stop : {Stop{"complete", false, true}, Stop{"in the depth stage", false, false},
                            Stop{"in the colour stage", true, false}}) {
        SCOPED_TRACE(stop.name);
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = pointStageScene(engine);
        scene.mQuinces[1]->mFixed = true;
        std::vector<std::vector<unsigned char>> brought(scene.mQuinces.size());
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
            Quince& q = *scene.mQuinces[k];
            q.mWeightImage.assignShared(nullptr);
            if (k % 2 != 0)
                continue;
            q.mWeightImage = CVD::Image<unsigned char>(q.mDepth.size());
            for (int y = 0; y < q.mDepth.size().y; ++y)
                for (int x = 0; x < q.mDepth.size().x; ++x)
                    q.mWeightImage[CVD::ImageRef(x, y)] = static_cast<unsigned char>(x * 7 + y * 3 + k);
            appendBytes(brought[k], q.mWeightImage);
        }
        engine::PointRefinementRequest request;
        request.work = &engine.pyramids;
        request.step = [&](bool colourStage, float done) {
            return stop.completes || colourStage != stop.colourStage || done < 0.5f;
        };
        EXPECT_EQ(engine::refineScenePoints(scene, request), stop.completes);
        const CVD::ImageRef size = scene.mQuinces[0]->mDepth.size();
        RadialWeightFunctionFusion function(size);
        CVD::Image<unsigned char> rendered(size);
        CVD::SubImage<unsigned char> out(rendered.data(), rendered.size(), rendered.stride());
        CVD::renderWeightImage(function, out, CVD::ImageRef(0, 0), 1, nullptr);
        std::vector<unsigned char> radial, full(std::size_t(size.x) * std::size_t(size.y), 255);
        appendBytes(radial, rendered);
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
            const Quince& q = *scene.mQuinces[k];
            ASSERT_EQ(q.mWeightImage.size(), size) << k;
            std::vector<unsigned char> bytes;
            appendBytes(bytes, q.mWeightImage);
            if (!brought[k].empty())
                EXPECT_TRUE(bytes == brought[k]) << "key frame " << k << " lost its own weights";
            else
                EXPECT_TRUE(bytes == (q.mFixed ? full : radial)) << "key frame " << k;
        }
    }
}

// The colour stage gives back the normals that the run made and makes them
// for the items at hand, then again for every key frame: it must end on the
// same bytes as a run over normals that the key frames held before it (which
// it keeps through the stage).
TEST(PostProcessing, ColourStageWithNormalsMadeForTheItemsAtHandEndsAsWithThemHeld)
{
    installKeyFrameWarp();
    const auto refined = [](bool normalsHeldBefore, int& mostGivenBack) {
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = pointStageScene(engine);
        if (normalsHeldBefore)
            for (Quince* q : scene.mQuinces) {
                bool unpacked = false;
                for (int l = 0; l < kQuinceLevels; ++l)
                    unpacked = unpacked || (q->mPackedDgm[l].size().x > 0 && q->mDepthPyramid[l].size().x > 0);
                q->computeNormalPyramid(q->mSourceCameraHelper, 1, true,
                                        *GSGlobals::instance().defaultBufferAllocator(), nullptr);
                if (!unpacked)
                    q->releaseAllPyramidLevels();
            }
        engine::PointRefinementRequest request;
        request.work = &engine.pyramids;
        request.threads = 3;
        // What the stage gave back, as it says: the key frames' normals are
        // its workers' to make and give back while it runs.
        const testsupport::ProcessLogCapture log;
        EXPECT_TRUE(engine::refineScenePoints(scene, request));
        mostGivenBack = -1;
        const std::string said = "Post-processing: the colour stage makes the normals of ";
        for (const std::string& text : log.texts())
            if (const std::size_t at = text.find(said); at != std::string::npos)
                mostGivenBack = std::stoi(text.substr(at + said.size()));
        return pointStageBytes(scene);
    };
    int givenBack = 0, givenBackWhenHeld = 0;
    const std::vector<std::vector<unsigned char>> madeByTheRun = refined(false, givenBack);
    const std::vector<std::vector<unsigned char>> heldBefore = refined(true, givenBackWhenHeld);
    EXPECT_GT(givenBack, 0) << "the colour stage held every key frame's normals, or did not say";
    EXPECT_EQ(givenBackWhenHeld, 0) << "normals held before the run were given back";
    ASSERT_EQ(madeByTheRun.size(), heldBefore.size());
    for (std::size_t k = 0; k < madeByTheRun.size(); ++k)
        EXPECT_TRUE(madeByTheRun[k] == heldBefore[k]) << "key frame " << k << " differs";
}

// A scan of four key frames with a scale bar accepted at 603 mm whose tags
// lie 600 mm apart, each seen from two key frames.
void buildScanWithAScaleBar(Scene& scene)
{
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 4;
    options.frameStep = 4;
    testsupport::buildSyntheticScene(scene, options);
    const Vec3 first = TooN::makeVector(-300.0, 0.0, 2000.0), second = TooN::makeVector(300.0, 0.0, 2000.0);
    const auto see = [&](int k, int tagId, const Vec3& point) {
        Quince& q = *scene.mQuinces[std::size_t(k)];
        const Vec3 c = q.mPose * point;
        ScanningAprilTag tag;
        tag.tagID = tagId;
        tag.center = {float(c[0]), float(c[1]), float(c[2])};
        q.mScanningAprilTags[tagId] = tag;
    };
    see(0, 101, first);
    see(1, 101, first);
    see(2, 102, second);
    see(3, 102, second);
    brunson::ScaleBarSet bars({{101, 102}}, {603.0f}, {brunson::ScaleBarColor{}}, {});
    bars.editBars([](std::vector<brunson::ScaleBar>& all) { all[0].setAcceptedLength(603.0); });
    scene.mScaleBars = bars;
}

// The distance between the bar's tags where the key frames that hold them
// put them, on average.
double barLengthInScan(const Scene& scene)
{
    const auto centre = [&](int tagId) {
        Vec3 sum = TooN::Zeros;
        int count = 0;
        for (const Quince* q : scene.mQuinces) {
            const auto tag = q->mScanningAprilTags.find(tagId);
            if (tag == q->mScanningAprilTags.end())
                continue;
            const auto& c = tag->second.center;
            sum += q->mInversePose * TooN::makeVector<double>(c[0], c[1], c[2]);
            ++count;
        }
        return Vec3(sum / double(count));
    };
    return TooN::norm(centre(101) - centre(102));
}

// With an accepted scale bar in use the scan takes the bar's scale:
// afterwards the centres of the bar's two tags lie its corrected length
// apart. A run cancelled in its last stage leaves the scale as it was, with
// the poses; a run told not to use the bars leaves it too.
TEST(PostProcessing, AnAcceptedScaleBarGivesTheScanItsScaleWhenInUse)
{
    installKeyFrameWarp();
    engine::installKeyFrameRederivation();  // the scaled depth is derived again
    installDenseAlignmentTerm();
    const bool useScaleBars = true;
    {
        TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
        Scene& scene = *engine::sceneOf(engine.scene());
        buildScanWithAScaleBar(scene);
        {
            CancelFlag cancel;
            CancellingProgress callback;
            callback.flag = &cancel;
            callback.cancelAt = 0.9f;
            ProgressHandler progress(&callback);
            EXPECT_FALSE(
                engine.postProcessScene(4, false, false, useScaleBars, true, 0, false, false, &progress, &cancel));
            EXPECT_NEAR(barLengthInScan(scene), 600.0, 1e-3);
        }
        ASSERT_TRUE(engine.postProcessScene(4, false, false, useScaleBars, false, 0, false, false, nullptr, nullptr));
        EXPECT_NEAR(barLengthInScan(scene), brunson::correctLengthForTemperature(603.0), 1e-3);
    }
    TarnOperator engine(engine::makeSceneModelForEngine(), nullptr);
    Scene& scene = *engine::sceneOf(engine.scene());
    buildScanWithAScaleBar(scene);
    ASSERT_TRUE(engine.postProcessScene(4, false, false, !useScaleBars, false, 0, false, false, nullptr, nullptr));
    EXPECT_NEAR(barLengthInScan(scene), 600.0, 0.5) << "the bars were not to be used";
}

} // namespace
