/*
 * Tests how plane and cylinder annotations are numbered, created, found and captioned in a shared
 * annotation list, and how a cylinder's length follows from its covered cells. Both kinds draw
 * from one sequence of numbers, and -1 marks a primitive that has none yet. Most tests start from
 * a list made by primitivesNumbered, whose layout their indices and sizes rely on.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/GSException.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

const TooN::Vector<3, double> kOrigin = TooN::Zeros;

// Entry 0 is the plain annotation, then planes and cylinders alternate, starting with a plane. For
// {0, 1, 2} this gives plane 0 at index 1, cylinder 1 at index 2 and plane 2 at index 3.
AnnotationList primitivesNumbered(std::initializer_list<int> numbers)
{
    AnnotationList list;
    // Annotations that are no primitives never count.
    list.push_back(std::make_shared<SceneAnnotation>(kOrigin));
    bool plane = true;
    for (int n : numbers) {
        if (plane)
            list.push_back(std::make_shared<ScenePrimitivePlane>(n, kOrigin));
        else
            list.push_back(std::make_shared<ScenePrimitiveCylinder>(n, kOrigin));
        plane = !plane;
    }
    return list;
}

TEST(ScenePrimitive, NextNumberIsTheSmallestFreeOneAndDuplicatesAreAnError)
{
    struct Case {
        std::initializer_list<int> numbers;
        int next;
    };
    // The cases cover an empty list, a gap, a free 0, numbers out of order, and an unnumbered
    // primitive, whose -1 is ignored.
    const Case cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{1, 2}, 0}, {{2, 0, 1}, 3}, {{0, -1}, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(nextPrimitiveNumber(primitivesNumbered(c.numbers)), c.next);
    // The two zeros belong to a plane and a cylinder, so a number may not be repeated even across
    // kinds.
    EXPECT_THROW(nextPrimitiveNumber(primitivesNumbered({0, 0})), GSInternalException);
}

TEST(ScenePrimitive, CreationNumbersFirstThenAppends)
{
    AnnotationList list;
    EXPECT_EQ(createScenePrimitiveAnnotation(list, 1, kOrigin), nullptr);
    EXPECT_TRUE(list.empty()) << "a point is no primitive";

    const auto plane = createScenePrimitiveAnnotation(list, ScenePrimitiveBase::kPlane, kOrigin);
    const auto cylinder = createScenePrimitiveAnnotation(list, ScenePrimitiveBase::kCylinder, kOrigin);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(dynamic_cast<ScenePrimitivePlane*>(plane.get()), nullptr);
    EXPECT_NE(dynamic_cast<ScenePrimitiveCylinder*>(cylinder.get()), nullptr);
    EXPECT_EQ(makePrimitiveCaption(plane->kind(), plane->id), "Plane 0");
    EXPECT_EQ(makePrimitiveCaption(cylinder->kind(), cylinder->id), "Cylinder 1");
    EXPECT_EQ(cylinder->vertexBuffer, ScenePrimitiveBase::kNoBuffer) << "buffers come with the first draw";
    EXPECT_EQ(makePrimitiveCaption(0, 3), "");
    EXPECT_EQ(makePrimitiveCaption(ScenePrimitiveBase::kCylinder, 12), "Cylinder 12");

    // A duplicate number throws and leaves no unnumbered primitive behind.
    AnnotationList broken = primitivesNumbered({0, 0});
    EXPECT_THROW(createScenePrimitiveAnnotation(broken, ScenePrimitiveBase::kPlane, kOrigin), GSInternalException);
    // The three entries are the plain annotation and the two primitives that were there before the
    // failed call.
    EXPECT_EQ(broken.size(), 3u);
}

TEST(ScenePrimitive, FindByKindAndNumber)
{
    const AnnotationList list = primitivesNumbered({0, 1, 2});
    EXPECT_EQ(findPrimitiveAnnotation(list, ScenePrimitiveBase::kCylinder, 1), list[2]);
    // Number 1 exists but belongs to a cylinder; kind and number must both match.
    EXPECT_EQ(findPrimitiveAnnotation(list, ScenePrimitiveBase::kPlane, 1), nullptr);
    EXPECT_EQ(findPrimitiveAnnotation(list, ScenePrimitiveBase::kPlane, -1), nullptr);
    // Here a plane really carries -1, and it still must not be found by that number.
    AnnotationList unnumbered = primitivesNumbered({-1});
    EXPECT_EQ(findPrimitiveAnnotation(unnumbered, ScenePrimitiveBase::kPlane, -1), nullptr);
}

TEST(ScenePrimitive, CylinderLengthSpansTheCoveredRows)
{
    // Rows 3 to 6 covered in a raster of 12 x 10 cells of 5 x 7 mm, plus a
    // lone cell in row 8: rows 3 to 8 inclusive, six rows.
    CVD::Image<unsigned char> raster(CVD::ImageRef(12, 10), 0);
    for (int y = 3; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            raster[CVD::ImageRef(x, y)] = 1;
    raster[CVD::ImageRef(5, 8)] = 1;
    ScenePrimitiveCylinder cylinder(0, kOrigin);
    // The raster starts at (-30, -20), so row 3 begins at height -20 + 3 × 7 = 1. The empty row 7
    // still counts towards the length because it lies between covered rows.
    cylinder.cylinder.coveredCells.buildFromImage(raster, -30.0, -20.0, 5.0, 7.0, true, false);
    cylinder.computeLength();
    EXPECT_FLOAT_EQ(cylinder.length, 6 * 7.0f);
    // Coverage lookup in cylinder coordinates, truncated toward zero.
    EXPECT_TRUE(cylinder.cylinder.coveredCells.covers(-30.0 + 2.5, -20.0 + 3 * 7.0 + 1));
    // Height -5 gives (-5 + 20) / 7 = 2.14, hence row 2, just below the first covered row.
    EXPECT_FALSE(cylinder.cylinder.coveredCells.covers(-30.0 + 2.5, -20.0 + 2 * 7.0 + 1));
    EXPECT_FALSE(cylinder.cylinder.coveredCells.covers(1e30, 0.0)) << "far outside: the outside value";

    ScenePrimitiveCylinder empty(1, kOrigin);
    empty.cylinder.coveredCells.buildFromImage(CVD::Image<unsigned char>(CVD::ImageRef(4, 4), 0), 0, 0, 5, 5,
                                               true, false);
    empty.computeLength();
    // Without a covered row there is no span, and the check asks just that the length is not
    // positive.
    EXPECT_LE(empty.length, 0.0f);
}

} // namespace
