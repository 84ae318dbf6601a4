#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "drivers/CameraDriverRegistry.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "drivers/realsense/LibrealsenseDriver.h"
#include "testsupport/TempDir.h"

using namespace cameraDrivers;

namespace {

const char* kSequence = ORBEX_DEFAULT_SEQUENCE_DIR;

RealsenseParams playbackParams()
{
    RealsenseParams params;
    params.colorSize = {1280, 720};
    params.depthSize = {848, 480};
    params.streams.colorEnabled = true;
    params.streams.depthEnabled = true;
    params.frameRate = 30;
    return params;
}

std::int64_t toUs(double seconds) { return std::int64_t(seconds * 1000.0 * 1000.0 + 0.5); }

// Checks each raw frame against the sequence's frame with the same time
// stamp: pixels byte for byte.
struct SequenceIndex {
    explicit SequenceIndex(const std::string& folder) : sequence(playback::readRgbdSequence(folder))
    {
        for (std::size_t i = 0; i < sequence.colourFrames.size(); ++i)
            colourByTime[toUs(sequence.colourFrames[i].timestamp)] = i;
        for (std::size_t i = 0; i < sequence.depthFrames.size(); ++i)
            depthByTime[toUs(sequence.depthFrames[i].timestamp)] = i;
    }

    void expectSame(const RawDriverFrame& frame) const
    {
        const auto colour = colourByTime.find(frame.colorTimeUs);
        ASSERT_NE(colour, colourByTime.end()) << frame.colorTimeUs;
        const auto depth = depthByTime.find(frame.depthTimeUs);
        ASSERT_NE(depth, depthByTime.end()) << frame.depthTimeUs;
        const auto colourImage = sequence.loadColour(colour->second);
        const auto depthImage = sequence.loadDepth(depth->second);
        ASSERT_EQ(frame.colorData.size(), std::size_t(colourImage.size().x) * colourImage.size().y * 3);
        EXPECT_EQ(std::memcmp(frame.colorData.data(), colourImage.data(), frame.colorData.size()), 0)
            << "colour at " << frame.colorTimeUs << " in " << sequence.folder;
        ASSERT_EQ(frame.depthData.size(), std::size_t(depthImage.size().x) * depthImage.size().y * 2);
        EXPECT_EQ(std::memcmp(frame.depthData.data(), depthImage.data(), frame.depthData.size()), 0)
            << "depth at " << frame.depthTimeUs << " in " << sequence.folder;
    }

    playback::RgbdSequenceFolder sequence;
    std::map<std::int64_t, std::size_t> colourByTime, depthByTime;
};

} // namespace

// The playback camera reached the way the application reaches a camera: the
// registry's factory and context, the sequence named by the environment.
TEST(PlaybackCamera, PlaysTheSequenceThroughTheRegistryAndRecordingsReplayIdentically)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", kSequence, 1), 0);
    driverMinOsVersionByName.hostOsMajorVersion = 10; // as start-up stores it
    const SequenceIndex original(kSequence);
    auto& registry = CameraDriverRegistry::instance();
    CameraDriverContext* context = registry.contextFor("Realsense", "");
    ASSERT_EQ(context->detectSensor(""), 23) << "the default sequence carries gyroscope samples";
    const auto sensors = context->availableSensors();
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].firmware, "5.12.14.50");
    EXPECT_EQ(sensors[0].depthResolutions, (std::vector<SizePair>{{848, 480}}));

    auto driver = registry.createDriver("Realsense", playbackParams());
    driver->connect("");
    CalibrationParameters depth, colour;
    ASSERT_TRUE(driver->depthIntrinsics(depth));
    ASSERT_TRUE(driver->colorIntrinsics(colour));
    EXPECT_EQ(depth.fx, original.sequence.depth.intrinsics.fx);
    EXPECT_EQ(depth.cx, original.sequence.depth.intrinsics.cx);
    EXPECT_EQ(colour.width, 1280);
    ComponentTransformTable table;
    ASSERT_TRUE(driver->componentTransforms(table));
    EXPECT_NEAR(table.entry(5, 2).translation[0], original.sequence.depthToColour.get_translation()[0] * 1000, 1e-3);

    driver->startCapture();
    testsupport::TempDir dir;
    const std::string recording = dir.file("recording");
    // Frames are checked after reading: checking takes longer than a frame
    // period, and a slow reader would see the camera's queue drop sets.
    std::vector<std::shared_ptr<RawDriverFrame>> frames;
    for (int i = 0; i < 16; ++i) {
        if (i == 2)
            driver->startRecording(recording);
        frames.push_back(driver->getNextImage());
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("played frame " + std::to_string(i));
        original.expectSame(*frames[i]);
        EXPECT_FLOAT_EQ(float(frames[i]->depthScale), float(1.0 / original.sequence.depthUnitsPerMetre));
        if (i > 0)
            EXPECT_NEAR(double(frames[i]->colorTimeUs - frames[i - 1]->colorTimeUs), 1e6 / 30, 1.0)
                << "one recorded frame period apart";
    }
    EXPECT_EQ(driver->stopRecording(), recording);
    driver->stopCapture();
    driver->disconnect();

    // The recording plays back with the same pixels and time stamps.
    const SequenceIndex recorded(recording);
    // Enough frames that the replay below never reaches its loop.
    ASSERT_GE(recorded.sequence.pairs().size(), 10u);
    RealsenseParams replayParams = playbackParams();
    replayParams.recordingPath = recording;
    auto replay = registry.createDriver("Realsense", replayParams);
    replay->connect("");
    replay->startCapture();
    for (int i = 0; i < 4; ++i) {
        const auto frame = replay->getNextImage();
        SCOPED_TRACE("replayed frame " + std::to_string(i));
        original.expectSame(*frame);
        recorded.expectSame(*frame);
    }
    replay->stopCapture();
    // A stopped playback starts again from its first frame.
    replay->startCapture();
    const auto first = replay->getNextImage();
    // The start's own wait takes the first pair.
    EXPECT_EQ(first->colorTimeUs, toUs(recorded.sequence.colourFrames[recorded.sequence.pairs()[1].colourIndex].timestamp));
    replay->stopCapture();
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
}
