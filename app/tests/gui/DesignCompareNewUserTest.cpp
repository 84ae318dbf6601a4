// A new user's design comparison, in this process with the program's own
// registrations and links: the studio scanned through the playback camera,
// the scan opened on the engine thread as the 3D page opens it, the studio's
// own geometry loaded as an OBJ design, three plane picks in the two views
// fitted by the installed fitter (the scan's on the engine's detection), the
// deviation maps, and the scan published to the design service on the
// loopback interface.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/DesignCompareViews.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QmlRegistrations.h"
#include "core/GuardedValue.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/CameraDriverParams.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "testsupport/Display.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticSceneObj.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/design/DesignDataPointer.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/design/workflow/DesignDistanceMaps.h"
#include "ui/design/workflow/tests/LoopbackDesignService.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

using Vec3 = TooN::Vector<3, double>;
using Handler = DesignCompareHandler;

// Small frames keep the scan within a few seconds; the studio's sweep is
// as long as the sequence, so fewer frames only make the camera faster.
constexpr int kStudioFrames = 90;
const CVD::ImageRef kFrameSize(320, 240);
const CameraIntrinsics kFrameCamera(262.5f, 262.5f, 159.5f, 119.5f);

synthetic::SyntheticSequenceOptions newUserStudio()
{
    synthetic::SyntheticSequenceOptions options;
    options.scene = synthetic::SceneKind::Studio;
    options.frames = kStudioFrames;
    options.noise = synthetic::NoiseLevel::None;
    options.threads = 2;
    options.colour = {kFrameSize, kFrameCamera};
    options.depth = {kFrameSize, kFrameCamera};
    return options;
}

bool waitUntilDone(const std::function<bool()>& done, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}

// A point the user clicks on one of the studio's room surfaces: where the
// scan shows it and where the studio has it, with the key frame camera that
// saw it (scan millimetres).
struct SurfacePick {
    Vec3 scan = TooN::Zeros;
    Vec3 world = TooN::Zeros; // metres, on the studio's surface
    Vec3 eye = TooN::Zeros;   // the key frame camera's centre, scan millimetres
    Vec3 eyeWorld = TooN::Zeros; // the same centre in the studio, metres
};

// A flat surface of the studio: the coordinate `axis` equals `at`; no other
// surface comes within `clearance` (metres) of the point that far out along
// `outward` from it.
struct StudioSurface {
    int axis;
    double at;
    Vec3 outward;
    double clearance;
};

// The three planes the user picks in both views.
const StudioSurface kPickedSurfaces[3] = {{2, 0.74, TooN::makeVector(0.0, 0.0, 1.0), 0.1},    // the table top
                                          {0, 1.6, TooN::makeVector(-1.0, 0.0, 0.0), 0.25},   // the far wall
                                          {1, 1.05, TooN::makeVector(0.0, -1.0, 0.0), 0.25}}; // the cabinet's front

// The scan the user made: the studio played through the playback camera
// into the engine's per-frame step, saved as a scan file, with the camera of
// its first frame (the scan's frame) in the studio.
struct StudioScanResult {
    std::string path;
    TooN::SE3<double> firstCameraToWorld;
    std::vector<SurfacePick> candidates[3];
};

// The key frame points on each surface that have no other surface near:
// what a user would click to pick a plane, not a corner or a thing on it.
void collectSurfacePicks(Scene& scene, const synthetic::SyntheticScene& studio, const TooN::SE3<double>& firstCamera,
                         const StudioSurface (&surfaces)[3], std::vector<SurfacePick> (&out)[3])
{
    for (Quince* keyFrame : scene.mQuinces) {
        // The key frame's depth at the frame size, which is level 1 of its
        // camera.
        const CVD::Image<unsigned short>& depth = keyFrame->mDepth;
        const LevelUnprojectionMap rays(*keyFrame->mSourceCameraHelper, 1, &ThreadSafeBufferAllocator::instance());
        if (rays.view.size() != depth.size())
            continue;
        const TooN::SIM3<double> toScan = keyFrame->mPose.inverse();
        const Vec3 eye = toScan * TooN::makeVector(0.0, 0.0, 0.0);
        for (int y = 0; y < depth.size().y; y += 3)
            for (int x = 0; x < depth.size().x; x += 3) {
                const unsigned short d = depth[CVD::ImageRef(x, y)];
                if (d < 20)
                    continue;
                const TooN::Vector<2, float>& ray = rays.view[CVD::ImageRef(x, y)];
                const Vec3 scan = toScan * TooN::makeVector<double>(d * ray[0], d * ray[1], d);
                const Vec3 world = firstCamera * (scan / 1000.0);
                for (int s = 0; s < 3; ++s) {
                    const StudioSurface& surface = surfaces[s];
                    if (std::abs(world[surface.axis] - surface.at) > 0.01)
                        continue;
                    Vec3 onSurface = world;
                    onSurface[surface.axis] = surface.at;
                    const double clearance = surface.clearance;
                    if (studio.distanceToSurface(onSurface + clearance * surface.outward) < 0.95 * clearance)
                        continue;
                    out[s].push_back({scan, onSurface, eye, firstCamera * (eye / 1000.0)});
                }
            }
    }
}

