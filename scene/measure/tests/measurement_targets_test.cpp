// The searches for measurement targets: annotation hit tests, control
// targets, a key frame's corners and tags, and feet on primitives.

#include "scene/measure/MeasurementTargets.h"

#include <gtest/gtest.h>

#include "scene/measure/ScenePrimitive.h"

namespace {

namespace targets = measurement_targets;
using TooN::makeVector;

// The plane z = 0 covered over [0, 1000) x [0, 1000) (one cell of 1000 mm).
std::shared_ptr<ScenePrimitivePlane> coveredPlane(std::int32_t id, double height = 0.0)
{
    DetectedPlane plane;
    plane.valid = true;
    plane.point = makeVector(0.0, 0.0, height);
    plane.normal = makeVector(0.0, 0.0, 1.0);
    // A raster of one pixel with value 1 marks the single cell as covered.
    CVD::Image<unsigned char> raster(CVD::ImageRef(1, 1), 1);
    const PlaneFrame frame(plane);
    // The cell grid is laid out in the plane's own two coordinates, so its world origin has to be
    // converted through the frame before the cells are built.
    const TooN::Vector<2, double> origin = frame.toPlane(makeVector(0.0, 0.0, height));
    plane.coveredCells.buildFromImage(raster, origin[0], origin[1], 1000.0, 1000.0, false, false);
    return std::make_shared<ScenePrimitivePlane>(id, plane, makeVector(500.0, 500.0, height));
}

TEST(MeasurementTargets, PointAnnotationsWithinReachNearestFirst)
{
    SceneAnnotationSet set;
    set.annotations.push_back(std::make_shared<SceneAnnotation>(makeVector(0.0, 0.0, 0.0)));
    set.annotations.push_back(std::make_shared<SceneAnnotation>(makeVector(100.0, 0.0, 0.0)));
    // The annotations are 200 and 100 away. Only the second is within reach, since the limit of
    // 200 is exclusive for points.
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(200.0, 0.0, 0.0), 1), 1);
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(300.0, 0.0, 0.0), 1), -1)
        << "exactly 200 away does not hit";
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(299.9, 0.0, 0.0), 1), 1);
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(50.0, 0.0, 0.0), 1), 0)
        << "a tie goes to the earlier row";
    // Offered for the other end: passed over.
    set.annotations[0]->measurementTargetOptions = 0b10;
    // The annotation at the origin is 150 away, and the other is 250 away and out of reach. With
    // options 0b10 the near one is passed over when the last argument is 1 and found when it is 0.
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(-150.0, 0.0, 0.0), 1), -1);
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPoint, makeVector(-150.0, 0.0, 0.0), 0), 0);
    EXPECT_EQ(targets::findNearestOfType(SceneAnnotationSet{}, targets::kPoint, makeVector(0.0, 0.0, 0.0), 0), -1);
}

TEST(MeasurementTargets, PlanesByDistanceOverTheirCoveredCells)
{
    SceneAnnotationSet set;
    set.annotations.push_back(coveredPlane(3));
    // Unlike for points, a distance of exactly 200 still hits a plane, and 200.01 does not.
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPlane, makeVector(500.0, 500.0, 200.0), 0), 0);
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPlane, makeVector(500.0, 500.0, 200.01), 0), -1);
    // The point is only 1 above the infinite plane but 500 to the side of the covered cell, so the
    // height alone must not decide.
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPlane, makeVector(-500.0, 500.0, 1.0), 0), -1)
        << "beside the covered region";
    // Behind one plane by 30, above another by 10: absolute distances.
    set.annotations.push_back(coveredPlane(5, 40.0));
    // The point is 30 from the plane at height 0 and 10 from the plane at height 40, so the second
    // row wins.
    EXPECT_EQ(targets::findNearestOfType(set, targets::kPlane, makeVector(500.0, 500.0, 30.0), 0), 1);
    // The lookup goes by kind and id, not by row: id 5 is found in row 1. A matching id of another
    // kind gives null, and so does -1, the id of an unset target.
    EXPECT_EQ(targets::findPrimitive(set, targets::kPlane, 5), set.annotations[1]);
    EXPECT_EQ(targets::findPrimitive(set, targets::kCylinder, 5), nullptr);
    EXPECT_EQ(targets::findPrimitive(set, targets::kPlane, -1), nullptr);
}

