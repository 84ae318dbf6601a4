// Scan files are outside input: damaged or crafted bytes end in a clean
// ReadException with the right code, and sizes from the file never drive an
// allocation the file does not back with bytes.

#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "imaging/io/PngFormat.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/ScanFileFormat.h"
#include "testsupport/AllocationWatch.h"
#include "scene/io/tests/ScanFileTestSupport.h"

using allocation_watch::largestRequest;
using allocation_watch::watching;
using namespace scanfile_test;
using slim_interface::SlimHvFileInterface;

namespace {

// Assembles scan files and key-frame records in memory, damages them in one chosen place, and
// checks which error code the reader gives. The small helpers nest: integers and strings form
// payloads, payloads form blocks, and blocks between kTag and kEnd form a metadata section. Both
// table tests reset largestRequest, switch watching on just around the read, and then require that
// no single request reached 1 MiB. The last test takes valid files and cuts them at each length
// instead.
std::string int32s(std::initializer_list<std::int32_t> values)
{
    std::string bytes;
    for (std::int32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}

// The size field counts the payload only, not the 8 bytes of id and size. block(1,
// stringPayload("ok")) is 14 bytes: id 1, size 6, string length 2, then the two letters.
std::string block(std::int32_t id, const std::string& payload)
{
    return int32s({id, static_cast<std::int32_t>(payload.size())}) + payload;
}

// The length is in bytes and no terminator follows, so a block holding one string has a size of 4
// plus the length.
std::string stringPayload(const std::string& text)
{
    return int32s({static_cast<std::int32_t>(text.size())}) + text;
}

std::string identityPose()
{
    scanfile::BlockWriter pose;
    pose.putSim3(TooN::SIM3<double>());
    return std::string(pose.bytes().begin(), pose.bytes().end());
}

const std::string kTag = "HV_BINARY_DATA__";
const std::string kEnd = block(scanfile::kBlockEndOfMetaData, "");

// A PNG whose header claims a width beyond the scan-file limit.
std::string oversizedPng()
{
    std::vector<unsigned char> png;
    CVD::pngEncodeRgba8(png, patternImage<CVD::Rgba<unsigned char>>(2, 2, [](int, int) {
        return CVD::Rgba<unsigned char>(1, 2, 3, 4);
    }));
    const std::uint32_t width = 9000;
    const unsigned char bigEndian[4] = {static_cast<unsigned char>(width >> 24), static_cast<unsigned char>(width >> 16),
                                        static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)};
    // A PNG starts with an 8-byte signature, a 4-byte chunk length and the 4-byte type IHDR, so
    // the width sits at offset 16, high byte first: 9000 becomes 00 00 23 28.
    std::memcpy(png.data() + 16, bigEndian, 4);
    return std::string(png.begin(), png.end());
}

// A metadata section with one photograph whose JPEG header claims `side` a
// side in `bytes` bytes (see jpegClaiming), then the caption "ok".
std::string shotFile(int side, std::size_t bytes)
{
    const std::vector<std::uint8_t> jpeg = jpegClaiming(side, bytes);
    // The picture is stored as a length-prefixed string between 20 zero bytes and a closing zero
    // integer. The lengths must add up to the block size, or the caption after it would not be
    // found.
    const std::string shot = identityPose() + std::string(3 * 4 + 8, '\0') +
                             stringPayload(std::string(jpeg.begin(), jpeg.end())) + int32s({0});
    return kTag + block(scanfile::kBlockHiResShot, shot) + block(1, stringPayload("ok")) + kEnd;
}

// A key-frame payload changed by `edit` and given a matching digest again, as
// a crafted file would be.
std::vector<std::uint8_t> craftedFrame(const std::function<void(std::vector<std::uint8_t>&)>& edit)
{
    // The encoded record ends in its digest, which is taken off before the edit and computed anew
    // over the edited bytes. Without that, the decoder would stop at the digest with code 3 and
    // never reach the field under test. As the digest is appended last, an edit may also shorten
    // the record.
    std::vector<std::uint8_t> plain = scanfile::encodeKeyFrameRecord(fullKeyFrame(1), 1);
    plain.resize(plain.size() - scanfile::kDigestBytes);
    edit(plain);
    const auto digest = scanfile::keccak256(plain);
    plain.insert(plain.end(), digest.begin(), digest.end());
    return plain;
}

// Gives the first match, or npos when there is none. Callers do arithmetic on the result
// unchecked, so the needle must occur in the record.
std::size_t offsetOf(const std::vector<std::uint8_t>& bytes, const std::string& needle)
{
    const std::string text(bytes.begin(), bytes.end());
    return text.find(needle);
}

} // namespace

