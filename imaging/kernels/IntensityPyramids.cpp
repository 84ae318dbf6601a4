/*
 * Builds a chain of 16-bit grey levels, each half the width and height of the one before, and
 * measures the mean brightness on a small level. The public builders wrap either an image array or
 * a pyramid in a small adapter and run the same buildInto on it. The first level is copied or
 * halved from the source, then optionally equalised and smoothed in place; coarser levels are
 * halved from that result, so they inherit both steps. A key value marks pixels that are kept
 * apart from the grey values, and a negative key switches this off. The pixel routines below use
 * vector rows where the processor has them and finish each row with a scalar loop that must give
 * the same values.
 */
#include "imaging/kernels/IntensityPyramids.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/BoxFilter.h"
#include "imaging/CpuDispatch.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/FormatConversions.h"
#include "imaging/Histograms.h"
#include "imaging/ImageRows.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/MaskedBoxFilter.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

namespace CVD {

namespace {

// Far above any 16-bit pixel value, which ends at 65535.
constexpr int kNoMeanLimit = 9999999;
// Target pixel count for the level whose mean is reported; a 10 x 7 level hits it exactly.
constexpr int kMeanLevelPixels = 70;
// Truncates to 254, so a smoothed pixel never becomes 255.
constexpr float kSmoothedCeiling = 254.99f;

// Odd sizes round down: 15 rows give 7, and the last source row then feeds no coarser pixel.
ImageRef halfOf(ImageRef size)
{
    return ImageRef(size.x / 2, size.y / 2);
}

long pixelsOf(ImageRef size)
{
    return static_cast<long>(size.x) * size.y;
}

// An 8 x 8 level may still be halved, to 4 x 4, while 7 pixels in either direction end the chain.
bool canHalve(ImageRef size)
{
    const ImageRef half = halfOf(size);
    return half.x >= 4 && pixelsOf(half) >= 10 && size.y >= 8;
}

// Goes row by row because the two images may have different strides. The width test avoids calling
// memcpy for empty rows, and the pixels must not overlap.
void copyPixels(const SubImage<unsigned short>& source, SubImage<unsigned short>& destination)
{
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y && size.x > 0; ++y)
        std::memcpy(rowOf(destination, y), rowOf(source, y), static_cast<std::size_t>(size.x) * sizeof(unsigned short));
}

// The key as the routines see it: a negative key is none.
struct Key {
    // Tells a real key of 0 apart from no key, since value is 0 in both cases. Code must test this
    // before using value as a key.
    bool present;
    unsigned short value;
    // The key is narrowed to 16 bits, so callers should pass at most 65535.
    explicit Key(int key) : present(key >= 0), value(key >= 0 ? static_cast<unsigned short>(key) : 0) {}
};

// Both branches fill an existing destination and neither resizes it, so it must have its final
// size before the call.
void halve(const SubImage<unsigned short>& from, SubImage<unsigned short>& to, const Key& key)
{
    if (key.present)
        halfSampleDepthParallel(from, key.value, kNoMeanLimit, to, 0, 1, nullptr);
    else
        halfSampleMean<unsigned short>(from, to, 0);
}

void equaliseLevel(SubImage<unsigned short>& level, const Key& key)
{
    std::int32_t bins[kHistogramBins] = {};
    buildDepthHistogram(level, key.value, bins, 1, nullptr);
    // Null rather than the address of value when there is no key: otherwise ordinary pixels of 0
    // would be held back from the mapping.
    equalizeGreyHistogram(level, bins, key.present ? &key.value : nullptr);
}

// Two 3 x 3 means of the level through a float copy, clamped below 255. The
// keyed form leaves key pixels out of the windows, keeps them, and rounds;
// the plain form truncates.
void smoothLevel(SubImage<unsigned short>& level, const Key& key, BufferAllocator* allocator)
{
    const ImageRef size = level.size();
    ManagedImage<float> values(size, allocator);
    ManagedImage<float> scratch(ImageRef(size.x + 1, 1), allocator);
    convertImage<unsigned short, float>(level, values);
    if (!key.present) {
        // Two passes of a three-wide mean weigh neighbours 1 2 3 2 1 along each axis, which is
        // smoother than a single wider box.
        boxFilter<float>(values, 3, true, true, scratch.data());
        boxFilter<float>(values, 3, true, true, scratch.data());
        minWithConstant<float>(values, kSmoothedCeiling, values);
        convertImage<float, unsigned short>(values, level);
        return;
    }
    ManagedImage<unsigned char> mask(size, allocator);
    mask.zero();
    // The key positions are recorded before filtering, because afterwards they could no longer be
    // told from grey pixels by value.
    setWhereEqual<unsigned short, unsigned char>(level, key.value, mask, 255, 1, nullptr);
    maskedBoxFilter<float>(values, 3, mask, 255, scratch.data(), true);
    maskedBoxFilter<float>(values, 3, mask, 255, scratch.data(), true);
    // The factor is 1/81, one ninth for each of the two 3 x 3 passes. The added half turns the
    // truncating conversion into rounding: 100.6 becomes 101.1 and is stored as 101.
    scaleAddHalf<float>(values, 0.012345679f, values);
    // Has to follow the added half: 254.6 would otherwise reach 255.1 and be stored as 255.
    minWithConstant<float>(values, kSmoothedCeiling, values);
    convertImage<float, unsigned short>(values, level);
    // Comes last because the conversion just overwrote every pixel, the key pixels included.
    setWhereEqual<unsigned char, unsigned short>(mask, 255, level, key.value, 1, nullptr);
}

// Key pixels count in neither the sum nor the divisor, so a large masked area does not shift the
// mean. A level that is empty or holds nothing but key pixels gives 0.
float meanIntensityOf(const SubImage<unsigned short>& level, const Key& key)
{
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (int y = 0; y < level.size().y; ++y) {
        const unsigned short* row = rowOf(level, y);
        for (int x = 0; x < level.size().x; ++x) {
            if (key.present && row[x] == key.value)
                continue;
            sum += row[x];
            ++count;
        }
    }
    return count > 0 ? static_cast<float>(static_cast<double>(sum) / static_cast<double>(count)) : 0.0f;
}

// The levels of the array form.
class ArrayLevels {
public:
    // Borrows the caller's array, which must hold n images and outlive this object.
    ArrayLevels(Image<unsigned short>* levels, int n) : levels(levels), n(n) {}
    int end() const { return n; }
    // The extra arguments matter only to the pyramid form; an array image can take whatever size
    // is asked for.
    SubImage<unsigned short>* prepareFirst(int level, ImageRef size, const ImageRef&, int, int)
    {
        return prepare(level, size);
    }
    SubImage<unsigned short>* prepare(int level, ImageRef size)
    {
        if (level < 0 || level >= n)
            return nullptr;
        // Each level is sized just before it is filled, so the caller may pass empty images or
        // ones left from a different source size.
        levels[level].resize(size);
        return &levels[level];
    }
    // A level out of range yields an empty view instead of an invalid access, and the mean of that
    // is 0.
    SubImage<unsigned short> view(int level) const
    {
        return level >= 0 && level < n ? SubImage<unsigned short>(levels[level]) : SubImage<unsigned short>();
    }

private:
    Image<unsigned short>* levels;
    int n;
};

// The levels of the pyramid form, whose sizes the pyramid's geometry fixes.
class PyramidLevels {
public:
    // Holds a reference, so the pyramid must outlive this object. endLevel is exclusive.
    PyramidLevels(SimpleImagePyramid<unsigned short>& pyramid, int endLevel) : pyramid(pyramid), endLevel(endLevel) {}
    int end() const { return std::min(endLevel, SimpleImagePyramid<unsigned short>::kLevels); }
    SubImage<unsigned short>* prepareFirst(int level, ImageRef size, const ImageRef& sourceSize, int first,
                                           int keepFrom)
    {
        // Existing storage is reused only when the wanted level already has exactly the right
        // size, which spares an allocation for repeated sources of one size.
        const bool fits = pyramid.data() != nullptr && pyramid.size().x > 0 && pyramid.size().y > 0 &&
                          pyramid.hasLevel(level) && pyramid.getImageAtLevel(level).size() == size;
        // The pyramid is allocated by its level 0 size, so the source is scaled up by its own
        // level: a 320 x 240 source at first = 1 asks for 640 x 480.
        if (!fits)
            pyramid.allocate(ImageRef(sourceSize.x << first, sourceSize.y << first), keepFrom);
        return &pyramid.getImageAtLevel(level);
    }
    SubImage<unsigned short>* prepare(int level, ImageRef size)
    {
        // A missing or differently sized level ends the chain. Nothing is allocated again here,
        // because finer levels are already filled by now and still needed as sources.
        if (level >= end() || !pyramid.hasLevel(level) || pyramid.getImageAtLevel(level).size() != size)
            return nullptr;
        return &pyramid.getImageAtLevel(level);
    }
    SubImage<unsigned short> view(int level) const
    {
        return pyramid.hasLevel(level) ? pyramid.getImageAtLevel(level) : SubImage<unsigned short>();
    }

private:
    SimpleImagePyramid<unsigned short>& pyramid;
    int endLevel;
};

// The body shared by both storage forms. Levels supplies end, prepareFirst, prepare and view.
// Returns the index of the coarsest level written.
template <typename Levels>
int buildInto(const SubImage<unsigned short>& source, int keyArgument, int first, int keepFrom, bool equalise,
              bool smooth, BufferAllocator* allocator, Levels& levels, float* meanIntensity,
              const Image<unsigned short>* firstLevelImage, Image<unsigned short>* firstLevelCopy)
{
    const Key key(keyArgument);
    // With first = 0 and keepFrom = 0 the source is copied into level 0. With keepFrom = 1 that
    // copy is skipped, and level 1 is halved straight from the source.
    const bool copiesSource = keepFrom == first;
    const int firstBuilt = copiesSource ? first : first + 1;
    const ImageRef firstSize = copiesSource ? source.size() : halfOf(source.size());
    SubImage<unsigned short>* level = levels.prepareFirst(firstBuilt, firstSize, source.size(), first, keepFrom);
    // Reports one less than the first level, meaning none was built. The mean and the first-level
    // copy are left as they were.
    if (level == nullptr)
        return firstBuilt - 1;

    // A ready-made first level replaces the copy or the halving only if its size matches exactly;
    // otherwise it is ignored and the source is used. It still goes through equalising and
    // smoothing below.
    if (firstLevelImage != nullptr && firstLevelImage->size() == firstSize)
        copyPixels(*firstLevelImage, *level);
    else if (copiesSource)
        copyPixels(source, *level);
    else
        halve(source, *level, key);

    // Taken before equalising and smoothing, so the copy holds unprocessed pixels and can serve as
    // firstLevelImage in another call with the same sizes.
    if (firstLevelCopy != nullptr) {
        firstLevelCopy->resize(firstSize);
        copyPixels(*level, *firstLevelCopy);
    }
    // Equalising comes first, so that smoothing also softens the steps which the spread grey
    // values introduce.
    if (equalise)
        equaliseLevel(*level, key);
    if (smooth)
        smoothLevel(*level, key, allocator);

    int lastBuilt = firstBuilt;
    int chosen = 0;
    long smallestDistance = 999999999;
    // Each round reads the level the previous round finished, so the levels have to be built in
    // increasing order.
    for (int i = firstBuilt + 1; i < levels.end(); ++i) {
        const SubImage<unsigned short> finer = levels.view(i - 1);
        if (!canHalve(finer.size()))
            break;
        SubImage<unsigned short>* coarser = levels.prepare(i, halfOf(finer.size()));
        if (coarser == nullptr)
            break;
        halve(finer, *coarser, key);
        // From 640 x 480 the sizes run down to 20 x 15 and 10 x 7, that is 300 and 70 pixels, with
        // distances 230 and 0, so the last one is chosen if the storage reaches that far.
        const long distance = std::labs(pixelsOf(coarser->size()) - kMeanLevelPixels);
        // On a tie the finer level, met first, stays chosen.
        if (distance < smallestDistance) {
            smallestDistance = distance;
            chosen = i;
        }
        lastBuilt = i;
    }
    // Reads a finished level, so the mean describes the image after equalising and smoothing, at
    // the cost of summing few pixels.
    if (meanIntensity != nullptr)
        *meanIntensity = meanIntensityOf(levels.view(chosen), key);
    return lastBuilt;
}

// Drops levels that do not belong to this build, so that a reader cannot take an image from an
// earlier source for a current one. If nothing was built with first and keepFrom 0, lastBuilt is
// -1 and every level is released.
void releaseOutside(Image<unsigned short>* levels, int n, int keepFrom, int lastBuilt)
{
    for (int level = 0; level < n; ++level)
        if ((level < keepFrom || level > lastBuilt) && levels[level].data() != nullptr)
            levels[level].assignShared(nullptr);
}

} // namespace

