#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

#include "capture/SensorSetUp.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "drivers/CameraDriverRegistry.h"
#include "platform/AprilTags.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "testsupport/synthetic/SyntheticTags.h"

using namespace capture_test;

namespace {

// The engine's globals as a RealSense set-up finds them at start.
void initialiseGlobalsForRealsense()
{
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    GSGlobals::destroyInstance();
    GpuCapabilities::instance().probed = true;
    GpuCapabilities::instance().hasDepthTextures = true;
    GSGlobals::instance().initialise();
    GSGlobals::instance().mNumWorkerThreads = 4;
}

cameraDrivers::RealsenseParams playbackParams()
{
    cameraDrivers::RealsenseParams params;
    params.streams.filterDepth = false;
    params.colorSize = {1280, 720};
    params.depthSize = {848, 480};
    return params;
}

// A studio sequence in the playback camera's default streams.
void generatePlaybackStudio(const std::filesystem::path& folder, int frames, std::uint64_t seed)
{
    synthetic::SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
    options.scene = synthetic::SceneKind::Studio;
    options.frames = frames;
    options.seed = seed;
    options.threads = 2;
    synthetic::generateSyntheticSequence(folder, options);
}

// Where a depth pixel (u, v) of depth d, registered into the playback
// camera's colour camera at output size `out`, lies in the raw depth image.
// The sequence's colour camera (f 910 at 1280 x 720) sits 15 mm to the left
// of its depth camera (f 425 at 848 x 480).
CVD::ImageRef rawDepthPixelOf(CVD::ImageRef out, int u, int v, double d)
{
    const double s = out.x / 1280.0;
    const double f = 910.0 * s;
    const double x = (u - (640.0 * s - 0.5)) / f * d + 15.0;
    const double y = (v - (360.0 * s - 0.5)) / f * d;
    return CVD::ImageRef(int(425.0 * x / d + 423.5 + 0.5), int(425.0 * y / d + 239.5 + 0.5));
}

} // namespace

// The set-up makes per-frame metadata available before the driver connects.
// Here the metadata program cannot be started (none lies beside the test):
// that is logged and the camera connects all the same.
TEST(RealsenseSetUp, FrameMetadataIsEnabledBeforeTheConnectAndItsFailureDoesNotStopIt)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    initialiseGlobalsForRealsense();
    testsupport::ProcessLogCapture log;
    bool enabledBeforeSetUp = true;
    bool enabledWhenConnecting = false;
    SensorCapture capture;
    setUpRealsenseDriver(capture, playbackParams(), nullptr, [&](std::int32_t stage) {
        if (stage == 0)
            enabledBeforeSetUp = log.contains("Enabling per-frame metadata");
        if (stage == 1 && !enabledWhenConnecting)
            enabledWhenConnecting = log.contains("DONE!");
    });
    EXPECT_FALSE(enabledBeforeSetUp);
    EXPECT_TRUE(enabledWhenConnecting) << "the metadata program ran to its end before the connect";
    EXPECT_TRUE(log.contains("Frame metadata: cannot start "));
    ASSERT_TRUE(capture.driver && capture.pipeline);
    EXPECT_GT(capture.driver->sensorUID(), 0);
}

