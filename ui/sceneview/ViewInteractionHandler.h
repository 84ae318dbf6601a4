#pragma once

// The input half of the 3D scene view: mouse, touch, key and wheel events
// become camera motion on the orbit camera, and double taps, press-and-hold
// and connecting clicks become pick requests answered by depth patches of the
// rendered view. It is also the view's source of the live camera pose.

#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "shell/MetaTypeDeclarations.h"
#include "ui/bridge/PickValueTypes.h"
#include "ui/sceneview/camera/GestureRecognizer.h"
#include "ui/sceneview/camera/VirtualSphereCameraView.h"

class QKeyEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

// Where the drawer and the item read the live camera from.
class SceneDrawingCameraPoseProvider
{
public:
    virtual ~SceneDrawingCameraPoseProvider() = default;
    // Camera from world of the committed view with the drags in progress.
    virtual TooN::SE3<double> cameraPose() const = 0;
    virtual double viewScale() const = 0;
};

// A patch of the rendered depth (millimetres, 0 = nothing drawn) cut from the
// view at topLeft. Copies share the image.
struct DepthPatch
{
    QPoint topLeft;
    CVD::Image<unsigned short> patch;
    float hfovDeg = 0.0f;
    bool orthographic = false;
};

// A patch of the rendered colour cut like a depth patch; pixels outside the
// view or where nothing was drawn are opaque black. Copies share the image.
struct SceneColorPatch
{
    QPoint topLeft;
    CVD::Image<CVD::Rgba<unsigned char>> patch;
    float hfovDeg = 0.0f;
};

Q_DECLARE_METATYPE(DepthPatch)
Q_DECLARE_METATYPE(SceneColorPatch)

class ViewInteractionHandler : public QObject, public SceneDrawingCameraPoseProvider
{
    Q_OBJECT

public:
    explicit ViewInteractionHandler(const VirtualSphereCameraView::Parameters& parameters, QObject* parent = nullptr);
    ~ViewInteractionHandler() override = 0;

    virtual void mousePressEvent(QMouseEvent*) {}
    virtual void mouseReleaseEvent(QMouseEvent*) {}
    virtual void mouseDoubleClickEvent(QMouseEvent*) {}
    virtual void mouseMoveEvent(QMouseEvent*) {}
    virtual void touchEvent(QTouchEvent*) {}
    virtual void keyPressEvent(QKeyEvent*) {}
    virtual void keyReleaseEvent(QKeyEvent*) {}
    virtual void onDepthPatchAvailable(const DepthPatch& patch);
    virtual void wheelEvent(QWheelEvent*) {}
    virtual TooN::Vector<3> centerOfInterest() const;
    virtual void adjustToScreenPixelDensity(float pixelsPerMM) = 0;

    TooN::SE3<double> cameraPose() const override { return mCamera.cameraPose(); }
    double viewScale() const override { return mCamera.viewScale(); }

    void setViewCamera(const TooN::Matrix<3>& intrinsics, int width, int height);
    // A scene has been loaded: the home view turns by the rotation the scan
    // carries from the capture view (adding to earlier turns) and the view
    // goes home.
    void onSceneLoaded(float viewRotationDeg);
    // A flight step: the camera pose with the centre of interest `distance`
    // in front of it.
    void setCameraPoseAndDistance(const TooN::SE3<double>& cameraPose, double distance);

    VirtualSphereCameraView& camera() { return mCamera; }
    const VirtualSphereCameraView& camera() const { return mCamera; }
    bool isInteracting() const { return mCamera.isInteracting(); }
    TooN::SE3<double> homeCameraPose() const { return mCamera.homeCameraPose(); }
    bool dragged() const { return mDragged; }
    bool holding() const { return mHolding; }
    bool samplePointPending() const { return mSamplePointPending; }
    bool flyToPending() const { return mFlyToPending; }
    bool hasStoredDepthPatch() const { return mStoredPatch.has_value(); }
    bool invertWheel = false;
    bool rightButtonPans = false;
    bool connectingMode = false;
    int depthPatchSize = 16;
    int colorPatchSize = 128;

