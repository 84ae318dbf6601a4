/*
 * Exercises the analytics tracker, and the QML interface in front of it, over real HTTP against a
 * collector inside the test process. The collector lives on the test's own thread, so it accepts,
 * records and answers only while that thread runs the Qt event loop, which the waiting helpers do.
 * The fixture supplies settings that point a tracker at the collector and at a temporary device-id
 * folder. Tests usually queue hits, start the sender, wait for a number of requests and then
 * compare the raw bodies byte for byte. The last test needs none of this and checks bucket limits
 * alone.
 */
#include "app/AnalyticsTracker.h"
#include "app/QMLGAInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/SystemDescription.h"
#include "testsupport/TempDir.h"

namespace {

// An HTTP collector on the loopback interface that answers each request with
// the next status of its list (200 when the list is used up), or never, and
// records what it received.
class LoopbackCollector {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // With `answer` false a request is still recorded, but its socket stays open without a reply,
    // so the client is left waiting.
    explicit LoopbackCollector(std::deque<int> statuses = {}, bool answer = true)
        : statuses_(std::move(statuses)), answer_(answer)
    {
        // No port is given, so the system picks a free one; endpoint() reads it back from the
        // server.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is drained on
            // each signal.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                buffers_[socket];
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { receive(socket); });
            }
        });
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const std::vector<Request>& requests() const { return requests_; }
    std::vector<QByteArray> bodies() const
    {
        std::vector<QByteArray> bodies;
        for (const Request& request : requests_)
            bodies.push_back(request.body);
        return bodies;
    }

    // Runs the event loop until `count` requests arrived or the time is up.
    bool waitForRequests(std::size_t count, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (requests_.size() < count && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return requests_.size() >= count;
    }
    // The cast gives the largest size_t, a count that is never reached, so the event loop runs for
    // the whole time. Tests use this to show that no further request comes.
    void runFor(int milliseconds) { waitForRequests(static_cast<std::size_t>(-1), milliseconds); }

private:
    // TCP may deliver a request in pieces, so this runs once per arrival, appends to the socket's
    // buffer and parses from the start again until header and body are complete. Until then it
    // returns without recording anything.
    void receive(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Splitting at the line feed leaves a carriage return at the end of the lines, which the
        // trimming below removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        // A request without this header yields an empty value, which converts to 0, so it counts
        // as complete with an empty body.
        const int length = request.headers["content-length"].toInt();
        // The 4 is the blank line's "\r\n\r\n". With the header ending at 150 and a length of 80,
        // the buffer must hold 234 bytes before the body is cut out.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Emptied so that more data on this socket does not record the same request again.
        buffer.clear();
        // Recorded before the reply is written, so waitForRequests can succeed while the sender
        // still has no answer.
        requests_.push_back(request);
        if (!answer_)
            return;
        int status = 200;
        if (!statuses_.empty()) {
            status = statuses_.front();
            statuses_.pop_front();
        }
        // The announced length of 2 matches the body "ok". Disconnecting afterwards still lets the
        // pending bytes go out first, and each answered request ends its connection.
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\nok");
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::deque<int> statuses_;
    bool answer_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::vector<Request> requests_;
};

// The sender removes a hit once the answer arrived, a moment after the
// collector saw the request.
bool waitUntilSent(const AnalyticsTracker& tracker)
{
    QElapsedTimer timer;
    timer.start();
    // The event loop has to keep running here, because the collector writes its answer from this
    // thread; merely sleeping would hold back the reply that empties the queue.
    while (!tracker.queuedHits().isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return tracker.queuedHits().isEmpty();
}

// Fixture whose temporary folder holds the device-id file, so each test starts without one. The
// application object is obtained in SetUp because the collector's sockets need a running event
// loop.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { shelltest::coreApplication(); }

    // The system and device names contain spaces, slashes, commas and brackets on purpose, so that
    // the expected bodies show the percent encoding.
    AnalyticsSettings settingsFor(const LoopbackCollector& collector) const
    {
        AnalyticsSettings settings;
        settings.endpoint = collector.endpoint();
        settings.trackingId = "UA-12345-1";
        settings.clientId = "ABCDEF";
        settings.deviceIdFolder = QString::fromStdString(dir_.path()) + "/";
        settings.operatingSystemName = "Debian GNU/Linux 12 (bookworm)";
        settings.operatingSystemVersion = "6.1";
        settings.device = "Maker, Model 7";
        settings.screenResolution = "1920x1080";
        settings.userLanguage = "de_DE";
        settings.applicationName = "Orbex";
        settings.applicationVersion = "4.1.10";
        // A short cycle lets several sending rounds, retries included, fit into the waits of a few
        // hundred milliseconds used below.
        settings.cycleIntervalMs = 20;
        return settings;
    }

    // `fields` starts with its own "&". The order of the common fields matters, as bodies are
    // compared as whole strings.
    static QByteArray event(const char* fields)
    {
        return QByteArray("v=1&tid=UA-12345-1&cid=ABCDEF&ul=de_DE&sr=1920x1080&t=event") + fields;
    }

    testsupport::TempDir dir_;
};

TEST_F(AnalyticsTest, EventsScreensAndRatingsArePostedAsFormEncodedHits)
{
    LoopbackCollector collector;
    AnalyticsTracker tracker;
    tracker.configure(settingsFor(collector));
    tracker.startSender();
    QMLGAInterface ga(tracker);

    // Enabling queues a hit of its own, so the four calls that follow make five requests.
    ga.enableAnalytics(true); // the system-information event
    ga.log("Export", "PLY & E57");
    ga.screen("Gallery");
    ga.rating("Feedback", 4, "");
    ga.click("Settings", "Units");
    ASSERT_TRUE(collector.waitForRequests(5));

    // Hits are expected in the order of the calls. A log text serves as both action and label, an
    // empty rating text becomes "None", and the stars appear in the action and in the value: 4
    // gives Star_4 and ev=4.
    const std::vector<QByteArray> expected = {
        event("&ec=SystemInformation&ea=Debian%20GNU%2FLinux%2012%20%28bookworm%29%20%286.1%29"
              "&el=Maker%2C%20Model%207&ev=1"),
        event("&ec=Export&ea=PLY%20%26%20E57&el=PLY%20%26%20E57&ev=1"),
        "v=1&tid=UA-12345-1&cid=ABCDEF&ul=de_DE&sr=1920x1080&t=screenview&cd=Gallery&dp=Gallery&an=Orbex&av=4.1.10",
        event("&ec=UserRating_Feedback&ea=Star_4&el=None&ev=4"),
        event("&ec=Click&ea=Settings&el=Units&ev=1"),
    };
    EXPECT_EQ(collector.bodies(), expected);
    for (const LoopbackCollector::Request& request : collector.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/collect");
        EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.headers.at("user-agent"), "Dalvik/2.1.0 (Windows;)");
    }
    EXPECT_EQ(ga.currentScreen(), "Gallery");
    EXPECT_TRUE(waitUntilSent(tracker));
}

