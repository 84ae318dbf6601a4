#include "imaging/io/JpegBlob.h"

#include <turbojpeg.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/io/ImageLimits.h"

namespace {

constexpr int kQuality = 95;

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
// A codec handle per call: nothing is shared between calls, so any thread may
// encode or decode at any time.
using Handle = std::unique_ptr<void, HandleDeleter>;

std::string codecErrorText(void* handle) { return tjGetErrorStr2(handle); }

unsigned char* allocateLike(bool byCodec, std::uint32_t size)
{
    if (!byCodec)
        return new unsigned char[size];
    unsigned char* buffer = tjAlloc(static_cast<int>(size));
    if (buffer == nullptr)
        throw std::bad_alloc();
    return buffer;
}

} // namespace

std::string jpegSizeRefusal(std::int64_t width, std::int64_t height, std::uint64_t bytes, const JpegLimits& limits)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (!CVD::io_detail::isAcceptableImageSize(width, height) || width > limits.maxSide || height > limits.maxSide)
        return "unsupported size " + size;
    if (limits.requireBytesForPixels && std::uint64_t(width) * std::uint64_t(height) > bytes * kMaxJpegPixelsPerByte)
        return "a size of " + size + " in only " + std::to_string(bytes) + " bytes";
    return {};
}

std::optional<CVD::ImageRef> jpegHeaderSize(const unsigned char* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    Handle handle(tjInitDecompress());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                                       &subsampling, &colourspace) != 0 ||
        width < 1 || height < 1)
        return std::nullopt;
    return CVD::ImageRef(width, height);
}

JPEGBlob::JPEGBlob(const JPEGBlob& other) { *this = other; }

JPEGBlob::JPEGBlob(JPEGBlob&& other) noexcept { takeFrom(other); }

JPEGBlob& JPEGBlob::operator=(const JPEGBlob& other)
{
    if (this == &other)
        return *this;
    if (other.mData == nullptr || other.mSize == 0) {
        release();
    } else {
        const bool reusable = mData != nullptr && mSize == other.mSize && mOwnedByCodec == other.mOwnedByCodec;
        if (!reusable) {
            release();
            mData = allocateLike(other.mOwnedByCodec, other.mSize);
            mOwnedByCodec = other.mOwnedByCodec;
            mSize = other.mSize;
        }
        std::memcpy(mData, other.mData, mSize);
    }
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    return *this;
}

JPEGBlob& JPEGBlob::operator=(JPEGBlob&& other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

JPEGBlob::~JPEGBlob() { release(); }

void JPEGBlob::release() noexcept
{
    if (mData != nullptr) {
        if (mOwnedByCodec)
            tjFree(mData);
        else
            delete[] mData;
    }
    mData = nullptr;
    mSize = 0;
    mWidth = 0;
    mHeight = 0;
    mOwnedByCodec = false;
}

void JPEGBlob::takeFrom(JPEGBlob& other) noexcept
{
    mOwnedByCodec = other.mOwnedByCodec;
    mData = other.mData;
    mSize = other.mSize;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    other.mOwnedByCodec = false;
    other.mData = nullptr;
    other.mSize = 0;
    other.mWidth = 0;
    other.mHeight = 0;
}

void JPEGBlob::clear() { release(); }

void JPEGBlob::compress(const CVD::BasicImage<CVD::Rgb<unsigned char>>& picture)
{
    release();
    const CVD::ImageRef size = picture.size();
    if (static_cast<std::int64_t>(size.x) * size.y == 0)
        return;

    Handle handle(tjInitCompress());
    if (!handle)
        GS_RAISE_INTERNAL_ERROR("Could not create a JPEG compressor", __LINE__);
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    const int pitch = picture.stride() * 3;
    const int result = tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(picture.data()), size.x, pitch,
                                   size.y, TJPF_RGB, &encoded, &encodedSize, TJSAMP_444, kQuality, TJFLAG_FASTDCT);
    if (result != 0 || encoded == nullptr || encodedSize == 0 || encodedSize > UINT32_MAX) {
        const std::string reason = codecErrorText(handle.get());
        tjFree(encoded);
        GS_RAISE_INTERNAL_ERROR_DETAIL("JPEG encoding failed:", __LINE__, reason);
    }
    mData = encoded;
    mSize = static_cast<std::uint32_t>(encodedSize);
    mOwnedByCodec = true;
    mWidth = size.x;
    mHeight = size.y;
}

bool JPEGBlob::decompress(CVD::Image<CVD::Rgb<unsigned char>>& image, const JpegLimits& limits) const
{
    if (mData == nullptr || mSize == 0)
        return true;
    auto fail = [&image](const std::string& reason) {
        image.resize(CVD::ImageRef(0, 0));
        Tlog::line().markError() << "JPEG picture not decoded: " << reason << std::endl;
        return false;
    };

    Handle handle(tjInitDecompress());
    if (!handle)
        return fail("no decompressor");
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle.get(), mData, mSize, &width, &height, &subsampling, &colourspace) != 0)
        return fail(codecErrorText(handle.get()));
    const std::string refusal = jpegSizeRefusal(width, height, mSize, limits);
    if (!refusal.empty())
        return fail(refusal);

    const CVD::ImageRef size(width, height);
    if (image.size() != size)
        image.resize(size);
    if (tjDecompress2(handle.get(), mData, mSize, reinterpret_cast<unsigned char*>(image.data()), width, width * 3,
                      height, TJPF_RGB, TJFLAG_FASTDCT | (limits.refuseDamaged ? TJFLAG_STOPONWARNING : 0)) != 0) {
        const std::string reason = codecErrorText(handle.get());
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || limits.refuseDamaged)
            return fail(reason);
        Tlog::line().markError() << "JPEG picture damaged: " << reason << std::endl;
    }
    return true;
}

bool JPEGBlob::headerWithin(const JpegLimits& limits) const
{
    if (mData == nullptr || mSize == 0)
        return true;
    return jpegSizeRefusal(mWidth, mHeight, mSize, limits).empty();
}

void JPEGBlob::readHeader()
{
    if (mData == nullptr || mSize == 0)
        return;
    Handle handle(tjInitDecompress());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), mData, mSize, &width, &height, &subsampling, &colourspace) != 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("JPEG header could not be read:", __LINE__,
                                       handle ? codecErrorText(handle.get()) : std::string("no decompressor"));
    mWidth = width;
    mHeight = height;
}

void JPEGBlob::adopt(unsigned char* buffer, std::uint32_t length)
{
    release();
    mData = buffer;
    mSize = buffer != nullptr ? length : 0;
    mOwnedByCodec = false;
    mWidth = 0;
    mHeight = 0;
    readHeader();
}
