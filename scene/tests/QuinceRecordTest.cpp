/*
 * Pins down the starting state of a key frame and the rules of its small accessors: identity
 * detection, pixel coordinates between levels, index limits and returned references. The last test
 * covers process-wide hooks that supply settings to the alignment configuration. Those hooks
 * outlive a test, so it sets the state it needs itself and clears the settings hook again at the
 * end.
 */
#include <gtest/gtest.h>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "scene/AlignmentRecords.h"
#include "scene/Quince.h"
#include "scene/TrackingHooks.h"
#include "scene/MestimatorSettings.h"

namespace {

// Only x differs from the identity; rotation and scale keep their defaults, so a case built with
// this tests translation alone.
TooN::SIM3<double> translated(double x)
{
    TooN::SIM3<double> pose;
    pose.get_translation()[0] = x;
    return pose;
}

TEST(QuinceRecord, NewKeyFrameHasItsDefaults)
{
    Quince q{TooN::SIM3<double>()};
    EXPECT_EQ(q.mScore, (KeyFrameScore{99999.9f, 1.0f, 0.0f, 0.0f, 0}));
    EXPECT_EQ(q.mInitialScore, q.mScore);
    EXPECT_EQ(q.mId, "0");
    EXPECT_EQ(q.mArLevel, 3);
    EXPECT_EQ(q.mDataLevel, 1);
    EXPECT_EQ(q.mDistanceTexnum, kNoGlName);
    EXPECT_EQ(q.mAuxTexnum, kNoGlName);
    for (int l = 0; l < 5; ++l) {
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(q.mVboNumbers[l][i], kNoGlName);
            EXPECT_EQ(q.mDepthVboElementIndices[l][i], kNoGlName);
            EXPECT_EQ(q.mIndexCounts[l][i], -1);
        }
        EXPECT_EQ(q.mNormalsLevelTexnums[l], kNoGlName);
    }
    for (int l = 0; l < kQuinceLevels; ++l) {
        EXPECT_EQ(q.mPackedDgm[l].size(), CVD::ImageRef());
        // Until a level is built, its pixels count as entirely invalid.
        EXPECT_FLOAT_EQ(q.mInvalidFraction[l], 1.0f);
        EXPECT_FALSE(q.mLevelBuilt[l]);
    }
    EXPECT_EQ(q.mDepth.size(), CVD::ImageRef());
    // A fresh random (version 4) UUID, different for the next key frame.
    Quince other{TooN::SIM3<double>()};
    EXPECT_NE(q.mUuid, other.mUuid);
    // The upper four bits of byte 6 of a UUID hold its version.
    EXPECT_EQ(q.mUuid[6] >> 4, 4);
    // The tag observation centre and the tracker block start zeroed.
    TagObservation tag;
    initTagObservation(tag);
    EXPECT_EQ(tag.tagId, -1);
    EXPECT_EQ(tag.centre[0], 0.0f);
    EXPECT_EQ(tag.centre[2], 0.0f);
    EXPECT_EQ(tag.homography(1, 1), 1.0f);
    for (auto byte : q.mTrackerState.trackerBlock)
        EXPECT_EQ(byte, 0);
    EXPECT_FLOAT_EQ(q.mTrackerState.statistics.distances[3], 1000.0f);
}

TEST(QuinceRecord, IdentityPoseNeedsAllThreeParts)
{
    struct Case {
        TooN::SIM3<double> pose;
        bool identity;
    };
    TooN::SIM3<double> scaled;
    scaled.get_scale() = 1.001;
    TooN::SIM3<double> rotated;
    rotated.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 1e-5));
    // Translation has a tolerance, between 0.0009 and 0.01 by these cases. A rotation of only
    // 0.00001 radians or a scale off by 0.001 already rules out identity.
    const Case cases[] = {{TooN::SIM3<double>(), true}, {translated(0.01), false}, {translated(0.0009), true},
                          {scaled, false}, {rotated, false}};
    for (const Case& c : cases) {
        Quince q(c.pose);
        EXPECT_EQ(q.mHasIdentityPose, c.identity);
    }
}

