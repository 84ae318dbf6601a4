/*
 * Keeps an orbit camera as a committed ViewState, a pose that puts the centre of interest at the
 * origin plus the camera's distance from it, and lays unfinished drags on top. Drag calls mostly
 * just record pixels. The apply methods turn a state and a drag into a new state, which
 * effectiveState() uses for the live pose and commitDrags() stores. Starting a mouse drag first
 * commits whatever is pending. Panning and two-finger gestures need setViewCamera() beforehand and
 * throw without it.
 */
#include "ui/sceneview/camera/VirtualSphereCameraView.h"

#include <algorithm>
#include <cmath>

#include <boost/throw_exception.hpp>

namespace {

constexpr double kPi = 3.14159265358979323846;

TooN::SO3<double> rotationAboutViewAxis(double angle)
{
    return TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, angle));
}

TooN::SE3<double> translation(const TooN::Vector<3>& shift)
{
    return TooN::SE3<double>(TooN::SO3<double>(), shift);
}

} // namespace

VirtualSphere::VirtualSphere(double centreX, double centreY, double radius, bool backSide)
    : mCentreX(centreX), mCentreY(centreY), mRadius(radius), mBackSide(backSide)
{
}

// Maps a pixel to the unit sphere. Inside the radius the point lies on the half facing the camera,
// at negative z; outside it is pulled to the rim. Offsets of (0.6, 0) radii give (0.6, 0, -0.8),
// and (3, 4) gives (0.6, 0.8, 0).
TooN::Vector<3> VirtualSphere::project(const ViewPixel& pixel) const
{
    const double a = (pixel.x - mCentreX) / mRadius;
    const double b = (pixel.y - mCentreY) / mRadius;
    const double c = a * a + b * b;
    TooN::Vector<3> point = c < 1.0 ? TooN::makeVector(a, b, -std::sqrt(1.0 - c))
                                    : TooN::makeVector(a / std::sqrt(c), b / std::sqrt(c), 0.0);
    if (mBackSide)
        point[2] = -point[2];
    return point;
}

TooN::SO3<double> VirtualSphere::rotationBetween(const ViewPixel& from, const ViewPixel& to, bool lockViewAxis) const
{
    const TooN::Vector<3> u = project(from);
    const TooN::Vector<3> v = project(to);
    if (!lockViewAxis) {
        // Opposite vectors have no unique rotation axis. As both points lie on the same half of
        // the sphere, this takes two opposite rim points.
        const TooN::Vector<3> cross = u ^ v;
        if (cross[0] == 0.0 && cross[1] == 0.0 && cross[2] == 0.0 && u * v < 0.0)
            BOOST_THROW_EXCEPTION(exceptions::AntiParallelVectors());
        TooN::SO3<double> rotation(u, v);
        rotation.coerce();
        return rotation;
    }
    // Only the direction in the view plane counts. A pixel at the sphere centre
    // has none: no roll rather than a pose full of NaNs.
    const double uLength = std::hypot(u[0], u[1]);
    const double vLength = std::hypot(v[0], v[1]);
    if (uLength < 1e-12 || vLength < 1e-12)
        return TooN::SO3<double>();
    const double ux = u[0] / uLength, uy = u[1] / uLength;
    const double vx = v[0] / vLength, vy = v[1] / vLength;
    const double l = ux * vx + uy * vy;
    // Turns below about 0.0014 radians count as none.
    if (std::abs(l - 1.0) < 1e-6)
        return TooN::SO3<double>();
    // Rounding can push l just past -1, where acos gives NaN. acos also loses the sense of the
    // turn, which the cross product restores: from (1, 0) to (0, -1) it is -1, so the angle
    // becomes three quarters of a turn, the same as a quarter turn backwards.
    double angle = std::acos(std::clamp(l, -1.0, 1.0));
    if (ux * vy - vx * uy < 0.0)
        angle = 2.0 * kPi - angle;
    return rotationAboutViewAxis(angle);
}

