#include "imaging/kernels/ResidualClassification.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

namespace {

using kernels::detail::minOf;
using Coordinates = TooN::Vector<2, unsigned int>;

void classifySerial(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                    SubImage<FlagPixel>& mask, int threshold, unsigned char key, bool alsoChannel0, bool negative,
                    int& count, unsigned char, ThreadPool*)
{
    count = 0;
    const int sign = negative ? -1 : 1;
    const int w = minOf(minOf(magnitudes.size().x, signedResiduals.size().x), mask.size().x);
    const int h = minOf(minOf(magnitudes.size().y, signedResiduals.size().y), mask.size().y);
    for (int y = 0; y < h; ++y) {
        const short* mag = rowOf(magnitudes, y);
        const short* r = rowOf(signedResiduals, y);
        FlagPixel* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            if (m[x][1] == key || mag[x] <= threshold || sign * r[x] <= 0)
                continue;
            if (alsoChannel0 && m[x][0] == key)
                continue;
            m[x][1] = key;
            ++count;
        }
    }
}

void countNegativeSerial(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                         const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& keyImage,
                         SubImage<unsigned char>& counts, int threshold, unsigned char key,
                         const Image<unsigned char>* blockMask, int shift, ImageRef offset, unsigned char, ThreadPool*)
{
    const int w = minOf(minOf(minOf(magnitudes.size().x, signedResiduals.size().x), minOf(mask.size().x, keyImage.size().x)),
                        counts.size().x);
    const int h = minOf(minOf(minOf(magnitudes.size().y, signedResiduals.size().y), minOf(mask.size().y, keyImage.size().y)),
                        counts.size().y);
    for (int y = 0; y < h; ++y) {
        const short* mag = rowOf(magnitudes, y);
        const short* r = rowOf(signedResiduals, y);
        const FlagPixel* m = rowOf(mask, y);
        const unsigned char* k = rowOf(keyImage, y);
        unsigned char* c = rowOf(counts, y);
        for (int x = 0; x < w; ++x) {
            if (blockMask != nullptr &&
                (*blockMask)[ImageRef((x + offset.x) >> shift, (y + offset.y) >> shift)] != 0) {
                x += (1 << shift) - 1;
                continue;
            }
            if (k[x] == key && mag[x] > threshold && r[x] < 0 && m[x][1] != key && c[x] < 255)
                ++c[x];
        }
    }
}

void boxSerial(const SubImage<Coordinates>& coordinates, unsigned int key, Aabb2dInt& box, ImageRef offset,
               unsigned char, ThreadPool*)
{
    for (int y = 0; y < coordinates.size().y; ++y) {
        const Coordinates* c = rowOf(coordinates, y);
        for (int x = 0; x < coordinates.size().x; ++x) {
            if (c[x][1] == key)
                continue;
            box.x0 = std::min(box.x0, x + offset.x);
            box.y0 = std::min(box.y0, y + offset.y);
            box.x1 = std::max(box.x1, x + offset.x);
            box.y1 = std::max(box.y1, y + offset.y);
        }
    }
    box.x1 += 1;
    box.y1 += 1;
}

void depthOffsetSerial(const SubImage<float>& offsets, const SubImage<unsigned char>& offsetMask, unsigned char key,
                       unsigned char shift, SubImage<unsigned short>& depth, unsigned char, ThreadPool*, ImageRef offset)
{
    const float s = 1.0f / static_cast<float>(1 << shift);
    const float limitU = static_cast<float>(offsets.size().x) - 1.01f;
    const float limitV = static_cast<float>(offsets.size().y) - 1.01f;
    for (int y = 0; y < depth.size().y; ++y) {
        unsigned short* d = rowOf(depth, y);
        const float v = (static_cast<float>(offset.y + y) + 0.5f) * s - 0.5f;
        for (int x = 0; x < depth.size().x; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * s - 0.5f;
            if (d[x] < 100 || u < 0.0f || v < 0.0f || u > limitU || v > limitV) {
                d[x] = 0;
                continue;
            }
            const int i = static_cast<int>(u), j = static_cast<int>(v);
            if (offsetMask[ImageRef(i, j)] == key || offsetMask[ImageRef(i + 1, j)] == key ||
                offsetMask[ImageRef(i, j + 1)] == key || offsetMask[ImageRef(i + 1, j + 1)] == key) {
                d[x] = 0;
                continue;
            }
            const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
            const float top = fu * offsets[ImageRef(i + 1, j)] + (1.0f - fu) * offsets[ImageRef(i, j)];
            const float bottom = fu * offsets[ImageRef(i + 1, j + 1)] + (1.0f - fu) * offsets[ImageRef(i, j + 1)];
            const float value = top * (1.0f - fv) + bottom * fv + static_cast<float>(d[x]) + 0.5f;
            // Saturate: a corrected depth beyond the format must not wrap to a
            // near one.
            d[x] = static_cast<unsigned short>(std::min(65535.0f, std::max(0.0f, value)));
        }
    }
}

void exceedingSerial(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                     SubImage<unsigned char>& out, unsigned int threshold, unsigned char, ThreadPool*)
{
    const int w = minOf(minOf(first.size().x, second.size().x), out.size().x);
    const int h = minOf(minOf(first.size().y, second.size().y), out.size().y);
    for (int y = 0; y < h; ++y) {
        const unsigned char* a = rowOf(first, y);
        const unsigned char* b = rowOf(second, y);
        unsigned char* o = rowOf(out, y);
        for (int x = 0; x < w; ++x)
            o[x] = (a[x] >= threshold || a[x] > b[x]) ? 1 : 0;
    }
}

} // namespace

