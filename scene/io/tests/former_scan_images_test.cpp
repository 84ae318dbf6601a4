// A scan file written when the writer deflated its images with zlib and
// tried every filter on each row (data/room-two-key-frames.hv: two key frames
// of the synthetic room with a real sensor's noise, a 160 x 120 camera, saved
// by serializeScene). The writer encodes images otherwise now: the file's
// bytes may change, what its blocks decode to may not.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "scene/io/tests/ScanFileTestSupport.h"

namespace {

using namespace scanfile_test;
using slim_interface::SlimHvFileInterface;

std::string formerScan()
{
    std::ifstream in(ORBEX_SCAN_FIXTURES_DIR "/room-two-key-frames.hv", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FormerScanImages, TheScanRewrittenByTheWriterDecodesToTheSameBlocks)
{
    const std::string former = formerScan();
    std::istringstream in(former);
    SlimHvFileInterface formerReader(in);
    const ScanFileMetaData meta = formerReader.readHeader();
    ASSERT_EQ(meta.keyFrameCount, 2);
    std::vector<KeyFrameRecord> frames(2);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        formerReader.readKeyFrame(i, frames[i]);
        // Every kind of image the writer stores: colour, 16-bit depth, weights.
        ASSERT_GT(frames[i].color.size().x, 0);
        ASSERT_GT(frames[i].depth.size().x, 0);
        ASSERT_GT(frames[i].weights.size().x, 0);
        ASSERT_GT(frames[i].sensorWeights.size().x, 0);
    }

    for (TarnSerializationFormat format : {SerializeHv, SerializeHvLight}) {
        SCOPED_TRACE(format);
        const std::string rewritten = scanFile(format, meta, frames);
        if (format == SerializeHv)
            EXPECT_NE(rewritten, former) << "the images were not encoded anew";
        std::istringstream again(rewritten);
        SlimHvFileInterface reader(again);
        expectSameMetaData(reader.readHeader(), meta);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            KeyFrameRecord read;
            reader.readKeyFrame(i, read);
            expectSameKeyFrame(read, frames[i]);
        }
    }
}

} // namespace
