/*
 * Runs the point passes of a key frame on the RoomPasses scene, whose true depth is known, and the
 * pair stage on its own. The pass tests check the finished depth or colour correction; the pair
 * stage tests call accumulateNeighbourTerms with their own zeroed images and look at what it adds,
 * allocates and refuses. Several checks also require a minimum of compared pixels or a positive
 * sum, because an empty result would otherwise pass. The remaining tests cover the thread counts
 * chosen from the pixel count and the brightness equations, which must stay zero for a neighbour
 * that sees nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
#include "scene/optimisation/tests/RoomPassesFixture.h"
#include "scene/MestimatorSettings.h"

namespace {

using CVD::Image;
using CVD::ImageRef;
using namespace scene_optimisation;

using namespace point_pass_fixture;

// Checks the key frame's depth after the passes against the truth.
void expectBumpRemoved(const RoomPasses& room)
{
    const Quince& key = *room.key;
    // bump counts pixels held one by one to 2 mm; the rest are judged by their mean error and by
    // the share that is off by more than 1 mm.
    int rest = 0, restOff = 0, bump = 0;
    double restError = 0.0;
    for (int y = 0; y < room.truth.size().y; ++y)
        for (int x = 0; x < room.truth.size().x; ++x) {
            const ImageRef p(x, y);
            if (room.truth[p] == 0) {
                // A pixel without true depth must still have none: the passes may correct depths
                // but not create them.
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
    // Without these minimums a run that skipped nearly all pixels would pass, and rest = 0 would
    // divide by zero below.
    ASSERT_GT(bump, 1000);
    ASSERT_GT(rest, 40000);
    // Depths pass through the warp as whole millimetres, and each rounding is
    // worth up to half a millimetre: the rest may move by one.
    EXPECT_LT(restError / rest, 0.5);
    EXPECT_LT(restOff, rest / 100);
}

TEST(PointPasses, DepthPassesRemoveABump)
{
    RoomPasses room;
    room.depthPasses();
    expectBumpRemoved(room);
}

TEST(PointPasses, DepthPassesWithTheNormalTest)
{
    RoomPasses room;
    room.useNormalTest();
    room.depthPasses();
    expectBumpRemoved(room);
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
    // With a single neighbour, S / W comes close to one known difference, 112 - 100 = 12, equal in
    // the three channels.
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
                // 12 less one level for the sampling and one for the truncation leaves 10 as the
                // lower bound.
                EXPECT_GE(k[ch], 10) << x << ", " << y;
                EXPECT_LE(k[ch], 12) << x << ", " << y;
            }
            ++levelled;
        }
    EXPECT_GT(levelled, 10000);
}

// Counts the buffers asked for, handing the work to a real allocator.
class CountingAllocator : public BufferAllocator {
public:
    // A plain int without a lock, so the count is exact as long as one thread allocates; the test
    // below runs the stage on one.
    int buffers = 0;
    std::int32_t* allocateCounter() override { return inner.allocateCounter(); }
    bool releaseCounter(std::int32_t* counter) override { return inner.releaseCounter(counter); }
    // Just this call is counted: counters and keyed buffers pass through unnoticed.
    void* allocate(std::size_t count, std::size_t elementSize, std::size_t alignment, const std::type_info& type,
                   int key) override
    {
        ++buffers;
        return inner.allocate(count, elementSize, alignment, type, key);
    }
    bool release(void* buffer, int key) override { return inner.release(buffer, key); }
    void* keyedBuffer(int key, const std::type_info& type, BufferInfo& out) override
    {
        return inner.keyedBuffer(key, type, out);
    }

private:
    ThreadSafeBufferAllocator inner;
};

TEST(PointPasses, PairStageRefusesWorkingLevelsBeforeAllocating)
{
    RoomPasses room;
    Quince* neighbour = room.scene.mQuinces[1];
    CountingAllocator allocator;
    Image<float> H(room.key->mDepth.size(), 0.0f), b(room.key->mDepth.size(), 0.0f);
    Image<unsigned char> counts(room.key->mDepth.size(), 0);
    IntegerBox box;
    for (const int level : {0, 5}) {
        // A copy, so that the room keeps its valid level for the call that has to succeed.
        AlignmentConfiguration configuration = room.configuration;
        configuration.endLevel = level;
        EXPECT_THROW(accumulateNeighbourTerms(room.key, neighbour, false, configuration, H, b, counts, room.views,
                                              &allocator, 1, &box, true, false, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr),
                     GSInternalException)
            << level;
        // Still 0 after the throw: the level is checked before the first buffer is requested.
        EXPECT_EQ(allocator.buffers, 0) << level;
    }
    // The same call at level 1 does allocate (and works).
    accumulateNeighbourTerms(room.key, neighbour, false, room.configuration, H, b, counts, room.views, &allocator, 1,
                             &box, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The counterpart to the zeros above: it shows that the counter sees the stage's buffers.
    EXPECT_GT(allocator.buffers, 0);
    EXPECT_GT(box.x1, box.x0); // the box pass grew the box
}

TEST(PointPasses, AccumulationOffStillGivesTheSideResults)
{
    RoomPasses room;
    Quince* neighbour = room.scene.mQuinces[1];
    const ImageRef size = room.key->mDepth.size();
    Image<float> H(size, 0.0f), b(size, 0.0f);
    Image<unsigned char> counts(size, 0);
    IntegerBox box;
    auto first = std::make_shared<Image<float>>(size, 0.0f);
    auto second = std::make_shared<Image<float>>(size, 0.0f);
    // Starting below zero, weightSum can end positive only if the stage wrote to it.
    double weightSum = -1.0, differenceSum = -1.0;
    // Switches the accumulation into H and b off; the side results checked below must come all the
    // same.
    room.configuration.skipResidualAnalysis = 1;
    accumulateNeighbourTerms(room.key, neighbour, false, room.configuration, H, b, counts, room.views,
                             &room.allocator, 1, &box, true, true, &first, &second, &room.pool, nullptr, &weightSum,
                             &differenceSum);
    float largestH = 0.0f, largestWeight = 0.0f;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Folds H and |b| into one maximum, so 0 at the end means b is 0 at all pixels and H
            // is nowhere positive.
            largestH = std::max({largestH, H[ImageRef(x, y)], std::abs(b[ImageRef(x, y)])});
            largestWeight = std::max(largestWeight, (*first)[ImageRef(x, y)]);
        }
    EXPECT_EQ(largestH, 0.0f);
    EXPECT_GT(box.x1 - box.x0, size.x / 2);
    EXPECT_GT(weightSum, 0.0);
    EXPECT_GT(largestWeight, 0.3f);
    EXPECT_EQ(first.use_count(), 1); // the stage let its references go
}

// A caller may make the key frame's corrected depth and the neighbour's
// sampling images once for all the pairs of a stage: the pair stage must
// then add exactly the terms it adds making them itself.
TEST(PointPasses, PairStageTakesTheDepthAndSamplingMadeBeforeBitForBit)
{
    RoomPasses room;
    Quince* neighbour = room.scene.mQuinces[1];
    const ImageRef size = room.key->mDepth.size();
    // A wave of up to 3 mm makes the corrected depth differ from mDepth; with a zero correction a
    // stage that used the wrong one would go unnoticed.
    CVD::Image<float>& correction = room.key->mPostProcessingImages.depthCorrection;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            correction[ImageRef(x, y)] = 3.0f * static_cast<float>(std::sin(0.05 * x + 0.03 * y));
    struct Terms {
        Image<float> H, b;
        Image<unsigned char> counts;
        Image<ColourSum> sums;
        IntegerBox box;
        double weightSum = 0.0, differenceSum = 0.0;
    };
    // Both variants build the corrected depth and the sampling, but only madeBefore passes them
    // on, so the two runs differ in nothing but who made them.
    const auto accumulate = [&](bool colour, bool madeBefore) {
        Terms t{Image<float>(size, 0.0f), Image<float>(size, 0.0f), Image<unsigned char>(size, 0),
                Image<ColourSum>(size, TooN::makeVector(0.0f, 0.0f, 0.0f)), IntegerBox(), 0.0, 0.0};
        Image<unsigned short> moved(size);
        correctedDepth(room.key->mDepth, correction, moved);
        const NeighbourSampling sampling = neighbourSampling(*neighbour, 1, colour, &room.allocator);
        const CVD::SubImage<unsigned short> movedView(moved.data(), moved.size(), moved.stride());
        CVD::SubImage<ColourSum> sums(t.sums.data(), t.sums.size(), t.sums.stride());
        accumulateNeighbourTerms(room.key, neighbour, false, room.configuration, t.H, t.b, t.counts, room.views,
                                 &room.allocator, 1, &t.box, !colour, !colour, nullptr, nullptr, nullptr,
                                 colour ? &sums : nullptr, &t.weightSum, &t.differenceSum,
                                 madeBefore ? &movedView : nullptr, madeBefore ? &sampling : nullptr);
        return t;
    };
    // Reads size.x * size.y elements in one go from data(), so it relies on rows that follow each
    // other without gaps.
    const auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), sizeof(*a.data()) * std::size_t(a.size().x) * a.size().y) == 0;
    };
    for (const bool colour : {false, true}) {
        const Terms own = accumulate(colour, false);
        const Terms given = accumulate(colour, true);
        EXPECT_TRUE(sameBytes(own.H, given.H)) << colour;
        EXPECT_TRUE(sameBytes(own.b, given.b)) << colour;
        EXPECT_TRUE(sameBytes(own.counts, given.counts)) << colour;
        EXPECT_TRUE(sameBytes(own.sums, given.sums)) << colour;
        EXPECT_EQ(own.box.x0, given.box.x0);
        EXPECT_EQ(own.box.x1, given.box.x1);
        EXPECT_EQ(own.weightSum, given.weightSum);
        EXPECT_EQ(own.differenceSum, given.differenceSum);
        // Two runs that added nothing would agree too, so some H has to be positive, in the colour
        // run as well.
        float largest = 0.0f;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                largest = std::max(largest, own.H[ImageRef(x, y)]);
        EXPECT_GT(largest, 0.0f) << "no terms to compare";
    }
}

TEST(PointPasses, ThreadCountsFollowThePixelCount)
{
    const int f = std::min(GSGlobals::instance().fusionThreadCount(), 4);
    const int w = std::min(GSGlobals::instance().workerThreadCount(), 4);
    // The pairs 999 / 1000 and 2499 / 2500 sit on either side of a threshold: the warp goes from 1
    // to f threads at 1000 pixels, the kernels at 2500. By 5000 the warp uses w, by 20000 the
    // kernels do too.
    const struct {
        long pixels;
        int kernels, warp;
    } cases[] = {{999, 1, 1}, {1000, 1, f}, {2499, 1, f}, {2500, f, f}, {5000, f, w}, {20000, w, w}};
    for (const auto& c : cases) {
        const PairThreadCounts counts = pairThreadCounts(c.pixels);
        // A global count of 0 must still give one thread.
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
    // The inverse is stored beside the pose, so it has to be renewed by hand to match.
    away->mInversePose = away->mPose.inverse();
    room.key->optimizationState().pointNeighbours = {away};
    room.configuration.skipResidualAnalysis = 1;
    static const int limits[3] = {0, 0, 0};
    QuincePointOptFunctional f = room.item(2, false, limits);
    f.run();
    // Exact zeros: a pair without shared pixels must leave no trace, however small, in the
    // equations.
    EXPECT_EQ(room.U, (TooN::Matrix<5, 5, double>(TooN::Zeros)));
    EXPECT_EQ(room.P, (TooN::Vector<5, double>(TooN::Zeros)));

    // Unknowns beyond the equations are refused rather than written.
    QuincePointOptFunctional::BrightnessMatrix small(2, 2);
    QuincePointOptFunctional::BrightnessVector smallP(2);
    small = TooN::Zeros;
    smallP = TooN::Zeros;
    // Back to a neighbour left in its place, so that the pair has brightness terms to write.
    room.key->optimizationState().pointNeighbours = {room.scene.mQuinces[3]};
    QuincePointOptFunctional g = room.item(2, false, limits);
    // item() fills in the room's own equations, so the small ones have to be set afterwards and
    // before run().
    g.brightnessMatrix = &small;
    g.brightnessRightHandSide = &smallP;
    EXPECT_THROW(g.run(), GSInternalException);
}

} // namespace