// pose takes world points into a frame centred on the centre of interest; the shift then puts that
// centre `distance` in front of the camera.
TooN::SE3<double> VirtualSphereCameraView::ViewState::cameraPose() const
{
    return translation(TooN::makeVector(0.0, 0.0, distance)) * pose;
}

VirtualSphereCameraView::VirtualSphereCameraView() : VirtualSphereCameraView(Parameters()) {}

VirtualSphereCameraView::VirtualSphereCameraView(const Parameters& parameters) : mParameters(parameters)
{
    rebuildSphere();
    resetToHome();
}

// Leaves the current view alone; a new home pose or distance reaches it at the next resetToHome().
void VirtualSphereCameraView::setParameters(const Parameters& parameters)
{
    mParameters = parameters;
    rebuildSphere();
}

void VirtualSphereCameraView::setViewCamera(const TooN::Matrix<3>& intrinsics, int width, int height)
{
    mParameters.viewportWidth = width;
    mParameters.viewportHeight = height;
    // Half the diagonal puts the view's corners on the rim, so no pixel of the view falls outside
    // the sphere: 1280 x 960 gives 800. This replaces any radius set through the parameters.
    mParameters.sphereRadius = 0.5 * std::hypot(double(width), double(height));
    rebuildSphere();
    const double fx = intrinsics[0][0], fy = intrinsics[1][1];
    const double cx = intrinsics[0][2], cy = intrinsics[1][2];
    // Closed-form inverse of a pinhole matrix without skew; intrinsics[0][1] is not read.
    mInverseIntrinsics = TooN::Data(1.0 / fx, 0.0, -cx / fx, 0.0, 1.0 / fy, -cy / fy, 0.0, 0.0, 1.0);
}

void VirtualSphereCameraView::rebuildSphere()
{
    const double width = mParameters.viewportWidth, height = mParameters.viewportHeight;
    // Without a set radius, 1280 x 960 gives 0.8 * 480 = 384.
    const double radius = mParameters.sphereRadius.value_or(0.8 * 0.5 * std::min(width, height));
    mSphere = VirtualSphere(width * 0.5, height * 0.5, radius, mParameters.sphereBackSide);
}

void VirtualSphereCameraView::resetToHome()
{
    mState.pose = mParameters.homePose;
    mState.distance = std::max(mParameters.homeDistance, mParameters.minDistance);
    // Pending drags are dropped rather than folded in, or they would move the home view at once.
    mRotateDrag.reset();
    mPanDrag.reset();
    mZoomDrag.reset();
    mTouches.clear();
}

// The borders count as inside, x equal to the width included.
bool VirtualSphereCameraView::insideView(const ViewPixel& point) const
{
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    return !(x < 0.0f || y < 0.0f || x > static_cast<float>(mParameters.viewportWidth) ||
             y > static_cast<float>(mParameters.viewportHeight));
}

const TooN::Matrix<3>& VirtualSphereCameraView::inverseIntrinsics() const
{
    if (!mInverseIntrinsics)
        BOOST_THROW_EXCEPTION(exceptions::NoCameraIntrinsicsSet());
    return *mInverseIntrinsics;
}

// Gives the point at depth 1 on the pixel's ray; multiply by a depth to get the point there. With
// fx = 1000 and cx = 640, x = 740 gives 0.1.
TooN::Vector<3> VirtualSphereCameraView::unproject(const ViewPixel& pixel) const
{
    return inverseIntrinsics() * TooN::makeVector(pixel.x, pixel.y, 1.0);
}