// A server error keeps the hit for the next cycle; a refusal (4xx) would be
// refused again, so that hit is dropped and the next one goes.
TEST_F(AnalyticsTest, AServerErrorIsRetriedAndARefusedHitDropped)
{
    // Traced through: A gets 500 and stays queued, A again gets 200 and leaves, B gets 404 and is
    // dropped, C gets 200. That makes the four bodies a, a, b, c.
    LoopbackCollector collector({500, 200, 404, 200});
    AnalyticsTracker tracker;
    tracker.configure(settingsFor(collector));
    // Enabled on the tracker itself, not through the interface, so no system-information event
    // comes before A.
    tracker.setEnabled(true);
    for (const char* name : {"A", "B", "C"})
        tracker.queueEvent(name, name, name, 1);
    tracker.startSender();
    ASSERT_TRUE(collector.waitForRequests(4));
    EXPECT_TRUE(waitUntilSent(tracker));
    // About ten more cycles, in which a wrongly repeated B or C would show up as a fifth body.
    collector.runFor(200);

    const QByteArray a = event("&ec=A&ea=A&el=A&ev=1");
    const QByteArray b = event("&ec=B&ea=B&el=B&ev=1");
    const QByteArray c = event("&ec=C&ea=C&el=C&ev=1");
    EXPECT_EQ(collector.bodies(), (std::vector<QByteArray>{a, a, b, c}));
}

TEST_F(AnalyticsTest, NothingIsQueuedOrSentWhileStatisticsAreOff)
{
    LoopbackCollector collector;
    AnalyticsTracker tracker;
    tracker.configure(settingsFor(collector));
    QMLGAInterface ga(tracker);

    // Off from the start: ratings included, nothing is queued.
    ga.log("Export");
    ga.screen("Gallery");
    ga.rating("Feedback", 5, "great");
    ga.logMap("Scan", {{"frames", "12"}});
    EXPECT_TRUE(tracker.queuedHits().isEmpty());

    // Switching off drops what was queued while on.
    ga.enableAnalytics(true);
    ga.log("Export");
    ga.rating("Feedback", 5, "great");
    // Three hits: the system-information event from enabling, the log and the rating.
    EXPECT_EQ(tracker.queuedHits().size(), 3);
    ga.enableAnalytics(false);
    EXPECT_TRUE(tracker.queuedHits().isEmpty());

    // The sender starts only now, so the checks above see a queue that nothing else empties.
    tracker.startSender();
    ga.log("Export");
    collector.runFor(300);
    EXPECT_TRUE(collector.requests().empty());
}

