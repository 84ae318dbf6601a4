// A saved scan opened in the 3D view the way the 3D page opens it: the view
// follows the root item's engine objects and asks for the file, the engine
// thread reads it from disk, and the view shows it. What the window shows is
// then compared, pixel by pixel, with the scene renderer's own offscreen
// frame of the same file at the pose the camera rules give for the home
// view and after a left drag, a Shift+left drag and a wheel notch. A pose
// one degree or three pixels off must not pass the same comparison, so a
// passing match says the view really is at that pose.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "render/SceneDrawSource.h"
#include "render/SceneRendererOSX.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"

namespace {

constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
constexpr int kKeyFrames = 16;
constexpr double kDegree = M_PI / 180.0;

void ensureReopenTestPool()
{
    try {
        GSGlobals::instance().threadPool();
    } catch (const GSInternalException&) {
        static ThreadPool pool(2);
        GSGlobals::instance().registerThreadPool(&pool);
    }
}

// The orbit camera's state as the camera rules define it: world to the
// centre-of-interest frame, and the distance of the camera behind it.
struct OrbitState {
    TooN::SE3<double> pose;
    double distance = 0.0;

    TooN::SE3<double> cameraPose() const
    {
        return TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, distance)) * pose;
    }
    // Turned about the centre of interest.
    OrbitState turned(const TooN::Vector<3>& axisAngle) const
    {
        return {TooN::SE3<double>(TooN::SO3<double>::exp(axisAngle), TooN::makeVector(0.0, 0.0, 0.0)) * pose, distance};
    }
    // Moved so that points at the centre-of-interest depth move `pixels` to
    // the right on screen.
    OrbitState panned(double pixels, double focalLength) const
    {
        return {TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(distance * pixels / focalLength, 0.0, 0.0)) *
                    pose,
                distance};
    }
};

struct FrameMatch {
    double fraction = 0.0;
    int lit = 0;
};

// The share of pixels whose three colour values all lie within 4/255, and
// how many pixels of the expected frame are drawn at all. Both images hold
// the colour as stored (over black), compared without un-premultiplying.
FrameMatch compareFrames(const QImage& shown, const QImage& expected)
{
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FrameMatch match;
    if (a.size() != b.size())
        return match;
    int within = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = rowA[x], q = rowB[x];
            const int worst = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            within += worst <= 4 ? 1 : 0;
            match.lit += (qRed(q) | qGreen(q) | qBlue(q)) != 0 ? 1 : 0;
        }
    }
    match.fraction = double(within) / double(a.width() * a.height());
    return match;
}

// The scene renderer alone, on a context of the test's own that shares the
// window's objects (as the engine thread's does), drawing the scan the view
// shows. The scan's busy state is held meanwhile, so neither the engine
// thread nor the view's render pass works on it at the same time.
class OffscreenSceneFrame {
public:
    OffscreenSceneFrame(QOpenGLContext* shareWith, boost::shared_ptr<TarnOperator> engine)
        : engine_(std::move(engine))
    {
        context_.setFormat(shareWith->format());
        context_.setShareContext(shareWith);
        valid_ = context_.create();
        surface_.setFormat(context_.format());
        surface_.create();
        valid_ = valid_ && makeCurrent() && testsupport::initialiseGlewOnCurrentContext();
        if (!valid_)
            return;
        renderer_ = std::make_unique<SceneRendererOSX>();
        renderer_->initGL(CVD::ImageRef(kViewWidth, kViewHeight));
        renderer_->setFieldOfView(float(HvSceneDrawer::kFieldOfViewDeg));
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(QSize(kViewWidth, kViewHeight), format);
        fbo_->addColorAttachment(QSize(kViewWidth, kViewHeight));
    }
    ~OffscreenSceneFrame()
    {
        if (!makeCurrent())
            return;
        fbo_.reset();
        renderer_.reset();
        flushGlObjectDeletions();
        context_.doneCurrent();
    }
    bool valid() const { return valid_; }
    double focalLength() const { return renderer_->viewIntrinsicMatrix()[0][0]; }

