// The scene view item's vantage points and view matrices: top, side and front
// views of a coordinate frame framing the whole scan, the switch between
// perspective and orthographic projection in place, and the matrices with
// which QML overlays project scene points onto the view.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/ViewFraming.h"

namespace {

// Passed to the error where the redraw level check passes __LINE__, so the reported number does
// not shift when this file is edited.
constexpr int kSpecialViewOutOfRangeLine = 1211;
// Cancels out of getCameraProjectionMatrix: the frustum edges are multiplied by it and then by d
// divided by it.
constexpr double kViewNearPlane = 150.0;
constexpr int kSpecialViewDurationMs = 1000;

// The order matters, because flyToSpecialView gets the frame as viewId / 6: ids 0 to 5 are
// AutoDetected, 6 to 11 User, 12 to 17 ControlTargets and 18 to 23 Global.
enum class SpecialViewFrame { AutoDetected, User, ControlTargets, Global };

// Fills the matrix row by row. The list must hold nine values; the count is not checked.
TooN::Matrix<3> rowsMatrix(std::initializer_list<double> values)
{
    TooN::Matrix<3> m;
    auto it = values.begin();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = *it++;
    return m;
}

// Columns are the camera axes (x right, y down, viewing direction) in frame
// coordinates: top looks down -z, side along +y, front along -x.
TooN::Matrix<3> frameViewRotation(int view)
{
    switch (view) {
    case 0:
        return rowsMatrix({1, 0, 0, 0, -1, 0, 0, 0, -1});
    case 1:
        return rowsMatrix({1, 0, 0, 0, 0, 1, 0, -1, 0});
    default:
        return rowsMatrix({0, 0, -1, 1, 0, 0, 0, -1, 0});
    }
}

// Flipping two different columns is a half turn about the third, so the determinant stays +1.
// Flipping just one would mirror the picture and no longer be a rotation.
void negateColumns(TooN::Matrix<3>& m, int first, int second)
{
    for (int r = 0; r < 3; ++r) {
        m[r][first] = -m[r][first];
        m[r][second] = -m[r][second];
    }
}

// Splits a pose logarithm into its translation half and its rotation half, the order TooN uses.
// The first half belongs to the logarithm and in general is not the pose's translation vector.
std::pair<QVector3D, QVector3D> halvesOf(const TooN::Vector<6>& ln)
{
    return {QVector3D(float(ln[0]), float(ln[1]), float(ln[2])), QVector3D(float(ln[3]), float(ln[4]), float(ln[5]))};
}

QMatrix4x4 poseMatrix(const TooN::SE3<double>& pose)
{
    // Starts as the identity, so the bottom row is already 0, 0, 0, 1.
    QMatrix4x4 m;
    const TooN::Matrix<3> r = pose.get_rotation().get_matrix();
    const TooN::Vector<3> t = pose.get_translation();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m(row, col) = float(r[row][col]);
        m(row, 3) = float(t[row]);
    }
    return m;
}

} // namespace

void HvSceneViewItem::flyToSpecialView(int viewId)
{
    guardSlot("HvSceneViewItem::flyToSpecialView", [&] {
        if (viewId > 23)
            GS_RAISE_INTERNAL_ERROR_DETAIL("No special view of this number", kSpecialViewOutOfRangeLine,
                                           std::to_string(viewId));
        // Of the negative ids, -2 goes to orthographic and the others to perspective.
        if (viewId < 0) {
            // Only the projection blends; the camera stays.
            const auto [translation, rotation] = halvesOf(viewInteractionHandler_->cameraPose().ln());
            fly(translation, rotation, viewInteractionHandler_->viewScale(), viewId == -2 ? 1.0f : 0.0f,
                kSpecialViewDurationMs);
            return;
        }
        if (scene_.expired()) {
            // The page offers vantage points only with a scan shown.
            Tlog::line().markError() << "HvSceneViewItem::flyToSpecialView: No scene!" << std::endl;
            return;
        }
        // Within a frame, k % 3 picks top, side or front, and k below 3 means orthographic. Id 15
        // gives frame 2, the control targets, and k = 3: the top view in perspective.
        const int k = viewId % 6;
        if (viewId < 6)
            flyToAutodetectedView(k);
        else
            flyToFrameView(viewId / 6, k);
    });
}

