/*
 * Checks how picked planes and cylinders are rated and turned into the transform that lays a
 * design onto its scan. The helpers build valid picks with unit directions and can carry them
 * through a known transform, so that a computed pose can be compared with the one that produced
 * the scan picks. The ratings are tested by angle, the poses by recovery and by degenerate input,
 * and the later tests cover the rotation helper and the user's turn about the design axis. The
 * tests share no state and can run in any order.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ui/design/workflow/DesignAlignment.h"

using namespace designalign;
using Vec3 = TooN::Vector<3, double>;

namespace {

// The vectors lie in the xy plane, measured from x, so two of them enclose the difference of their
// angles: unitAt(30) and unitAt(90) are 60 degrees apart.
Vec3 unitAt(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return TooN::makeVector(std::cos(a), std::sin(a), 0.0);
}

// The normal may come in at any length except zero, which would divide by zero; the product of a
// vector with itself is its squared length, so (0, 0, 2) becomes (0, 0, 1).
PlaneParameters plane(const Vec3& point, const Vec3& normal)
{
    PlaneParameters p;
    p.valid = true;
    p.point = point;
    p.normal = normal / std::sqrt(normal * normal);
    return p;
}

// The radius is the same for every cylinder built here, so these tests depend on the axes alone.
CylinderParameters cylinder(const Vec3& point, const Vec3& axis)
{
    CylinderParameters c;
    c.valid = true;
    c.axisPoint = point;
    c.axisDirection = axis / std::sqrt(axis * axis);
    c.radius = 50;
    return c;
}

// The point takes the whole transform but the normal only its rotation; adding the translation to
// a direction would tilt it.
PlaneParameters moved(const TooN::SE3<double>& t, const PlaneParameters& p)
{
    return plane(t * p.point, t.get_rotation() * p.normal);
}
CylinderParameters moved(const TooN::SE3<double>& t, const CylinderParameters& c)
{
    return cylinder(t * c.axisPoint, t.get_rotation() * c.axisDirection);
}

// Rotation entries stay within 1 while translations here run past 1000, so the latter get a
// tolerance 1000 times wider: 1e-9 becomes 1e-6.
void expectNear(const TooN::SE3<double>& a, const TooN::SE3<double>& b, double tolerance)
{
    const TooN::Matrix<3> ra = a.get_rotation().get_matrix();
    const TooN::Matrix<3> rb = b.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ra(r, c), rb(r, c), tolerance);
        EXPECT_NEAR(a.get_translation()[r], b.get_translation()[r], tolerance * 1000);
    }
}

} // namespace

TEST(DesignPickRating, OrthogonalityLimitsByMethod)
{
    // The angles bracket the limits instead of naming them: for planes it lies between 30 and 40
    // degrees. 150 fails like 30, since a flipped normal describes the same plane and both are 30
    // degrees from parallel.
    struct Case {
        Method method;
        double degrees;
        PickStatus expected;
    };
    // Plane pairs and cylinder pairs must be far apart; the flange must be
    // close to across the pipe (its normal near the axis).
    const Case cases[] = {
        {Method::ThreePlanes, 30, PickStatus::BadPlaneNotOrthogonal},
        {Method::ThreePlanes, 40, PickStatus::Good},
        {Method::ThreePlanes, 150, PickStatus::BadPlaneNotOrthogonal},
        {Method::TwoCylinders, 30, PickStatus::BadCylinderNotOrthogonal},
        {Method::TwoCylinders, 90, PickStatus::Good},
        {Method::FlangedPipe, 30, PickStatus::Good},
        {Method::FlangedPipe, 60, PickStatus::BadCylinderAndPlaneNotOrthogonal},
    };
    for (const Case& c : cases) {
        PickSet picks;
        // Both kinds of pick are filled for every case, so the method alone decides which of them
        // count.
        picks.planes[0] = plane(Vec3(TooN::Zeros), unitAt(0));
        picks.planes[1] = plane(Vec3(TooN::Zeros), unitAt(c.degrees));
        picks.cylinders[0] = cylinder(Vec3(TooN::Zeros), unitAt(0));
        picks.cylinders[1] = cylinder(Vec3(TooN::Zeros), unitAt(c.degrees));
        // The flange is read from the first plane, which so far lies at 0 degrees; without this
        // copy the tested angle would not reach the rating.
        if (c.method == Method::FlangedPipe)
            picks.planes[0] = picks.planes[1];
        EXPECT_EQ(ratePick(picks, c.method, 1), c.expected) << int(c.method) << " at " << c.degrees;
    }
    // With no pick there is nothing to rate. A single plane is good, as there is no second one to
    // compare it with.
    PickSet empty;
    EXPECT_EQ(ratePick(empty, Method::ThreePlanes, 0), PickStatus::None);
    empty.planes[0] = plane(Vec3(TooN::Zeros), unitAt(0));
    EXPECT_EQ(ratePick(empty, Method::ThreePlanes, 0), PickStatus::Good);
}

TEST(DesignAlignmentTransform, EachMethodRecoversAKnownMove)
{
    // The rotation vector gives the axis by its direction and the angle by its length, here about
    // 1.24 radians, so no axis of the move lines up with a coordinate axis.
    const TooN::SE3<double> truth(TooN::SO3<double>(TooN::makeVector(0.3, -0.5, 1.1)),
                                  TooN::makeVector(1200.0, -340.0, 55.0));
    PickSet design;
    // The three planes meet in the corner (1, 2, 3), which is also the anchor expected further
    // down.
    design.planes = {plane(TooN::makeVector(1.0, 2.0, 3.0), TooN::makeVector(1.0, 0.0, 0.0)),
                     plane(TooN::makeVector(1.0, 2.0, 3.0), TooN::makeVector(0.0, 1.0, 0.0)),
                     plane(TooN::makeVector(1.0, 2.0, 3.0), TooN::makeVector(0.0, 0.0, 1.0))};
    // The axes are perpendicular but do not meet: the second passes the first at a distance of
    // about 19.6, so the method has to cope with skew axes.
    design.cylinders = {cylinder(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(0.0, 0.0, 1.0)),
                        cylinder(TooN::makeVector(100.0, 0.0, 300.0), TooN::makeVector(1.0, 0.2, 0.0))};
    for (const Method method : {Method::ThreePlanes, Method::TwoCylinders, Method::FlangedPipe}) {
        // A copy for each method, because the flanged pipe replaces the first plane. The original
        // one has its normal along x and runs parallel to the pipe, so the two would have no
        // meeting point.
        PickSet picks = design;
        if (method == Method::FlangedPipe)
            picks.planes[0] = plane(TooN::makeVector(0.0, 0.0, 250.0), TooN::makeVector(0.0, 0.0, 1.0));
        // The scan picks are the design picks moved by the known transform, which is therefore the
        // answer to expect.
        PickSet scan;
        for (int i = 0; i < 3; ++i)
            scan.planes[i] = moved(truth, picks.planes[i]);
        for (int i = 0; i < 2; ++i)
            scan.cylinders[i] = moved(truth, picks.cylinders[i]);
        const auto result = computeDesignToScan(scan, picks, method);
        ASSERT_TRUE(result) << int(method);
        if (method == Method::FlangedPipe) {
            // The turn about the pipe is the user's: the axis and the point
            // where it meets the flange must match.
            const Vec3 axis = result->designToScan.get_rotation() * picks.cylinders[0].axisDirection;
            // The absolute value accepts an axis that comes out reversed, as a cylinder axis has
            // no preferred sense.
            EXPECT_NEAR(std::abs(axis * scan.cylinders[0].axisDirection), 1.0, 1e-9);
            // The pipe runs along z and the flange lies at z = 250, so this is their meeting point
            // in the design.
            const Vec3 meet = result->designToScan * TooN::makeVector(0.0, 0.0, 250.0);
            const Vec3 expected = truth * TooN::makeVector(0.0, 0.0, 250.0);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(meet[i], expected[i], 1e-6);
            ASSERT_TRUE(result->designAxisFrame);
        } else {
            expectNear(result->designToScan, truth, 1e-9);
        }
    }
    // Identical picks on both sides: the identity, anchored at the corner.
    const auto same = computeDesignToScan(design, design, Method::ThreePlanes);
    ASSERT_TRUE(same);
    expectNear(same->designToScan, TooN::SE3<double>(), 1e-12);
    EXPECT_NEAR(same->scanAnchor[0], 1.0, 1e-12);
    EXPECT_NEAR(same->scanAnchor[1], 2.0, 1e-12);
    EXPECT_NEAR(same->scanAnchor[2], 3.0, 1e-12);
}

TEST(DesignAlignmentTransform, DegeneratePicksGiveNoPose)
{
    // The normals at 0, 60 and 120 degrees span only two dimensions, so they cannot fix a corner
    // although the angles between pairs look fine.
    PickSet coplanar;
    // Three normals in one plane (each pair rated good at 60 degrees apart):
    // no common point exists.
    for (int i = 0; i < 3; ++i)
        coplanar.planes[i] = plane(TooN::makeVector(0.0, 0.0, 10.0 * i), unitAt(60.0 * i));
    PickSet good;
    good.planes = {plane(Vec3(TooN::Zeros), TooN::makeVector(1.0, 0.0, 0.0)),
                   plane(Vec3(TooN::Zeros), TooN::makeVector(0.0, 1.0, 0.0)),
                   plane(Vec3(TooN::Zeros), TooN::makeVector(0.0, 0.0, 1.0))};
    // The bad set is tried on each side in turn, since either one alone must be enough to refuse
    // the pose.
    EXPECT_FALSE(computeDesignToScan(coplanar, good, Method::ThreePlanes));
    EXPECT_FALSE(computeDesignToScan(good, coplanar, Method::ThreePlanes));

    // Parallel axes, 5 apart, leave the slide along them open.
    PickSet parallel;
    parallel.cylinders = {cylinder(Vec3(TooN::Zeros), unitAt(0)), cylinder(TooN::makeVector(0.0, 5.0, 0.0), unitAt(0))};
    EXPECT_FALSE(computeDesignToScan(parallel, parallel, Method::TwoCylinders));

    // The normal is at 90 degrees to the pipe, so the pipe runs within the plane and does not
    // pierce it at one point.
    PickSet flat;
    flat.cylinders[0] = cylinder(Vec3(TooN::Zeros), unitAt(0));
    flat.planes[0] = plane(Vec3(TooN::Zeros), unitAt(90));
    EXPECT_FALSE(computeDesignToScan(flat, flat, Method::FlangedPipe));

    PickSet missing = good;
    // The point and normal stay usable; only the flag says that the pick is missing.
    missing.planes[2].valid = false;
    EXPECT_FALSE(computeDesignToScan(missing, good, Method::ThreePlanes));
}

TEST(DesignAlignmentTransform, ZTurnsOntoEveryAxisIncludingMinusZ)
{
    // The axes have unit length, as (0.6, 0, -0.8) shows. For z and -z the cross product with z is
    // zero and names no turning axis, so these two need their own handling.
    for (const Vec3& axis : {TooN::makeVector(0.0, 0.0, -1.0), TooN::makeVector(0.0, 0.0, 1.0),
                             TooN::makeVector(0.0, 1.0, 0.0), TooN::makeVector(0.6, 0.0, -0.8)}) {
        const TooN::SO3<double> r = rotationTurning(TooN::makeVector(0.0, 0.0, 1.0), axis);
        const Vec3 turned = r * TooN::makeVector(0.0, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(turned[i], axis[i], 1e-12);
    }
    // Along -z: a half turn about x.
    const TooN::Matrix<3> half = rotationTurning(TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(0.0, 0.0, -1.0))
                                     .get_matrix();
    // A half turn about y would also carry z onto -z and pass the loop above. The diagonal 1, -1,
    // -1 pins the turn to x.
    EXPECT_NEAR(half(0, 0), 1.0, 1e-12);
    EXPECT_NEAR(half(1, 1), -1.0, 1e-12);
    EXPECT_NEAR(half(2, 2), -1.0, 1e-12);
}

TEST(DesignAlignmentTransform, UserTurnIsAbsoluteAndZeroRestoresTheSavedTransform)
{
    const TooN::SE3<double> saved(TooN::SO3<double>(TooN::makeVector(0.1, 0.2, 0.3)), TooN::makeVector(5.0, 6.0, 7.0));
    const TooN::SE3<double> axis(TooN::SO3<double>(TooN::makeVector(0.7, 0.0, 0.1)), TooN::makeVector(-3.0, 1.0, 2.0));
    const TooN::SE3<double> turned = rotateAboutDesignAxis(saved, axis, 90.0f);
    // A point on the design axis stays where the saved transform put it.
    const Vec3 onAxis = axis.inverse() * TooN::makeVector(0.0, 0.0, 40.0);
    const Vec3 a = turned * onAxis;
    const Vec3 b = saved * onAxis;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9);
    // The turn starts from the saved transform and not from the turned one, so angles do not add
    // up over repeated calls.
    const TooN::SE3<double> back = rotateAboutDesignAxis(saved, axis, 0.0f);
    for (int r = 0; r < 3; ++r) {
        // Compared exactly, without tolerance: going into the axis frame and back would leave
        // rounding errors, and zero has to give back the saved values themselves.
        EXPECT_EQ(back.get_translation()[r], saved.get_translation()[r]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.get_rotation().get_matrix()(r, c), saved.get_rotation().get_matrix()(r, c));
    }
}
