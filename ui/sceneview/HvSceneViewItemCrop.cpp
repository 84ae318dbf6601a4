// The scene view item's crop tool and quality filter: the tools' properties,
// their preview through the render settings, and the calls by name that make
// the engine thread change the selection masks, crop and filter. The item
// never touches masks or depths itself.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "render/SceneRenderer.h"
#include "sensors/LinearCamera.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/TarnOperatorLock.h"

// The setters below only store a value and emit; the engine calls and redraws hang on these
// connections. Made twice, they would run each handler twice, and with it the blocking engine
// calls.
void HvSceneViewItem::connectCropAndFilterTools()
{
    connect(this, &HvSceneViewItem::frustumSelectionActiveChanged, this,
            &HvSceneViewItem::onFrustumSelectionActiveChanged);
    connect(this, &HvSceneViewItem::qtsActiveChanged, this, &HvSceneViewItem::onQtsActiveChanged);
    connect(this, &HvSceneViewItem::qtsThresholdChanged, this, &HvSceneViewItem::onQtsThresholdChanged);
}

// Runs a slot of the engine object by its name. True means, for a blocking call, that the slot has
// run, and for a queued one only that it was posted; what the slot then achieved is not reported.
// In the queued case Qt copies the arguments into the event, so the caller's frame may end first.
bool HvSceneViewItem::callGeneralResources(const char* slot, bool blocking, QGenericArgument a0, QGenericArgument a1,
                                           QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                                           QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                                           QGenericArgument a8)
{
    HvGeneralResources* resources = generalResources();
    if (resources == nullptr) {
        Tlog::line().markError() << "HvSceneViewItem: no engine object for " << slot << "." << std::endl;
        return false;
    }
    // A blocking call runs the slot directly on the engine's thread while this
    // one waits, so the arguments, which point into this frame, stay valid.
    bool invoked = false;
    if (blocking)
        invokeAndWait(resources, [&] {
            invoked = QMetaObject::invokeMethod(resources, slot, Qt::DirectConnection, a0, a1, a2, a3, a4, a5, a6, a7, a8);
        });
    else
        invoked = QMetaObject::invokeMethod(resources, slot, Qt::QueuedConnection, a0, a1, a2, a3, a4, a5, a6, a7, a8);
    // Name and argument types are matched at run time. Changing a slot's signature without its
    // callers here still compiles and shows up only as this false result.
    if (invoked)
        return true;
    Tlog::line().markError() << "HvSceneViewItem: the engine object has no slot " << slot << "." << std::endl;
    return false;
}

// --- properties

void HvSceneViewItem::setFrustumSelectionActive(bool active)
{
    // The early return also protects the selection: writing true a second time must not reach the
    // handler, which would reset the mask the user has built.
    if (frustumSelectionActive_ == active)
        return;
    frustumSelectionActive_ = active;
    emit frustumSelectionActiveChanged();
}

void HvSceneViewItem::setQtsActive(bool active)
{
    if (qtsActive_ == active)
        return;
    qtsActive_ = active;
    emit qtsActiveChanged();
}

void HvSceneViewItem::setQtsThreshold(double threshold)
{
    // The comparison is exact, so even the smallest slider step signals and refreshes the preview.
    if (qtsThreshold_ == threshold)
        return;
    qtsThreshold_ = threshold;
    emit qtsThresholdChanged();
}

void HvSceneViewItem::setQtsFilterEnabled(bool enabled)
{
    if (qtsFilterEnabled_ == enabled)
        return;
    qtsFilterEnabled_ = enabled;
    emit qtsFilterEnabledChanged();
}

// --- the view camera the masks are computed with

QMatrix4x4 HvSceneViewItem::selectionCameraPoseMatrix() const
{
    // The pose maps scene points into the camera frame. The rotation fills the upper left 3x3
    // block and the translation the fourth column; the bottom row keeps the 0, 0, 0, 1 of the
    // identity a new QMatrix4x4 starts with.
    const TooN::SE3<double> pose = viewInteractionHandler_->cameraPose();
    const TooN::Matrix<3> rotation = pose.get_rotation().get_matrix();
    QMatrix4x4 matrix;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix(r, c) = static_cast<float>(rotation(r, c));
        matrix(r, 3) = static_cast<float>(pose.get_translation()[r]);
    }
    return matrix;
}