void HvSceneViewItem::flyToFrameView(int frame, int k)
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return;
    Scene& scene = engine->sceneModel();
    // Stays the identity for the Global frame.
    TooN::Matrix<3> frameRotation = TooN::Identity;
    if (frame == int(SpecialViewFrame::ControlTargets)) {
        frameRotation = scene.controlTargetTransform().get_rotation().get_matrix();
    } else if (frame == int(SpecialViewFrame::User)) {
        frameRotation = scene.mUserCoordinateSystem.getPose().get_rotation().get_matrix();
        // A left-handed system: its x and y exchanged, so that the camera
        // keeps a proper rotation.
        if (!scene.mUserCoordinateSystem.isRightHanded())
            for (int r = 0; r < 3; ++r)
                std::swap(frameRotation[r][0], frameRotation[r][1]);
    }
    // The columns are now the camera axes in world coordinates, so the transpose turns world
    // points into camera axes, and the box below is measured along the image's width, height and
    // depth.
    const TooN::Matrix<3> b = frameRotation * frameViewRotation(k % 3);

    float box[6];
    engine->sceneBoundingBox(box, b.T(), TooN::Zeros);
    // Low bounds above the high ones mean that no point was found. The end of the flight is still
    // signalled, though none started, so that whoever waits for it is told.
    if (box[0] > box[3]) {
        Tlog::line().markError() << "HvSceneViewItem::flyToSpecialView: the scan has no points to frame."
                                 << std::endl;
        emit cameraFlightEnded();
        return;
    }
    const TooN::Vector<3, float> extent = TooN::makeVector(box[3] - box[0], box[4] - box[1], box[5] - box[2]);
    const TooN::Vector<3, float> centre =
        TooN::makeVector((box[3] + box[0]) / 2.0f, (box[4] + box[1]) / 2.0f, (box[5] + box[2]) / 2.0f);
    const double distance = sceneview::framingDistance(extent, sceneview::viewOpening(viewHfovDeg_, viewSize_, size()));
    const TooN::Vector<3> centreWorld = b * TooN::makeVector(double(centre[0]), double(centre[1]), double(centre[2]));
    // Row 2 of the transpose is the viewing direction, so the camera backs off from the centre
    // along it. For the global top view the direction is (0, 0, -1): with the centre at the origin
    // and a distance of 5000 the camera sits at (0, 0, 5000).
    const TooN::SE3<double> worldFromCamera(TooN::SO3<double>(b), centreWorld - distance * b.T()[2]);
    // The flight takes the camera-from-world pose, hence the inverse.
    const auto [translation, rotation] = halvesOf(worldFromCamera.inverse().ln());
    fly(translation, rotation, distance, k < 3 ? 1.0f : 0.0f, kSpecialViewDurationMs);
}

void HvSceneViewItem::flyToAutodetectedView(int k)
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return;
    const PrincipalPlaneAnalysis& analysis = engine->sceneModel().mPrincipalPlanes;
    // Both of the first two planes are read below.
    if (analysis.planes.size() < 2) {
        Tlog::verboseLine() << "HvSceneViewItem::flyToSpecialView: no principal planes." << std::endl;
        emit cameraFlightEnded();
        return;
    }
    const TooN::SIM3<double> frame = engine->principalFrame();
    // Plane normals are directions, so only the rotation into the principal frame applies to them.
    const TooN::Matrix<3> toFrame = frame.inverse().get_rotation().get_matrix();
    auto normalInFrame = [&](const PrincipalPlaneAnalysis::Plane& plane) {
        return toFrame * TooN::makeVector(double(plane.values[0]), double(plane.values[1]), double(plane.values[2]));
    };
    const TooN::Vector<3> a = normalInFrame(analysis.planes[0]);
    const TooN::Vector<3> b = normalInFrame(analysis.planes[1]);
    const float halfX = analysis.groupB[0], halfY = analysis.groupB[1];

    TooN::Matrix<3> m;
    // The extent along whichever frame axis ends up across the image width; it alone sets the
    // distance.
    float reach = 0.0f;
    switch (k % 3) {
    case 0:
        // The longer side of the box along the image width.
        if (halfX > halfY) {
            m = rowsMatrix({1, 0, 0, 0, -1, 0, 0, 0, -1});
            reach = halfX;
        } else {
            // With halfX 2 and halfY 3, the frame's y axis runs across the image and reach is 3.
            m = rowsMatrix({0, 1, 0, 1, 0, 0, 0, 0, -1});
            reach = halfY;
        }
        // The matrix looks along -z. A first-plane normal with z at or above zero turns it to +z,
        // so the camera looks the way the normal points: for (0, 0, 1) the viewing column becomes
        // (0, 0, 1).
        if (a[2] >= 0.0)
            negateColumns(m, 1, 2);
        break;
    case 1:
        m = rowsMatrix({-1, 0, 0, 0, 0, -1, 0, -1, 0});
        reach = halfX;
        // Columns 0 and 2 turn here, so the image's down axis stays at the frame's -z.
        if (b[1] >= 0.0)
            negateColumns(m, 0, 2);
        break;
    default:
        m = rowsMatrix({0, 0, -1, 1, 0, 0, 0, -1, 0});
        reach = halfY;
        if (a[0] >= 0.0)
            negateColumns(m, 0, 2);
        break;
    }
    const sceneview::ViewOpening opening = sceneview::viewOpening(viewHfovDeg_, viewSize_, size());
    // The factor 1.2 leaves a margin: a reach of 1000 with sigma 0.5 gives 2400 instead of 2000.
    const float distance = reach * 1.2f / float(opening.sigma);
    const TooN::Vector<3> centre =
        TooN::makeVector(double(analysis.groupA[0]), double(analysis.groupA[1]), double(analysis.groupA[2]));
    const TooN::SIM3<double> local(TooN::SO3<double>(m), centre - double(distance) * m.T()[2], 1.0);
    // local places the camera in the principal frame and frame carries it into the world. The
    // seventh entry of the logarithm belongs to the scale, and only the first six go to the
    // flight.
    const TooN::Vector<7> ln = (frame * local).inverse().ln();
    const auto [translation, rotation] = halvesOf(TooN::Vector<6>(ln.slice<0, 6>()));
    fly(translation, rotation, distance, k < 3 ? 1.0f : 0.0f, kSpecialViewDurationMs);
}