TEST(ScanFileHostileInput, MetadataBlocks)
{
    // In these cases 1 stands for broken structure, 2 for an unknown block larger than the file, 3
    // for a bad picture and 8 for a pointer block of the wrong length. Rows that should read put
    // the caption "ok" after the odd block, which shows that exactly that block was consumed. The
    // picture rows straddle the byte limit: 2048 * 2048 / 512 is 8192, so 8191 bytes fail and 8192
    // pass. The 8200 row has bytes enough, so only its sides can fail it.
    const struct {
        const char* what;
        std::string file;
        int code;  // -1: reads
    } cases[] = {
        {"negative size", kTag + int32s({scanfile::kBlockCaption, -5}) + kEnd, 1},
        {"unknown 10-byte block skipped", kTag + block(777, std::string(10, 'x')) + block(1, stringPayload("ok")) + kEnd, -1},
        {"design-pointer block naming no design", kTag + block(404, std::string(5, '\0')) + block(1, stringPayload("ok")) + kEnd, -1},
        {"design-pointer block longer than its pointer", kTag + block(404, std::string(12, '\0')) + block(1, stringPayload("ok")) + kEnd, 8},
        {"unknown block claiming 2 GiB", kTag + int32s({777, 0x7FFFFFFF}) + std::string(64, '\0'), 2},
        {"known block beyond the file", kTag + int32s({scanfile::kBlockCaption, 1000}) + stringPayload("ok"), 1},
        {"count beyond its block", kTag + block(scanfile::kBlockBadFrames, int32s({0x3FFFFFFF, 1})) + kEnd, 1},
        {"string beyond its block", kTag + block(scanfile::kBlockCaption, int32s({1000}) + "short") + kEnd, 1},
        {"short GNSS fix", kTag + block(scanfile::kBlockGnssFix, std::string(127, '\0')) + kEnd, 1},
        {"oversized thumbnail", kTag + block(scanfile::kBlockThumbnail, stringPayload(oversizedPng())) + kEnd, 3},
        {"undecodable thumbnail", kTag + block(scanfile::kBlockThumbnail, stringPayload("\x89PNG\r\n\x1a\n but no more")) + kEnd, 3},
        {"undecodable shot picture",
         kTag + block(scanfile::kBlockHiResShot, identityPose() + std::string(3 * 4 + 8, '\0') + stringPayload("\xFF\xD8junk") + int32s({0})) + kEnd, 3},
        // Photographs are decoded only when shown or exported; their
        // headers are held to the scan file's sides and bytes on reading.
        {"shot picture claiming 16000 a side", shotFile(16000, 0), 3},
        {"shot picture claiming 8200 a side with bytes enough", shotFile(8200, 8200 * 8200 / 512 + 1), 3},
        {"shot picture claiming 2048 a side one byte short", shotFile(2048, 2048 * 2048 / 512 - 1), 3},
        {"shot picture claiming 2048 a side with bytes enough", shotFile(2048, 2048 * 2048 / 512), -1},
        {"no end of metadata", kTag + block(1, stringPayload("ok")), 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.file);
        ScanFileMetaData read;
        // The reset comes before watching starts, and watching ends before the checks, so memory
        // used by the table, the stream and gtest messages is not counted.
        largestRequest = 0;
        watching = true;
        const int code = readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false); });
        watching = false;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_LT(largestRequest.load(), std::size_t(1) << 20) << c.what;
        if (c.code < 0) {
            EXPECT_EQ(read.caption, "ok") << c.what;
        }
    }
}

