#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

// PNG files in memory: collected from a stream chunk by chunk, decoded
// straight into an image of the wanted layout, and encoded from an image into
// a byte vector that the caller writes in one piece. None of these throw;
// they report through their results.

namespace CVD {

// The largest PNG collected from a stream, and the largest encoded PNG that
// callers write (50 MiB).
inline constexpr std::size_t maxPngFileBytes = 0x3200000;

// The largest width and height decoded.
inline constexpr int maxPngImageSide = 50000;

enum PngCollectResult : int {
    PngCollected = 0,
    PngBadSignature = -1,
    PngNoEnd = -2,
    PngBadLength = -3,
};

// Copies one PNG file (signature through IEND) from the stream into `bytes`,
// leaving the stream right after it. Chunk contents are not checked here.
int readPngStreamToBuffer(std::istream& in, std::vector<unsigned char>& bytes);

// Decoders: true when the image holds the picture. On false the image is
// unchanged when the PNG's header or layout was refused, else it has the
// PNG's size and unspecified pixels.
//   grey 8:  grey PNGs of at most 8 bits
//   grey 16: grey PNGs; 16-bit samples exactly, lower depths scaled to 16 bits
//   RGB 8, RGBA 8: every PNG, converted
bool pngDecodeGrey8(const std::vector<unsigned char>& bytes, Image<unsigned char>& image);
bool pngDecodeGrey16(const std::vector<unsigned char>& bytes, Image<unsigned short>& image);
bool pngDecodeRgb8(const std::vector<unsigned char>& bytes, Image<Rgb<unsigned char>>& image);
bool pngDecodeRgba8(const std::vector<unsigned char>& bytes, Image<Rgba<unsigned char>>& image);

// How hard the encoders compress. Fast suits bulk writes of noisy images
// (recorded sequences), where harder compression costs far more time than it
// saves space. Stored keeps the rows as they are, unfiltered, in deflate's
// stored blocks: rendered noise compresses only to about half, and such files
// write and read several times faster at about twice the size (the test
// sequences). The decoded pixels are the same whichever is chosen.
enum class PngCompression { Standard, Fast, Stored };
// Whether an RGB image may be stored in a smaller layout (a palette, grey)
// when its colours allow, or always as 8-bit RGB, for readers that accept
// that layout only.
enum class PngLayout { Smallest, Exact };

// Encoders: append one PNG of the image to `bytes`; true on success, and
// nothing appended on failure. Grey images keep their exact layout (8 or 16
// bits, colour type 0).
bool pngEncodeGrey8(std::vector<unsigned char>& bytes, const SubImage<unsigned char>& image);
bool pngEncodeGrey16(std::vector<unsigned char>& bytes, const SubImage<unsigned short>& image);
bool pngEncodeGrey16(std::vector<unsigned char>& bytes, const SubImage<unsigned short>& image,
                     PngCompression compression);
bool pngEncodeRgb8(std::vector<unsigned char>& bytes, const SubImage<Rgb<unsigned char>>& image);
bool pngEncodeRgb8(std::vector<unsigned char>& bytes, const SubImage<Rgb<unsigned char>>& image,
                   PngCompression compression, PngLayout layout);
bool pngEncodeRgba8(std::vector<unsigned char>& bytes, const SubImage<Rgba<unsigned char>>& image);

} // namespace CVD