// Levels outside the built range keep their former contents here; buildIntensityLevels is the
// variant that clears them.
int buildIntensityPyramid(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                          bool smooth, BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                          float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                          Image<unsigned short>* firstLevelCopy)
{
    ArrayLevels store(levels, n);
    return buildInto(source, key, first, keepFrom, equalise, smooth, allocator, store, meanIntensity,
                     firstLevelImage, firstLevelCopy);
}

// Building stops before endLevel, or earlier where the pyramid has no further level or a level's
// size is not half of the one before.
int buildSimpleIntensityPyramid(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                                bool smooth, BufferAllocator* allocator, SimpleImagePyramid<unsigned short>& pyramid,
                                int endLevel, float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                                Image<unsigned short>* firstLevelCopy)
{
    PyramidLevels store(pyramid, endLevel);
    return buildInto(source, key, first, keepFrom, equalise, smooth, allocator, store, meanIntensity,
                     firstLevelImage, firstLevelCopy);
}

int buildIntensityLevels(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                         bool smooth, BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                         float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                         Image<unsigned short>* firstLevelCopy)
{
    const int lastBuilt = buildIntensityPyramid(source, key, first, keepFrom, equalise, smooth, allocator, levels, n,
                                                meanIntensity, firstLevelImage, firstLevelCopy);
    // Must wait for the build, whose return value tells which coarse levels are out of date.
    releaseOutside(levels, n, keepFrom, lastBuilt);
    return lastBuilt;
}

