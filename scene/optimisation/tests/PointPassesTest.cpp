#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/globals/GSGlobals.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/optimisation/PoSmoothingSolver.h"
#include "scene/optimisation/PointPairStage.h"
#include "scene/optimisation/QuincePointOptFunctional.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/align/MestimatorSettings.h"

namespace {

using CVD::Image;
using CVD::ImageRef;
using namespace scene_optimisation;

constexpr ImageRef kBumpOrigin(140, 100);
constexpr int kBumpSize = 40;
constexpr unsigned short kBump = 10;

bool inBump(ImageRef p)
{
    return p.x >= kBumpOrigin.x && p.x < kBumpOrigin.x + kBumpSize && p.y >= kBumpOrigin.y &&
           p.y < kBumpOrigin.y + kBumpSize;
}

// Depth discontinuities of more than 3 % mark the edge mask; the zone
// widens it by a pixel.
void markDepthEdges(Quince& q)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthEdgeMask = Image<unsigned char>(size, 0);
    images.depthEdgeZone = Image<unsigned char>(size, 0);
    for (int y = 0; y + 1 < size.y; ++y)
        for (int x = 0; x + 1 < size.x; ++x) {
            const float d = q.mDepth[ImageRef(x, y)];
            for (const ImageRef n : {ImageRef(x + 1, y), ImageRef(x, y + 1)})
                if (std::abs(q.mDepth[n] - d) > 0.03f * std::max(d, 1.0f)) {
                    images.depthEdgeMask[ImageRef(x, y)] = 1;
                    images.depthEdgeMask[n] = 1;
                }
        }
    for (int y = 1; y + 1 < size.y; ++y)
        for (int x = 1; x + 1 < size.x; ++x)
            for (const ImageRef n : {ImageRef(x, y), ImageRef(x - 1, y), ImageRef(x + 1, y), ImageRef(x, y - 1),
                                     ImageRef(x, y + 1)})
                if (images.depthEdgeMask[n] == 1)
                    images.depthEdgeZone[ImageRef(x, y)] = 1;
}

void preparePostProcessing(Quince& q, int index)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthCorrection = Image<float>(size, 0.0f);
    images.invalidDepthMask = Image<unsigned char>(size, 0);
    images.colourCorrection = Image<TooN::Vector<3, short>>(size, TooN::makeVector<short>(0, 0, 0));
    images.colourLevellingWeight = Image<unsigned char>(size, 255);
    images.luminance = Image<unsigned short>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::Rgb<unsigned char> c = q.mColor[ImageRef(x, y)];
            images.luminance[ImageRef(x, y)] = static_cast<unsigned short>((c.red + c.green + c.blue) / 3);
        }
    markDepthEdges(q);
    QuinceOptimizationState& state = q.optimizationState();
    state.optimisationIndex = index;
    state.fixed = q.mFixed;
}

// Five key frames of the noise-free room (320 x 240 at level 1), all at
// their true poses; key frame 2 is refined against the four others.
struct RoomPasses {
    Scene scene;
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool{2};
    MestimatorSettings settings;
    AlignmentConfiguration configuration{.mestimatorSettings = &settings};
    KeyFrameImageViews views;
    std::mutex mutex;
    QuincePointOptFunctional::BrightnessMatrix U;
    QuincePointOptFunctional::BrightnessVector P;
    std::unique_ptr<PoSmoothingSolver> solver;
    Image<unsigned short> truth;
    Quince* key = nullptr;

