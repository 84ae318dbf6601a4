#include "imaging/kernels/PackedTexels.h"

#include <algorithm>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

using Flags = TooN::Vector<2, unsigned char>;
using Gradient = TooN::Vector<2, short>;

namespace {

#if defined(__SSE2__)
__m128i load128(const void* from)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}

void store128(void* to, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(to), value);
}

// Eight texels from three rows of 16-bit first and second halves of the
// texels' first four bytes and their 32-bit gradients: plain interleaving.
void interleaveEight(__m128i first, __m128i second, const void* gradients, void* texels)
{
    const __m128i low = _mm_unpacklo_epi16(first, second);
    const __m128i high = _mm_unpackhi_epi16(first, second);
    const auto* g = static_cast<const unsigned char*>(gradients);
    const __m128i g0 = load128(g);
    const __m128i g1 = load128(g + 16);
    auto* out = static_cast<unsigned char*>(texels);
    store128(out, _mm_unpacklo_epi32(low, g0));
    store128(out + 16, _mm_unpackhi_epi32(low, g0));
    store128(out + 32, _mm_unpacklo_epi32(high, g1));
    store128(out + 48, _mm_unpackhi_epi32(high, g1));
}
#endif

static_assert(sizeof(PackedDGM) == 8 && sizeof(PackedGG) == 8 && sizeof(Gradient) == 4 && sizeof(Flags) == 2,
              "texels are two 16-bit values and a 32-bit gradient");

} // namespace

void packDepthGreyMaskGradient(const SubImage<unsigned short>& depth, const SubImage<Flags>& greyMask,
                               const SubImage<Gradient>& gradients, SubImage<PackedDGM>& out, int nParts,
                               ThreadPool* pool)
{
    if (runsInParallel(nParts, pool)) {
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), greyMask.size(), "Texel packing of depth and mask of different sizes",
                                 packed_texel_lines::kDgmDepthAndGreyMask);
        KERNEL_REQUIRE_SAME_SIZE(greyMask.size(), gradients.size(),
                                 "Texel packing of mask and gradients of different sizes",
                                 packed_texel_lines::kDgmGreyMaskAndGradients);
        KERNEL_REQUIRE_SAME_SIZE(gradients.size(), out.size(), "Texel packing into texels of another size",
                                 packed_texel_lines::kDgmGradientsAndOut);
        return frame::runInStripes(&packDepthGreyMaskGradient, nParts, *pool, frame::cut(depth),
                                   frame::cut(greyMask), frame::cut(gradients), frame::cut(out), frame::onePart,
                                   pool);
    }
    const int width = std::min({depth.size().x, greyMask.size().x, gradients.size().x, out.size().x});
    const int height = std::min({depth.size().y, greyMask.size().y, gradients.size().y, out.size().y});
    for (int y = 0; y < height; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Flags* m = rowOf(greyMask, y);
        const Gradient* g = rowOf(gradients, y);
        PackedDGM* texel = rowOf(out, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= width; x += 8)
            interleaveEight(load128(d + x), load128(m + x), g + x, texel + x);
#endif
        for (; x < width; ++x)
            texel[x] = PackedDGM{d[x], m[x][0], m[x][1], g[x][0], g[x][1]};
    }
}

void packDepthGreyGradient(const SubImage<unsigned short>& depth, const SubImage<Gradient>& gradients,
                           const SubImage<unsigned char>& grey, SubImage<PackedGG>& out, int nParts, ThreadPool* pool)
{
    if (runsInParallel(nParts, pool)) {
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), gradients.size(),
                                 "Texel packing of depth and gradients of different sizes",
                                 packed_texel_lines::kGgDepthAndGradients);
        // Grey values and texels of other sizes would be cut into stripes
        // that do not line up with the depth's.
        KERNEL_REQUIRE_SAME_SIZE(grey.size(), out.size(), "Texel packing of grey values and texels of different sizes",
                                 packed_texel_lines::kGgGreyAndOut);
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), out.size(), "Texel packing into texels of another size",
                                 packed_texel_lines::kGgGreyAndOut);
        return frame::runInStripes(&packDepthGreyGradient, nParts, *pool, frame::cut(depth), frame::cut(gradients),
                                   frame::cut(grey), frame::cut(out), frame::onePart, pool);
    }
    const int width = std::min({depth.size().x, grey.size().x, gradients.size().x, out.size().x});
    const int height = std::min({depth.size().y, grey.size().y, gradients.size().y, out.size().y});
    for (int y = 0; y < height; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Gradient* g = rowOf(gradients, y);
        const unsigned char* v = rowOf(grey, y);
        PackedGG* texel = rowOf(out, y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= width; x += 8) {
            const __m128i weights =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x)), _mm_setzero_si128());
            interleaveEight(load128(d + x), weights, g + x, texel + x);
        }
