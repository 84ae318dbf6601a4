#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <vector>

#include "shell/ThreadEndSeen.h"

// The thread checker watches this one: after wait() this thread reads and
// frees what the finished thread wrote, without a lock of its own.
TEST(ThreadEndSeen, TheWaitingThreadSeesWhatTheThreadDidBeforeItFinished)
{
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    for (int round = 0; round < 5; ++round) {
        auto* written = new std::vector<int>;
        const std::unique_ptr<QThread> thread(QThread::create([written, round] { written->assign(100, round); }));
        ThreadEndSeen end(*thread);
        thread->start();
        ASSERT_TRUE(thread->wait(10000));
        end.afterWait();
        EXPECT_EQ(written->back(), round);
        delete written;
    }
}