TEST(MeasurementTargets, ConnectingListsNearbyNonPrimitiveAnnotations)
{
    SceneAnnotationSet set;
    set.annotations.push_back(coveredPlane(0));
    set.annotations.push_back(std::make_shared<SceneAnnotation>(makeVector(10.0, 0.0, 0.0)));
    set.annotations.push_back(std::make_shared<SceneAnnotationUnfinished>(makeVector(0.0, 10.0, 0.0)));
    set.annotations.push_back(std::make_shared<SceneAnnotation>(makeVector(0.0, 0.0, 150.0)));
    set.annotations.push_back(std::make_shared<SceneAnnotation>(makeVector(0.0, 0.0, 400.0)));
    // The plane in row 0 is left out although the query point lies on it, and so is the unfinished
    // annotation only 10 away. Row 3 is 150 away and counts; row 4 at 400 is too far.
    EXPECT_EQ(targets::indicesNear(set, makeVector(0.0, 0.0, 0.0)), (std::vector<int>{1, 3}));
}

TEST(MeasurementTargets, ControlTargetsAndKeyFrameTargets)
{
    const std::vector<std::array<double, 3>> controls{{0, 0, 0}, {500, 0, 0}};
    // Control targets have a shorter reach than annotations: 99 hits and 101 does not. Halfway
    // between the two, at 250 from each, nothing is found.
    EXPECT_EQ(targets::nearestControlTarget(controls, makeVector(99.0, 0.0, 0.0)), 0);
    EXPECT_EQ(targets::nearestControlTarget(controls, makeVector(0.0, 101.0, 0.0)), -1);
    EXPECT_EQ(targets::nearestControlTarget(controls, makeVector(250.0, 0.0, 0.0)), -1);

    const std::vector<targets::PixelPoint> corners{{100, 115}};
    const std::vector<std::pair<int, targets::PixelPoint>> tags{{3, {110, 100}}, {9, {100, 93}}};
    // The corner is 15 pixels away and the tags 10 and 7. Tag 3 comes first and already beats the
    // corner, so the search has to go on to find tag 9. The corner is still reported beside the
    // tag.
    const targets::KeyFrameTargets both = targets::nearestKeyFrameTargets(corners, tags, {100, 100});
    EXPECT_EQ(both.cornerIndex, 0);
    EXPECT_EQ(both.tagId, 9) << "the nearest tag nearer than the corner";
    // At 25 pixels both the corner and the tag are out of reach, and each index stays at -1.
    const targets::KeyFrameTargets none = targets::nearestKeyFrameTargets({{100, 125}}, {{3, {125, 100}}}, {100, 100});
    EXPECT_EQ(none.cornerIndex, -1);
    EXPECT_EQ(none.tagId, -1);
}

TEST(MeasurementTargets, FeetOnPrimitives)
{
    PlaneParameters plane;
    plane.valid = true;
    plane.normal = makeVector(0.0, 0.0, 1.0);
    // The foot drops along the normal, so only z changes, from 300 to 0.
    const TooN::Vector<3, double> foot = targets::footOnPlane(plane, makeVector(100.0, 20.0, 300.0));
    EXPECT_NEAR(norm(foot - makeVector(100.0, 20.0, 0.0)), 0.0, 1e-3);

    CylinderParameters cylinder;
    cylinder.valid = true;
    cylinder.axisDirection = makeVector(0.0, 0.0, 1.0);
    cylinder.radius = 50.0;
    // The point is 200 from the axis and is pulled straight towards it to the radius of 50. Its
    // height of 70 along the axis stays.
    const TooN::Vector<3, double> onSurface = targets::footOnCylinder(cylinder, makeVector(200.0, 0.0, 70.0));
    EXPECT_NEAR(norm(onSurface - makeVector(50.0, 0.0, 70.0)), 0.0, 1e-3);
}

} // namespace
