// The view's input handler fed with synthetic Qt events: which drag each
// button combination makes, the press-and-hold timing, keys, and picks that
// wait for the depth patch the view delivers later.

#include "ui/sceneview/ViewInteractionHandler.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"

namespace {

TooN::Matrix<3> viewIntrinsics()
{
    // Row by row: focal length 500 px and image centre (400, 300), the middle of the 800 x 600
    // view. At 2000 mm, 40 pixels are therefore 2000 * 40 / 500 = 160 mm.
    return TooN::Data(500.0, 0.0, 400.0, 0.0, 500.0, 300.0, 0.0, 0.0, 1.0);
}

// A patch of rendered depth with a surface 1000 mm away everywhere.
DepthPatch flatPatch(QPoint topLeft)
{
    DepthPatch patch;
    patch.topLeft = topLeft;
    patch.patch = CVD::Image<unsigned short>(CVD::ImageRef(16, 16), 1000);
    patch.hfovDeg = 60.0f;
    return patch;
}

// The handler reads the time from nowMs_, so tests place clicks in time by hand. The
// press-and-hold delay is different: it elapses while the event loop runs, even when nowMs_ stands
// still, so hold tests must really wait.
class ViewInteractionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        handler_.setViewCamera(viewIntrinsics(), 800, 600);
    }

    // The button argument is the one that changed, held the ones down after the event, as Qt
    // reports them: a release names its button but no longer lists it as held. Types other than
    // press and release go to the move handler.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, button, held, modifiers);
        if (type == QEvent::MouseButtonPress)
            handler_.mousePressEvent(&event);
        else if (type == QEvent::MouseButtonRelease)
            handler_.mouseReleaseEvent(&event);
        else
            handler_.mouseMoveEvent(&event);
    }
    // Press and release lie 40 ms apart on the fake clock, and no event loop runs between them, so
    // the hold timer cannot fire inside a click. nowMs_ stays at atMs + 40.
    void click(QPointF at, std::int64_t atMs)
    {
        nowMs_ = atMs;
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        nowMs_ += 40;
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void key(QEvent::Type type, int code, bool* accepted = nullptr)
    {
        QKeyEvent event(type, code, Qt::NoModifier);
        // Starting from accepted, a false answer can only come from the handler ignoring the key.
        event.setAccepted(true);
        if (type == QEvent::KeyPress)
            handler_.keyPressEvent(&event);
        else
            handler_.keyReleaseEvent(&event);
        if (accepted)
            *accepted = event.isAccepted();
    }

    // Must stay declared before handler_: members are initialised in declaration order, and the
    // handler's clock reads this one.
    std::int64_t nowMs_ = 10000;
    ViewInteractionHandlerCombined handler_{VirtualSphereCameraView::Parameters(), [this] { return nowMs_; }};
};

TEST_F(ViewInteractionHandlerTest, ButtonsAndShiftChooseTheCameraDrag)
{
    enum Kind { None, Rotate, Pan, Zoom };
    struct Case
    {
        Qt::MouseButtons held;
        bool shift;
        bool rightButtonPans;
        Kind expected;
    };
    const Case cases[] = {
        {Qt::LeftButton, false, false, Rotate},
        {Qt::LeftButton, true, false, Pan},
        {Qt::RightButton, true, false, None},
        {Qt::RightButton, false, false, Zoom},
        {Qt::RightButton, false, true, Pan},
        {Qt::MiddleButton, false, false, Pan},
        {Qt::LeftButton | Qt::RightButton, false, false, Pan},
        {Qt::NoButton, false, false, None},
    };
    for (const Case& c : cases) {
        // A fresh handler for each case keeps one drag's pose out of the next comparison. The
        // braces in Parameters{} matter: with round ones the line would declare a function.
        ViewInteractionHandlerCombined handler(VirtualSphereCameraView::Parameters{});
        handler.setViewCamera(viewIntrinsics(), 800, 600);
        handler.rightButtonPans = c.rightButtonPans;
        const TooN::SE3<double> before = handler.cameraPose();
        const TooN::Vector<3> centre = handler.centerOfInterest();
        QSignalSpy moved(&handler, &ViewInteractionHandler::cameraPoseChanged);
        const Qt::KeyboardModifiers modifiers = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        // No press is sent. The first move only gives the drag its starting point; the second
        // supplies the travel of (40, 30) pixels.
        for (const QPointF at : {QPointF(400, 300), QPointF(440, 330)}) {
            QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, c.held, modifiers);
            handler.mouseMoveEvent(&event);
        }
        EXPECT_EQ(handler.dragged(), c.expected != None);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(440, 330), Qt::LeftButton, Qt::NoButton, modifiers);
        handler.mouseReleaseEvent(&release);
        EXPECT_FALSE(handler.isInteracting()) << "a release commits the drag";

        const TooN::SE3<double> after = handler.cameraPose();
        // The logarithm of the relative rotation is axis times angle, so its norm is the angle in
        // radians.
        const double turn = TooN::norm((after.get_rotation() * before.get_rotation().inverse()).ln());
        const double zoom = std::abs(handler.viewScale() - 2000.0);
        const double shift = TooN::norm(handler.centerOfInterest() - centre);
        // The order decides when a drag changes more than one quantity: a turn outranks a zoom, a
        // zoom outranks a shift.
        const Kind seen = turn > 1e-6 ? Rotate : zoom > 1e-6 ? Zoom : shift > 1e-6 ? Pan : None;
        EXPECT_EQ(seen, c.expected) << int(c.held) << " shift " << c.shift << " right pans " << c.rightButtonPans;
        EXPECT_EQ(moved.size() > 0, c.expected != None);
    }
}