    RoomPasses() : U(5, 5), P(5)
    {
        installKeyFrameWarp();
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 5;
        options.frameStep = 4;
        options.cameraSize = ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options);
        for (int i = 0; i < 5; ++i)
            preparePostProcessing(*scene.mQuinces[static_cast<std::size_t>(i)], i);
        key = scene.mQuinces[2];
        truth = Image<unsigned short>(key->mDepth.size());
        for (int y = 0; y < truth.size().y; ++y)
            for (int x = 0; x < truth.size().x; ++x) {
                const ImageRef p(x, y);
                truth[p] = key->mDepth[p];
                if (inBump(p) && truth[p] != 0)
                    key->mDepth[p] = static_cast<unsigned short>(truth[p] + kBump);
            }
        QuinceOptimizationState& state = key->optimizationState();
        for (int i : {0, 1, 3, 4}) {
            state.pointNeighbours.push_back(scene.mQuinces[static_cast<std::size_t>(i)]);
            key->addOptimisationEdge(scene.mQuinces[static_cast<std::size_t>(i)], 1.0f);
        }
        state.neighbourBoxes.clear();
        resizeNeighbourBoxes(state.neighbourBoxes, static_cast<unsigned>(state.neighbours.size()));
        U = TooN::Zeros;
        P = TooN::Zeros;
        solver = std::make_unique<PoSmoothingSolver>(key->mDepth.size());
        configuration.endLevel = 1;
        configuration.normalThreshold = -1.0f;
        configuration.depthWeighting = 1;
        configuration.depthWeightCap = 0;
        configuration.weightImageMode = 1;
    }

    QuincePointOptFunctional item(int pass, bool colour, const int* limits)
    {
        QuincePointOptFunctional f;
        f.keyFrame = key;
        f.passIndex = pass;
        f.colourMode = colour;
        f.brightnessStatistics = !colour && pass == 2;
        f.iterationLimits = limits;
        f.configuration = &configuration;
        f.neighbourViews = &views;
        f.mutex = &mutex;
        f.brightnessMatrix = colour ? nullptr : &U;
        f.brightnessRightHandSide = colour ? nullptr : &P;
        f.smoothingSolver = colour ? nullptr : solver.get();
        f.parallel = true;
        f.pool = &pool;
        f.allocator = &allocator;
        return f;
    }

    void depthPasses()
    {
        static const int limits[3] = {8, 8, 0};
        const int thresholds[3] = {28, 18, 1};
        for (int pass = 0; pass < 3; ++pass) {
            configuration.classifyDepthThreshold = thresholds[pass];
            configuration.skipResidualAnalysis = pass == 2 ? 1 : 0;
            QuincePointOptFunctional f = item(pass, false, limits);
            f.run();

        }
        // What the driver does afterwards: the rounded corrections join the
        // depth; pixels without depth stay without.
        for (int y = 0; y < truth.size().y; ++y)
            for (int x = 0; x < truth.size().x; ++x) {
                const ImageRef p(x, y);
                unsigned short& d = key->mDepth[p];
                if (d != 0)
                    d = static_cast<unsigned short>(
                        std::max(0.0f, std::round(d + key->mPostProcessingImages.depthCorrection[p])));
            }
    }
};

TEST(PointPasses, DepthPassesRemoveABump)
{
    RoomPasses room;
    room.depthPasses();
    const Quince& key = *room.key;
    int rest = 0, restOff = 0, bump = 0;
    double restError = 0.0;
    for (int y = 0; y < room.truth.size().y; ++y)
        for (int x = 0; x < room.truth.size().x; ++x) {
            const ImageRef p(x, y);
            if (room.truth[p] == 0) {
                EXPECT_EQ(key.mDepth[p], 0) << x << ", " << y;
                continue;
            }
            // Pixels that some neighbour sees, away from depth edges.
            if (key.mPostProcessingImages.depthEdgeZone[p] != 0 || key.mPostProcessingImages.invalidDepthMask[p] != 0)
                continue;
            const float error = std::abs(float(key.mDepth[p]) - float(room.truth[p]));
            if (inBump(p)) {
                EXPECT_LE(error, 2.0f) << "bump at " << x << ", " << y;
                ++bump;
            } else {
                restError += error;
                restOff += error > 1.0f ? 1 : 0;
                ++rest;
            }
        }
    ASSERT_GT(bump, 1000);
    ASSERT_GT(rest, 40000);
    // Depths pass through the warp as whole millimetres, and each rounding is
    // worth up to half a millimetre: the rest may move by one.
    EXPECT_LT(restError / rest, 0.5);
    EXPECT_LT(restOff, rest / 100);
}