// Works on a temporary grey image. Its pixels are copied or halved into the levels, so it can go
// when the function returns.
int buildIntensityLevelsFromColour(const Image<Rgb<unsigned char>>& colour, Rgb<unsigned char> keyColour,
                                   unsigned short key, int first, int keepFrom, bool equalise, bool smooth,
                                   BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                                   float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                                   Image<unsigned short>* firstLevelCopy)
{
    ManagedImage<unsigned short> grey(colour.size(), allocator);
    convertRgbToU16WithKey(colour, keyColour, key, grey, 1, nullptr);
    // The unsigned key widens to a non-negative int, so key handling is always on for colour
    // sources.
    return buildIntensityLevels(grey, key, first, keepFrom, equalise, smooth, allocator, levels, n,
                                meanIntensity, firstLevelImage, firstLevelCopy);
}

int buildSimpleIntensityPyramidAllocating(const SubImage<unsigned short>& source, int key, int first, int keepFrom,
                                          bool equalise, bool smooth, BufferAllocator* allocator,
                                          SimpleImagePyramid<unsigned short>& pyramid, float* meanIntensity,
                                          const Image<unsigned short>* firstLevelImage,
                                          Image<unsigned short>* firstLevelCopy)
{
    // The tests are ordered: the range and hasLevel checks come before getImageAtLevel, so it is
    // asked only for a level that exists.
    const bool fits = pyramid.data() != nullptr && pyramid.size().x > 0 && pyramid.size().y > 0 &&
                      keepFrom >= pyramid.firstLevel() && keepFrom <= pyramid.lastLevel() && keepFrom < 10 &&
                      pyramid.hasLevel(keepFrom) && pyramid.getImageAtLevel(keepFrom).size() == source.size();
    if (!fits)
        pyramid.allocate(ImageRef(source.size().x << first, source.size().y << first), keepFrom);
    // lastLevel is read after the possible allocation, so it describes the pyramid that will be
    // filled. Adding 1 turns it into the exclusive end.
    return buildSimpleIntensityPyramid(source, key, first, keepFrom, equalise, smooth, allocator, pyramid,
                                       pyramid.lastLevel() + 1, meanIntensity, firstLevelImage, firstLevelCopy);
}

