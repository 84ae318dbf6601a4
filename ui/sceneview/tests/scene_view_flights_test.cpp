// Camera flights of the scene view item on a stepped clock, and its vantage
// points and view matrices over a small built scan.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// Stands for the application object that hears of exceptions in slots.
class FlightExceptionReceiver : public QObject {
    Q_OBJECT
signals:
    void exception(QString message);
};

// The rotation is an axis-angle vector in radians, and (x, y, z) is the translation applied after
// it. The view's poses map world to camera, so with a rotation the camera's own position is not
// (x, y, z) but minus the inverse rotation times it.
TooN::SE3<double> poseAt(double x, double y, double z, double rx, double ry, double rz)
{
    return TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(rx, ry, rz)), TooN::makeVector(x, y, z));
}

// Takes the length of the logarithm of the relative transform, which is 0 for equal poses. It
// mixes translation units and radians in one number, so a bound such as 1e-4 holds both the shift
// and the turn at once.
double poseDistance(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    return TooN::norm((a * b.inverse()).ln());
}

// TooN puts the translation part of an SE3 logarithm at 0 to 2 and the rotation part at 3 to 5, so
// first is 0 or 3. The cast to float is what limits how exactly a flown pose can be compared.
QVector3D half(const TooN::Vector<6>& ln, int first)
{
    return QVector3D(float(ln[first]), float(ln[first + 1]), float(ln[first + 2]));
}

// Drives the item without rendering: the tests advance now_ and call flyStep themselves, and the
// item's signals land in events_ in the order they were emitted. Assertions on events_ by index
// depend on that order.
class SceneViewFlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        // The lambda reads now_ at each call, so advancing the member is enough to move the
        // flight's time on.
        item_.setFlightClock([this] { return now_; });
        QObject::connect(&item_, &HvSceneViewItem::cameraFlightInProgressChanged, [this] {
            events_.push_back(item_.cameraFlightInProgress() ? "progress on" : "progress off");
        });
        QObject::connect(&item_, &HvSceneViewItem::cameraFlightEnded, [this] { events_.push_back("ended"); });
        // Stores the step number with the event, so a test can tell at which step the projection
        // switched and not just that it did.
        QObject::connect(&item_, &HvSceneViewItem::orthographicViewChanged,
                         [this] { events_.push_back("ortho " + std::to_string(step_)); });
    }
    // Passes the target the way fly takes it, as two float vectors, while the distance stays a
    // double. That is why the tests compare poses to 1e-4 but distances to double precision.
    void flyTo(const TooN::SE3<double>& target, double distance, float lambda, int durationMs)
    {
        const TooN::Vector<6> ln = target.ln();
        item_.fly(half(ln, 0), half(ln, 3), distance, lambda, durationMs);
    }
    // Steps until the flight ends (as the rendered frames would), 16 ms apart.
    int stepToTheEnd()
    {
        int steps = 0;
        // The cap of 1000 steps, 16 seconds of stepped time, turns a flight that does not end into
        // a failed expectation instead of a hanging test.
        while (item_.cameraFlight().stepping() && steps < 1000) {
            now_ += 16;
            // Counted before flyStep, so signals emitted inside the first step carry 1. Those
            // emitted inside fly itself still carry the old value, 0 in a fresh fixture.
            ++step_;
            item_.flyStep();
            ++steps;
        }
        return steps;
    }

    std::int64_t now_ = 100000;
    int step_ = 0;
    std::vector<std::string> events_;
    // Declared last and therefore destroyed first: the clock and signal lambdas use now_, step_
    // and events_, which must outlive the item.
    HvSceneViewItem item_;
};

