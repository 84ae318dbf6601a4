/*
 * Shrinks a scan's picture to the 16-bit form the gallery shows. thumbnailFormOf halves large
 * pictures, packs the pixels with convertRgbaToArgb4444 and returns an image that owns its data.
 */
#include "ui/files/ScanThumbnail.h"

#include "core/InternalError.h"
#include "imaging/HalfSampling.h"

namespace {

constexpr int kLargestUnhalvedPixelCount = 170000;
constexpr int kSizeMismatchLine = 41;

} // namespace

void convertRgbaToArgb4444(const CVD::SubImage<CVD::Rgba<unsigned char>>& source,
                           CVD::SubImage<unsigned short>& destination)
{
    if (source.size() != destination.size())
        GS_RAISE_INTERNAL_ERROR("convertRgbaToArgb4444: the images differ in size", kSizeMismatchLine);
    for (int y = 0; y < source.size().y; ++y) {
        // Rows are reached through each image's own stride, counted in pixels, as a sub-image's
        // rows need not be adjacent in memory.
        const CVD::Rgba<unsigned char>* in = source.data() + static_cast<std::ptrdiff_t>(y) * source.stride();
        unsigned short* out = destination.data() + static_cast<std::ptrdiff_t>(y) * destination.stride();
        for (int x = 0; x < source.size().x; ++x) {
            const CVD::Rgba<unsigned char>& p = in[x];
            // Green's upper nibble already sits in bits 4 to 7, so it is only masked. Alpha 0xFF,
            // red 0x80, green 0x47 and blue 0x1F give 0xF841.
            out[x] = static_cast<unsigned short>((p.alpha >> 4) << 12 | (p.red >> 4) << 8 | (p.green & 0xF0) |
                                                 (p.blue >> 4));
        }
    }
}

QImage thumbnailFormOf(const CVD::Image<CVD::Rgba<unsigned char>>& picture)
{
    const CVD::ImageRef size = picture.size();
    // 64 bits, so that a header claiming huge sides cannot overflow the test.
    const long long pixels = static_cast<long long>(size.x) * size.y;
    if (size.x <= 0 || size.y <= 0)
        return QImage();
    CVD::Image<CVD::Rgba<unsigned char>> source = picture;
    // 640 x 480 is 307200 pixels and becomes 320 x 240; 400 x 400 is 160000 and stays.
    if (pixels > kLargestUnhalvedPixelCount) {
        CVD::Image<CVD::Rgba<unsigned char>> half(CVD::ImageRef(size.x / 2, size.y / 2));
        CVD::halfSample<CVD::Rgba<unsigned char>>(picture, half, CVD::ImageRef(0, 0), 1, nullptr);
        source = half;
    }
    // Halving rounds down, so a picture one pixel high, such as 200000 x 1, has no rows left.
    if (source.size().x <= 0 || source.size().y <= 0)
        return QImage();
    CVD::Image<unsigned short> packed(source.size());
    convertRgbaToArgb4444(source, packed);
    // QImage only wraps the buffer here and wants the row length in bytes, hence the stride times
    // the pixel size.
    const QImage wrapped(reinterpret_cast<const uchar*>(packed.data()), packed.size().x, packed.size().y,
                         packed.stride() * static_cast<int>(sizeof(unsigned short)),
                         QImage::Format_ARGB4444_Premultiplied);
    // The copy owns its pixels; the packed buffer goes with this scope.
    return wrapped.copy(wrapped.rect());
}