void VirtualSphereCameraView::dragRotate(const ViewPixel& point)
{
    if (mRotateDrag) {
        // Outside the view the drag stays open and keeps its last position.
        if (!insideView(point))
            return;
        // Far from the anchor the sphere mapping degrades: fold the turn so far
        // into the view and start again from here.
        const double dx = point.x - mRotateDrag->anchor.x, dy = point.y - mRotateDrag->anchor.y;
        if (std::hypot(dx, dy) > 0.5 * mSphere.radius()) {
            mState = applyRotation(mState, mRotateDrag->anchor, point);
            // The anchor must move along with the fold, or the same turn would be applied twice.
            mRotateDrag->anchor = point;
        }
        mRotateDrag->current = point;
        return;
    }
    commitDrags();
    if (insideView(point))
        mRotateDrag = PixelDrag{point, point};
}

void VirtualSphereCameraView::dragPan(const ViewPixel& point)
{
    if (mPanDrag) {
        if (insideView(point))
            mPanDrag->current = point;
        return;
    }
    commitDrags();
    if (insideView(point))
        mPanDrag = PixelDrag{point, point};
}

void VirtualSphereCameraView::dragZoom(double y)
{
    if (mZoomDrag) {
        mZoomDrag->current = y;
        return;
    }
    commitDrags();
    mZoomDrag = ZoomDrag{y, y};
}

void VirtualSphereCameraView::wheel(double delta)
{
    // Without this commit an open zoom drag would be overwritten and lost. The wheel step is
    // itself a zoom drag started and finished at once; a delta of 120 counts as 15 pixels.
    commitDrags();
    mZoomDrag = ZoomDrag{0.0, delta * 0.125};
    commitDrags();
}

void VirtualSphereCameraView::touchPointMoved(int id, const ViewPixel& point)
{
    if (mTouches.smoothTowards(id, point.x, point.y, mParameters.touchSmoothing))
        return;
    // A further finger changes the gesture, for example from turning to pinching. The motion so
    // far is folded in first, or it would be read again as part of the new gesture.
    commitTouchDrags();
    mTouches.addOrReset(id, point.x, point.y);
}

void VirtualSphereCameraView::touchPointReleased(int id)
{
    // Must come before the removal, or the motion since the last commit would vanish with the
    // entry.
    commitTouchDrags();
    mTouches.remove(id);
}

void VirtualSphereCameraView::touchEnded()
{
    commitTouchDrags();
    mTouches.clear();
}

void VirtualSphereCameraView::commitTouchDrags()
{
    multitouch::DragState snapshot = mTouches.snapshot();
    // Applied before commit(), which makes the drags zero length and would leave nothing to apply.
    mState = applyTouchDrags(mState, snapshot);
    snapshot.commit();
    mTouches.assign(snapshot);
}

void VirtualSphereCameraView::commitDrags()
{
    // Each drag is dropped before its state is folded in, so a failing pan
    // (no intrinsics) does not stay pending and throw on every later call.
    if (const auto rotate = std::exchange(mRotateDrag, std::nullopt))
        mState = applyRotation(mState, rotate->anchor, rotate->current);
    if (const auto pan = std::exchange(mPanDrag, std::nullopt))
        mState = applyPan(mState, pan->anchor, pan->current);
    if (const auto zoom = std::exchange(mZoomDrag, std::nullopt))
        mState = applyZoom(mState, zoom->start, zoom->current);
    commitTouchDrags();
}

// Computes the live view without changing any state. The order rotate, pan, zoom, touch must match
// commitDrags(), or the view could jump when drags are committed.
VirtualSphereCameraView::ViewState VirtualSphereCameraView::effectiveState() const
{
    ViewState state = mState;
    if (mRotateDrag)
        state = applyRotation(state, mRotateDrag->anchor, mRotateDrag->current);
    if (mPanDrag)
        state = applyPan(state, mPanDrag->anchor, mPanDrag->current);
    if (mZoomDrag)
        state = applyZoom(state, mZoomDrag->start, mZoomDrag->current);
    return applyTouchDrags(state, mTouches.snapshot());
}

TooN::SE3<double> VirtualSphereCameraView::cameraPose() const
{
    return effectiveState().cameraPose();
}

