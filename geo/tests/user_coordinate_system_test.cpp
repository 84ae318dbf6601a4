/*
 * Checks how a pose is built from up to two plane constraints and an origin. The primary plane
 * puts one named axis along its normal, the secondary guides another, and the last axis follows
 * from the handedness; the origin and its local offset give the translation. The tests read the
 * result through getPose(), whose rotation columns are the system's axes in scene coordinates.
 * Helpers in the unnamed namespace build constraints and point patches and compare matrices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "geo/UserCoordinateSystem.h"

namespace {

using Vec3f = TooN::Vector<3, float>;
using Mat3d = TooN::Matrix<3, 3, double>;

PlaneConstraint plane(float nx, float ny, float nz, int axis, bool flipped = false)
{
    PlaneConstraint c;
    c.normal = TooN::makeVector(nx, ny, nz);
    c.axis = axis;
    c.flipped = flipped;
    return c;
}

Mat3d rotationOf(const UserCoordinateSystem& system) { return system.getPose().get_rotation().get_matrix(); }

// Triple product of the columns, since the rows of m.T() are the columns of m: +1 for a
// right-handed rotation, -1 for a mirrored one.
double determinant3(const Mat3d& m) { return m.T()[0] * (m.T()[1] ^ m.T()[2]); }

double determinantOf(const UserCoordinateSystem& system) { return determinant3(rotationOf(system)); }

TooN::Vector<3, double> column(const Mat3d& r, int c) { return r.T()[c]; }

void expectMatrixNear(const Mat3d& actual, const Mat3d& expected, double tolerance = 1e-6)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "entry " << r << "," << c;
}

void expectVectorNear(const TooN::Vector<3, double>& actual, const TooN::Vector<3, double>& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "component " << i;
}

Mat3d diagonal(double a, double b, double c)
{
    Mat3d m = TooN::Zeros;
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    return m;
}

// A noisy-free patch of a plane through `centre` spanned by u and v.
std::vector<Vec3f> patch(const Vec3f& centre, const Vec3f& u, const Vec3f& v)
{
    // Both steps run from -10 to 10, so unit vectors u and v give 21 x 21 = 441 points spaced 10
    // apart, reaching 100 to each side of the centre.
    std::vector<Vec3f> points;
    for (int i = -10; i <= 10; ++i)
        for (int j = -10; j <= 10; ++j)
            points.push_back(centre + static_cast<float>(i * 10) * u + static_cast<float>(j * 10) * v);
    return points;
}

const Vec3f kX = TooN::makeVector(1.0f, 0.0f, 0.0f);
const Vec3f kY = TooN::makeVector(0.0f, 1.0f, 0.0f);
const Vec3f kZ = TooN::makeVector(0.0f, 0.0f, 1.0f);

} // namespace

TEST(UserCoordinateSystem, FreshAndResetStateKeepsTheGeographicAnchor)
{
    UserCoordinateSystem system;
    EXPECT_FALSE(system.isActive());
    EXPECT_FALSE(system.hasConstraints());
    // -1 means no constraint; the argument true asks for the primary one, false for the secondary.
    EXPECT_EQ(system.getPlaneConstraintAxis(true), -1);
    EXPECT_EQ(system.getPlaneConstraintAxis(false), -1);
    EXPECT_FALSE(system.isPlaneConstraintFlipped(true));
    EXPECT_TRUE(system.isRightHanded());

    // Within the tolerances (translation 0.001, rotation 1e-4) it is still the identity.
    system.setTransform(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.001, 0.0, 0.0)));
    EXPECT_FALSE(system.isActive());
    system.setTransform(TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.01)), TooN::makeVector(0.0, 0.0, 0.0)));
    EXPECT_TRUE(system.isActive());

    system.setGeoAnchor({19.5, -155.5, 12.0, true, 4269});
    system.setPlaneConstraint(plane(0, 0, 1, 2), true);
    system.setOriginLocalOffset(1, 2, 3);
    system.reset();
    EXPECT_FALSE(system.isActive());
    EXPECT_FALSE(system.hasPlaneConstraint(true));
    const UserCoordinateSystem::GeoAnchor anchor = system.geoAnchor();
    EXPECT_EQ(anchor.latitude, 19.5);
    EXPECT_EQ(anchor.longitude, -155.5);
    EXPECT_EQ(anchor.height, 12.0);
    EXPECT_TRUE(anchor.isLatLong);
    EXPECT_EQ(anchor.epsgCode, 4269);
}

TEST(UserCoordinateSystem, RecomputeFromOnePrimaryConstraint)
{
    struct Case {
        PlaneConstraint primary;
        Mat3d expected;
    };
    // The column of the named axis must equal the normal, negated when flipped. For (0, 0, -1) on
    // axis 2, Z becomes (0, 0, -1), X stays and Y turns to (0, -1, 0), which keeps the determinant
    // at 1.
    const Case cases[] = {
        {plane(0, 0, -1, 2), diagonal(1, -1, -1)},
        {plane(0, 0, 1, 2), diagonal(1, 1, 1)},
        {plane(-1, 0, 0, 0), diagonal(-1, 1, -1)},
        {plane(0, 0, 1, 2, true), diagonal(1, -1, -1)},
    };
    for (const Case& c : cases) {
        // A fresh system per case, because recompute() carries on the handedness of the pose it
        // finds.
        UserCoordinateSystem system;
        system.setPlaneConstraint(c.primary, true);
        system.recompute();
        expectMatrixNear(rotationOf(system), c.expected);
    }
    // A tilted normal: the named axis lies along it.
    UserCoordinateSystem system;
    const float s = std::sqrt(0.5f);
    system.setPlaneConstraint(plane(0, s, s, 2), true);
    system.recompute();
    const TooN::Vector<3, double> z = column(rotationOf(system), 2);
    EXPECT_NEAR(z[1], s, 1e-6);
    EXPECT_NEAR(z[2], s, 1e-6);
    EXPECT_NEAR(determinantOf(system), 1.0, 1e-9);
}

TEST(UserCoordinateSystem, TwoConstraintsOriginAndAxisChanges)
{
    UserCoordinateSystem system;
    system.setPlaneConstraint(plane(0, 0, 1, 2), true);
    // X follows this wall and Z the floor, so Y = Z x X = (1, 0, 0) completes a right-handed
    // frame.
    system.setPlaneConstraint(plane(0, -1, 0, 0), false);
    system.setOriginConstraint(TooN::makeVector(10.0f, 20.0f, 30.0f), 0, 0, 0);
    const Mat3d r = rotationOf(system);
    expectVectorNear(column(r, 0), TooN::makeVector(0.0, -1.0, 0.0));
    expectVectorNear(column(r, 2), TooN::makeVector(0.0, 0.0, 1.0));
    EXPECT_NEAR(determinantOf(system), 1.0, 1e-6);
    EXPECT_EQ(system.getPose().get_translation(), TooN::makeVector(10.0, 20.0, 30.0));

    // The origin offset moves the translation to p - R * offset.
    system.setOriginLocalOffset(1, 2, 3);
    // R * (1, 2, 3) = 1 * X + 2 * Y + 3 * Z = (2, -1, 3), so the translation becomes (8, 21, 27).
    const TooN::Vector<3, double> expected = TooN::makeVector(10.0, 20.0, 30.0) - r * TooN::makeVector(1.0, 2.0, 3.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(system.getPose().get_translation()[i], expected[i], 1e-9);

    // Axis 2 belongs to the primary, so the secondary is refused it and stays on 0. The primary
    // may take the secondary's axis: the two then trade, and X lies along the floor's normal.
    EXPECT_FALSE(system.setSecondaryAxis(2));
    EXPECT_EQ(system.getPlaneConstraintAxis(false), 0);
    EXPECT_TRUE(system.setPrimaryAxis(0));
    EXPECT_EQ(system.getPlaneConstraintAxis(true), 0);
    EXPECT_EQ(system.getPlaneConstraintAxis(false), 2);
    expectVectorNear(column(rotationOf(system), 0), TooN::makeVector(0.0, 0.0, 1.0));

    // The local offset goes with the origin; had it stayed, the translation would be -R * offset
    // and not zero.
    system.clearOrigin();
    EXPECT_EQ(system.getPose().get_translation(), TooN::makeVector(0.0, 0.0, 0.0));
}

TEST(UserCoordinateSystem, OriginOffsetWithoutOriginStartsAtTheSceneOrigin)
{
    UserCoordinateSystem system;
    // An offset alone creates an origin at (0, 0, 0); with no rotation the translation is 0 - (1,
    // 2, 3).
    system.setOriginLocalOffset(1, 2, 3);
    Vec3f global;
    ASSERT_TRUE(system.getOriginGlobalPoint(global));
    EXPECT_EQ(global, TooN::makeVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(system.getPose().get_translation(), TooN::makeVector(-1.0, -2.0, -3.0));
}

TEST(UserCoordinateSystem, HandednessSurvivesRecomputesAndFlips)
{
    UserCoordinateSystem system;
    // A left-handed frame: X and Y traded.
    TooN::SE3<double> leftHanded;
    Mat3d swapped = TooN::Zeros;
    swapped[0][1] = swapped[1][0] = swapped[2][2] = 1.0;
    // SO3 stands for proper rotations and this matrix has determinant -1, so it is written
    // straight into the stored matrix. leftHanded itself is not const, which is what permits the
    // cast.
    const_cast<Mat3d&>(leftHanded.get_rotation().get_matrix()) = swapped;
    system.setTransform(leftHanded);
    ASSERT_FALSE(system.isRightHanded());

    const float s = std::sqrt(0.5f);
    // The handedness is taken from the present pose: X must land on (s, s, 0) while the
    // determinant stays negative.
    system.setPlaneConstraint(plane(s, s, 0, 0), true);
    system.recompute();
    const Mat3d r = rotationOf(system);
    EXPECT_NEAR(r[0][0], s, 1e-6);
    EXPECT_NEAR(r[1][0], s, 1e-6);
    EXPECT_LT(determinantOf(system), 0.0);

    // flipHandedness: Z stays on the normal, X and Y trade places.
    UserCoordinateSystem floor;
    floor.setPlaneConstraint(plane(0, s, s, 2), true);
    floor.recompute();
    const Mat3d before = rotationOf(floor);
    floor.flipHandedness();
    const Mat3d after = rotationOf(floor);
    EXPECT_LT(determinant3(after), 0.0);
    expectVectorNear(column(after, 2), column(before, 2));
    expectVectorNear(column(after, 0), column(before, 1));
    floor.flipHandedness();
    EXPECT_GT(determinantOf(floor), 0.0);
}

TEST(UserCoordinateSystem, PlaneFitsKeepFlipsAndRefuseBadSecondaries)
{
    UserCoordinateSystem system;
    std::vector<Vec3f> inliers;
    // A secondary without primary is an internal error, and the mutex is free afterwards.
    EXPECT_THROW(system.setPlaneConstraintFromSamples(patch(TooN::Zeros, kX, kY), 0, false, inliers),
                 GSInternalException);
    // There is no primary yet, so this toggle leaves nothing behind and the fit below starts
    // unflipped.
    system.togglePlaneConstraintFlip(true);
    ASSERT_TRUE(system.setPlaneConstraintFromSamples(patch(TooN::makeVector(0.0f, 0.0f, 5.0f), kX, kY), 2, true, inliers));
    EXPECT_FALSE(system.isPlaneConstraintFlipped(true));
    EXPECT_FALSE(inliers.empty());
    // Once a constraint exists, its flip belongs to it and outlives a refit.
    system.togglePlaneConstraintFlip(true);
    ASSERT_TRUE(system.setPlaneConstraintFromSamples(patch(TooN::makeVector(0.0f, 0.0f, 5.0f), kX, kY), 2, true, inliers));
    EXPECT_TRUE(system.isPlaneConstraintFlipped(true));

    // Asking for the primary's own axis is a caller's error and throws, whereas a patch that
    // merely turns out parallel returns false below.
    EXPECT_THROW(system.setPlaneConstraintFromSamples(patch(TooN::Zeros, kY, kZ), 2, false, inliers),
                 GSInternalException);
    // A wall parallel to the floor is refused and nothing is stored.
    const TooN::SE3<double> before = system.getPose();
    EXPECT_FALSE(system.setPlaneConstraintFromSamples(patch(TooN::makeVector(0.0f, 0.0f, 90.0f), kX, kY), 0, false,
                                                      inliers));
    EXPECT_FALSE(system.hasPlaneConstraint(false));
    EXPECT_EQ(system.getPose().get_rotation().get_matrix(), before.get_rotation().get_matrix());

    ASSERT_TRUE(system.setPlaneConstraintFromSamples(patch(TooN::Zeros, kY, kZ), 0, false, inliers));
    // A primary refit onto the secondary's axis moves the secondary to the primary's old axis.
    ASSERT_TRUE(system.setPlaneConstraintFromSamples(patch(TooN::makeVector(0.0f, 0.0f, 5.0f), kX, kY), 0, true, inliers));
    EXPECT_EQ(system.getPlaneConstraintAxis(true), 0);
    EXPECT_EQ(system.getPlaneConstraintAxis(false), 2);
    const Mat3d r = rotationOf(system);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_TRUE(std::isfinite(r[row][col]));
    // X now lies along the floor's normal and Z along the wall's. The absolute values accept
    // either sign, since a plane has two opposite normals.
    EXPECT_NEAR(std::abs(r[2][0]), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(r[0][2]), 1.0, 1e-5);
}

TEST(UserCoordinateSystem, LoadedConstraintsThatCannotPairLoseTheSecondary)
{
    UserCoordinateSystem sameAxis;
    sameAxis.setPlaneConstraint(plane(0, 0, 1, 2), true);
    // Both constraints name axis 2, and one axis cannot follow two normals, so the call returns
    // false and only the primary remains.
    EXPECT_FALSE(sameAxis.setPlaneConstraint(plane(1, 0, 0, 2), false));
    EXPECT_FALSE(sameAxis.hasPlaneConstraint(false));

    UserCoordinateSystem parallel;
    parallel.setPlaneConstraint(plane(0, 0, 1, 2), true);
    // Opposite normals are as parallel as equal ones: they leave the turn about the normal open.
    EXPECT_FALSE(parallel.setPlaneConstraint(plane(0, 0, -1, 0), false));
    parallel.recompute();
    expectMatrixNear(rotationOf(parallel), diagonal(1, 1, 1));

    // A valid constraint needs a named axis and a normal of unit length; a length off by 0.000002
    // is already too much.
    EXPECT_FALSE(plane(0, 0, 1, -1).isValid());
    EXPECT_FALSE(plane(0, 0, 1.000002f, 2).isValid());
    EXPECT_TRUE(plane(0, 0, 1, 2).isValid());

    // Non-finite poses never get in.
    UserCoordinateSystem system;
    EXPECT_FALSE(system.setTransform(
        TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(std::nan(""), 0.0, 0.0))));
    EXPECT_FALSE(system.isActive());
}

TEST(RotationBetweenDirections, CarriesOneDirectionOntoTheOther)
{
    const TooN::Vector<3, double> a = TooN::makeVector(1.0, 2.0, 3.0);
    const TooN::Vector<3, double> b = TooN::makeVector(-4.0, 0.5, 2.0);
    const Mat3d r = rotationBetweenDirections(a, b);
    const TooN::Vector<3, double> turned = r * TooN::unit(a);
    const TooN::Vector<3, double> target = TooN::unit(b);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(turned[i], target[i], 1e-12);
    EXPECT_NEAR(determinant3(r), 1.0, 1e-12);
    // For opposite directions the cross product is zero and names no turning axis. The function
    // then returns exactly the identity, so here the result does not carry a onto -2a.
    expectMatrixNear(rotationBetweenDirections(a, -2.0 * a), diagonal(1, 1, 1), 0.0);
}
