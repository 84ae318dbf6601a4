#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/ImageLimits.h"

// What a decode accepts of a stream. A JPEG header is outside input: its size
// alone decides the picture's allocation, and a lying header costs a few
// bytes. Streams read back from the program's own files get the strict form.
struct JpegLimits {
    std::int64_t maxSide = CVD::io_detail::kMaxImageSide;
    // Refuses a header claiming more pixels than its bytes can carry:
    // Huffman coding spends at least one bit on every 8 x 8 block, so a
    // stream of n bytes holds at most 512 n pixels (the codec itself would
    // fill what a short stream lacks with grey).
    bool requireBytesForPixels = false;
    // A stream the codec had to patch up (cut short, corrupt data) fails
    // rather than giving a partly grey picture.
    bool refuseDamaged = false;
};

inline constexpr std::uint64_t kMaxJpegPixelsPerByte = 8 * 64;

// The width and height a JPEG stream's header announces; nothing when the
// codec cannot read the header or it names no frame. Reads the header only.
std::optional<CVD::ImageRef> jpegHeaderSize(const unsigned char* data, std::size_t size);

// Why a picture of that size held in that many stream bytes fails the
// limits' size checks; empty when it passes.
std::string jpegSizeRefusal(std::int64_t width, std::int64_t height, std::uint64_t bytes, const JpegLimits& limits);

// One JPEG-compressed RGB picture in memory: the complete JPEG stream and the
// picture's size. A blob has one owner at a time; copies copy the bytes.
//
// The bytes come either from the codec's allocator (pictures it encoded) or
// from ordinary array allocation (files read whole and adopted); the blob
// remembers which, and releases them accordingly.

class JPEGBlob {
public:
    JPEGBlob() = default;
    JPEGBlob(const JPEGBlob& other);
    JPEGBlob(JPEGBlob&& other) noexcept;
    // Reuses its buffer when it has the source's size and allocator.
    JPEGBlob& operator=(const JPEGBlob& other);
    JPEGBlob& operator=(JPEGBlob&& other) noexcept;
    ~JPEGBlob();

    bool ownedByCodec() const { return mOwnedByCodec; }
    const unsigned char* data() const { return mData; }
    std::uint32_t size() const { return mSize; }
    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }

    // Encodes the picture (RGB, 4:4:4, quality 95, fast DCT). A picture
    // without pixels leaves the blob empty. An encoder failure leaves it empty
    // too and raises GSInternalException after the error report.
    void compress(const CVD::BasicImage<CVD::Rgb<unsigned char>>& picture);

    // Decodes into the image, resized to the picture's size only when its size
    // differs. An empty blob leaves the image untouched and gives true. A
    // header that cannot be read, a size beyond the limits or a failed
    // decode leave an empty image and give false (with an error line); a
    // damaged but complete decode keeps its pixels, logs, and gives true
    // unless the limits refuse damaged streams. Nothing is allocated for the
    // picture before its header has passed the limits.
    bool decompress(CVD::Image<CVD::Rgb<unsigned char>>& image, const JpegLimits& limits = {}) const;

    // Whether the size read from the header (readHeader, adopt) and the
    // stream's length pass the limits' size checks; an empty blob passes.
    bool headerWithin(const JpegLimits& limits) const;

    // Reads width and height from the JPEG header; an unreadable header
    // raises GSInternalException after the error report, and the blob keeps
    // its bytes and its previous size.
    void readHeader();

    // Takes ownership of an array-allocated (new[]) buffer and reads its
    // header; throws like readHeader, after the buffer has been adopted.
    void adopt(unsigned char* buffer, std::uint32_t length);

    void clear();

private:
    void release() noexcept;
    void takeFrom(JPEGBlob& other) noexcept;

    bool mOwnedByCodec = false;
    unsigned char* mData = nullptr;
    std::uint32_t mSize = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};