double VirtualSphereCameraView::viewScale() const
{
    return effectiveState().distance;
}

// The world point that pose maps to the origin. It reads the committed state, so an open pan does
// not show here yet.
TooN::Vector<3> VirtualSphereCameraView::centerOfInterest() const
{
    return mState.pose.inverse().get_translation();
}

TooN::SE3<double> VirtualSphereCameraView::homeCameraPose() const
{
    ViewState home;
    home.pose = mParameters.homePose;
    home.distance = mParameters.homeDistance;
    return home.cameraPose();
}

bool VirtualSphereCameraView::isInteracting() const
{
    return mRotateDrag || mPanDrag || mZoomDrag || mTouches.count() > 0;
}

// Keeps the rotation and recentres on worldPoint. dz is how far the old centre lies behind that
// point, so distance - dz is the point's present depth: the camera slides sideways without
// approaching, unless minDistance forces it back. At distance 1000, a point 200 nearer than the
// centre gives 800.
std::pair<TooN::SE3<double>, double> VirtualSphereCameraView::flyTargetForPoint(const TooN::Vector<3>& worldPoint) const
{
    const TooN::SO3<double>& rotation = mState.pose.get_rotation();
    ViewState target = mState;
    target.pose = TooN::SE3<double>(rotation, -(rotation * worldPoint));
    const double dz = (target.pose * centerOfInterest())[2];
    target.distance = std::max(mState.distance - dz, mParameters.minDistance);
    return {target.cameraPose(), target.distance};
}

VirtualSphereCameraView::ViewState VirtualSphereCameraView::applyRotation(ViewState state, const ViewPixel& anchor,
                                                                          const ViewPixel& current) const
{
    TooN::SO3<double> rotation;
    try {
        rotation = mSphere.rotationBetween(anchor, current, state.lockViewAxis);
    } catch (const exceptions::AntiParallelVectors&) {
        // For opposite rim points, a half turn in the view plane takes one to the other.
        rotation = rotationAboutViewAxis(kPi);
    }
    // Scaling the rotation vector changes the angle and keeps the axis: a gain of 2 turns 10
    // degrees into 20. A locked roll is not scaled, so the picture follows the pointer.
    if (!state.lockViewAxis)
        rotation = TooN::SO3<double>::exp(mParameters.rotationGain * rotation.ln());
    // Multiplied from the left, the turn is about the origin of the centre's frame, so the centre
    // of interest stays where it is.
    state.pose = TooN::SE3<double>(rotation, TooN::Vector<3>(TooN::Zeros)) * state.pose;
    return state;
}

VirtualSphereCameraView::ViewState VirtualSphereCameraView::applyPan(ViewState state, const ViewPixel& anchor,
                                                                     const ViewPixel& current) const
{
    // Scaled so that whatever lies at the centre's depth follows the pointer: at distance 1000
    // with fx = 1000, 50 pixels shift it by 50.
    const TooN::Vector<3> shift = state.distance * (unproject(current) - unproject(anchor));
    state.pose = translation(shift) * state.pose;
    return state;
}

// With a minimum of 100 and 70 wanted, pushThrough moves the centre of interest 30 ahead and sets
// the distance to 100, so the camera still ends up where 70 would have put it. Without pushThrough
// the camera stops at 100.
void VirtualSphereCameraView::applyMinimumDistance(ViewState& state, double wantedDistance) const
{
    if (mParameters.pushThrough && wantedDistance < mParameters.minDistance) {
        // Points of the centre-of-interest frame come nearer as it moves on.
        const double push = mParameters.minDistance - wantedDistance;
        state.pose = translation(TooN::makeVector(0.0, 0.0, -push)) * state.pose;
        state.distance = mParameters.minDistance;
        return;
    }
    state.distance = std::max(wantedDistance, mParameters.minDistance);
}