// The playback camera reached through the registry, set up the way a
// RealSense camera is.
TEST(RealsenseSetUp, PlaybackCameraReportsItsStagesAndDeliversToThePipeline)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    initialiseGlobalsForRealsense();
    cameraDrivers::RealsenseParams params = playbackParams();
    std::vector<std::int32_t> stages;
    ThreadPool pool(4);
    {
        SensorCapture capture;
        setUpRealsenseDriver(capture, params, nullptr, [&stages](std::int32_t stage) { stages.push_back(stage); });
        // The set-up's own stages in order; the driver adds 1 and 2 while it connects.
        std::vector<std::int32_t> ownStages;
        for (std::int32_t stage : stages)
            if (stage == 0 || stage == 3 || stage == 4)
                ownStages.push_back(stage);
        EXPECT_EQ(ownStages, (std::vector<std::int32_t>{0, 3, 4}));
        EXPECT_EQ(stages.front(), 0);
        EXPECT_EQ(stages.back(), 4);
        ASSERT_TRUE(capture.driver && capture.pipeline);
        const int sensorUid = capture.driver->sensorUID();
        EXPECT_TRUE(sensorUid == 16 || sensorUid == 23) << sensorUid;
        EXPECT_EQ(int(GSGlobals::instance().sensorProperties().sensorUid()), sensorUid);
        EXPECT_TRUE(dynamic_cast<RealsensePostGrabProcessor*>(capture.pipeline->processor().get()));

        const std::size_t before = stages.size();
        ASSERT_TRUE(capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()));
        ASSERT_GT(stages.size(), before);
        EXPECT_EQ(stages[before], 5) << "reported before the driver starts streaming";
        // Raw frames go through the RealSense post-grab processing: depth
        // registered into the colour camera at half the calibration size (the
        // calibration keeps the colour camera at twice its reference size).
        // Every registered depth, carried back into the depth camera, meets
        // the raw depth there.
        CapturedFrame frame;
        capture.fetchFrame(pool, frame);
        ASSERT_TRUE(frame.mRgbd && frame.mRawFrame);
        const cameraDrivers::RGBDImage& rgbd = *frame.mRgbd;
        const CVD::ImageRef out = targetSizeFromCalibration(*capture.pipeline->calibration(), 2);
        EXPECT_EQ(out.x * 720, out.y * 1280);
        EXPECT_EQ(rgbd.mColor.size(), out);
        ASSERT_EQ(rgbd.mDepth.size(), out);
        EXPECT_TRUE(rgbd.mMetadata.mDepthRegistered);
        const cameraDrivers::RawDriverFrame& raw = *frame.mRawFrame;
        ASSERT_EQ(raw.depthSize, CVD::ImageRef(848, 480));
        const auto* rawDepth = reinterpret_cast<const unsigned short*>(raw.depthData.data());
        int covered = 0;
        int agreeing = 0;
        for (int v = 0; v < out.y; v += 2) {
            for (int u = 0; u < out.x; u += 2) {
                const double d = rgbd.mDepth[CVD::ImageRef(u, v)];
                if (d == 0)
                    continue;
                ++covered;
                const CVD::ImageRef at = rawDepthPixelOf(out, u, v, d);
                const int ud = at.x, vd = at.y;
                if (ud < 0 || vd < 0 || ud >= 848 || vd >= 480)
                    continue;
                const double measured = rawDepth[vd * 848 + ud];
                agreeing += measured > 0 && std::abs(measured - d) <= 0.02 * d;
            }
        }
        EXPECT_GT(covered, out.x * out.y / 4 / 2);
        EXPECT_GT(agreeing, covered * 9 / 10) << covered;
        capture.stop();
    }
    GSGlobals::destroyInstance();
}

// A tag in view of the playback camera is found in the high-resolution
// colour image: the camera's own colour model needs no remapping, so the
// frame carries the plain scaling from the depth geometry to the colour
// image, and the full-size image registers through it.
TEST(RealsenseSetUp, PlaybackHighResolutionColourIsRegisteredAndShowsItsTag)
{
    testsupport::TempDir temp;
    const std::filesystem::path folder(temp.path());
    generatePlaybackStudio(folder / "plain", 3, 1);
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    const int tagId = 17;
    // 8 cells of 20 pixels: 160 pixels wide in the 1280-pixel colour image.
    const TooN::Vector<2, float> centre =
        synthetic::copySequenceWithTag36(folder / "plain", folder / "tagged", family.codes[tagId],
                                         CVD::ImageRef(500, 260), 20);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", (folder / "tagged").c_str(), 1), 0);
    initialiseGlobalsForRealsense();
    cameraDrivers::RealsenseParams params = playbackParams();
    ThreadPool pool(4);
    {
        SensorCapture capture;
        setUpRealsenseDriver(capture, params, nullptr, [](std::int32_t) {});
        ASSERT_TRUE(capture.driver && capture.pipeline);
        ASSERT_TRUE(capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()));
        CapturedFrame frame;
        capture.fetchFrame(pool, frame);
        ASSERT_TRUE(frame.hasHighResColour());
        EXPECT_TRUE(frame.highResRegistrationUsable());
        CVD::Image<unsigned short> grey;
        ASSERT_NO_THROW(ASSERT_TRUE(frame.getHighResGreyImage(grey, 1, &pool)));
        capture.stop();

        CVD::Image<unsigned char> bytes(grey.size());
        for (int y = 0; y < grey.size().y; ++y)
            for (int x = 0; x < grey.size().x; ++x)
                bytes[CVD::ImageRef(x, y)] = static_cast<unsigned char>(grey[CVD::ImageRef(x, y)] & 0xFF);
        AprilTags::TagDetector detector(family);
        AprilTags::GreyImageView view;
        view.pixels = bytes.data();
        view.width = bytes.size().x;
        view.height = bytes.size().y;
        view.stride = bytes.stride();
        const std::vector<AprilTags::TagDetection> found = detector.extractTags(view);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, tagId);
        // The registered image has the colour image's aspect and about its
        // pixel count here, so the tag sits where it was drawn, scaled.
        const float scale = float(grey.size().x) / 1280.0f;
        EXPECT_NEAR(found[0].cxy.first, (centre[0] + 0.5f) * scale - 0.5f, 2.0f);
        EXPECT_NEAR(found[0].cxy.second, (centre[1] + 0.5f) * scale - 0.5f, 2.0f);
    }
    GSGlobals::destroyInstance();
}

