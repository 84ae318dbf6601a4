#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/tests/gui/AskSocket.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "ui/bridge/HvGeneralResources.h"

namespace {


using S = HvApiItem::AppState;
constexpr const char* U = nullptr; // the reply stays untouched

// Rows: codes 0..12 and 13; columns: the ten application states in order.
// "Alive" is answered by the blocking probe in a test of its own.
struct Row {
    int code;
    const char* replies[10];
    const char* signal; // the signal the accepted command emits, per state with "OK"
};
const Row kTable[] = {
    {0, {"BadState", "OK", "BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "BadState"},
     "apiServerRequestStartNewScan"},
    {1, {"BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "OK", "OK", "CamError"},
     "apiServerRequestTracking"},
    {2, {U, U, U, U, U, U, U, U, U, U}, nullptr},
    {3, {U, U, U, U, U, U, U, U, U, U}, nullptr},
    {4, {U, U, U, U, U, U, U, U, U, U}, nullptr},
    {6, {"OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK"}, nullptr},
    // The sensor runs, and the scan maps, while tracking is lost too.
    {7, {"NO", "NO", "NO", "NO", "NO", "NO", "YES", "YES", "YES", "NO"}, nullptr},
    {8, {"BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "OK", "BadState", "BadState", "CamError"},
     "apiServerRequestTracking"},
    // Only a scan can be cancelled, or one whose page is opening ("OK", its
    // signal once the page is up: see the test below); elsewhere the reply
    // says nothing was done.
    {9, {"BadState", "BadState", "BadState", "BadState", "BadState", "OK", "OK", "OK", "OK", "BadState"},
     "apiServerRequestCancelMapping"},
    {10, {"NO", "NO", "NO", "NO", "NO", "NO", "NO", "YES", "YES", "NO"}, nullptr},
    // The post-capture steps are not enabled here (the program enables them): refused before the
    // capture stops (with a stand-in, see below).
    {11, {"BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "BadState", "NotSupported",
          "NotSupported", "CamError"},
     nullptr},
    // No output file was committed.
    {12, {"NO", "NO", "NO", "NO", "NO", "NO", "NO", "NO", "NO", "NO"}, nullptr},
    {13, {U, U, U, U, U, U, U, U, U, U}, nullptr},
};

int signalCount(HvApiItem& item, const char* signal, const std::function<void()>& action)
{
    QSignalSpy start(&item, &HvApiItem::apiServerRequestStartNewScan);
    QSignalSpy tracking(&item, &HvApiItem::apiServerRequestTracking);
    QSignalSpy process(&item, &HvApiItem::apiServerStopTrackingAndSpecialProcess);
    QSignalSpy cancel(&item, &HvApiItem::apiServerRequestCancelMapping);
    action();
    const int total = start.count() + tracking.count() + process.count() + cancel.count();
    if (signal == nullptr)
        return -total; // any signal here is a fault
    const QString name = QString::fromLatin1(signal);
    const int wanted = name == "apiServerRequestStartNewScan"    ? start.count()
                       : name == "apiServerRequestTracking"      ? tracking.count()
                       : name == "apiServerRequestCancelMapping" ? cancel.count()
                                                                 : process.count();
    return wanted == total ? wanted : -total;
}

TEST(ApiCommandHandler, EveryCodeInEveryState)
{
    testsupport::guiApplication();
    HvApiItem item;
    const QStringList processArgs{"/tmp/out.e57", "/tmp/ctrl.txt", "1.0", "0"};
    for (const Row& row : kTable) {
        for (int state = 0; state < 10; ++state) {
            // Each cell a scan of its own: an accepted stop ends the last one.
            item.setAppState(S::APP_GALLERY);
            item.setAppState(static_cast<S>(state));
            QString reply = QStringLiteral("before");
            const int emitted = signalCount(item, row.signal, [&] {
                item.handleApiServerMessage(row.code, row.code == 11 ? processArgs : QStringList{}, reply);
            });
            const QString expected = row.replies[state] == U ? QStringLiteral("before") : QString(row.replies[state]);
            EXPECT_EQ(reply, expected) << "code " << row.code << " state " << state;
            const bool deferred = row.code == 9 && state == S::APP_STARTING_SENSOR;
            EXPECT_EQ(emitted, expected == "OK" && row.signal != nullptr && !deferred ? 1 : 0)
                << "code " << row.code << " state " << state;
        }
    }
}

// One request to the handler; a stop-and-process gets a plain output and no
// control file.
QString askWithProcessArguments(HvApiItem& item, int code)
{
    QString reply;
    item.handleApiServerMessage(code, code == 11 ? QStringList{"/data/out.ply", "NoControl", "1.0", "0"} : QStringList{},
                                reply);
    return reply;
}

// Makes the post-capture steps available for the life of the object.
struct PostCaptureStandIn {
    PostCaptureStandIn()
    {
        HvGeneralResources::setPostCaptureOptimiser(
            [](TarnOperator&, const HvGeneralResources::PostCaptureControl&) { return true; });
    }
    ~PostCaptureStandIn() { HvGeneralResources::setPostCaptureOptimiser({}); }
};

TEST(ApiCommandHandler, AcceptedCommandsCarryTheirArguments)
{
    testsupport::guiApplication();
    PostCaptureStandIn steps;
    HvApiItem item;
    item.setAppState(S::APP_SCANNING_CAPTURE);
    QSignalSpy process(&item, &HvApiItem::apiServerStopTrackingAndSpecialProcess);
    QSignalSpy tracking(&item, &HvApiItem::apiServerRequestTracking);
    QString reply;
    item.handleApiServerMessage(11, {"/data/a b.e57", "/data/ctrl.csv", "2.5", "1"}, reply);
    ASSERT_EQ(process.count(), 1);
    EXPECT_EQ(process[0][0].toString(), "/data/a b.e57");
    EXPECT_EQ(process[0][1].toString(), "/data/ctrl.csv");
    EXPECT_FLOAT_EQ(process[0][2].toFloat(), 2.5f);
    EXPECT_TRUE(process[0][3].toBool());
    item.setAppState(S::APP_GALLERY);
    item.setAppState(S::APP_SCANNING_CAPTURE);
    item.handleApiServerMessage(1, {}, reply);
    ASSERT_EQ(tracking.count(), 1);
    EXPECT_FALSE(tracking[0][0].toBool());
    item.setAppState(S::APP_SHOWING_SCENE);
    item.setAppState(S::APP_SCANNING_IDLE);
    item.handleApiServerMessage(8, {}, reply);
    ASSERT_EQ(tracking.count(), 2);
    EXPECT_TRUE(tracking[1][0].toBool());
}

// "Alive" waits on the GUI thread's queue, so it is asked from another thread
// while this one serves events; once the item closes it answers "quit" at once.
TEST(ApiCommandHandler, AliveProbesTheGuiThreadAndQuitsWhileClosing)
{
    testsupport::guiApplication();
    auto item = std::make_unique<HvApiItem>();
    auto answer = std::async(std::launch::async, [&] {
        QString reply;
        item->handleApiServerMessage(5, {}, reply);
        return reply;
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(answer.get(), "OK");

    // While the item is being destroyed nobody serves the GUI queue here.
    struct Closing : HvApiItem {
        void close() { closing_ = true; }
    } closingItem;
    closingItem.close();
    QString reply;
    closingItem.handleApiServerMessage(5, {}, reply);
    EXPECT_EQ(reply, "quit");
}

// "IsFileReady" answers for the request of the current scan: not while the
// steps run, and not before the program is back where "StartNewScan" is
// taken; "Failed" after they failed; not for a new scan, nor once a scan is
// cancelled.
TEST(ApiCommandHandler, IsFileReadyAnswersOnceBackInTheGalleryForTheCurrentRequestOnly)
{
    testsupport::guiApplication();
    PostCaptureStandIn steps;
    QQuickWindow window;
    HvApiItem item;
    item.setParentItem(window.contentItem());
    HvGeneralResources* general = item.generalResources();
    ASSERT_NE(general, nullptr);
    const auto ask = [&](int code, const QStringList& arguments = {}) {
        QString reply;
        item.handleApiServerMessage(code, arguments, reply);
        return reply;
    };
    const auto stopAndProcess = [&] { return ask(11, {"/data/out.e57", "NoControl", "1.0", "0"}); };
    struct Outcome {
        bool committed;
        const char* reply;
    };
    for (const Outcome& outcome : {Outcome{false, "Failed"}, Outcome{true, "OK"}}) {
        item.setAppState(S::APP_STARTING_SENSOR);
        item.setAppState(S::APP_SCANNING_CAPTURE);
        EXPECT_EQ(ask(12), "NO") << "nothing requested for this scan yet";
        ASSERT_EQ(stopAndProcess(), "OK");
        EXPECT_EQ(ask(12), "NO") << "the steps still run";
        emit general->postCaptureStepsFinished(outcome.committed, "/data/out.e57", true);
        EXPECT_EQ(ask(12), "NO") << "the program is not back in the gallery yet";
        item.setAppState(S::APP_GOING_BACK_TO_GALLERY);
        EXPECT_EQ(ask(12), "NO") << "the program is not back in the gallery yet";
        item.setAppState(S::APP_GALLERY);
        EXPECT_EQ(ask(12), outcome.reply);
        EXPECT_EQ(ask(0), "OK") << "a new scan is taken once the outcome is told";
    }
    item.setAppState(S::APP_STARTING_SENSOR);
    EXPECT_EQ(ask(12), "NO") << "a new scan starts";
    item.setAppState(S::APP_SCANNING_CAPTURE);
    ASSERT_EQ(ask(9), "OK");
    EXPECT_EQ(ask(12), "NO") << "the scan was cancelled";

    // A scan the steps could not even save stays on the 3D page: the
    // failure is told there.
    item.setAppState(S::APP_GALLERY);
    item.setAppState(S::APP_STARTING_SENSOR);
    item.setAppState(S::APP_SCANNING_CAPTURE);
    ASSERT_EQ(stopAndProcess(), "OK");
    emit general->postCaptureStepsFinished(false, "/data/out.e57", false);
    item.setAppState(S::APP_SHOWING_SCENE);
    EXPECT_EQ(ask(12), "Failed");
}

// An accepted request that ends the scan changes what the next request
// finds at once, before the interface has left the scanning page: the scan
// can no longer be stopped, cancelled or processed a second time, until a
// new scan starts.
TEST(ApiCommandHandler, AnEndingScanRefusesWhatNoLongerApplies)
{
    testsupport::guiApplication();
    PostCaptureStandIn steps;
    HvApiItem item;
    const auto ask = [&](int code) { return askWithProcessArguments(item, code); };
    for (const int ending : {1, 9, 11}) {
        SCOPED_TRACE(ending);
        item.setAppState(S::APP_STARTING_SENSOR);
        item.setAppState(S::APP_SCANNING_CAPTURE);
        ASSERT_EQ(ask(ending), "OK");
        int emitted = 0;
        // The interface catches up step by step: still on the scanning page.
        for (const S shown : {S::APP_SCANNING_CAPTURE, S::APP_SCANNING_IDLE, S::APP_LONG_SCENE_OPERATION}) {
            item.setAppState(shown);
            emitted -= signalCount(item, nullptr, [&] {
                for (const int code : {1, 8, 9, 11})
                    EXPECT_EQ(ask(code), "BadState") << "code " << code << " in state " << int(shown);
                EXPECT_EQ(ask(10), "NO");
                EXPECT_EQ(ask(7), "NO");
            });
        }
        EXPECT_EQ(emitted, 0) << "a refused request emitted a signal";
        // Off the scanning page the next scan is as any other.
        item.setAppState(ending == 1 ? S::APP_SHOWING_SCENE : S::APP_GALLERY);
        item.setAppState(S::APP_SCANNING_IDLE);
        EXPECT_EQ(ask(8), "OK");
    }
}

// An accepted start is, to the next request, a capturing scan before the
// first tracked frame shows it: a second start is refused and a stop, a
// cancel or a stop-and-process is taken. A stop-and-process whose scan ended
// with nothing to process (stopped before its first key frame, so the steps
// never ran) answers "Failed" once back in the gallery.
TEST(ApiCommandHandler, AStartedScanTakesAStopAtOnce)
{
    testsupport::guiApplication();
    PostCaptureStandIn steps;
    HvApiItem item;
    const auto ask = [&](int code) { return askWithProcessArguments(item, code); };
    for (const int stop : {1, 9, 11}) {
        SCOPED_TRACE(stop);
        item.setAppState(S::APP_GALLERY);
        item.setAppState(S::APP_SCANNING_IDLE);
        ASSERT_EQ(ask(8), "OK");
        EXPECT_EQ(ask(10), "YES") << "the scan is mapping to the next request";
        EXPECT_EQ(ask(8), "BadState") << "a second start";
        const char* stopSignal = stop == 1   ? "apiServerRequestTracking"
                                 : stop == 9 ? "apiServerRequestCancelMapping"
                                             : "apiServerStopTrackingAndSpecialProcess";
        EXPECT_EQ(signalCount(item, stopSignal, [&] { EXPECT_EQ(ask(stop), "OK"); }), 1);
        EXPECT_EQ(ask(8), "BadState") << "the scan is ending";
        item.setAppState(S::APP_GALLERY);
        EXPECT_EQ(ask(12), stop == 11 ? "Failed" : "NO");
    }
    // The first tracked frame shows the capture; idle again later is idle.
    item.setAppState(S::APP_SCANNING_IDLE);
    ASSERT_EQ(ask(8), "OK");
    item.setAppState(S::APP_SCANNING_CAPTURE);
    item.setAppState(S::APP_SCANNING_IDLE);
    EXPECT_EQ(ask(10), "NO");
    EXPECT_EQ(ask(8), "OK");
}

// An accepted "StartNewScan" is, to the next request, a scanning page that
// opens: a second start is refused until the program is back in the
// gallery. A cancel while the page opens is taken and ends the scan once
// the page runs its sensor; a camera that cannot start leaves no scan to
// end.
TEST(ApiCommandHandler, AnOpeningPageTakesOneStartAndACancelOnceUp)
{
    testsupport::guiApplication();
    PostCaptureStandIn steps;
    HvApiItem item;
    const auto ask = [&](int code) { return askWithProcessArguments(item, code); };
    QSignalSpy cancel(&item, &HvApiItem::apiServerRequestCancelMapping);
    item.setAppState(S::APP_GALLERY);
    EXPECT_EQ(signalCount(item, "apiServerRequestStartNewScan", [&] {
                  EXPECT_EQ(ask(0), "OK");
                  EXPECT_EQ(ask(0), "BadState") << "the page would be built twice";
              }),
              1);
    for (const S shown : {S::APP_GALLERY, S::APP_STARTING_SENSOR}) {
        item.setAppState(shown);
        EXPECT_EQ(ask(0), "BadState") << int(shown);
        EXPECT_EQ(ask(7), "NO") << int(shown);
    }
    item.setAppState(S::APP_SCANNING_IDLE);
    EXPECT_EQ(ask(7), "YES");
    item.setAppState(S::APP_GOING_BACK_TO_GALLERY);
    item.setAppState(S::APP_GALLERY);

    ASSERT_EQ(ask(0), "OK");
    EXPECT_EQ(signalCount(item, nullptr, [&] { EXPECT_EQ(ask(9), "OK") << "the cancel while the page opens"; }), 0);
    for (const S shown : {S::APP_GALLERY, S::APP_STARTING_SENSOR, S::APP_SCANNING_IDLE}) {
        item.setAppState(shown);
        for (const int code : {0, 1, 8, 9, 11})
            EXPECT_EQ(ask(code), "BadState") << "code " << code << " in state " << int(shown);
        EXPECT_EQ(ask(7), "NO");
        EXPECT_EQ(ask(10), "NO");
        QCoreApplication::processEvents();
        EXPECT_EQ(cancel.count(), shown == S::APP_SCANNING_IDLE ? 1 : 0) << "cancelled in state " << int(shown);
    }
    item.setAppState(S::APP_GOING_BACK_TO_GALLERY);
    item.setAppState(S::APP_GALLERY);
    EXPECT_EQ(ask(0), "OK") << "not back in the gallery after the cancel";

    // The camera cannot start: the page shows its error, as without the cancel.
    ASSERT_EQ(ask(9), "OK");
    item.setAppState(S::APP_STARTING_SENSOR);
    item.setAppState(S::APP_CAMERA_CONNECTION_ERROR);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(ask(8), "CamError");
}

TEST(ApiProgressRelay, OverlappingIndicationsShowOnceAndRestoreTheState)
{
    testsupport::guiApplication();
    HvApiItem item;
    item.setAppState(S::APP_SHOWING_SCENE);
    QSignalSpy start(&item, &HvApiItem::startProgress);
    QSignalSpy stop(&item, &HvApiItem::stopProgress);
    QSignalSpy update(&item, &HvApiItem::updateProgress);
    QSignalSpy backgroundUpdate(&item, &HvApiItem::updateBackgroundProgressVis);

    item.onReceivedStartProgress("A", false, 2);
    item.onReceivedStartProgress("B", false, 3);
    EXPECT_EQ(start.count(), 1) << "a determinate indication already shows";
    EXPECT_EQ(item.getAppState(), S::APP_LONG_SCENE_OPERATION);
    item.onReceivedUpdateProgress(0.5f, 2);
    item.onReceivedUpdateProgress(0.5f, 9); // not open
    EXPECT_EQ(update.count(), 1);
    EXPECT_EQ(backgroundUpdate.count(), 0);
    item.onReceivedStopProgress(7); // not open: nothing changes
    item.onReceivedStopProgress(2);
    EXPECT_EQ(stop.count(), 0) << "B is still open";
    EXPECT_EQ(item.getAppState(), S::APP_LONG_SCENE_OPERATION);
    item.onReceivedStopProgress(3);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(item.getAppState(), S::APP_SHOWING_SCENE);
    EXPECT_TRUE(item.progressStack().empty());

    // A foreground start while a background indication is open still shows.
    QSignalSpy showBackground(&item, &HvApiItem::showBackgroundProgressVis);
    item.onReceivedStartBackgroundProgress("bg", false, 11);
    item.onReceivedStartProgress("fg", false, 1);
    EXPECT_EQ(showBackground.count(), 1);
    EXPECT_EQ(start.count(), 2);
    item.onReceivedUpdateProgress(0.25f, 11);
    EXPECT_EQ(backgroundUpdate.count(), 1);
}

// The interface raises its input-blocking busy overlay for every long
// operation, a background one's too, and lowers it on stopProgress: the
// automatic save that starts once a new scan is shown and ends last must
// lower it, or the page stays blocked.
TEST(ApiProgressRelay, TheOverlayGoesWithTheLastIndicationOfEitherKind)
{
    testsupport::guiApplication();
    HvApiItem item;
    item.setAppState(S::APP_SHOWING_SCENE);
    QSignalSpy stop(&item, &HvApiItem::stopProgress);

    item.onReceivedStartBackgroundProgress("Saving new scan...", false, 2);
    EXPECT_EQ(item.getAppState(), S::APP_LONG_SCENE_OPERATION);
    item.onReceivedStopBackgroundProgress(2);
    EXPECT_EQ(item.getAppState(), S::APP_SHOWING_SCENE);
    EXPECT_EQ(stop.count(), 1) << "the overlay stays over the page";

    // The save ends while the scan still loads: the load's end lowers it.
    item.onReceivedStartProgress("Loading scene...", false, 1);
    item.onReceivedStartBackgroundProgress("Saving new scan...", false, 2);
    item.onReceivedStopBackgroundProgress(2);
    EXPECT_EQ(stop.count(), 1) << "the load still runs";
    item.onReceivedStopProgress(1);
    EXPECT_EQ(stop.count(), 2);
    EXPECT_EQ(item.getAppState(), S::APP_SHOWING_SCENE);
    EXPECT_TRUE(item.progressStack().empty());
}

TEST(ApiProgressRelay, NestedSceneBusyIsOneIndication)
{
    testsupport::guiApplication();
    HvApiItem item;
    QSignalSpy start(&item, &HvApiItem::startProgress);
    QSignalSpy stop(&item, &HvApiItem::stopProgress);
    for (bool busy : {true, true, false, false})
        QMetaObject::invokeMethod(&item, "handleSceneBusyChanged", Qt::DirectConnection, Q_ARG(bool, busy));
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start[0][0].toString(), QString());
    EXPECT_TRUE(start[0][1].toBool());
    EXPECT_EQ(stop.count(), 1);
}

// The gallery's batch optimisation, as the engine side answers it (its own
// start and stop of reason 4), then a scan opened from the gallery: the
// loading indication ends and the long operation with it.
TEST(ApiProgressRelay, ABatchOptimisationLeavesNoIndicationForTheNextScan)
{
    testsupport::guiApplication();
    HvApiItem item;
    item.setAppState(S::APP_GALLERY);
    QSignalSpy start(&item, &HvApiItem::startProgress);
    QSignalSpy stop(&item, &HvApiItem::stopProgress);

    item.batchPostProcess({"/data/a.hv"}, true, true, false, 1.0);
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start[0][0].toString(), QString("Optimizing scenes..."));
    item.onReceivedStartProgress("Batch Optimization", false, 4);
    item.onReceivedStopProgress(4);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(item.getAppState(), S::APP_GALLERY);

    item.onReceivedStartProgress("Loading scene...", false, 1);
    EXPECT_EQ(item.getAppState(), S::APP_LONG_SCENE_OPERATION);
    item.onReceivedStopProgress(1);
    EXPECT_EQ(stop.count(), 2) << "the loading indication stays";
    EXPECT_EQ(item.getAppState(), S::APP_GALLERY);
    EXPECT_TRUE(item.progressStack().empty());
}

TEST(ApiAppState, UnchangedWritesAndGoingBackOutsideTheLongOperation)
{
    testsupport::guiApplication();
    HvApiItem item;
    QSignalSpy changed(&item, &HvApiItem::appStateChanged);
    item.setAppState(S::APP_GALLERY);
    item.setAppState(S::APP_GALLERY);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(item.previousAppState(), S::APP_STARTING);
    item.goBackToPreviousAppState();
    EXPECT_EQ(item.getAppState(), S::APP_GALLERY);
    item.setAppState(S::APP_LONG_SCENE_OPERATION);
    item.goBackToPreviousAppState();
    item.goBackToPreviousAppState();
    EXPECT_EQ(item.getAppState(), S::APP_GALLERY);
    EXPECT_EQ(item.previousAppState(), S::APP_LONG_SCENE_OPERATION);
    EXPECT_EQ(appStateLogLine(7), "[APP STATE]: Scanning capture");
    EXPECT_EQ(appStateLogLine(42), "[APP STATE]: 42");
    EXPECT_TRUE(item.currentScenePath().isEmpty()) << "no engine before the first window";
}

QByteArray ask(const QString& path, const QByteArray& request)
{
    return bridgetest::askSocket(path, request);
}

// Requests over the user's local socket reach the handler off the GUI thread.
TEST(ApiServerChannel, RequestLinesAndTheirReplies)
{
    testsupport::guiApplication();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    HvApiItem item;
    item.setAppState(S::APP_SCANNING_CAPTURE);
    ApiServer server(5599, &item);
    ASSERT_TRUE(server.startListening());
    EXPECT_TRUE(server.socketPath().startsWith(runtime.path()));
    EXPECT_EQ(QFile::permissions(server.socketPath()) & (QFile::ReadOther | QFile::WriteOther), 0);

    struct Case {
        QByteArray request;
        QByteArray reply;
    };
    const QByteArray out = runtime.filePath("out.e57").toUtf8();
    const QByteArray control = runtime.filePath("control.txt").toUtf8();
    QFile controlFile(QString::fromUtf8(control));
    ASSERT_TRUE(controlFile.open(QIODevice::WriteOnly));
    controlFile.write("1,0,0,0\n");
    controlFile.close();
    const QByteArray missing = runtime.filePath("missing").toUtf8();
    const std::vector<Case> cases = {
        {"IsMapping\n", "YES\n"},
        {"Hello\r\n", "OK\n"},
        {"GetData\n", "NotSupported\n"},
        {"Bogus\targ\n", "UnknownCommand\n"},
        {"StopMappingAndProcess\t/a.e57\t/c.txt\t1.0\n", "BadArguments\n"},
        {"StopMappingAndProcess\trelative.e57\t/c.txt\t1.0\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t/a.e57\t/c.txt\tnan\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t/a.e57\t/c.txt\t-1\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t/a.e57\t/c.txt\t1.0\t2\n", "BadArguments\n"},
        {"StopMappingAndProcess\t" + out + "\t" + control + "\t1.0\t0\n", "NotSupported\n"},
        {"StopMappingAndProcess\t" + out + "\tNoControl\t1.0\t0\n", "NotSupported\n"},
        // Files checked before the request is taken, whatever the state.
        {"StopMappingAndProcess\t" + out + "\t" + missing + "/c.txt\t1.0\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t" + out + "\t" + missing + "\t1.0\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t" + missing + "/out.ply\tNoControl\t1.0\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t" + runtime.path().toUtf8() + "\tNoControl\t1.0\t0\n", "BadArguments\n"},
        {"StopMappingAndProcess\t/a.e57\tOtherControl\t1.0\t0\n", "BadArguments\n"},
        {QByteArray(5000, 'x'), "BadRequest\n"},
        {"Hello\xff\n", "BadRequest\n"},
    };
    for (const Case& c : cases) {
        auto reply = std::async(std::launch::async, [&] { return ask(server.socketPath(), c.request); });
        while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents();
        EXPECT_EQ(reply.get(), c.reply) << c.request.left(60).toStdString();
    }
}

} // namespace
