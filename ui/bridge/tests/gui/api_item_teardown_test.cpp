#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/tests/gui/AskSocket.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Tlog.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/bridge/tests/ExceptionCatcher.h"
#include "ui/capture/UsbDevices.h"

namespace {

// Ends the test program when a teardown hangs: a deadlocked exit would
// otherwise hold the test until the runner's time-out, without a word.
class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "The teardown hangs: still running after %lld s.\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// A root item in a shown window: its first frame gives the engine a context,
// starts the engine thread with the engine objects, the automation channel
// and the device notifications, as in the program.
class ReadyRootItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        ASSERT_TRUE(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(64, 64);
        // Parented after construction, as QML does: the item makes its engine
        // objects when it enters the window.
        item_ = new HvApiItem();
        item_->setParentItem(window_->contentItem());
        item_->setApiServerPort(5621);
        QSignalSpy initialised(item_, &HvApiItem::initialised);
        window_->show();
        ASSERT_TRUE(initialised.wait(60000)) << "the engine did not start"
                                             << (catcher_.messages.empty() ? std::string()
                                                                           : catcher_.messages.front().toStdString());
        ASSERT_NE(item_->apiServer(), nullptr);
        ASSERT_NE(item_->generalResources(), nullptr);
        ASSERT_EQ(item_->generalResources()->thread(), &item_->engineThread());
    }
    void TearDown() override
    {
        delete item_;
        window_.reset();
    }

    // Destroys the item as the program's window does, and says how long it took.
    qint64 tearDownItem()
    {
        HangWatchdog watchdog(std::chrono::seconds(20));
        QElapsedTimer timer;
        timer.start();
        delete std::exchange(item_, nullptr);
        return timer.elapsed();
    }

    ExceptionCatcher catcher_;
    QTemporaryDir runtime_;
    std::unique_ptr<QQuickWindow> window_;
    HvApiItem* item_ = nullptr;
};

// One request over the socket from a thread of its own; the raw reply.
std::future<QByteArray> askInBackground(const QString& socketPath, const QByteArray& request)
{
    return std::async(std::launch::async,
                      [socketPath, request] { return bridgetest::askSocket(socketPath, request, 5000, 10000); });
}

// "Alive" waits for the interface thread, which is meanwhile destroying the
// item and with it the channel: both sides let go, the client hears "quit".
TEST_F(ReadyRootItem, AliveDuringTeardownEndsWithQuitAndTheTeardownFinishes)
{
    const std::uint8_t level = Tlog::instance().level();
    Tlog::instance().setLevel(2);
    testsupport::ProcessLogCapture log;
    std::future<QByteArray> reply = askInBackground(item_->apiServer()->socketPath(), "Alive\n");
    // The interface thread serves no events from here on, so the probe waits.
    QElapsedTimer waited;
    waited.start();
    while (!log.contains("Automation: Alive") && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Tlog::instance().setLevel(level);
    ASSERT_TRUE(log.contains("Automation: Alive")) << "the request did not reach the handler";

    EXPECT_LT(tearDownItem(), 2000);
    EXPECT_EQ(reply.get(), "quit\n");
}

// The engine objects go on the engine thread before it ends; device changes
// no longer reach the item.
TEST_F(ReadyRootItem, TeardownDeletesTheEngineObjectsOnTheEngineThreadAndDropsTheDeviceCallback)
{
    QThread* const engineThread = &item_->engineThread();
    std::mutex mutex;
    std::vector<std::string> order;
    const auto recorder = [&](const char* what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            order.push_back(std::string(what) + (QThread::currentThread() == engineThread ? "" : " (other thread)"));
        };
    };
    QObject::connect(engineThread, &QThread::finished, recorder("engine thread finished"));
    QObject::connect(item_->generalResources(), &QObject::destroyed, recorder("general resources deleted"));
    QObject::connect(item_->trackingResources(), &QObject::destroyed, recorder("tracking resources deleted"));
    ASSERT_TRUE(UsbDevices::instance().hasCallback());

    tearDownItem();
    // Read under the recorders' lock: the engine thread's end is ordered by
    // Qt's own wait, which the thread checker cannot see.
    const std::vector<std::string> seen = [&] {
        std::lock_guard lock(mutex);
        return order;
    }();
    EXPECT_EQ(seen, (std::vector<std::string>{"engine thread finished", "general resources deleted",
                                              "tracking resources deleted"}));
    EXPECT_FALSE(UsbDevices::instance().hasCallback());
}

} // namespace
