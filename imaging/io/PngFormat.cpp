#include "imaging/io/PngFormat.h"

#include <libdeflate.h>
#include <lodepng.h>
#include <spng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>

#include "imaging/io/ByteOrder.h"
#include "imaging/io/ImageLimits.h"

namespace CVD {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Deflate cannot expand data by more than this factor: 1032 output bytes per
// input byte at best (two one-bit codes for each 258-byte match).
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// Appends `count` bytes from the stream; false when it ends first.
bool appendFromStream(std::istream& in, std::vector<unsigned char>& bytes, std::uint64_t count)
{
    constexpr std::uint64_t kStep = std::uint64_t(1) << 20;
    while (count > 0) {
        const std::uint64_t chunk = std::min(kStep, count);
        const std::size_t start = bytes.size();
        bytes.resize(start + static_cast<std::size_t>(chunk));
        in.read(reinterpret_cast<char*>(bytes.data() + start), static_cast<std::streamsize>(chunk));
        if (static_cast<std::uint64_t>(in.gcount()) != chunk) {
            bytes.resize(start + static_cast<std::size_t>(in.gcount()));
            return false;
        }
        count -= chunk;
    }
    return true;
}

// The summed length of the IDAT chunks, walking the chunk list defensively.
std::uint64_t compressedDataBytes(const std::vector<unsigned char>& bytes)
{
    std::uint64_t total = 0;
    std::size_t at = sizeof kSignature;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = bigEndian32(bytes.data() + at);
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0)
            total += length;
        const std::uint64_t next = at + 12 + length;
        if (next > bytes.size())
            break;
        at = static_cast<std::size_t>(next);
    }
    return total;
}

int channelsOf(std::uint8_t colourType)
{
    switch (colourType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_INDEXED:
        return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    default:
        return 4;
    }
}

// A header may promise far more pixels than its compressed data can hold; such
// a file is refused before the image is allocated for it.
bool compressedDataCanHoldPixels(const std::vector<unsigned char>& bytes, const spng_ihdr& header)
{
    const std::uint64_t pixelBits =
        std::uint64_t(header.width) * header.height * channelsOf(header.color_type) * header.bit_depth;
    return compressedDataBytes(bytes) * kMaxInflateRatio + 1024 >= pixelBits / 8;
}

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

enum class Grey16Route { Exact, ScaledFromBytes };

// Steps 1 and 2 of every decoder: a context on the bytes and an accepted
// header; nothing is allocated for the image until both succeed.
Context openPng(const std::vector<unsigned char>& bytes, int format, spng_ihdr& header)
{
    Context context(spng_ctx_new(0));
    if (!context || bytes.empty())
        return nullptr;
    if (spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0)
        return nullptr;
    // Ancillary chunks may not claim more memory than the file itself.
    spng_set_chunk_limits(context.get(), maxPngFileBytes, maxPngFileBytes);
    std::size_t decodedBytes = 0;
    if (spng_decoded_image_size(context.get(), format, &decodedBytes) != 0)
        return nullptr;
    if (spng_get_ihdr(context.get(), &header) != 0)
        return nullptr;
    if (!io_detail::isAcceptableImageSize(header.width, header.height) ||
        !compressedDataCanHoldPixels(bytes, header))
        return nullptr;
    return context;
}

template <typename T>
bool decodeStraight(const std::vector<unsigned char>& bytes, Image<T>& image, int format)
{
    spng_ihdr header{};
    Context context = openPng(bytes, format, header);
    if (!context)
        return false;
    const ImageRef size(static_cast<int>(header.width), static_cast<int>(header.height));
    image.resize(size);
    const std::size_t bufferBytes = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * sizeof(T);
    return spng_decode_image(context.get(), image.data(), bufferBytes, format, 0) == 0;
}

} // namespace