TEST(CameraFlightEasing, StartsAtZeroPassesHalfWayAndEndsAtOne)
{
    EXPECT_DOUBLE_EQ(CameraFlight::easing(0.0), 0.0);
    EXPECT_NEAR(CameraFlight::easing(0.5), 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(CameraFlight::easing(1.0), 1.0);
    // With the half-way value at 0.5, lying below the straight line at 0.1 and above it at 0.9
    // gives the curve its S shape.
    EXPECT_LT(CameraFlight::easing(0.1), 0.1) << "slow start";
    EXPECT_GT(CameraFlight::easing(0.9), 0.9) << "slow end";
}

TEST_F(SceneViewFlightTest, AFlightOfNoDurationEndsBeforeFlyReturns)
{
    const TooN::SE3<double> target = poseAt(100, -50, 300, 0.1, 0.4, -0.2);
    flyTo(target, 750.0, 0.0f, 0);
    // No step has been taken, so all three events must come from within fly. The end is told while
    // the flight still counts as in progress.
    EXPECT_EQ(events_, (std::vector<std::string>{"progress on", "ended", "progress off"}));
    // Targets travel as single-precision halves of the logarithm.
    EXPECT_LT(poseDistance(item_.viewCameraPose(), target), 1e-4);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 750.0);
    EXPECT_FALSE(item_.cameraFlight().active());
}

TEST_F(SceneViewFlightTest, ANegativeDurationJumpsInsteadOfBlockingTheView)
{
    // Taken literally the eased parameter never leaves 0, the flight never
    // ends and the page keeps its input blocked.
    const TooN::SE3<double> target = poseAt(10, 20, 30, 0, 0.2, 0);
    flyTo(target, 500.0, 0.0f, -250);
    EXPECT_EQ(events_, (std::vector<std::string>{"progress on", "ended", "progress off"}));
    EXPECT_FALSE(item_.cameraFlightInProgress());
    EXPECT_LT(poseDistance(item_.viewCameraPose(), target), 1e-4);
}

TEST_F(SceneViewFlightTest, ASecondFlightIsDroppedAndTheFirstEndsOnItsTarget)
{
    const TooN::SE3<double> first = poseAt(0, 0, 2000, 0.3, 0, 0);
    flyTo(first, 2000.0, 0.0f, 1000);
    ASSERT_TRUE(item_.cameraFlightInProgress());
    EXPECT_TRUE(item_.sceneIsMoved());
    // The second request comes 300 ms into a flight of 1000 ms, with another target, distance,
    // projection and duration, so taking over any of them would show below.
    now_ += 300;
    flyTo(poseAt(500, 500, 500, 0, 1, 0), 100.0, 1.0f, 200);
    const int steps = stepToTheEnd();
    // The remaining 700 ms take about 44 steps of 16 ms. Had the second flight's 200 ms replaced
    // them, about 13 steps would do, which the lower bound catches.
    EXPECT_GT(steps, 30);
    EXPECT_LT(steps, 80);
    EXPECT_LT(poseDistance(item_.viewCameraPose(), first), 1e-4);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 2000.0);
    EXPECT_FALSE(item_.sceneIsMoved());
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "ended"), 1);
}

TEST_F(SceneViewFlightTest, TheOrthographicSwitchIsToldWhenTheBlendReachesOrLeavesOne)
{
    const TooN::SE3<double> here = item_.viewCameraPose();
    // Pose and distance are the current ones, so the projection blend is the one thing this flight
    // changes.
    flyTo(here, item_.viewCameraScale(), 1.0f, 500);
    const int toOrtho = stepToTheEnd();
    // Index 0 holds "progress on". step_ started at 0, so the number of steps returned equals the
    // number stored with the event of the last step, about 32 for 500 ms.
    EXPECT_EQ(events_[1], "ortho " + std::to_string(toOrtho)) << "at the last step";
    EXPECT_TRUE(item_.isOrthographicView());

    events_.clear();
    step_ = 0;
    flyTo(here, item_.viewCameraScale(), 0.0f, 500);
    stepToTheEnd();
    // Number 0 means the signal came from inside fly, before the loop had counted a step: the view
    // stops being orthographic as soon as the flight back begins.
    EXPECT_EQ(events_[1], "ortho 0") << "at the first step";
    // Of the recorded texts only the "ortho" ones begin with "or", so this counts the switches.
    EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e[0] == 'o' && e[1] == 'r'; }),
              1);
    EXPECT_FALSE(item_.isOrthographicView());
}

