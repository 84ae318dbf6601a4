/*
 * Keeps the constraints of a user frame and turns them into its pose. An editing call changes a
 * constraint under the mutex and then runs recompute(), which derives the rotation from the planes
 * first and the translation from the origin second. Handedness has no field of its own: it is the
 * sign of the determinant of the current rotation, so each recompute reads it from the pose before
 * overwriting that. The loading calls setTransform() and setPlaneConstraint() only store what they
 * are given.
 */
#include "geo/UserCoordinateSystem.h"

#include <cmath>
#include <utility>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/PlaneFitting.h"
#include "sensors/PosePredicates.h"

namespace {

using Vec3f = TooN::Vector<3, float>;
using Vec3d = TooN::Vector<3, double>;
using Mat3d = TooN::Matrix<3, 3, double>;

// Below this, the secondary normal's part across the primary normal is too
// short to give a direction: the two planes are parallel.
constexpr float kParallelLimit = 1e-6f;

Vec3d widen(const Vec3f& v) { return TooN::makeVector<double>(v[0], v[1], v[2]); }

bool isFinite(const Vec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool isFinitePose(const TooN::SE3<double>& pose)
{
    const Mat3d& r = pose.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(pose.get_translation()[i]))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(r[i][j]))
                return false;
    }
    return true;
}

// The secondary normal with its primary part removed (both normalised first).
Vec3f secondaryAcrossPrimary(const Vec3f& primaryNormal, const Vec3f& secondaryNormal)
{
    const Vec3f p = primaryNormal / std::sqrt(primaryNormal * primaryNormal);
    const Vec3f s = secondaryNormal / std::sqrt(secondaryNormal * secondaryNormal);
    // The length of the result is the sine of the angle between the normals. With p = (0, 0, 1)
    // and s = (0.6, 0, 0.8) the dot product is 0.8 and (0.6, 0, 0) remains.
    return s - (p * s) * p;
}

bool areParallel(const PlaneConstraint& a, const PlaneConstraint& b)
{
    const Vec3f across = secondaryAcrossPrimary(a.normal, b.normal);
    // Negated so that NaN counts as parallel: a zero normal divides by zero above, and its NaN
    // length fails the comparison.
    return !(std::sqrt(across * across) >= kParallelLimit);
}

// Whether two constraints can define a frame together.
bool canPair(const PlaneConstraint& primary, const PlaneConstraint& secondary)
{
    return primary.axis != secondary.axis && !areParallel(primary, secondary);
}

// Expansion along the first row. For orthonormal columns it is +1 for a right-handed frame and -1
// for a left-handed one, so callers look at the sign only.
double determinant3(const Mat3d& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Exchanges the user's x and y axes, which negates the determinant and so changes the handedness.
void swapFirstTwoColumns(Mat3d& r)
{
    for (int row = 0; row < 3; ++row)
        std::swap(r[row][0], r[row][1]);
}

// Stores a rotation matrix as is: SO3's own constructor would orthonormalise
// it, which changes nothing for the rotations built here but is not wanted
// for the left-handed ones.
void storeRotation(TooN::SE3<double>& pose, const Mat3d& r)
{
    const_cast<Mat3d&>(pose.get_rotation().get_matrix()) = r;
}

} // namespace

bool PlaneConstraint::isValid() const
{
    const float length = std::sqrt(normal * normal);
    // The cast turns an unset axis of -1 into 4294967295, so one comparison rejects negative and
    // too large codes. A NaN length fails the first test.
    return std::abs(static_cast<double>(length) - 1.0) <= 1e-6 && static_cast<std::uint32_t>(axis) <= 2u;
}

bool OriginConstraint::isValid() const
{
    // One non-zero vector is enough: the scene's zero point with a user offset is a valid origin,
    // and so is a picked point with offset zero.
    return std::sqrt(globalPoint * globalPoint) > 1e-6f || std::sqrt(localOffset * localOffset) > 1e-6f;
}

Mat3d rotationBetweenDirections(const Vec3d& a, const Vec3d& b)
{
    const Vec3d n = a ^ b;
    // A zero vector among the inputs also ends here, before unit() would divide by its length.
    if (n * n == 0.0)
        return TooN::Identity;
    const Vec3d an = TooN::unit(a);
    const Vec3d bn = TooN::unit(b);
    const Vec3d nn = TooN::unit(n);
    Mat3d m1;
    Mat3d m2;
    // T() is a view, so assigning its row i sets column i. Both matrices hold an orthonormal frame
    // with the rotation axis nn in common, and m2 * m1.T() carries the first frame onto the
    // second. For a = (1, 0, 0) and b = (0, 1, 0), nn is (0, 0, 1) and the product is a quarter
    // turn about z.
    m1.T()[0] = an;
    m1.T()[1] = nn;
    m1.T()[2] = an ^ nn;
    m2.T()[0] = bn;
    m2.T()[1] = nn;
    m2.T()[2] = bn ^ nn;
    return m2 * m1.T();
}