// Without an endpoint and a tracking id nothing is queued and no sender runs;
// the settings of an installation switch them on.
TEST_F(AnalyticsTest, StartSendsOnlyWhereAnEndpointIsConfigured)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir_.path())); // the device-id file lands in the working folder
    AnalyticsTracker tracker;
    {
        // The inner scope ends the interface while the tracker lives on, so a second interface can
        // be made on the same tracker below.
        QMLGAInterface ga(tracker);
        ga.startAnalytics(true, "en_US");
        ga.log("Export");
        EXPECT_FALSE(tracker.senderRunning());
        EXPECT_TRUE(tracker.queuedHits().isEmpty());
        EXPECT_FALSE(QFile::exists("countly.deviceid"));
    }

    LoopbackCollector collector;
    // The path in the setting must not survive: the request is expected at /collect on the same
    // host and port.
    QSettings().setValue("analytics/endpoint", collector.endpoint() + "/ignored/path");
    QSettings().setValue("analytics/trackingId", "UA-1-2");
    {
        QMLGAInterface ga(tracker);
        EXPECT_EQ(QMLGAInterface::instance(), &ga);
        ga.startAnalytics(true, "en_US");
        ga.startAnalytics(true, "en_US"); // one sender only
        EXPECT_TRUE(tracker.senderRunning());
        ASSERT_TRUE(collector.waitForRequests(1));
        const OperatingSystemDescription system = describeOperatingSystem();
        const QString body = QString::fromUtf8(collector.requests().front().body);
        EXPECT_EQ(collector.requests().front().path, "/collect");
        // The expected action is built from the running system's own description, so the test
        // holds on different machines. No screen resolution is set here, hence the empty "sr=".
        EXPECT_TRUE(body.startsWith("v=1&tid=UA-1-2&cid=ABCDEF&ul=en_US&sr=&t=event&ec=SystemInformation&ea=" +
                                    formEncoded(system.name + " (" + QString::number(system.majorVersion) + "." +
                                                QString::number(system.minorVersion) + ")")))
            << body.toStdString();
    }
    // Destroying the interface has cleared the instance pointer and stopped the sender, although
    // the tracker still exists.
    EXPECT_EQ(QMLGAInterface::instance(), nullptr);
    EXPECT_FALSE(tracker.senderRunning());
    // Removes the whole group, both keys included, so that the stored endpoint does not reach
    // later tests.
    QSettings().remove("analytics");
    QDir::setCurrent(previous);
}

TEST_F(AnalyticsTest, AShutdownDoesNotWaitForAnUnansweredPost)
{
    LoopbackCollector collector({}, false);
    AnalyticsTracker tracker;
    AnalyticsSettings settings = settingsFor(collector);
    // Far longer than the test should last, so the post does not end through its own timeout while
    // the stop is measured.
    settings.requestTimeoutMs = 60000;
    tracker.configure(settings);
    tracker.setEnabled(true);
    tracker.queueEvent("A", "A", "A", 1);
    tracker.startSender();
    // Makes sure the post is under way before the stop; otherwise the sender might be stopped
    // while idle, which proves nothing.
    ASSERT_TRUE(collector.waitForRequests(1));

    QElapsedTimer timer;
    timer.start();
    tracker.stopSender();
    // Staying below the limit shows that the sender ended by itself and the stop did not use up
    // its wait.
    EXPECT_LT(timer.elapsed(), AnalyticsTracker::kStopWaitMs);
    EXPECT_FALSE(tracker.senderRunning());
    EXPECT_EQ(tracker.queuedHits().size(), 1); // not sent, so still queued
}