#endif
        for (; x < width; ++x)
            texel[x] = PackedGG{d[x], v[x], g[x][0], g[x][1]};
    }
}

void mergeFlagComponents(SubImage<Flags>& flags, unsigned char nParts, ThreadPool* pool)
{
    if (runsInParallel(nParts, pool))
        return frame::runInStripes(&mergeFlagComponents, nParts, *pool, frame::cut(flags), frame::onePart, pool);
    for (int y = 0; y < flags.size().y; ++y) {
        Flags* row = rowOf(flags, y);
        for (int x = 0; x < flags.size().x; ++x)
            row[x][1] = static_cast<unsigned char>(row[x][1] | row[x][0]);
    }
}

namespace {

// Calls mark(x, y) for (x, y) and its four neighbours inside width x height.
template <typename Mark>
void crossAround(int x, int y, int width, int height, Mark mark)
{
    mark(x, y);
    if (x > 0)
        mark(x - 1, y);
    if (x + 1 < width)
        mark(x + 1, y);
    if (y > 0)
        mark(x, y - 1);
    if (y + 1 < height)
        mark(x, y + 1);
}

} // namespace

void dilateFlagComponentCross(const SubImage<Flags>& source, SubImage<Flags>& destination, unsigned char key,
                              unsigned char component)
{
    // Clearing the destination first would wipe a source that is the same image.
    if (source.data() != nullptr && source.data() == destination.data())
        GS_RAISE_INTERNAL_ERROR("Flag dilation needs a destination other than its source",
                                packed_texel_lines::kDilateSameImage);
    if (component > 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Flag images have components 0 and 1 only",
                                       packed_texel_lines::kDilateBadComponent, std::to_string(component));
    const int other = 1 - component;
    destination.zero();
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y; ++y) {
        const Flags* in = rowOf(source, y);
        for (int x = 0; x < size.x; ++x) {
            destination[ImageRef(x, y)][other] = in[x][other];
            if (in[x][component] == key)
                crossAround(x, y, size.x, size.y,
                            [&](int px, int py) { destination[ImageRef(px, py)][component] = key; });
        }
    }
}

void orInnerFlagsIntoBorder(const SubImage<Flags>& source, SubImage<Flags>& destination)
{
    const ImageRef size = overlapOf(source, destination);
    if (size.x <= 3 || size.y <= 3)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Flag border fix-up needs more than 3 columns and rows",
                                       packed_texel_lines::kBorderTooSmall,
                                       kernels::detail::sizePairText(source.size(), destination.size()));
    const int w = size.x, h = size.y;
    auto orInto = [](Flags& to, const Flags& from) {
        to[0] = static_cast<unsigned char>(to[0] | from[0]);
        to[1] = static_cast<unsigned char>(to[1] | from[1]);
    };
    for (int x = 0; x < w; ++x)
        orInto(destination[ImageRef(x, 0)], source[ImageRef(x, 1)]);
    for (int x = 0; x < w; ++x)
        orInto(destination[ImageRef(x, h - 1)], source[ImageRef(x, h - 2)]);
    for (int y = 0; y < h; ++y) {
        orInto(destination[ImageRef(0, y)], source[ImageRef(1, y)]);
        orInto(destination[ImageRef(w - 1, y)], source[ImageRef(w - 2, y)]);
    }
}

void dilateValueCross(const SubImage<unsigned char>& source, SubImage<unsigned char>& destination,
                      unsigned char value)
{
    if (source.data() != nullptr && source.data() == destination.data())
        GS_RAISE_INTERNAL_ERROR("Mask dilation needs a destination other than its source",
                                packed_texel_lines::kDilateValueSameImage);
    destination.zero();
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y; ++y) {
        const unsigned char* in = rowOf(source, y);
        for (int x = 0; x < size.x; ++x)
            if (in[x] == value)
                crossAround(x, y, size.x, size.y, [&](int px, int py) { destination[ImageRef(px, py)] = value; });
    }
}

} // namespace CVD
