#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/io/CvdLosslessFormat.h"
#include "imaging/io/ImageLoad.h"
#include "imaging/io/ImageSave.h"
#include "imaging/io/PngFormat.h"
#include "imaging/io/PnmFormat.h"
#include "imaging/io/tests/ImageIoTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::Rgb;
using CVD::Rgba;
using imageio_test::bytesOf;
using imageio_test::imageErrorOf;

namespace {

enum class Into { Grey, Grey16, Colour, ColourAlpha };

std::string loadError(const std::string& bytes, Into into = Into::Grey)
{
    std::istringstream in(bytes);
    switch (into) {
    case Into::Grey: {
        Image<unsigned char> image;
        return imageErrorOf([&] { CVD::loadImage(image, in); });
    }
    case Into::Grey16: {
        Image<unsigned short> image;
        return imageErrorOf([&] { CVD::loadImage(image, in); });
    }
    case Into::Colour: {
        Image<Rgb<unsigned char>> image;
        return imageErrorOf([&] { CVD::loadImage(image, in); });
    }
    default: {
        Image<Rgba<unsigned char>> image;
        return imageErrorOf([&] { CVD::loadImage(image, in); });
    }
    }
}

std::string card(const std::string& text)
{
    std::string padded = text;
    padded.resize(80, ' ');
    return padded;
}

// A FITS header of the given cards (END added), padded to whole blocks.
std::string fitsHeader(const std::vector<std::string>& cards, bool withEnd = true)
{
    std::string header;
    for (const std::string& c : cards)
        header += card(c);
    if (withEnd)
        header += card("END");
    header.resize((header.size() + 2879) / 2880 * 2880, ' ');
    return header;
}

const std::string kSimple = "SIMPLE  =                    T";

// A value right-aligned in columns 11 to 30, as FITS writers put it.
std::string valueField(const std::string& value)
{
    return std::string(20 - std::min<std::size_t>(20, value.size()), ' ') + value;
}

std::string fits(const std::string& bitpix, const std::string& naxis, const std::vector<std::string>& more = {})
{
    std::vector<std::string> cards = {kSimple, "BITPIX  = " + valueField(bitpix), "NAXIS   = " + valueField(naxis),
                                      "NAXIS1  =                    2", "NAXIS2  =                    2"};
    cards.insert(cards.end(), more.begin(), more.end());
    return fitsHeader(cards);
}

// The 54-byte headers of a bitmap with the given fields.
std::string bmpHeader(std::int32_t width, std::int32_t height, int bits, int compression = 0, int infoSize = 40)
{
    std::string bytes = "BM";
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(0, 4);
    put(0, 4);
    put(54, 4);
    put(static_cast<std::uint32_t>(infoSize), 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    put(static_cast<std::uint32_t>(compression), 4);
    for (int i = 0; i < 5; ++i)
        put(0, 4);  // data size, resolutions, colour counts
    return bytes;
}

std::string greyPalette(int oddEntry = -1)
{
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        palette += std::string(3, static_cast<char>(i));
        palette.push_back(0);
        if (i == oddEntry)
            palette[palette.size() - 2] = static_cast<char>(i + 1);
    }
    return palette;
}

std::uint32_t crc32Of(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string pngOf(const Image<Rgb<unsigned char>>& image)
{
    std::vector<unsigned char> png;
    CVD::pngEncodeRgb8(png, image);
    return std::string(png.begin(), png.end());
}

} // namespace

struct BadInput {
    const char* name;
    std::string bytes;
    Into into;
    std::string message;
};

// The texts are the system's own, misspellings included: stored messages and
// user reports rely on them.
TEST(ImageLoadErrors, HeaderAndDataFaultsGiveTheFormatsTexts)
{
    const std::string pnm = "Image input: Error in PNM image: ";
    const std::string cvd = "Image input: Error in CVD image: ";
    const std::string dib = "Image input: Unsupported subtype of Windows BMP/DIB image: ";
    const std::string fitsSub = "Image input: Unsupported subtype of FITS image: ";
    const std::vector<BadInput> cases = {
        // loader
        {"empty stream", "", Into::Grey, "Image input: End of file occured before image."},
        {"JPEG", bytesOf({0xFF, 0xD8, 0xFF}), Into::Grey, "Image input: Unsuppported image type."},
        {"dot", ".", Into::Grey, "Image input: Unsuppported image type."},
        // PNM
        {"not PNM", "PX", Into::Grey, pnm + "Not a PNM."},
        {"magic only", "P", Into::Grey, pnm + "EOF in header."},
        {"PAM", "P7\n", Into::Grey, pnm + "Portable Arbirtary Maps are not implemented."},
        {"zero width", "P5 0 2 255 ", Into::Grey, pnm + "Bad size specified."},
        {"height not a number", "P5 2 x 255 ", Into::Grey, pnm + "Bad size specified."},
        {"oversized width", "P5 50001 1 255 ", Into::Grey, pnm + "Bad size specified."},
        {"pixel count overflow", "P5 50000 50000 255 ", Into::Grey, pnm + "Bad size specified."},
        {"width not a number", "P5 x 2 255 ", Into::Grey, pnm + "EOF in header."},
        {"header ends", "P5 2 2", Into::Grey, pnm + "EOF in header."},
        {"maxval 0", "P5 2 2 0 ", Into::Grey, pnm + "Invalid colour MAXVAL."},
        {"maxval 65536", "P5 2 2 65536 ", Into::Grey, pnm + "Invalid colour MAXVAL."},
        {"unterminated", "P5 2 2 255x", Into::Grey, pnm + "Unterminated header."},
        {"binary one byte short", "P5 2 2 255\n" + std::string(3, 'a'), Into::Grey, pnm + "EOF in data."},
        {"huge binary claim", "P6 40000 40000 65535\n" + std::string(100, 'a'), Into::Colour, pnm + "EOF in data."},
        {"text data ends early", "P2 2 2 255\n1 2 3", Into::Grey, pnm + "EOF in data."},
        {"text sample not a number", "P2 2 1 255\n1 x  ", Into::Grey, pnm + "EOF in data."},
        {"text bitmap ends early", "P1 4 1\n01", Into::Grey, pnm + "EOF in data."},
        {"binary bitmap ends early", "P4 9 2\n\xFF", Into::Grey, pnm + "EOF in data."},
        // BMP
        {"not BM", "BX", Into::Grey, "Image input: BMP files must start with 'BM'"},
        {"header ends", "BM\x01\x02", Into::Grey, "Image input: EOF in header."},
        {"V4 header", bmpHeader(2, 2, 24, 0, 108), Into::Colour, dib + "Windows V4 (95/NT) style bitmap unsupported."},
        {"OS/2 header", bmpHeader(2, 2, 24, 0, 12), Into::Colour, dib + "OS/2 1.x style bitmap unsupported."},
        {"odd header", bmpHeader(2, 2, 24, 0, 41), Into::Colour, dib + "unknown bitmap type (info size = 41)"},
        {"32 bits", bmpHeader(2, 2, 32), Into::Colour, dib + "image is not 8 or 24 bits per pixel."},
        {"RLE", bmpHeader(2, 2, 8, 1), Into::Grey, dib + "compressed images not supported."},
        {"palette", bmpHeader(2, 2, 8) + greyPalette(7), Into::Grey, dib + "Nontrivial paletted images."},
        {"top-down", bmpHeader(2, -2, 24), Into::Colour, dib + "top-down bitmaps (negative height) unsupported."},
        {"zero width", bmpHeader(0, 2, 24), Into::Colour, "Image input: Bad size in BMP header: 0 x 2"},
        {"oversized", bmpHeader(60000, 2, 24), Into::Colour, "Image input: Bad size in BMP header: 60000 x 2"},
        {"data ends", bmpHeader(2, 2, 24) + std::string(9, 'a'), Into::Colour, "Image input: EOF in data."},
        // FITS
        {"not SIMPLE", fitsHeader({"SIMPLE  =                    F"}), Into::Grey,
         "Image input: FITS images must start with \"SIMPLE  =                    T\""},
        {"separator", fitsHeader({kSimple, "BITPIX  =x                   8"}), Into::Grey,
         "Image input: Missing `= ' separator in card."},
        {"missing key", fitsHeader({kSimple, "NAXIS   =                    2"}), Into::Grey,
         "Image input: FITS images missing BITPIX(gotNAXIS)"},
        {"BITPIX 64", fits("64", "2"), Into::Grey,
         "Image input: FITS images has unrecognised BITPIX (64)"},
        {"BITPIX letters", fits("abc", "2"), Into::Grey,
         "Image input: FITS images has unrecognised BITPIX (abc)"},
        {"BITPIX empty", fits("", "2"), Into::Grey, "Image input: Invalid integer: `'"},
        {"NAXIS 4", fits("8", "4"), Into::Grey, fitsSub + "4 axes given (1, 2 or 3 supported)."},
        {"NAXIS3 5", fits("8", "3", {"NAXIS3  =                    5"}), Into::Grey,
         fitsSub + "3rd axis (colour planes) has5 elements(1, 2, 3 or 4 supported)."},
        {"grey-alpha", fits("8", "3", {"NAXIS3  =                    2"}) + std::string(8, 'a'), Into::Grey,
         fitsSub + "CVD::GreyAlpha<unsigned char> not yet supported"},
        {"BZERO with BITPIX 32", fits("32", "2", {"BZERO   =                32768"}), Into::Grey,
         fitsSub + "BZERO is 32768. Only 0 or 32768 (for int16 images) supported"},
        {"header ends", fits("8", "2").substr(0, 2880 - 80 * 20) + card("NAXIS2  = 2"), Into::Grey,
         "Image input: EOF in header."},
        {"no END", fitsHeader({kSimple, "BITPIX  = 8", "NAXIS   = 1", "NAXIS1  = 3"}, false), Into::Grey,
         "Image input: EOF in header."},
        {"data ends", fits("16", "2") + std::string(7, 'a'), Into::Grey16, "Image input: EOF in image."},
        {"zero width", fitsHeader({kSimple, "BITPIX  = 8", "NAXIS   = 1", "NAXIS1  = 0"}), Into::Grey,
         "Image input: Bad size in FITS header: 0 x 1"},
        {"huge claim", fitsHeader({kSimple, "BITPIX  = -64", "NAXIS   = 3", "NAXIS1  = 40000", "NAXIS2  = 40000",
                                   "NAXIS3  = 4"}),
         Into::ColourAlpha, "Image input: EOF in image."},
        // lossless format
        {"header ID", "CVD\r\nunsigned char\n1 1\n", Into::Grey, cvd + "incorrect header ID"},
        {"data type", "CVD\nlong\n1 1\n", Into::Grey, cvd + "unknown data type"},
        {"negative size", "CVD\nunsigned char\n-1 1\n", Into::Grey, cvd + "bad size -1 x 1"},
        {"predictor mode", "CVD\nunsigned char\n1 1 pred=7\n", Into::Grey, cvd + "unknown predictor mode 7"},
        {"counts end", "CVD\nunsigned char\n1 1\n\x01", Into::Grey, cvd + "EOF in header."},
        {"no code table", "CVD\nunsigned char\n1 1\n" + std::string(512, '\0'), Into::Grey,
         cvd + "empty code table"},
        {"short code stream", "CVD\nunsigned char\n40000 40000\n\xFF\xFF" + std::string(510, '\0') + "ab",
         Into::Grey, cvd + "EOF in data."},
        // text
        {"unequal rows", "1 2 3\n4 5\n", Into::Grey,
         "Image input: All rows must have the same number of columns: bad row is 1"},
        {"no numbers", " x\n", Into::Grey, "Image input: Bad size in TEXT image: -1 x 0"},
        // PNG
        {"signature", bytesOf({0x89, 'P', 'N', 'X', 0, 0, 0, 0}), Into::Grey,
         "Image input: Error in PNG image: bad signature."},
        {"cut before IEND", pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3))).substr(0, 40),
         Into::Colour, "Image input: Error in PNG image: no IEND chunk before the end of the stream."},
        {"colour into grey", pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3))),
         Into::Grey, "Image input: Error in PNG image: cannot be decoded into unsigned char pixels."},
        {"colour into 16 bits", pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3))),
         Into::Grey16, "Image input: Error in PNG image: cannot be decoded into unsigned short pixels."},
    };
    for (const BadInput& c : cases)
        EXPECT_EQ(loadError(c.bytes, c.into), c.message) << c.name;
}

