#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "imaging/Image.h"

namespace CVD {

// An image's pixels held deflated, to the bit: unpacking gives back the very
// bytes that were packed (floats keep their signs of zero and their NaN
// payloads). For images that are carried through long work without being
// read, at a fraction of their size: corrections that are zero in most
// pixels, or smooth. Each byte of a pixel is deflated as a plane of its own
// (all first bytes, then all second bytes...), which keeps smooth values'
// high bytes in long runs. For pixel types whose bytes are their value:
// numbers and fixed-size vectors of them.
class PackedImage {
public:
    // Fast levels: 1 and 2 pack about as well as the slower ones on such
    // images.
    static constexpr int kDefaultLevel = 1;

    PackedImage() = default;

    template <typename T>
    static PackedImage pack(const SubImage<T>& image, int level = kDefaultLevel)
    {
        static_assert(std::is_trivially_destructible_v<T>, "packed pixels are copied as bytes");
        PackedImage packed;
        packed.size_ = image.size();
        packed.pixelBytes_ = sizeof(T);
        const std::size_t rowBytes = static_cast<std::size_t>(std::max(image.size().x, 0)) * sizeof(T);
        packed.packRows(reinterpret_cast<const unsigned char*>(image.data()),
                        static_cast<std::size_t>(image.stride()) * sizeof(T), rowBytes,
                        static_cast<std::size_t>(std::max(image.size().y, 0)), level);
        return packed;
    }

    // The packed image again, a buffer of its own; an internal error when
    // the pixel type's size is not the packed one's.
    template <typename T>
    Image<T> unpack() const
    {
        static_assert(std::is_trivially_destructible_v<T>, "packed pixels are copied as bytes");
        requirePixelBytes(sizeof(T));
        Image<T> image(size_);
        unpackInto(reinterpret_cast<unsigned char*>(image.data()), static_cast<std::size_t>(image.size().x) * sizeof(T) *
                                                                    static_cast<std::size_t>(std::max(image.size().y, 0)));
        return image;
    }

    ImageRef size() const { return size_; }
    // True for a default-made (or cleared) packed image: nothing was packed.
    // An image with a zero side packs to no bytes but keeps its size.
    bool empty() const { return pixelBytes_ == 0; }
    // The bytes the packed pixels take (the deflated stream).
    std::size_t packedBytes() const { return stream_.size(); }
    std::size_t unpackedBytes() const
    {
        return static_cast<std::size_t>(std::max(size_.x, 0)) * static_cast<std::size_t>(std::max(size_.y, 0)) *
               pixelBytes_;
    }
    // Gives the stream back; the packed image is then as default-made.
    void clear()
    {
        std::vector<unsigned char>().swap(stream_);
        size_ = ImageRef();
        pixelBytes_ = 0;
    }

private:
    void packRows(const unsigned char* data, std::size_t strideBytes, std::size_t rowBytes, std::size_t rows,
                  int level);
    void unpackInto(unsigned char* dense, std::size_t bytes) const;
    void requirePixelBytes(std::size_t bytes) const;

    ImageRef size_;
    std::size_t pixelBytes_ = 0;
    std::vector<unsigned char> stream_;
};

} // namespace CVD
