// The encoder's PNGs read by libpng, which checks every chunk's CRC and the
// zlib stream's checksum on its own inflate: whatever layout, filters and
// deflate the encoder chooses, a standard reader must see the same pixels.

#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/io/PngFormat.h"
#include "imaging/io/tests/ImageIoTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::Rgb;
using CVD::Rgba;
using imageio_test::patternImage;

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace png_reader_test {

// A decoded image as RGBA, 16 bits per sample: every layout compares alike.
using Samples = std::vector<std::array<unsigned, 4>>;

struct MemorySource {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes.size())
        png_error(png, "read past the end");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

// libpng's reading, expanded (palette to RGB, tRNS to alpha), 16-bit samples
// in host order. Empty with `error` set when libpng refuses the file.
Samples readWithLibpng(const std::vector<unsigned char>& bytes, std::string& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemorySource source{bytes};
    Samples samples;
    std::vector<png_byte> pixels;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "libpng refused the file";
        return {};
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    if constexpr (std::endian::native == std::endian::little)
        png_set_swap(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    const auto sample = [&](std::size_t index) -> unsigned {
        if (depth == 16) {
            unsigned short value;
            std::memcpy(&value, pixels.data() + 2 * index, 2);
            return value;
        }
        return pixels[index];
    };
    const unsigned opaque = depth == 16 ? 65535u : 255u;
    samples.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t at = i * channels;
        const bool grey = channels < 3;
        const unsigned r = sample(at);
        const unsigned g = grey ? r : sample(at + 1);
        const unsigned b = grey ? r : sample(at + 2);
        const bool hasAlpha = channels == 2 || channels == 4;
        samples[i] = {r, g, b, hasAlpha ? sample(at + channels - 1) : opaque};
    }
    return samples;
}

Samples samplesOf(const Image<Rgb<unsigned char>>& image)
{
    Samples samples;
    for (int i = 0; i < image.size().x * image.size().y; ++i) {
        const Rgb<unsigned char>& p = image.data()[i];
        samples.push_back({p.red, p.green, p.blue, 255});
    }
    return samples;
}

Samples samplesOf(const Image<Rgba<unsigned char>>& image)
{
    Samples samples;
    for (int i = 0; i < image.size().x * image.size().y; ++i) {
        const Rgba<unsigned char>& p = image.data()[i];
        samples.push_back({p.red, p.green, p.blue, p.alpha});
    }
    return samples;
}

template <typename T>
Samples greySamplesOf(const Image<T>& image, unsigned opaque)
{
    Samples samples;
    for (int i = 0; i < image.size().x * image.size().y; ++i) {
        const unsigned v = image.data()[i];
        samples.push_back({v, v, v, opaque});
    }
    return samples;
}

// What the images of a scan hold, beside noise: smooth depth with a step and
// holes, flat weights with edges, and colour of few tones (which the
// encoder may store as a palette or as grey).
constexpr ImageRef kSize(97, 61);

Image<unsigned short> depthLike()
{
    Image<unsigned short> depth(kSize);
    std::uint32_t state = 3;
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x) {
            const unsigned noise = imageio_test::nextRandom(state) % 5;
            const unsigned surface = x < 60 ? 1200 + 3 * x + y : 2500 - x;
            depth[ImageRef(x, y)] = (x * y) % 23 == 0 ? 0 : static_cast<unsigned short>(surface + noise);
        }
    return depth;
}

Image<unsigned char> weightsLike()
{
    Image<unsigned char> weights(kSize);
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x)
            weights[ImageRef(x, y)] = x < 10 || y > 50 ? 0 : static_cast<unsigned char>(128 + (x + y) / 8);
    return weights;
}

template <typename T, typename F>
Image<T> imageOf(F pixel)
{
    Image<T> image(kSize);
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x)
            image[ImageRef(x, y)] = pixel(x, y);
    return image;
}

struct Case {
    std::string name;
    std::function<bool(std::vector<unsigned char>&, CVD::PngCompression)> encode;
    Samples expected;
    // Grey 8 and RGBA have only the standard compression.
    bool everyCompression = true;
};

std::vector<Case> everyLayoutTheWritersUse()
{
    using C = CVD::PngCompression;
    const auto noisyRgb = patternImage<Rgb<unsigned char>>(kSize);
    const auto fewTones = imageOf<Rgb<unsigned char>>([](int x, int y) {
        return Rgb<unsigned char>(static_cast<unsigned char>(40 * (x / 20)), static_cast<unsigned char>(y < 30 ? 200 : 10),
                                  77);
    });
    const auto greyTones = imageOf<Rgb<unsigned char>>([](int x, int y) {
        const auto v = static_cast<unsigned char>(x * 2 + y);
        return Rgb<unsigned char>(v, v, v);
    });
    const auto rgba = patternImage<Rgba<unsigned char>>(kSize);
    const auto noisyDepth = patternImage<unsigned short>(kSize);
    const auto depth = depthLike();
    const auto weights = weightsLike();
    const auto noisyGrey = patternImage<unsigned char>(kSize);
    const auto rgb = [](const Image<Rgb<unsigned char>>& image, CVD::PngLayout layout) {
        return [image, layout](std::vector<unsigned char>& png, C compression) {
            return CVD::pngEncodeRgb8(png, image, compression, layout);
        };
    };
    const auto grey16 = [](const Image<unsigned short>& image) {
        return [image](std::vector<unsigned char>& png, C compression) {
            return CVD::pngEncodeGrey16(png, image, compression);
        };
    };
    const auto standard = [](auto encode) {
        return [encode](std::vector<unsigned char>& png, C) { return encode(png); };
    };
    return {
        {"noisy colour", rgb(noisyRgb, CVD::PngLayout::Smallest), samplesOf(noisyRgb)},
        {"colour of few tones", rgb(fewTones, CVD::PngLayout::Smallest), samplesOf(fewTones)},
        {"grey colour", rgb(greyTones, CVD::PngLayout::Smallest), samplesOf(greyTones)},
        {"colour kept as RGB", rgb(fewTones, CVD::PngLayout::Exact), samplesOf(fewTones)},
        {"noisy 16-bit grey", grey16(noisyDepth), greySamplesOf(noisyDepth, 65535)},
        {"depth", grey16(depth), greySamplesOf(depth, 65535)},
        {"weights", standard([weights](auto& png) { return CVD::pngEncodeGrey8(png, weights); }),
         greySamplesOf(weights, 255), false},
        {"noisy 8-bit grey", standard([noisyGrey](auto& png) { return CVD::pngEncodeGrey8(png, noisyGrey); }),
         greySamplesOf(noisyGrey, 255), false},
        {"RGBA", standard([rgba](auto& png) { return CVD::pngEncodeRgba8(png, rgba); }), samplesOf(rgba), false},
    };
}

TEST(PngStandardReader, LibpngReadsThePixelsOfEveryLayoutAtEveryCompression)
{
    using C = CVD::PngCompression;
    for (const Case& c : everyLayoutTheWritersUse()) {
        const std::vector<C> compressions =
            c.everyCompression ? std::vector<C>{C::Standard, C::Fast, C::Stored} : std::vector<C>{C::Standard};
        for (const C compression : compressions) {
            SCOPED_TRACE(c.name + ", compression " + std::to_string(static_cast<int>(compression)));
            std::vector<unsigned char> png;
            ASSERT_TRUE(c.encode(png, compression));
            std::string error;
            const Samples read = readWithLibpng(png, error);
            ASSERT_EQ(error, "");
            EXPECT_TRUE(read == c.expected);
        }
    }
}

} // namespace png_reader_test
