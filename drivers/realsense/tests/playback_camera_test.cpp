#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "drivers/CameraDriverRegistry.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "drivers/realsense/LibrealsenseDriver.h"
#include "core/Tlog.h"
#include "testsupport/LogReader.h"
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

// A small sequence of `count` frame pairs at `frameRate`: the red channel of
// every colour pixel holds the frame's index, so order and losses show. The
// other channels vary over the image, so that the encoder keeps RGB.
void writeCountingSequence(const std::string& folder, int count, double frameRate)
{
    playback::RgbdSequenceFolder sequence;
    const CVD::ImageRef size(32, 24);
    CameraIntrinsics intrinsics;
    intrinsics.fx = intrinsics.fy = 20;
    intrinsics.cx = 16;
    intrinsics.cy = 12;
    sequence.colour = {size, intrinsics};
    sequence.depth = {size, intrinsics};
    sequence.frameRate = frameRate;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i) + ".png";
        sequence.colourFrames.push_back({i / frameRate, "rgb/" + name, 0});
        sequence.depthFrames.push_back({i / frameRate, "depth/" + name, 0});
    }
    playback::writeRgbdSequence(
        folder, sequence,
        [&](std::size_t i) {
            CVD::Image<CVD::Rgb<unsigned char>> image(size);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    image.data()[y * size.x + x] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(i), static_cast<unsigned char>(8 * x),
                                                          static_cast<unsigned char>(10 * y));
            return image;
        },
        [&](std::size_t i) {
            return CVD::Image<unsigned short>(size, static_cast<unsigned short>(1000 + i));
        });
}

