#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/PrimesenseProperties.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "testsupport/LogReader.h"

namespace {

// Each test starts from a fresh engine state with probed GPU capabilities.
class GSGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GSGlobals::destroyInstance();
        GpuCapabilities& gpu = GpuCapabilities::instance();
        gpu.probed = true;
        gpu.hasDepthTextures = true;
    }
    void TearDown() override { GSGlobals::destroyInstance(); }

    static GSGlobals& globals() { return GSGlobals::instance(); }

    static HVCalibration calibrationWith(const CameraIntrinsics& intrinsics)
    {
        HVCalibration calibration;
        calibration.componentHelpers[0] = createCameraWithHelper(intrinsics, CVD::ImageRef(640, 480), true);
        return calibration;
    }
    static HVCalibration linearCalibration() { return calibrationWith(CameraIntrinsics(525, 525, 319.5f, 239.5f)); }
    static HVCalibration radialCalibration()
    {
        return calibrationWith(CameraIntrinsics(525, 525, 319.5f, 239.5f, 0.1f, -0.05f));
    }

    // Runs `attempt` and checks that it throws with an error report carrying `line`.
    static void expectRefusal(int line, const std::function<void()>& attempt)
    {
        testsupport::ProcessLogCapture capture;
        EXPECT_THROW(attempt(), GSInternalException);
        EXPECT_TRUE(capture.contains("Line: " + std::to_string(line))) << "expected report line " << line;
    }
};

} // namespace

TEST_F(GSGlobalsTest, GettersRefuseWithTheirReportLinesWhileNoSensorIsSet)
{
    const std::vector<std::pair<int, std::function<void()>>> getters = {
        {525, [] { globals().camera(); }},
        {534, [] { globals().cameraPtr(); }},
        {543, [] { globals().linearCamera(); }},
        {552, [] { globals().linearCameraPtr(); }},
        {561, [] { globals().cameraHelper(); }},
        {570, [] { globals().cameraHelperPtr(); }},
        {579, [] { globals().linearCameraHelper(); }},
        {588, [] { globals().linearCameraHelperPtr(); }},
        {597, [] { globals().sensorProperties(); }},
        {606, [] { globals().sensorPropertiesPtr(); }},
        {303, [] { globals().threadPool(); }},
        {701, [] { globals().updateAvailableFeatures(); }},
    };
    for (const auto& [line, getter] : getters) {
        SCOPED_TRACE(line);
        expectRefusal(line, getter);
    }
    EXPECT_FALSE(globals().hasSensorProperties());
}

TEST_F(GSGlobalsTest, SetSensorChecksInitialisationAndComponentIndex)
{
    HVCalibration calibration = linearCalibration();
    expectRefusal(394, [&] { globals().setSensor(new RealsenseD435Properties(), calibration, 0); });
    globals().initialise();
    expectRefusal(399, [&] { globals().setSensor(new RealsenseD435Properties(), calibration, 8); });
    expectRefusal(399, [&] { globals().setSensor(new RealsenseD435Properties(), calibration, -1); });
    expectRefusal(444, [&] { globals().setSensor(new RealsenseD435Properties(), calibration, 3); });
    EXPECT_FALSE(globals().hasSensorProperties());
}

TEST_F(GSGlobalsTest, LinearCameraIsItsOwnLinearCounterpart)
{
    globals().initialise();
    HVCalibration calibration = linearCalibration();
    ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), calibration, 0));
    EXPECT_EQ(globals().cameraPtr(), std::static_pointer_cast<BasicCamera>(globals().linearCameraPtr()));
    EXPECT_EQ(globals().cameraHelperPtr(), std::static_pointer_cast<BasicCameraHelper>(globals().linearCameraHelperPtr()));
    EXPECT_EQ(globals().camera().modelType(), 0);
}

TEST_F(GSGlobalsTest, DistortedCameraGetsAFittedLinearCameraOfItsOwn)
{
    globals().initialise();
    HVCalibration calibration = radialCalibration();
    ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), calibration, 0));
    EXPECT_NE(globals().camera().modelType(), 0);
    EXPECT_NE(globals().cameraPtr(), std::static_pointer_cast<BasicCamera>(globals().linearCameraPtr()));
    EXPECT_EQ(globals().linearCamera().modelType(), 0);
    EXPECT_EQ(globals().linearCameraHelper().camera, std::static_pointer_cast<BasicCamera>(globals().linearCameraPtr()));
}