#if ORBEX_HAS_AVX2_PATHS
// Sixteen pixels of a halfSampleMean row per step: each horizontal pair is
// summed into a 32-bit lane by a multiply-add after moving the unsigned values
// into the signed range; min(sum, 65535) >> 2 is the truncated quarter.
ORBEX_TARGET_AVX2 inline __m256i quarterBlockSums(const unsigned short* upper, const unsigned short* lower)
{
    // Flipping the top bit subtracts 32768, because the multiply-add reads its inputs as signed.
    // The four offsets of a block are added back as 4 * 32768: four pixels of 100 sum to -130672,
    // and adding 131072 gives 400.
    const __m256i toSigned = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper));
    const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower));
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_xor_si256(top, toSigned), ones),
                                                          _mm256_madd_epi16(_mm256_xor_si256(bottom, toSigned), ones)),
                                         _mm256_set1_epi32(4 * 32768));
    // The full sum reaches at most 262140, so the 32-bit lanes cannot overflow. After the clamp a
    // result is at most 16383: four pixels of 20000 sum to 80000, become 65535 and give 16383.
    return _mm256_srli_epi32(_mm256_min_epi32(sum, _mm256_set1_epi32(65535)), 2);
}

// Returns how many output pixels were written, a multiple of 16; the caller finishes the rest. A
// step reads 32 pixels from each source row, so both rows need at least 2 * width pixels.
ORBEX_TARGET_AVX2 int halfSampleMeanRowAvx2(const unsigned short* upper, const unsigned short* lower,
                                            unsigned short* out, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i first = quarterBlockSums(upper + 2 * x, lower + 2 * x);
        const __m256i second = quarterBlockSums(upper + 2 * x + 16, lower + 2 * x + 16);
        // The pack works within 128-bit halves and leaves the quarters in the order first low,
        // second low, first high, second high. 0xD8 swaps the middle two back into column order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8));
    }
    return x;
}
#endif

