#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "capture/FrameRecords.h"
#include "capture/tests/PreparationTestFrame.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"

// A prepared frame's pyramids start at the finer tracking level: half the
// camera image's size on a 640 x 480 frame, where the camera-size level is
// made for no reader, and the frame's own size on the frames of about
// 320 x 240 that the capture path hands on from a 640 x 480 or 848 x 480
// stream. The coarser levels come straight from the frame's images, as the
// frame pyramids' rule builds them from that first level.

namespace {

bool preparedLevelBytesEqual(const CVD::Image<unsigned short>& a, const CVD::Image<unsigned short>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(a.data() + std::ptrdiff_t(y) * a.stride(), b.data() + std::ptrdiff_t(y) * b.stride(),
                        sizeof(unsigned short) * std::size_t(a.size().x)) != 0)
            return false;
    return true;
}

struct PreparedLevelsCase {
    CVD::ImageRef frameSize;
    int firstLevel;
};

class PreparedFrameLevels : public testing::TestWithParam<PreparedLevelsCase> {};

TEST_P(PreparedFrameLevels, StartAtTheFinerTrackingLevelBuiltFromTheFramesOwnImages)
{
    const PreparedLevelsCase c = GetParam();
    ThreadPool pool(2);
    PerThreadStackBufferAllocator allocator;
    const std::unique_ptr<SensorProperties> sensor = createSensorProperties(kSensorRealsenseD435);
    ProcessedRGBDImage frame = capturetest::preparationTestFrame(c.frameSize);
    PyramidResources pyramids;
    // Twice, as consecutive frames share the record: nothing finer than
    // the first level may be left of anything.
    for (int pass = 0; pass < 2; ++pass)
        frame.prepare(*sensor, 4000, 0, pyramids, 4, &allocator, &pool, 255);

    ASSERT_EQ(ProcessedRGBDImage::preparedFirstLevel(c.frameSize), c.firstLevel);
    for (int level = 0; level < c.firstLevel; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::size_t l = std::size_t(level);
        EXPECT_EQ(pyramids.greyLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.depthLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.flagLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.greyGradientLevels[l].size(), CVD::ImageRef());
    }
    // Level 1 is the frame's own size.
    const auto levelSize = [&](int level) {
        return CVD::ImageRef(c.frameSize.x >> (level - 1), c.frameSize.y >> (level - 1));
    };
    for (int level = c.firstLevel; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(pyramids.greyLevels[std::size_t(level)].size(), levelSize(level));
        EXPECT_EQ(pyramids.depthLevels[std::size_t(level)].size(), levelSize(level));
    }
    EXPECT_EQ(pyramids.inverseDepth.size(), levelSize(c.firstLevel)) << "1000 / depth of the finest level";
    EXPECT_EQ(pyramids.greyPyramid.firstLevel(), c.firstLevel);
    // The frame's own per-pixel images keep the camera size.
    EXPECT_EQ(frame.mInverseDepth.size(), c.frameSize);
    EXPECT_EQ(frame.mDepthEdgeMask.size(), c.frameSize);

    // Every depth level is the rule's pyramid from the first level of the
    // frame's depth, limited to the range.
    PyramidResources direct;
    CVD::rebuildDepthPyramid(direct, frame.bestDepth(), c.firstLevel, &allocator, nullptr, false, false, 1, nullptr);
    CVD::clampDepthPyramid(direct, 4000, 0, 1, nullptr, nullptr);
    for (int level = c.firstLevel; level < PyramidResources::kLevels; ++level)
        EXPECT_TRUE(preparedLevelBytesEqual(pyramids.depthLevels[std::size_t(level)],
                                            direct.depthLevels[std::size_t(level)]))
            << "depth level " << level;
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, PreparedFrameLevels,
                         testing::Values(PreparedLevelsCase{CVD::ImageRef(640, 480), 2},
                                         PreparedLevelsCase{CVD::ImageRef(424, 240), 1},
                                         PreparedLevelsCase{CVD::ImageRef(320, 240), 1},
                                         PreparedLevelsCase{CVD::ImageRef(1280, 720), 2}));

} // namespace
