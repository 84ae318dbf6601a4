/*
 * Runs the whole detection on one synthetic key frame at a time and compares the fitted plane or
 * cylinder, its mesh and its logged failures with the known scene. preparedWith wraps the view's
 * key frame, detectPrimitiveImpl fills the primitive, the result and the size, and the checks read
 * them back. Success shows in the record's valid flag, failure in that flag and a log line. The
 * view must outlive the prepared frames, which hold just a pointer into it.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "measure/primitives/DetectionPipeline.h"
#include "measure/primitives/tests/PlaneKeyFrameView.h"
#include "testsupport/LogReader.h"

namespace {

using namespace PrimitiveDetection;
using primitive_samples::ColumnView;
using primitive_samples::PlaneView;
using Vec3 = TooN::Vector<3, double>;

// Pairs the single key frame with one empty neighbour list, as the two vectors run in parallel.
PreparedKeyFrames preparedWith(Quince& keyFrame)
{
    PreparedKeyFrames prepared;
    prepared.keyFrames = {&keyFrame};
    prepared.keyFrameNeighbours = {{}};
    return prepared;
}

// Keeps the sign, so opposite vectors give 180 degrees and a flipped normal fails. The minimum
// stops a product rounded to just above 1 from turning acos into NaN.
double angleDegrees(const Vec3& a, const Vec3& b)
{
    return std::acos(std::min(1.0, TooN::unit(a) * TooN::unit(b))) * 180 / M_PI;
}

TEST(DetectionPipeline, PlaneAtAPickHasItsExtentAndMesh)
{
    std::srand(41);
    PlaneView view;
    PreparedKeyFrames prepared = preparedWith(view.q);
    DetectedPlane plane;
    PrimitiveDetectionResult result;
    // Starts at a value the detection must overwrite, since 0 is expected afterwards.
    float size = -1;
    const Vec3 picked = view.centre() + TooN::makeVector(60.0, -40.0, 0.0);
    detectPrimitiveImpl(prepared, plane, result, size, picked, FacingFilter{});
    ASSERT_TRUE(plane.valid);
    EXPECT_LT(angleDegrees(plane.normal, -view.normal), 0.5);
    EXPECT_NEAR((plane.point - view.centre()) * view.normal, 0, 2);
    // Anchored at the foot of the pick.
    const Vec3 off = picked - plane.point;
    // Subtracting the squared part along the normal leaves the squared sideways offset, which is
    // zero when the plane's point is the pick projected onto the plane.
    EXPECT_LT(std::sqrt(off * off - (off * plane.normal) * (off * plane.normal)), 1e-6);
    EXPECT_EQ(plane.seedPoint, picked);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(result.faceIndices.empty());
    EXPECT_EQ(result.vertices.size(), result.normals.size());
    // The mesh lies on the plane and covers what the key frame sees of it.
    double meshArea = 0;
    const auto vertex = [&](std::uint32_t i) {
        return TooN::makeVector<double>(result.vertices[3 * i], result.vertices[3 * i + 1], result.vertices[3 * i + 2]);
    };
    for (std::size_t t = 0; t < result.faceIndices.size(); t += 3) {
        const Vec3 a = vertex(result.faceIndices[t]);
        // The cross product serves twice: half its length is the triangle's area, and its
        // direction shows the winding.
        const Vec3 k = (vertex(result.faceIndices[t + 1]) - a) ^ (vertex(result.faceIndices[t + 2]) - a);
        meshArea += 0.5 * std::sqrt(k * k);
        ASSERT_NEAR((a - plane.point) * plane.normal, 0, 0.5);
        ASSERT_GT(k * plane.normal, 0);   // facing along the normal
    }
    // Casts a ray from the camera at the origin through a pixel and scales it until its product
    // with the view's normal equals the offset, which puts it on the plane.
    const auto seen = [&](double u, double v) {
        const Vec3 ray = TooN::makeVector((u - 319.5) / 525.0, (v - 239.5) / 525.0, 1.0);
        return ray * (view.offset / (view.normal * ray));
    };
    // Half the cross product of the diagonals is the area of the seen quadrilateral. The corners
    // lie half a pixel outside the outer pixel centres, so the full 640 x 480 picture counts.
    const Vec3 diagonals = (seen(639.5, 479.5) - seen(-0.5, -0.5)) ^ (seen(-0.5, 479.5) - seen(639.5, -0.5));
    const double seenArea = 0.5 * std::sqrt(diagonals * diagonals);
    EXPECT_NEAR(meshArea, seenArea, 0.05 * seenArea);
    ASSERT_EQ(prepared.keyFrameSpanMasks.size(), 1u);
    EXPECT_EQ(prepared.keyFrameSpanMasks[0].regions.size(), 1u);
}

TEST(DetectionPipeline, FailuresAreLoggedAndLeaveTheRecordInvalid)
{
    std::srand(42);
    PlaneView view;
    PreparedKeyFrames prepared = preparedWith(view.q);
    PrimitiveDetectionResult result;
    float size = 0;
    {
        // In the air: nothing around the pick.
        testsupport::ProcessLogCapture capture;
        DetectedPlane plane;
        detectPrimitiveImpl(prepared, plane, result, size, TooN::makeVector(0.0, 0.0, -3000.0), FacingFilter{});
        EXPECT_FALSE(plane.valid);
        EXPECT_TRUE(capture.contains("detectPrimitiveImpl: Detection Failed: No initial extimate."));
    }
    {
        // A cylinder on a plane: every pair of normals is parallel.
        testsupport::ProcessLogCapture capture;
        DetectedCylinder cylinder;
        detectPrimitiveImpl(prepared, cylinder, result, size, view.centre(), FacingFilter{});
        EXPECT_FALSE(cylinder.valid);
        EXPECT_TRUE(capture.contains("detectPrimitiveImpl: Detection Failed: No initial extimate."));
    }
    {
        // Just beside the image: samples around, but the pick is in no region.
        testsupport::ProcessLogCapture capture;
        DetectedPlane plane;
        // Column -40 lies 39.5 pixels left of the picture's border at -0.5.
        const Vec3 ray = TooN::makeVector((-40 - 319.5) / 525.0, 0.0, 1.0);
        const Vec3 beside = ray * (view.offset / (view.normal * ray));
        detectPrimitiveImpl(prepared, plane, result, size, beside, FacingFilter{});
        EXPECT_FALSE(plane.valid);
        EXPECT_TRUE(capture.contains("refitPrimitiveAndComputeExtent: Detection Failed: No mesh."));
        // The fitted normal stays in the record although the detection failed, so valid has to be
        // read before the other fields.
        EXPECT_LT(angleDegrees(plane.normal, -view.normal), 1.0);
        EXPECT_TRUE(result.vertices.empty());
    }
}

TEST(DetectionPipeline, ColumnGivesItsRadiusAndSide)
{
    std::srand(43);
    ColumnView view;
    PreparedKeyFrames prepared = preparedWith(view.q);
    DetectedCylinder cylinder;
    PrimitiveDetectionResult result;
    float size = -1;
    detectPrimitiveImpl(prepared, cylinder, result, size, view.onSurface(10, 50), FacingFilter{});
    ASSERT_TRUE(cylinder.valid);
    EXPECT_FALSE(cylinder.inward);
    EXPECT_NEAR(cylinder.radius, 300, 5);
    // The axis line, whichever way it points.
    EXPECT_GT(std::abs(cylinder.axisDirection[1]), std::cos(M_PI / 180));
    EXPECT_FALSE(result.faceIndices.empty());
    EXPECT_TRUE(cylinder.coveredCells.wrapX);

    // Fresh records, so that nothing left by the detection above can pass for the estimate's
    // output.
    PrimitiveDetectionResult estimate;
    DetectedCylinder estimated;
    EXPECT_TRUE(estimateCylinderImpl(prepared, estimated, estimate, view.onSurface(10, 50), FacingFilter{}));
    EXPECT_NEAR(estimated.radius, 300, 5);
    EXPECT_FALSE(estimate.vertices.empty());
}

} // namespace
