#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>
#include <typeinfo>

#include "core/BufferAllocator.h"
#include "imaging/ImageErrors.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

namespace CVD {

namespace detail {

// The report lines of the managed image's checks, fixed by the error reports
// that support staff match against.
inline constexpr int kManagedImageSizeCheckLine = 48;
inline constexpr int kManagedImageShareCheckLine = 170;

template <typename T>
struct ClearedOnAllocation : std::is_arithmetic<T> {};
template <typename C>
struct ClearedOnAllocation<Rgb<C>> : std::true_type {};
template <typename C>
struct ClearedOnAllocation<Rgba<C>> : std::true_type {};
template <typename C>
struct ClearedOnAllocation<Bgrx<C>> : std::true_type {};
template <>
struct ClearedOnAllocation<Yuv422Xn> : std::true_type {};
template <>
struct ClearedOnAllocation<Yuv444> : std::true_type {};

} // namespace detail

// How a fresh buffer that its allocator would have cleared starts: cleared,
// or as the memory last held it, for working images whose every pixel is
// written before any is read (clearing level-sized images on every evaluation
// of an alignment costs more than some of its passes).
enum class ImageFill { Cleared, WrittenBeforeRead };

// The fill of an image that the caller writes in full before reading it when
// `writtenInFull` holds, and that must start cleared otherwise.
constexpr ImageFill fillUnlessWrittenInFull(bool writtenInFull)
{
    return writtenInFull ? ImageFill::WrittenBeforeRead : ImageFill::Cleared;
}

// Whether the taker of a fresh buffer clears it. Scratch allocators hand out
// whatever the memory last held, so their buffers are cleared; a buffer that
// its allocator keeps alive past its last holder (a persistent slot served
// again to the same operation) arrives filled by an earlier run and must keep
// its contents. Those are exactly the buffers the allocator will not take back.
inline bool needsZeroFill(BufferAllocator& allocator, const void* buffer, int /*slot*/)
{
    return allocator.canRelease(buffer);
}

// A buffer of `count` elements of T from the allocator, cleared when the
// allocator asks for it. For code that needs bare scratch arrays.
template <typename T>
T* allocateBuffer(BufferAllocator& allocator, std::int64_t count, std::size_t alignment, int slot)
{
    T* buffer = static_cast<T*>(
        allocator.allocate(static_cast<std::size_t>(count), sizeof(T), alignment, typeid(T), slot));
    if (buffer != nullptr && needsZeroFill(allocator, buffer, slot))
        std::memset(static_cast<void*>(buffer), 0, static_cast<std::size_t>(count) * sizeof(T));
    return buffer;
}

// Gives a buffer from allocateBuffer back when its allocator takes it now;
// true when the allocator took it.
template <typename T>
bool releaseBuffer(BufferAllocator& allocator, T* buffer)
{
    if (!allocator.canRelease(buffer))
        return false;
    const BufferInfo info = allocator.bufferInfo(buffer);
    if (info.count == 0)
        return false;
    return allocator.release(buffer, info.key);
}

// An image whose buffer and reference count come from a BufferAllocator (the
// per-thread stack allocators, the shared thread-safe allocator, or a
// persistent wrapper that keeps buffers in numbered slots across frames).
// Copies share the buffer; the last holder hands it back to the allocator it
// came from, which decides whether it takes it back now. The count is a plain
// integer: an image and the images sharing its buffer are copied, assigned and
// destroyed by one thread at a time.
//
// Empty images have no data, no count, slot -1 and keep their allocator.
template <typename T>
class ManagedImage : public BasicImage<T> {
public:
    // Empty and bound to the allocator.
    explicit ManagedImage(BufferAllocator* allocator) : mAllocator(allocator) {}

    // width x height pixels from the allocator, asked for under `slot` (-1 for
    // none) and cleared when the allocator asks for it, unless the caller
    // writes them all first (`fill`). A zero side gives an empty image of size
    // (0, 0) that takes nothing from the allocator.
    ManagedImage(ImageRef size, BufferAllocator* allocator, int slot = -1, ImageFill fill = ImageFill::Cleared)
        : mAllocator(allocator)
    {
        const std::int32_t pixels = detail::checkedPixelCount(size, __func__, detail::kManagedImageSizeCheckLine);
        if (pixels == 0)
            return;
        if (mAllocator == nullptr)
            detail::raiseMissingAllocator(__func__, __LINE__);
        mCount = mAllocator->allocateCounter();
        *mCount = 1;
        try {
            mSlot = slot;
            this->mSize = size;
            this->mStride = size.x;
            this->mData = static_cast<T*>(mAllocator->allocate(static_cast<std::size_t>(pixels), sizeof(T), 16,
                                                                typeid(T), mSlot));
            // A holder without pixels would never return its count.
            if (this->mData == nullptr)
                detail::raiseAllocatorGaveNoBuffer(size, __func__, __LINE__);
        } catch (...) {
            // The half-made image is never destroyed: give its count back here.
            mAllocator->releaseCounter(mCount);
            throw;
        }
        const bool clear = fill == ImageFill::Cleared && needsZeroFill(*mAllocator, this->mData, mSlot);
        if constexpr (detail::ClearedOnAllocation<T>::value) {
            if (clear)
                std::memset(static_cast<void*>(this->mData), 0, static_cast<std::size_t>(pixels) * sizeof(T));
        }
    }

