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

// A prepared frame's pyramids start at half the camera image's size: the
// camera-size level is made for no reader, and the coarser levels come
// straight from the frame's images, halved once, as the frame pyramids'
// rule builds them from that first level.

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

TEST(PreparedFrameLevels, A640x480FrameHoldsLevelsFromHalfItsSizeBuiltFromItsOwnImages)
{
    ThreadPool pool(2);
    PerThreadStackBufferAllocator allocator;
    const std::unique_ptr<SensorProperties> sensor = createSensorProperties(kSensorRealsenseD435);
    ProcessedRGBDImage frame = capturetest::preparationTestFrame();
    PyramidResources pyramids;
    // Twice, as consecutive frames share the record: nothing finer than
    // the first level may be left of anything.
    for (int pass = 0; pass < 2; ++pass)
        frame.prepare(*sensor, 4000, 0, pyramids, 4, &allocator, &pool, 255);

    ASSERT_EQ(ProcessedRGBDImage::kPreparedFirstLevel, 2);
    for (int level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::size_t l = std::size_t(level);
        EXPECT_EQ(pyramids.greyLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.depthLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.flagLevels[l].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.greyGradientLevels[l].size(), CVD::ImageRef());
    }
    const CVD::ImageRef sizes[] = {{320, 240}, {160, 120}, {80, 60}, {40, 30}, {20, 15}};
    for (int level = 2; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(pyramids.greyLevels[std::size_t(level)].size(), sizes[level - 2]);
        EXPECT_EQ(pyramids.depthLevels[std::size_t(level)].size(), sizes[level - 2]);
    }
    EXPECT_EQ(pyramids.inverseDepth.size(), CVD::ImageRef(320, 240)) << "1000 / depth of the finest level";
    EXPECT_EQ(pyramids.greyPyramid.firstLevel(), 2);
    // The frame's own per-pixel images keep the camera size.
    EXPECT_EQ(frame.mInverseDepth.size(), CVD::ImageRef(640, 480));
    EXPECT_EQ(frame.mDepthEdgeMask.size(), CVD::ImageRef(640, 480));

    // Every depth level is the rule's pyramid from first level 2 of the
    // frame's depth, limited to the range.
    PyramidResources direct;
    CVD::rebuildDepthPyramid(direct, frame.bestDepth(), 2, &allocator, nullptr, false, false, 1, nullptr);
    CVD::clampDepthPyramid(direct, 4000, 0, 1, nullptr, nullptr);
    for (int level = 2; level < PyramidResources::kLevels; ++level)
        EXPECT_TRUE(preparedLevelBytesEqual(pyramids.depthLevels[std::size_t(level)],
                                            direct.depthLevels[std::size_t(level)]))
            << "depth level " << level;
}

} // namespace