TEST_F(ViewInteractionHandlerTest, WheelNotchZoomsByItsShareOfTheDistance)
{
    for (const bool invert : {false, true}) {
        ViewInteractionHandlerCombined handler(VirtualSphereCameraView::Parameters{});
        handler.invertWheel = invert;
        QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        handler.wheelEvent(&notch);
        // One notch changes the starting distance of 2000 by 15 percent: 2000 - 300 = 1700, or
        // 2000 + 300 = 2300 when inverted.
        EXPECT_DOUBLE_EQ(handler.viewScale(), invert ? 2300.0 : 1700.0);
    }
}

TEST_F(ViewInteractionHandlerTest, HoldingStillReportsStartProgressAndHold)
{
    QSignalSpy ticks(&handler_, &ViewInteractionHandler::timerTick);
    QSignalSpy holdState(&handler_, &ViewInteractionHandler::pressAndHoldStateChanged);
    QSignalSpy depthRequests(&handler_, &ViewInteractionHandler::requestDepthPatch);
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(depthRequests.size(), 1);
    // The patch is centred on the press: 100 - 16 / 2 = 92 on both axes.
    EXPECT_EQ(depthRequests.at(0).at(0).toPoint(), QPoint(92, 92));
    EXPECT_EQ(depthRequests.at(0).at(1).toSize(), QSize(16, 16));
    ASSERT_TRUE(holdState.wait(1500));
    EXPECT_TRUE(holdState.at(0).at(0).toBool());
    EXPECT_TRUE(handler_.holding());

    // The arguments of a tick are remaining time, total time and stage: 0 on start, 1 while
    // running, 2 when the hold is reached, 3 when cancelled. Four ticks mean a start, at least two
    // steps of progress and the end.
    ASSERT_GE(ticks.size(), 4);
    EXPECT_EQ(ticks.first().at(2).toInt(), 0);
    EXPECT_EQ(ticks.first().at(1).toInt(), 400);
    EXPECT_EQ(ticks.last().at(2).toInt(), 2);
    // One above the total, so the first progress tick may still show the full 400.
    int lastRemaining = 401;
    for (int i = 1; i + 1 < ticks.size(); ++i) {
        EXPECT_EQ(ticks.at(i).at(2).toInt(), 1);
        EXPECT_LE(ticks.at(i).at(0).toInt(), lastRemaining) << "remaining time falls";
        lastRemaining = ticks.at(i).at(0).toInt();
    }

    // While holding, moves pick instead of turning the camera.
    const TooN::SE3<double> pose = handler_.cameraPose();
    mouse(QEvent::MouseMove, QPointF(200, 150), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(depthRequests.size(), 2);
    EXPECT_LT(TooN::norm(TooN::SE3<double>::ln(handler_.cameraPose() * pose.inverse())), 1e-12);
}

TEST_F(ViewInteractionHandlerTest, HoldSlopFollowsPixelDensityAndMovingThatFarCancels)
{
    handler_.adjustToScreenPixelDensity(0.5f);
    EXPECT_EQ(handler_.holdSlopPx(), 3);
    handler_.adjustToScreenPixelDensity(4.0f);
    EXPECT_EQ(handler_.holdSlopPx(), 12);
    handler_.adjustToScreenPixelDensity(1.0f);

    QSignalSpy ticks(&handler_, &ViewInteractionHandler::timerTick);
    QSignalSpy holdState(&handler_, &ViewInteractionHandler::pressAndHoldStateChanged);
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
    // Two pixels across and one down are enough to cancel at density 1. The cancelling tick shows
    // no time remaining.
    mouse(QEvent::MouseMove, QPointF(102, 101), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(ticks.size(), 2);
    EXPECT_EQ(ticks.last().at(0).toInt(), 0);
    EXPECT_EQ(ticks.last().at(1).toInt(), 400);
    EXPECT_EQ(ticks.last().at(2).toInt(), 3);
    // Runs the event loop for longer than the 400 ms delay, so a timer that was still running
    // would show itself here.
    QTest::qWait(550);
    EXPECT_TRUE(holdState.isEmpty());
    EXPECT_FALSE(handler_.holding());
}

TEST_F(ViewInteractionHandlerTest, KeysTheViewDoesNotUseTravelOnAndEscapeActsOnRelease)
{
    QSignalSpy escape(&handler_, &ViewInteractionHandler::escapeRequested);
    struct Case
    {
        int code;
        bool accepted;
    };
    // Qt offers an ignored key event to the parent, so false means the key stays available to
    // others. Escape is among these on press, and asks for the escape only on release.
    for (const Case& c : {Case{Qt::Key_Shift, true}, Case{Qt::Key_Control, true}, Case{Qt::Key_D, true},
                          Case{Qt::Key_A, false}, Case{Qt::Key_Escape, false}}) {
        bool accepted = false;
        key(QEvent::KeyPress, c.code, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.code;
    }
    EXPECT_TRUE(escape.isEmpty());
    key(QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(escape.size(), 1);

    // Shift held by key press (focus on the view) makes a left drag a pan.
    const TooN::Vector<3> centre = handler_.centerOfInterest();
    // These events carry no modifier; the handler still remembers the Shift press from the loop
    // above, which had no release.
    mouse(QEvent::MouseMove, QPointF(400, 300), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(440, 300), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(440, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(TooN::norm(handler_.centerOfInterest() - centre), 2000.0 * 40 / 500, 1e-6);
}

TEST_F(ViewInteractionHandlerTest, ADoubleTapWhosePatchArrivesLaterFliesOnce)
{
    QSignalSpy flights(&handler_, &ViewInteractionHandler::needFlyTo);
    // The second tap comes 250 ms after the first and (4, 2) pixels away, close enough to make a
    // double tap. No patch arrives in between, so the flight has to wait.
    click(QPointF(400, 300), 10000);
    click(QPointF(404, 302), 10250);
    EXPECT_TRUE(handler_.flyToPending());
    EXPECT_TRUE(flights.isEmpty());
    // Centred on the second tap: (404 - 8, 302 - 8). Delivering it starts the flight and clears
    // the pending state, so the same patch a second time does nothing.
    handler_.onDepthPatchAvailable(flatPatch(QPoint(396, 294)));
    ASSERT_EQ(flights.size(), 1);
    EXPECT_EQ(flights.at(0).at(2).toInt(), 500);
    EXPECT_FALSE(handler_.flyToPending());
    handler_.onDepthPatchAvailable(flatPatch(QPoint(396, 294)));
    EXPECT_EQ(flights.size(), 1);
}

TEST_F(ViewInteractionHandlerTest, AHoldEndedBeforeItsPatchEndsAndLeavesTheSamplePending)
{
    handler_.onSetRequestSamplePoint(true);
    QSignalSpy holdState(&handler_, &ViewInteractionHandler::pressAndHoldStateChanged);
    QSignalSpy samples(&handler_, &ViewInteractionHandler::haveSamplePoint);
    nowMs_ = 20000;
    mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(holdState.wait(1500));
    // The wait above took real time only. The fake clock is advanced by hand, to 600 ms after the
    // press and so beyond the 400 ms hold.
    nowMs_ = 20600;
    mouse(QEvent::MouseButtonRelease, QPointF(400, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(handler_.holding());
    ASSERT_EQ(holdState.size(), 2);
    EXPECT_FALSE(holdState.at(1).at(0).toBool());
    EXPECT_TRUE(handler_.samplePointPending());
    EXPECT_TRUE(samples.isEmpty());

    handler_.onDepthPatchAvailable(flatPatch(QPoint(392, 292)));
    ASSERT_EQ(samples.size(), 1);
    const Vector3f point = samples.at(0).at(0).value<Vector3f>();
    // The home camera stands at z = -2000 and looks towards +z: -2000 + 1000 = -1000.
    EXPECT_NEAR(point.z(), -1000.0f, 1.0f) << "1000 mm in front of the home camera, 2000 behind the origin";
    EXPECT_FALSE(handler_.samplePointPending());
}

// A hold over empty space (the patch holds no depth) says so rather than
// nothing, so the page can tell the user.
TEST_F(ViewInteractionHandlerTest, AHoldWithoutDepthTellsThatItFoundNoSurface)
{
    handler_.onSetRequestSamplePoint(true);
    QSignalSpy holdState(&handler_, &ViewInteractionHandler::pressAndHoldStateChanged);
    QSignalSpy samples(&handler_, &ViewInteractionHandler::haveSamplePoint);
    QSignalSpy misses(&handler_, &ViewInteractionHandler::noSamplePoint);
    nowMs_ = 20000;
    mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(holdState.wait(1500));
    nowMs_ = 20600;
    mouse(QEvent::MouseButtonRelease, QPointF(400, 300), Qt::LeftButton, Qt::NoButton);
    DepthPatch empty = flatPatch(QPoint(392, 292));
    empty.patch = CVD::Image<unsigned short>(CVD::ImageRef(16, 16), 0);
    handler_.onDepthPatchAvailable(empty);
    EXPECT_TRUE(samples.isEmpty());
    // Finding no surface also settles the request: nothing stays pending for a later patch to
    // fulfil.
    EXPECT_EQ(misses.size(), 1);
    EXPECT_FALSE(handler_.samplePointPending());
}

TEST_F(ViewInteractionHandlerTest, ConnectingClicksSampleUnlessTheCameraWasDragged)
{
    handler_.connectingMode = true;
    QSignalSpy samples(&handler_, &ViewInteractionHandler::haveSamplePoint);
    click(QPointF(400, 300), 30000);
    handler_.onDepthPatchAvailable(flatPatch(QPoint(392, 292)));
    EXPECT_EQ(samples.size(), 1);

    nowMs_ = 40000;
    mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(400, 300), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(460, 300), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(460, 300), Qt::LeftButton, Qt::NoButton);
    // The patch is delivered after the drag too, so the unchanged count shows that the drag
    // prevented the sample, not a lack of depth.
    handler_.onDepthPatchAvailable(flatPatch(QPoint(452, 292)));
    EXPECT_EQ(samples.size(), 1);
}

TEST_F(ViewInteractionHandlerTest, SmallTouchTravelIsNoDrag)
{
    QSignalSpy moved(&handler_, &ViewInteractionHandler::cameraPoseChanged);
    auto touch = [this](QEvent::Type type, QPointF at, QPointF last) {
        QTouchEvent::TouchPoint point(1);
        point.setPos(at);
        point.setLastPos(last);
        QTouchEvent event(type, nullptr, Qt::NoModifier, Qt::TouchPointMoved, {point});
        handler_.touchEvent(&event);
    };
    touch(QEvent::TouchBegin, QPointF(100, 100), QPointF(100, 100));
    // (2, 1) pixels from the start are too little for a drag; the next update, (10, 4) from the
    // start, is enough.
    touch(QEvent::TouchUpdate, QPointF(102, 101), QPointF(100, 100));
    EXPECT_FALSE(handler_.dragged());
    EXPECT_TRUE(moved.isEmpty());
    touch(QEvent::TouchUpdate, QPointF(110, 104), QPointF(102, 101));
    EXPECT_TRUE(handler_.dragged());
    EXPECT_FALSE(moved.isEmpty());
    touch(QEvent::TouchEnd, QPointF(110, 104), QPointF(110, 104));
    EXPECT_FALSE(handler_.dragged());
    EXPECT_FALSE(handler_.isInteracting());
}

TEST_F(ViewInteractionHandlerTest, SceneLoadTurnsHomeAndFlightStepsSetThePose)
{
    handler_.camera().state().lockViewAxis = true;
    handler_.onSceneLoaded(90.0f);
    handler_.onSceneLoaded(90.0f);
    EXPECT_FALSE(handler_.camera().state().lockViewAxis);
    const TooN::Vector<3> roll = handler_.cameraPose().get_rotation().ln();
    // Two loads of 90 degrees make 180. At half a turn the axis may point either way, so only the
    // size of the component is compared.
    EXPECT_NEAR(std::abs(roll[2]), 3.14159265, 1e-5) << "each load adds its turn";

    const TooN::SE3<double> target(TooN::SO3<double>(TooN::makeVector(0.1, 0.2, 0.3)), TooN::makeVector(5.0, 6.0, 7.0));
    handler_.setCameraPoseAndDistance(target, 800.0);
    EXPECT_DOUBLE_EQ(handler_.viewScale(), 800.0);
    EXPECT_LT(TooN::norm(TooN::SE3<double>::ln(handler_.cameraPose() * target.inverse())), 1e-9);
}

} // namespace
