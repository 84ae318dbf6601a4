/*
 * Prepares one test frame under different worker counts and wishes, then compares its pyramids and
 * per-pixel images byte for byte with a run that got no pool. Both tests go through
 * prepareWithPrepWorkers, which owns the sensor, pool and allocator of one run and hands back the
 * frame together with its pyramids. The first test varies the worker count alone; the second also
 * asks for less output and checks that what was left out is empty. The runs share the global
 * worker count, so each test saves it first and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "capture/FrameRecords.h"
#include "capture/tests/PreparationTestFrame.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"

// The preparation hands independent pieces of a frame to the pool's workers;
// whatever the worker count, every image it makes must hold the bytes of the
// preparation without a pool.

namespace {

// Rows are compared one at a time because the two images may have different strides; padding after
// a row is not looked at. Unequal sizes stop the check before a row is read, which keeps the loop
// inside both images. Two empty images pass. A failed ASSERT leaves just this helper, so the
// calling test goes on to its other images.
template <typename T>
void expectPrepWorkersSameBytes(const CVD::BasicImage<T>& expected, const CVD::BasicImage<T>& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (int y = 0; y < expected.size().y; ++y)
        ASSERT_EQ(std::memcmp(expected.data() + std::ptrdiff_t(y) * expected.stride(),
                              actual.data() + std::ptrdiff_t(y) * actual.stride(),
                              sizeof(T) * std::size_t(expected.size().x)),
                  0)
            << what << ", row " << y;
}

template <typename T>
void expectPrepWorkersSameLevels(const PyramidResources::Levels<T>& expected, const PyramidResources::Levels<T>& actual,
                      const std::string& what)
{
    for (std::size_t level = 0; level < expected.size(); ++level)
        expectPrepWorkersSameBytes(expected[level], actual[level], what + " level " + std::to_string(level));
}

// Frame and pyramids stay together because the preparation writes to both. Each result starts from
// its own new test frame, so runs cannot influence one another through the input.
struct PrepWorkersResult {
    ProcessedRGBDImage frame = capturetest::preparationTestFrame();
    PyramidResources pyramids;
};

// What the record's owner asks the preparation for (the record's default:
// everything).
struct PrepWishes {
    // 0 asks for gradients and flags at every level; a value above the last level asks for none.
    int firstDerivedLevel = 0;
    bool packedTexelsWanted = true;
    bool frameEdgesWanted = true;
};

// Prepares the frame twice in a row, as consecutive frames reuse the
// caller's pyramids, and returns the second result. The first pass makes
// everything, so that the second shows that nothing of it is left over.
std::unique_ptr<PrepWorkersResult> prepareWithPrepWorkers(int threads, bool withPool, PrepWishes wishes = {})
{
    // Set before the pool is made, so that both carry the same count. The value stays changed
    // after the return; the tests restore it.
    GSGlobals::instance().mNumWorkerThreads = threads;
    const std::unique_ptr<SensorProperties> sensor = createSensorProperties(kSensorRealsenseD435);
    ThreadPool pool(static_cast<std::uint8_t>(threads));
    PerThreadStackBufferAllocator allocator;
    auto result = std::make_unique<PrepWorkersResult>();
    for (int pass = 0; pass < 2; ++pass) {
        // The wishes are applied between the passes, not before the first. Images that the second
        // pass must leave out were asked for once, so an empty image afterwards means that the
        // preparation cleared it.
        if (pass == 1) {
            result->pyramids.firstDerivedLevel = wishes.firstDerivedLevel;
            result->pyramids.packedTexelsWanted = wishes.packedTexelsWanted;
            result->pyramids.frameEdgesWanted = wishes.frameEdgesWanted;
        }
        // The pool is constructed in either case, but the reference run gets a null pointer in its
        // place.
        result->frame.prepare(*sensor, 4000, 300, result->pyramids, 4, &allocator, withPool ? &pool : nullptr, 255);
    }
    return result;
}

TEST(FramePreparationWorkers, EveryWorkerCountGivesTheSerialBytes)
{
    const int savedThreads = GSGlobals::instance().mNumWorkerThreads;
    const std::unique_ptr<PrepWorkersResult> serial = prepareWithPrepWorkers(1, false);
    // One worker is tested too: that run is still handed a pool, unlike the reference.
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const std::unique_ptr<PrepWorkersResult> pooled = prepareWithPrepWorkers(threads, true);
        const PyramidResources& a = serial->pyramids;
        const PyramidResources& b = pooled->pyramids;
        expectPrepWorkersSameLevels(a.greyLevels, b.greyLevels, "grey");
        expectPrepWorkersSameLevels(a.depthLevels, b.depthLevels, "depth");
        expectPrepWorkersSameLevels(a.greyGradientLevels, b.greyGradientLevels, "grey gradients");
        expectPrepWorkersSameLevels(a.depthGradientLevels, b.depthGradientLevels, "depth gradients");
        expectPrepWorkersSameLevels(a.flagLevels, b.flagLevels, "flags");
        expectPrepWorkersSameLevels(a.packedGGLevels, b.packedGGLevels, "packed grey");
        expectPrepWorkersSameLevels(a.packedDGMLevels, b.packedDGMLevels, "packed depth");
        expectPrepWorkersSameBytes(a.inverseDepth, b.inverseDepth, "pyramid inverse depth");
        expectPrepWorkersSameBytes(a.depthImage, b.depthImage, "coarse depth");
        expectPrepWorkersSameBytes(a.unequalisedGrey, b.unequalisedGrey, "unequalised grey");
        expectPrepWorkersSameBytes<float>(serial->frame.mInverseDepth, pooled->frame.mInverseDepth, "frame inverse depth");
        expectPrepWorkersSameBytes<unsigned char>(serial->frame.mDepthEdgeMask, pooled->frame.mDepthEdgeMask, "edge mask");
        // Comparing the bits is stricter than comparing the floats: 0.0 and -0.0 would count as
        // different, while a NaN matches an identical NaN.
        EXPECT_EQ(std::memcmp(&a.focusDepth, &b.focusDepth, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&serial->frame.mMeanDepth, &pooled->frame.mMeanDepth, sizeof(float)), 0);
        EXPECT_EQ(a.invalidCount, b.invalidCount);
    }
    // Mismatches in the helpers do not end the test body, so the count is restored after a failed
    // comparison as well.
    GSGlobals::instance().mNumWorkerThreads = savedThreads;
}

// An owner that reads the gradients and flags only from some level up gets
// there the bytes of the full preparation, and everything else the
// preparation makes unchanged; the derived images below that level, the
// texels and the frame's own inverse depth and edge mask it did not want are
// empty.
TEST(FramePreparationWorkers, PreparingOnlyWhatTheOwnerReadsKeepsTheBytesOfWhatItReads)
{
    const int savedThreads = GSGlobals::instance().mNumWorkerThreads;
    // One reference with the default wishes serves all 28 combinations: 7 first levels, 2 worker
    // counts and 2 edge settings.
    const std::unique_ptr<PrepWorkersResult> full = prepareWithPrepWorkers(1, false);
    // The frame's levels run from 1 (640 x 480) to 9 (2 x 1).
    for (const int firstDerived : {0, 1, 2, 4, 5, 9, 10})
        for (const int threads : {1, 2})
            for (const bool edges : {true, false}) {
                SCOPED_TRACE("from level " + std::to_string(firstDerived) + ", threads " + std::to_string(threads) +
                             (edges ? ", frame edges" : ", no frame edges"));
                // Packed texels are declined in every combination, so the checks below expect them
                // empty at each level, whatever the first derived level is.
                const std::unique_ptr<PrepWorkersResult> lean =
                    prepareWithPrepWorkers(threads, true, PrepWishes{firstDerived, false, edges});
                const PyramidResources& a = full->pyramids;
                const PyramidResources& b = lean->pyramids;
                expectPrepWorkersSameLevels(a.greyLevels, b.greyLevels, "grey");
                expectPrepWorkersSameLevels(a.depthLevels, b.depthLevels, "depth");
                for (int level = 0; level < PyramidResources::kLevels; ++level) {
                    const auto l = std::size_t(level);
                    const std::string at = " level " + std::to_string(level);
                    // With firstDerived 4, levels 0 to 3 must be empty and level 4 upwards must
                    // match the reference. With 0 the else branch is not reached; with 10 it
                    // covers the frame's last level, 9, as well.
                    if (level >= firstDerived) {
                        expectPrepWorkersSameBytes(a.greyGradientLevels[l], b.greyGradientLevels[l],
                                                   "grey gradients" + at);
                        expectPrepWorkersSameBytes(a.depthGradientLevels[l], b.depthGradientLevels[l],
                                                   "depth gradients" + at);
                        expectPrepWorkersSameBytes(a.flagLevels[l], b.flagLevels[l], "flags" + at);
                    } else {
                        EXPECT_EQ(b.greyGradientLevels[l].size(), CVD::ImageRef()) << at;
                        EXPECT_EQ(b.depthGradientLevels[l].size(), CVD::ImageRef()) << at;
                        EXPECT_EQ(b.flagLevels[l].size(), CVD::ImageRef()) << at;
                    }
                    EXPECT_EQ(b.packedGGLevels[l].size(), CVD::ImageRef()) << at;
                    EXPECT_EQ(b.packedDGMLevels[l].size(), CVD::ImageRef()) << at;
                }
                expectPrepWorkersSameBytes(a.depthImage, b.depthImage, "coarse depth");
                expectPrepWorkersSameBytes(a.unequalisedGrey, b.unequalisedGrey, "unequalised grey");
                // The edge wish governs the frame's own two images. The coarse depth, unequalised
                // grey, focus depth and mean depth must match with or without it.
                if (edges) {
                    expectPrepWorkersSameBytes<float>(full->frame.mInverseDepth, lean->frame.mInverseDepth,
                                                      "frame inverse depth");
                    expectPrepWorkersSameBytes<unsigned char>(full->frame.mDepthEdgeMask, lean->frame.mDepthEdgeMask,
                                                              "edge mask");
                } else {
                    EXPECT_EQ(lean->frame.mInverseDepth.size(), CVD::ImageRef());
                    EXPECT_EQ(lean->frame.mDepthEdgeMask.size(), CVD::ImageRef());
                }
                EXPECT_EQ(std::memcmp(&a.focusDepth, &b.focusDepth, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&full->frame.mMeanDepth, &lean->frame.mMeanDepth, sizeof(float)), 0);
                EXPECT_EQ(a.invalidCount, b.invalidCount);
            }
    GSGlobals::instance().mNumWorkerThreads = savedThreads;
}

} // namespace
