/*
 * Runs frames through the engine's processFrame after a raw recording was requested, and checks
 * both results of that step: the chunk file on disk and the preview images handed to a fake
 * overlay. The fixture builds one frame and posts the request, so a test has only to decide where
 * the recorder writes before its first processFrame. The file is read back by splitting it into
 * tagged chunks and reading typed values out of their payloads. That works only once the recorder
 * is closed.
 */
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include "sensors/SensorUID.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/tests/EngineTestSupport.h"
#include "tracking/recording/RawFrameRecorder.h"

using namespace enginetest;

namespace {

// Serves as the recorder's clock, which makes the file name predictable. tm_mon counts from zero,
// so 11 becomes the 12 in the expected name, and the zeroed minutes and seconds give its last four
// digits.
std::time_t noonOfTheTestDay()
{
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 12;
    // -1 lets mktime work out daylight saving itself; a fixed value could move the hour, and with
    // it the file name, in some time zones.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// (tag, payload) pairs of a recording, read back in order.
std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> chunksOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> chunks;
    std::size_t at = 0;
    // A chunk is a 4-byte tag, a 4-byte length and the payload. Fewer than 8 bytes left over end
    // the loop and are caught by the size check after it.
    while (at + 8 <= bytes.size()) {
        std::uint32_t tag = 0, length = 0;
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&length, &bytes[at + 4], 4);
        at += 8;
        // With 20 bytes in the file and a first length of 16, the payload would end at 8 + 16 =
        // 24, so the chunk is reported instead of being read past the end.
        if (at + length > bytes.size()) {
            ADD_FAILURE() << "truncated chunk " << tag;
            break;
        }
        chunks.emplace_back(tag, std::vector<unsigned char>(bytes.begin() + std::ptrdiff_t(at),
                                                            bytes.begin() + std::ptrdiff_t(at + length)));
        at += length;
    }
    EXPECT_EQ(at, bytes.size());
    return chunks;
}

// The index counts values of T, not bytes, and the payload must be long enough, as no bound is
// checked. Copying avoids reading a T from an unaligned address.
template <typename T>
T valueAt(const std::vector<unsigned char>& payload, std::size_t index)
{
    T v{};
    std::memcpy(&v, payload.data() + index * sizeof(T), sizeof(T));
    return v;
}

class RawRecordingStep : public EngineStateTest {
protected:
    void SetUp() override
    {
        EngineStateTest::SetUp();
        frame = makeFrame(CVD::ImageRef(64, 48));
        // Some pixels without depth, a grey preview with two values and a
        // pixel without data.
        (*frame.mDepth)[CVD::ImageRef(3, 2)] = 0;
        (*frame.mDepth)[CVD::ImageRef(63, 47)] = 0;
        std::fill(frame.mRgbd->mGrey.data(), frame.mRgbd->mGrey.data() + 64 * 48, 10);
        frame.mRgbd->mGrey[CVD::ImageRef(5, 5)] = 200;
        // Has to stay out of the stretch: the range is 10 to 200, and if 65535 counted as the
        // maximum, 200 could not come out as 255.
        frame.mRgbd->mGrey[CVD::ImageRef(6, 5)] = 65535;
        frame.mRgbd->mColor[CVD::ImageRef(1, 0)] = CVD::Rgb<unsigned char>(9, 8, 7);
        t.engine->postRequest(EngineRequest::StartRawRecording);
    }
    void useRecorderIn(const std::string& folder)
    {
        // Must run before the first processFrame, since the step makes its own recorder when it
        // finds none.
        t.engine->rawRecorder = std::make_unique<RawFrameRecorder>(folder, noonOfTheTestDay);
    }

    testsupport::TempDir dir;
    EngineUnderTest t;
    FakeOverlay overlay;
    FrameAnalysisStats stats;
    ProcessedRGBDImage frame;
};