    // The frame at `state`, drawn as the view draws a settled frame.
    QImage frameAt(const OrbitState& state)
    {
        makeCurrent();
        SceneDrawSource source;
        source.scene = &engine_->sceneModel();
        source.pointCloud = &engine_->pointCloud;
        source.cameraHelpers = &engine_->cameraHelperCache;
        SceneRenderSettings settings;
        settings.viewPose = state.cameraPose();
        settings.orbitDistance = state.distance;
        settings.savePrerendered = true;
        const QVector<GLuint> textures = fbo_->textures();
        const SceneRenderTarget target{kViewWidth, kViewHeight, textures[0], textures[1]};
        SceneBusyState& gate = engine_->busyState();
        gate.acquire();
        fbo_->bind();
        renderer_->setViewPose(settings.viewPose, settings.orbitDistance);
        renderer_->renderToAttachments(source, target, settings);
        fbo_->release();
        flushGlObjectDeletions();
        gate.release();
        // Rows as the view shows them: the renderer draws with the camera's
        // y axis (down) along GL's rows, so the stored rows are not flipped.
        return fbo_->toImage(false, 0);
    }

private:
    bool makeCurrent() { return context_.makeCurrent(&surface_); }

    boost::shared_ptr<TarnOperator> engine_;
    QOpenGLContext context_;
    QOffscreenSurface surface_;
    bool valid_ = false;
    std::unique_ptr<SceneRendererOSX> renderer_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

class SceneViewReopenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        ensureReopenTestPool();
        ASSERT_TRUE(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        artefacts_ = QStringLiteral(ORBEX_ARTEFACT_DIR) + "/scene-view-reopen";
        QDir().mkpath(artefacts_);
        scanPath_ = runtime_.filePath("table.hv");
        writeScan();
    }

    // A scan of objects on a table, written as the program writes scans.
    void writeScan()
    {
        testsupport::OffscreenGlContext context;
        ASSERT_TRUE(context.valid());
        Scene scene;
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = kKeyFrames;
        options.frameStep = 6;
        options.cameraSize = CVD::ImageRef(320, 240);
        const float f = float(160.0 / std::tan(M_PI / 6.0));
        testsupport::buildSyntheticScene(scene, options, CameraIntrinsics(f, f, 159.5f, 119.5f),
                                         synthetic::SceneKind::TableTop);
        // A scan's world is its first key frame's camera, so the home view
        // looks at the scan from behind where the scan began.
        scene.rebaseToKeyFrame(0, nullptr);
        serializeScene(scene, nullptr, scanPath_.toStdString(), SerializeHv);
        for (Quince* quince : scene.mQuinces)
            quince->releaseAllGpuObjects();
    }