// Whether the surface around a candidate is bare (nothing stands within a
// centimetre of it over a disc of `radius` metres) and the key frame's camera
// sees it unhidden: a user picks a plane on open surface, not beside a
// picture or a shelf, whose faces the plane found there could take in.
bool bareAndInView(const synthetic::SyntheticScene& studio, const StudioSurface& surface, const SurfacePick& pick,
                   double radius)
{
    const int u = (surface.axis + 1) % 3, v = (surface.axis + 2) % 3;
    for (double r = 0.02; r <= radius + 1e-9; r += 0.02)
        for (int k = 0; k < 16; ++k) {
            const double angle = k * M_PI / 8.0;
            Vec3 p = pick.world + 0.01 * surface.outward;
            p[u] += r * std::cos(angle);
            p[v] += r * std::sin(angle);
            if (studio.distanceToSurface(p) < 0.0095)
                return false;
        }
    const Vec3 towards = pick.world - pick.eyeWorld;
    const std::optional<synthetic::SurfaceHit> hit = studio.castRay(pick.eyeWorld, TooN::unit(towards));
    return hit && std::abs(hit->distance - TooN::norm(towards)) < 0.005;
}

// How far around a pick the surface is bare: the plane found there grows
// over the key frame's neighbouring pixels.
constexpr double kBareRadius = 0.3;

// The bare candidate nearest the middle of all of them: well inside the
// clear part of the surface.
std::optional<SurfacePick> middlePick(const synthetic::SyntheticScene& studio, const StudioSurface& surface,
                                      std::vector<SurfacePick> candidates)
{
    if (candidates.empty())
        return std::nullopt;
    Vec3 centre = TooN::Zeros;
    for (const SurfacePick& c : candidates)
        centre += c.world;
    centre /= double(candidates.size());
    std::sort(candidates.begin(), candidates.end(), [&](const SurfacePick& a, const SurfacePick& b) {
        return TooN::norm_sq(a.world - centre) < TooN::norm_sq(b.world - centre);
    });
    for (const SurfacePick& c : candidates)
        if (bareAndInView(studio, surface, c, kBareRadius))
            return c;
    return std::nullopt;
}

// Scene to camera for a camera at `eye` looking at `target`, image up along `up`.
TooN::SE3<double> lookingAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    const Vec3 z = TooN::unit(target - eye);
    const Vec3 x = TooN::unit((-up) ^ z);
    const Vec3 y = z ^ x;
    TooN::Matrix<3, 3, double> rows;
    rows[0] = x;
    rows[1] = y;
    rows[2] = z;
    const TooN::SO3<double> rotation(rows);
    return TooN::SE3<double>(rotation, -(rotation * eye));
}

