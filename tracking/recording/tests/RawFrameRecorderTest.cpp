/*
 * Records small synthetic frames into temporary folders, parses the resulting files back into
 * chunks and compares tags, payload sizes, single values and file names with the fixture's data.
 * The fixture builds a 4 x 3 depth image, a 2 x 2 colour image and a context, and its frame holds
 * only views of those images. A fixed clock makes the file names predictable. The last test
 * provokes an unusable folder, a frame without depth and a failing write, and checks how each is
 * reported.
 */
#include "tracking/recording/RawFrameRecorder.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/RawDriverFrame.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "drivers/OrientationSource.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

struct Chunk {
    std::uint32_t tag;
    std::vector<unsigned char> payload;
};

// Reads a recording back chunk by chunk; a truncated chunk fails the test.
std::vector<Chunk> readChunks(const std::string& path)
{
    // A file that cannot be opened yields no bytes and so an empty list, which then fails the
    // caller's comparison of tags.
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // An EXPECT only records the failure, and ASSERT cannot be used in a function that returns
        // a value. The separate test below therefore ends the loop before the header is read past
        // the end of the buffer.
        EXPECT_LE(at + 8, bytes.size()) << "truncated chunk header";
        if (at + 8 > bytes.size())
            break;
        Chunk chunk;
        std::uint32_t length = 0;
        // Copied rather than cast, because a chunk may start at an odd offset. The bytes are taken
        // in host order, which matches the little-endian file on a little-endian machine.
        std::memcpy(&chunk.tag, &bytes[at], 4);
        std::memcpy(&length, &bytes[at + 4], 4);
        at += 8;
        EXPECT_LE(at + length, bytes.size()) << "truncated payload of chunk " << chunk.tag;
        if (at + length > bytes.size())
            break;
        // A length of 0 gives an empty payload, and the next header then follows directly.
        chunk.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

std::vector<std::uint32_t> tagsOf(const std::vector<Chunk>& chunks)
{
    std::vector<std::uint32_t> tags;
    for (const Chunk& c : chunks)
        tags.push_back(c.tag);
    return tags;
}

// The index counts values of T, not bytes: read<float>(chunk, 8) copies bytes 32 to 35. The
// payload must hold at least (index + 1) * sizeof(T) bytes, since the copy does not look at its
// size.
template <typename T>
T read(const Chunk& chunk, std::size_t index = 0)
{
    T value{};
    std::memcpy(&value, chunk.payload.data() + index * sizeof(T), sizeof(T));
    return value;
}

// Answers with a constant pose and status and remembers what it was asked. The rotation is not
// symmetric, so a transposed matrix in the file would show up as a wrong sign.
class FixedPoseSource : public OrientationSource {
public:
    std::int32_t orientationAt(std::int64_t timestampUs, int flags, OrientationPose& out) override
    {
        askedAt = timestampUs;
        askedFlags = flags;
        out.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        out.translation = {10.0, 20.0, 30.0};
        return -42;
    }
    std::int64_t askedAt = 0;
    // Starts at -1 so that the 0 expected later can only come from a real call.
    int askedFlags = -1;
};

// 2026-12-17 12:15:00 in local time, whatever the zone.
std::time_t fixedNow()
{
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026. With tm_isdst
    // at -1, mktime itself decides about daylight saving, which keeps the local hour at 12.
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 12;
    local.tm_min = 15;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class RawRecording : public ::testing::Test {
protected:
    RawRecording()
    {
        // Each pixel's value tells its position: x = 3, y = 2 gives 1000 + 20 + 3 = 1023, so a
        // wrong row order or offset is noticed.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                depth_[ImageRef(x, y)] = static_cast<unsigned short>(1000 + 10 * y + x);
        frame_.firstFlag = 1;
        // Only a view: depth_ must stay alive and keep its size while frame_ is recorded.
        frame_.depth = CVD::BasicImage<unsigned short>(depth_.data(), depth_.size());
        context_.deviceText = "dev";
        context_.intrinsics = {500, 501, 319.5f, 239.5f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
        context_.sensorType = 7;
    }
    CVD::BasicImage<CVD::Rgb<unsigned char>> colourView() { return {colour_.data(), colour_.size()}; }

    testsupport::TempDir dir_;
    Image<unsigned short> depth_{ImageRef(4, 3)};
    Image<CVD::Rgb<unsigned char>> colour_{ImageRef(2, 2), CVD::Rgb<unsigned char>(9, 8, 7)};
    // Its driverFrame stays null unless a test sets it, so by default no pose chunks are expected.
    RawRecordingFrame frame_;
    RawRecordingContext context_;
};

TEST_F(RawRecording, AFrameWithoutPoseSourceHasItsChunksInOrder)
{
    // Neither "new" nor "folder" exists yet, so the recorder has to make both levels.
    RawFrameRecorder recorder(dir_.path() + "/new/folder", fixedNow);
    ASSERT_TRUE(recorder.record(frame_, colourView(), context_));
    EXPECT_EQ(recorder.path(), dir_.path() + "/new/folder/20261217121500.raw_rgbd");
    ASSERT_TRUE(recorder.close());

    const std::vector<Chunk> chunks = readChunks(recorder.path());
    // Tags 9 to 11 are absent because there is no driver frame; 12 and the closing 99 still
    // follow.
    ASSERT_EQ(tagsOf(chunks), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 12, 99}));
    EXPECT_EQ(read<std::int32_t>(chunks[0]), 1);
    // Four 32-bit integers: depth width and height, then colour width and height.
    EXPECT_EQ(chunks[1].payload.size(), 16u);
    EXPECT_EQ(read<std::int32_t>(chunks[1], 0), 4);
    EXPECT_EQ(read<std::int32_t>(chunks[1], 1), 3);
    EXPECT_EQ(read<std::int32_t>(chunks[1], 2), 2);
    EXPECT_EQ(read<std::int32_t>(chunks[1], 3), 2);
    // Strings are stored with their terminating zero, so an empty one takes one byte and "dev"
    // takes four.
    EXPECT_EQ(chunks[2].payload, std::vector<unsigned char>{0});  // empty calibration path
    EXPECT_EQ(chunks[3].payload, (std::vector<unsigned char>{'d', 'e', 'v', 0}));
    ASSERT_EQ(chunks[4].payload.size(), 36u);
    EXPECT_FLOAT_EQ(read<float>(chunks[4], 2), 319.5f);
    EXPECT_FLOAT_EQ(read<float>(chunks[4], 8), 0.5f);
    EXPECT_EQ(read<std::int32_t>(chunks[5], 1), 1);
    ASSERT_EQ(chunks[6].payload.size(), 4u * 3u * 2u);
    EXPECT_EQ(read<unsigned short>(chunks[6], 11), 1023);
    // 2 x 2 pixels of three bytes each; byte 11 is the last component of the last pixel, 7 in the
    // fixture's colour.
    ASSERT_EQ(chunks[7].payload.size(), 12u);
    EXPECT_EQ(chunks[7].payload[11], 7);
    EXPECT_EQ(read<std::int32_t>(chunks[8]), 7);
    EXPECT_TRUE(chunks[9].payload.empty());
}

TEST_F(RawRecording, ALivePoseSourceAddsKeyPoseAndStatusAndCorrectedDepthWins)
{
    // Held here until the test ends, so the source is live during both record calls.
    auto source = std::make_shared<FixedPoseSource>();
    cameraDrivers::RawDriverFrame driverFrame;
    driverFrame.colorTimeUs = 123456789;
    driverFrame.setOrientationSource(source);
    frame_.driverFrame = &driverFrame;
    // 777 lies outside the 1000 to 1023 of depth_, so finding it in the file proves which image
    // was written.
    Image<unsigned short> corrected(ImageRef(4, 3), 777);
    frame_.correctedDepth = CVD::BasicImage<unsigned short>(corrected.data(), corrected.size());

    RawFrameRecorder recorder(dir_.path(), fixedNow);
    ASSERT_TRUE(recorder.record(frame_, colourView(), context_));
    ASSERT_TRUE(recorder.record(frame_, colourView(), context_));
    recorder.close();
    const std::vector<Chunk> chunks = readChunks(recorder.path());
    const std::vector<std::uint32_t> oneFrame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99};
    // Frames follow one another without a separator, so two of them read as the same tag list
    // twice.
    std::vector<std::uint32_t> twoFrames = oneFrame;
    twoFrames.insert(twoFrames.end(), oneFrame.begin(), oneFrame.end());
    ASSERT_EQ(tagsOf(chunks), twoFrames);
    EXPECT_EQ(read<unsigned short>(chunks[6], 0), 777);
    // Indices start at 0 and tags at 1, so chunks[8] is the one with tag 9.
    EXPECT_EQ(read<std::int64_t>(chunks[8]), 123456789);
    EXPECT_EQ(source->askedAt, 123456789);
    EXPECT_EQ(source->askedFlags, 0);
    // Twelve doubles: nine for the rotation, then three for the translation. Index 1 is the
    // rotation's second entry, index 11 the last translation component.
    ASSERT_EQ(chunks[9].payload.size(), 96u);
    EXPECT_EQ(read<double>(chunks[9], 1), -1.0);
    EXPECT_EQ(read<double>(chunks[9], 11), 30.0);
    EXPECT_EQ(read<std::int32_t>(chunks[10]), -42);
}