    void sendMouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, at, at, window_->mapToGlobal(at.toPoint()), button, buttons, modifiers);
        QGuiApplication::sendEvent(window_.get(), &event);
    }
    // Press, a first move where the press was (which starts the camera's
    // drag there), the move to `to`, release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
    {
        sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        sendMouse(QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton, modifiers);
        sendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        sendMouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void wheelNotchAway(QPointF at)
    {
        QWheelEvent event(at, window_->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_.get(), &event);
    }
    // What the window shows once the view has drawn a frame since `frames`
    // was last emptied.
    QImage shownAfterAFrame(QSignalSpy& frames)
    {
        if (frames.isEmpty()) {
            EXPECT_TRUE(frames.wait(30000)) << "the view drew no frame";
        }
        frames.clear();
        return window_->grabWindow();
    }
    // The shown frame matches the offscreen frame at `state`, and does not
    // match it at a pose one degree or three pixels off.
    void expectShownAt(const QImage& shown, OffscreenSceneFrame& offscreen, const OrbitState& state,
                       const std::string& name)
    {
        SCOPED_TRACE(name);
        shown.save(artefacts_ + "/" + QString::fromStdString(name) + "-view.png");
        const QImage expected = offscreen.frameAt(state);
        expected.save(artefacts_ + "/" + QString::fromStdString(name) + "-renderer.png");
        const FrameMatch exact = compareFrames(shown, expected);
        std::cout << "[ reopen ] " << name << ": " << exact.fraction * 100.0 << " % within 4/255, " << exact.lit
                  << " pixels drawn" << std::endl;
        EXPECT_GT(exact.lit, kViewWidth * kViewHeight / 10) << "too little of the scan in view to tell poses apart";
        EXPECT_GE(exact.fraction, 0.99);
        const OrbitState offByADegree = state.turned(TooN::makeVector(0.0, 1.0 * kDegree, 0.0));
        const QImage turned = offscreen.frameAt(offByADegree);
        turned.save(artefacts_ + "/" + QString::fromStdString(name) + "-renderer-1deg.png");
        const QImage shifted = offscreen.frameAt(state.panned(3.0, offscreen.focalLength()));
        shifted.save(artefacts_ + "/" + QString::fromStdString(name) + "-renderer-3px.png");
        const double turnedFraction = compareFrames(shown, turned).fraction;
        const double shiftedFraction = compareFrames(shown, shifted).fraction;
        std::cout << "[ reopen ] " << name << " against 1 degree off: " << turnedFraction * 100.0
                  << " %, against 3 pixels off: " << shiftedFraction * 100.0 << " %" << std::endl;
        EXPECT_LT(turnedFraction, 0.99) << "a pose one degree off passes too";
        EXPECT_LT(shiftedFraction, 0.99) << "a pose three pixels off passes too";
    }

    QTemporaryDir runtime_;
    QString artefacts_;
    QString scanPath_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(SceneViewReopenTest, TheSavedScanIsReadFromDiskAndShownAtTheCameraRulesPoses)
{
    window_ = std::make_unique<QQuickWindow>();
    window_->setColor(Qt::black);
    window_->resize(kViewWidth, kViewHeight);
    // Parented after construction, as QML does: the root item makes its
    // engine objects when it enters the window.
    auto* api = new HvApiItem();
    api->setParentItem(window_->contentItem());
    api->setApiServerPort(5687);
    QSignalSpy initialised(api, &HvApiItem::initialised);
    window_->show();
    ASSERT_TRUE(initialised.wait(60000)) << "the engine did not start";
    // The page comes once the engine is ready (the program shows the 3D page
    // only then): the engine's start-up sets up the thread pools afresh.
    auto* view = new HvSceneViewItem();
    view->setSize(QSizeF(kViewWidth, kViewHeight));
    view->setParentItem(window_->contentItem());

    // As the 3D page does with its file.
    QSignalSpy loaded(view, &HvSceneViewItem::sceneLoadingDone);
    QSignalSpy frames(view, &HvSceneViewItem::renderingFinished);
    ASSERT_TRUE(view->attach(api));
    view->requestScene(scanPath_);
    ASSERT_TRUE(loaded.wait(60000)) << "the scan was not loaded";
    const boost::shared_ptr<TarnOperator> shownEngine = view->scene().lock();
    ASSERT_TRUE(shownEngine);
    EXPECT_EQ(shownEngine->numQuinces(), kKeyFrames);
    EXPECT_EQ(QFileInfo(QString::fromStdString(shownEngine->sceneModel().mName)).fileName(), "table.hv");
    const float viewRotationDeg = shownEngine->viewRotation;
    frames.clear();
    ASSERT_TRUE(frames.wait(30000)) << "the view drew no frame of the scan";
    frames.clear();

    // The engine's start-up registered the thread pools afresh.
    ensureReopenTestPool();
    OffscreenSceneFrame offscreen(window_->openglContext(), shownEngine);
    ASSERT_TRUE(offscreen.valid());

    // Home: the home pose turned by the scan's view rotation, 2000 away.
    OrbitState state{TooN::SE3<double>(TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, viewRotationDeg * kDegree)),
                                       TooN::makeVector(0.0, 0.0, 0.0)),
                     2000.0};
    const QPointF centre(kViewWidth / 2.0, kViewHeight / 2.0);
    view->update();
    expectShownAt(shownAfterAFrame(frames), offscreen, state, "home");

    // Left drag from the centre by half the sphere radius (half the view's
    // half diagonal) to the right: 30 degrees between the sphere points,
    // doubled by the gain, about the view's vertical axis.
    const double halfRadius = 0.25 * std::hypot(double(kViewWidth), double(kViewHeight));
    drag(centre, centre + QPointF(halfRadius, 0.0), Qt::NoModifier);
    state = state.turned(TooN::makeVector(0.0, -60.0 * kDegree, 0.0));
    expectShownAt(shownAfterAFrame(frames), offscreen, state, "left-drag");

    // Shift+left drag of 40 pixels: points at the centre-of-interest depth
    // follow the pointer.
    drag(centre, centre + QPointF(40.0, 0.0), Qt::ShiftModifier);
    state = state.panned(40.0, offscreen.focalLength());
    expectShownAt(shownAfterAFrame(frames), offscreen, state, "shift-drag");

    // One wheel notch away from the user: 15 % of the distance nearer.
    wheelNotchAway(centre);
    state.distance = 1700.0;
    expectShownAt(shownAfterAFrame(frames), offscreen, state, "wheel");

    delete view;
    delete api;
    window_.reset();
}

} // namespace