// The studio through the playback camera (the listed camera, following its
// reader) into the engine's per-frame step, as a scan file.
void scanStudioThroughPlaybackCamera(const std::filesystem::path& sequenceFolder, const synthetic::SyntheticRenderer& renderer,
                                     const std::string& scanPath, StudioScanResult& result)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", sequenceFolder.c_str(), 1), 0);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_REAL_TIME", "0", 1), 0);
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    engine::LiveTrackingRig rig(kFrameSize, kFrameCamera, 2);
    cameraDrivers::RealsenseParams params;
    params.colorSize = {kFrameSize.x, kFrameSize.y};
    params.depthSize = {kFrameSize.x, kFrameSize.y};
    params.streams.colorEnabled = true;
    params.streams.depthEnabled = true;
    params.frameRate = 30;
    auto driver = cameraDrivers::CameraDriverRegistry::instance().createDriver("Realsense", params);
    ASSERT_TRUE(driver);
    driver->connect("");
    driver->startCapture();
    int lost = 0;
    for (int i = 0; i < kStudioFrames; ++i) {
        const std::shared_ptr<cameraDrivers::RawDriverFrame> raw = driver->getNextImage();
        ASSERT_TRUE(raw && raw->depthSize == kFrameSize);
        if (i == 0) {
            const long long index = std::llround(raw->colorTimeUs * 1e-6 * 30.0) % kStudioFrames;
            result.firstCameraToWorld = renderer.path().cameraToWorld(renderer.frameTime(int(index)));
        }
        CVD::Image<CVD::Rgb<unsigned char>> colour(kFrameSize);
        const CVD::BasicImage<CVD::Rgb<unsigned char>> rawColour = raw->imageAsRgb(2);
        std::copy(rawColour.data(), rawColour.data() + kFrameSize.x * kFrameSize.y, colour.data());
        CVD::Image<unsigned short> depth(kFrameSize);
        const auto* millimetres = reinterpret_cast<const unsigned short*>(raw->depthData.data());
        std::copy(millimetres, millimetres + kFrameSize.x * kFrameSize.y, depth.data());
        rig.step(engine::processedFrame(colour, depth));
        // The first frame starts the model; every later one is tracked.
        lost += i > 0 && rig.trackingStatus() == 0 ? 1 : 0;
    }
    driver->stopCapture();
    driver->disconnect();
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
    unsetenv("ORBEX_PLAYBACK_REAL_TIME");
    EXPECT_EQ(lost, 0) << "tracking lost the studio";
    Scene& scene = *engine::sceneOf(rig.engine().scene());
    ASSERT_GE(scene.mQuinces.size(), 3u);
    std::cout << "[ new user ] " << scene.mQuinces.size() << " key frames" << std::endl;

    collectSurfacePicks(scene, renderer.scene(), result.firstCameraToWorld, kPickedSurfaces, result.candidates);
    serializeScene(scene, nullptr, scanPath, SerializeHv);
    result.path = scanPath;
}

// A level-2 pixel whose neighbours' depth differs by more than 30 mm
// mixes surfaces at different depths: its point lies on neither.
bool onDepthEdge(const CVD::Image<unsigned short>& depth, CVD::ImageRef pixel)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const CVD::ImageRef n(pixel.x + dx, pixel.y + dy);
            if (n.x >= 0 && n.y >= 0 && n.x < depth.size().x && n.y < depth.size().y &&
                std::abs(int(depth[n]) - int(depth[pixel])) > 30)
                return true;
        }
    return false;
}

// Per valid pixel of the maps (depth, a distance, not on a depth edge): how
// far the scan's point lies from the studio under the workflow's alignment
// and under the exact one (mm), and what the map says.
struct PixelDeviation {
    double aligned;
    double exact;
    double map;
};

std::vector<PixelDeviation> deviationsFromStudio(Scene& scene, const synthetic::SyntheticScene& studio,
                                                 const TooN::SE3<double>& scanToDesign,
                                                 const TooN::SE3<double>& exactScanToDesign,
                                                 const std::vector<CVD::Image<std::uint16_t>>& maps)
{
    // The design is the studio in millimetres.
    const auto offStudio = [&](const TooN::SE3<double>& toDesign, const Vec3& scan) {
        return 1000.0 * studio.distanceToSurface((toDesign * scan) / 1000.0);
    };
    std::vector<PixelDeviation> out;
    for (std::size_t k = 0; k < scene.mQuinces.size() && k < maps.size(); ++k) {
        Quince& keyFrame = *scene.mQuinces[k];
        if (keyFrame.depthImageAtLevel(2).data() == nullptr)
            keyFrame.unpackPyramidLevels();
        const CVD::Image<unsigned short>& depth = keyFrame.depthImageAtLevel(2);
        if (depth.size() != maps[k].size())
            continue;
        const LevelUnprojectionMap rays(*keyFrame.mSourceCameraHelper, 2, &ThreadSafeBufferAllocator::instance());
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                const CVD::ImageRef pixel(x, y);
                const std::uint16_t map = maps[k][pixel];
                if (depth[pixel] < 20 || map >= 1500 || onDepthEdge(depth, pixel))
                    continue;
                const double d = depth[pixel];
                const TooN::Vector<2, float>& ray = rays.view[pixel];
                const Vec3 scan = keyFrame.mInversePose * TooN::makeVector<double>(d * ray[0], d * ray[1], d);
                out.push_back({offStudio(scanToDesign, scan), offStudio(exactScanToDesign, scan), double(map)});
            }
    }
    return out;
}