    // Shares the other's buffer.
    ManagedImage(const ManagedImage& other) : BasicImage<T>(), mAllocator(other.mAllocator) { shareFrom(&other); }

    ManagedImage& operator=(const ManagedImage& other)
    {
        shareFrom(&other);
        return *this;
    }

    ~ManagedImage() override
    {
        try {
            release();
        } catch (const std::exception& error) {
            detail::reportFailedRelease(error.what(), __func__, __LINE__);
        } catch (...) {
            detail::reportFailedRelease("unknown error", __func__, __LINE__);
        }
    }

    // Makes this image a holder of the other's buffer, or empty (size (0, 0))
    // for null or an image without pixels; an empty result keeps this image's
    // allocator. The other is checked before anything changes, and this
    // image's previous share is dropped, so that a refused share never leaves
    // this image pointing at pixels it would later hand back under the wrong
    // count. Sharing with itself changes nothing.
    void shareFrom(const ManagedImage* other)
    {
        if (other == this)
            return;
        if (other != nullptr && other->mData != nullptr && other->mCount == nullptr)
            detail::raiseSharedBufferWithoutCount(__func__, detail::kManagedImageShareCheckLine);
        release();
        if (other == nullptr) {
            this->mSize = ImageRef();
            this->mStride = 0;
            this->mData = nullptr;
            mCount = nullptr;
            mSlot = -1;
            return;
        }
        this->mSize = other->mSize;
        this->mStride = other->mStride;
        this->mData = other->mData;
        if (other->mData == nullptr) {
            mCount = nullptr;
            mSlot = -1;
            return;
        }
        mCount = other->mCount;
        ++*mCount;
        mAllocator = other->mAllocator;
        mSlot = other->mSlot;
    }

    // Drops this image's share and leaves it without pixels, so that a later
    // release or the destructor never drops the same share twice. The last
    // holder hands the buffer back when the allocator agrees (under the slot
    // the allocator recorded for it) and always returns the count. Size,
    // stride and allocator stay.
    void release()
    {
        if (this->mData == nullptr || mCount == nullptr || *mCount < 1)
            return;
        void* buffer = this->mData;
        std::int32_t* count = mCount;
        this->mData = nullptr;
        mCount = nullptr;
        mSlot = -1;
        if (--*count > 0)
            return;
        try {
            handBack(buffer);
        } catch (...) {
            mAllocator->releaseCounter(count);
            throw;
        }
        mAllocator->releaseCounter(count);
    }

    // Keeps the buffer when the size is unchanged and nobody else holds it;
    // otherwise takes a new buffer under `slot` from this image's allocator
    // (before the old share is dropped). Pixels are not carried over.
    void resize(ImageRef newSize, int slot = -1)
    {
        if (newSize == this->mSize && !(mCount != nullptr && *mCount > 1))
            return;
        ManagedImage fresh(newSize, mAllocator, slot);
        shareFrom(&fresh);
    }

    // Drops the buffer and becomes empty with size (0, 0); keeps the allocator.
    void clear() { shareFrom(nullptr); }

    // How many images hold this buffer; 0 for an empty image.
    int useCount() const { return mCount != nullptr ? *mCount : 0; }
    BufferAllocator* allocator() const { return mAllocator; }
    int slot() const { return mSlot; }

protected:
    std::int32_t* mCount = nullptr;
    BufferAllocator* mAllocator = nullptr;
    std::int32_t mSlot = -1;

private:
    void handBack(void* buffer)
    {
        if (!mAllocator->canRelease(buffer))
            return;  // the allocator keeps it (a persistent slot)
        const BufferInfo info = mAllocator->bufferInfo(buffer);
        if (info.count != 0)
            mAllocator->release(buffer, info.key);  // a refusal is the allocator's to report
    }
};

} // namespace CVD
