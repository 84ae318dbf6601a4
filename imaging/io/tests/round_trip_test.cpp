#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "imaging/io/CvdLosslessFormat.h"
#include "imaging/io/ImageLoad.h"
#include "imaging/io/ImageSave.h"
#include "imaging/io/PngFormat.h"
#include "imaging/io/tests/ImageIoTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::Rgb;
using CVD::Rgba;
using imageio_test::patternImage;
using imageio_test::pixelsOf;

namespace {

// An odd width exercises row padding (BMP) and partial groups (lossless).
constexpr ImageRef kSize(37, 23);
constexpr int kLosslessCode = static_cast<int>(CVD::ImageFormatCode::CVD);

// What follows the image; text samples leave their closing line end behind.
std::string restOf(std::istream& in, bool isText)
{
    if (isText && in.peek() == '\n')
        in.get();
    std::string rest;
    std::getline(in, rest, '\0');
    return rest;
}

// Saves, then loads back, from a stream that goes on after the image: the
// loader must stop right after the image (the lossless format excepted: its
// code words run to the end of the stream).
template <typename T, typename Loaded = T>
void expectRoundTrip(int code, const std::vector<Loaded>& expected, const CVD::ParameterMap& parameters = {})
{
    const Image<T> image = patternImage<T>(kSize);
    std::stringstream stream;
    CVD::saveImage<T>(image, stream, code, parameters);
    const bool tailAllowed = code != kLosslessCode;
    if (tailAllowed)
        stream << "tail";
    Image<Loaded> loaded;
    CVD::loadImage(loaded, stream);
    ASSERT_EQ(loaded.size(), kSize) << "format " << code;
    EXPECT_EQ(pixelsOf<Loaded>(loaded), expected) << "format " << code;
    if (tailAllowed) {
        EXPECT_EQ(restOf(stream, !parameters.empty()), "tail") << "format " << code;
    }
}

template <typename T>
void expectLossless(int code, const CVD::ParameterMap& parameters = {})
{
    expectRoundTrip<T>(code, pixelsOf<T>(patternImage<T>(kSize)), parameters);
}

std::vector<unsigned char> highBytes(const Image<unsigned short>& image)
{
    std::vector<unsigned char> bytes;
    for (unsigned short v : pixelsOf<unsigned short>(image))
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    return bytes;
}

} // namespace

TEST(ImageRoundTrip, EveryLosslessFormatAndPixelType)
{
    // PNM 0, BMP 3, PNG 5, FITS 8, lossless 9.
    for (int code : {0, 3, 5, 8, 9})
        expectLossless<unsigned char>(code);
    for (int code : {0, 5, 8})
        expectLossless<unsigned short>(code);
    for (int code : {0, 3, 5, 8, 9})
        expectLossless<Rgb<unsigned char>>(code);

    CVD::ParameterMap textPnm;
    textPnm["pnm.raw"] = CVD::Parameter<bool>(false);
    expectLossless<unsigned char>(0, textPnm);
    expectLossless<unsigned short>(0, textPnm);
    expectLossless<Rgb<unsigned char>>(0, textPnm);
}

TEST(ImageRoundTrip, SixteenBitImagesKeepTheirHighByteInEightBitFormats)
{
    const Image<unsigned short> image = patternImage<unsigned short>(kSize);
    for (int code : {3, 9})
        expectRoundTrip<unsigned short, unsigned char>(code, highBytes(image));
}

// Grey images of a single value are what a lossless shrinking encoder would
// store as a palette or a smaller depth; they must come back unchanged.
TEST(ImageRoundTrip, PngKeepsUniformAndRgbaImages)
{
    for (unsigned short value : {0, 257, 4660, 65535}) {
        const Image<unsigned short> uniform(kSize, value);
        std::stringstream stream;
        CVD::saveImage<unsigned short>(uniform, stream, 5);
        Image<unsigned short> loaded;
        CVD::loadImage(loaded, stream);
        EXPECT_EQ(pixelsOf<unsigned short>(loaded), pixelsOf<unsigned short>(uniform)) << value;
    }

    const Image<Rgba<unsigned char>> rgba = patternImage<Rgba<unsigned char>>(kSize);
    std::vector<unsigned char> png;
    ASSERT_TRUE(CVD::pngEncodeRgba8(png, rgba));
    std::stringstream stream(std::string(png.begin(), png.end()));
    Image<Rgba<unsigned char>> loaded;
    CVD::loadImage(loaded, stream);
    EXPECT_EQ(pixelsOf<Rgba<unsigned char>>(loaded), pixelsOf<Rgba<unsigned char>>(rgba));
}