VirtualSphereCameraView::ViewState VirtualSphereCameraView::applyZoom(ViewState state, double start,
                                                                      double current) const
{
    // Steps grow with the distance: within the clamp range, dragging down by `pixels` doubles it
    // and dragging up by half of that halves it. The clamp keeps the zoom from stalling close up
    // and racing far away.
    const double speed = std::clamp(state.distance, mParameters.speedDistanceMin, mParameters.speedDistanceMax);
    const double pixels = mParameters.zoomPixels ? double(*mParameters.zoomPixels) : double(mParameters.viewportHeight);
    applyMinimumDistance(state, state.distance + (current - start) * speed / pixels);
    return state;
}

VirtualSphereCameraView::ViewState VirtualSphereCameraView::applyTouchDrags(ViewState state,
                                                                            const multitouch::DragState& drags) const
{
    const int n = drags.count();
    if (n == 0)
        return state;
    // One finger turns the view like a rotate drag and needs no intrinsics.
    if (n == 1) {
        const multitouch::TouchDrag e = drags.at(0);
        return applyRotation(state, ViewPixel{e.previousX, e.previousY}, ViewPixel{e.currentX, e.currentY});
    }
    const TooN::Matrix<3>& kInv = inverseIntrinsics();
    // With more than two fingers, the last two in the list count.
    const multitouch::TouchDrag e0 = drags.at(n - 2);
    const multitouch::TouchDrag e1 = drags.at(n - 1);
    const double d = state.distance;
    const TooN::Vector<3> prev = TooN::makeVector(e1.previousX - e0.previousX, e1.previousY - e0.previousY, 0.0);
    const TooN::Vector<3> cur = TooN::makeVector(e1.currentX - e0.currentX, e1.currentY - e0.currentY, 0.0);
    // Fingers on the same spot give no direction, and z below would divide by zero.
    if (TooN::norm(prev) < 0.001 || TooN::norm(cur) < 0.001)
        return state;

    TooN::SO3<double> rz;
    // Both vectors lie in the view plane, so rz is a pure roll, taking the current finger vector
    // to the previous one. Exactly opposite vectors have no unique axis and get a half turn.
    const TooN::Vector<3> cross = cur ^ prev;
    if (cross[2] == 0.0 && cur * prev < 0.0)
        rz = rotationAboutViewAxis(kPi);
    else
        rz = TooN::SO3<double>(cur, prev);

    // The depth at which the fingers are taken to touch the scene. Its lower limit keeps pinches
    // effective close up: with d = 100 and q = 400, spreading the fingers by a quarter gives z =
    // 320 and asks for 100 + 320 - 400 = 20, where q = d would ask for 80.
    const double q = std::max(d, 4.0 * mParameters.speedDistanceMin);
    const TooN::Vector<3> p0 = q * (kInv * TooN::makeVector(e0.previousX, e0.previousY, 1.0)) - TooN::makeVector(0.0, 0.0, d);
    const TooN::Vector<3> v = q * (kInv * prev);
    const TooN::Vector<3> w = rz * (kInv * cur);
    // The depth at which the current finger vector is as long as the previous.
    const double z = (v * v) / (w * v);
    // With q = d = 1000, doubling the finger gap gives z = 500 and a distance of 500.
    applyMinimumDistance(state, d + z - q);
    // p0 is the first finger's previous point in the old centre frame, and c its current point
    // turned by rz. Shifting by p0 - c makes gesture take the new camera frame to the old centre
    // frame with that point held under the finger.
    const TooN::Vector<3> c = rz * (z * (kInv * TooN::makeVector(e0.currentX, e0.currentY, 1.0)));
    const TooN::SE3<double> gesture(rz, p0 - c);
    // Needs the distance already updated above: it is subtracted here to return from the camera
    // frame to a centre frame, and ViewState::cameraPose() adds it back. Fingers that have not
    // moved leave the pose as it was.
    state.pose = translation(TooN::makeVector(0.0, 0.0, -state.distance)) * gesture.inverse() * state.pose;
    return state;
}