    // The scene point under the patch's centre (the nearest surface pixel),
    // empty when the patch shows no surface there.
    static std::optional<Vector3f> pickPointFromDepthPatch(const DepthPatch& patch, QSize viewportSize,
                                                           const TooN::SE3<double>& cameraPose, double viewScale,
                                                           bool orthographic);
    // The scene points of all the patch's pixels with depth, unprojected with
    // the patch's own projection flag; none when no surface lies near the
    // patch's centre (there is nothing picked to gather points around).
    static std::shared_ptr<std::vector<TooN::Vector<3, float>>> pointsFromDepthPatch(const DepthPatch& patch,
                                                                                   QSize viewportSize,
                                                                                   const TooN::SE3<double>& cameraPose,
                                                                                   double viewScale);

signals:
    void requestDepthPatch(QPoint topLeft, QSize patchSize);
    void requestColorPatch(QPoint topLeft, QSize patchSize);
    void sceneNeedsRedraw();
    void needFlyTo(TooN::SE3<double> pose, double coiDistance, int desiredFlightDurationMs);
    void haveSamplePoint(Vector3f point);
    // A hold asked for a sample point where the view shows no surface.
    void noSamplePoint();
    void timerTick(int currMS, int maxMS, int state);
    void pressAndHoldStateChanged(bool value);
    void cameraPoseChanged();
    void debugUIRequested();
    void mayNeedRenderInterrupt();
    void mayNeedDepthReadBackInterrupt();
    void escapeRequested();

public slots:
    void onSetRequestSamplePoint(bool value) { mSamplePointRequested = value; }
    void onGetCurrentPose(TooN::SE3<double>& rToPose) { rToPose = cameraPose(); }
    void onGetCurrentVCDist(double& rToCOI) { rToCOI = viewScale(); }

public:
    Q_INVOKABLE void setColorPatchSize(int desiredVal) { colorPatchSize = desiredVal; }
    Q_INVOKABLE void getColorPatchSize() {}

protected:
    // A depth request drops the stored patch: the next delivery answers it.
    void requestDepthPatchAt(const QPointF& position);
    void requestColorPatchAt(const QPointF& position);
    std::optional<Vector3f> pickStoredPatch() const;
    void flyToStoredPatchOrWait();
    void emitSamplePointFromStoredPatch();

    VirtualSphereCameraView mCamera;
    std::optional<DepthPatch> mStoredPatch;
    bool mFlyToPending = false;
    bool mSamplePointRequested = false;
    bool mSamplePointPending = false;
    bool mDragged = false;
    bool mHolding = false;
};

// The handler the view uses: mouse, touch, wheel and keys with the default
// camera parameters.
class ViewInteractionHandlerCombined : public ViewInteractionHandler
{
public:
    explicit ViewInteractionHandlerCombined(const VirtualSphereCameraView::Parameters& parameters,
                                            GestureClock clock = monotonicGestureClock());
    ~ViewInteractionHandlerCombined() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void adjustToScreenPixelDensity(float pixelsPerMM) override;

    int holdSlopPx() const { return mRecognizer.holdSlopPx(); }

private:
    enum TimerState { Started = 0, Progress = 1, HoldReached = 2, Cancelled = 3 };
    enum ModifierBit { ControlBit = 1, AltBit = 2, MetaBit = 4, ShiftBit = 8 };

    void startHoldTiming();
    void cancelHold();
    void onHoldTimeReached();
    void endHold();
    bool applyCameraDrag(const QMouseEvent& event);
    static int modifierBit(int key);

    int mModifierBits = 0;
    float mTouchTravel = 0.0f;
    GestureRecognizer mRecognizer;
    QTimer mHoldTimer;
    QTimer mSubTimer;
};

std::unique_ptr<ViewInteractionHandler> createDefaultViewInteractionHandler();
