/*
 * Checks what a Scene keeps, drops or shifts when it is cleared, has its header reset or loses key
 * frames, and the values it derives: point counts, the mask range and the GNSS fix of a
 * high-resolution shot. The tests build a scene through SceneFixture, set its fields directly and
 * compare the state after a call. Data under mShared is reached through scoped accesses, and a
 * write access ends before the scene is asked to work on the same value. The last tests cover
 * replaced or invalidated shared data and the release of GL buffer names.
 */
#include <gtest/gtest.h>

#include <limits>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/GSException.h"
#include "scene/SceneGraph.h"
#include "scene/tests/SceneTestSupport.h"
#include "testsupport/LogReader.h"

namespace {

TEST(SceneContainer, FreshAndClearedScenesHoldTheInitialValues)
{
    SceneFixture f;
    Scene& s = f.scene;
    EXPECT_EQ(s.mName, "Scene");
    EXPECT_EQ(s.mIsNewScene, 1);
    EXPECT_FALSE(s.hasAppendix());
    EXPECT_FALSE(s.hasControlTargetTransform());
    EXPECT_FALSE(s.hasUserCoordinateSystem());
    EXPECT_EQ(s.mScaleBars.size(), 3u);
    // With no key frames there is nothing to compare and the minimum is 255; the flag check on the
    // next line holds because no frame contradicts it.
    EXPECT_EQ(s.minQuinceLevel({}), 255);
    EXPECT_TRUE(s.allQuincesHaveFlag());

    f.chain(3);
    s.mAppendStartIndex = 3;
    EXPECT_FALSE(s.hasAppendix()); // the append index equals the count
    s.mAppendStartIndex = 2;
    EXPECT_TRUE(s.hasAppendix());
    s.mName = "Hall";
    s.mIsNewScene = 0;
    s.mControlTargetTransform = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(5.0, 0.0, 0.0));
    EXPECT_TRUE(s.hasControlTargetTransform());
    s.mUserCoordinateSystem.setOriginLocalOffset(1.0f, 0.0f, 0.0f);
    s.mUserCoordinateSystem.setGeoAnchor({19.5, -155.5, 10.0, true, 4326});
    s.setCoordsAsLoaded({TooN::SE3<double>(), {1.0, 2.0, 3.0, true, 4326}, TooN::SE3<double>(), kCoordsUser});
    EXPECT_TRUE(s.hasUserCoordinateSystem());
    s.mPrincipalPlanes.planes.resize(2);
    { GuardedValue<std::string>::WriteAccess caption(s.mShared.caption); *caption = "old"; }
    s.mSavedPoseA = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0));

    s.clear();
    EXPECT_EQ(s.numQuinces(), 0u);
    EXPECT_EQ(s.mName, "Scene");
    EXPECT_EQ(s.mIsNewScene, 1);
    EXPECT_EQ(s.mAppendStartIndex, 0);
    EXPECT_FALSE(s.hasControlTargetTransform());
    EXPECT_FALSE(s.hasUserCoordinateSystem());
    // A new scan starts without the last one's anchor or loaded record.
    EXPECT_FALSE(s.mUserCoordinateSystem.geoAnchor().isLatLong);
    EXPECT_EQ(s.mUserCoordinateSystem.geoAnchor().epsgCode, -1);
    EXPECT_EQ(s.coordsAsLoaded().activeCode, kCoordsGlobal);
    EXPECT_FALSE(s.mPrincipalPlanes.hasPlanes());
    EXPECT_EQ(GuardedValue<std::string>::ReadAccess(s.mShared.caption).value(), "");
    // The saved pose travels with the file, not with the scan's state.
    EXPECT_EQ(s.mSavedPoseA.get_translation()[2], 3.0);
}

TEST(SceneContainer, ResetHeaderKeepsKeyFramesAndAppendIndices)
{
    SceneFixture f;
    f.chain(2);
    Scene& s = f.scene;
    s.mAppendStartIndex = 1;
    s.mBaseQuinceCount = 1;
    s.mMarkIndex = 2;
    s.mIsProcessed = 1;
    s.mBadFrames = {1};
    // Replaces the built-in bars with the pair 1,2, so finding 537 first after the reset shows
    // that the defaults came back.
    s.loadScaleBarDefinitions("1,2,300\n");
    s.resetHeader();
    EXPECT_EQ(s.numQuinces(), 2u);
    EXPECT_EQ(s.mAppendStartIndex, 1);
    EXPECT_EQ(s.mBaseQuinceCount, 1);
    EXPECT_EQ(s.mMarkIndex, 0);
    EXPECT_EQ(s.mIsProcessed, 0);
    EXPECT_TRUE(s.mBadFrames.empty());
    EXPECT_EQ(s.mScaleBars.pairs()[0].first, 537);
    EXPECT_GT(s.mCreationTime, 1700000000);
}