TEST_F(SceneViewFlightTest, APoseWithDurationZeroMovesTheCameraWithoutAFlight)
{
    const TooN::SE3<double> target = poseAt(1, 2, 3, 0.5, 0, 0);
    // Unlike fly with duration 0, which tells start and end, this call emits none of the recorded
    // signals. The pose does not pass through float halves either, hence the tighter bound of
    // 1e-9.
    item_.flyToPoseAndCoi(target, 321.0, 0);
    EXPECT_TRUE(events_.empty());
    EXPECT_LT(poseDistance(item_.viewCameraPose(), target), 1e-9);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 321.0);
    EXPECT_DOUBLE_EQ(item_.cameraDistance(), 321.0) << "the distance annotations save with their view";
}

TEST_F(SceneViewFlightTest, ADoubleClickedPointIsFlownTo)
{
    // The handler asks for a half-second flight to the picked point.
    const TooN::SE3<double> target = poseAt(40, 0, 900, 0, 0.3, 0);
    // Emitted in the handler's place to test the connection to the item. The next line expects the
    // flight at once, so the slot has to run within the emit.
    emit item_.viewInteractionHandler().needFlyTo(target, 900.0, 500);
    EXPECT_TRUE(item_.cameraFlightInProgress());
    EXPECT_EQ(item_.cameraFlight().durationMs(), 500);
    stepToTheEnd();
    EXPECT_LT(poseDistance(item_.viewCameraPose(), target), 1e-4);
    EXPECT_EQ(events_.back(), "progress off");
}

TEST_F(SceneViewFlightTest, RefusedRequestsAreReportedNotFlown)
{
    FlightExceptionReceiver receiver;
    registerExceptionReceiver(&receiver);
    QSignalSpy reported(&receiver, &FlightExceptionReceiver::exception);
    item_.flyToSpecialView(24);
    item_.flyStep();  // no flight to step
    // One report for each of the two refused calls; their exceptions must not reach the caller.
    ASSERT_EQ(reported.count(), 2);
    EXPECT_EQ(reported[0][0].toString(), QString("Exception in slot"));
    EXPECT_TRUE(events_.empty());
    // The receiver is a local object, so it is unregistered before it goes out of scope.
    unregisterExceptionReceiver(&receiver);
}

// --- vantage points and matrices over a built scan

class SceneViewVantageTest : public SceneViewFlightTest {
protected:
    // The base set-up comes first because it installs the clock and the event log. The scan, the
    // view size and the camera matrix follow, since framing a vantage point depends on them.
    void SetUp() override
    {
        SceneViewFlightTest::SetUp();
        engine_ = boost::make_shared<TarnOperator>();
        testsupport::SyntheticSceneOptions options;
        options.cameraSize = CVD::ImageRef(320, 240);
        testsupport::buildSyntheticScene(engine_->sceneModel(), options);
        item_.onFileLoaded(engine_, SceneState{});
        item_.setSize(QSizeF(640, 480));
        TooN::Matrix<3> k = TooN::Identity;
        // The focal length is half the width over the tangent of half the angle: 320 / tan 30° =
        // 554.256. The principal point below is the image centre, where the centre of interest
        // should appear.
        k[0][0] = k[1][1] = 554.256;  // 60 degrees across 640 pixels
        k[0][2] = 320;
        k[1][2] = 240;
        item_.viewCameraChanged(QSize(640, 480), k, 60.0);
        // Delivers what loading and resizing may have queued, so that it does not arrive in the
        // middle of a test.
        QCoreApplication::processEvents();
    }
    // The view's pixel of a world point: x/w and y/w of the full matrix.
    QPointF pixelOf(const TooN::Vector<3>& world) const
    {
        // The pose matrix acts first, then the projection, which already yields pixels and not
        // normalised coordinates. In perspective w varies with depth, so the division cannot be
        // left out.
        const QVector4D p = item_.getCameraProjectionMatrix() * item_.getCameraPoseMatrix() *
                            QVector4D(float(world[0]), float(world[1]), float(world[2]), 1.0f);
        return QPointF(p.x() / p.w(), p.y() / p.w());
    }
    void landOn(int viewId)
    {
        item_.flyToSpecialView(viewId);
        stepToTheEnd();
        ASSERT_FALSE(item_.cameraFlightInProgress());
    }
    // The fixture's own share keeps the scan alive during a test, as the item hands out its scan
    // as a weak pointer.
    boost::shared_ptr<TarnOperator> engine_;
};