TEST(PointPasses, ColourLevellingAgainstABrighterFixedNeighbour)
{
    RoomPasses room;
    Quince* fixed = room.scene.mQuinces[0];
    ASSERT_TRUE(fixed->mFixed);
    // Plain colours, so that only the levelling differs between the views.
    for (Quince* q : room.scene.mQuinces)
        for (int y = 0; y < q->mColor.size().y; ++y)
            for (int x = 0; x < q->mColor.size().x; ++x)
                q->mColor[ImageRef(x, y)] = q == fixed ? CVD::Rgb<unsigned char>(112, 132, 152)
                                                       : CVD::Rgb<unsigned char>(100, 120, 140);
    QuinceOptimizationState& state = room.key->optimizationState();
    state.pointNeighbours = {fixed};
    room.configuration.classifyDepthThreshold = 0;
    QuincePointOptFunctional f = room.item(0, true, nullptr);
    f.run();
    int levelled = 0;
    for (int y = 0; y < room.truth.size().y; ++y)
        for (int x = 0; x < room.truth.size().x; ++x) {
            const ImageRef p(x, y);
            if (room.truth[p] == 0)
                continue;
            const TooN::Vector<3, short> k = room.key->mPostProcessingImages.colourCorrection[p];
            // The warp's colour sampling truncates (up to a level), and the
            // key frame's own weight keeps S / W just below the difference,
            // which the correction truncates towards zero.
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_GE(k[ch], 10) << x << ", " << y;
                EXPECT_LE(k[ch], 12) << x << ", " << y;
            }
            ++levelled;
        }
    EXPECT_GT(levelled, 10000);
}

TEST(PointPasses, PairStageRefusesWorkingLevelsBeforeAnything)
{
    Quince key{TooN::SIM3<double>()}, neighbour{TooN::SIM3<double>()};
    ThreadSafeBufferAllocator allocator;
    MestimatorSettings settings;
    KeyFrameImageViews views;
    IntegerBox box;
    Image<float> H, b;
    Image<unsigned char> counts;
    for (const int level : {0, 5}) {
        AlignmentConfiguration configuration{.mestimatorSettings = &settings};
        configuration.endLevel = level;
        EXPECT_THROW(accumulateNeighbourTerms(&key, &neighbour, false, configuration, H, b, counts, views, &allocator,
                                              1, &box, true, false, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr),
                     GSInternalException)
            << level;
    }
}

TEST(PointPasses, ThreadCountsFollowThePixelCount)
{
    const int f = std::min(GSGlobals::instance().fusionThreadCount(), 4);
    const int w = std::min(GSGlobals::instance().workerThreadCount(), 4);
    const struct {
        long pixels;
        int kernels, warp;
    } cases[] = {{999, 1, 1}, {1000, 1, f}, {2499, 1, f}, {2500, f, f}, {5000, f, w}, {20000, w, w}};
    for (const auto& c : cases) {
        const PairThreadCounts counts = pairThreadCounts(c.pixels);
        EXPECT_EQ(counts.kernels, std::max(1, c.kernels)) << c.pixels;
        EXPECT_EQ(counts.warp, std::max(1, c.warp)) << c.pixels;
    }
}

TEST(PointPasses, BrightnessSumsOfAnUnseenNeighbourStayOutOfTheEquations)
{
    RoomPasses room;
    // A neighbour that looks away sees none of the key frame's pixels.
    Quince* away = room.scene.mQuinces[4];
    away->mPose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0)),
                                     TooN::makeVector(0.0, 0.0, -50000.0), 1.0);
    away->mInversePose = away->mPose.inverse();
    room.key->optimizationState().pointNeighbours = {away};
    room.configuration.skipResidualAnalysis = 1;
    static const int limits[3] = {0, 0, 0};
    QuincePointOptFunctional f = room.item(2, false, limits);
    f.run();
    EXPECT_EQ(room.U, (TooN::Matrix<5, 5, double>(TooN::Zeros)));
    EXPECT_EQ(room.P, (TooN::Vector<5, double>(TooN::Zeros)));

    // Unknowns beyond the equations are refused rather than written.
    QuincePointOptFunctional::BrightnessMatrix small(2, 2);
    QuincePointOptFunctional::BrightnessVector smallP(2);
    small = TooN::Zeros;
    smallP = TooN::Zeros;
    room.key->optimizationState().pointNeighbours = {room.scene.mQuinces[3]};
    QuincePointOptFunctional g = room.item(2, false, limits);
    g.brightnessMatrix = &small;
    g.brightnessRightHandSide = &smallP;
    EXPECT_THROW(g.run(), GSInternalException);
}

} // namespace