TEST(SceneContainer, MarksAndIndices)
{
    SceneFixture f;
    f.chain(3);
    Scene& s = f.scene;
    EXPECT_EQ(s.indexOfQuince(s.mQuinces[2]), 2);
    EXPECT_EQ(s.indexOfQuince(nullptr), -1);
    // The mark is the frame count, one past the last frame, so nothing counts as newer until a
    // frame is added at index 3.
    EXPECT_EQ(s.setMark(), 3);
    EXPECT_FALSE(s.hasQuincesSinceMark());
    f.add();
    EXPECT_TRUE(s.hasQuincesSinceMark());
    EXPECT_TRUE(s.hasQuincesAfterAppendStart());
}

TEST(SceneRemoveFrame, RemovesInDescendingOrderAndShiftsEveryIndex)
{
    SceneFixture f;
    f.chain(7);
    Scene& s = f.scene;
    std::vector<Quince*> before = s.mQuinces;
    s.mBaseQuinceCount = 4;
    s.mAppendStartIndex = 4;
    s.mMarkIndex = 6;
    // The neighbours used here are frames 0 and 1, which both survive. Empty lists afterwards
    // therefore show that removal drops the optimisation edges between remaining frames too, not
    // just those to removed ones.
    for (Quince* q : s.mQuinces)
        q->optimizationState().insertNeighbour(s.mQuinces[0] == q ? s.mQuinces[1] : s.mQuinces[0], 1.0f);

    // Going from the highest index down keeps the lower ones valid: taking out 2 first would move
    // old frame 6 to index 5, and it would be removed in place of frame 5.
    s.removeFrame({2, 5});
    ASSERT_EQ(s.numQuinces(), 5u);
    // Base count 4 and append start 4 have one removed index below them and become 3; mark 6 has
    // both below it and becomes 4.
    EXPECT_EQ(s.mBaseQuinceCount, 3);
    // The appended and marked frames stay the same frames.
    EXPECT_EQ(s.mAppendStartIndex, 3);
    EXPECT_EQ(s.mQuinces[s.mAppendStartIndex], before[4]);
    EXPECT_EQ(s.mMarkIndex, 4);
    const std::vector<Quince*> expected{before[0], before[1], before[3], before[4], before[6]};
    EXPECT_EQ(s.mQuinces, expected);
    for (Quince* q : s.mQuinces)
        EXPECT_TRUE(q->optimizationState().neighbours.empty());
    // The chain stays connected: 1 took over 2's link to 3, 4 over 5's to 6.
    EXPECT_EQ(neighbourIndex(*before[1], before[3]), 0);
    EXPECT_EQ(neighbourIndex(*before[4], before[6]), 0);
    EXPECT_EQ(before[3]->mNeighbourSet.count(before[1]), 1u);
    EXPECT_EQ(graphDistanceTo(*before[0], *before[6], s), 4);

    // An index equal to the count removes nothing.
    EXPECT_THROW(s.removeFrame({1, 5}), GSInternalException);
    // Index 1 is valid on its own, but its frame stays too: one bad index rejects the whole list.
    EXPECT_EQ(s.numQuinces(), 5u);
    EXPECT_EQ(s.mBaseQuinceCount, 3);
    s.removeFrame({});
    EXPECT_EQ(s.numQuinces(), 5u);
}