int readPngStreamToBuffer(std::istream& in, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (!appendFromStream(in, bytes, sizeof kSignature) || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return PngBadSignature;

    while (in.good() && in.peek() != std::char_traits<char>::eof()) {
        const std::size_t headerAt = bytes.size();
        if (!appendFromStream(in, bytes, 8))
            return PngNoEnd;
        const std::uint32_t length = bigEndian32(bytes.data() + headerAt);
        const bool isEnd = std::memcmp(bytes.data() + headerAt + 4, "IEND", 4) == 0;
        // A length the PNG standard does not allow ends the scan like a missing IEND.
        if (length > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            return PngNoEnd;
        // The chunk data is copied, not skipped, so that streams that cannot
        // seek back work too; the limit keeps that copy bounded.
        const std::uint64_t rest = isEnd ? 4 : std::uint64_t(length) + 4;
        if (bytes.size() + rest > maxPngFileBytes)
            return PngBadLength;
        if (!appendFromStream(in, bytes, rest))
            return PngNoEnd;
        if (isEnd)
            return PngCollected;
    }
    return PngNoEnd;
}

bool pngDecodeGrey8(const std::vector<unsigned char>& bytes, Image<unsigned char>& image)
{
    return decodeStraight(bytes, image, SPNG_FMT_G8);
}

bool pngDecodeGrey16(const std::vector<unsigned char>& bytes, Image<unsigned short>& image)
{
    spng_ihdr header{};
    {
        Context probe = openPng(bytes, SPNG_FMT_PNG, header);
        if (!probe)
            return false;
    }
    // Only grey is a 16-bit image's layout; anything else would fill the
    // buffer with samples of another meaning.
    if (header.color_type != SPNG_COLOR_TYPE_GRAYSCALE)
        return false;
    if (header.bit_depth == 16)
        return decodeStraight(bytes, image, SPNG_FMT_PNG);

    // Writers that shrink 16-bit grey losslessly store 8 bits or fewer: the
    // byte is repeated into both halves, which restores such samples exactly.
    Image<unsigned char> bytesImage;
    if (!decodeStraight(bytes, bytesImage, SPNG_FMT_G8))
        return false;
    image.resize(bytesImage.size());
    const std::size_t count = static_cast<std::size_t>(image.size().x) * static_cast<std::size_t>(image.size().y);
    for (std::size_t i = 0; i < count; ++i)
        image.data()[i] = static_cast<unsigned short>(bytesImage.data()[i] * 257u);
    return true;
}

bool pngDecodeRgb8(const std::vector<unsigned char>& bytes, Image<Rgb<unsigned char>>& image)
{
    return decodeStraight(bytes, image, SPNG_FMT_RGB8);
}

bool pngDecodeRgba8(const std::vector<unsigned char>& bytes, Image<Rgba<unsigned char>>& image)
{
    return decodeStraight(bytes, image, SPNG_FMT_RGBA8);
}

namespace {

// The image's rows as one dense block of bytes, the form the encoder reads.
template <typename T>
std::vector<unsigned char> denseBytes(const SubImage<T>& image)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.size().x) * sizeof(T);
    std::vector<unsigned char> dense(rowBytes * static_cast<std::size_t>(image.size().y));
    for (int y = 0; y < image.size().y; ++y)
        std::memcpy(dense.data() + rowBytes * static_cast<std::size_t>(y),
                    image.data() + static_cast<std::ptrdiff_t>(y) * image.stride(), rowBytes);
    return dense;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// libdeflate's levels run from 0 (stored blocks) to 12.
constexpr int kDeflateLevels = 13;

// A compressor keeps its match finder's tables (hundreds of KiB at the
// standard level), so each thread keeps one per level it has used.
libdeflate_compressor* compressorFor(int level)
{
    thread_local std::array<Compressor, kDeflateLevels> compressors;
    Compressor& compressor = compressors.at(static_cast<std::size_t>(level));
    if (!compressor)
        compressor.reset(libdeflate_alloc_compressor(level));
    return compressor.get();
}

// The data stream is compressed by libdeflate at the level the caller's
// setting names: several times faster than zlib at the same size, and any
// zlib stream reader inflates it. The buffer must come from malloc: the PNG
// library frees it.
unsigned deflateData(unsigned char** out, std::size_t* outSize, const unsigned char* in, std::size_t inSize,
                     const LodePNGCompressSettings* settings)
{
    constexpr unsigned kAllocationFailed = 83; // the PNG library's codes
    constexpr unsigned kEncoderError = 111;
    libdeflate_compressor* compressor = compressorFor(*static_cast<const int*>(settings->custom_context));
    if (!compressor)
        return kAllocationFailed;
    const std::size_t capacity = libdeflate_zlib_compress_bound(compressor, inSize);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer)
        return kAllocationFailed;
    const std::size_t written = libdeflate_zlib_compress(compressor, in, inSize, buffer, capacity);
    if (written == 0) {
        std::free(buffer);
        return kEncoderError;
    }
    *out = buffer;
    *outSize = written;
    return 0;
}

// The deflate level of a setting. Standard is the fastest level at which a
// scan's colour and depth images stay within a percent of what zlib's default
// level made of them, on smooth and on noisy scenes alike (level 5 makes
// smooth ones 2 % larger).
const int* deflateLevelOf(PngCompression compression)
{
    static constexpr int kStandardLevel = 6;
    static constexpr int kFastLevel = 1;
    static constexpr int kStoredLevel = 0;
    switch (compression) {
    case PngCompression::Standard:
        return &kStandardLevel;
    case PngCompression::Stored:
        return &kStoredLevel;
    case PngCompression::Fast:
        break;
    }
    return &kFastLevel;
}

// The filter of every row, one per layout rather than lodepng's trial of all
// five on each row, which cost about a fifth of an encode. For colour and
// 16-bit depth Paeth alone comes within a fraction of a percent of the
// trial's size; 8-bit grey (weights: smooth falloffs, flat areas and steps)
// takes Sub, smaller than the trial's choice there (the trial's sum of
// residuals favours rows that deflate does not). Stored rows stay
// unfiltered: they would merely have to be unfiltered again.
enum RowFilter : unsigned char { kFilterNone = 0, kFilterSub = 1, kFilterPaeth = 4 };

RowFilter rowFilterFor(unsigned channels, unsigned bitDepth, PngCompression compression)
{
    if (compression == PngCompression::Stored)
        return kFilterNone;
    if (channels == 1 && bitDepth == 8)
        return kFilterSub;
    return kFilterPaeth;
}

unsigned char paethPredictor(int left, int above, int aboveLeft)
{
    const int towardsLeft = std::abs(above - aboveLeft);
    const int towardsAbove = std::abs(left - aboveLeft);
    const int towardsAboveLeft = std::abs(left + above - 2 * aboveLeft);
    if (towardsLeft <= towardsAbove && towardsLeft <= towardsAboveLeft)
        return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(towardsAbove <= towardsAboveLeft ? above : aboveLeft);
}

// One row as the data stream holds it: the filter's type byte, then each
// byte less its prediction from the byte one pixel to the left and the row
// above (zeros above the first row).
void filterRow(RowFilter filter, const unsigned char* row, const unsigned char* above, std::size_t rowBytes,
               std::size_t pixelBytes, unsigned char* out)
{
    *out++ = filter;
    switch (filter) {
    case kFilterNone:
        std::memcpy(out, row, rowBytes);
        return;
    case kFilterSub:
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<unsigned char>(row[i] - (i < pixelBytes ? 0 : row[i - pixelBytes]));
        return;
    case kFilterPaeth:
        for (std::size_t i = 0; i < pixelBytes && i < rowBytes; ++i)
            out[i] = static_cast<unsigned char>(row[i] - above[i]);
        for (std::size_t i = pixelBytes; i < rowBytes; ++i)
            out[i] = static_cast<unsigned char>(
                row[i] - paethPredictor(row[i - pixelBytes], above[i], above[i - pixelBytes]));
        return;
    }
}

void putBigEndian32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char (&type)[5], const unsigned char* data, std::size_t size)
{
    putBigEndian32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, size + 4));
}

