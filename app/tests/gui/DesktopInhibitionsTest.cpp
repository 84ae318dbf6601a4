#include "app/DesktopInhibitions.h"

#include <functional>

#include <QTest>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/FakeDesktopBus.h"
#include "app/tests/gui/ProgramSession.h"
#include "testsupport/LogReader.h"

using programgui::FakeDesktopBus;

namespace {

// Qt connects to a bus once per process, the session bus as early as the
// application object starts (accessibility): the addresses must stand before
// it does (ctest runs every test in a process of its own).
void pointBusesAt(const QString& address)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
}

// The desktop's answers arrive through the event loop.
bool eventually(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 30000);
}

} // namespace

TEST(DesktopInhibitions, HoldOffTheScreenSaverAndIdleSleepUntilReleased)
{
    FakeDesktopBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    pointBusesAt(bus.address());
    shelltest::application();

    EXPECT_TRUE(desktop::holdOffScreenSaver());
    EXPECT_TRUE(desktop::holdOffIdleSleep());
    // Asking again while asked or held asks the desktop nothing more.
    EXPECT_TRUE(desktop::holdOffScreenSaver());
    EXPECT_TRUE(desktop::holdOffIdleSleep());
    EXPECT_TRUE(eventually([] { return desktop::screenSaverHeldOff() && desktop::idleSleepHeldOff(); }));
    EXPECT_TRUE(desktop::holdOffScreenSaver());
    EXPECT_EQ(bus.screenSaverInhibitions(), 1);
    EXPECT_EQ(bus.openSleepLocks(), 1);
    EXPECT_EQ(bus.calls().size(), 2) << bus.calls().join("; ").toStdString();
    EXPECT_TRUE(bus.calls().contains(QStringLiteral("Inhibit(%1, A scan is running, block)")
                                         .arg("sleep:idle, " + QCoreApplication::applicationName())))
        << bus.calls().join("; ").toStdString();

    desktop::releaseScreenSaver();
    desktop::releaseIdleSleep();
    EXPECT_FALSE(desktop::screenSaverHeldOff());
    EXPECT_FALSE(desktop::idleSleepHeldOff());
    EXPECT_TRUE(eventually([&] { return bus.screenSaverInhibitions() == 0 && bus.openSleepLocks() == 0; }));
    // Releasing again withdraws nothing more.
    desktop::releaseScreenSaver();
    EXPECT_EQ(bus.calls().size(), 3) << bus.calls().join("; ").toStdString();
}

// A desktop that does not answer holds up nothing: both requests return at
// once, while the services sit on them, and the holds come with the answers
// through the event loop. A page closed before the answers came gives the
// holds back as they arrive.
TEST(DesktopInhibitions, TheRequestsNeverWaitForTheDesktopsAnswer)
{
    FakeDesktopBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    pointBusesAt(bus.address());
    shelltest::application();
    testsupport::ProcessLogCapture log;

    bus.holdAnswers();
    EXPECT_TRUE(desktop::holdOffScreenSaver());
    EXPECT_TRUE(desktop::holdOffIdleSleep());
    EXPECT_FALSE(log.contains("not held off")) << "a request waited for its answer and gave up";
    EXPECT_FALSE(desktop::screenSaverHeldOff());
    EXPECT_FALSE(desktop::idleSleepHeldOff());
    bus.releaseAnswers();
    EXPECT_TRUE(eventually([] { return desktop::screenSaverHeldOff() && desktop::idleSleepHeldOff(); }));
    EXPECT_TRUE(log.contains("The screen saver is held off while scanning."));
    EXPECT_TRUE(log.contains("The system's idle sleep is held off while scanning."));
    desktop::releaseScreenSaver();
    desktop::releaseIdleSleep();
    EXPECT_TRUE(eventually([&] { return bus.screenSaverInhibitions() == 0 && bus.openSleepLocks() == 0; }));

    bus.holdAnswers();
    EXPECT_TRUE(desktop::holdOffScreenSaver());
    EXPECT_TRUE(desktop::holdOffIdleSleep());
    desktop::releaseScreenSaver();
    desktop::releaseIdleSleep();
    bus.releaseAnswers();
    // The first round's three calls, both requests again, and the late
    // cookie's UnInhibit.
    EXPECT_TRUE(eventually([&] { return bus.calls().size() == 6; })) << bus.calls().join("; ").toStdString();
    EXPECT_TRUE(eventually([&] { return bus.screenSaverInhibitions() == 0 && bus.openSleepLocks() == 0; }));
    EXPECT_FALSE(desktop::screenSaverHeldOff());
    EXPECT_FALSE(desktop::idleSleepHeldOff());
    EXPECT_FALSE(log.contains("not held off"));
}

TEST(DesktopInhibitions, WithoutABusTheLogSaysWhyAndNothingIsHeld)
{
    pointBusesAt(QStringLiteral("unix:path=/nonexistent/orbex-test-bus"));
    shelltest::application();
    testsupport::ProcessLogCapture log;

    EXPECT_FALSE(desktop::holdOffScreenSaver());
    EXPECT_FALSE(desktop::holdOffIdleSleep());
    EXPECT_FALSE(desktop::screenSaverHeldOff());
    EXPECT_FALSE(desktop::idleSleepHeldOff());
    desktop::releaseScreenSaver();
    desktop::releaseIdleSleep();
    EXPECT_TRUE(log.contains("The screen saver is not held off while scanning: no bus"));
    EXPECT_TRUE(log.contains("The system's idle sleep is not held off while scanning: no bus"));
}

// The scanning page holds both off from the moment it opens until it closes,
// in the real program with the desktop's services on its buses.
TEST(DesktopInhibitions, TheScanningPageHoldsThemOffWhileItIsShown)
{
    // The stand-ins' thread runs an event loop of the application's.
    shelltest::application();
    FakeDesktopBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    programrun::Session session;
    programrun::prepareScanSession(session);
    session.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
    session.setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socket = session.socketPath();
    EXPECT_EQ(bus.screenSaverInhibitions(), 0) << "held off before any scan";

    // A desktop slow to answer: the page opens and the scan runs meanwhile,
    // the holds come once the answers do.
    bus.holdAnswers();
    ASSERT_TRUE(programrun::waitForReply(socket, "StartNewScan", "OK", 30000));
    ASSERT_TRUE(programrun::waitForReply(socket, "IsSensorRunning", "YES", 60000));
    EXPECT_FALSE(programrun::containsLine(programrun::logTexts(session.logFile()), "not held off"))
        << "the page waited for the desktop and gave up";
    bus.releaseAnswers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bus.screenSaverInhibitions() == 1 && bus.openSleepLocks() == 1; }, 30000))
        << bus.calls().join("; ").toStdString();
    EXPECT_TRUE(session.waitForLogLine("The screen saver is held off while scanning."));
    EXPECT_TRUE(session.waitForLogLine("The system's idle sleep is held off while scanning."));

    ASSERT_EQ(programrun::askAutomation(socket, "CancelMapping"), "OK");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bus.screenSaverInhibitions() == 0 && bus.openSleepLocks() == 0; }, 30000))
        << bus.calls().join("; ").toStdString();
    EXPECT_EQ(programrun::terminate(*orbex), 0);
}