TEST(SceneRemoveFrame, NoKeyFrameKeepsALinkToARemovedOne)
{
    SceneFixture f;
    f.chain(3);
    Quince* a = f.scene.mQuinces[0];
    Quince* c = f.scene.mQuinces[2];
    SceneFixture::link(a, f.scene.mQuinces[1]);  // a second link into frame 1
    SceneFixture::link(c, f.scene.mQuinces[1]);  // and one from behind
    // The list names the removed frame and the survivor c, with a box for each; both lists end up
    // empty, so c's entry goes too.
    a->optimizationState().pointNeighbours = {f.scene.mQuinces[1], c};
    resizeNeighbourBoxes(a->optimizationState().neighbourBoxes, 2);
    f.scene.removeFrame({1});
    // The point neighbours go with the edges they pair with.
    EXPECT_TRUE(a->optimizationState().pointNeighbours.empty());
    EXPECT_TRUE(a->optimizationState().neighbourBoxes.empty());
    for (Quince* q : f.scene.mQuinces) {
        for (const auto& [n, w] : q->mNeighbours) {
            EXPECT_TRUE(n == a || n == c);
            // Frame 2 links to frame 1 and frame 1 links on to frame 2, so bridging the gap
            // blindly would link frame 2 to itself.
            EXPECT_NE(n, q);
        }
        for (Quince* n : q->mNeighbourSet)
            EXPECT_TRUE(n == a || n == c);
    }
}

TEST(SceneContainer, DestructorDeletesWhatClearLeft)
{
    // Each key frame holds a reference to the camera: once the scene is gone
    // only ours is left.
    auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(64, 48), std::vector<float>{50, 50, 31.5f, 23.5f});
    {
        Scene scene;
        for (int i = 0; i < 2; ++i) {
            scene.mQuinces.push_back(new Quince(TooN::SIM3<double>()));
            scene.mQuinces.back()->mCamera = camera;
        }
        // One reference is the test's own and two belong to the frames; a frame the scene's
        // destructor did not delete would keep the later count above 1.
        EXPECT_EQ(camera.use_count(), 3);
    }
    EXPECT_EQ(camera.use_count(), 1);
}

TEST(SceneContainer, NumberOfPointsScalesWithTheLevel)
{
    SceneFixture f;
    Quince* a = f.add();
    Quince* b = f.add();
    // The odd size makes the shifts below round, which tells apart shifting before and after the
    // subtraction.
    a->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(321, 241), 1000); // 77361 pixels
    a->mInvalidCount[1] = 7;
    b->mInvalidCount[1] = 0; // 76800 pixels
    EXPECT_EQ(f.scene.numberOfPoints(1), 77354 + 76800);
    EXPECT_EQ(f.scene.numberOfPoints(0), 4 * (77354 + 76800));
    // Total and invalid count are shifted separately for each frame: 19340 - 1 + 19200 = 38539,
    // whereas shifting 77354 would give 19338 and a sum one lower.
    EXPECT_EQ(f.scene.numberOfPoints(2), (77361 >> 2) - (7 >> 2) + (76800 >> 2));
    EXPECT_EQ(f.scene.numberOfPoints(3), (77361 >> 4) - (7 >> 4) + (76800 >> 4));
}

TEST(SceneContainer, FlagsAndDataLevels)
{
    SceneFixture f;
    Quince* a = f.add();
    Quince* b = f.add();
    a->mFixed = true;
    EXPECT_FALSE(f.scene.allQuincesHaveFlag());
    b->mFixed = true;
    EXPECT_TRUE(f.scene.allQuincesHaveFlag());
    a->mDataLevel = 3;
    b->mDataLevel = 2;
    EXPECT_EQ(Scene::minQuinceLevel({a, nullptr, b}), 2);
}

TEST(SceneContainer, MaskRangeFromTheLabelImages)
{
    SceneFixture f;
    EXPECT_THROW(f.scene.maxQuinceMaskValue(), GSInternalException); // no label source yet
    Quince* a = f.add();
    f.add();
    CVD::Image<unsigned char> labelsA(CVD::ImageRef(8, 8), 0);
    CVD::Image<unsigned char> labelsB(CVD::ImageRef(8, 8), 0);
    labelsB[CVD::ImageRef(3, 3)] = 255; // ignored: the second key frame has no label flag set
    f.scene.setLabelSource([&](const Quince& q) {
        QuinceLabelMask m;
        // The mask points at the local images, so later edits to labelsA are seen without setting
        // the source again.
        m.image = &q == a ? &labelsA : &labelsB;
        m.flags[4] = &q == a;
        return m;
    });
    EXPECT_FLOAT_EQ(f.scene.maxQuinceMaskValue(), 1.0f / 255.0f);
    EXPECT_EQ(f.scene.mMaskRangeKnown, 1);
    for (const int maximum : {100, 254, 255}) {
        labelsA[CVD::ImageRef(7, 7)] = static_cast<unsigned char>(maximum);
        // The result is the highest label plus one, over 255: 100 gives about 0.396, 254 gives 1,
        // and 255 is capped at 1. It must follow the edited image although mMaskRangeKnown is
        // already set.
        EXPECT_FLOAT_EQ(f.scene.maxQuinceMaskValue(), std::min(1.0f, (maximum + 1) / 255.0f));
    }
}