// The largest chunk the PNG standard allows.
constexpr std::size_t kMaxChunkBytes = 0x7fffffff;

// A PNG of rows that need no change of layout (grey, RGB), filtered and
// deflated here: lodepng would filter bytewise and checksum them slowly.
// `pixels` holds the rows densely, 16-bit samples big-endian.
bool encodeAsIs(std::vector<unsigned char>& bytes, const unsigned char* pixels, ImageRef size, unsigned channels,
                unsigned bitDepth, PngCompression compression)
{
    const std::size_t pixelBytes = channels * bitDepth / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * pixelBytes;
    const RowFilter filter = rowFilterFor(channels, bitDepth, compression);
    std::vector<unsigned char> rows((rowBytes + 1) * static_cast<std::size_t>(size.y));
    const std::vector<unsigned char> zeros(rowBytes, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(size.y); ++y)
        filterRow(filter, pixels + y * rowBytes, y == 0 ? zeros.data() : pixels + (y - 1) * rowBytes, rowBytes,
                  pixelBytes, rows.data() + y * (rowBytes + 1));

    libdeflate_compressor* compressor = compressorFor(*deflateLevelOf(compression));
    if (!compressor)
        return false;
    std::vector<unsigned char> stream(libdeflate_zlib_compress_bound(compressor, rows.size()));
    const std::size_t streamBytes =
        libdeflate_zlib_compress(compressor, rows.data(), rows.size(), stream.data(), stream.size());
    if (streamBytes == 0 || streamBytes > kMaxChunkBytes)
        return false;

    std::vector<unsigned char> header;
    putBigEndian32(header, static_cast<std::uint32_t>(size.x));
    putBigEndian32(header, static_cast<std::uint32_t>(size.y));
    const unsigned char colourType = channels == 1 ? 0 : 2;
    // Bit depth, colour type, deflate, the standard filters, no interlace.
    header.insert(header.end(), {static_cast<unsigned char>(bitDepth), colourType, 0, 0, 0});
    bytes.reserve(bytes.size() + sizeof kSignature + 3 * 12 + header.size() + streamBytes);
    bytes.insert(bytes.end(), std::begin(kSignature), std::end(kSignature));
    putChunk(bytes, "IHDR", header.data(), header.size());
    putChunk(bytes, "IDAT", stream.data(), streamBytes);
    putChunk(bytes, "IEND", nullptr, 0);
    return true;
}

