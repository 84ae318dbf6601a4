/*
 * Checks how a host device number and a requested worker count turn into engine settings, first as
 * a plain function and then through the engine context. initialiseEngineAndLogHost writes the
 * result to GSGlobals and to the process-wide ThreadPool switch, so the fixture clears both around
 * each test. The last test covers which thread may own the render pool. Initialisation has to come
 * before the pool is asked for, and a shutdown before another device can take effect.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "core/globals/HostGlobals.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/EngineContext.h"

namespace {

TEST(EngineStartup, HostDeviceTableAndWorkerClamp)
{
    struct Case {
        int device, workers;
        int expectedWorkers;
        bool single;
        int limit;
    };
    // Device 5 shows the general rule: a request of 0 or less gives 4 workers, and anything above
    // 12 gives 12. Other devices have a count of their own that overrides the request: device 16
    // turns 6 into 8, device 1 turns 9 into 2.
    const Case cases[] = {
        {5, 6, 6, false, 320},   {6, 6, 6, false, 220},   {16, 6, 8, true, 100},  {17, 6, 8, false, 220},
        {15, 3, 8, true, 220},   {1, 9, 2, false, 100},   {2, 6, 6, false, 180},  {31, 6, 6, false, 180},
        {5, 0, 4, false, 320},   {5, -3, 4, false, 320},  {5, 1, 1, false, 320},  {5, 12, 12, false, 320},
        {5, 13, 12, false, 320}, {5, 64, 12, false, 320}, {14, 9, 4, false, 140}, {30, 2, 8, true, 165},
    };
    for (const Case& c : cases) {
        const HostDeviceSettings s = hostDeviceSettings(c.device, c.workers);
        EXPECT_EQ(s.workerCount, c.expectedWorkers) << "device " << c.device << " workers " << c.workers;
        EXPECT_EQ(s.singleThreaded, c.single) << "device " << c.device;
        EXPECT_EQ(s.sceneSizeLimit, c.limit) << "device " << c.device;
    }
}

// The engine context and the globals outlive a single test, so they are torn down on both sides:
// before, in case another test left them standing, and after, for the tests that follow.
class EngineContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shutdownEngine();
        GSGlobals::destroyInstance();
    }
    void TearDown() override
    {
        shutdownEngine();
        // A single-threaded device turns this switch on for the whole process. Left on, it would
        // make the pools of later tests run their work on the caller.
        ThreadPool::setRunEverythingOnCaller(false);
        GSGlobals::destroyInstance();
    }
};

TEST_F(EngineContextTest, ContextAppliesTheHostTableAndLogsTheLimit)
{
    {
        testsupport::ProcessLogCapture capture;
        initialiseEngineAndLogHost(5, "Debian GNU/Linux 12", "Orbex Version 1.0.0", 6);
        ASSERT_TRUE(isEngineInitialised());
        EXPECT_TRUE(capture.contains("Device Scene Size Limit: 320"));
        EXPECT_TRUE(capture.contains(", pi=Debian GNU/Linux 12, fnv=Orbex Version 1.0.0, tc=6"));
    }
    GSGlobals& g = GSGlobals::instance();
    EXPECT_EQ(g.mSceneSizeLimit, 320);
    EXPECT_EQ(g.workerThreadCount(), 6);
    EXPECT_FALSE(g.mSingleThreaded);
    EXPECT_EQ(g.hostDeviceId(), 5);
    EXPECT_EQ(guardedText(hostPlatformName), "Debian GNU/Linux 12");
    EXPECT_EQ(g.calibrationName(), "default_calibration");
    // A second initialisation only logs.
    EngineContext* first = engineContext();
    // Device 16 has a limit of 100, so a limit that is still 320 afterwards shows that the table
    // was not applied a second time.
    initialiseEngineAndLogHost(16, "x", "y", 2);
    EXPECT_EQ(engineContext(), first);
    EXPECT_EQ(g.mSceneSizeLimit, 320);
}

TEST_F(EngineContextTest, SingleThreadDevicesRunPoolWorkOnTheCaller)
{
    initialiseEngineAndLogHost(16, "p", "f", 6);
    GSGlobals& g = GSGlobals::instance();
    EXPECT_EQ(g.mSceneSizeLimit, 100);
    // The table's count of 8 is still there as the configured value, while the count for actual
    // use drops to 1 because the device is single-threaded.
    EXPECT_EQ(g.configuredThreadCount(), 8);
    EXPECT_EQ(g.workerThreadCount(), 1);
    EXPECT_TRUE(ThreadPool::runEverythingOnCaller());
    shutdownEngine();
    ThreadPool::setRunEverythingOnCaller(false);

    // Device 17 also has 8 workers but is not single-threaded, so here the full count is in use.
    initialiseEngineAndLogHost(17, "p", "f", 6);
    EXPECT_EQ(GSGlobals::instance().mSceneSizeLimit, 220);
    EXPECT_EQ(GSGlobals::instance().workerThreadCount(), 8);
    EXPECT_FALSE(ThreadPool::runEverythingOnCaller());
}

TEST_F(EngineContextTest, RenderPoolBelongsToTheFirstCaller)
{
    EXPECT_FALSE(ensureOwnerThreadPool());  // before the bridge has initialised
    initialiseEngineAndLogHost(5, "p", "f", 4);  // this thread plays the engine thread
    bool first = false, second = false;
    ThreadPool* pool = nullptr;
    // The first call makes this thread the owner. Its second call succeeds again and leaves the
    // pool in place, which the pointer comparison after the join confirms.
    std::thread render([&] {
        first = ensureOwnerThreadPool();
        pool = engineContext()->renderPool();
        second = ensureOwnerThreadPool();
    });
    render.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(engineContext()->renderPool(), pool);
    // Starts as true, so that the false below can come from nothing but the refused call.
    bool elsewhere = true;
    std::thread other([&] { elsewhere = ensureOwnerThreadPool(); });
    other.join();
    EXPECT_FALSE(elsewhere);
    shutdownEngine();
    EXPECT_FALSE(isEngineInitialised());
    shutdownEngine();  // nothing to do
}

} // namespace
