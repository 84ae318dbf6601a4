#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/InvokeAndWait.h"

namespace {

// Runs the body on a worker while this thread runs its events.
template <typename Body>
void onWorkerWhileRunningEvents(Body body)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

} // namespace

// The thread checker watches this one: the worker reads what the call wrote
// on the target's thread, without a lock of its own.
TEST(InvokeAndWait, TheWaitingThreadSeesWhatTheCallWroteAndItsException)
{
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    QObject target;
    onWorkerWhileRunningEvents([&] {
        for (int round = 0; round < 20; ++round) {
            std::vector<int> written;
            QThread* ranOn = nullptr;
            EXPECT_TRUE(invokeAndWait(&target, [&] {
                written.assign(100, round);
                ranOn = QThread::currentThread();
            }));
            EXPECT_EQ(ranOn, target.thread());
            ASSERT_EQ(written.size(), 100u);
            EXPECT_EQ(written.back(), round);
        }
        EXPECT_THROW(invokeAndWait(&target, [] { throw std::runtime_error("refused"); }), std::runtime_error);
    });
    // On the target's own thread the call runs at once.
    bool ran = false;
    EXPECT_TRUE(invokeAndWait(&target, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}