TEST_F(SceneViewVantageTest, TheCentreOfInterestStaysOnItsPixelInBothProjections)
{
    flyTo(poseAt(30, -40, 1500, 0.2, -0.3, 0.1), 1800.0, 0.0f, 0);
    for (const float lambda : {0.0f, 1.0f}) {
        // Writes the blend straight into the camera state, without a flight: 0 is perspective, 1
        // orthographic.
        item_.viewInteractionHandler().camera().state().orthoLambda = lambda;
        const QPointF pixel = pixelOf(item_.viewInteractionHandler().centerOfInterest());
        EXPECT_NEAR(pixel.x(), 320.0, 1e-2) << lambda;
        EXPECT_NEAR(pixel.y(), 240.0, 1e-2) << lambda;
    }
    // Off the axis the two projections differ, and the blend lies between.
    item_.viewInteractionHandler().camera().state().orthoLambda = 1.0f;
    EXPECT_TRUE(item_.isOrthographicView());
}

TEST_F(SceneViewVantageTest, AGlobalTopViewFramesEveryCoarsePoint)
{
    landOn(18);  // top, orthographic, scene coordinates
    EXPECT_TRUE(item_.isOrthographicView());
    float box[6];
    // Entries 0 to 2 receive the minima and 3 to 5 the maxima. The identity rotation and zero
    // shift leave the box in scene coordinates.
    engine_->sceneBoundingBox(box, TooN::Identity, TooN::Zeros);
    // An empty box would make the corner checks below meaningless.
    ASSERT_LT(box[0], box[3]);
    const TooN::Matrix<3> r = item_.viewCameraPose().get_rotation().get_matrix();
    EXPECT_NEAR(r[2][2], -1.0, 1e-5) << "looking down the scene's z axis";
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose minimum or maximum for x, y and z: corner 5, binary 101, takes
        // box[3], box[1] and box[5]. The projection is parallel here, so when the eight corners
        // are inside the image, the whole box is.
        const TooN::Vector<3> p =
            TooN::makeVector(double(box[(corner & 1) ? 3 : 0]), double(box[(corner & 2) ? 4 : 1]),
                             double(box[(corner & 4) ? 5 : 2]));
        const QPointF pixel = pixelOf(p);
        EXPECT_GE(pixel.x(), -1.0) << corner;
        EXPECT_LE(pixel.x(), 641.0) << corner;
        EXPECT_GE(pixel.y(), -1.0) << corner;
        EXPECT_LE(pixel.y(), 481.0) << corner;
    }
}

TEST_F(SceneViewVantageTest, ALeftHandedUserSystemStillGivesAProperRotation)
{
    UserCoordinateSystem& user = engine_->sceneModel().mUserCoordinateSystem;
    user.setTransform(poseAt(100, 0, 0, 0, 0, 0.7));
    user.flipHandedness();
    // Makes sure that the flip took effect, since a right-handed system would pass the test
    // without exercising the mirrored case.
    ASSERT_FALSE(user.isRightHanded());
    landOn(9);  // top, perspective, user system
    const TooN::Matrix<3> r = item_.viewCameraPose().get_rotation().get_matrix();
    // Expands the determinant along the first row. A proper rotation gives +1, while a mirrored
    // axis carried over from the user system would give -1.
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-9);
    EXPECT_FALSE(item_.isOrthographicView());
}

