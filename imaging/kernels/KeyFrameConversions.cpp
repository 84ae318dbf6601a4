#include "imaging/kernels/KeyFrameConversions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/BufferAllocator.h"
#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

namespace {

unsigned char clampedByte(float value)
{
    if (value > 255.0f)
        value = 255.0f;
    if (value < 0.0f)
        value = 0.0f;
    return static_cast<unsigned char>(value);
}

signed char quantisedComponent(float x)
{
    // NaN compares false everywhere; it stands for no direction, like 0.
    if (std::isnan(x))
        return 0;
    if (x > 0.99f)
        x = 0.99f;
    if (x < -1.0f)
        x = -1.0f;
    if (x == 0.0f)
        return 0;
    const float scaled = x * 128.0f;
    return static_cast<signed char>(x >= 0.0f ? static_cast<int>(scaled + 0.5f) : static_cast<int>(scaled - 0.5f));
}

} // namespace

void mapIntRangeToBytes(const SubImage<int>& source, int a, int b, unsigned char c, unsigned char d,
                        SubImage<unsigned char>& destination, ImageRef offset, unsigned char nParts, ThreadPool* pool)
{
    // Without a slope every value would map to infinity or NaN.
    if (a == b)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Byte mapping needs two different input values", key_frame_conversion_lines::kMapEmptyRange,
                                       std::to_string(a));
    if (runsInParallel(nParts, pool)) {
        KERNEL_REQUIRE_SAME_SIZE(source.size(), destination.size(), "Byte mapping of images of different sizes",
                                 key_frame_conversion_lines::kMapSizes);
        return frame::runInStripes(&mapIntRangeToBytes, nParts, *pool, frame::cut(source), a, b, c, d,
                                   frame::cut(destination), offset, frame::onePart, pool);
    }
    const float g = static_cast<float>(static_cast<int>(c) - static_cast<int>(d)) / static_cast<float>(a - b);
    const float f = static_cast<float>(d) - static_cast<float>(b) * g;
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y; ++y) {
        const int* in = rowOf(source, y);
        unsigned char* out = rowOf(destination, y);
        for (int x = 0; x < size.x; ++x)
            out[x] = clampedByte(static_cast<float>(in[x]) * g + f);
    }
}

void normalsToSignedBytes(const SubImage<TooN::Vector<3, float>>& normals,
                          SubImage<TooN::Vector<3, signed char>>& packed, unsigned char nParts, ThreadPool* pool)
{
    if (runsInParallel(nParts, pool)) {
        KERNEL_REQUIRE_SAME_SIZE(normals.size(), packed.size(), "Normal packing of images of different sizes",
                                 key_frame_conversion_lines::kNormalSizes);
        return frame::runInStripes(&normalsToSignedBytes, nParts, *pool, frame::cut(normals), frame::cut(packed),
                                   frame::onePart, pool);
    }
    const ImageRef size = overlapOf(normals, packed);
    for (int y = 0; y < size.y; ++y) {
        const TooN::Vector<3, float>* in = rowOf(normals, y);
        TooN::Vector<3, signed char>* out = rowOf(packed, y);
        for (int x = 0; x < size.x; ++x)
            for (int i = 0; i < 3; ++i)
                out[x][i] = quantisedComponent(in[x][i]);
    }
}

