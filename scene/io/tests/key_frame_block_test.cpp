/*
 * Writes key frames into string streams with scanFile or writeKeyFrameRecord and reads them back
 * through SlimHvFileInterface or readKeyFrameRecord, in both the SerializeHv and the
 * SerializeHvLight variant. A file is a format tag, then metadata, then the frame blocks, so a
 * reader must take the header before it can look up a frame by index. Failed reads are told apart
 * by their error code, and failed writes must leave the output stream empty. Two inputs come from
 * outside the stream and are set by the tests that need them: the scan key and the current sensor
 * serial.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "core/GSException.h"
#include "imaging/io/ImageSave.h"
#include "imaging/io/PngFormat.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/tests/ScanFileTestSupport.h"

using namespace scanfile_test;
using slim_interface::SlimHvFileInterface;

namespace {

// The eight bytes that open every PNG. The tests search for them to locate a stored colour image,
// or to show that none is readable in an enciphered frame.
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::string hex(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        // High nibble first, so the byte 0xc5 becomes "c5", the order in which digests are usually
        // printed.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Where the key frames start in a file.
std::size_t firstFrameOffset(const std::string& file, TarnSerializationFormat format)
{
    std::istringstream in(file);
    ScanFileMetaData meta;
    // Reading from the start of the file consumes the format tag and the metadata, which leaves
    // the stream at the first frame block. The format passed in has to be the one the file was
    // written with.
    SlimHvFileInterface::readMetaData(meta, format, in, true, true, true, true);
    return static_cast<std::size_t>(in.tellg());
}

} // namespace

TEST(KeyFrameRecord, ResetGivesTheClearedValues)
{
    // Starting from a filled record makes the checks below mean something: a field that reset()
    // forgot would still hold its old value.
    KeyFrameRecord r = fullKeyFrame();
    r.reset();
    expectSamePose(r.pose, TooN::SIM3<double>());
    expectSamePose(r.externalPose, TooN::SIM3<double>());
    EXPECT_EQ(r.intrinsics, (std::array<float, 9>{}));
    EXPECT_EQ(r.imageSize, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_FALSE(r.postProcessed || r.hasFullResDepth || r.fixed || r.lowResOnly || r.referenceFrame || r.valid);
    EXPECT_TRUE(r.id.empty() && r.neighbours.empty() && r.scanningAprilTags.empty() && r.planes.empty());
    EXPECT_TRUE(r.highResColorJpeg.empty() && r.extraBytes.empty());
    // Image widths cannot be negative, so a sum of zero means that all four images are empty.
    EXPECT_EQ(r.color.size().x + r.depth.size().x + r.weights.size().x + r.sensorWeights.size().x, 0);
    EXPECT_EQ(r.sensorCode, -1);
    EXPECT_EQ(r.dataLevel, 0);
    EXPECT_EQ(r.externalPoseStamp, 0);
}

// The two hashes share the permutation but pad the message differently, so they disagree on every
// input, even the empty one. Changing to a library's SHA3-256 would break both vectors.
TEST(KeyFrameBlock, Keccak256IsTheOriginalKeccakNotSha3)
{
    EXPECT_EQ(hex(scanfile::keccak256({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    const std::string abc = "abc";
    EXPECT_EQ(hex(scanfile::keccak256({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()})),
              "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
}

TEST(KeyFrameBlock, EveryFieldRoundTripsInBothVariants)
{
    for (TarnSerializationFormat format : {SerializeHv, SerializeHvLight}) {
        SCOPED_TRACE(format);
        // Two different frames, so a reader that returned the wrong block would be noticed.
        const std::vector<KeyFrameRecord> frames = {fullKeyFrame(1), fullKeyFrame(2)};
        std::istringstream in(scanFile(format, fullMetaData(0), frames));
        SlimHvFileInterface reader(in);
        EXPECT_EQ(reader.readHeader().keyFrameCount, 2);
        EXPECT_EQ(reader.format(), format);
        // Out of order: the reader finds blocks by index.
        for (std::size_t index : {1u, 0u, 1u}) {
            // A new record for each read, so no value left over from the previous frame can
            // satisfy the comparison.
            KeyFrameRecord read;
            EXPECT_EQ(reader.readKeyFrame(index, read), 2976579765LL) << "no sensor serial yet";
            expectSameKeyFrame(read, frames[index]);
        }
    }
}

TEST(KeyFrameBlock, FlippedColourByteFailsTheFrame)
{
    std::string file = scanFile(SerializeHv, fullMetaData(0), {fullKeyFrame(1)});
    // The search starts at the first frame so that it cannot stop at an image stored in the
    // metadata.
    const std::size_t png = file.find(kPngSignature, firstFrameOffset(file, SerializeHv));
    ASSERT_NE(png, std::string::npos);
    // The signature and the header chunk take 8 + 25 = 33 bytes, so offset 40 lies beyond them.
    // Flipping one bit keeps every length intact, and the damage has to be found from the content.
    file[png + 40] ^= 0x01;

    std::istringstream in(file);
    SlimHvFileInterface reader(in);
    reader.readHeader();
    // Filled with another frame beforehand, so that a partial overwrite by the failed read would
    // show in the id.
    KeyFrameRecord read = fullKeyFrame(7);
    EXPECT_EQ(readErrorCode([&] { reader.readKeyFrame(0, read); }), 3);
    EXPECT_EQ(read.id, fullKeyFrame(7).id) << "a failed read leaves the record as it was";
}

TEST(KeyFrameBlock, LightFramesAreEncipheredUnderTheScanKey)
{
    const ScanKeyEnvironment writingKey("00112233445566778899aabbccddeeff");
    // The frames are equal on purpose: any difference between their stored blocks must then come
    // from the encryption.
    const std::string file = scanFile(SerializeHvLight, fullMetaData(0), {fullKeyFrame(1), fullKeyFrame(1)});
    ASSERT_EQ(file.compare(0, 16, "HV_LIGHT_DATA___"), 0);
    const std::size_t frames = firstFrameOffset(file, SerializeHvLight);
    EXPECT_EQ(file.find(kPngSignature, frames), std::string::npos);
    EXPECT_EQ(file.find("frame-1", frames), std::string::npos);
    // A fresh IV per block: equal frames give different bytes.
    const std::string payloads = file.substr(frames);
    // Equal frames take equally long blocks, so the second one starts at the halfway point.
    const std::size_t half = payloads.size() / 2;
    EXPECT_NE(payloads.substr(8, 64), payloads.substr(half + 8, 64));

    {
        std::istringstream in(file);
        SlimHvFileInterface reader(in);
        reader.readHeader();
        KeyFrameRecord read;
        reader.readKeyFrame(1, read);
        expectSameKeyFrame(read, fullKeyFrame(1));
    }
    // Set after the block above has read with the writing key. From here on the header must still
    // load, while the frame fails with code 3, the same code as a damaged frame.
    const ScanKeyEnvironment otherKey("ffeeddccbbaa99887766554433221100");
    std::istringstream in(file);
    SlimHvFileInterface reader(in);
    EXPECT_EQ(reader.readHeader().caption, fullMetaData(0).caption) << "metadata needs no key";
    KeyFrameRecord read;
    EXPECT_EQ(readErrorCode([&] { reader.readKeyFrame(0, read); }), 3);
}

TEST(KeyFrameBlock, ImageThatCannotBeStoredFailsTheSave)
{
    // Wider than any scan-file image may be: the save fails instead of
    // dropping the image, and nothing of the block reaches the stream.
    KeyFrameRecord tooWide = fullKeyFrame(1);
    // One pixel too wide but a single row high, so the side limit is what refuses it and not the
    // amount of data.
    tooWide.color = colourPattern(scanfile::kMaxImageSide + 1, 1, 0);
    std::ostringstream out;
    EXPECT_THROW(writeKeyFrameRecord(out, tooWide, SerializeHv), GSInternalException);
    EXPECT_TRUE(out.str().empty());

    // The same limit on the other axis, with another image of the record and the light variant.
    // The stream is reused because it must still be empty.
    KeyFrameRecord tooTall = fullKeyFrame(1);
    tooTall.weights = CVD::Image<unsigned char>(CVD::ImageRef(1, scanfile::kMaxImageSide + 1), 0);
    EXPECT_THROW(writeKeyFrameRecord(out, tooTall, SerializeHvLight), GSInternalException);
    EXPECT_TRUE(out.str().empty());
}

// The key-frame colour is the PNG the save dispatch writes for it, and a
// colour whose PNG the dispatch will not write (above its 50 MiB) fails the
// save rather than leaving the frame without its colour.
TEST(KeyFrameBlock, ColourIsTheSaveDispatchPngAndOneBeyondItsLimitFailsTheSave)
{
    const KeyFrameRecord frame = fullKeyFrame(3);
    std::ostringstream dispatched(std::ios::binary);
    CVD::saveImage<CVD::Rgb<unsigned char>>(frame.color, dispatched, static_cast<int>(CVD::ImageFormatCode::PNG));
    const std::string file = scanFile(SerializeHv, fullMetaData(0), {frame});
    // The PNG can be searched for as plain bytes because SerializeHv frames are not enciphered.
    EXPECT_NE(file.find(dispatched.str(), firstFrameOffset(file, SerializeHv)), std::string::npos);

    // Noise does not compress: 4200 x 4200 pixels encode to more than the
    // limit while each side stays within what the scan file allows.
    KeyFrameRecord noisy = fullKeyFrame(1);
    // Raw size is 4200 x 4200 x 3 = 52,920,000 bytes, against a limit of 50 x 1024 x 1024 =
    // 52,428,800. A smaller image could slip under the limit and the test would lose its point.
    noisy.color = CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(4200, 4200));
    // A fixed seed gives the same noise, and so the same PNG size, on every run.
    std::mt19937 random(7);
    for (int y = 0; y < noisy.color.size().y; ++y)
        for (int x = 0; x < noisy.color.size().x; ++x) {
            const std::uint32_t bits = random();
            noisy.color[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(
                static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                static_cast<unsigned char>(bits >> 16));
        }
    std::vector<unsigned char> png;
    // Shows that the encoder itself copes with the image and that the result is over the limit, so
    // the exception below is due to the size.
    ASSERT_TRUE(CVD::pngEncodeRgb8(png, noisy.color));
    ASSERT_GT(png.size(), CVD::maxPngFileBytes);
    std::ostringstream out;
    EXPECT_THROW(writeKeyFrameRecord(out, noisy, SerializeHv), GSInternalException);
    EXPECT_TRUE(out.str().empty());
}

TEST(KeyFrameBlock, SensorSerialOfTheCurrentSensorIsSaved)
{
    const std::string saved = guardedText(currentSensorSerial);
    setGuardedText(currentSensorSerial, "4294967301");  // 2^32 + 5
    std::ostringstream out;
    writeKeyFrameRecord(out, fullKeyFrame(1), SerializeHv);
    // The old serial is put back before the block is read, so the 5 below can only come from the
    // stream.
    setGuardedText(currentSensorSerial, saved);

    std::istringstream in(out.str());
    KeyFrameRecord read;
    // The low 32 bits of the serial are what comes back: 4294967301 - 4294967296 = 5.
    EXPECT_EQ(readKeyFrameRecord(in, SerializeHv, read), 5);
    EXPECT_TRUE(read.valid);
}

TEST(KeyFrameBlock, FramesNeedTheMetadataAndAnExistingIndex)
{
    const std::string file = scanFile(SerializeHv, fullMetaData(0), {fullKeyFrame(1)});
    std::istringstream in(file);
    SlimHvFileInterface reader(in);
    KeyFrameRecord read;
    // Without readHeader() the frame count is unknown, which has its own code, 4. An index past
    // the end gives 5.
    EXPECT_EQ(readErrorCode([&] { reader.readKeyFrame(0, read); }), 4);
    reader.readHeader();
    EXPECT_EQ(readErrorCode([&] { reader.readKeyFrame(1, read); }), 5);

    // The metadata lists two frames, the file holds one.
    ScanFileMetaData meta = fullMetaData(0);
    meta.keyFrameCount = 2;
    std::ostringstream out;
    SlimHvFileInterface::writeFormatTag(out, SerializeHv);
    SlimHvFileInterface::writeMetaData(out, meta);
    writeKeyFrameRecord(out, fullKeyFrame(1), SerializeHv);
    std::istringstream short_(out.str());
    SlimHvFileInterface shortReader(short_);
    shortReader.readHeader();
    // Index 1 is within the count in the metadata, but the stream ends before that block. This
    // gives the same code as an index beyond the count.
    EXPECT_EQ(readErrorCode([&] { shortReader.readKeyFrame(1, read); }), 5);
    // The failed search ran to the end of the stream. The reader must recover from that and still
    // find frame 0.
    EXPECT_EQ(readErrorCode([&] { shortReader.readKeyFrame(0, read); }), -1);
}