TEST_F(SceneViewVantageTest, AnAutodetectedTopViewPutsTheLongSideAcrossTheImage)
{
    PrincipalPlaneAnalysis& analysis = engine_->sceneModel().mPrincipalPlanes;
    analysis.planes.resize(3);
    analysis.planes[0].values[2] = 1.0f;  // floor normal +z
    analysis.planes[1].values[0] = 1.0f;
    analysis.planes[2].values[1] = 1.0f;
    analysis.groupA[2] = 1000.0f;
    analysis.groupB[0] = 500.0f;   // half extents: longer along y
    analysis.groupB[1] = 2000.0f;
    analysis.groupB[2] = 300.0f;
    landOn(3);  // autodetected top, perspective
    // The camera's x axis (row 0 of camera from world) runs along frame y.
    const TooN::Matrix<3> r = item_.viewCameraPose().get_rotation().get_matrix();
    // The absolute value accepts either direction along y, since turning the image by 180 degrees
    // still puts the long side across it.
    EXPECT_NEAR(std::abs(r[0][1]), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(r[2][2]), 1.0, 1e-5) << "looking along the floor normal";

    analysis.planes.clear();
    events_.clear();
    item_.flyToSpecialView(3);
    EXPECT_EQ(events_, (std::vector<std::string>{"ended"})) << "no analysis: no flight, but the end is told";
}

TEST_F(SceneViewVantageTest, KeyFrameFlightsEndOnTheKeyFramesCameras)
{
    // Without the root item the page is not up: no flight.
    item_.flyToKeyFrame(1);
    // Nothing at all is told here, not even the "ended" that a missing plane analysis produces.
    EXPECT_TRUE(events_.empty());

    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    // The provider is static and captures the local api by reference, so it has to be reset before
    // this test returns.
    HvSceneViewItem::setRootItemProvider([&] { return &api; });
    ASSERT_TRUE(item_.attachToApi());
    const std::vector<Quince*>& keyFrames = engine_->sceneModel().mQuinces;
    // The indices just outside the valid range on either side.
    for (int index : {-1, int(keyFrames.size())}) {
        item_.flyToKeyFrame(index);
        EXPECT_TRUE(events_.empty()) << "no key frame " << index << ": ignored";
    }
    for (std::size_t i = 0; i < keyFrames.size(); ++i) {
        const double distance = item_.viewCameraScale();
        item_.flyToKeyFrame(int(i));
        stepToTheEnd();
        const TooN::SIM3<double>& pose = keyFrames[i]->mPose;
        // The key frame's pose is a similarity; its scale is dropped, and rotation and translation
        // alone make the expected camera.
        const TooN::SE3<double> keyFrameCamera(pose.get_rotation(), pose.get_translation());
        EXPECT_LT(poseDistance(item_.viewCameraPose(), keyFrameCamera), 1e-4) << i;
        EXPECT_DOUBLE_EQ(item_.viewCameraScale(), distance) << "the orbit distance stays";
    }
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "ended"), long(keyFrames.size()));
    HvSceneViewItem::setRootItemProvider(nullptr);
}

// --- the fill volume's and box dimensioning's flights

class SceneViewToolFlightTest : public SceneViewVantageTest {
protected:
    // A floor of 1000 x 3000 mm on z = 0, longer along y, picked at its middle.
    void fitFloor()
    {
        DimensioningEngine& dimensioning = engine_->sceneModel().mDimensioning;
        // Held for this function only, so the later calls into the view run without the lock.
        std::lock_guard<std::mutex> hold(dimensioning.mutex());
        dimensioning.floorAxis1 = TooN::makeVector(1.0, 0.0, 0.0);
        dimensioning.floorAxis2 = TooN::makeVector(0.0, 1.0, 0.0);
        dimensioning.floorNormal = TooN::makeVector(0.0f, 0.0f, 1.0f);
        dimensioning.floorCentroid = TooN::makeVector(500.0f, 1500.0f, 0.0f);
        // The four corners of the floor: 1000 along floorAxis1 and 3000 along floorAxis2, with
        // centroid and picked point both at (500, 1500, 0).
        dimensioning.floorInliers = {{0, 0, 0, 0}, {1000, 0, 0, 0}, {0, 3000, 0, 0}, {1000, 3000, 0, 0}};
        dimensioning.pickedPoint = {500, 1500, 0, 0};
    }
    // Lands at once on a start view of projection blend 0.25.
    void startAt(const TooN::SE3<double>& pose, double distance)
    {
        // A blend of 0.25 is neither of the two pure projections, so a restored value cannot be
        // mistaken for a default. The events of this jump are cleared, and later counts start from
        // nothing.
        flyTo(pose, distance, 0.25f, 0);
        events_.clear();
        step_ = 0;
    }
    TooN::Vector<3> viewingDirection() const
    {
        // The third row of the camera-from-world rotation is the camera's z axis in world
        // coordinates.
        return item_.viewCameraPose().get_rotation().get_matrix()[2];
    }
};

