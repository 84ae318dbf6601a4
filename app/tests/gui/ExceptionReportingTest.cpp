/*
 * Checks that exceptions thrown in slots and event handlers end as a log line and an exception
 * signal on the application object. Slots go through guardSlot, which reports to whichever
 * receiver is registered; event handlers throw below sendEvent, and the application object catches
 * them. The registration outlives a single call, so a test that depends on it sets it first.
 * Signal spies and log captures are created before the code they watch.
 */
#include "shell/ExceptionReporting.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <stdexcept>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/SafeGuiApplication.h"
#include "core/GSException.h"
#include "drivers/CameraDriverExceptions.h"
#include "imaging/io/ImageIOExceptions.h"
#include "testsupport/LogReader.h"

namespace {

// QEvent::User is 1000, so these are 1001 and 1002, the numbers expected in the log lines below.
constexpr QEvent::Type kCameraEvent = static_cast<QEvent::Type>(QEvent::User + 1);
constexpr QEvent::Type kImageEvent = static_cast<QEvent::Type>(QEvent::User + 2);

// Throws a different kind of exception for each of four event types, so that one sendEvent reaches
// one way of catching; other events take QObject's normal handling.
class ThrowingObject : public QObject {
    Q_OBJECT
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            throw 42;
        if (event->type() == QEvent::User)
            throw std::runtime_error("user event failed");
        if (event->type() == kCameraEvent)
            BOOST_THROW_EXCEPTION(cameraDrivers::exceptions::NoKnownCameraDriver()
                                  << cameraDrivers::exceptions::tag_msg("no driver for the camera"));
        if (event->type() == kImageEvent)
            throw CVD::Exceptions::Image_IO::All("Image input: damaged file");
        return QObject::event(event);
    }
};

TEST(SlotGuard, ThrowingSlotLogsOneLineAndReportsToTheInterface)
{
    SafeGuiApplication& app = shelltest::application();
    registerExceptionReceiver(&app);
    QSignalSpy reported(&app, &SafeGuiApplication::exception);
    testsupport::ProcessLogCapture log;

    // After a throw the guard still has to return something: a default value, here a null QString
    // and below a zero.
    const QString result = guardSlot("TestObject::load", []() -> QString { throw std::runtime_error("disk on fire"); });
    EXPECT_EQ(result, QString());
    const int count = guardSlot("TestObject::count", []() -> int { throw GSInternalException("bad"); });
    EXPECT_EQ(count, 0);
    guardSlot("TestObject::run", [] { throw 7; });

    const std::vector<std::string> texts = log.texts();
    ASSERT_EQ(texts.size(), 3u);
    // A search from position 0 backwards can match only at the start, so this tests the prefix.
    EXPECT_EQ(texts[0].rfind("[EXCEPTION IN QTSLOT TestObject::load, ", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("disk on fire"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].back(), ']');
    EXPECT_EQ(texts[1].rfind("[EXCEPTION IN QTSLOT TestObject::count, ", 0), 0u) << texts[1];
    ASSERT_EQ(reported.count(), 3);
    // The interface gets the same general text for all three; the cause, such as "disk on fire",
    // is looked for in the log.
    for (const QList<QVariant>& signal : reported)
        EXPECT_EQ(signal.at(0).toString(), "Exception in slot");
}

TEST(SlotGuard, ReportsAreDroppedWithoutAReceiver)
{
    SafeGuiApplication& app = shelltest::application();
    QSignalSpy reported(&app, &SafeGuiApplication::exception);
    {
        QObject stand;
        registerExceptionReceiver(&stand); // has no exception signal: the emission fails quietly
        reportException("nobody listens");
        // Withdrawn before the object dies at the end of the block, so that the next report finds
        // no receiver.
        unregisterExceptionReceiver(&stand);
    }
    reportException("after the receiver is gone");
    EXPECT_EQ(reported.count(), 0);
    // Unregistering someone else leaves the registration alone.
    registerExceptionReceiver(&app);
    QObject other;
    unregisterExceptionReceiver(&other);
    reportException("still registered");
    // The spy has watched from the start, so 1 means that of the three reports only the last
    // reached the application.
    EXPECT_EQ(reported.count(), 1);
}

TEST(ApplicationObject, EventHandlerExceptionsAreLoggedAndReported)
{
    SafeGuiApplication& app = shelltest::application();
    QSignalSpy reported(&app, &SafeGuiApplication::exception);
    testsupport::ProcessLogCapture log;

    ThrowingObject unnamed;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The event counts as handled although its handler threw.
    EXPECT_TRUE(QCoreApplication::sendEvent(&unnamed, &press));
    ThrowingObject named;
    named.setObjectName("scanner");
    QEvent user(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&named, &user));

    // The camera drivers' and the image library's errors by their own
    // handlers, not as "Unknown".
    QEvent camera(kCameraEvent);
    EXPECT_TRUE(QCoreApplication::sendEvent(&named, &camera));
    QEvent image(kImageEvent);
    EXPECT_TRUE(QCoreApplication::sendEvent(&named, &image));

    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "[ERROR] Exception during notify call on object \"\" event type 6.",
                               "[ERROR] Exception during notify call on object \"scanner\" event type 1000.",
                               "[ERROR] Camera driver exception during notify call on object \"scanner\" event type 1001.",
                               "[ERROR] CVD exception during notify call on object \"scanner\" event type 1002.",
                           }));
    ASSERT_EQ(reported.count(), 4);
    // The thrown int carries no message, hence the fixed text.
    EXPECT_EQ(reported.at(0).at(0).toString(), "Unknown");
    EXPECT_EQ(reported.at(1).at(0).toString(), "user event failed");
    const QString cameraText = reported.at(2).at(0).toString();
    // Checked in pieces: whatever else stands between the brackets is left open.
    EXPECT_TRUE(cameraText.startsWith("Camera driver exception (")) << cameraText.toStdString();
    EXPECT_TRUE(cameraText.contains("no driver for the camera")) << cameraText.toStdString();
    EXPECT_TRUE(cameraText.endsWith(")")) << cameraText.toStdString();
    EXPECT_EQ(reported.at(3).at(0).toString(), "Image input: damaged file");
}

TEST(ApplicationObject, VersionAndQuitLine)
{
    SafeGuiApplication& app = shelltest::application();
    QCoreApplication::setApplicationVersion("4.1.10 (abcdef)");
    EXPECT_EQ(app.getApplicationVersion(), "4.1.10 (abcdef)");
    testsupport::ProcessLogCapture log;
    // Called directly, so the line is checked without ending the application.
    app.onAboutToQuit();
    EXPECT_EQ(log.texts(), std::vector<std::string>{"SafeGuiApplication::onAboutToQuit."});
}

} // namespace

#include "ExceptionReportingTest.moc"
