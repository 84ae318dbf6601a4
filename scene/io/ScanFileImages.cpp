/*
 * Converts images between memory and the length-prefixed PNG entries of a scan-file block. The
 * public overloads differ only in pixel type and codec: writing runs through putEncoded, reading
 * through getDecoded. Both apply the same side limit, so an image the writer accepts also passes
 * the reader's size check. Failures on the writing side raise internal errors, those on the
 * reading side a ReadException.
 */
#include "scene/io/ScanFileImages.h"

#include <cstring>
#include <sstream>
#include <string>

#include "core/InternalError.h"
#include "imaging/io/ImageIOExceptions.h"
#include "imaging/io/ImageSave.h"
#include "imaging/io/PngFormat.h"
#include "scene/io/ReadException.h"
#include "scene/io/ScanFileFormat.h"

namespace scanfile {

namespace {

constexpr std::int32_t kImageError = 3;

// Takes 64 bits so that an unsigned 32-bit side from a PNG header keeps its value: 0xFFFFFFFF
// arrives as 4294967295 and is refused as too large. Zero is refused too.
bool sideAllowed(std::int64_t side)
{
    return side >= 1 && side <= kMaxImageSide;
}

template <typename T, typename Encoder>
void putEncoded(BlockWriter& out, const CVD::Image<T>& image, Encoder encode)
{
    // One zero side is enough to count as no image. Only a zero length is stored, so a 0 x 5 image
    // reads back as 0 x 0.
    if (image.size().x == 0 || image.size().y == 0) {
        out.putCount(0);
        return;
    }
    if (!sideAllowed(image.size().x) || !sideAllowed(image.size().y))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame image too large for the scan file", 405,
                                       std::to_string(image.size().x) + " x " + std::to_string(image.size().y));
    std::vector<unsigned char> png;
    // An empty result counts as a failure even if the encoder reports success, because its zero
    // length would read back as "no image".
    if (!encode(png, image) || png.empty())
        GS_RAISE_INTERNAL_ERROR("Key-frame image could not be encoded", 406);
    out.putBytes(png);
}

// Key-frame colour goes through the image files' save dispatch as PNG, with
// the encoder and level every other image of the block gets. The dispatch
// throws on an encoding that fails or exceeds its 50 MiB limit: here that
// fails the save, for a key frame without its colour would be a scan that
// looks saved and is not.
bool encodeThroughSaveDispatch(std::vector<unsigned char>& bytes, const CVD::Image<CVD::Rgb<unsigned char>>& image)
{
    std::ostringstream png(std::ios::binary);
    try {
        CVD::saveImage<CVD::Rgb<unsigned char>>(image, png, static_cast<int>(CVD::ImageFormatCode::PNG));
    } catch (const CVD::Exceptions::Image_IO::All& error) {
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame image could not be encoded", 406, error.message);
    }
    const std::string written = std::move(png).str();
    bytes.assign(written.begin(), written.end());
    // Failures have already left by exception; the result only satisfies the encoder signature
    // that putEncoded expects.
    return true;
}

// PNG stores its integers big-endian, unlike the rest of the scan file: 00 00 02 80 gives 640.
// Each byte is widened before the shift, since a promoted signed int could overflow at 24 bits.
std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// The PNG's width and height from its header chunk, refused before the
// decoder sizes anything from them.
void checkPngHeader(const std::vector<unsigned char>& png)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes reach just past the height: signature at 0 to 7, chunk length at 8, "IHDR" at 12,
    // width at 16, height at 20.
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        throw slim_interface::ReadException(kImageError);
    if (!sideAllowed(bigEndian32(png.data() + 16)) || !sideAllowed(bigEndian32(png.data() + 20)))
        throw slim_interface::ReadException(kImageError);
}

template <typename T, typename Decoder>
void getDecoded(BlockReader& in, CVD::Image<T>& image, Decoder decode)
{
    const std::vector<std::uint8_t> png = in.getBytes();
    if (png.empty()) {
        image = CVD::Image<T>();
        return;
    }
    checkPngHeader(png);
    // Decoding into a local image leaves the caller's image untouched when the decoder fails.
    CVD::Image<T> decoded;
    if (!decode(png, decoded))
        throw slim_interface::ReadException(kImageError);
    image = decoded;
}

} // namespace

void putImage(BlockWriter& out, const CVD::Image<CVD::Rgb<unsigned char>>& image)
{
    putEncoded(out, image, encodeThroughSaveDispatch);
}

void putImage(BlockWriter& out, const CVD::Image<CVD::Rgba<unsigned char>>& image)
{
    putEncoded(out, image, [](auto& bytes, const auto& im) { return CVD::pngEncodeRgba8(bytes, im); });
}

void putImage(BlockWriter& out, const CVD::Image<unsigned short>& image)
{
    putEncoded(out, image, [](auto& bytes, const auto& im) { return CVD::pngEncodeGrey16(bytes, im); });
}

void putImage(BlockWriter& out, const CVD::Image<unsigned char>& image)
{
    putEncoded(out, image, [](auto& bytes, const auto& im) { return CVD::pngEncodeGrey8(bytes, im); });
}

// The entry has no pixel-type field of its own, so the caller must read with the overload matching
// the one that wrote it.
void getImage(BlockReader& in, CVD::Image<CVD::Rgb<unsigned char>>& image)
{
    getDecoded(in, image, [](const auto& bytes, auto& im) { return CVD::pngDecodeRgb8(bytes, im); });
}

void getImage(BlockReader& in, CVD::Image<CVD::Rgba<unsigned char>>& image)
{
    getDecoded(in, image, [](const auto& bytes, auto& im) { return CVD::pngDecodeRgba8(bytes, im); });
}

void getImage(BlockReader& in, CVD::Image<unsigned short>& image)
{
    getDecoded(in, image, [](const auto& bytes, auto& im) { return CVD::pngDecodeGrey16(bytes, im); });
}

void getImage(BlockReader& in, CVD::Image<unsigned char>& image)
{
    getDecoded(in, image, [](const auto& bytes, auto& im) { return CVD::pngDecodeGrey8(bytes, im); });
}

} // namespace scanfile