TEST_F(SceneViewToolFlightTest, TheBirdsEyeViewIsFlownToAndTheSavedViewsBack)
{
    fitFloor();
    const TooN::SE3<double> start = poseAt(100, -200, 2500, 0.3, -0.2, 0.1);
    startAt(start, 1234.0);
    item_.flyToDimensioningFloorBirdsEyeView(true);
    EXPECT_TRUE(item_.cameraFlightInProgress()) << "flown, not placed at once";
    {
        const FillVolume& volume = engine_->sceneModel().mFillVolume;
        std::lock_guard<std::mutex> hold(volume.mutex());
        EXPECT_LT(poseDistance(volume.savedViewPose, start), 1e-4) << "the view flown from is kept";
        // The flight has been started but not stepped, so the view must have been saved on the
        // request itself.
        EXPECT_DOUBLE_EQ(volume.savedViewDistance, 1234.0);
        EXPECT_EQ(volume.savedViewProjection, 0.25f);
    }
    EXPECT_GT(stepToTheEnd(), 30);
    EXPECT_TRUE(item_.isOrthographicView());
    EXPECT_NEAR(viewingDirection()[2], -1.0, 1e-5) << "looking down onto the floor";
    const TooN::Matrix<3> r = item_.viewCameraPose().get_rotation().get_matrix();
    EXPECT_NEAR(std::abs(r[0][1]), 1.0, 1e-5) << "the floor's long side across the view";
    // 60 degrees across a 640 x 480 view: the 3000 mm fill the width from 3000.
    EXPECT_NEAR(item_.viewCameraScale(), 3000.0, 0.5);
    const TooN::Vector<3> centre = item_.viewInteractionHandler().centerOfInterest();
    EXPECT_LT(TooN::norm(centre - TooN::makeVector(500.0, 1500.0, 0.0)), 1.0) << "centred on the picked point";

    item_.flyToCameraViewBeforeFillVolume();
    EXPECT_TRUE(item_.cameraFlightInProgress());
    stepToTheEnd();
    EXPECT_LT(poseDistance(item_.viewCameraPose(), start), 1e-4);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 1234.0);
    EXPECT_EQ(item_.viewInteractionHandler().camera().state().orthoLambda, 0.25f);

    const TooN::SE3<double> fillView = poseAt(500, 1500, 800, 3.0, 0, 0);
    {
        FillVolume& volume = engine_->sceneModel().mFillVolume;
        std::lock_guard<std::mutex> hold(volume.mutex());
        volume.fillViewPose = fillView;
        volume.fillViewDistance = 800.0;
    }
    item_.flyToCameraViewFillVolume();
    stepToTheEnd();
    EXPECT_LT(poseDistance(item_.viewCameraPose(), fillView), 1e-4);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 800.0);
    EXPECT_EQ(item_.viewInteractionHandler().camera().state().orthoLambda, 0.25f) << "the projection from before";
    // One end each for the bird's eye flight, the return and the fill view.
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "ended"), 3);
}