TEST(ScanFileHostileInput, KeyFrameBlocks)
{
    // This text is 10 bytes long, the last letter taking two in UTF-8. In the record its own
    // length stands in the four bytes before it and the neighbour count in the four after, which
    // is how the first two cases find their targets.
    const std::string neighbours = std::string("frame-1 \xC3\xA4");
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        int code;
    } cases[] = {
        {"neighbour count beyond the block",
         [&](auto& bytes) {
             const std::size_t at = offsetOf(bytes, neighbours) + neighbours.size();
             const std::uint32_t huge = 0x7FFFFFF0;
             std::memcpy(bytes.data() + at, &huge, 4);
         },
         1},
        {"id length beyond the block",
         [&](auto& bytes) {
             const std::size_t at = offsetOf(bytes, neighbours) - 4;
             // Close to the top of 32 bits, so that a sum of position and length would wrap: 100 +
             // 0xFFFFFFF0 is 84 in 32 bits and would look as if it were inside the block.
             const std::uint32_t huge = 0xFFFFFFF0;
             std::memcpy(bytes.data() + at, &huge, 4);
         },
         1},
        {"colour image wider than allowed",
         [](auto& bytes) {
             // The width follows the four letters of the chunk type.
             const std::size_t at = offsetOf(bytes, "IHDR") + 4;
             const unsigned char wide[4] = {0, 0, 0x23, 0x28};  // 9000
             std::memcpy(bytes.data() + at, wide, 4);
         },
         3},
        // The pose follows the 8-byte serial number, its rotation row by row.
        {"pose rotation is a reflection",
         [](auto& bytes) {
             // Negating the first row leaves all rows at unit length and at right angles but turns
             // the determinant from 1 to -1, so a test for orthonormal rows alone would accept it.
             for (int c = 0; c < 3; ++c) {
                 double v;
                 std::memcpy(&v, bytes.data() + 8 + 8 * c, 8);
                 v = -v;
                 std::memcpy(bytes.data() + 8 + 8 * c, &v, 8);
             }
         },
         1},
        {"pose rotation not orthonormal",
         [](auto& bytes) {
             // An entry of 5 makes the first row at least 5 long, whatever its other entries are.
             const double v = 5.0;
             std::memcpy(bytes.data() + 8, &v, 8);
         },
         1},
        {"block cut after its fields", [](auto& bytes) { bytes.resize(200); }, 1},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> payload = craftedFrame(c.edit);
        KeyFrameRecord read;
        largestRequest = 0;
        watching = true;
        const int code = readErrorCode([&] { scanfile::decodeKeyFrameRecord(payload, read); });
        watching = false;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_LT(largestRequest.load(), std::size_t(1) << 20) << c.what;
        // A failed decode must also leave the record marked as not valid, so callers cannot take a
        // half-filled one for a frame.
        EXPECT_FALSE(read.valid) << c.what;
    }
    // Too short for a digest, or a digest that does not match.
    KeyFrameRecord read;
    // A Keccak-256 digest has 32 bytes, so 31 is the longest input that cannot hold one.
    EXPECT_EQ(readErrorCode([&] { scanfile::decodeKeyFrameRecord(std::vector<std::uint8_t>(31, 0), read); }), 3);
    EXPECT_EQ(readErrorCode([&] { scanfile::decodeKeyFrameRecord(std::vector<std::uint8_t>(300, 0), read); }), 3);
}

TEST(ScanFileHostileInput, EveryCutOfAFileFailsCleanly)
{
    for (TarnSerializationFormat format : {SerializeHv, SerializeHvLight}) {
        SCOPED_TRACE(format);
        ScanFileMetaData meta = fullMetaData(0);
        meta.hiResShots.clear();  // keeps the file small enough to cut at every byte
        const std::string file = scanFile(format, meta, {fullKeyFrame(1), fullKeyFrame(2)});
        // The full length is left out because the whole file reads without an error. Length 0
        // covers the empty stream.
        for (std::size_t length = 0; length < file.size(); ++length) {
            std::istringstream in(file.substr(0, length));
            int code = -1;
            try {
                SlimHvFileInterface reader(in);
                reader.readHeader();
                KeyFrameRecord frame;
                reader.readKeyFrame(0, frame);
                // Both frames must be read, since a cut inside the second leaves the first intact.
                // Only when every call succeeds does code stay at -1.
                reader.readKeyFrame(1, frame);
            } catch (const slim_interface::ReadException& e) {
                code = e.code;
            }
            ASSERT_GE(code, 0) << "a file cut at " << length << " of " << file.size() << " bytes read as whole";
            // Codes 2 and 8, which the metadata cases expect for certain odd blocks, are not
            // accepted for a file that is merely short.
            ASSERT_TRUE(code == 0 || code == 1 || code == 3 || code == 5) << "cut at " << length << ": code " << code;
        }
    }
}