void fillFlagImage(SubImage<FlagPixel>& mask, FlagPixel value)
{
    for (int y = 0; y < mask.size().y; ++y) {
        FlagPixel* m = rowOf(mask, y);
        std::fill(m, m + mask.size().x, value);
    }
}

void classifyResidualPixels(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                            SubImage<FlagPixel>& mask, int threshold, unsigned char key, bool alsoChannel0,
                            bool negative, int& count, unsigned char parts, ThreadPool* pool)
{
    if (!runsInParallel(parts, pool))
        return classifySerial(magnitudes, signedResiduals, mask, threshold, key, alsoChannel0, negative, count, 1,
                              nullptr);
    using namespace residual_classification_lines;
    KERNEL_REQUIRE_SAME_SIZE(magnitudes.size(), signedResiduals.size(), "Residual classification over unequal sizes",
                             kClassifySizes);
    KERNEL_REQUIRE_SAME_SIZE(magnitudes.size(), mask.size(), "Residual classification over unequal sizes",
                             kClassifySizes);
    const int n = std::min<int>(parts, kMaxCountingParts);
    int partial[kMaxCountingParts] = {};
    frame::runInStripes(&classifySerial, n, *pool, frame::cut(magnitudes), frame::cut(signedResiduals),
                        frame::cut(mask), threshold, key, alsoChannel0, negative,
                        frame::perStripe([&partial](int k) -> int& { return partial[k]; }), frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
    count = 0;
    for (int k = 0; k < n; ++k)
        count += partial[k];
}

void countNegativeOutliers(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                           const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& keyImage,
                           SubImage<unsigned char>& counts, int threshold, unsigned char key,
                           const Image<unsigned char>* blockMask, int shift, ImageRef offset, unsigned char parts,
                           ThreadPool* pool)
{
    if (!runsInParallel(parts, pool))
        return countNegativeSerial(magnitudes, signedResiduals, mask, keyImage, counts, threshold, key, blockMask,
                                   shift, offset, 1, nullptr);
    using namespace residual_classification_lines;
    for (ImageRef size : {signedResiduals.size(), mask.size(), keyImage.size(), counts.size()})
        KERNEL_REQUIRE_SAME_SIZE(magnitudes.size(), size, "Outlier counting over unequal sizes", kCountSizes);
    frame::runInStripes(&countNegativeSerial, parts, *pool, frame::cut(magnitudes), frame::cut(signedResiduals),
                        frame::cut(mask), frame::cut(keyImage), frame::cut(counts), threshold, key, blockMask, shift,
                        frame::stripeOffset(offset), frame::onePart, static_cast<ThreadPool*>(nullptr));
}

void unflaggedBoundingBox(const SubImage<Coordinates>& coordinates, unsigned int key, Aabb2dInt& box,
                          ImageRef offset, unsigned char parts, ThreadPool* pool)
{
    if (!runsInParallel(parts, pool))
        return boxSerial(coordinates, key, box, offset, 1, nullptr);
    const int n = std::min<int>(parts, residual_classification_lines::kMaxCountingParts);
    Aabb2dInt partial[residual_classification_lines::kMaxCountingParts];
    frame::runInStripes(&boxSerial, n, *pool, frame::cut(coordinates), key,
                        frame::perStripe([&partial](int k) -> Aabb2dInt& { return partial[k]; }),
                        frame::stripeOffset(offset), frame::onePart, static_cast<ThreadPool*>(nullptr));
    box = partial[0];
    for (int k = 1; k < n; ++k) {
        box.x0 = std::min(box.x0, partial[k].x0);
        box.y0 = std::min(box.y0, partial[k].y0);
        box.x1 = std::max(box.x1, partial[k].x1);
        box.y1 = std::max(box.y1, partial[k].y1);
    }
}

void applyDepthOffsetField(const SubImage<float>& offsets, const SubImage<unsigned char>& offsetMask,
                           unsigned char key, unsigned char shift, SubImage<unsigned short>& depth,
                           unsigned char parts, ThreadPool* pool, ImageRef offset)
{
    if (!runsInParallel(parts, pool))
        return depthOffsetSerial(offsets, offsetMask, key, shift, depth, 1, nullptr, offset);
    frame::runInStripes(&depthOffsetSerial, parts, *pool, offsets, offsetMask, key, shift, frame::cut(depth),
                        frame::onePart, static_cast<ThreadPool*>(nullptr), frame::stripeOffset(offset));
}

void markExceedingBytes(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                        SubImage<unsigned char>& out, unsigned int threshold, unsigned char parts, ThreadPool* pool)
{
    if (!runsInParallel(parts, pool))
        return exceedingSerial(first, second, out, threshold, 1, nullptr);
    using namespace residual_classification_lines;
    KERNEL_REQUIRE_SAME_SIZE(first.size(), second.size(), "Exceeding bytes over unequal sizes", kExceedingSizes);
    KERNEL_REQUIRE_SAME_SIZE(first.size(), out.size(), "Exceeding bytes over unequal sizes", kExceedingSizes);
    frame::runInStripes(&exceedingSerial, parts, *pool, frame::cut(first), frame::cut(second), frame::cut(out),
                        threshold, frame::onePart, static_cast<ThreadPool*>(nullptr));
}

} // namespace CVD
