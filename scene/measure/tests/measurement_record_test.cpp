/*
 * Checks how a point-to-point measurement record changes as points and targets are set, cleared,
 * reset and duplicated. Points can arrive by index, which leaves the count alone, or one after
 * another, which advances it up to two. Targets are kept per end and drive a flag that stays on
 * while either end has one. The uid is the record's identity: it survives a reset and changes only
 * on request after a copy.
 */
#include <gtest/gtest.h>

#include "scene/measure/SceneMeasurementSet.h"

using Point = std::array<float, 3>;

TEST(MeasurementRecord, StartsUnsetWithoutTargetsAndWithItsOwnUid)
{
    const SceneMeasurementPointToPoint a, b;
    EXPECT_EQ(a.numPoints, 0);
    EXPECT_EQ(a.lastPointIndex, 1);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.usesAuxiliaryPoints);
    for (const auto& target : a.primitives) {
        EXPECT_EQ(target.kind, MeasurementTargetType::NONE);
        EXPECT_EQ(target.id, -1);
    }
    EXPECT_EQ(a.uid.size(), 36u);
    // Eight digits, a hyphen, four digits and another hyphen come first, so index 14 is the
    // leading digit of the third group, which holds the version.
    EXPECT_EQ(a.uid[14], '4');  // a random (version 4) UUID
    EXPECT_NE(a.uid, b.uid);
}

TEST(MeasurementRecord, SetPointStoresTheEndButLeavesTheCount)
{
    SceneMeasurementPointToPoint m;
    m.setPoint(1, {1, 2, 3});
    EXPECT_EQ(m.end, (Point{1, 2, 3}));
    EXPECT_EQ(m.numPoints, 0);
    EXPECT_EQ(m.lastPointIndex, 1);
    m.setPoint(0, {4, 5, 6});
    EXPECT_EQ(m.start, (Point{4, 5, 6}));
    EXPECT_EQ(m.lastPointIndex, 0);
}

TEST(MeasurementRecord, AddPointPlacesStartThenEndThenNothing)
{
    SceneMeasurementPointToPoint m;
    m.addPoint({1, 0, 0});
    EXPECT_EQ(m.numPoints, 1);
    EXPECT_EQ(m.lastPointIndex, 0);
    m.addPoint({2, 0, 0});
    EXPECT_EQ(m.numPoints, 2);
    EXPECT_EQ(m.lastPointIndex, 1);
    // Both ends are taken, so a third point is ignored and does not replace the end.
    m.addPoint({3, 0, 0});
    EXPECT_EQ(m.numPoints, 2);
    EXPECT_EQ(m.start, (Point{1, 0, 0}));
    EXPECT_EQ(m.end, (Point{2, 0, 0}));
}

TEST(MeasurementRecord, TargetsDriveTheShownPointsUntilClearedOrReset)
{
    SceneMeasurementPointToPoint m;
    m.setTarget(0, MeasurementTargetType::PLANE, 4);
    m.setTarget(7, MeasurementTargetType::APRILTAG, 537);  // any index but 0 is the end
    EXPECT_TRUE(m.usesAuxiliaryPoints);
    EXPECT_EQ(m.primitives[1].kind, MeasurementTargetType::APRILTAG);
    m.clearTarget(0);
    EXPECT_TRUE(m.usesAuxiliaryPoints);
    m.clearTarget(1);
    EXPECT_FALSE(m.usesAuxiliaryPoints);

    m.addPoint({1, 0, 0});
    m.addPoint({2, 0, 0});
    m.caption = "Door";
    m.setTarget(1, MeasurementTargetType::CYLINDER, 2);
    const std::string uid = m.uid;
    m.reset();
    EXPECT_EQ(m.numPoints, 0);
    EXPECT_EQ(m.lastPointIndex, 1);
    EXPECT_FALSE(m.usesAuxiliaryPoints);
    EXPECT_EQ(m.primitives[1].kind, MeasurementTargetType::NONE);
    EXPECT_EQ(m.primitives[1].id, -1);
    EXPECT_EQ(m.caption, "Door");
    EXPECT_EQ(m.uid, uid);
    // Reset leaves old coordinates in place, so the count, not the coordinates, tells whether an
    // end is set.
    EXPECT_EQ(m.end, (Point{2, 0, 0}));
}

TEST(MeasurementRecord, DuplicateGetsANewUidAndKeepsTheRest)
{
    SceneMeasurementPointToPoint original;
    original.addPoint({1, 2, 3});
    original.caption = "Span";
    SceneMeasurementPointToPoint copy = original;
    // A plain copy shares the original's uid until this call. The count of 1 is kept, so a
    // half-placed measurement stays half-placed.
    copy.cloneWithNewUid();
    EXPECT_NE(copy.uid, original.uid);
    EXPECT_EQ(copy.caption, "Span");
    EXPECT_EQ(copy.start, original.start);
    EXPECT_EQ(copy.numPoints, 1);
}