TEST_F(SceneViewToolFlightTest, WithoutAScanOrFloorPointsTheBirdsEyeDistanceStays)
{
    HvSceneViewItem bare;
    double distance = 5000.0;
    // The distance is passed in and out. Without a scan the pose comes back as the identity and
    // the distance unchanged.
    const TooN::SE3<double> none = bare.getDimensioningBirdsEyeViewPose(distance);
    EXPECT_LT(poseDistance(none, TooN::SE3<double>()), 1e-12);
    EXPECT_EQ(distance, 5000.0);
    bare.flyToDimensioningFloorBirdsEyeView(true);
    EXPECT_FALSE(bare.cameraFlightInProgress());

    fitFloor();
    engine_->sceneModel().mDimensioning.floorInliers.clear();
    // This pose maps camera to world, the inverse of viewCameraPose, so its translation is the
    // camera's position: the picked point (500, 1500, 0) plus 5000 along the floor normal (0, 0,
    // 1).
    const TooN::SE3<double> worldFromCamera = item_.getDimensioningBirdsEyeViewPose(distance);
    EXPECT_EQ(distance, 5000.0);
    EXPECT_LT(TooN::norm(worldFromCamera.get_translation() - TooN::makeVector(500.0, 1500.0, 5000.0)), 1e-9)
        << "above the picked point";
}

TEST_F(SceneViewToolFlightTest, TheBoxEditorsAnswersFlyOntoTheFloorAndThenTheBox)
{
    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    HvSceneViewItem::setRootItemProvider([&] { return &api; });
    ASSERT_TRUE(item_.attachToApi());
    QSignalSpy lockChanged(&item_, &HvSceneViewItem::lockViewAxisChanged);
    fitFloor();
    startAt(poseAt(0, 0, 3000, 0.4, 0.1, 0), 900.0);

    // The floor has been found: down onto it, the view axis locked.
    emit api.generalResources()->dimensioningBoxEditorInitialized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(item_.cameraFlightInProgress());
    EXPECT_TRUE(item_.lockViewAxis());
    EXPECT_EQ(lockChanged.count(), 1);
    stepToTheEnd();
    EXPECT_NEAR(viewingDirection()[2], -1.0, 1e-5);

    // A box has been fitted: the camera keeps its turn and looks at the box's
    // centre from 5000, in perspective, the axis free again.
    {
        DimensioningEngine& dimensioning = engine_->sceneModel().mDimensioning;
        std::lock_guard<std::mutex> hold(dimensioning.mutex());
        // The bits of c pick the x, y and z side: x from 200 to 400, y from 1000 to 1800, z from 0
        // to 300. The middle is (300, 1400, 150), the centre expected further down.
        for (int c = 0; c < 8; ++c)
            dimensioning.corners[std::size_t(c)] = {(c & 1) ? 400.0f : 200.0f, (c & 2) ? 1800.0f : 1000.0f,
                                                   (c & 4) ? 300.0f : 0.0f};
    }
    // Read before the answer is emitted, as the flight to the box must keep this direction.
    const TooN::Vector<3> turnedTo = viewingDirection();
    emit api.generalResources()->dimensioningBoxEditorSelectionSuccessful();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item_.lockViewAxis());
    stepToTheEnd();
    EXPECT_LT(TooN::norm(viewingDirection() - turnedTo), 1e-5);
    EXPECT_DOUBLE_EQ(item_.viewCameraScale(), 5000.0);
    EXPECT_FALSE(item_.isOrthographicView());
    // The blend has gone from 0.25 at the start to the floor view and must end at exactly 0.
    EXPECT_EQ(item_.viewInteractionHandler().camera().state().orthoLambda, 0.0f);
    const TooN::Vector<3> centre = item_.viewInteractionHandler().centerOfInterest();
    EXPECT_LT(TooN::norm(centre - TooN::makeVector(300.0, 1400.0, 150.0)), 1.0);

    // Switched off, the answers leave the camera alone.
    item_.setDimensioningAutoFlyToView(false);
    events_.clear();
    emit api.generalResources()->dimensioningBoxEditorInitialized();
    emit api.generalResources()->dimensioningBoxEditorSelectionSuccessful();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events_.empty());
    // Drops the reference to the local api before it is destroyed.
    HvSceneViewItem::setRootItemProvider(nullptr);
}

} // namespace

#include "scene_view_flights_test.moc"