TEST(ImageLoadErrors, StreamStateAtEntry)
{
    Image<unsigned char> image(ImageRef(2, 2), 5);
    std::ifstream missing("/nonexistent/image.pgm");
    EXPECT_EQ(imageErrorOf([&] { CVD::loadImage(image, missing); }),
              "Image input: File stream has not been opened succesfully.");
    std::istringstream ended("P5 1 1 255 a");
    ended.setstate(std::ios::eofbit);
    EXPECT_EQ(imageErrorOf([&] { CVD::loadImage(image, ended); }), "Image input: End of file occured before image.");
    EXPECT_EQ(image.size(), ImageRef(2, 2));
    EXPECT_EQ(image.data()[0], 5);
}

// A picture that cannot be decoded is an error, never an unfilled image.
TEST(ImageLoadErrors, UndecodablePngsLeaveTheImageAsItWas)
{
    Image<unsigned char> grey(ImageRef(2, 2), 5);
    std::istringstream colour(pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3))));
    EXPECT_NE(imageErrorOf([&] { CVD::loadImage(grey, colour); }), "<no error>");
    EXPECT_EQ(grey.size(), ImageRef(2, 2));
    EXPECT_EQ(grey.data()[0], 5);

    // A header promising far more pixels than its compressed data can hold
    // (a valid header otherwise, its checksum mended) is refused before the
    // image is allocated.
    std::string huge = pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3)));
    ASSERT_EQ(huge.substr(12, 4), "IHDR");
    for (int i = 16; i < 24; ++i)
        huge[static_cast<std::size_t>(i)] = 0;
    huge[18] = static_cast<char>(0x9C);
    huge[19] = 0x40;  // width 40000
    huge[22] = static_cast<char>(0x9C);
    huge[23] = 0x40;  // height 40000
    const std::uint32_t crc = crc32Of(huge.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        huge[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    Image<Rgb<unsigned char>> untouched(ImageRef(1, 1), Rgb<unsigned char>(4, 5, 6));
    EXPECT_FALSE(CVD::pngDecodeRgb8(std::vector<unsigned char>(huge.begin(), huge.end()), untouched));
    EXPECT_EQ(untouched.size(), ImageRef(1, 1));
}

TEST(ImageLoadErrors, PngCollectorResults)
{
    std::vector<unsigned char> bytes;
    std::istringstream notPng("P5 1 1");
    EXPECT_EQ(CVD::readPngStreamToBuffer(notPng, bytes), -1);
    const std::string png = pngOf(Image<Rgb<unsigned char>>(ImageRef(3, 3), Rgb<unsigned char>(1, 2, 3)));
    std::istringstream cut(png.substr(0, png.size() - 6));
    EXPECT_EQ(CVD::readPngStreamToBuffer(cut, bytes), -2);
    // A chunk that would take the file past 50 MiB.
    std::string oversized = png.substr(0, 8) + bytesOf({0x03, 0x20, 0x00, 0x00}) + "tEXt";
    std::istringstream large(oversized);
    EXPECT_EQ(CVD::readPngStreamToBuffer(large, bytes), -3);
    std::istringstream whole(png + "after");
    EXPECT_EQ(CVD::readPngStreamToBuffer(whole, bytes), 0);
    EXPECT_EQ(bytes.size(), png.size());
    EXPECT_EQ(whole.get(), 'a');
}

TEST(ImageLoadErrors, PixelTypesTheDestinationCannotTake)
{
    // A Bayer mosaic cannot become a 16-bit or RGBA image.
    std::stringstream bayer;
    {
        CVD::CVDimage::Writer writer(bayer, ImageRef(4, 2), "bayer_rggb");
        const CVD::bayer_rggb row[4] = {};
        writer.writeRawPixelLine(row);
        writer.writeRawPixelLine(row);
    }
    EXPECT_EQ(loadError(bayer.str(), Into::Grey16),
              "Image input (CVD internal error): Attempting to read unsigned short data from a file containing "
              "bayer_rggb");
    EXPECT_EQ(loadError(bayer.str(), Into::ColourAlpha),
              "Image input (CVD internal error): Attempting to read CVD::Rgba<unsigned char> data from a file "
              "containing bayer_rggb");

    // Demosaicing needs whole cells with horizontal neighbours.
    std::stringstream odd;
    {
        CVD::CVDimage::Writer writer(odd, ImageRef(3, 2), "bayer_bggr");
        const CVD::bayer_bggr row[3] = {};
        writer.writeRawPixelLine(row);
        writer.writeRawPixelLine(row);
    }
    EXPECT_EQ(loadError(odd.str(), Into::Colour),
              "Image input: Unsupported subtype of CVD image: bayer_bggr mosaic of 3 x 2 pixels (an even width of at "
              "least 4 and an even height of at least 2 are needed)");

    // A row of another type than the file's.
    std::istringstream pgm("P5 1 1 255 a");
    CVD::PNM::Reader reader(pgm);
    unsigned short row = 0;
    EXPECT_EQ(imageErrorOf([&] { reader.readPixelRow(&row); }),
              "Image input (CVD internal error): Attempting to read unsigned short data from a file containing "
              "unsigned char");
    unsigned char byte = 0;
    reader.readPixelRow(&byte);
    EXPECT_EQ(imageErrorOf([&] { reader.readPixelRow(&byte); }),
              "Image input: Error in PNM image: internal error: Trying to read past the end of the file.");
}

// Hostile files must fail cleanly however they are cut. A binary image cut
// anywhere before its end is refused with an image error, never loaded.
TEST(ImageLoadErrors, EveryTruncationOfABinaryFileIsRefused)
{
    const Image<Rgb<unsigned char>> image = imageio_test::patternImage<Rgb<unsigned char>>(ImageRef(6, 4));
    for (int code : {0, 3, 5, 8, 9}) {
        SCOPED_TRACE(code);
        std::ostringstream out;
        CVD::saveImage<Rgb<unsigned char>>(image, out, code);
        const std::string file = out.str();
        std::istringstream whole(file);
        Image<Rgb<unsigned char>> complete;
        CVD::loadImage(complete, whole);
        ASSERT_EQ(complete.size(), image.size());
        EXPECT_EQ(imageio_test::pixelsOf<Rgb<unsigned char>>(complete), imageio_test::pixelsOf<Rgb<unsigned char>>(image));

        for (std::size_t length = 0; length < file.size(); ++length) {
            std::istringstream in(file.substr(0, length));
            Image<Rgb<unsigned char>> loaded;
            const std::string error = imageErrorOf([&] { CVD::loadImage(loaded, in); });
            EXPECT_EQ(error.rfind("Image input: ", 0), 0u) << "cut at " << length << " of " << file.size() << ": "
                                                            << error;
        }
    }
}

// The text format has no header: a cut file holds the rows up to the cut. It
// loads when its rows agree in length (a number cut short may change only the
// last value read) and is refused, naming the row, when the cut row is short.
TEST(ImageLoadErrors, ATruncatedTextImageKeepsItsWholeRowsOrIsRefused)
{
    const Image<Rgb<unsigned char>> image = imageio_test::patternImage<Rgb<unsigned char>>(ImageRef(6, 4));
    std::ostringstream out;
    CVD::saveImage<Rgb<unsigned char>>(image, out, 7);
    const std::string file = out.str();
    std::istringstream whole(file);
    Image<Rgb<unsigned char>> complete;
    CVD::loadImage(complete, whole);
    ASSERT_EQ(complete.size(), image.size());

    int rowsEnded = 0;
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "cut at " << length << " of " << file.size());
        rowsEnded += (length > 0 && file[length - 1] == '\n') ? 1 : 0;
        std::istringstream in(file.substr(0, length));
        Image<Rgb<unsigned char>> loaded;
        const std::string error = imageErrorOf([&] { CVD::loadImage(loaded, in); });
        if (error != "<no error>") {
            EXPECT_EQ(error.rfind("Image input: ", 0), 0u) << error;
            // Past the first row only a short row is refused, and it is named.
            const std::string badRow = "bad row is " + std::to_string(rowsEnded);
            if (rowsEnded > 0) {
                EXPECT_TRUE(error.ends_with(badRow)) << error;
            }
            continue;
        }
        const ImageRef size = loaded.size();
        ASSERT_TRUE(size.x >= 1 && size.x <= 6 && size.y >= 1 && size.y <= 4);
        if (size.y > 1) {
            EXPECT_EQ(size.x, 6) << "later rows must match the first";
        }
        EXPECT_GE(size.y, rowsEnded);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (y < rowsEnded || x + 1 < size.x) {
                    EXPECT_EQ(loaded[ImageRef(x, y)], complete[ImageRef(x, y)]) << x << ", " << y;
                }
        if (file[length - 1] == '\n') {
            EXPECT_EQ(size, ImageRef(6, rowsEnded)) << "a cut at a line end keeps exactly the whole rows";
        }
    }
}