// The value below which the share `fraction` of the values lie.
template <typename Value>
double quantile(const std::vector<PixelDeviation>& deviations, double fraction, Value value)
{
    std::vector<double> values;
    for (const PixelDeviation& d : deviations)
        values.push_back(value(d));
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::size_t(fraction * double(values.size() - 1))];
}

class DesignCompareNewUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        shelltest::application();
        static bool registered = false;
        if (!registered) {
            registerQmlTypesAndMetaTypes();
            registered = true;
        }
    }
    void TearDown() override
    {
        Handler::setPickFitter({});
        Handler::setViewAccess(Handler::defaultViewAccess());
        qmlCreatedObjectsHolder().setApi(nullptr);
        delete api_;
        window_.reset();
    }

    // The program's root item in a shown window: its engine thread and
    // engine-thread resources, held where the program holds them.
    HvGeneralResources* startEngine()
    {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(64, 64);
        api_ = new HvApiItem();
        api_->setParentItem(window_->contentItem());
        api_->setApiServerPort(5668);
        QSignalSpy initialised(api_, &HvApiItem::initialised);
        window_->show();
        if (!initialised.wait(60000))
            return nullptr;
        qmlCreatedObjectsHolder().setApi(api_);
        return api_->generalResources();
    }

    // Opens the scan on the engine thread, as the 3D page asks for it.
    boost::shared_ptr<TarnOperator> openScan(HvGeneralResources& resources, const QString& path)
    {
        std::mutex mutex;
        boost::weak_ptr<TarnOperator> loaded;
        std::atomic<bool> done{false};
        const auto connection = QObject::connect(
            &resources, &HvGeneralResources::newSceneLoaded, &resources,
            [&](boost::weak_ptr<TarnOperator> scene, SceneState) {
                std::lock_guard<std::mutex> lock(mutex);
                loaded = scene;
                done = true;
            },
            Qt::DirectConnection);
        QMetaObject::invokeMethod(&resources, "loadScene", Qt::QueuedConnection, Q_ARG(QString, path),
                                  Q_ARG(bool, true));
        waitUntilDone([&] { return done.load(); }, 60000);
        QObject::disconnect(connection);
        std::lock_guard<std::mutex> lock(mutex);
        return loaded.lock();
    }

    std::unique_ptr<QQuickWindow> window_;
    HvApiItem* api_ = nullptr;
};