// Builds a fix at the given offset from the start of 1 January 1970. The offset must be
// non-negative and below 24 hours, because the day stays 1 and the hours are not wrapped. Anything
// below a millisecond is cut off.
GnssData fixAt(std::int64_t nanoseconds)
{
    // The fix time is its date and time in nanoseconds since 1970.
    GnssData fix;
    fix.dateTime.year = 1970;
    fix.dateTime.month = 1;
    fix.dateTime.day = 1;
    const std::int64_t base = fix.getTimeNanoseconds().value();
    std::int64_t ms = nanoseconds / 1000000;
    fix.dateTime.millisecond = static_cast<int>(ms % 1000);
    fix.dateTime.second = static_cast<int>((ms / 1000) % 60);
    fix.dateTime.minute = static_cast<int>((ms / 60000) % 60);
    fix.dateTime.hour = static_cast<int>(ms / 3600000);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that has a result.
    EXPECT_EQ(fix.getTimeNanoseconds().value() - base, ms * 1000000);
    return fix;
}

TEST(SceneContainer, GnssFixOfAShotWithinThreeSeconds)
{
    SceneFixture f;
    const std::int64_t base = fixAt(0).getTimeNanoseconds().value();
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess gnss(f.scene.mShared.gnssFixes);
        for (std::int64_t t : {10000, 20000, 30000})
            gnss->fixes.push_back(fixAt(t * 1000000LL));
    }
    // Replaces the shots by a single one, so that index 0 is the shot under test; the write access
    // ends when the lambda returns, ahead of the lookup.
    auto shotAt = [&](std::int64_t offset) {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(f.scene.mShared.hiResShots);
        shots->shots.clear();
        shots->shots.emplace_back();
        shots->shots.back().captureTime = base + offset;
    };
    GnssData out;
    struct Case {
        std::int64_t shotOffset;
        bool found;
        std::int64_t fixMs;
    };
    // The fixes lie ten seconds apart, so the middle of a gap finds nothing: 14 s is 4 s from the
    // first fix and 6 s from the second. Exactly 3 s is out, as 17 s against 20 s shows, and one
    // nanosecond nearer is in. A shot after the last fix finds none, even 1 ns later.
    for (const Case& c : {Case{10000000000LL + 2999999999LL, true, 10000}, // the earlier fix, just inside
                          Case{20000000000LL - 2999000000LL, true, 20000},  // just inside before the second
                          Case{14000000000LL, false, 0},
                          Case{16000000000LL, false, 0},
                          Case{16999999999LL, false, 0},
                          Case{17000000000LL, false, 0},
                          Case{17000000001LL, true, 20000},
                          Case{12500000000LL, true, 10000}, // the earlier fix is nearer
                          Case{30000000000LL + 1, false, 0}, // later than every fix
                          Case{1000000000LL, false, 0},
                          Case{7000000000LL, false, 0},
                          Case{7000000001LL, true, 10000},
                          Case{25000000000LL, false, 0}}) {
        shotAt(c.shotOffset);
        SCOPED_TRACE(c.shotOffset);
        ASSERT_EQ(f.scene.gnssFixForHiResShot(0, out), c.found);
        if (c.found) {
            EXPECT_EQ(out.getTimeNanoseconds().value() - base, c.fixMs * 1000000LL);
        }
    }
    EXPECT_FALSE(f.scene.gnssFixForHiResShot(1, out));
}