#if ORBEX_HAS_SSE41_PATHS
// quarterBlockSums and halfSampleMeanRowAvx2 in 128-bit lanes: eight pixels
// per step, in column order after the pack.
ORBEX_TARGET_SSE41 inline __m128i quarterBlockSums4(const unsigned short* upper, const unsigned short* lower)
{
    const __m128i toSigned = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_xor_si128(top, toSigned), ones),
                                                    _mm_madd_epi16(_mm_xor_si128(bottom, toSigned), ones)),
                                      _mm_set1_epi32(4 * 32768));
    // Same clamp and shift as the wider form, so the result does not depend on which instruction
    // set runs.
    return _mm_srli_epi32(_mm_min_epi32(sum, _mm_set1_epi32(65535)), 2);
}

ORBEX_TARGET_SSE41 int halfSampleMeanRowSse41(const unsigned short* upper, const unsigned short* lower,
                                              unsigned short* out, int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i first = quarterBlockSums4(upper + 2 * x, lower + 2 * x);
        const __m128i second = quarterBlockSums4(upper + 2 * x + 8, lower + 2 * x + 8);
        // A 128-bit pack has no separate halves, so no permutation is needed. Its saturation never
        // acts, as the inputs are at most 16383.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi32(first, second));
    }
    return x;
}
#endif

template <typename T>
bool halfSampleMean(const SubImage<T>& source, SubImage<T>& destination, int shift)
{
    // Each shift step halves the part of the source that is used, starting at its top left corner:
    // 640 columns with shift 1 give 160 output pixels, taken from the first 320 columns. The
    // destination size limits this further and is never changed.
    const int width = std::min(destination.size().x, source.size().x >> (shift + 1));
    const int height = std::min(destination.size().y, source.size().y >> (shift + 1));
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < height; ++y) {
        const T* upper = rowOf(source, 2 * y);
        const T* lower = rowOf(source, 2 * y + 1);
        T* out = rowOf(destination, y);
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        // The vector rows take unsigned short pointers, so for other element types this block must
        // not be compiled at all.
        if constexpr (std::is_same_v<T, unsigned short>) {
            if (avx2)
                x = halfSampleMeanRowAvx2(upper, lower, out, width);
            else if (sse41)
                x = halfSampleMeanRowSse41(upper, lower, out, width);
        }
#endif
        for (; x < width; ++x) {
            // A sum that does not fit 16 bits saturates instead of wrapping
            // to a small value.
            const unsigned sum = static_cast<unsigned>(upper[2 * x]) + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1];
            // Truncates exactly as the shift in the vector rows does: a sum of 403 gives 100.75
            // and is stored as 100, and 403 >> 2 is 100 too.
            out[x] = static_cast<T>(0.25 * static_cast<double>(std::min(sum, 65535u)));
        }
    }
    return true;
}

// Source and destination may be the same image, as in smoothLevel, because each pixel depends only
// on itself.
template <typename T>
void scaleAddHalf(const SubImage<T>& source, T factor, SubImage<T>& destination)
{
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y; ++y) {
        const T* in = rowOf(source, y);
        T* out = rowOf(destination, y);
        for (int x = 0; x < size.x; ++x)
            out[x] = in[x] * factor + T(0.5);
    }
}