TEST_F(GSGlobalsTest, LinearCameraWithANonLinearHelperIsRefused)
{
    globals().initialise();
    HVCalibration calibration;
    auto linear = std::shared_ptr<BasicCamera>(createCameraModel(CameraIntrinsics(500, 500, 320, 240), {640, 480}, false));
    // A radial helper around a linear camera: the selection must refuse it.
    auto radial = std::shared_ptr<BasicCamera>(
        createCameraModel(CameraIntrinsics(500, 500, 320, 240, 0.1f), {640, 480}, false));
    auto helper = std::shared_ptr<BasicCameraHelper>(createCameraHelper(0, 4, radial));
    helper->camera = linear;
    calibration.componentHelpers[0] = helper;
    expectRefusal(453, [&] { globals().setSensor(new RealsenseD435Properties(), calibration, 0); });
}

TEST_F(GSGlobalsTest, FailedSelectionKeepsThePreviousSensorWhole)
{
    globals().initialise();
    HVCalibration good = radialCalibration();
    ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), good, 0));
    const auto properties = globals().sensorPropertiesPtr();
    const auto camera = globals().cameraPtr();
    const auto linear = globals().linearCameraPtr();

    HVCalibration empty;
    EXPECT_THROW(globals().setSensor(new CarmineLongRangeProperties(), empty, 0), GSInternalException);
    EXPECT_EQ(globals().sensorPropertiesPtr(), properties);
    EXPECT_EQ(globals().cameraPtr(), camera);
    EXPECT_EQ(globals().linearCameraPtr(), linear);
}

TEST_F(GSGlobalsTest, ShortRangeCarmineIsRecognisedFromItsDepthCorrections)
{
    struct Case {
        std::vector<float> referenceDepths;
        bool shortRange;
    };
    for (const Case& c : {Case{{}, false}, Case{{1200, 2499}, true}, Case{{1200, 2500}, false}}) {
        SCOPED_TRACE(c.referenceDepths.size());
        GSGlobals::destroyInstance();
        globals().initialise();
        HVCalibration calibration = linearCalibration();
        for (float depth : c.referenceDepths) {
            OldStyleDepthCorrection correction;
            correction.referenceDepth = depth;
            calibration.oldStyleCorrections.push_back(correction);
        }
        ASSERT_TRUE(globals().setSensor(new CarmineLongRangeProperties(), calibration, 0));
        const bool isShortRange =
            dynamic_cast<const CarmineShortRangeProperties*>(&globals().sensorProperties()) != nullptr;
        EXPECT_EQ(isShortRange, c.shortRange);
    }
}

TEST_F(GSGlobalsTest, FeaturesAreRequestedAndAvailable)
{
    EXPECT_EQ(globals().enabledFeatures(), (GSGlobals::FeatureSwitches{false, false, false, false}));
    globals().initialise();
    HVCalibration calibration = linearCalibration();
    const bool requested[4] = {true, false, true, true};
    globals().setRequestedFeatures(requested);
    EXPECT_FALSE(globals().isFeature1Requested());

    // The short-range Carmine allows float targets; without depth textures
    // feature 3 stays off.
    GpuCapabilities::instance().hasDepthTextures = false;
    ASSERT_TRUE(globals().setSensor(new CarmineShortRangeProperties(), calibration, 0));
    EXPECT_EQ(globals().enabledFeatures(), (GSGlobals::FeatureSwitches{true, false, true, false}));
    EXPECT_EQ(globals().sensorOptions().allowFloatTargets, 0);

    GpuCapabilities::instance().hasDepthTextures = true;
    globals().updateAvailableFeatures();
    EXPECT_EQ(globals().enabledFeatures(), (GSGlobals::FeatureSwitches{true, false, true, true}));
    EXPECT_EQ(globals().sensorOptions().allowFloatTargets, 1);
}

TEST_F(GSGlobalsTest, ThreadAllocatorsArePerThreadAndSlotModulo256)
{
    BufferAllocator* first = globals().threadBufferAllocator(0);
    EXPECT_EQ(globals().threadBufferAllocator(0), first);
    EXPECT_EQ(globals().threadBufferAllocator(256), first);
    EXPECT_EQ(globals().defaultBufferAllocator(), first);
    BufferAllocator* slotOne = globals().threadBufferAllocator(1);
    EXPECT_NE(slotOne, first);

    BufferAllocator* otherThreads = nullptr;
    std::thread([&] {
        otherThreads = globals().threadBufferAllocator(0);
        globals().releaseThreadBufferAllocators();
    }).join();
    EXPECT_NE(otherThreads, first);
    // The other thread's release left this thread's allocators alone.
    EXPECT_EQ(globals().threadBufferAllocator(0), first);
    EXPECT_EQ(globals().threadBufferAllocator(1), slotOne);
}