// A sender held up past the stop's wait - here inside the tracker, behind a
// caller whose device-id file is a pipe that nobody writes yet - is cut off
// from the tracker and joined: once stopSender returns, nothing of it posts
// or touches the tracker again.
TEST_F(AnalyticsTest, AStoppedSenderNeverReachesTheTrackerAgain)
{
    LoopbackCollector collector;
    const std::string pipe = dir_.path() + "/countly.deviceid";
    // Opening a named pipe for reading blocks until someone opens it for writing, which holds the
    // caller at a known point.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    AnalyticsTracker tracker;
    tracker.configure(settingsFor(collector));
    tracker.setEnabled(true);

    tracker.startSender();
    // Holds the tracker's lock while it waits for the device id; the
    // sender's next cycle waits for that lock.
    std::thread caller([&] { tracker.queueEvent("A", "A", "A", 1); });
    // Gives the caller time to take the lock and the sender, with its 20 ms cycle, time to run
    // into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The pipe is written 500 ms after the stop's wait has run out, so the stop must outlast its
    // normal wait before the caller and the lock come free.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(AnalyticsTracker::kStopWaitMs + 500));
        std::ofstream(pipe) << "0123456789abcdef\n";
    });

    tracker.stopSender();
    EXPECT_FALSE(tracker.senderRunning());
    // The writer releases the caller, and both must be joined before the tracker and the pipe's
    // folder go away.
    writer.join();
    caller.join();
    // The collector has not run its event loop until now; a connection made earlier would still be
    // pending and be recorded here.
    collector.runFor(500);
    EXPECT_TRUE(collector.requests().empty()) << "the stopped sender posted a hit";
    EXPECT_EQ(tracker.queuedHits().size(), 1) << "the hit stays queued";
}

TEST_F(AnalyticsTest, MapsQueueOneEventPerFilledValueInKeyOrderAndTheQueueIsBounded)
{
    LoopbackCollector collector; // configured, but no sender runs here
    AnalyticsTracker tracker;
    AnalyticsSettings settings = settingsFor(collector);
    settings.clientId.clear(); // the device id stands in
    tracker.configure(settings);
    tracker.setEnabled(true);
    QMLGAInterface ga(tracker);

    ga.logMap("Scan", {});
    ga.logMap("Scan", {{"empty", ""}});
    EXPECT_TRUE(tracker.queuedHits().isEmpty());

    // Keys come out sorted whatever the order given, and "c" is skipped for its empty value. The
    // number 2 is written as text, and the last argument, 3, becomes the value of each event.
    ga.logMap("Scan", {{"b", 2}, {"a", "x y"}, {"c", ""}}, 3);
    const QString deviceId = tracker.deviceId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(deviceId).hasMatch()) << deviceId.toStdString();
    const QString common = "v=1&tid=UA-12345-1&cid=" + deviceId + "&ul=de_DE&sr=1920x1080&t=event";
    EXPECT_EQ(tracker.queuedHits(),
              (QStringList{common + "&ec=Scan&ea=a&el=x%20y&ev=3", common + "&ec=Scan&ea=b&el=2&ev=3"}));

    // The two hits from the map count towards the limit. The assertion also ends the loop should
    // the tracker refuse a hit too early.
    while (tracker.queuedHits().size() < static_cast<int>(AnalyticsTracker::kMaxQueuedHits))
        ASSERT_TRUE(tracker.queueEvent("Fill", "Fill", "Fill", 1));
    EXPECT_FALSE(tracker.queueEvent("One", "too", "many", 1));

    // The id is kept in the device-id file and read from there next time.
    QFile file(QString::fromStdString(dir_.file("countly.deviceid")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (deviceId + "\n").toLatin1());
    // A second tracker on the same folder has no id in memory, so an equal id must come from the
    // file.
    AnalyticsTracker later;
    later.configure(settings);
    EXPECT_EQ(later.deviceId(), deviceId);
}

TEST(AnalyticsBuckets, DurationsAndCounts)
{
    // Lower limits belong to the bucket and upper limits to the next one: 59 gives "30~60" and 60
    // gives "60~120". Negative input falls into the first bucket, and from 600 on the last one is
    // open.
    const std::vector<std::pair<int, const char*>> durations = {
        {-5, "0~30"},     {0, "0~30"},      {29, "0~30"},     {30, "30~60"},    {59, "30~60"},  {60, "60~120"},
        {179, "120~180"}, {180, "180~240"}, {240, "240~300"}, {300, "300~600"}, {599, "300~600"}, {600, "600~"},
    };
    for (const auto& [seconds, bucket] : durations)
        EXPECT_EQ(QMLGAInterface::durationBucket(seconds), bucket) << seconds;
    // The same rule with steps of 50 up to 250, then one wide bucket to 500: 249 gives "200~250",
    // while 499 gives "250~500".
    const std::vector<std::pair<int, const char*>> counts = {
        {-1, "0~50"},      {49, "0~50"},      {50, "50~100"},    {149, "100~150"},
        {150, "150~200"},  {249, "200~250"},  {499, "250~500"},  {500, "500~"},
    };
    for (const auto& [count, bucket] : counts)
        EXPECT_EQ(QMLGAInterface::countBucket(count), bucket) << count;
}

} // namespace
