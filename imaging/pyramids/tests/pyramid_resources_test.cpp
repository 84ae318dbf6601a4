#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "imaging/Image.h"
#include "imaging/pyramids/PyramidResources.h"

namespace {

using CVD::ImageRef;

template <typename T>
CVD::Image<T> filled(ImageRef size, T value)
{
    return CVD::Image<T>(size, value);
}

void expectInitialStats(const FrameDepthStats& stats)
{
    EXPECT_EQ(stats.score, 99999.9f);
    EXPECT_EQ(stats.invalidDepthFraction, 1.0f);
    EXPECT_EQ(stats.meanDepth, 0.0f);
    EXPECT_EQ(stats.centreDepth, 0);
    EXPECT_EQ(stats.meanIntensity, 0.0f);
}

TEST(PyramidResourcesTest, ANewRecordIsEmptyWithInitialStatistics)
{
    PyramidResources record;
    expectInitialStats(record.frameStats);
    expectInitialStats(record.frameStats2);
    EXPECT_TRUE(record.hasColour);
    EXPECT_EQ(record.focusDepth, 0.0f);
    EXPECT_EQ(record.greyPyramid.data(), nullptr);
    EXPECT_EQ(record.greyPyramid.size(), ImageRef(0, 0));
    for (int level = 0; level < 10; ++level) {
        EXPECT_EQ(record.depthLevels[level].data(), nullptr);
        EXPECT_EQ(record.invalidCount[level], 0);
        EXPECT_EQ(record.invalidFraction[level], 0.0f);
    }
    EXPECT_FALSE(record.hasSecondDepth());
}

// A source record with pixels in a few members of both sets.
void fillSource(PyramidResources& source)
{
    source.depthLevels[1] = filled<unsigned short>(ImageRef(8, 6), 1200);
    source.greyLevels[1] = filled<unsigned short>(ImageRef(8, 6), 77);
    source.packedDGMLevels[2] = filled(ImageRef(4, 3), PackedDGM{900, 1, 0, -3, 4});
    source.invalidCount[1] = 5;
    source.invalidFraction[1] = 0.25f;
    source.inverseDepth = filled(ImageRef(8, 6), 0.5f);
    source.focusDepth = 1500.0f;
    source.frameStats.centreDepth = 42;
    source.depthLevels2[1] = filled<unsigned short>(ImageRef(8, 6), 2400);
    source.invalidCount2[1] = 9;
    source.focusDepth2 = 2500.0f;
    source.frameStats2.centreDepth = 43;
    source.hasColour = false;
    source.greyPyramid.allocate(ImageRef(16, 12), 1);
    source.greyPyramid.getImageAtLevel(2)[ImageRef(1, 1)] = 99;
}

TEST(PyramidResourcesTest, CopyFromCopiesPixelsNotBuffers)
{
    PyramidResources source;
    fillSource(source);
    PyramidResources copy;
    copy.copyFrom(source, true, false);

    EXPECT_NE(copy.depthLevels[1].data(), source.depthLevels[1].data());
    EXPECT_EQ(copy.depthLevels[1][ImageRef(7, 5)], 1200);
    EXPECT_EQ(copy.packedDGMLevels[2][ImageRef(3, 2)], (PackedDGM{900, 1, 0, -3, 4}));
    EXPECT_EQ(copy.inverseDepth[ImageRef(0, 0)], 0.5f);
    EXPECT_EQ(copy.depthLevels2[1][ImageRef(0, 0)], 2400);
    EXPECT_EQ(copy.invalidCount[1], 5);
    EXPECT_EQ(copy.invalidFraction[1], 0.25f);
    EXPECT_EQ(copy.invalidCount2[1], 9);
    EXPECT_EQ(copy.focusDepth, 1500.0f);
    EXPECT_EQ(copy.focusDepth2, 2500.0f);
    EXPECT_EQ(copy.frameStats.centreDepth, 42);
    EXPECT_EQ(copy.frameStats2.centreDepth, 43);
    EXPECT_FALSE(copy.hasColour);
    EXPECT_NE(copy.greyPyramid.data(), source.greyPyramid.data());
    EXPECT_EQ(copy.greyPyramid.getImageAtLevel(2)[ImageRef(1, 1)], 99);

    // A second copy reuses the buffers of matching size.
    const unsigned short* depthBuffer = copy.depthLevels[1].data();
    source.depthLevels[1][ImageRef(2, 2)] = 1;
    copy.copyFrom(source, true, false);
    EXPECT_EQ(copy.depthLevels[1].data(), depthBuffer);
    EXPECT_EQ(copy.depthLevels[1][ImageRef(2, 2)], 1);
}

TEST(PyramidResourcesTest, CopyIntoASharedBufferLeavesItsOtherHoldersAlone)
{
    PyramidResources source;
    fillSource(source);
    PyramidResources copy;
    copy.depthLevels[1] = filled<unsigned short>(ImageRef(8, 6), 7);
    const CVD::Image<unsigned short> otherHolder = copy.depthLevels[1];
    copy.copyFrom(source, false, false);
    EXPECT_EQ(copy.depthLevels[1][ImageRef(0, 0)], 1200);
    EXPECT_EQ(otherHolder[ImageRef(0, 0)], 7);
}

TEST(PyramidResourcesTest, EmptySourceMembersAndAnUncopiedSecondSetStayUntouched)
{
    PyramidResources source;
    fillSource(source);
    PyramidResources copy;
    copy.depthLevels[4] = filled<unsigned short>(ImageRef(5, 5), 333);
    copy.depthLevels2[1] = filled<unsigned short>(ImageRef(2, 2), 444);
    copy.invalidCount2[1] = 17;
    copy.focusDepth2 = 3.0f;
    copy.frameStats2.meanIntensity = 8;
    copy.greyPyramid.allocate(ImageRef(4, 4), 0);
    const void* ownPyramid = copy.greyPyramid.data();
    PyramidResources noPyramid;
    noPyramid.depthLevels[1] = filled<unsigned short>(ImageRef(8, 6), 1);

    copy.copyFrom(noPyramid, false, false);
    EXPECT_EQ(copy.greyPyramid.data(), ownPyramid);
    copy.copyFrom(source, false, false);
    EXPECT_EQ(copy.depthLevels[4][ImageRef(4, 4)], 333);
    EXPECT_EQ(copy.depthLevels2[1][ImageRef(0, 0)], 444);
    EXPECT_EQ(copy.invalidCount2[1], 17);
    EXPECT_EQ(copy.focusDepth2, 3.0f);
    EXPECT_EQ(copy.frameStats2.meanIntensity, 8);

    copy.copyFrom(source, false, true);
    EXPECT_EQ(copy.depthLevels[4].data(), nullptr);
}

TEST(PyramidResourcesTest, ExchangeSetsSwapsReferencesAndTwiceRestores)
{
    PyramidResources record;
    fillSource(record);
    const unsigned short* first = record.depthLevels[1].data();
    const unsigned short* second = record.depthLevels2[1].data();
    const float* inverse = record.inverseDepth.data();

    record.exchangeSets();
    EXPECT_EQ(record.depthLevels[1].data(), second);
    EXPECT_EQ(record.depthLevels2[1].data(), first);
    EXPECT_EQ(record.greyLevels[1].data(), nullptr);
    EXPECT_EQ(record.invalidCount[1], 9);
    EXPECT_EQ(record.invalidCount2[1], 5);
    EXPECT_EQ(record.focusDepth, 2500.0f);
    EXPECT_EQ(record.frameStats.centreDepth, 43);
    EXPECT_EQ(record.invalidFraction[1], 0.25f);
    EXPECT_EQ(record.inverseDepth.data(), inverse);
    EXPECT_EQ(record.depthLevels[1].useCount(), 1);

    record.exchangeSets();
    EXPECT_EQ(record.depthLevels[1].data(), first);
    EXPECT_EQ(record.depthLevels2[1].data(), second);
    EXPECT_EQ(record.invalidCount[1], 5);
    EXPECT_EQ(record.focusDepth, 1500.0f);
    EXPECT_EQ(record.frameStats.centreDepth, 42);
}

TEST(PyramidResourcesTest, ClearReleasesImagesAndKeepsTheRest)
{
    PyramidResources record;
    fillSource(record);
    record.byteLevels[0] = filled<unsigned char>(ImageRef(2, 2), 1);
    record.clear();
    EXPECT_EQ(record.depthLevels[1].data(), nullptr);
    EXPECT_EQ(record.depthLevels2[1].data(), nullptr);
    EXPECT_EQ(record.packedDGMLevels[2].data(), nullptr);
    EXPECT_EQ(record.inverseDepth.data(), nullptr);
    EXPECT_EQ(record.focusDepth, 0.0f);
    EXPECT_EQ(record.focusDepth2, 0.0f);
    EXPECT_NE(record.byteLevels[0].data(), nullptr);
    EXPECT_NE(record.greyPyramid.data(), nullptr);
    EXPECT_EQ(record.invalidCount[1], 5);
    EXPECT_EQ(record.frameStats.centreDepth, 42);
    EXPECT_FALSE(record.hasColour);
}

TEST(PyramidResourcesTest, SecondDepthNeedsALevelOfMoreThanAHundredPixels)
{
    struct Case {
        ImageRef size;
        bool expected;
    };
    for (const Case& c : {Case{ImageRef(10, 10), false}, Case{ImageRef(11, 10), true}, Case{ImageRef(0, 50), false},
                          Case{ImageRef(3162, 3162), true}, Case{ImageRef(3163, 3163), false}}) {
        PyramidResources record;
        record.depthLevels2[3] = CVD::Image<unsigned short>(c.size);
        EXPECT_EQ(record.hasSecondDepth(), c.expected) << c.size;
    }
}

} // namespace
