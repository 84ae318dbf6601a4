#include "shell/ExceptionReporting.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <stdexcept>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/SafeGuiApplication.h"
#include "core/GSException.h"
#include "testsupport/LogReader.h"

namespace {

class ThrowingObject : public QObject {
    Q_OBJECT
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            throw 42;
        if (event->type() == QEvent::User)
            throw std::runtime_error("user event failed");
        return QObject::event(event);
    }
};

TEST(SlotGuard, ThrowingSlotLogsOneLineAndReportsToTheInterface)
{
    SafeGuiApplication& app = shelltest::application();
    registerExceptionReceiver(&app);
    QSignalSpy reported(&app, &SafeGuiApplication::exception);
    testsupport::ProcessLogCapture log;

    const QString result = guardSlot("TestObject::load", []() -> QString { throw std::runtime_error("disk on fire"); });
    EXPECT_EQ(result, QString());
    const int count = guardSlot("TestObject::count", []() -> int { throw GSInternalException("bad"); });
    EXPECT_EQ(count, 0);
    guardSlot("TestObject::run", [] { throw 7; });

    const std::vector<std::string> texts = log.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("[EXCEPTION IN QTSLOT TestObject::load, ", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("disk on fire"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].back(), ']');
    EXPECT_EQ(texts[1].rfind("[EXCEPTION IN QTSLOT TestObject::count, ", 0), 0u) << texts[1];
    ASSERT_EQ(reported.count(), 3);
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
        unregisterExceptionReceiver(&stand);
    }
    reportException("after the receiver is gone");
    EXPECT_EQ(reported.count(), 0);
    // Unregistering someone else leaves the registration alone.
    registerExceptionReceiver(&app);
    QObject other;
    unregisterExceptionReceiver(&other);
    reportException("still registered");
    EXPECT_EQ(reported.count(), 1);
}

TEST(ApplicationObject, EventHandlerExceptionsAreLoggedAndReported)
{
    SafeGuiApplication& app = shelltest::application();
    QSignalSpy reported(&app, &SafeGuiApplication::exception);
    testsupport::ProcessLogCapture log;

    ThrowingObject unnamed;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(&unnamed, &press));
    ThrowingObject named;
    named.setObjectName("scanner");
    QEvent user(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&named, &user));

    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "[ERROR] Exception during notify call on object \"\" event type 6.",
                               "[ERROR] Exception during notify call on object \"scanner\" event type 1000.",
                           }));
    ASSERT_EQ(reported.count(), 2);
    EXPECT_EQ(reported.at(0).at(0).toString(), "Unknown");
    EXPECT_EQ(reported.at(1).at(0).toString(), "user event failed");
}

TEST(ApplicationObject, VersionAndQuitLine)
{
    SafeGuiApplication& app = shelltest::application();
    QCoreApplication::setApplicationVersion("4.1.10 (abcdef)");
    EXPECT_EQ(app.getApplicationVersion(), "4.1.10 (abcdef)");
    testsupport::ProcessLogCapture log;
    app.onAboutToQuit();
    EXPECT_EQ(log.texts(), std::vector<std::string>{"SafeGuiApplication::onAboutToQuit."});
}

} // namespace

#include "ExceptionReportingTest.moc"