// Every compression the encoders offer stores the same pixels.
TEST(ImageRoundTrip, PngKeepsThePixelsAtEveryCompression)
{
    const Image<Rgb<unsigned char>> rgb = patternImage<Rgb<unsigned char>>(kSize);
    const Image<unsigned short> grey = patternImage<unsigned short>(kSize);
    for (const CVD::PngCompression compression :
         {CVD::PngCompression::Standard, CVD::PngCompression::Fast, CVD::PngCompression::Stored}) {
        SCOPED_TRACE(static_cast<int>(compression));
        std::vector<unsigned char> png;
        ASSERT_TRUE(CVD::pngEncodeRgb8(png, rgb, compression, CVD::PngLayout::Exact));
        Image<Rgb<unsigned char>> rgbBack;
        ASSERT_TRUE(CVD::pngDecodeRgb8(png, rgbBack));
        EXPECT_EQ(pixelsOf<Rgb<unsigned char>>(rgbBack), pixelsOf<Rgb<unsigned char>>(rgb));
        png.clear();
        ASSERT_TRUE(CVD::pngEncodeGrey16(png, grey, compression));
        Image<unsigned short> greyBack;
        ASSERT_TRUE(CVD::pngDecodeGrey16(png, greyBack));
        EXPECT_EQ(pixelsOf<unsigned short>(greyBack), pixelsOf<unsigned short>(grey));
    }
}

// Stored keeps every row byte, with its filter byte, uncompressed even where
// deflate would shrink the image to almost nothing.
TEST(ImageRoundTrip, StoredPngKeepsEveryRowByte)
{
    const Image<unsigned short> flat(kSize, 1234);
    const std::size_t rowBytes = 1 + 2 * static_cast<std::size_t>(kSize.x);
    const std::size_t raw = static_cast<std::size_t>(kSize.y) * rowBytes;
    for (const CVD::PngCompression compression :
         {CVD::PngCompression::Standard, CVD::PngCompression::Fast, CVD::PngCompression::Stored}) {
        SCOPED_TRACE(static_cast<int>(compression));
        std::vector<unsigned char> png;
        ASSERT_TRUE(CVD::pngEncodeGrey16(png, flat, compression));
        if (compression == CVD::PngCompression::Stored)
            EXPECT_GT(png.size(), raw);
        else
            EXPECT_LT(png.size(), raw / 4);
        Image<unsigned short> back;
        ASSERT_TRUE(CVD::pngDecodeGrey16(png, back));
        EXPECT_EQ(pixelsOf<unsigned short>(back), pixelsOf<unsigned short>(flat));
    }
}

// A grey PNG of fewer than 16 bits (as other writers store 16-bit images whose
// bytes repeat) loads into a 16-bit image with the byte repeated.
TEST(ImageRoundTrip, EightBitGreyPngLoadsAsRepeatedBytesIntoSixteenBits)
{
    const Image<unsigned char> grey = patternImage<unsigned char>(kSize);
    std::vector<unsigned char> png;
    ASSERT_TRUE(CVD::pngEncodeGrey8(png, grey));
    Image<unsigned short> loaded;
    ASSERT_TRUE(CVD::pngDecodeGrey16(png, loaded));
    std::vector<unsigned short> expected;
    for (unsigned char v : pixelsOf<unsigned char>(grey))
        expected.push_back(static_cast<unsigned short>(v * 257));
    EXPECT_EQ(pixelsOf<unsigned short>(loaded), expected);
}