TooN::SE3<double> UserCoordinateSystem::getPose() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mPose;
}

bool UserCoordinateSystem::setTransform(const TooN::SE3<double>& pose)
{
    if (!isFinitePose(pose)) {
        Tlog::line().markError() << "User coordinate system: a pose with non-finite entries was refused"
                     << std::endl;
        return false;
    }
    std::lock_guard<std::mutex> hold(mMutex);
    mPose = pose;
    return true;
}

bool UserCoordinateSystem::isRightHanded() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return determinant3(mPose.get_rotation().get_matrix()) > 0.0;
}

bool UserCoordinateSystem::isActive() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mOrigin || mPrimary || mSecondary || !isIdentityPose(mPose);
}

bool UserCoordinateSystem::hasConstraints() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mOrigin || mPrimary || mSecondary;
}

void UserCoordinateSystem::setOriginConstraint(const Vec3f& globalPoint, float localX, float localY, float localZ)
{
    const Vec3f local = TooN::makeVector(localX, localY, localZ);
    // Checked before anything is stored, because recompute() would carry a NaN into the
    // translation.
    if (!isFinite(globalPoint) || !isFinite(local)) {
        Tlog::line().markError() << "User coordinate system: a non-finite origin was refused" << std::endl;
        return;
    }
    std::lock_guard<std::mutex> hold(mMutex);
    mOrigin = OriginConstraint{globalPoint, local};
    recompute();
}

void UserCoordinateSystem::setOriginLocalOffset(float localX, float localY, float localZ)
{
    const Vec3f local = TooN::makeVector(localX, localY, localZ);
    if (!isFinite(local)) {
        Tlog::line().markError() << "User coordinate system: a non-finite origin offset was refused" << std::endl;
        return;
    }
    std::lock_guard<std::mutex> hold(mMutex);
    // Without a picked point the offset applies to the scene's zero point. With an identity
    // rotation, an offset of (0, 0, 100) gives the translation (0, 0, -100).
    if (!mOrigin)
        mOrigin = OriginConstraint{};
    mOrigin->localOffset = local;
    recompute();
}

bool UserCoordinateSystem::getOriginGlobalPoint(Vec3f& out) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mOrigin)
        return false;
    out = mOrigin->globalPoint;
    return true;
}

bool UserCoordinateSystem::getOriginLocalOffset(Vec3f& out) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mOrigin)
        return false;
    out = mOrigin->localOffset;
    return true;
}

// The translation returns to zero, while the rotation given by the planes stays.
void UserCoordinateSystem::clearOrigin()
{
    std::lock_guard<std::mutex> hold(mMutex);
    mOrigin.reset();
    recompute();
}

// Load the primary before the secondary, since a secondary is checked against the primary already
// stored. The axis must be 0, 1 or 2, as recomputeRotation() uses it as a column index.
bool UserCoordinateSystem::setPlaneConstraint(const PlaneConstraint& constraint, bool primary)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!primary && (!mPrimary || !canPair(*mPrimary, constraint))) {
        Tlog::line().markError()
                     << "User coordinate system: a secondary plane without a primary, on its axis or parallel to it "
                        "was not applied"
                     << std::endl;
        return false;
    }
    slot(primary) = constraint;
    // A new primary wins over a stored secondary it cannot pair with; the call still returns true.
    if (primary && mSecondary && !canPair(constraint, *mSecondary))
        mSecondary.reset();
    return true;
}

// Takes no lock: setPlaneConstraintFromSamples() calls it with the mutex held, and std::mutex
// cannot be locked twice by one thread.
RobustPlaneFitSettings UserCoordinateSystem::planeFitSettings() const
{
    RobustPlaneFitSettings settings;
    settings.confidence = 0.99f;
    settings.inlierDistance = 5.0f;
    settings.maxFitPoints = maxRefitPoints;
    return settings;
}