TEST_F(RawRecordingStep, EveryFrameIsAppendedAndPreviewed)
{
    useRecorderIn(dir.path() + "/recordings");
    // A value other than 0, so that the 0 expected below shows the step has reset it.
    t.engine->trackingStatus = 3;
    ASSERT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    EXPECT_EQ(t.engine->trackingMode(), TrackingMode::RawRecording);
    ASSERT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    EXPECT_EQ(t.engine->trackingStatus, 0);
    EXPECT_EQ(t.engine->referenceQuince, nullptr);

    const std::string path = dir.path() + "/recordings/20261217120000.raw_rgbd";
    EXPECT_EQ(t.engine->rawRecorderFileName, path);
    // Closing comes before reading, so that nothing is still held in a buffer.
    ASSERT_TRUE(t.engine->rawRecorder->close());
    const auto chunks = chunksOf(path);
    std::vector<std::uint32_t> tags;
    for (const auto& c : chunks)
        tags.push_back(c.first);
    const std::vector<std::uint32_t> oneFrame{1, 2, 3, 4, 5, 6, 7, 8, 12, 99};
    std::vector<std::uint32_t> twoFrames = oneFrame;
    twoFrames.insert(twoFrames.end(), oneFrame.begin(), oneFrame.end());
    // Stops the test on a mismatch, because the checks below index chunks by position in the first
    // frame, not by tag: chunks[4] carries tag 5 and chunks[8] tag 12.
    ASSERT_EQ(tags, twoFrames);

    // The running capture's description and this frame's pixels.
    EXPECT_EQ(valueAt<std::int32_t>(chunks[1].second, 0), 64);
    EXPECT_EQ(valueAt<std::int32_t>(chunks[1].second, 1), 48);
    EXPECT_EQ(valueAt<std::int32_t>(chunks[1].second, 2), 64);
    EXPECT_EQ(valueAt<std::int32_t>(chunks[1].second, 3), 48);
    EXPECT_FLOAT_EQ(valueAt<float>(chunks[4].second, 0), 525.0f);
    EXPECT_FLOAT_EQ(valueAt<float>(chunks[4].second, 2), 319.5f);
    EXPECT_EQ(valueAt<unsigned short>(chunks[6].second, 0), 800);
    // Rows follow one another, so pixel (3, 2) is value 2 * 64 + 3 = 131.
    EXPECT_EQ(valueAt<unsigned short>(chunks[6].second, 2 * 64 + 3), 0);
    // Three bytes a pixel put pixel (1, 0) at bytes 3 to 5, red first.
    EXPECT_EQ(chunks[7].second[3], 9);
    EXPECT_EQ(chunks[7].second[5], 7);
    EXPECT_EQ(valueAt<std::int32_t>(chunks[8].second, 0), kSensorRealsenseD435);

    // The preview: stretched grey, the no-data pixel untouched, and a mask
    // of the missing depth handed over as the idle mask.
    const std::vector<std::string> perFrame{"greyYuv", "maskIdle"};
    // Two calls for each of the two frames; the order is compared for the last frame.
    EXPECT_EQ(overlay.transferObject.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(overlay.transferObject.calls.end() - 2, overlay.transferObject.calls.end()),
              perFrame);
    const auto& grey = overlay.transferObject.lastYuv;
    ASSERT_EQ(grey.size(), CVD::ImageRef(64, 48));
    EXPECT_EQ(grey[CVD::ImageRef(0, 0)], 0);
    EXPECT_EQ(grey[CVD::ImageRef(5, 5)], 255);
    EXPECT_EQ(grey[CVD::ImageRef(6, 5)], 65535);
    const auto& mask = overlay.transferObject.lastIdleMask;
    ASSERT_EQ(mask.size(), CVD::ImageRef(64, 48));
    EXPECT_EQ(mask[CVD::ImageRef(3, 2)], 255);
    EXPECT_EQ(mask[CVD::ImageRef(63, 47)], 255);
    EXPECT_EQ(mask[CVD::ImageRef(0, 0)], 0);
}

TEST_F(RawRecordingStep, AFailedRecordingIsTheStepsResultButThePreviewGoesOn)
{
    const std::string blocker = dir.file("blocker");
    // A plain file where a parent folder is needed keeps the recording folder from being created.
    // The temporary stream closes at the end of this statement.
    std::ofstream(blocker) << "x";
    useRecorderIn(blocker + "/recordings");
    EXPECT_FALSE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    // The failure neither ends the mode nor stops the preview, so the second frame fails in the
    // same way and adds its own two overlay calls.
    EXPECT_FALSE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    EXPECT_EQ(t.engine->trackingMode(), TrackingMode::RawRecording);
    EXPECT_EQ(overlay.transferObject.calls.size(), 4u);
}

TEST_F(RawRecordingStep, WithoutARecorderOneIsMadeInTheRecordingFolder)
{
    // The setting points at this test's folder, so nothing lands in the
    // user's data folder.
    const QString key = rawRecordingFolderKeyConstant();
    // The step reads the setting when it makes the recorder, so it must be stored before
    // processFrame.
    QSettings().setValue(key, QString::fromStdString(dir.file("fromSetting")));
    ASSERT_FALSE(t.engine->rawRecorder);
    EXPECT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    ASSERT_TRUE(t.engine->rawRecorder);
    EXPECT_EQ(t.engine->rawRecorder->folder(), dir.file("fromSetting") + "/");
    EXPECT_TRUE(std::filesystem::exists(t.engine->rawRecorderFileName));
    // Settings outlast the test, so the key is taken out again for whatever runs next.
    QSettings().remove(key);
}

} // namespace