namespace {

template <typename Packed, typename Out, typename Take>
void unpack(const SubImage<Packed>& packed, SubImage<Out>& out, Take take)
{
    const ImageRef size = overlapOf(packed, out);
    for (int y = 0; y < size.y; ++y) {
        const Packed* in = rowOf(packed, y);
        Out* row = rowOf(out, y);
        for (int x = 0; x < size.x; ++x)
            take(in[x], row[x]);
    }
}

// The 16-bit fields of 8-byte texels, eight texels at a time where SSE2 is
// there (the aligner unpacks a reference level this way each time it aligns
// at it), the low byte of the second field for byte outputs. Each texel's
// first two fields form a 32-bit lane: the first is its low half, taken
// sign-extended, the second its high half, so that the signed pack keeps
// every bit of either.
#if defined(__SSE2__)
struct EightTexelFields {
    __m128i first;
    __m128i second;
};

template <typename Packed>
EightTexelFields eightTexelFields(const Packed* texels)
{
    static_assert(sizeof(Packed) == 8);
    const auto twoTexels = [&](int k) {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + k));
        // The first 32 bits of each texel side by side.
        return _mm_shuffle_epi32(pair, _MM_SHUFFLE(3, 1, 2, 0));
    };
    const __m128i lower = _mm_unpacklo_epi64(twoTexels(0), twoTexels(2));
    const __m128i upper = _mm_unpacklo_epi64(twoTexels(4), twoTexels(6));
    return {_mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lower, 16), 16),
                            _mm_srai_epi32(_mm_slli_epi32(upper, 16), 16)),
            _mm_packs_epi32(_mm_srai_epi32(lower, 16), _mm_srai_epi32(upper, 16))};
}

void storeEightShorts(const __m128i values, unsigned short* out)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
}

void storeEightLowBytes(const __m128i values, unsigned char* out)
{
    const __m128i low = _mm_and_si128(values, _mm_set1_epi16(0x00FF));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, low));
}
#endif

// Field 0 to 16-bit values or field 1's low byte to bytes.
template <int Field, typename Packed, typename Out>
void unpackShortField(const SubImage<Packed>& packed, SubImage<Out>& out, Out (*take)(const Packed&))
{
    static_assert(sizeof(Packed) == 8);
    static_assert((Field == 0 && std::is_same_v<Out, unsigned short>) ||
                  (Field == 1 && std::is_same_v<Out, unsigned char>));
    const ImageRef size = overlapOf(packed, out);
    for (int y = 0; y < size.y; ++y) {
        const Packed* in = rowOf(packed, y);
        Out* row = rowOf(out, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= size.x; x += 8) {
            const EightTexelFields fields = eightTexelFields(in + x);
            if constexpr (Field == 0)
                storeEightShorts(fields.first, row + x);
            else
                storeEightLowBytes(fields.second, row + x);
        }
#endif
        for (; x < size.x; ++x)
            row[x] = take(in[x]);
    }
}

} // namespace

void extractPackedDepth(const SubImage<PackedDGM>& packed, SubImage<unsigned short>& depth)
{
    static_assert(offsetof(PackedDGM, depth) == 0);
    unpackShortField<0>(packed, depth, +[](const PackedDGM& p) -> unsigned short { return p.depth; });
}

void extractPackedDepth(const SubImage<PackedGG>& packed, SubImage<unsigned short>& depth)
{
    static_assert(offsetof(PackedGG, grey) == 0);
    unpackShortField<0>(packed, depth, +[](const PackedGG& p) -> unsigned short { return p.grey; });
}

void extractPackedGradient(const SubImage<PackedDGM>& packed, SubImage<TooN::Vector<2, short>>& gradient)
{
    unpack(packed, gradient, [](const PackedDGM& p, TooN::Vector<2, short>& out) {
        out[0] = p.gradientX;
        out[1] = p.gradientY;
    });
}

void extractPackedGradient(const SubImage<PackedGG>& packed, SubImage<TooN::Vector<2, short>>& gradient)
{
    unpack(packed, gradient, [](const PackedGG& p, TooN::Vector<2, short>& out) {
        out[0] = p.gradientX;
        out[1] = p.gradientY;
    });
}

void extractPackedGreyMask(const SubImage<PackedDGM>& packed, SubImage<TooN::Vector<2, unsigned char>>& greyMask)
{
    unpack(packed, greyMask, [](const PackedDGM& p, TooN::Vector<2, unsigned char>& out) {
        out[0] = p.edgeFlag;
        out[1] = p.invalidGradientFlag;
    });
}