bool UserCoordinateSystem::setPlaneConstraintFromSamples(const std::vector<Vec3f>& samples, int axis, bool primary,
                                                         std::vector<Vec3f>& inliers)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!primary && !mPrimary)
        GS_RAISE_INTERNAL_ERROR("Secondary plane constraint requested without a primary one", 214);
    if (!primary && axis == mPrimary->axis)
        GS_RAISE_INTERNAL_ERROR("Secondary plane constraint requested on the primary axis", 216);

    PlaneEquation plane;
    if (!fitPlaneRobust(planeFitSettings(), samples, plane, inliers))
        return false;

    PlaneConstraint fitted;
    fitted.normal = plane.normal;
    fitted.distance = plane.d;
    fitted.axis = axis;
    // A refit replaces the plane but keeps the direction the user chose for it.
    fitted.flipped = slot(primary) ? slot(primary)->flipped : false;
    if (!isFinite(fitted.normal))
        return false;

    const std::optional<PlaneConstraint>& other = slot(!primary);
    // Only parallelism is tested here, not canPair(), because a primary on the secondary's axis is
    // allowed and resolved below by moving the secondary.
    if (other && areParallel(primary ? fitted : *other, primary ? *other : fitted)) {
        Tlog::line() << "User coordinate system: the fitted plane is parallel to the other plane constraint"
                     << std::endl;
        return false;
    }
    // A primary fitted onto the secondary's axis swaps the two axes, as a
    // change of the primary axis does.
    if (primary && mSecondary && mSecondary->axis == axis)
        mSecondary->axis = mPrimary ? mPrimary->axis : (axis + 1) % 3;
    // Written last, since the step above still reads the old primary's axis. With the primary on 2
    // and the secondary on 0, a primary fitted on axis 0 leaves the secondary on 2.
    slot(primary) = fitted;
    recompute();
    return true;
}

bool UserCoordinateSystem::getPrimaryPlaneConstraint(PlaneConstraint& out) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mPrimary)
        return false;
    out = *mPrimary;
    return true;
}

bool UserCoordinateSystem::getSecondaryPlaneConstraint(PlaneConstraint& out) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mSecondary)
        return false;
    out = *mSecondary;
    return true;
}

bool UserCoordinateSystem::hasPlaneConstraint(bool primary) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return slot(primary).has_value();
}

// Gives -1 for an empty slot.
int UserCoordinateSystem::getPlaneConstraintAxis(bool primary) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return slot(primary) ? slot(primary)->axis : -1;
}

bool UserCoordinateSystem::isPlaneConstraintFlipped(bool primary) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return slot(primary) ? slot(primary)->flipped : false;
}

void UserCoordinateSystem::togglePlaneConstraintFlip(bool primary)
{
    std::lock_guard<std::mutex> hold(mMutex);
    // An empty slot has nothing to flip; its next fit starts unflipped.
    if (slot(primary))
        slot(primary)->flipped = !slot(primary)->flipped;
    recompute();
}

bool UserCoordinateSystem::setPrimaryAxis(int axis)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mPrimary || axis == mPrimary->axis)
        return false;
    // Swaps the two axes so that they stay different. This has to come before the primary's old
    // axis is overwritten.
    if (mSecondary && mSecondary->axis == axis)
        mSecondary->axis = mPrimary->axis;
    mPrimary->axis = axis;
    recompute();
    return true;
}

// Unlike setPrimaryAxis(), this refuses the other plane's axis instead of swapping. Setting the
// axis it already has returns true.
bool UserCoordinateSystem::setSecondaryAxis(int axis)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!mPrimary || !mSecondary || axis == mPrimary->axis)
        return false;
    mSecondary->axis = axis;
    recompute();
    return true;
}

void UserCoordinateSystem::flipHandedness()
{
    std::lock_guard<std::mutex> hold(mMutex);
    Mat3d r = mPose.get_rotation().get_matrix();
    // The pose is changed first because recompute() takes the handedness from it. Without a
    // primary plane this swapped rotation is also the final one.
    swapFirstTwoColumns(r);
    storeRotation(mPose, r);
    // The constraints follow their columns: axis 0 becomes 1 and 1 becomes 0, while 2 stays.
    // Otherwise recompute() would tie the normals to the old axes again.
    for (std::optional<PlaneConstraint>* constraint : {&mPrimary, &mSecondary})
        if (*constraint && (*constraint)->axis != 2)
            (*constraint)->axis ^= 1;
    recompute();
}

void UserCoordinateSystem::reset()
{
    std::lock_guard<std::mutex> hold(mMutex);
    mSecondary.reset();
    recompute();
    mPrimary.reset();
    recompute();
    mOrigin.reset();
    // Needed because recompute() leaves the rotation alone when there is no primary. It also makes
    // a left-handed frame right-handed again.
    mPose = TooN::SE3<double>();
    recompute();
}

