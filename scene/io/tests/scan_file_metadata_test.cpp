/*
 * Builds scan files in memory with the shared test helpers and checks how SlimHvFileInterface
 * recognises their format and reads the metadata ahead of the key frames. The usual path is a
 * metadata record turned into bytes by scanFile, wrapped in a string stream, read back and
 * compared with the original. Stream position and state are checked alongside the values, because
 * a caller goes on to read key frames from where the metadata ended. Failures are compared as
 * numeric codes taken from the thrown exception through readErrorCode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/globals/ScanFileCipherKey.h"

#include "scene/io/ScanFileFormat.h"
#include "scene/io/tests/ScanFileTestSupport.h"
#include "testsupport/LogReader.h"

using namespace scanfile_test;
using slim_interface::ReadException;
using slim_interface::SlimHvFileInterface;

// A tag is a full 16 bytes and only those count: trailing text after "HV_BINARY_DATA__" does no
// harm, while a changed last byte or a tag of 15 bytes is refused with code 0.
TEST(ScanFileFormatDetection, KnownTagsAndEverythingElse)
{
    const struct {
        std::string bytes;
        int expected;  // format, or -1 for code 0
    } cases[] = {
        {"HV_INFIPOINTS___", SerializeIdp},
        {"HV_LIGHT_DATA___", SerializeHvLight},
        {"HV_BINARY_DATA__rest of file", SerializeHv},
        {"HV_BINARY_DATA_X", -1},
        {"HV_BINARY_DATA_", -1},  // 15 bytes
        {"", -1},
    };
    for (const auto& c : cases) {
        // The tag sits after other bytes: detection reads from the position
        // and puts it back there.
        std::istringstream in("prefix" + c.bytes);
        // Steps over the six letters of "prefix", so a detector that rewinds to the start of the
        // stream instead of to the caller's position fails here.
        in.seekg(6);
        if (c.expected >= 0) {
            EXPECT_EQ(SlimHvFileInterface::detectFormat(in), c.expected) << c.bytes;
        } else {
            EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::detectFormat(in); }), 0) << c.bytes;
        }
        // Must hold for the 15-byte and empty cases too. There a 16-byte read runs off the end and
        // sets the stream's error bits, which have to be cleared before the position can be
        // restored.
        EXPECT_TRUE(in.good()) << c.bytes;
        EXPECT_EQ(in.tellg(), std::streampos(6)) << c.bytes;
    }
}

TEST(ScanFileMetaData, EveryFieldRoundTripsExactly)
{
    for (TarnSerializationFormat format : {SerializeHv, SerializeHvLight, SerializeIdp, SerializeQlmhv}) {
        SCOPED_TRACE(format);
        const ScanFileMetaData written = fullMetaData(0);
        std::istringstream in(scanFile(format, written, {}));
        ScanFileMetaData read;
        // Reading into a used object must replace what it held; the comparison below would
        // otherwise find this caption.
        read.caption = "stale value";
        SlimHvFileInterface::readMetaData(read, format, in, false, false, false, false);
        expectSameMetaData(read, written);
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "the stream stops at the first key frame";
    }
}

TEST(ScanFileMetaData, GnssFixBlocksHoldTheFixStreamForm)
{
    const ScanFileMetaData written = fullMetaData(0);
    const std::string file = scanFile(SerializeHv, written, {});
    for (const GnssData& fix : written.gnssFixes) {
        // Block header as stored: a 4-byte id, then a 4-byte payload length, here 128. Searching
        // for header and payload as one string proves that the fix's bytes follow the header
        // directly.
        std::string block(8, '\0');
        const std::int32_t header[2] = {scanfile::kBlockGnssFix, 128};
        std::memcpy(block.data(), header, 8);
        EXPECT_NE(file.find(block + gnssBytes(fix)), std::string::npos);
    }
}

TEST(ScanFileMetaData, SwitchesSkipWhatTheyName)
{
    const ScanFileMetaData written = fullMetaData(0);
    const std::string file = scanFile(SerializeHv, written, {});
    struct Case {
        // Same order as the last four arguments of readMetaData: thumbnail, history, scene
        // objects, scene log. The flags below are the reverse view, telling what must be present
        // after reading.
        bool skip[4];
        bool thumbnail, history, sceneObjects, sceneLog;
    };
    const Case cases[] = {
        {{true, false, false, false}, false, true, true, true},
        {{false, true, false, false}, true, false, true, true},
        {{false, false, true, false}, true, true, false, true},
        {{false, false, false, true}, true, true, true, false},
        {{true, true, true, true}, false, false, false, false},  // the gallery's reading
    };
    for (const Case& c : cases) {
        std::istringstream in(file);
        ScanFileMetaData read;
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, c.skip[0], c.skip[1], c.skip[2], c.skip[3]);
        EXPECT_EQ(read.thumbnail.size().x > 0, c.thumbnail);
        EXPECT_EQ(!read.history.empty(), c.history);
        EXPECT_EQ(!read.sceneLog.empty(), c.sceneLog);
        // One switch governs hi-res shots, plane observations, scale bars and the shared point, so
        // all four must come and go together.
        EXPECT_EQ(!read.hiResShots.empty(), c.sceneObjects);
        EXPECT_EQ(!read.planeObservations.empty(), c.sceneObjects);
        EXPECT_EQ(read.hasScaleBars, c.sceneObjects);
        EXPECT_EQ(read.sharedPoint.has_value(), c.sceneObjects);
        // Never skipped: what the file list shows.
        EXPECT_EQ(read.caption, written.caption);
        EXPECT_EQ(read.processedMarker, 1);
        EXPECT_EQ(read.staircase, 3);
        EXPECT_EQ(read.gnssFixes.size(), 2u);
    }
}

TEST(ScanFileMetaData, MissingThumbnailComesFromTheFirstKeyFrame)
{
    ScanFileMetaData meta = fullMetaData(0);
    // With an empty image here, the reader has no stored thumbnail to return and must make one
    // from a key frame.
    meta.thumbnail = CVD::Image<CVD::Rgba<unsigned char>>();
    const KeyFrameRecord first = fullKeyFrame(1);
    const std::string file = scanFile(SerializeHv, meta, {first, fullKeyFrame(2)});

    std::istringstream in(file);
    ScanFileMetaData read;
    SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, true, true, true);
    // The expected thumbnail is the first frame's colour image pixel for pixel, with alpha set to
    // 255. The second frame must not influence it.
    const auto expected = patternImage<CVD::Rgba<unsigned char>>(8, 6, [&](int x, int y) {
        const auto p = first.color[CVD::ImageRef(x, y)];
        return CVD::Rgba<unsigned char>(p.red, p.green, p.blue, 255);
    });
    EXPECT_TRUE(sameImage(read.thumbnail, expected));
    // Making the thumbnail reads into the first key frame, so the reader has to go back
    // afterwards. The skipping read below never goes there and must end at the same position.
    const std::streampos afterMeta = in.tellg();

    // Skipping the thumbnail makes none.
    std::istringstream skipping(file);
    // Reuses the object that still holds the thumbnail made above, so the size of 0 also shows
    // that the old image is dropped.
    SlimHvFileInterface::readMetaData(read, SerializeHv, skipping, true, true, true, true);
    EXPECT_EQ(read.thumbnail.size().x, 0);
    EXPECT_EQ(skipping.tellg(), afterMeta);

    // The light variant never deciphers a frame for it: gallery threads read
    // metadata without touching the key buffer.
    std::istringstream light(scanFile(SerializeHvLight, meta, {first}));
    // Done after the light file is built and just before the read, so that the final check
    // concerns this read alone.
    std::memset(scanFileCipherKey.BytePtr(), 0, scanFileCipherKey.size());
    SlimHvFileInterface::readMetaData(read, SerializeHvLight, light, false, false, false, false);
    EXPECT_EQ(read.thumbnail.size().x, 0);
    EXPECT_EQ(read.caption, meta.caption);
    EXPECT_TRUE(std::all_of(scanFileCipherKey.begin(), scanFileCipherKey.end(), [](auto b) { return b == 0; }));
}

TEST(ScanFileMetaData, BrokenFirstKeyFrameLeavesTheThumbnailEmpty)
{
    ScanFileMetaData meta = fullMetaData(0);
    meta.thumbnail = CVD::Image<CVD::Rgba<unsigned char>>();
    std::string file = scanFile(SerializeHv, meta, {fullKeyFrame(1)});
    std::istringstream clean(file);
    ScanFileMetaData read;
    // This pass over the undamaged bytes only serves to find where the first key frame starts.
    SlimHvFileInterface::readMetaData(read, SerializeHv, clean, true, true, true, true);
    const std::streampos firstFrame = clean.tellg();
    // XOR with a nonzero mask is certain to change the byte, whatever it was.
    file[static_cast<std::size_t>(firstFrame) + 40] ^= 0x5A;  // inside the frame's fields

    std::istringstream in(file);
    SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, true, true, true);
    EXPECT_EQ(read.thumbnail.size().x, 0);
    EXPECT_EQ(read.caption, meta.caption);
    // A bad key frame costs only the thumbnail: the call does not throw, and the stream stays
    // usable at the start of that frame.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), firstFrame);
}

TEST(ScanFileMetaData, NothingToReadBeforeTheFirstBlock)
{
    // Code 1 means there was nothing to read, code 0 that the format does not fit.
    std::istringstream empty("");
    ScanFileMetaData read;
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeQlmhv, empty, true, true, true, true); }), 1);

    // The content is valid; the stream's failed state alone must lead to code 1.
    std::istringstream failed(scanFile(SerializeHv, fullMetaData(0), {}));
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, failed, true, true, true, true); }), 1);

    // The tag matches, but no block follows it.
    std::istringstream tagOnly("HV_BINARY_DATA__");
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, tagOnly, true, true, true, true); }), 1);

    // A tag of another format, or a format without the native layout.
    std::istringstream light(scanFile(SerializeHvLight, fullMetaData(0), {}));
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, light, true, true, true, true); }), 0);
    std::istringstream ply(scanFile(SerializeHv, fullMetaData(0), {}));
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializePly, ply, true, true, true, true); }), 0);
}

TEST(ScanFileMetaData, DesignDataPointerBlockMustBeFilledExactly)
{
    ScanFileMetaData written = fullMetaData(0);
    written.designDataPointer.type = DesignDataPointer::kLocalObj;
    written.designDataPointer.properties.put("LocalFile", "/data/designs/hall.obj");
    const std::string file = scanFile(SerializeHv, written, {});
    {
        std::istringstream in(file);
        ScanFileMetaData read;
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
        EXPECT_EQ(read.designDataPointer.type, DesignDataPointer::kLocalObj);
        EXPECT_TRUE(read.designDataPointer.matches(written.designDataPointer));
    }
    // One byte more in the block than the pointer holds.
    const char id[4] = {static_cast<char>(0x94), 0x01, 0, 0};
    // Takes the last match, since the same four bytes could also turn up in earlier data.
    const std::size_t at = file.rfind(std::string(id, 4));
    ASSERT_NE(at, std::string::npos);
    std::string damaged = file;
    std::uint32_t size = 0;
    std::memcpy(&size, damaged.data() + at + 4, 4);
    ++size;
    std::memcpy(damaged.data() + at + 4, &size, 4);
    // The size has already been raised, so the extra byte lands right behind the old payload: for
    // an old size of 50, size is 51 and the insertion point is at + 8 + 50. Blocks behind it stay
    // correctly framed.
    damaged.insert(at + 8 + size - 1, 1, '\0');
    testsupport::ProcessLogCapture log;
    std::istringstream in(damaged);
    ScanFileMetaData read;
    // Any code from 0 up is accepted; the log message checked below pins down the cause.
    EXPECT_GE(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false); }),
              0);
    EXPECT_TRUE(log.contains("Design data pointer block: size differs from its contents"));
}