void extractPackedGreyAndWeight(const SubImage<PackedGG>& packed, SubImage<unsigned short>& grey,
                                SubImage<unsigned char>& weight)
{
    const ImageRef size = overlapOf(packed, grey);
    const ImageRef all(std::min(size.x, weight.size().x), std::min(size.y, weight.size().y));
    for (int y = 0; y < all.y; ++y) {
        const PackedGG* in = rowOf(packed, y);
        unsigned short* greyRow = rowOf(grey, y);
        unsigned char* weightRow = rowOf(weight, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= all.x; x += 8) {
            const EightTexelFields fields = eightTexelFields(in + x);
            storeEightShorts(fields.first, greyRow + x);
            storeEightLowBytes(fields.second, weightRow + x);
        }
#endif
        for (; x < all.x; ++x) {
            greyRow[x] = in[x].grey;
            weightRow[x] = static_cast<unsigned char>(in[x].weight);
        }
    }
}

void extractPackedGrey(const SubImage<PackedGG>& packed, SubImage<unsigned char>& grey)
{
    static_assert(offsetof(PackedGG, weight) == 2);
    unpackShortField<1>(packed, grey,
                        +[](const PackedGG& p) -> unsigned char { return static_cast<unsigned char>(p.weight); });
}

float sampleDepthBilinearStrict(const SubImage<unsigned short>& depth, float x, float y)
{
    // Outside the image (or NaN) there are no four pixels to blend.
    if (!(x >= 0.0f) || !(y >= 0.0f))
        return 0.0f;
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (ix + 1 >= depth.size().x || iy + 1 >= depth.size().y)
        return 0.0f;
    const unsigned short p00 = depth[ImageRef(ix, iy)];
    const unsigned short p10 = depth[ImageRef(ix + 1, iy)];
    const unsigned short p01 = depth[ImageRef(ix, iy + 1)];
    const unsigned short p11 = depth[ImageRef(ix + 1, iy + 1)];
    if (p00 == 0 || p10 == 0 || p01 == 0 || p11 == 0)
        return 0.0f;
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    return (static_cast<float>(p00) * (1.0f - fx) + static_cast<float>(p10) * fx) * (1.0f - fy) +
           (static_cast<float>(p01) * (1.0f - fx) + static_cast<float>(p11) * fx) * fy;
}

bool copyFloatOverlap(const SubImage<float>& source, SubImage<float>& destination)
{
    const ImageRef size = overlapOf(source, destination);
    if (size.x <= 0)
        return true;
    for (int y = 0; y < size.y; ++y)
        std::memcpy(rowOf(destination, y), rowOf(source, y), static_cast<std::size_t>(size.x) * sizeof(float));
    return true;
}

template <typename T>
void acquireAllocatorBuffer(AllocatorBuffer<T>& buffer, std::uint64_t count, BufferAllocator* allocator,
                            std::size_t alignment, int slot)
{
    buffer.allocator = allocator;
    if (count == 0 || alignment == 0 || allocator == nullptr) {
        buffer.data = nullptr;
        buffer.count = 0;
        return;
    }
    buffer.data = allocateBuffer<T>(*allocator, static_cast<std::int64_t>(count), alignment, slot);
    buffer.count = buffer.data != nullptr ? count : 0;
}

template <typename T>
void releaseAllocatorBuffer(AllocatorBuffer<T>& buffer)
{
    if (buffer.data != nullptr && buffer.allocator != nullptr)
        releaseBuffer(*buffer.allocator, buffer.data);
    buffer.data = nullptr;
    buffer.count = 0;
}

template void acquireAllocatorBuffer<float>(AllocatorBuffer<float>&, std::uint64_t, BufferAllocator*, std::size_t, int);
template void releaseAllocatorBuffer<float>(AllocatorBuffer<float>&);
template void acquireAllocatorBuffer<int>(AllocatorBuffer<int>&, std::uint64_t, BufferAllocator*, std::size_t, int);
template void releaseAllocatorBuffer<int>(AllocatorBuffer<int>&);

} // namespace CVD