QMatrix4x4 HvSceneViewItem::getCameraPoseMatrix() const
{
    return poseMatrix(viewInteractionHandler_->cameraPose());
}

// Maps camera coordinates to pixels, not to clip space: after division by w, x and y are pixel
// positions. In perspective, w is the point's depth.
QMatrix4x4 HvSceneViewItem::getCameraProjectionMatrix() const
{
    const TooN::Matrix<3>& k = viewIntrinsics_;
    const QMatrix4x4 perspective{float(k[0][0]), float(k[0][1]), float(k[0][2]), 0.0f,
                                 float(k[1][0]), float(k[1][1]), float(k[1][2]), 0.0f,
                                 float(k[2][0]), float(k[2][1]), float(k[2][2]), 0.0f,
                                 0.0f,           0.0f,           1.0f,           0.0f};
    const float lambda = viewInteractionHandler_->camera().state().orthoLambda;
    if (lambda <= 0.0f)
        return perspective;
    // Until the renderer has reported a view size, the item's own size stands in.
    const QSizeF pixels = viewSize_.isEmpty() ? size() : QSizeF(viewSize_);
    const double w = pixels.width(), h = pixels.height();
    const double d = viewInteractionHandler_->viewScale();
    // The near-plane frustum scaled out to the centre of interest, so that a
    // point at that depth lands on the same pixel in both projections.
    const double s = d / kViewNearPlane;
    // With w 1000, focal length 1000, principal point 500 and d 5000, the edges are -2500 and
    // 2500. A point at x 100 and depth 5000 then lands on pixel 520 in both projections.
    const double left = -k[0][2] / k[0][0] * kViewNearPlane * s, right = (w - k[0][2]) / k[0][0] * kViewNearPlane * s;
    const double bottom = -k[1][2] / k[1][1] * kViewNearPlane * s, top = (h - k[1][2]) / k[1][1] * kViewNearPlane * s;
    const QMatrix4x4 orthographic{float(d * w / (right - left)), 0.0f, 0.0f, float(-d * w * left / (right - left)),
                                  0.0f, float(d * h / (top - bottom)), 0.0f, float(-d * h * bottom / (top - bottom)),
                                  0.0f, 0.0f, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, float(d)};
    // At depth d both matrices give the same x, y and w, so points there hold their pixel for any
    // lambda while the rest shifts during the blend.
    return orthographic * lambda + perspective * (1.0f - lambda);
}

QVector3D HvSceneViewItem::getCenterOfInterest() const
{
    const TooN::Vector<3> c = viewInteractionHandler_->centerOfInterest();
    return QVector3D(float(c[0]), float(c[1]), float(c[2]));
}