// Whether the smallest layout of an 8-bit RGB image is RGB itself: more
// colours than a palette holds, and not all grey. lodepng would keep such an
// image as it is.
bool smallestLayoutIsRgb(const unsigned char* pixels, ImageRef size)
{
    LodePNGColorStats stats;
    lodepng_color_stats_init(&stats);
    const LodePNGColorMode rgb = lodepng_color_mode_make(LCT_RGB, 8);
    if (lodepng_compute_color_stats(&stats, pixels, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y),
                                    &rgb) != 0)
        return false;
    return stats.colored && !stats.alpha && !stats.key && stats.numcolors > 256;
}

// Grey images keep their layout: grey decoders accept grey layouts only, so
// they must not be turned into a palette or a smaller depth. RGB images go
// through lodepng's conversion when a smaller layout (a palette, grey) may
// suit them, RGBA images always; the others are written as they are.
bool encode(std::vector<unsigned char>& bytes, const unsigned char* pixels, ImageRef size, LodePNGColorType colourType,
            unsigned bitDepth, bool exactLayout, PngCompression compression = PngCompression::Standard)
{
    if (size.x <= 0 || size.y <= 0)
        return false;
    // lodepng's colour types are the PNG standard's numbers.
    const auto channels = static_cast<unsigned>(channelsOf(static_cast<std::uint8_t>(colourType)));
    if (colourType == LCT_GREY || (colourType == LCT_RGB && (exactLayout || smallestLayoutIsRgb(pixels, size))))
        return encodeAsIs(bytes, pixels, size, channels, bitDepth, compression);

    lodepng::State state;
    state.info_raw.colortype = colourType;
    state.info_raw.bitdepth = bitDepth;
    state.info_png.color.colortype = colourType;
    state.info_png.color.bitdepth = bitDepth;
    state.encoder.auto_convert = exactLayout ? 0 : 1;
    state.encoder.zlibsettings.custom_zlib = deflateData;
    state.encoder.zlibsettings.custom_context = deflateLevelOf(compression);
    state.encoder.filter_strategy = static_cast<LodePNGFilterStrategy>(rowFilterFor(channels, bitDepth, compression));
    std::vector<unsigned char> encoded;
    if (lodepng::encode(encoded, pixels, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), state) != 0)
        return false;
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    return true;
}

} // namespace

bool pngEncodeGrey8(std::vector<unsigned char>& bytes, const SubImage<unsigned char>& image)
{
    return encode(bytes, denseBytes(image).data(), image.size(), LCT_GREY, 8, true);
}

bool pngEncodeGrey16(std::vector<unsigned char>& bytes, const SubImage<unsigned short>& image)
{
    return pngEncodeGrey16(bytes, image, PngCompression::Standard);
}

bool pngEncodeGrey16(std::vector<unsigned char>& bytes, const SubImage<unsigned short>& image,
                     PngCompression compression)
{
    std::vector<unsigned char> samples = denseBytes(image);
    if constexpr (io_detail::kHostIsLittleEndian)
        io_detail::reverseSampleBytes(samples.data(), samples.size(), 2);
    return encode(bytes, samples.data(), image.size(), LCT_GREY, 16, true, compression);
}

bool pngEncodeRgb8(std::vector<unsigned char>& bytes, const SubImage<Rgb<unsigned char>>& image)
{
    return pngEncodeRgb8(bytes, image, PngCompression::Standard, PngLayout::Smallest);
}

bool pngEncodeRgb8(std::vector<unsigned char>& bytes, const SubImage<Rgb<unsigned char>>& image,
                   PngCompression compression, PngLayout layout)
{
    return encode(bytes, denseBytes(image).data(), image.size(), LCT_RGB, 8, layout == PngLayout::Exact,
                  compression);
}

bool pngEncodeRgba8(std::vector<unsigned char>& bytes, const SubImage<Rgba<unsigned char>>& image)
{
    return encode(bytes, denseBytes(image).data(), image.size(), LCT_RGBA, 8, false);
}

} // namespace CVD