RealsenseParams countingParams(const std::string& recordingPath, int frameRate)
{
    RealsenseParams params;
    params.colorSize = {32, 24};
    params.depthSize = {32, 24};
    params.streams.colorEnabled = true;
    params.streams.depthEnabled = true;
    params.frameRate = frameRate;
    params.recordingPath = recordingPath;
    return params;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Recordings play with real time off: every frame, in order, as fast as they
// are read (a reader that dawdles now and then loses nothing). So does the
// listed camera with its real time switched off; with real time it keeps the
// recorded rate.
TEST(PlaybackCamera, RecordingsFollowTheReaderAndTheLiveCameraKeepsTheRecordedRate)
{
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir dir;
    const int count = 8;
    const int fps = 5;
    writeCountingSequence(dir.path(), count, fps);
    const int reads = 12; // past the last frame
    const double recordedSeconds = double(reads - 1) / fps;

    struct Case {
        const char* name;
        bool asRecording;
        const char* realTime; // the listed camera's switch; null: unset
        bool followsReader;
    };
    for (const Case& c : {Case{"recording", true, nullptr, true},
                          Case{"listed camera without real time", false, "0", true},
                          Case{"listed camera", false, nullptr, false}}) {
        SCOPED_TRACE(c.name);
        if (!c.asRecording) {
            ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", dir.path().c_str(), 1), 0);
        }
        if (c.realTime) {
            ASSERT_EQ(setenv("ORBEX_PLAYBACK_REAL_TIME", c.realTime, 1), 0);
        }
        auto driver = CameraDriverRegistry::instance().createDriver(
            "Realsense", countingParams(c.asRecording ? dir.path() : "", fps));
        driver->connect("");
        driver->startCapture();
        std::vector<std::shared_ptr<RawDriverFrame>> frames;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reads; ++i) {
            frames.push_back(driver->getNextImage());
            // Longer than the queue takes to fill: a reader that stalls.
            if (c.followsReader && i == 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const double elapsed = secondsSince(start);
        driver->stopCapture();
        driver->disconnect();
        unsetenv("ORBEX_PLAYBACK_SEQUENCE");
        unsetenv("ORBEX_PLAYBACK_REAL_TIME");

        // The start's own wait took the first pair of a recording; the
        // listed camera, shared by the cases, resumes where it stopped, in
        // the direction it went. Past the last frame the recording plays
        // back the way it came: each frame a neighbour of the one before,
        // turning only at the ends.
        ASSERT_FALSE(frames[0]->colorData.empty());
        if (c.asRecording)
            EXPECT_EQ(frames[0]->colorData[0], 1);
        int direction = 0;
        for (int i = 0; i < reads; ++i) {
            ASSERT_FALSE(frames[i]->colorData.empty()) << i;
            if (i > 0) {
                const int previous = frames[i - 1]->colorData[0];
                const int step = frames[i]->colorData[0] - previous;
                EXPECT_EQ(std::abs(step), 1) << "read " << i << " jumped from frame " << previous;
                if (direction != 0 && step != direction)
                    EXPECT_TRUE(previous == 0 || previous == count - 1) << "turned at frame " << previous;
                direction = step;
                EXPECT_NEAR(double(frames[i]->colorTimeUs - frames[i - 1]->colorTimeUs), 1e6 / fps, 1.0)
                    << "read " << i << ": one recorded period after the one before";
            }
        }
        if (c.followsReader)
            EXPECT_LT(elapsed, recordedSeconds / 2) << "not held to the recorded rate";
        else
            EXPECT_GT(elapsed, recordedSeconds * 0.9) << "held to the recorded rate";
    }
}

// A camera with a clock never waits for its reader: a reader that falls
// behind gets the newest frames, the stale ones are gone.
TEST(PlaybackCamera, TheListedCameraWithRealTimeReplacesStaleFrames)
{
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir dir;
    const int count = 30;
    const int fps = 20;
    writeCountingSequence(dir.path(), count, fps);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", dir.path().c_str(), 1), 0);
    auto driver = CameraDriverRegistry::instance().createDriver("Realsense", countingParams("", fps));
    driver->connect("");
    driver->startCapture();
    const auto before = driver->getNextImage();
    // Ten periods: far more frames than the queue holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto after = driver->getNextImage();
    driver->stopCapture();
    driver->disconnect();
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");

    ASSERT_FALSE(before->colorData.empty());
    ASSERT_FALSE(after->colorData.empty());
    const int skipped = (after->colorData[0] - before->colorData[0] + count) % count - 1;
    EXPECT_GE(skipped, 4) << "the stale frames were kept for the reader";
}

// A recording held back by a reader that stopped reading still stops at once.
TEST(PlaybackCamera, StoppingARecordingThatWaitsForItsReaderReturnsPromptly)
{
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir dir;
    writeCountingSequence(dir.path(), 8, 5);
    auto driver = CameraDriverRegistry::instance().createDriver("Realsense", countingParams(dir.path(), 5));
    driver->connect("");
    driver->startCapture();
    ASSERT_TRUE(driver->getNextImage());
    // Time for the playback to fill the queue and wait for room.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    auto stopped = std::async(std::launch::async, [&] { driver->stopCapture(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the stop hangs";
    stopped.get();
    EXPECT_LT(secondsSince(start), 2.0);

    // It starts again from its first frame and runs unpaced as before.
    driver->startCapture();
    for (int expected : {1, 2, 3}) {
        const auto frame = driver->getNextImage();
        ASSERT_FALSE(frame->colorData.empty());
        EXPECT_EQ(frame->colorData[0], expected);
    }
    driver->stopCapture();
}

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
        if (i > 0) {
            EXPECT_NEAR(double(frames[i]->colorTimeUs - frames[i - 1]->colorTimeUs), 1e6 / 30, 1.0)
                << "one recorded frame period apart";
        }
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

// A sequence folder named for the playback camera that cannot be read lists
// no camera, and the family's context says why: the folder, the file and its
// line. Once the folder is good again, nothing is missing any more.
TEST(PlaybackCamera, AnUnreadableSequenceFolderIsReportedWithItsFileAndLine)
{
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir empty;
    testsupport::TempDir broken;
    writeCountingSequence(broken.path(), 3, 20);
    int badLine = 1;
    {
        std::ifstream in(broken.path() + "/rgb.txt");
        for (std::string line; std::getline(in, line);)
            ++badLine;
    }
    std::ofstream(broken.path() + "/rgb.txt", std::ios::app) << "not-a-time rgb/missing.png\n";

    struct Case {
        std::string folder;
        std::string named;
    };
    const std::string missing = empty.path() + "/not-yet-made";
    for (const Case& c : {Case{empty.path(), ": intrinsics.txt: file is missing"},
                          Case{broken.path(), ": rgb.txt:" + std::to_string(badLine) + ": "},
                          Case{missing, ": not a sequence folder"}}) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", c.folder.c_str(), 1), 0);
        LibrealsenseDriver::Context context;
        EXPECT_EQ(context.detectSensor(""), -2);
        // The folder is named once, in front, then what in it is at fault.
        const std::string problem = context.missingDeviceProblem();
        EXPECT_EQ(problem.rfind(c.folder + c.named, 0), 0u) << problem;
        EXPECT_EQ(problem.find(c.folder, 1), std::string::npos) << problem;

        writeCountingSequence(c.folder, 3, 20);
        EXPECT_GE(context.detectSensor(""), 0);
        EXPECT_EQ(context.missingDeviceProblem(), "");
    }
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
}

// The scanning page sends the model's built-in preset at every connect; the
// playback camera, a camera of the D400 line, takes that line's presets.
// One asking for depth units the recording does not have, and text that is
// no preset, are refused, and the connect goes on without them.
TEST(PlaybackCamera, TakesTheAdvancedModePresetOfItsLineAndRefusesOthers)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", kSequence, 1), 0);
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    const std::string loaded = "Librealsense driver: Loaded JSON configuration.";
    const std::string failed = "[ERROR] Librealsense driver: Loading JSON configuration failed!";
    struct Case {
        std::string json;
        std::string outcome;
    };
    // The first is the bundled preset of the D435i's table entry.
    for (const Case& c : {Case{R"({"preset": "D455_v3", "depthUnitsMicrometres": 1000, "projector": true,
                                  "laserPowerMilliwatts": 150, "autoExposureSetPoint": 1300})",
                               loaded},
                          Case{R"({"preset": "RS_norgb_def"})", loaded},
                          Case{R"({"preset": "D455_v3", "depthUnitsMicrometres": 100})", failed},
                          Case{R"({"preset": "D455_v3", "depthUnitsMicrometres": "fine"})", failed},
                          Case{"not a preset", failed}}) {
        SCOPED_TRACE(c.json);
        testsupport::ProcessLogCapture log;
        Tlog::instance().setLevel(2);
        RealsenseParams params = playbackParams();
        params.advancedModeJson = c.json;
        auto driver = CameraDriverRegistry::instance().createDriver("Realsense", params);
        driver->connect("");
        CalibrationParameters depth;
        EXPECT_TRUE(driver->depthIntrinsics(depth)) << "the connect went on";
        driver->disconnect();
        Tlog::instance().setLevel(1);
        const std::vector<std::string> texts = log.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.outcome), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.outcome == loaded ? failed : loaded), 0);
    }
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
}