// The RealSense family's depth filter runs on what the playback camera
// delivers: a region of the raw depth emptied but for one pixel in every
// 8 x 8 cell keeps those islands unfiltered and loses every one of them
// filtered, while the measured surface around it stays.
TEST(RealsenseSetUp, PlaybackDepthLosesItsSparseIslandsWhenFiltered)
{
    testsupport::TempDir temp;
    const std::filesystem::path folder(temp.path());
    generatePlaybackStudio(folder / "plain", 2, 7);
    const CVD::ImageRef regionFrom(300, 150), regionTo(560, 350);
    const auto inRegion = [&](CVD::ImageRef p, int margin) {
        return p.x >= regionFrom.x + margin && p.x < regionTo.x - margin && p.y >= regionFrom.y + margin &&
               p.y < regionTo.y - margin;
    };
    const playback::RgbdSequenceFolder plain = playback::readRgbdSequence(folder / "plain");
    playback::SequenceWriteOptions copyOptions;
    copyOptions.compression = synthetic::kTestSequenceCompression;
    playback::writeRgbdSequence(
        folder / "islands", plain, [&](std::size_t i) { return plain.loadColour(i); },
        [&](std::size_t i) {
            CVD::Image<unsigned short> depth = plain.loadDepth(i);
            for (int y = regionFrom.y; y < regionTo.y; ++y)
                for (int x = regionFrom.x; x < regionTo.x; ++x)
                    if (x % 8 != 0 || y % 8 != 0)
                        depth[CVD::ImageRef(x, y)] = 0;
            return depth;
        },
        copyOptions);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", (folder / "islands").c_str(), 1), 0);

    struct Counts {
        int islands = 0;      // registered depth inside the emptied region
        int surface = 0;      // registered depth well away from it
    };
    const auto capturedCounts = [&](bool filterDepth) {
        initialiseGlobalsForRealsense();
        cameraDrivers::RealsenseParams params = playbackParams();
        params.streams.filterDepth = filterDepth;
        ThreadPool pool(4);
        Counts counts;
        {
            SensorCapture capture;
            setUpRealsenseDriver(capture, params, nullptr, [](std::int32_t) {});
            EXPECT_GT(GSGlobals::instance().sensorProperties().multiScaleFilterValue(), 0.0f);
            if (!capture.driver || !capture.pipeline || !capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()))
                return counts;
            CapturedFrame frame;
            capture.fetchFrame(pool, frame);
            capture.stop();
            if (!frame.mRgbd)
                return counts;
            const CVD::BasicImage<unsigned short>& depth = frame.mRgbd->mDepth;
            for (int v = 0; v < depth.size().y; ++v)
                for (int u = 0; u < depth.size().x; ++u) {
                    const double d = depth[CVD::ImageRef(u, v)];
                    if (d == 0)
                        continue;
                    const CVD::ImageRef raw = rawDepthPixelOf(depth.size(), u, v, d);
                    counts.islands += inRegion(raw, 8);
                    counts.surface += !inRegion(raw, -48);
                }
        }
        GSGlobals::destroyInstance();
        return counts;
    };
    const Counts unfiltered = capturedCounts(false);
    const Counts filtered = capturedCounts(true);
    EXPECT_GT(unfiltered.islands, 200) << "the islands reach the registered depth";
    EXPECT_EQ(filtered.islands, 0);
    EXPECT_GT(filtered.surface, unfiltered.surface * 99 / 100) << unfiltered.surface;
}
