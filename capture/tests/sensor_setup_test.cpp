/*
 * Checks how the set-up functions join a driver, a calibration and a processing pipeline into a
 * SensorCapture, and that a failed set-up leaves the capture without them. The fixture installs a
 * calibration loader that records each request and builds a calibration from the requested colour
 * camera, while most tests install a driver factory returning a fake or scripted driver. Both
 * hooks outlive a single test, so TearDown clears them along with the engine globals. One test
 * goes on to stream frames and compares them pixel by pixel with depth it reduces itself.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "capture/SensorSetUp.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "drivers/CameraDriverExceptions.h"
#include "drivers/openni2/OpenNI2CameraDriver.h"
#include "drivers/openni2/tests/ScriptedOni.h"
#include "imaging/HalfSampling.h"
#include "sensors/OtherSensorProperties.h"
#include "sensors/PrimesenseProperties.h"
#include "sensors/RealsenseProperties.h"
#include "testsupport/LogReader.h"
#include "testsupport/synthetic/SyntheticSequence.h"

using namespace capture_test;

namespace {

// The scripted OpenNI2 device, showing the frames of a synthetic sequence:
// the frame whose device time is 33333 (k + 1) microseconds is frame k.
class SequenceOni : public ScriptedOni {
public:
    // Both lists need the same length and at least one image, because one index, wrapped by the
    // number of depth images, is used for both.
    SequenceOni(std::vector<CVD::Image<unsigned short>> depth, std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colour)
        : depth_(std::move(depth)), colour_(std::move(colour))
    {
    }

    // The scripted base class makes the frame with its timestamp, type and buffer; only the pixels
    // are replaced here, so timing and stream handling stay those of the script.
    OniStatus streamReadFrame(OniStreamHandle stream, OniFrame** frame) override
    {
        const OniStatus status = ScriptedOni::streamReadFrame(stream, frame);
        OniFrame& made = **frame;
        // Time 33333 gives frame 0 and 66666 gives frame 1. With 12 frames, time 433329 gives 12,
        // which wraps back to frame 0.
        const std::size_t k = std::size_t(made.timestamp / 33333 - 1) % depth_.size();
        auto* bytes = static_cast<std::uint8_t*>(made.data);
        if (made.sensorType == ONI_SENSOR_DEPTH) {
            // The frame decides how many bytes are copied, so a depth image must be at least as
            // large as the stream's mode.
            std::memcpy(bytes, depth_[k].data(), std::size_t(made.dataSize));
        } else {
            const CVD::Image<CVD::Rgb<unsigned char>>& rgb = colour_[k];
            // Two bytes per pixel, so half the byte count is the number of pixels. The luma
            // weights green twice: (100, 200, 40) gives (100 + 400 + 40) >> 2 = 135. The sum is
            // formed as int and cannot overflow a byte, and a chroma of 128 is neutral grey.
            for (int i = 0; i < made.dataSize / 2; ++i) {
                const CVD::Rgb<unsigned char> p = rgb.data()[i];
                bytes[2 * i] = std::uint8_t((p.red + 2 * p.green + p.blue) >> 2); // luma
                bytes[2 * i + 1] = 128;                                            // chroma
            }
        }
        return status;
    }

    // Wraps like streamReadFrame, so an index taken from a timestamp finds the image the device
    // showed even after the sequence has started again.
    const CVD::Image<unsigned short>& depthFrame(std::size_t k) const { return depth_[k % depth_.size()]; }

private:
    std::vector<CVD::Image<unsigned short>> depth_;
    std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colour_;
};

// Uses the request's colour camera only, which must therefore be present. The intrinsics are
// stored both in the component and in its camera helper, and the two have to describe the same
// camera.
std::shared_ptr<HVCalibration> calibrationFromRequest(const SensorCalibrationRequest& request)
{
    const cameraDrivers::CalibrationParameters& c = *request.colour;
    auto calibration = std::make_shared<HVCalibration>();
    calibration->components[0].width = c.width;
    calibration->components[0].height = c.height;
    calibration->components[0].intrinsics = {c.fx, c.fy, c.cx, c.cy};
    calibration->componentHelpers[0] =
        createCameraWithHelper(CameraIntrinsics(c.fx, c.fy, c.cx, c.cy), CVD::ImageRef(c.width, c.height), true);
    calibration->sensorUid = request.sensorUid;
    return calibration;
}

// Requests pile up in call order over a whole test, so tests look at the last one or at the count.
// adjustCalibration is looked up when the loader runs, which lets a test change it between two
// set-ups.
struct SetUpFixture : ::testing::Test {
    std::vector<SensorCalibrationRequest> requests;
    // Runs on the finished calibration before the set-up receives it; it may also throw to play a
    // loader that fails.
    std::function<void(HVCalibration&)> adjustCalibration;

    void SetUp() override
    {
        GSGlobals::destroyInstance();
        GpuCapabilities::instance().probed = true;
        GpuCapabilities::instance().hasDepthTextures = true;
        GSGlobals::instance().initialise();
        GSGlobals::instance().mNumWorkerThreads = 4;
        SensorSetUpHooks::setCalibrationLoader([this](const SensorCalibrationRequest& request) {
            // Recorded before anything can throw, so a request counts even when adjustCalibration
            // fails it.
            requests.push_back(request);
            auto calibration = calibrationFromRequest(request);
            if (adjustCalibration)
                adjustCalibration(*calibration);
            return calibration;
        });
    }
    void TearDown() override
    {
        // The loader holds a pointer to this fixture, and driver factories hold references to
        // locals of the test, so neither may stay installed once the test is over.
        SensorSetUpHooks::setCalibrationLoader(nullptr);
        SensorSetUpHooks::setDriverFactory(nullptr);
        GSGlobals::destroyInstance();
    }
    static cameraDrivers::PrimesenseParams primeSenseParams()
    {
        cameraDrivers::PrimesenseParams params;
        params.registrationMode = 0;
        params.colorSize = {640, 480};
        params.depthSize = {640, 480};
        // With the filter off, the corrected depth is the plain half-sampled raw depth, which a
        // test can compute for itself.
        params.streams.filterDepth = false;
        return params;
    }
};

} // namespace

TEST_F(SetUpFixture, SyntheticSequenceThroughTheOpenNI2Driver)
{
    synthetic::SyntheticSequenceOptions options;
    options.frames = 12;
    options.threads = 2;
    synthetic::SyntheticRenderer renderer(options);
    std::vector<CVD::Image<unsigned short>> depth;
    std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colour;
    for (int k = 0; k < options.frames; ++k) {
        depth.push_back(renderer.depthFrame(k));
        colour.push_back(renderer.colourFrame(k));
    }
    // The context refers to this device and the factory refers to the context, so both are
    // declared outside the block that holds the capture and outlive the driver.
    SequenceOni oni(depth, colour);
    oni.productId = 0x0609; // PRIMESENSE_CARMINE_109
    cameraDrivers::OpenNI2CameraDriver::Context context(oni, "");
    SensorSetUpHooks::setDriverFactory([&context](const std::string& name,
                                                  const cameraDrivers::CameraDriverParamsBase& params) {
        EXPECT_EQ(name, "OpenNI2");
        // The cast to a reference throws if the set-up passes on parameters of another family, so
        // a mix-up fails the test here.
        return boost::make_shared<cameraDrivers::OpenNI2CameraDriver>(
            dynamic_cast<const cameraDrivers::PrimesenseParams&>(params), nullptr, &context);
    });

    ThreadPool pool(4);
    {
        // The capture is destroyed at the end of this block, which lets the count of open devices
        // be read after its teardown.
        SensorCapture capture;
        setUpOpenNI2Driver(capture, primeSenseParams());
        ASSERT_TRUE(capture.driver && capture.pipeline);
        ASSERT_EQ(requests.size(), 1u);
        // Uid 1 is what openNI2SensorUidForModel gives for the Carmine 109 selected by the product
        // id above.
        EXPECT_EQ(requests[0].sensorUid, 1);
        EXPECT_EQ(requests[0].colour->fx, 535.0f) << "the PrimeSense default intrinsics";
        EXPECT_EQ(requests[0].primaryIr, nullptr);
        EXPECT_EQ(GSGlobals::instance().sensorProperties().sensorUid(), kSensorCarmine109);
        EXPECT_TRUE(dynamic_cast<CarminePostGrabProcessor*>(capture.pipeline->processor().get()));
        EXPECT_EQ(capture.cameraImageSize(), CVD::ImageRef(640, 480));

        ASSERT_TRUE(capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()));
        const int clamp = GSGlobals::instance().sensorProperties().maxFusedDepthMm();
        // The comparison below is exact, so these values have to equal the ones the processor
        // reduces depth with; a change there must be repeated here.
        const CVD::ClampedDiscontinuityParams params{1000.0f, 0.01f, 25.0f, 90.0f};
        int clampedPixels = 0;
        // Thirty fetches outrun the 12 rendered images, so the wrap-around of the sequence is
        // covered too.
        for (int i = 0; i < 30; ++i) {
            CapturedFrame frame;
            capture.fetchFrame(pool, frame);
            capture.startCapture(pool);
            ASSERT_TRUE(frame.mErrorText.empty()) << frame.mErrorText;
            ASSERT_EQ(frame.depth().size(), CVD::ImageRef(320, 240));
            ASSERT_EQ(frame.mRgbd->mColor.size(), CVD::ImageRef(320, 240));
            // The image is identified by the frame's device time and not by the loop counter, so a
            // dropped frame does not upset the comparison.
            const std::size_t k = std::size_t(frame.mRawFrame->depthTimeUs / 33333 - 1);
            const CVD::Image<unsigned short>& raw = oni.depthFrame(k);
            CVD::Image<unsigned short> expected(CVD::ImageRef(320, 240));
            CVD::halfSampleDiscontinuityClamped(raw, params, 0, expected, CVD::ImageRef(0, 0), 1, nullptr);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const CVD::ImageRef p(x, y);
                    ASSERT_EQ(frame.correctedDepth()[p], expected[p]) << "frame " << k << " at " << x << "," << y;
                    // correctedDepth() keeps the far values, while depth() sets those beyond the
                    // clamp to zero. A value equal to the clamp is kept.
                    const unsigned short clamped = expected[p] > clamp ? 0 : expected[p];
                    ASSERT_EQ(frame.depth()[p], clamped);
                    clampedPixels += expected[p] > clamp;
                }
        }
        EXPECT_GT(clampedPixels, 0) << "the scene reaches beyond the clamp";
        capture.stop();
    }
    EXPECT_EQ(oni.openDevices, 0) << "teardown disconnected the device";
}

TEST_F(SetUpFixture, OpenNI2ModelsAndStreamSelection)
{
    struct Model {
        const char* name;
        int sensorUid;
    };
    // The last name has a dotted 1.09 and a lower-case xtion, and it still belongs to uid 0.
    for (const Model& m : {Model{"ASUS_XTION_PRIMESENSE", 0}, Model{"PRIMESENSE_CARMINE_108", 0},
                           Model{"PRIMESENSE_CARMINE_109", 1}, Model{"Carmine_1.09 xtion", 0}})
        EXPECT_EQ(openNI2SensorUidForModel(m.name), m.sensorUid) << m.name;
    // FAIL() is reached only when nothing is thrown, and an exception of another type passes the
    // handler and fails the test as well.
    try {
        openNI2SensorUidForModel("OpenNI2");
        FAIL() << "an unknown model";
    } catch (const GSUserException& e) {
        EXPECT_STREQ(e.what(), "Unknown or unsupported OpenNI sensor!");
    }

    // Streams the OpenNI2 sensors cannot track with fail before any
    // calibration is asked for, and leave the capture empty.
    auto driver = boost::make_shared<FakeDriver>();
    SensorSetUpHooks::setDriverFactory(
        [&driver](const std::string&, const cameraDrivers::CameraDriverParamsBase&) { return driver; });
    // Each entry changes one stream setting of parameters that are otherwise accepted, as the last
    // set-up of this test shows, so the refusal can be put down to that setting.
    const std::vector<std::function<void(cameraDrivers::StreamSelection&)>> refused = {
        [](cameraDrivers::StreamSelection& s) { s.trackingColorStream = 4; },
        [](cameraDrivers::StreamSelection& s) { s.secondVisibleEnabled = true; },
        [](cameraDrivers::StreamSelection& s) { s.primaryIrEnabled = true; },
    };
    for (const auto& change : refused) {
        cameraDrivers::PrimesenseParams params = primeSenseParams();
        change(params.streams);
        SensorCapture capture;
        EXPECT_THROW(setUpOpenNI2Driver(capture, params), GSInternalException);
        EXPECT_FALSE(capture.driver);
        EXPECT_FALSE(capture.pipeline);
    }
    EXPECT_TRUE(requests.empty());

    driver->modelName = "SOMETHING_ELSE";
    // One capture serves both set-ups: after the unknown model has failed, the same object must
    // still accept a known one.
    SensorCapture capture;
    EXPECT_THROW(setUpOpenNI2Driver(capture, primeSenseParams()), GSUserException);
    driver->modelName = "ASUS_XTION_PRIMESENSE";
    setUpOpenNI2Driver(capture, primeSenseParams());
    // The Xtion has uid 0 like the Carmine 108 and so gets that model's properties.
    EXPECT_EQ(GSGlobals::instance().sensorProperties().sensorUid(), kSensorCarmine108);
}

TEST_F(SetUpFixture, BaselineWarningAndBorderFractions)
{
    auto driver = boost::make_shared<FakeDriver>();
    SensorSetUpHooks::setDriverFactory(
        [&driver](const std::string&, const cameraDrivers::CameraDriverParamsBase&) { return driver; });
    // Two correction records with different baselines go in, yet a single warning line is expected
    // from the set-up.
    adjustCalibration = [](HVCalibration& calibration) {
        calibration.oldStyleCorrections.resize(2);
        calibration.oldStyleCorrections[0].baseline = 48.2f;
        calibration.oldStyleCorrections[1].baseline = 52.0f;
    };
    // Capturing has to begin before the set-up, since the warning is written while it runs.
    testsupport::ProcessLogCapture log;
    SensorCapture capture;
    setUpOpenNI2Driver(capture, primeSenseParams());
    int warnings = 0;
    for (const std::string& line : log.texts())
        warnings += line.find("WARNING: Non-standard baseline in PS depth calibration!") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // The fractions are filled in by the set-up itself: the loader in this fixture does not touch
    // them.
    EXPECT_FLOAT_EQ(capture.pipeline->calibration()->depthBorderCornerFraction, 0.11f);
    EXPECT_FLOAT_EQ(capture.pipeline->calibration()->depthBorderBandFraction, 0.062f);

    // A negative override leaves the corner to the sensor model, while zero or more replaces it,
    // so 0 is a real value and not a way to say unset. The override does not reach the band: with
    // 0.3 the corner becomes 0.3 and the band keeps the model's 0.062. The model is held by
    // reference, so the property objects must outlive the cases.
    struct Case {
        float override;
        const SensorProperties& model;
        float corner;
        float band;
    };
    const CarmineShortRangeProperties primeSense;
    const RealsenseD400Properties d400;
    const IntelR200Properties r200;
    for (const Case& c : {Case{-1.0f, d400, 0.085f, 0.5f}, Case{0.0f, primeSense, 0.0f, 0.062f},
                          Case{0.3f, primeSense, 0.3f, 0.062f}, Case{-1.0f, r200, 0.5f, 0.5f}}) {
        // None of the models used here sets 0.5, so a fraction still at 0.5 was left alone. The
        // D400 replaces only the corner, and the R200 neither of the two.
        HVCalibration calibration;
        calibration.depthBorderCornerFraction = 0.5f;
        calibration.depthBorderBandFraction = 0.5f;
        cameraDrivers::StreamSelection streams;
        streams.borderCornerOverride = c.override;
        applyBorderFractions(calibration, c.model, streams);
        EXPECT_FLOAT_EQ(calibration.depthBorderCornerFraction, c.corner) << c.model.displayName();
        EXPECT_FLOAT_EQ(calibration.depthBorderBandFraction, c.band) << c.model.displayName();
    }
}

TEST_F(SetUpFixture, MissingDriversAndUnsupportedFamiliesLeaveNoSensor)
{
    // No driver factory is installed at this point, so the set-ups look for a real driver. A
    // family without one fails with NoKnownCameraDriver, whereas the families below are refused
    // with an internal exception.
    SensorCapture capture;
    EXPECT_THROW(setUpDatasetDriver(capture, cameraDrivers::DatasetDriverParams()),
                 cameraDrivers::exceptions::NoKnownCameraDriver);
    EXPECT_THROW(setUpStructureCoreDriver(capture, cameraDrivers::StructureCoreParams()),
                 cameraDrivers::exceptions::NoKnownCameraDriver);
    EXPECT_FALSE(capture.driver);
    EXPECT_THROW(setUpMantisVisionF5Driver(capture, cameraDrivers::MantisVision_F5Params()), GSInternalException);
    EXPECT_THROW(setUpMantisVisionF6Driver(capture, cameraDrivers::MantisVision_F6Params()), GSInternalException);
    EXPECT_THROW(setUpMantisVisionPocketCamDriver(capture, cameraDrivers::MantisVision_PocketCamParams()),
                 GSInternalException);
    EXPECT_THROW(setUpTangoDriver(capture, cameraDrivers::TangoParams()), GSInternalException);
    EXPECT_FALSE(capture.driver);
    EXPECT_FALSE(capture.pipeline);

    // Without a replaced loader the calibration is built from the driver's
    // cameras and the calibration file; a file that cannot be read leaves the
    // driver's cameras.
    SensorSetUpHooks::setCalibrationLoader(nullptr);
    auto driver = boost::make_shared<FakeDriver>();
    SensorSetUpHooks::setDriverFactory(
        [&driver](const std::string&, const cameraDrivers::CameraDriverParamsBase&) { return driver; });
    cameraDrivers::PrimesenseParams params = primeSenseParams();
    params.calibrationFilePath = "/nonexistent/calibration.cal";
    setUpOpenNI2Driver(capture, params);
    ASSERT_TRUE(capture.pipeline);
    // The width comes from the fake driver's colour camera, as the calibration path leads to no
    // file.
    EXPECT_EQ(capture.pipeline->calibration()->components[0].width, 640);
    EXPECT_EQ(capture.pipeline->calibration()->sensorUid, 1);
}

TEST_F(SetUpFixture, DatasetSensorsAndTheirColourIntrinsics)
{
    // The factory hands out this same driver for each set-up, so changing its fields between calls
    // is how the test moves from one dataset sensor to the next.
    auto driver = boost::make_shared<FakeDriver>();
    SensorSetUpHooks::setDriverFactory(
        [&driver](const std::string& name, const cameraDrivers::CameraDriverParamsBase& params) {
            EXPECT_EQ(name, "DatasetDriver");
            EXPECT_TRUE(dynamic_cast<const cameraDrivers::DatasetDriverParams*>(&params));
            return driver;
        });
    SensorCapture capture;
    driver->sensorUid = -1;
    try {
        setUpDatasetDriver(capture, cameraDrivers::DatasetDriverParams());
        FAIL() << "an unknown dataset sensor";
    } catch (const GSUserException& e) {
        EXPECT_STREQ(e.what(), "Dataset captured with unknown sensor!");
    }

    driver->colour = defaultPrimeSenseColorIntrinsics();
    // A zero focal length makes the record unusable. The size is altered too, to show that the
    // whole record is replaced: the request must carry 640, not 320.
    driver->colour.fx = 0;
    driver->colour.width = 320;
    driver->colour.height = 240;
    driver->sensorUid = 2;
    setUpDatasetDriver(capture, cameraDrivers::DatasetDriverParams());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().colour->fx, 535.0f) << "an unusable PrimeSense record gets the defaults";
    EXPECT_EQ(requests.back().colour->width, 640);

    driver->colour.fx = 0;
    driver->sensorUid = 16;
    driver->colour.fx = 500.0f;
    // For sensor 16 a negative principal point does not bring in the defaults; the record goes on
    // to the loader with its focal length of 500 and width of 320.
    driver->colour.cx = -3.0f; // unusable as well
    driver->sensorUid = 16;
    setUpDatasetDriver(capture, cameraDrivers::DatasetDriverParams());
    EXPECT_EQ(requests.back().colour->fx, 500.0f) << "other sensors keep what they report";
    EXPECT_EQ(requests.back().colour->width, 320);
    EXPECT_TRUE(capture.pipeline);

    // The loader now fails after the driver has been made. The capture also still holds the
    // pipeline of the set-up before, so finding both empty shows that the old sensor was let go as
    // well as the new one.
    adjustCalibration = [](HVCalibration&) { throw GSInternalException("calibration file for another sensor"); };
    EXPECT_THROW(setUpDatasetDriver(capture, cameraDrivers::DatasetDriverParams()), GSInternalException);
    EXPECT_FALSE(capture.pipeline) << "a failed set-up leaves nothing behind";
    EXPECT_FALSE(capture.driver);
}