#if ORBEX_HAS_AVX2_PATHS
// The equalisation's table look-up, 32 pixels per step. The indices
// min(value, 255) fit a byte and so do the table's entries (0..255): the
// 256-entry table is sixteen byte shuffles of 16 entries each (the low half
// of the index), and a tree of blends picks among them by bits 4 to 6 of
// the index; bit 7 picks by zeroing shuffles. Pixels equal to *untouched
// keep their value.
class EqualisationTable {
public:
    // Needs 256 entries, each at most 255, since they are narrowed to bytes. Table t holds the
    // entries 16 * t to 16 * t + 15.
    ORBEX_TARGET_AVX2 explicit EqualisationTable(const unsigned short* map)
    {
        for (int t = 0; t < 16; ++t) {
            alignas(16) unsigned char entries[16];
            for (int i = 0; i < 16; ++i)
                entries[i] = static_cast<unsigned char>(map[16 * t + i]);
            // Both 128-bit halves get the same sixteen entries, because a byte shuffle cannot
            // reach across halves.
            tables[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(entries)));
        }
    }

    // Rewrites the pixels in place and returns how many were handled, a multiple of 32. The caller
    // must go on from there and not start over, or mapped values would be mapped twice.
    ORBEX_TARGET_AVX2 int row(unsigned short* pixels, int width, const unsigned short* untouched) const
    {
        const __m256i lastBin = _mm256_set1_epi16(255);
        // With nothing untouched no lane may match: keep a value only where
        // the flag below is set.
        const __m256i keep = _mm256_set1_epi16(static_cast<short>(untouched != nullptr ? *untouched : 0));
        const __m256i keeping = untouched != nullptr ? _mm256_set1_epi16(-1) : _mm256_setzero_si256();
        int x = 0;
        for (; x + 32 <= width; x += 32) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x + 16));
            // Clamping before the pack is essential: the pack reads its input as signed, so 40000
            // would count as negative and become 0 instead of 255. The permutation then restores
            // column order.
            const __m256i indices = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_min_epu16(first, lastBin), _mm256_min_epu16(second, lastBin)), 0xD8);
            const __m256i mapped = lookUp(indices);
            const __m256i mappedFirst = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(mapped));
            const __m256i mappedSecond = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(mapped, 1));
            // Compares the original 16-bit values and not the clamped indices, so with a key of
            // 65535 a pixel of 300 is still mapped, although both clamp to 255.
            const __m256i keepFirst = _mm256_and_si256(_mm256_cmpeq_epi16(first, keep), keeping);
            const __m256i keepSecond = _mm256_and_si256(_mm256_cmpeq_epi16(second, keep), keeping);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x),
                                _mm256_blendv_epi8(mappedFirst, first, keepFirst));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x + 16),
                                _mm256_blendv_epi8(mappedSecond, second, keepSecond));
        }
        return x;
    }

private:
    // Eight tables chosen among by bits 4, 5 and 6 of the index (each moved
    // to bit 7 of its byte, which a blend reads), shuffled by `index`.
    [[gnu::always_inline]] ORBEX_TARGET_AVX2 __m256i eightTables(const __m256i* eight, __m256i index, __m256i bit4,
                                                                 __m256i bit5, __m256i bit6) const
    {
        // Each blend level halves the choice. Index 0x35 has bits 4 and 5 set and bit 6 clear,
        // which leads to table 3, and its low four bits pick entry 5, that is map[53].
        const __m256i level0 = _mm256_blendv_epi8(_mm256_shuffle_epi8(eight[0], index),
                                                  _mm256_shuffle_epi8(eight[1], index), bit4);
        const __m256i level1 = _mm256_blendv_epi8(_mm256_shuffle_epi8(eight[2], index),
                                                  _mm256_shuffle_epi8(eight[3], index), bit4);
        const __m256i level2 = _mm256_blendv_epi8(_mm256_shuffle_epi8(eight[4], index),
                                                  _mm256_shuffle_epi8(eight[5], index), bit4);
        const __m256i level3 = _mm256_blendv_epi8(_mm256_shuffle_epi8(eight[6], index),
                                                  _mm256_shuffle_epi8(eight[7], index), bit4);
        return _mm256_blendv_epi8(_mm256_blendv_epi8(level0, level1, bit5), _mm256_blendv_epi8(level2, level3, bit5),
                                  bit6);
    }

    [[gnu::always_inline]] ORBEX_TARGET_AVX2 __m256i lookUp(__m256i indices) const
    {
        // Shifting 16-bit lanes left moves no bit across a byte's bit 7 that
        // the blends read.
        const __m256i bit4 = _mm256_slli_epi16(indices, 3);
        const __m256i bit5 = _mm256_slli_epi16(indices, 2);
        const __m256i bit6 = _mm256_slli_epi16(indices, 1);
        // A shuffle gives 0 where its index has bit 7 set: the upper eight
        // tables shuffle by the index with bit 7 flipped, and an or joins
        // the halves.
        const __m256i flipped = _mm256_xor_si256(indices, _mm256_set1_epi8(static_cast<char>(0x80)));
        // Index 0x95 gives 0 in the first half. Flipped to 0x15 it selects table 1 of the upper
        // eight, entry 5, which is map[149]. Exactly one half is live for each byte, so the or
        // adds nothing foreign.
        return _mm256_or_si256(eightTables(tables, indices, bit4, bit5, bit6),
                               eightTables(tables + 8, flipped, bit4, bit5, bit6));
    }

    __m256i tables[16];
};
#endif

