#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <boost/make_shared.hpp>

#include "capture/CapturePipeline.h"
#include "capture/SensorCapture.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/RegistrationTestSupport.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"

// Every image buffer is 16-byte-aligned heap memory: counting the aligned
// allocations of the whole test program tells how many images were made.
// Left out: the chunks of the per-thread scratch stacks, which each worker
// thread grows once, on the first capture the pool happens to give it.
namespace {
std::atomic<long> gAlignedAllocations{0};
}

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    if (bytes != PerThreadStackBufferAllocator::kDefaultChunkSize)
        gAlignedAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = std::max<std::size_t>(static_cast<std::size_t>(alignment), sizeof(void*));
    void* memory = nullptr;
    if (posix_memalign(&memory, a, bytes == 0 ? 1 : bytes) != 0)
        throw std::bad_alloc();
    return memory;
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return operator new(bytes, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, std::align_val_t alignment)
{
    return operator new(bytes, alignment);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

using namespace capture_test;

namespace {

struct SteadyCapture : ::testing::TestWithParam<int> {
    void TearDown() override
    {
        capture.stop();
        capture.clear();
        pool.reset();
        GSGlobals::destroyInstance();
    }

    // The renderer's rhythm: take a frame, start the next capture, work on
    // the frame, drop it. Returns the images made over `frames` frames.
    long run(int frames)
    {
        const long before = gAlignedAllocations.load();
        for (int i = 0; i < frames; ++i) {
            CapturedFrame frame;
            capture.fetchFrame(*pool, frame);
            capture.startCapture(*pool);
            EXPECT_TRUE(capture.pipeline->waitForFrame(-1));
            EXPECT_TRUE(frame.mRgbd && frame.mRgbd->isComplete());
        }
        return gAlignedAllocations.load() - before;
    }

    std::unique_ptr<ThreadPool> pool;
    boost::shared_ptr<FakeDriver> driver = boost::make_shared<FakeDriver>();
    SensorCapture capture;
};

} // namespace

// 1: PrimeSense through the device-registered road; 16: RealSense through
// the depth registration.
TEST_P(SteadyCapture, AllocatesNoImagesOnceWarm)
{
    const int sensor = GetParam();
    std::shared_ptr<HVCalibration> calibration =
        sensor == 1 ? colourCalibration()
                    : registration_test::rgbdCalibration({CVD::ImageRef(1280, 720), 900.0f},
                                                         {CVD::ImageRef(640, 480), 580.0f}, 50.0);
    freshEngineWithSensor(sensor, *calibration);
    pool = std::make_unique<ThreadPool>(4);
    capture.driver = driver;
    driver->sensorUid = sensor;
    startCapturePipeline(capture, calibration, sensor);
    if (sensor == 1) {
        capture.pipeline->setPostGrabParams(unfilteredParams());
        driver->frames = [] {
            return primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480),
                                   [](int x, int y) { return (x + y) % 2 ? 3000 : 1200; });
        };
    } else {
        auto params = std::make_unique<cameraDrivers::RealsenseParams>();
        params->streams.filterDepth = false;
        capture.pipeline->setPostGrabParams(std::move(params));
        std::int64_t time = 1000000;
        driver->frames = [time]() mutable {
            time += 33333;
            return std::make_shared<cameraDrivers::RawDriverFrame>(registration_test::rgbdFrame(
                CVD::ImageRef(640, 480), CVD::ImageRef(1280, 720), [](int, int) { return 1500; }, time));
        };
    }
    run(6); // warm-up: pools, scratch stores and cached set-ups reach their size
    EXPECT_EQ(run(20), 0);
}

INSTANTIATE_TEST_SUITE_P(Sensors, SteadyCapture, ::testing::Values(1, 16));