TEST(QuinceRecord, PixelCoordinatesBetweenLevels)
{
    float x = 0;
    float y = 0;
    // Coordinates refer to pixel centres: (10 + 0.5) / 2 - 0.5 = 4.75. A negative level goes to a
    // finer image, so -1 doubles: 10.5 * 2 - 0.5 = 20.5.
    levelPixelCoordinates(10, 20, 1, x, y);
    EXPECT_FLOAT_EQ(x, 4.75f);
    EXPECT_FLOAT_EQ(y, 9.75f);
    levelPixelCoordinates(10, 20, -1, x, y);
    EXPECT_FLOAT_EQ(x, 20.5f);
    EXPECT_FLOAT_EQ(y, 40.5f);
    levelPixelCoordinates(10.3f, 20.7f, 0, x, y);
    EXPECT_FLOAT_EQ(x, 10.3f);
    EXPECT_FLOAT_EQ(y, 20.7f);
    // Here each axis has its own factor, with the same half pixel shift.
    scalePixelCoordinates(10, 20, 0.5f, 2.0f, x, y);
    EXPECT_FLOAT_EQ(x, 4.75f);
    EXPECT_FLOAT_EQ(y, 40.5f);
}

TEST(QuinceRecord, OutOfRangeIndicesAreRefused)
{
    Quince q{TooN::SIM3<double>()};
    EXPECT_THROW(q.directionVector(-1), GSInternalException);
    EXPECT_THROW(q.directionVector(12), GSInternalException);
    // The accessor returns a reference, so writing through it changes the key frame.
    q.directionVector(11)[2] = 3.0f;
    EXPECT_EQ(q.mDirections[11][2], 3.0f);
    EXPECT_THROW(q.packedDgmSize(10), GSInternalException);
    EXPECT_THROW(q.normalImageSize(-1), GSInternalException);
    EXPECT_THROW(q.depthImageAtLevel(0), GSInternalException);
    EXPECT_THROW(q.depthImageAtLevel(10), GSInternalException);
    EXPECT_THROW(q.normalImageAtLevel(0), GSInternalException);
    // Level 1 is the depth of record itself and coarser levels come from the pyramid, which is why
    // level 0 is refused. Comparing addresses shows that no copy is made.
    EXPECT_EQ(&q.depthImageAtLevel(1), &q.mDepth);
    EXPECT_EQ(&q.depthImageAtLevel(2), &q.mDepthPyramid[2]);
}

TEST(TrackingHooks, UnsetHooksAreInternalErrors)
{
    scene_hooks::setDefaultMestimatorSettings(nullptr);
    EXPECT_THROW(makeAlignmentConfiguration(1, 2, nullptr, nullptr, nullptr, 6, 7, 8), GSInternalException);
    scene_hooks::setWarpRgbdToView({});
    EXPECT_THROW(scene_hooks::warpRgbdToView(), GSInternalException);

    // Static, because the hook keeps only the address and the settings must remain valid for as
    // long as it is set.
    static const MestimatorSettings settings;
    scene_hooks::setDefaultMestimatorSettings(&settings);
    const int iterations[10] = {};
    // The distinct numbers 6, 7 and 8 reveal swapped arguments. The iterations array is borrowed
    // by pointer and has to outlive the configuration.
    const AlignmentConfiguration config = makeAlignmentConfiguration(1, 2, iterations, nullptr, nullptr, 6, 7, 8);
    EXPECT_EQ(config.mestimatorSettings, &settings);
    EXPECT_EQ(config.iterationsPerLevel, iterations);
    EXPECT_EQ(config.startLevel, 1);
    EXPECT_EQ(config.endLevel, 2);
    EXPECT_EQ(config.parameterCount, 7);
    EXPECT_EQ(config.outputLevel, 8);
    EXPECT_EQ(config.updateMode, 6);
    // The untouched fields keep the alignment's defaults.
    EXPECT_EQ(config.rejectedMarker, 99999999);
    EXPECT_FLOAT_EQ(config.geometricWeight, 0.08643042f);
    EXPECT_EQ(config.parts, 1);
    scene_hooks::setDefaultMestimatorSettings(nullptr);
}

} // namespace