// Builds the matrix that takes camera-frame points to pixels, following the view's blend between
// perspective (lambda 0) and orthographic (lambda 1). Both parts produce pixel coordinates only
// after division by the fourth component.
QMatrix4x4 HvSceneViewItem::selectionCameraProjectionMatrix() const
{
    const double w = std::trunc(width()), h = std::trunc(height());
    const double fovDeg = sceneRenderer_ ? sceneRenderer_->getFieldOfView() : HvSceneDrawer::kFieldOfViewDeg;
    // The angle spans the width, and dividing by 360 instead of 180 halves it: a width of 800 at
    // 90 degrees gives f = 400 / tan(45 degrees) = 400. Pixel centres lie on whole numbers, so the
    // middle of pixels 0 to 799 is cx = 399.5.
    const double f = (w / 2.0) / std::tan(fovDeg * M_PI / 360.0);
    const double cx = w / 2.0 - 0.5, cy = h / 2.0 - 0.5;
    // Perspective: pixel (f x / z + c) after division by w = z.
    QMatrix4x4 perspective(float(f), 0.0f, float(cx), 0.0f, 0.0f, float(f), float(cy), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                           0.0f, 0.0f, 1.0f, 0.0f);
    const float lambda = viewInteractionHandler_->camera().state().orthoLambda;
    // An empty view stops here too, because the orthographic part divides by the height and by the
    // extents of the frustum.
    if (lambda <= 0.0f || w <= 0.0 || h <= 0.0)
        return perspective;
    // Orthographic: the near-plane frustum scaled out to the orbit distance,
    // times that distance so that the centre-of-interest depth lands on the
    // same pixel in both projections.
    const double d = viewInteractionHandler_->viewScale();
    // Scaling by d over the near distance gives the frustum's extent at the orbit distance. The
    // last row is constant d, so depth has no influence on the pixel. With d = 2, w = 800, left =
    // -1 and right = 1, x = 0 gives 800 / 2 = 400, the middle, and x = 1 gives 1600 / 2 = 800, the
    // right edge.
    const double s = d / SceneRenderer::kNearPlane;
    const CVD::ImageRef size(static_cast<int>(w), static_cast<int>(h));
    const FrustumParameters frustum = LinearCamera(static_cast<float>(fovDeg), size)
                                          .frustumParameters(size, SceneRenderer::kNearPlane,
                                                             SceneRenderer::kFarPlane, w / h);
    const double left = s * frustum.left, right = s * frustum.right;
    const double bottom = s * frustum.bottom, top = s * frustum.top;
    QMatrix4x4 ortho(float(d * w / (right - left)), 0.0f, 0.0f, float(-d * w * left / (right - left)), 0.0f,
                     float(d * h / (top - bottom)), 0.0f, float(-d * h * bottom / (top - bottom)), 0.0f, 0.0f, 1.0f,
                     0.0f, 0.0f, 0.0f, 0.0f, float(d));
    // The matrices are mixed element by element, so the divisor is mixed as well: with lambda
    // 0.25, d = 2 and z = 4 it is 0.25 * 2 + 0.75 * 4 = 3.5.
    return ortho * lambda + perspective * (1.0f - lambda);
}

// --- crop tool

bool HvSceneViewItem::cropToolRefuses(const char* operation) const
{
    if (frustumSelectionActive_)
        return false;
    // Without the tool the engine has freed its masks: nothing to change.
    Tlog::line().markError() << "HvSceneViewItem: " << operation << " refused, the crop tool is off." << std::endl;
    return true;
}

void HvSceneViewItem::changeSelection(float top, float bottom, float left, float right, bool isAdding)
{
    if (cropToolRefuses(isAdding ? "adding to the selection" : "removing from the selection"))
        return;
    const CVD::ImageRef viewport = sceneRenderer_ ? sceneRenderer_->getViewSize()
                                                  : CVD::ImageRef(int(width()), int(height()));
    Tlog::verboseLine() << (isAdding ? "Add frustum to selection (" : "Remove frustum from selection (") << top
                        << ", " << bottom << ", " << left << ", " << right << "). VP size [" << viewport.x << " "
                        << viewport.y << "]" << std::endl;
    // Pose, projection and viewport are evaluated now and travel by value. The slot runs later,
    // when the user may already have turned the view, and the rectangle only makes sense with the
    // camera it was drawn in.
    callGeneralResources("changeSelectionMask", false, Q_ARG(float, top), Q_ARG(float, bottom), Q_ARG(float, left),
                         Q_ARG(float, right), Q_ARG(QMatrix4x4, selectionCameraPoseMatrix()),
                         Q_ARG(QMatrix4x4, selectionCameraProjectionMatrix()), Q_ARG(int, viewport.x),
                         Q_ARG(int, viewport.y), Q_ARG(bool, isAdding));
}