TEST(SceneContainer, GnssWindowBoundaryInNanoseconds)
{
    SceneFixture f;
    const std::int64_t base = fixAt(0).getTimeNanoseconds().value();
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess gnss(f.scene.mShared.gnssFixes);
        gnss->fixes.push_back(fixAt(10000000000LL));
    }
    // With a single fix and both shots before it, no earlier fix can take part. 2999999999 ns away
    // matches and 3000000000 does not, so the comparison is strict.
    for (const auto& [offset, found] : {std::pair<std::int64_t, bool>{10000000000LL - 2999999999LL, true},
                                        std::pair<std::int64_t, bool>{10000000000LL - 3000000000LL, false}}) {
        {
            GuardedValue<SceneHiResShotSet>::WriteAccess shots(f.scene.mShared.hiResShots);
            shots->shots.clear();
            shots->shots.emplace_back();
            shots->shots.back().captureTime = base + offset;
        }
        GnssData out;
        EXPECT_EQ(f.scene.gnssFixForHiResShot(0, out), found) << offset;
    }
}

// Fixes without a date have no time and are passed over; capture times from a
// file may be anything, and the distance to them must not overflow.
TEST(SceneContainer, GnssFixesWithoutDateAndExtremeShotTimes)
{
    SceneFixture f;
    const std::int64_t base = fixAt(0).getTimeNanoseconds().value();
    GnssData undated = fixAt(10000000000LL);
    // The time of day stays filled in; the zero date alone must make the fix count as having no
    // time.
    undated.dateTime.year = undated.dateTime.month = undated.dateTime.day = 0;
    undated.latitude = 1.0;
    GnssData dated = fixAt(10000000000LL);
    dated.latitude = 2.0;
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess gnss(f.scene.mShared.gnssFixes);
        // Undated fixes stand on both sides of the dated one, so a search that used the first or
        // last entry unchecked would go wrong.
        gnss->fixes = {undated, dated, undated};
    }
    const struct {
        std::int64_t captureTime;
        bool found;
    } cases[] = {
        {base + 10000000000LL, true},
        {base + 9000000000LL, true},
        {std::numeric_limits<std::int64_t>::min(), false},
        {std::numeric_limits<std::int64_t>::max(), false},
        {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.captureTime);
        {
            GuardedValue<SceneHiResShotSet>::WriteAccess shots(f.scene.mShared.hiResShots);
            shots->shots.clear();
            shots->shots.emplace_back();
            shots->shots.back().captureTime = c.captureTime;
        }
        GnssData out;
        ASSERT_EQ(f.scene.gnssFixForHiResShot(0, out), c.found);
        if (c.found) {
            EXPECT_EQ(out.latitude, 2.0);
        }
    }
}

TEST(SceneSharedData, ReplacingTheBlockKeepsReadersSafe)
{
    SceneFixture f;
    { GuardedValue<std::string>::WriteAccess caption(f.scene.mShared.caption); *caption = "first"; }
    // Reads while the main thread replaces the block; a read may meet the old caption or the fresh
    // empty one, but nothing else.
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            GuardedValue<std::string>::ReadAccess caption(f.scene.mShared.caption);
            EXPECT_TRUE(caption->empty() || *caption == "first");
        }
    });
    for (int i = 0; i < 50; ++i)
        f.scene.resetHeader();
    // Joined before the final checks and before f goes out of scope, because the thread uses f by
    // reference.
    reader.join();
    EXPECT_EQ(GuardedValue<std::string>::ReadAccess(f.scene.mShared.caption).value(), "");
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(f.scene.mShared.hiResShots);
    EXPECT_GE(shots->shots.capacity(), 100u);
}

TEST(SceneSharedData, DestroyedBlockRefusesAccess)
{
    auto block = std::make_unique<SceneSharedData>();
    GuardedValue<std::string>& caption = block->caption;
    block->caption.invalidate();
    // Braces are needed: with parentheses the statement would declare a variable named caption
    // instead of opening an access.
    EXPECT_THROW(GuardedValue<std::string>::ReadAccess{caption}, GSInternalException);
}

} // namespace

namespace {

TEST(ScenePointBuffers, ReleasingForgetsEveryName)
{
    ScenePointBuffers buffers;
    buffers.glBuffers = {5, -1, 7, -1};
    testsupport::ProcessLogCapture log;
    buffers.releaseGL(); // queued through the registry: no context needed
    EXPECT_EQ(buffers.glBuffers, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_TRUE(log.contains("5 was not registered"));
    buffers.releaseGL();
    // The capture covers both calls: neither the empty slots of the first nor the all-empty second
    // may reach the registry.
    EXPECT_FALSE(log.contains("-1 was not registered"));
}

} // namespace