void UserCoordinateSystem::recompute()
{
    // Must be read before recomputeRotation() replaces the matrix. The translation comes last
    // because it uses the new rotation.
    const bool rightHanded = determinant3(mPose.get_rotation().get_matrix()) > 0.0;
    recomputeRotation(rightHanded);
    recomputeTranslation();
}

void UserCoordinateSystem::recomputeRotation(bool rightHanded)
{
    // Without a primary the present rotation stays, including one stored by setTransform().
    if (!mPrimary)
        return;
    Mat3d r;
    // A secondary that cannot pair with the primary (only reachable through
    // a damaged state) is left out rather than giving a non-finite frame.
    if (mSecondary && canPair(*mPrimary, *mSecondary)) {
        Vec3f p = mPrimary->normal / std::sqrt(mPrimary->normal * mPrimary->normal);
        // Taken from the unflipped normals; the sign of the primary would not change the part
        // across it.
        Vec3f s = secondaryAcrossPrimary(mPrimary->normal, mSecondary->normal);
        if (mPrimary->flipped)
            p = -p;
        if (mSecondary->flipped)
            s = -s;
        TooN::Matrix<3, 3, float> columns = TooN::Zeros;
        columns.T()[mPrimary->axis] = p;
        // canPair() has made sure that this length is not near zero.
        columns.T()[mSecondary->axis] = s / std::sqrt(s * s);
        // The axis codes add up to 3, so this is the unused one. With the planes on 2 and 0 it is
        // 1, and column 2 cross column 0 gives the right-handed y axis.
        const int third = 3 - mPrimary->axis - mSecondary->axis;
        const Vec3f cross = columns.T()[(third + 1) % 3] ^ columns.T()[(third + 2) % 3];
        columns.T()[third] = rightHanded ? cross : Vec3f(-cross);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                r[row][col] = columns[row][col];
    } else {
        int k = mPrimary->axis;
        // The rotation built below is right-handed, and a left-handed frame has columns 0 and 1
        // swapped at the end. Starting from the other column cancels that: for axis 0 the normal
        // is placed in column 1 and the swap brings it to column 0.
        if (!rightHanded && k != 2)
            k ^= 1;
        Vec3d e = TooN::Zeros;
        // For a flipped plane the negative axis is turned onto the normal, so column k ends up
        // against it.
        e[k] = mPrimary->flipped ? -1.0 : 1.0;
        const Vec3d n = widen(mPrimary->normal);
        const Vec3d cross = e ^ n;
        // Opposite directions need a half turn, but rotationBetweenDirections() would return the
        // identity for them.
        if (cross * cross == 0.0 && e * n < 0.0) {
            r = TooN::Identity;
            // The half turn is about an axis other than k, so that k is reversed. For k = 2 the
            // diagonal is (1, -1, -1), whose determinant is still +1.
            const int keep = k == 0 ? 1 : 0;
            for (int i = 0; i < 3; ++i)
                r[i][i] = i == keep ? 1.0 : -1.0;
        } else {
            r = rotationBetweenDirections(e, n);
        }
    }
    if ((determinant3(r) > 0.0) != rightHanded)
        swapFirstTwoColumns(r);
    storeRotation(mPose, r);
}

void UserCoordinateSystem::recomputeTranslation()
{
    if (!mOrigin) {
        mPose.get_translation() = TooN::Zeros;
        return;
    }
    // Solves globalPoint = R * localOffset + t for t. With R the identity, a point at (100, 0, 0)
    // that is to read (0, 0, 10) gives t = (100, 0, -10).
    mPose.get_translation() =
        widen(mOrigin->globalPoint) - mPose.get_rotation().get_matrix() * widen(mOrigin->localOffset);
}

UserCoordinateSystem::GeoAnchor UserCoordinateSystem::geoAnchor() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mGeo;
}

void UserCoordinateSystem::setGeoAnchor(const GeoAnchor& anchor)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mGeo = anchor;
}

UserCoordinateSystem::Snapshot UserCoordinateSystem::snapshot() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    Snapshot result;
    result.pose = mPose;
    if (mOrigin) {
        result.hasOrigin = true;
        result.originGlobalPoint = widen(mOrigin->globalPoint);
    }
    return result;
}

UserCoordinateRecord UserCoordinateSystem::record() const
{
    // One lock covers the whole copy, so the pose and the constraints belong to the same state.
    std::lock_guard<std::mutex> hold(mMutex);
    UserCoordinateRecord result;
    result.pose = mPose;
    result.primary = mPrimary.value_or(PlaneConstraint{});
    result.secondary = mSecondary.value_or(PlaneConstraint{});
    result.origin = mOrigin.value_or(OriginConstraint{});
    result.anchor = mGeo;
    return result;
}