void HvSceneViewItem::addFrustumToSelection(float top, float bottom, float left, float right)
{
    guardSlot("HvSceneViewItem::addFrustumToSelection", [&] { changeSelection(top, bottom, left, right, true); });
}

void HvSceneViewItem::removeFrustumFromSelection(float top, float bottom, float left, float right)
{
    guardSlot("HvSceneViewItem::removeFrustumFromSelection", [&] { changeSelection(top, bottom, left, right, false); });
}

void HvSceneViewItem::invertSelection()
{
    if (cropToolRefuses("inverting the selection"))
        return;
    Tlog::verboseLine() << "Invert croping selection." << std::endl;
    // Calls queued from one thread to the engine object run in the order they were posted, so the
    // inversion works on the mask that earlier additions and removals have left.
    callGeneralResources("invertSelectionMask", false);
}

void HvSceneViewItem::applySelectionCropping()
{
    if (cropToolRefuses("cropping"))
        return;
    Tlog::verboseLine() << "Applying selection cropping." << std::endl;
    // Counted only once the engine has the request: a refused call cropped nothing.
    if (callGeneralResources("applySelectionCropping", false))
        recordUsageEvent(QStringLiteral("ApplyCrop"));
}

void HvSceneViewItem::onFrustumSelectionActiveChanged()
{
    guardSlot("HvSceneViewItem::onFrustumSelectionActiveChanged", [&] {
        Tlog::line() << "FrustumSelectionActiveChanged " << (frustumSelectionActive_ ? 1 : 0) << "." << std::endl;
        // Both calls block, so the mask has been reset or freed before the colouring mode changes
        // and a new frame is asked for. A selection change queued afterwards finds the reset
        // already done.
        if (frustumSelectionActive_) {
            callGeneralResources("resetSelectionMaskForScene", true);
            // The crop tool and the quality filter share this one mode: 2 previews the selection,
            // 1 the quality threshold, 0 neither. The tool that changed last decides.
            qualityFilterMode_ = 2;
        } else {
            callGeneralResources("freeSelectionMaskForScene", true);
            qualityFilterMode_ = 0;
        }
        makeDirtyForceRerender();
    });
}

// --- quality filter

void HvSceneViewItem::onQtsThresholdChanged()
{
    guardSlot("HvSceneViewItem::onQtsThresholdChanged", [&] {
        const boost::shared_ptr<TarnOperator> engine = lockTarnOperatorOrThrow(scene_);
        // The slider position is not itself the threshold; the engine converts it. If the scan is
        // gone, the lock above throws and the previous mode and value stay in force.
        const float value = engine->qualityThresholdFromSlider(static_cast<float>(qtsThreshold_));
        Tlog::verboseLine() << "Quality threshold changed (" << qtsThreshold_ << ", " << value << ")." << std::endl;
        qualityFilterMode_ = 1;
        qualityFilterValue_ = value;
        makeDirtyForceRerender();
    });
}

void HvSceneViewItem::onQtsActiveChanged()
{
    // The preview colours by the key frames' quality values on the GPU.
    if (qtsActive_)
        callGeneralResources("prepareQualityFilterForScene", true);
    // Set only after the blocking preparation has returned, so that no frame is requested in mode
    // 1 before it. The threshold value is kept when the tool is switched off.
    qualityFilterMode_ = qtsActive_ ? 1 : 0;
    makeDirtyForceRerender();
}

void HvSceneViewItem::applyQualityThresholdFilter()
{
    Tlog::verboseLine() << "Applying quality filter." << std::endl;
    // Sends the converted value that applyDrawOptions also hands to the preview, not the slider
    // position, so the engine filters by the threshold the user has seen.
    callGeneralResources("applyQtsFilter", false, Q_ARG(float, qualityFilterValue_));
}