TEST_F(RawRecording, ASecondRecordingInTheSameSecondKeepsTheFirst)
{
    RawFrameRecorder first(dir_.path(), fixedNow);
    ASSERT_TRUE(first.record(frame_, colourView(), context_));
    first.close();
    // Measured after the close, when buffered bytes have reached the file.
    const auto firstSize = std::filesystem::file_size(first.path());

    first.reset();  // a new scan: a new file, though in the same second
    // A smaller depth image makes a shorter file, so overwriting the first recording would change
    // its size.
    Image<unsigned short> other(ImageRef(2, 2), 5);
    frame_.depth = CVD::BasicImage<unsigned short>(other.data(), other.size());
    ASSERT_TRUE(first.record(frame_, colourView(), context_));
    first.close();
    EXPECT_EQ(first.path(), dir_.path() + "/20261217121500-2.raw_rgbd");
    EXPECT_EQ(std::filesystem::file_size(dir_.path() + "/20261217121500.raw_rgbd"), firstSize);
}

TEST_F(RawRecording, FailuresAreReportedNotCountedAsWritten)
{
    // A folder that cannot be made (its parent is a file): every frame fails.
    const std::string blocker = dir_.path() + "/blocker";
    // The temporary stream is destroyed at the end of the statement, so the file exists and is
    // closed before it is used as a parent folder.
    std::ofstream(blocker) << "x";
    {
        testsupport::ProcessLogCapture log;
        RawFrameRecorder recorder(blocker + "/recordings", fixedNow);
        EXPECT_FALSE(recorder.record(frame_, colourView(), context_));
        // The second call checks that a failed open keeps failing rather than being reported once
        // and then forgotten.
        EXPECT_FALSE(recorder.record(frame_, colourView(), context_));
        EXPECT_TRUE(log.contains("[ERROR] RawFrameRecorder::record(): file is not open!"));
    }
    // A frame without depth is refused before anything is written.
    {
        RawFrameRecorder recorder(dir_.path() + "/nodepth", fixedNow);
        RawRecordingFrame empty;
        EXPECT_THROW(recorder.record(empty, colourView(), context_), exceptions::DataNotAvailable);
    }
    // A write that hits the file size limit (a full disk, in effect). The
    // limit stays above the size of the fresh log file, which must still take
    // the report, and below one frame of 100 x 100 depth.
    {
        // 100 x 100 pixels of two bytes are 20000 bytes, well over the 8192 allowed below.
        Image<unsigned short> large(ImageRef(100, 100), 1200);
        frame_.depth = CVD::BasicImage<unsigned short>(large.data(), large.size());
        testsupport::ProcessLogCapture log;
        RawFrameRecorder recorder(dir_.path() + "/full", fixedNow);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default this signal ends the process. When it is ignored, the write returns an error
        // that the recorder can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // Only the soft limit is lowered, so the process may raise it again afterwards.
        small.rlim_cur = 8192;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = recorder.record(frame_, colourView(), context_);
        // The limit holds for the whole process, so it is lifted before any expectation can write
        // output, and before the signal gets its old handler back.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(written);
        EXPECT_TRUE(log.contains("[ERROR] RawFrameRecorder::record(): writing to"));
    }
}

} // namespace
