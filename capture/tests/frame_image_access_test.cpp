/*
 * Builds small frames by hand and checks how ProcessedRGBDImage hands out its images: conversion
 * of the raw colour stream to grey or RGB, the high-resolution images, and the depth products made
 * by prepare. tinyFrame supplies a raw stream with known bytes, and the tests then overwrite
 * single fields, such as the format, the stored size or the map, to reach one case at a time.
 * PreparedFrames instead runs prepare on frames that share one PyramidResources, so that leftovers
 * of an earlier frame would show in a later one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "capture/FrameRecords.h"
#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"

namespace {

// Rows may be padded, so a row is reached through the stride, which counts elements here because
// it is added to a typed pointer. The product is formed in ptrdiff_t so that it cannot overflow
// int. For a const image the result points to const pixels.
template <typename Image>
auto* rowOf(Image& image, int y)
{
    return image.data() + std::ptrdiff_t(y) * image.stride();
}

// A frame whose raw colour stream (id 2) holds `size` pixels of `format`,
// filled with a byte pattern, and a small post-grab image so that the stream
// counts as high-resolution.
ProcessedRGBDImage tinyFrame(int format, CVD::ImageRef storedSize)
{
    ProcessedRGBDImage frame;
    frame.mRawFrame = std::make_shared<cameraDrivers::RawDriverFrame>();
    // storedSize counts stored elements, which for some formats differ from visible pixels, so
    // callers convert the size before they pass it in.
    const int bytes = storedSize.x * storedSize.y * cameraDrivers::colorFormatBytesPerPixel(format);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
    // Byte i is 7 * i + 3 modulo 256, so the stream starts 3, 10, 17. Neighbouring bytes always
    // differ, which exposes a read at the wrong offset.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(7 * i + 3);
    frame.mRawFrame->setColorStream(data.data(), storedSize, format, 2, nullptr);
    frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
    frame.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(CVD::ImageRef(2, 2));
    return frame;
}

TEST(FrameImageAccess, FormatCodesConvertToGreyOrColourOrRefuse)
{
    enum Outcome { Converts, Refused };
    struct Case {
        int format;
        Outcome grey;
        Outcome rgb;
    };
    // One row for each format code from 0 to 14: the code, then whether grey works, then whether
    // RGB works. The two can differ, as code 5 gives only RGB and code 14 only grey.
    const Case cases[] = {
        {0, Converts, Converts},  {1, Converts, Converts}, {2, Converts, Converts}, {3, Converts, Converts},
        {4, Refused, Refused},    {5, Refused, Converts},  {6, Refused, Refused},   {7, Refused, Refused},
        {8, Refused, Converts},   {9, Refused, Refused},   {10, Converts, Converts}, {11, Refused, Converts},
        {12, Converts, Converts}, {13, Refused, Refused},  {14, Converts, Refused},
    };
    for (const Case& c : cases) {
        // Adds the format code to each failure message, since the same lines run for all rows of
        // the table.
        SCOPED_TRACE(c.format);
        // Code 13 has no byte rule: store the stream as code 12 and relabel it.
        const int storedFormat = c.format == 13 ? 12 : c.format;
        // Codes 9 and 10 hold two pixels side by side in one element, so 4 stored columns make an
        // image 8 wide.
        const CVD::ImageRef stored = (c.format == 9 || c.format == 10) ? CVD::ImageRef(4, 6) : CVD::ImageRef(8, 6);
        // Code 11 appends its chroma as half as many rows again below the image: 6 rows of pixels
        // take 6 + 3 = 9 stored rows. The size check below confirms that 8 x 9 is still reported
        // as 8 x 6.
        const CVD::ImageRef storedWithChroma = c.format == 11 ? CVD::ImageRef(8, 9) : stored;
        ProcessedRGBDImage frame = tinyFrame(storedFormat, storedWithChroma);
        frame.mRawFrame->colorFormat = c.format;
        const CVD::ImageRef size(8, 6);
        // Code 13 carries a size stored under code 12, so only the refusals are checked for it.
        if (c.format != 13) {
            ASSERT_EQ(frame.mRawFrame->imageSize(2), size);
        }

        CVD::Image<unsigned char> grey(size);
        if (c.grey == Converts)
            EXPECT_NO_THROW(frame.convertColourToGrey(grey, 1, nullptr));
        else
            EXPECT_THROW(frame.convertColourToGrey(grey, 1, nullptr), GSInternalException);

        CVD::Image<CVD::Rgb<unsigned char>> rgb(size);
        if (c.rgb == Converts)
            EXPECT_NO_THROW(frame.convertColourToRgb(rgb, 1, nullptr));
        else
            EXPECT_THROW(frame.convertColourToRgb(rgb, 1, nullptr), GSInternalException);
    }
}

TEST(FrameImageAccess, ConversionsFollowTheirFormat)
{
    // Code 14 keeps the low byte of value >> 2, so 1023 < v wraps.
    ProcessedRGBDImage grey16 = tinyFrame(14, CVD::ImageRef(2, 1));
    unsigned short* words = reinterpret_cast<unsigned short*>(grey16.mRawFrame->streamData(2));
    // 1020 >> 2 is 255, the largest value that fits in a byte. 1028 >> 2 is 257, of which the low
    // byte leaves 1, so the result wraps and is not clamped to 255.
    words[0] = 1020;
    words[1] = 1028;
    CVD::Image<unsigned char> grey(CVD::ImageRef(2, 1));
    grey16.convertColourToGrey(grey, 1, nullptr);
    EXPECT_EQ(rowOf(grey, 0)[0], 255);
    EXPECT_EQ(rowOf(grey, 0)[1], 1);

    // BGR to RGB swaps; its grey equals the grey of the swapped colour.
    ProcessedRGBDImage bgr = tinyFrame(2, CVD::ImageRef(1, 1));
    std::uint8_t* bytes = bgr.mRawFrame->streamData(2);
    bytes[0] = 10;
    bytes[1] = 20;
    bytes[2] = 30;
    CVD::Image<CVD::Rgb<unsigned char>> rgb(CVD::ImageRef(1, 1));
    bgr.convertColourToRgb(rgb, 1, nullptr);
    EXPECT_EQ(rowOf(rgb, 0)[0], CVD::Rgb<unsigned char>(30, 20, 10));

    // Code 10: both lumas of each element, side by side.
    ProcessedRGBDImage yuv = tinyFrame(10, CVD::ImageRef(1, 1));
    bytes = yuv.mRawFrame->streamData(2);
    // The lumas sit at bytes 1 and 3. Bytes 0 and 2 keep the fill values 3 and 17, so a conversion
    // that read those instead would not give 50 and 60.
    bytes[1] = 50;
    bytes[3] = 60;
    CVD::Image<unsigned char> luma(CVD::ImageRef(2, 1));
    yuv.convertColourToGrey(luma, 1, nullptr);
    EXPECT_EQ(rowOf(luma, 0)[0], 50);
    EXPECT_EQ(rowOf(luma, 0)[1], 60);
}

TEST(FrameImageAccess, HostileStreamSizesAreRefusedBeforeAnythingIsCopied)
{
    // A byte copy into an output sized unlike the stream.
    for (int format : {0, 12}) {
        ProcessedRGBDImage frame = tinyFrame(format, CVD::ImageRef(4, 4));
        // Each output differs from the 4 x 4 stream in one direction, grey in width and RGB in
        // height. Both are filled with a marker first, 12 bytes for 3 x 4 grey pixels and 36 for 4
        // x 3 pixels of three bytes.
        CVD::Image<unsigned char> grey(CVD::ImageRef(3, 4));
        std::memset(grey.data(), 0xAB, 12);
        CVD::Image<CVD::Rgb<unsigned char>> rgb(CVD::ImageRef(4, 3));
        std::memset(static_cast<void*>(rgb.data()), 0xAB, 36);
        if (format == 12)
            EXPECT_THROW(frame.convertColourToGrey(grey, 1, nullptr), GSInternalException);
        else
            EXPECT_THROW(frame.convertColourToRgb(rgb, 1, nullptr), GSInternalException);
        // The stream begins with byte 3, so a copy started before the size check would have
        // replaced the marker in the first pixel.
        EXPECT_EQ(rowOf(grey, 0)[0], 0xAB);
        EXPECT_EQ(rowOf(rgb, 0)[0].red, 0xAB);
    }
    // A stored size whose bytes exceed the buffer (a driver lied about it).
    ProcessedRGBDImage frame = tinyFrame(12, CVD::ImageRef(4, 4));
    frame.mRawFrame->colorSize = CVD::ImageRef(400, 400);
    // The output matches the claimed 400 x 400, so the size comparison passes and only the byte
    // count can refuse: 160000 bytes claimed against 16 in the buffer.
    CVD::Image<unsigned char> big(CVD::ImageRef(400, 400));
    EXPECT_THROW(frame.convertColourToGrey(big, 1, nullptr), GSInternalException);
    EXPECT_THROW(frame.mRawFrame->imageAsRgba(2), GSInternalException);
    EXPECT_THROW(frame.mRawFrame->imageAsUchar(6), GSInternalException);
}

TEST(FrameImageAccess, FitSizeToAspect)
{
    // The first argument sets the aspect, the second the scale. 1664 x 1248 is 4:3 like 640 x 480,
    // and its height goes beyond 1080, so the result need not fit inside the second size. It has
    // nearly the same number of pixels as 1920 x 1080, but that is no general rule: the last case
    // keeps the width of 640 and shrinks the height to 360.
    EXPECT_EQ(fitSizeToAspect(CVD::ImageRef(640, 480), CVD::ImageRef(1920, 1080)), CVD::ImageRef(1664, 1248));
    EXPECT_EQ(fitSizeToAspect(CVD::ImageRef(640, 480), CVD::ImageRef(1280, 960)), CVD::ImageRef(1280, 960));
    EXPECT_EQ(fitSizeToAspect(CVD::ImageRef(1920, 1080), CVD::ImageRef(640, 480)), CVD::ImageRef(640, 360));
}

TEST(FrameImageAccess, HighResolutionImages)
{
    // 16 x 12 grey stream, post-grab colour 8 x 6, depth 8 x 6.
    ProcessedRGBDImage frame = tinyFrame(12, CVD::ImageRef(16, 12));
    // 8 x 6 is smaller than the 16 x 12 stream in both directions, which is the condition for
    // getting a high-resolution image at all.
    frame.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(CVD::ImageRef(8, 6));
    frame.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(CVD::ImageRef(8, 6));

    // Uncalibrated without a map: the stream as it is, widened to 16 bits.
    CVD::Image<unsigned short> grey;
    ASSERT_TRUE(frame.getHighResGreyImage(grey, 1, nullptr));
    ASSERT_EQ(grey.size(), CVD::ImageRef(16, 12));
    // Widening keeps the number: byte 1 of the stream is 10 and stays 10 in the 16 bit image.
    EXPECT_EQ(rowOf(grey, 0)[1], frame.mRawFrame->streamData(2)[1]);

    // Registered: the right half of the depth image sees beyond the stream.
    frame.mColorUncalibrated = false;
    // The map positions refer to a source 8 columns wide. Map columns 0 to 3 point inside it,
    // while columns 4 to 7 point to 100, far beyond its edge.
    frame.mRgbd->mMapSourceSize[0] = 8;
    frame.mRgbd->mRegistrationMap =
        CVD::ThreadSafeImage<cameraDrivers::RGBDImage::MapPixel>(CVD::ImageRef(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            rowOf(frame.mRgbd->mRegistrationMap, y)[x] = {{x < 4 ? float(x) : 100.0f, float(y)}};
    ASSERT_TRUE(frame.getHighResGreyImage(grey, 1, nullptr));
    // The size has to be certain before row 5, column 15 is read, so this check ends the test on
    // failure.
    ASSERT_EQ(grey.size(), CVD::ImageRef(16, 12));
    EXPECT_NE(rowOf(grey, 0)[0], 0xFFFF);
    // Output column 15 of 16 falls on map column 7 of 8, which has no source. Stream values end at
    // 255, so 0xFFFF cannot be mistaken for a grey value.
    EXPECT_EQ(rowOf(grey, 5)[15], 0xFFFF);
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    ASSERT_TRUE(frame.getHighResColourImage(colour, 1, nullptr));
    // The same missing pixel in colour gets a fixed colour instead, so the two image kinds mark it
    // differently.
    EXPECT_EQ(rowOf(colour, 5)[15], CVD::Rgb<unsigned char>(245, 59, 229));

    // Not wider in both directions, or another stream: false, output untouched.
    frame.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(CVD::ImageRef(16, 6));
    CVD::Image<unsigned short> untouched(CVD::ImageRef(3, 3));
    EXPECT_FALSE(frame.getHighResGreyImage(untouched, 1, nullptr));
    EXPECT_EQ(untouched.size(), CVD::ImageRef(3, 3));
    // Back to the small size, so that the stream type alone causes the next refusal.
    frame.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(CVD::ImageRef(8, 6));
    frame.mColorStreamType = 4;
    EXPECT_FALSE(frame.getHighResColourImage(colour, 1, nullptr));

    // A registered image without a usable map.
    frame.mColorStreamType = 2;
    // The stream and the sizes qualify again and the frame still counts as calibrated, so the
    // missing map is an error and not a plain false.
    frame.mRgbd->mRegistrationMap = nullptr;
    EXPECT_THROW(frame.getHighResGreyImage(grey, 1, nullptr), GSInternalException);
}

// The pyramids belong to the fixture and not to a frame, so two prepare calls in one test write
// into the same resources.
struct PreparedFrames : ::testing::Test {
    ThreadPool pool{2};
    PerThreadStackBufferAllocator allocator;
    std::unique_ptr<SensorProperties> sensor = createSensorProperties(kSensorRealsenseD435);
    PyramidResources pyramids;

    static ProcessedRGBDImage frame(bool withDepth)
    {
        const CVD::ImageRef size(320, 240);
        ProcessedRGBDImage f;
        f.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
        f.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(size);
        f.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                rowOf(f.mRgbd->mGrey, y)[x] = static_cast<unsigned short>((x * 7 + y * 3) % 256);
        // A frame carries depth in two places, and the depthless variant leaves both empty.
        // Setting only one of them is an error case, tested at the end.
        if (withDepth) {
            f.mRgbd->mDepth = CVD::ThreadSafeImage<unsigned short>(size);
            f.mDepth = std::make_shared<CVD::Image<unsigned short>>(size);
            // The left half is a ramp that grows by 1 per row, the right half is flat at 1600. In
            // row 100 the depth jumps from 1100 to 1600 at column 160, while column 40 is far from
            // any jump.
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    rowOf(*f.mDepth, y)[x] = static_cast<unsigned short>(x < 160 ? 1000 + y : 1600);
        }
        return f;
    }
};

TEST_F(PreparedFrames, DepthlessFrameAfterAFullOneKeepsNoStaleDepth)
{
    ProcessedRGBDImage full = frame(true);
    full.prepare(*sensor, 0, 0, pyramids, 4, &allocator, &pool, 255);
    ASSERT_EQ(full.mInverseDepth.size(), CVD::ImageRef(320, 240));
    // Row 10 on the left has depth 1010, and the stored value is 1000 / 1010, about 0.99.
    EXPECT_FLOAT_EQ(rowOf(full.mInverseDepth, 10)[10], 1000.0f / 1010.0f);
    EXPECT_EQ(rowOf(full.mDepthEdgeMask, 100)[160], 255) << "the 1.1 m step is an edge";
    EXPECT_EQ(rowOf(full.mDepthEdgeMask, 100)[40], 0);
    // No depth is below 1000 and half of the image is 1600, so a mean over the image must lie
    // above 1000. Zero is reserved for frames without depth.
    EXPECT_GT(full.mMeanDepth, 1000.0f);
    // One eighth of 320 x 240 in each direction.
    EXPECT_EQ(pyramids.depthImage.size(), CVD::ImageRef(40, 30));
    // A 320 x 240 frame holds its own size, the finer tracking level.
    const std::size_t first = std::size_t(ProcessedRGBDImage::preparedFirstLevel(CVD::ImageRef(320, 240)));
    EXPECT_GT(pyramids.depthLevels[first].size().x, 0);

    ProcessedRGBDImage depthless = frame(false);
    // The results of the full frame are planted here on purpose. Without them the checks below
    // would pass on a prepare that simply left the fields alone.
    depthless.mInverseDepth = full.mInverseDepth;
    depthless.mDepthEdgeMask = full.mDepthEdgeMask;
    depthless.mMeanDepth = full.mMeanDepth;
    depthless.prepare(*sensor, 0, 0, pyramids, 4, &allocator, &pool, 255);
    EXPECT_EQ(depthless.mInverseDepth.size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(depthless.mDepthEdgeMask.size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(depthless.mMeanDepth, 0.0f);
    // The first call filled this level in the shared pyramids, so it has to be emptied actively.
    // Otherwise later code would pair the new grey image with old depth.
    EXPECT_EQ(pyramids.depthLevels[first].size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(pyramids.depthImage.size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(pyramids.greyLevels[first].size(), CVD::ImageRef(320, 240))
        << "grey is still built";
    // The depthless frame got its images by assignment from this one, so clearing them must not
    // reach back to the frame they came from.
    EXPECT_EQ(full.mInverseDepth.size(), CVD::ImageRef(320, 240)) << "the earlier frame keeps its own";

    ProcessedRGBDImage noRgbd;
    EXPECT_THROW(noRgbd.prepare(*sensor, 0, 0, pyramids, 4, &allocator, &pool, 255), GSInternalException);
    ProcessedRGBDImage noDepthImages = frame(true);
    // The depth image in mRgbd remains while mDepth is gone. Unlike a frame with neither, which is
    // prepared without depth, this half-filled state throws, and with another exception type than
    // a missing mRgbd.
    noDepthImages.mDepth.reset();
    EXPECT_THROW(noDepthImages.prepare(*sensor, 0, 0, pyramids, 4, &allocator, &pool, 255),
                 exceptions::DataNotAvailable);
}

} // namespace
