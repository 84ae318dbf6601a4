#include "imaging/PackedImage.h"

#include <algorithm>
#include <memory>
#include <string>

#include <libdeflate.h>

#include "core/InternalError.h"

namespace CVD {
namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// A compressor holds about 0.5 MB of tables at the fast levels: one per
// thread and level, made on first use.
libdeflate_compressor* compressorFor(int level)
{
    level = std::clamp(level, 1, 12);
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressors[13];
    auto& compressor = compressors[level];
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor)
            GS_RAISE_INTERNAL_ERROR("No memory for an image's deflater", 1710);
    }
    return compressor.get();
}

libdeflate_decompressor* decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> held;
    if (!held) {
        held.reset(libdeflate_alloc_decompressor());
        if (!held)
            GS_RAISE_INTERNAL_ERROR("No memory for an image's inflater", 1711);
    }
    return held.get();
}

// Scratch of the calling thread for the byte planes and the deflated
// stream: reused from image to image, so that packing leaves no buffers of
// its own size behind but the stream.
std::vector<unsigned char>& scratch(int which)
{
    thread_local std::vector<unsigned char> buffers[2];
    return buffers[which];
}

} // namespace

void PackedImage::packRows(const unsigned char* data, std::size_t strideBytes, std::size_t rowBytes,
                           std::size_t rows, int level)
{
    stream_.clear();
    const std::size_t bytes = rowBytes * rows;
    if (bytes == 0 || data == nullptr)
        return;
    // Byte planes: byte b of every pixel, row after row, then byte b + 1.
    std::vector<unsigned char>& planes = scratch(0);
    planes.resize(bytes);
    const std::size_t width = rowBytes / pixelBytes_;
    const std::size_t pixels = width * rows;
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* row = data + y * strideBytes;
        for (std::size_t b = 0; b < pixelBytes_; ++b) {
            unsigned char* out = planes.data() + b * pixels + y * width;
            for (std::size_t x = 0; x < width; ++x)
                out[x] = row[x * pixelBytes_ + b];
        }
    }
    libdeflate_compressor* compressor = compressorFor(level);
    std::vector<unsigned char>& deflated = scratch(1);
    deflated.resize(libdeflate_deflate_compress_bound(compressor, bytes));
    const std::size_t written =
        libdeflate_deflate_compress(compressor, planes.data(), bytes, deflated.data(), deflated.size());
    // The bound holds for any input, incompressible too.
    if (written == 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Image deflated beyond its bound", 1712, std::to_string(bytes));
    stream_.assign(deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(written));
}

void PackedImage::unpackInto(unsigned char* dense, std::size_t bytes) const
{
    if (bytes != unpackedBytes())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Packed image unpacked into a buffer of another size", 1713,
                                       std::to_string(bytes) + " / " + std::to_string(unpackedBytes()));
    if (bytes == 0)
        return;
    std::vector<unsigned char>& planes = scratch(0);
    planes.resize(bytes);
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(decompressor(), stream_.data(), stream_.size(),
                                                                   planes.data(), bytes, &produced);
    if (result != LIBDEFLATE_SUCCESS || produced != bytes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Packed image does not inflate to its size", 1714,
                                       std::to_string(produced) + " / " + std::to_string(bytes));
    const std::size_t pixels = bytes / pixelBytes_;
    for (std::size_t b = 0; b < pixelBytes_; ++b) {
        const unsigned char* plane = planes.data() + b * pixels;
        for (std::size_t i = 0; i < pixels; ++i)
            dense[i * pixelBytes_ + b] = plane[i];
    }
}

void PackedImage::requirePixelBytes(std::size_t bytes) const
{
    if (pixelBytes_ != 0 && bytes != pixelBytes_)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Packed image unpacked as another pixel type", 1715,
                                       std::to_string(bytes) + " / " + std::to_string(pixelBytes_));
}

} // namespace CVD