TEST_F(GSGlobalsTest, OnePoolPerOwnerThread)
{
    ThreadPool pool(2);
    globals().registerThreadPool(&pool);
    globals().registerThreadPool(&pool);
    EXPECT_EQ(globals().threadPool(), &pool);
    ThreadPool second(2);
    expectRefusal(315, [&] { globals().registerThreadPool(&second); });
    std::thread([&] { expectRefusal(303, [] { globals().threadPool(); }); }).join();
}

TEST_F(GSGlobalsTest, SingleThreadedModeCountsOne)
{
    globals().mNumWorkerThreads = 8;
    EXPECT_EQ(globals().workerThreadCount(), 8);
    EXPECT_EQ(globals().fusionThreadCount(), 2);
    globals().mSingleThreaded = true;
    EXPECT_EQ(globals().workerThreadCount(), 1);
    EXPECT_EQ(globals().fusionThreadCount(), 1);
    EXPECT_EQ(globals().configuredThreadCount(), 8);
}

TEST_F(GSGlobalsTest, InstanceAfterDestructionIsFreshAndLogsItsConstruction)
{
    globals().initialise();
    globals().setGravity(0.0f, -9.81f, 0.5f);
    GSGlobals::destroyInstance();
    testsupport::ProcessLogCapture capture;
    EXPECT_FALSE(globals().isInitialised());
    float x = 1, y = 1, z = 1;
    globals().gravity(x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_TRUE(capture.contains("Constructing GSGlobals."));
}

// Engine threads take the camera maps through the reference getters while the
// camera-driver set-up selects a sensor again. A selection must never rebuild
// a helper that readers may hold: the calibration's own helper stays as it
// is, and re-selecting a calibration publishes the same prepared helper again.
// Run under ThreadSanitizer and AddressSanitizer as well.
TEST_F(GSGlobalsTest, ReselectingSensorsLeavesPublishedMapsAlone)
{
    globals().initialise();
    HVCalibration first = linearCalibration();
    HVCalibration second = calibrationWith(CameraIntrinsics(500, 500, 319.5f, 239.5f));
    const CVD::Image<TooN::Vector<2, float>>& calibrationMap = first.componentHelpers[0]->unprojectionMap(0);
    const TooN::Vector<2, float>* const calibrationPixels = calibrationMap.data();

    ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), first, 0));
    const auto firstHelper = globals().cameraHelperPtr();
    EXPECT_NE(firstHelper, first.componentHelpers[0]) << "the selection's maps live on a helper of its own";
    ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), first, 0));
    EXPECT_EQ(globals().cameraHelperPtr(), firstHelper) << "selecting the same calibration reuses its helper";

    // Pixel (0, 0) of level 0 is -(c + 0.5 - 0.5) / f for either calibration.
    const float firstCorner = -319.5f / 525.0f;
    const float secondCorner = -319.5f / 500.0f;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrongValues{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto& map = globals().cameraHelper().unprojectionMap(0);
            const auto& linearMap = globals().linearCameraHelper().unprojectionMap(1);
            float sum = 0.0f;
            const TooN::Vector<2, float>* row = map.data();
            for (int x = 0; x < map.size().x; ++x)
                sum += row[x][0];
            const float corner = map.data()[0][0];
            if (corner != firstCorner && corner != secondCorner)
                ++wrongValues;
            if (!(sum < 0.0f || sum >= 0.0f) || linearMap.size().x != 320)
                ++wrongValues;
            ++reads;
        }
    });
    for (int round = 0; round < 60; ++round) {
        HVCalibration& chosen = (round % 3 == 1) ? second : first; // first, second, first, first, second, ...
        ASSERT_TRUE(globals().setSensor(new RealsenseD435Properties(), chosen, 0));
        while (reads.load() < round)
            std::this_thread::yield();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(wrongValues.load(), 0);
    EXPECT_EQ(globals().cameraHelperPtr(), firstHelper);
    EXPECT_EQ(first.componentHelpers[0]->unprojectionMap(0).data(), calibrationPixels)
        << "the calibration's own helper was rebuilt";
}

// Programs are dropped on any thread (the render thread among them) while
// others queue theirs; the thread checker watches the queue.
TEST_F(GSGlobalsTest, ShaderProgramsAreQueuedFromManyThreadsAtOnce)
{
    const std::size_t before = globals().queuedShaderProgramCount();
    std::vector<std::thread> droppers;
    for (unsigned t = 0; t < 4; ++t)
        droppers.emplace_back([] {
            for (unsigned i = 0; i < 100; ++i)
                globals().queueShaderProgramDeletion(0, 0, 0);
        });
    for (std::thread& dropper : droppers)
        dropper.join();
    EXPECT_EQ(globals().queuedShaderProgramCount(), before + 400);
}