#if ORBEX_HAS_SSE41_PATHS
// EqualisationTable in 128-bit lanes, sixteen pixels per step.
class EqualisationTableSse41 {
public:
    // The same requirements on map as in EqualisationTable: 256 entries, none above 255.
    ORBEX_TARGET_SSE41 explicit EqualisationTableSse41(const unsigned short* map)
    {
        for (int t = 0; t < 16; ++t) {
            alignas(16) unsigned char entries[16];
            for (int i = 0; i < 16; ++i)
                entries[i] = static_cast<unsigned char>(map[16 * t + i]);
            tables[t] = _mm_load_si128(reinterpret_cast<const __m128i*>(entries));
        }
    }

    // Returns a multiple of 16. Pixels equal to *untouched are compared at full width and written
    // back unchanged.
    ORBEX_TARGET_SSE41 int row(unsigned short* pixels, int width, const unsigned short* untouched) const
    {
        const __m128i lastBin = _mm_set1_epi16(255);
        const __m128i keep = _mm_set1_epi16(static_cast<short>(untouched != nullptr ? *untouched : 0));
        const __m128i keeping = untouched != nullptr ? _mm_set1_epi16(-1) : _mm_setzero_si128();
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x + 8));
            const __m128i mapped =
                lookUp(_mm_packus_epi16(_mm_min_epu16(first, lastBin), _mm_min_epu16(second, lastBin)));
            const __m128i mappedFirst = _mm_cvtepu8_epi16(mapped);
            // The widening reads just the low eight bytes, so the upper eight are shifted down
            // first.
            const __m128i mappedSecond = _mm_cvtepu8_epi16(_mm_srli_si128(mapped, 8));
            const __m128i keepFirst = _mm_and_si128(_mm_cmpeq_epi16(first, keep), keeping);
            const __m128i keepSecond = _mm_and_si128(_mm_cmpeq_epi16(second, keep), keeping);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_blendv_epi8(mappedFirst, first, keepFirst));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x + 8),
                             _mm_blendv_epi8(mappedSecond, second, keepSecond));
        }
        return x;
    }

private:
    [[gnu::always_inline]] ORBEX_TARGET_SSE41 __m128i eightTables(const __m128i* eight, __m128i index, __m128i bit4,
                                                                  __m128i bit5, __m128i bit6) const
    {
        // level[k] settles bit 4 between tables 2k and 2k + 1; bits 5 and 6 then choose among the
        // four.
        __m128i level[4];
        for (int k = 0; k < 4; ++k)
            level[k] = _mm_blendv_epi8(_mm_shuffle_epi8(eight[2 * k], index),
                                       _mm_shuffle_epi8(eight[2 * k + 1], index), bit4);
        return _mm_blendv_epi8(_mm_blendv_epi8(level[0], level[1], bit5), _mm_blendv_epi8(level[2], level[3], bit5),
                               bit6);
    }

    [[gnu::always_inline]] ORBEX_TARGET_SSE41 __m128i lookUp(__m128i indices) const
    {
        const __m128i bit4 = _mm_slli_epi16(indices, 3);
        const __m128i bit5 = _mm_slli_epi16(indices, 2);
        const __m128i bit6 = _mm_slli_epi16(indices, 1);
        const __m128i flipped = _mm_xor_si128(indices, _mm_set1_epi8(static_cast<char>(0x80)));
        // As in the wider form, an index with bit 7 set yields 0 from the first half, and its
        // flipped copy reads the upper eight tables.
        return _mm_or_si128(eightTables(tables, indices, bit4, bit5, bit6),
                            eightTables(tables + 8, flipped, bit4, bit5, bit6));
    }

    __m128i tables[16];
};
#endif