TEST_F(DesignCompareNewUser, ScannedStudioAgainstItsOwnDesignIsAlignedComparedAndPublished)
{
    testsupport::TempDir dir;
    const synthetic::SyntheticSequenceOptions options = newUserStudio();
    const std::filesystem::path sequence = std::filesystem::path(dir.path()) / "studio";
    synthetic::generateSyntheticSequence(sequence, options);
    const synthetic::SyntheticRenderer renderer(options);
    StudioScanResult scan;
    scanStudioThroughPlaybackCamera(sequence, renderer, dir.file("studio.hv"), scan);
    ASSERT_FALSE(HasFatalFailure());
    std::optional<SurfacePick> picks[3];
    for (int s = 0; s < 3; ++s) {
        picks[s] = middlePick(renderer.scene(), kPickedSurfaces[s], scan.candidates[s]);
        ASSERT_TRUE(picks[s]) << "the scan shows too little of studio surface " << s;
    }
    const std::string designPath = dir.file("studio.obj");
    ASSERT_TRUE(synthetic::writeSceneAsObjFile(renderer.scene(), designPath));

    // The program: its engine thread, its links, the scan opened on the 3D
    // page's view and the design view from its QML file.
    HvGeneralResources* resources = startEngine();
    ASSERT_NE(resources, nullptr) << "the engine did not start";
    installDesignCompareViewLinks();
    const boost::shared_ptr<TarnOperator> engine = openScan(*resources, QString::fromStdString(scan.path));
    ASSERT_TRUE(engine) << "the scan did not open";
    HvSceneViewItem scanView;
    scanView.onFileLoaded(engine, SceneState{});
    QQmlEngine qml;
    QQmlComponent secondView(&qml, QUrl("qrc:/components/native/View3DSceneViewItem2.qml"));
    const std::unique_ptr<QObject> designObject(secondView.create());
    ASSERT_TRUE(designObject) << secondView.errorString().toStdString();
    auto* designView = qobject_cast<HvSceneViewItem*>(designObject.get());
    ASSERT_NE(designView, nullptr);

    designtest::LoopbackDesignService service;
    service.start([](const std::function<bool()>& done) { return waitUntilDone(done); });
    ASSERT_FALSE(HasFatalFailure()) << "the loopback service did not start";
    Handler handler(service.client(), nullptr);
    handler.setSceneVI1(&scanView);
    handler.setSceneVI2(designView);

    // A local design file.
    handler.startAsync(false);
    ASSERT_TRUE(waitUntilDone([&] { return handler.currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE; }));
    ASSERT_TRUE(waitUntilDone([&] { return !handler.busy(); }));
    ASSERT_EQ(handler.haveDesignFileUnits(QString::fromStdString(designPath)), 1);
    ASSERT_TRUE(handler.loadDesignFileAndGoNext(QString::fromStdString(designPath), -1.0f));
    ASSERT_TRUE(waitUntilDone([&] { return handler.currentStep() == Handler::DC_WORKFLOW_STEP_INITIALINSPECTMODEL; }));
    handler.next();
    handler.setAlignmentMethodAndGoNext(Handler::DC_ALIGN_3PLANES);
    ASSERT_TRUE(waitUntilDone([&] { return handler.currentStep() == Handler::DC_WORKFLOW_STEP_PICKALIGNOBJECT1; }));
    Vec3 offset = TooN::Zeros;
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine->sceneModel().mShared.designData);
        ASSERT_TRUE(design->designOffset);
        offset = *design->designOffset;
    }

    // Each plane picked in both views, each view turned towards the pick
    // from where the scan's camera saw it.
    const Vec3 worldUpInScan = scan.firstCameraToWorld.get_rotation().inverse() * TooN::makeVector(0.0, 0.0, 1.0);
    const auto inDesign = [&](const Vec3& world) -> Vec3 { return 1000.0 * world + offset; };
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("plane " + std::to_string(s + 1));
        const SurfacePick& pick = *picks[s];
        scanView.flyToPoseAndCoi(lookingAt(pick.eye, pick.scan, worldUpInScan), TooN::norm(pick.scan - pick.eye), 0);
        const Vec3 eyeInDesign = inDesign(scan.firstCameraToWorld * (pick.eye / 1000.0));
        const Vec3 pickInDesign = inDesign(pick.world);
        designView->flyToPoseAndCoi(lookingAt(eyeInDesign, pickInDesign, TooN::makeVector(0.0, 0.0, 1.0)),
                                   TooN::norm(pickInDesign - eyeInDesign), 0);
        // The clicks, with the scene points the views read back under them.
        scanView.clickPoint(160, 120, QVector3D(pick.scan[0], pick.scan[1], pick.scan[2]));
        designView->clickPoint(160, 120, QVector3D(pickInDesign[0], pickInDesign[1], pickInDesign[2]));
        EXPECT_EQ(handler.pickStatusScan(), Handler::DC_PICKSTATUS_GOOD);
        EXPECT_EQ(handler.pickStatusDesign(), Handler::DC_PICKSTATUS_GOOD);
        ASSERT_TRUE(handler.userCanGoNext());
        handler.next();
    }
    ASSERT_TRUE(waitUntilDone([&] { return handler.currentStep() == Handler::DC_WORKFLOW_STEP_DONE; }));
    ASSERT_TRUE(waitUntilDone([&] { return !handler.busy(); }));
    EXPECT_TRUE(handler.hasLoadedDesignData());
    EXPECT_TRUE(handler.errorString().isEmpty()) << handler.errorString().toStdString();

    // The deviation map, as its button asks for it.
    QSignalSpy prepared(&handler, &Handler::distanceMapsPrepared);
    handler.prepareDistanceMapsAsync();
    ASSERT_TRUE(waitUntilDone([&] { return !handler.busy(); }, 60000));
    ASSERT_EQ(prepared.count(), 1) << "no deviation map";
    std::vector<CVD::Image<std::uint16_t>> maps;
    const designmaps::Report report = designmaps::computeDistanceMaps(
        engine->sceneModel().mShared.designData, engine->sceneModel().mQuinces,
        [&](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
            engine->collectCoarseScenePoints(min, max, transform);
        },
        2, {}, maps);
    EXPECT_TRUE(report.fromCache) << "the maps shown are not the ones kept with the design";
    TooN::SE3<double> scanToDesign;
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine->sceneModel().mShared.designData);
        ASSERT_TRUE(design->designPose);
        scanToDesign = *design->designPose;
    }
    // The scan's frame is the first played frame's camera in the studio.
    const TooN::SE3<double> exactScanToDesign(scan.firstCameraToWorld.get_rotation(),
                                              1000.0 * scan.firstCameraToWorld.get_translation());
    const std::vector<PixelDeviation> deviations =
        deviationsFromStudio(engine->sceneModel(), renderer.scene(), scanToDesign, exactScanToDesign, maps);
    ASSERT_GT(deviations.size(), 10000u);
    const double alignmentError99 =
        quantile(deviations, 0.99, [](const PixelDeviation& d) { return std::abs(d.aligned - d.exact); });
    std::cout << "[ new user ] deviation from the studio: median "
              << quantile(deviations, 0.5, [](const PixelDeviation& d) { return d.aligned; }) << " mm, 99 % within "
              << quantile(deviations, 0.99, [](const PixelDeviation& d) { return d.aligned; })
              << " mm (exactly aligned: " << quantile(deviations, 0.5, [](const PixelDeviation& d) { return d.exact; })
              << " and " << quantile(deviations, 0.99, [](const PixelDeviation& d) { return d.exact; })
              << " mm); the picks move 99 % of the pixels by at most " << alignmentError99 << " mm" << std::endl;
    // The comparison: the scan lies on its own design. The exact alignment
    // leaves the tracking's own error (about 1 mm, 4 mm at most for 99 in 100
    // pixels); the picks add the error of three plane fits on that scan,
    // which moves with the key frames the scan kept (1.7 to 3.3 mm at the
    // median between scans of this path that differ only in their key frames)
    // and with their half-size depth, where the fits sample: since the key
    // frames the detector derives halve it by the frames' rule (a truncated
    // mean where it was rounded) the fits land elsewhere, 6.8 mm at the
    // median where they gave 4.1 mm, while the scan itself lies nearer its
    // design (0.35 mm at the median exactly aligned, where it was 0.46 mm).
    EXPECT_LE(quantile(deviations, 0.5, [](const PixelDeviation& d) { return d.aligned; }), 7.0);
    EXPECT_LE(quantile(deviations, 0.99, [](const PixelDeviation& d) { return d.aligned; }), 10.0);
    EXPECT_LE(alignmentError99, 8.0);
    // The map holds the distance to the nearest design sample, the mean of a
    // 15 mm cell's share of the surface: not nearer than the surface (less the
    // whole millimetre it drops), at most a cell's half diagonal beyond it.
    EXPECT_GE(quantile(deviations, 0.01, [](const PixelDeviation& d) { return d.map - d.aligned; }), -1.0);
    EXPECT_LE(quantile(deviations, 0.99, [](const PixelDeviation& d) { return d.map - d.aligned; }), 11.0);

    // Publishing: a local design names no project of the service ...
    const QString scanPath = QString::fromStdString(scan.path);
    handler.publishHvFileToAssemble(scanPath);
    EXPECT_EQ(handler.errorString(), "Could not find associated project.");
    // ... the same design as a model of the service's project 7 does.
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine->sceneModel().mShared.designData);
        design->designDataPointer.properties.put(designPointerKeys::projectId, 7);
    }
    handler.publishHvFileToAssembleAsync(scanPath);
    ASSERT_TRUE(waitUntilDone([&] { return !handler.busy(); }, 60000));
    for (const char* failure : {"Could not connect to Assemble server.", "Could not prepare file for upload.",
                                "Could not publish file."})
        EXPECT_NE(handler.errorString(), failure);
    // Exported into a private folder that goes with the upload: nothing is
    // written or left beside the scan.
    EXPECT_FALSE(QFileInfo::exists(scanPath + ".e57"));
    bool uploaded = false;
    for (const QJsonObject& request : service.requests()) {
        if (request["path"].toString() != "/api/v1/pointclouds/projects/7/e57/Meter")
            continue;
        uploaded = true;
        EXPECT_EQ(request["headers"].toObject()["Authorization"].toString(), "Bearer t");
        EXPECT_TRUE(request["body"].toString().contains("filename=\"studio.hv.e57\""));
        EXPECT_GT(request["size"].toInt(), 0);
    }
    EXPECT_TRUE(uploaded) << "the service received no scan";
    handler.resetWorkflow();
}

} // namespace
