#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <boost/exception/exception.hpp>

#include "ui/sceneview/camera/MultiTouchDragState.h"

namespace exceptions {
struct CameraViewException : virtual std::exception, virtual boost::exception {};
struct VirtualSphereCameraViewException : CameraViewException {};
// A pan or a two-finger gesture needs the view's intrinsics.
struct NoCameraIntrinsicsSet : VirtualSphereCameraViewException {};
struct VirtualSphereException : virtual std::exception, virtual boost::exception {};
// The two sphere points lie exactly opposite: no unique rotation axis.
struct AntiParallelVectors : VirtualSphereException {};
} // namespace exceptions

// Pixel position in the view: x right, y down, origin top-left.
struct ViewPixel
{
    double x = 0.0;
    double y = 0.0;
};

// The virtual trackball: pixels are projected onto a sphere facing the camera
// and a drag turns the scene by the rotation between the two sphere points.
class VirtualSphere
{
public:
    VirtualSphere() = default;
    VirtualSphere(double centreX, double centreY, double radius, bool backSide);

    double radius() const { return mRadius; }
    TooN::Vector<3> project(const ViewPixel& pixel) const;
    // Throws exceptions::AntiParallelVectors for exactly opposite sphere points
    // (only without the view-axis lock).
    TooN::SO3<double> rotationBetween(const ViewPixel& from, const ViewPixel& to, bool lockViewAxis) const;

private:
    double mCentreX = 0.0;
    double mCentreY = 0.0;
    double mRadius = 1.0;
    bool mBackSide = false;
};

class VirtualSphereCameraView
{
public:
    struct Parameters
    {
        int viewportWidth = 0;
        int viewportHeight = 0;
        TooN::SE3<double> homePose;
        double homeDistance = 2000.0;
        double minDistance = 50.0;
        bool sphereBackSide = false;
        double rotationGain = 2.0;
        double touchSmoothing = 0.4;
        bool pushThrough = true;
        double speedDistanceMin = 150.0;
        double speedDistanceMax = 6000.0;
        std::optional<double> sphereRadius;
        std::optional<int> zoomPixels = 100;
    };

    // The committed view: world to centre-of-interest frame (camera
    // orientation, origin at the centre of interest) and the camera's distance
    // behind it along the viewing axis.
    struct ViewState
    {
        TooN::SE3<double> pose;
        double distance = 2000.0;
        float orthoLambda = 0.0f;
        bool lockViewAxis = false;

        TooN::SE3<double> cameraPose() const;
    };

    VirtualSphereCameraView();
    explicit VirtualSphereCameraView(const Parameters& parameters);

    const Parameters& parameters() const { return mParameters; }
    void setParameters(const Parameters& parameters);
    void setViewCamera(const TooN::Matrix<3>& intrinsics, int width, int height);
    bool hasViewCamera() const { return mInverseIntrinsics.has_value(); }
    double sphereRadius() const { return mSphere.radius(); }

    void resetToHome();
    void dragRotate(const ViewPixel& point);
    void dragPan(const ViewPixel& point);
    void dragZoom(double y);
    void wheel(double delta);
    void touchPointMoved(int id, const ViewPixel& point);
    void touchPointReleased(int id);
    void touchEnded();
    void commitDrags();

    ViewState effectiveState() const;
    TooN::SE3<double> cameraPose() const;
    double viewScale() const;
    TooN::Vector<3> centerOfInterest() const;
    TooN::SE3<double> homeCameraPose() const;
    bool isInteracting() const;
    // The camera pose and distance that bring the world point to the middle of
    // the view with the camera keeping its depth along the viewing axis.
    std::pair<TooN::SE3<double>, double> flyTargetForPoint(const TooN::Vector<3>& worldPoint) const;

    void setPose(const TooN::SE3<double>& pose) { mState.pose = pose; }
    void setDistance(double distance) { mState.distance = distance; }
    const ViewState& state() const { return mState; }
    ViewState& state() { return mState; }

private:
    struct PixelDrag
    {
        ViewPixel anchor;
        ViewPixel current;
    };
    struct ZoomDrag
    {
        double start = 0.0;
        double current = 0.0;
    };

    void rebuildSphere();
    bool insideView(const ViewPixel& point) const;
    const TooN::Matrix<3>& inverseIntrinsics() const;
    TooN::Vector<3> unproject(const ViewPixel& pixel) const;

    ViewState applyRotation(ViewState state, const ViewPixel& anchor, const ViewPixel& current) const;
    ViewState applyPan(ViewState state, const ViewPixel& anchor, const ViewPixel& current) const;
    ViewState applyZoom(ViewState state, double start, double current) const;
    ViewState applyTouchDrags(ViewState state, const multitouch::DragState& drags) const;
    // Distance below the minimum: push the centre of interest forward or clamp.
    void applyMinimumDistance(ViewState& state, double wantedDistance) const;
    void commitTouchDrags();

    Parameters mParameters;
    ViewState mState;
    VirtualSphere mSphere;
    std::optional<PixelDrag> mRotateDrag;
    std::optional<PixelDrag> mPanDrag;
    std::optional<ZoomDrag> mZoomDrag;
    multitouch::MultiTouchHandler mTouches;
    std::optional<TooN::Matrix<3>> mInverseIntrinsics;
};