// Spreads the grey values by their cumulative counts, in place. bins must describe the image's
// pixels and hold kHistogramBins counts; pixels equal to *untouched keep their value.
void equalizeGreyHistogram(SubImage<unsigned short>& image, const int* bins, const unsigned short* untouched)
{
    std::int64_t cumulative[kHistogramBins];
    std::int64_t running = 0;
    for (int i = 0; i < kHistogramBins; ++i) {
        running += bins[i];
        cumulative[i] = running;
    }
    const std::int64_t total = running;
    // Finds the count of the darkest occupied bin, the first non-zero cumulative value.
    // Subtracting it maps that bin to 0.
    std::int64_t lowest = 0;
    for (int i = 0; i < kHistogramBins && lowest == 0; ++i)
        lowest = cumulative[i];
    // Nothing to spread: one occupied bin or none.
    if (total - lowest <= 0)
        return;
    // The vector tables read 256 entries from here, so kHistogramBins must not be smaller than
    // that.
    unsigned short map[kHistogramBins];
    for (int i = 0; i < kHistogramBins; ++i) {
        // Bins below the darkest occupied one have a cumulative count of 0, and clamping keeps
        // them from turning negative.
        const std::int64_t above = std::max<std::int64_t>(cumulative[i] - lowest, 0);
        // Half the divisor is added to round. With 2, 1 and 1 pixels in bins 10, 20 and 30 the
        // divisor is 2, and the bins map to 0, (255 + 1) / 2 = 128 and (510 + 1) / 2 = 255.
        map[i] = static_cast<unsigned short>((above * 255 + (total - lowest) / 2) / (total - lowest));
    }
#if ORBEX_HAS_AVX2_PATHS
    const bool avx2 = simd::useAvx2();
    // Stays empty unless the processor has AVX2, because even filling the table runs those
    // instructions.
    std::optional<EqualisationTable> table;
    if (avx2)
        table.emplace(map);
#endif
#if ORBEX_HAS_SSE41_PATHS
    const bool sse41 = simd::useSse41();
    std::optional<EqualisationTableSse41> narrowTable;
    if (sse41)
        narrowTable.emplace(map);
#endif
    for (int y = 0; y < image.size().y; ++y) {
        unsigned short* row = rowOf(image, y);
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            x = table->row(row, image.size().x, untouched);
#endif
#if ORBEX_HAS_SSE41_PATHS
        if (sse41)
            x = narrowTable->row(row, image.size().x, untouched);
#endif
        for (; x < image.size().x; ++x) {
            if (untouched != nullptr && row[x] == *untouched)
                continue;
            // Values beyond the last bin share its entry, so a bright outlier maps like the top
            // bin and does not read past the table.
            row[x] = map[std::min<int>(row[x], kHistogramBins - 1)];
        }
    }
}

// The double form keeps the full mean: no saturation, no truncation.
template <>
bool halfSampleMean<double>(const SubImage<double>& source, SubImage<double>& destination, int shift)
{
    // The third bound keeps the reads at 2x + 1 inside the source even for shift -1, where the
    // second bound would allow its full width.
    const int width = std::min({destination.size().x, source.size().x >> (shift + 1), source.size().x >> 1});
    const int height = std::min({destination.size().y, source.size().y >> (shift + 1), source.size().y >> 1});
    for (int y = 0; y < height; ++y) {
        const double* upper = rowOf(source, 2 * y);
        const double* lower = rowOf(source, 2 * y + 1);
        double* out = rowOf(destination, y);
        for (int x = 0; x < width; ++x)
            out[x] = 0.25 * (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1]);
    }
    return true;
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here; a new element type needs its own line. The double form is a full
// specialisation and needs none.
template bool halfSampleMean<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned short>&, int);
template void scaleAddHalf<float>(const SubImage<float>&, float, SubImage<float>&);

} // namespace CVD
