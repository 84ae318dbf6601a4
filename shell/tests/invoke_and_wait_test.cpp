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

// The thread checker watches this one too: the queued call reads, without a
// lock of its own, what the worker wrote before queuing it. A call queued to
// a target deleted first never runs.
TEST(InvokeLater, TheCallSeesWhatTheCallerWroteAndDiesWithItsTarget)
{
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    QObject target;
    std::vector<int> written;
    std::atomic<int> seen{0};
    onWorkerWhileRunningEvents([&] {
        written.assign(100, 7);
        invokeLater(&target, [&] { seen = written.back(); });
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 7);

    bool ran = false;
    auto* doomed = new QObject;
    invokeLater(doomed, [&] { ran = true; });
    EXPECT_FALSE(ran) << "queued even on the target's own thread";
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