TEST(ImageRoundTrip, LosslessFormatKeepsRgbaAndEveryBayerLayout)
{
    auto roundTrip = [](const std::string& type, auto pixel, ImageRef size) {
        using P = decltype(pixel);
        std::uint32_t seed = 99;
        std::vector<P> rows(static_cast<std::size_t>(size.x) * size.y);
        for (P& p : rows)
            p = P{static_cast<unsigned char>(imageio_test::nextRandom(seed))};
        std::stringstream stream;
        {
            CVD::CVDimage::Writer writer(stream, size, type);
            for (int y = 0; y < size.y; ++y)
                writer.writeRawPixelLine(rows.data() + static_cast<std::ptrdiff_t>(y) * size.x);
        }
        CVD::CVDimage::Reader reader(stream);
        ASSERT_EQ(reader.size(), size) << type;
        std::vector<P> row(static_cast<std::size_t>(size.x));
        for (int y = 0; y < size.y; ++y) {
            reader.readPixelRow(row.data());
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(row[static_cast<std::size_t>(x)], rows[static_cast<std::size_t>(y * size.x + x)])
                    << type << " at " << x << ", " << y;
        }
    };
    // Narrow mosaics keep the colour predictor inside their rows.
    for (ImageRef size : {ImageRef(37, 9), ImageRef(3, 5), ImageRef(1, 4), ImageRef(8, 8)}) {
        roundTrip("bayer_bggr", CVD::bayer_bggr{}, size);
        roundTrip("bayer_rggb", CVD::bayer_rggb{}, size);
        roundTrip("bayer_grbg", CVD::bayer_grbg{}, size);
        roundTrip("bayer_gbrg", CVD::bayer_gbrg{}, size);
    }

    const Image<Rgba<unsigned char>> rgba = patternImage<Rgba<unsigned char>>(kSize);
    std::stringstream stream;
    {
        CVD::CVDimage::Writer writer(stream, kSize, "CVD::Rgba<unsigned char>");
        for (int y = 0; y < kSize.y; ++y)
            writer.writeRawPixelLine(rgba.data() + static_cast<std::ptrdiff_t>(y) * kSize.x);
    }
    Image<Rgba<unsigned char>> loaded;
    CVD::loadImage(loaded, stream);
    EXPECT_EQ(pixelsOf<Rgba<unsigned char>>(loaded), pixelsOf<Rgba<unsigned char>>(rgba));
}

// Scan and calibration files hold images back to back in one stream.
TEST(ImageRoundTrip, ImagesStoredBackToBackLoadOneAfterTheOther)
{
    const Image<unsigned char> first = patternImage<unsigned char>(kSize, 1);
    const Image<unsigned char> second = patternImage<unsigned char>(ImageRef(5, 4), 2);
    std::stringstream stream;
    for (int code : {5, 5, 0, 3, 8}) {
        CVD::saveImage<unsigned char>(first, stream, code);
        CVD::saveImage<unsigned char>(second, stream, code);
    }
    for (int i = 0; i < 5; ++i) {
        Image<unsigned char> a;
        Image<unsigned char> b;
        CVD::loadImage(a, stream);
        CVD::loadImage(b, stream);
        EXPECT_EQ(pixelsOf<unsigned char>(a), pixelsOf<unsigned char>(first)) << "pair " << i;
        EXPECT_EQ(pixelsOf<unsigned char>(b), pixelsOf<unsigned char>(second)) << "pair " << i;
    }
}

TEST(ImageRoundTrip, LoadingIntoASharedImageLeavesTheCopyAlone)
{
    std::stringstream stream;
    CVD::saveImage<unsigned char>(patternImage<unsigned char>(kSize, 3), stream, 0);
    Image<unsigned char> destination(kSize, 9);
    const Image<unsigned char> copy = destination;
    CVD::loadImage(destination, stream);
    EXPECT_NE(destination.data(), copy.data());
    EXPECT_EQ(copy.data()[0], 9);

    // An unshared image of the right size keeps its buffer.
    std::stringstream again;
    CVD::saveImage<unsigned char>(patternImage<unsigned char>(kSize, 4), again, 0);
    const unsigned char* buffer = destination.data();
    CVD::loadImage(destination, again);
    EXPECT_EQ(destination.data(), buffer);
}
