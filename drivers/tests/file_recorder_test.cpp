/*
 * Writes recordings with FileRecorder and parses them back with an independent reader, so that the
 * file layout is pinned down as well as the values. A file is a row of records, and a record is a
 * row of blocks with tag, byte count and bytes, ended by tag 99. RecorderFixture supplies a frame
 * with two calibrations whose sizes make the scaling visible. A recorder is started, then fed
 * through recordDirect, then closed before the file is read. The remaining tests cover refused
 * input, a failing device, generated file names and the minimum interval.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "drivers/FileRecorder.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

using namespace cameraDrivers;

namespace {

struct Block {
    std::int32_t tag;
    std::vector<char> bytes;
};

// Splits a record file back into its records of blocks.
std::vector<std::vector<Block>> readRecords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts with one open record, and each tag 99 opens another. The last is dropped at the end:
    // after a complete file it is empty, and after a file cut short it holds the unfinished
    // record.
    std::vector<std::vector<Block>> records(1);
    std::size_t at = 0;
    // A block header takes 8 bytes. Fewer left-over bytes end the loop, and the comparison of at
    // with the file size then reports them.
    while (at + 8 <= data.size()) {
        Block block;
        std::uint32_t count = 0;
        std::memcpy(&block.tag, &data[at], 4);
        std::memcpy(&count, &data[at + 4], 4);
        at += 8;
        EXPECT_LE(at + count, data.size()) << "block " << block.tag << " runs past the file";
        block.bytes.assign(data.begin() + at, data.begin() + at + count);
        at += count;
        records.back().push_back(block);
        if (block.tag == 99)
            records.emplace_back();
    }
    EXPECT_EQ(at, data.size());
    records.pop_back();
    return records;
}

std::vector<std::int32_t> tags(const std::vector<Block>& record)
{
    std::vector<std::int32_t> result;
    for (const Block& b : record)
        result.push_back(b.tag);
    return result;
}

// The index counts values of T, not bytes: index 9 with double reads bytes 72 to 79. Copying
// avoids reading through a pointer that may not be aligned for T.
template <typename T>
T valueAt(const Block& block, std::size_t index)
{
    T value;
    std::memcpy(&value, block.bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

class OneAnswer : public OrientationSource {
public:
    // Sets the translation and leaves the rotation as the caller passed it. The result code 0 is
    // expected in block 11.
    std::int32_t orientationAt(std::int64_t, int, OrientationPose& out) override
    {
        out.translation = {1.5, 0, 0};
        return 0;
    }
};

struct RecorderFixture : ::testing::Test {
    RecorderFixture()
    {
        // Format 10 keeps two image pixels in each stored one of 4 bytes, so 640x2 stored pixels
        // take 5120 bytes. The colour calibration below is for width 640, half the image width,
        // which makes the recorder scale by 2.
        frame.setColorStream(nullptr, {640, 2}, 10, 2, nullptr); // image width 1280
        frame.setDepthStream(nullptr, {4, 3}, 1, nullptr, 0.001);
        frame.colorTimeUs = 111;
        frame.depthTimeUs = 222;
        colour.width = 640;
        colour.fx = 500;
        colour.fy = 501;
        colour.cx = 319.5f;
        colour.cy = 239.5f;
        colour.k1 = 0.25f;
        depth.width = 4;
        depth.fx = 3;
    }
    testsupport::TempDir dir;
    RawDriverFrame frame;
    CalibrationParameters colour, depth;
};

} // namespace

TEST_F(RecorderFixture, RecordsParseBackWithTheirBlocks)
{
    FileRecorder recorder;
    const std::string path = dir.file("a.rgbd_rec");
    recorder.start(17, "SENSOR", dir.path(), path);
    ASSERT_TRUE(recorder.recordDirect(frame, colour, depth, nullptr, 0));

    // The frame does not keep the source alive, so this pointer has to last until recordDirect has
    // asked for the pose.
    auto source = std::make_shared<OneAnswer>();
    frame.setOrientationSource(source);
    RigidTransform depthToColour;
    depthToColour.translation = {25, 0, 0};
    ASSERT_TRUE(recorder.recordDirect(frame, colour, depth, &depthToColour, 1));
    // Closing comes before reading, so that buffered data is in the file.
    recorder.close();

    const auto records = readRecords(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(tags(records[0]), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 7, 8, 9, 12, 13, 15, 99}));
    // Blocks 10 and 11 appear once the frame has an orientation source, and 14 once a
    // depth-to-colour transform is passed. The others are in both records.
    EXPECT_EQ(tags(records[1]), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 99}));

    std::map<std::int32_t, Block> b;
    for (const Block& block : records[1])
        b[block.tag] = block;
    EXPECT_EQ(valueAt<std::int32_t>(b[1], 0), 1);
    EXPECT_EQ(valueAt<std::int32_t>(b[2], 2), 640) << "stored colour width";
    // The stored name includes its terminating zero, hence 7 bytes for "SENSOR".
    EXPECT_EQ(std::string(b[4].bytes.data(), b[4].bytes.size()), std::string("SENSOR\0", 7));
    // Colour calibration of width 640 against an image of width 1280.
    EXPECT_EQ(valueAt<float>(b[5], 0), 1000.0f);
    EXPECT_EQ(valueAt<float>(b[5], 1), 1002.0f);
    // The centre is scaled about pixel centres: (319.5 + 0.5) x 2 - 0.5 = 639.5. Plain doubling
    // would give 639.
    EXPECT_EQ(valueAt<float>(b[5], 2), 639.5f);
    EXPECT_EQ(valueAt<float>(b[5], 4), 0.25f) << "distortion unscaled";
    EXPECT_EQ(valueAt<std::int32_t>(b[6], 1), 1);
    EXPECT_EQ(valueAt<std::int32_t>(b[6], 3), 10);
    EXPECT_EQ(b[7].bytes.size(), 24u);
    EXPECT_EQ(b[8].bytes.size(), 5120u);
    EXPECT_EQ(valueAt<std::int64_t>(b[9], 0), 111);
    // Twelve doubles: nine of rotation, then three of translation, so index 9 is the x shift.
    // Block 14 has the same layout in floats, which makes 48 bytes.
    EXPECT_EQ(b[10].bytes.size(), 96u);
    EXPECT_EQ(valueAt<double>(b[10], 0), 1.0);
    EXPECT_EQ(valueAt<double>(b[10], 9), 1.5);
    EXPECT_EQ(valueAt<std::int32_t>(b[11], 0), 0);
    EXPECT_EQ(valueAt<std::int32_t>(b[12], 0), 17);
    EXPECT_EQ(valueAt<float>(b[13], 0), 3.0f) << "depth width 4 against calibration width 4";
    EXPECT_EQ(b[14].bytes.size(), 48u);
    EXPECT_EQ(valueAt<float>(b[14], 9), 25.0f);
    EXPECT_EQ(valueAt<std::int64_t>(b[15], 0), 222);
    EXPECT_TRUE(b[99].bytes.empty());
}

TEST_F(RecorderFixture, RefusalsWriteNothing)
{
    testsupport::ProcessLogCapture log;
    FileRecorder fresh;
    // A recorder that was not started refuses the record instead of throwing.
    EXPECT_FALSE(fresh.recordDirect(frame, colour, depth, nullptr, 0));

    FileRecorder recorder;
    const std::string path = dir.file("b.rgbd_rec");
    recorder.start(17, "S", dir.path(), path);
    CalibrationParameters noWidth = colour;
    noWidth.width = 0;
    EXPECT_FALSE(recorder.recordDirect(frame, noWidth, depth, nullptr, 0));
    EXPECT_FALSE(recorder.recordDirect(frame, colour, noWidth, nullptr, 0));
    RawDriverFrame shortBytes = frame;
    // The byte count no longer fits the stored size and format, so writing it would give a block
    // that contradicts its own header.
    shortBytes.colorData.resize(10);
    EXPECT_FALSE(recorder.recordDirect(shortBytes, colour, depth, nullptr, 0));
    // start alone creates nothing, and a refused record must not leave an empty or partial file.
    // The checks therefore have to come before the file is opened.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(log.contains("calibration width is not positive"));
}

TEST_F(RecorderFixture, AFullDeviceGivesFalse)
{
    testsupport::ProcessLogCapture log;
    FileRecorder recorder;
    // On Linux, writes to /dev/full fail with "no space left", which gives a real write error
    // without filling a disk.
    recorder.start(17, "S", "", "/dev/full");
    EXPECT_FALSE(recorder.recordDirect(frame, colour, depth, nullptr, 0));
    EXPECT_FALSE(recorder.recordDirect(frame, colour, depth, nullptr, 0)) << "later records stay refused";
    EXPECT_TRUE(log.contains("could not write /dev/full"));
}

TEST_F(RecorderFixture, NamesItsFileInTheOwnersFolderAndResets)
{
    FileRecorder recorder;
    recorder.start(3, "S", dir.path());
    ASSERT_TRUE(recorder.recordDirect(frame, colour, depth, nullptr, 0));
    const std::string path = recorder.filePath();
    // Searching backwards from position 0 can match only at the very beginning, so this tests for
    // a prefix.
    EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 9), ".rgbd_rec");
    // One slash, fourteen characters of generated name and the nine of ".rgbd_rec".
    EXPECT_EQ(path.size(), dir.path().size() + 1 + 14 + 9);

    recorder.setMinIntervalMs(30);
    // The interval has to be exceeded: at exactly 30 ms the answer is still no, at 31 ms it is
    // yes. The times are in microseconds.
    EXPECT_FALSE(recorder.shouldRecord(222 + 30'000)) << "30 ms since the depth time 222";
    EXPECT_TRUE(recorder.shouldRecord(222 + 31'000));
    recorder.reset();
    EXPECT_EQ(recorder.sensorUID(), -2);
    EXPECT_EQ(recorder.filePath(), "");
    EXPECT_TRUE(recorder.shouldRecord(222)) << "no last time after reset";
}
