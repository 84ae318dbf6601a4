/*
 * Computes per-pixel residual magnitudes, view-angle weights, occlusion counts and cell-wise depth
 * corrections from images that share pixel positions. The functions taking a part count and a pool
 * either call a serial kernel from the anonymous namespace directly or hand that same kernel to
 * the stripe runner, so both paths share their arithmetic. Image sizes are checked on the striped
 * path, while the direct path confines itself to the overlap of the images. The two cell-grid
 * functions run on the calling thread and belong together: one fills the offsets, the other takes
 * them off an image, and both map pixels to cells through the same grid rule. No state is kept
 * between calls.
 */
#include "imaging/kernels/AlignmentResiduals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"
#include "imaging/kernels/PoseFloat.h"

namespace CVD {

namespace {

using kernels::detail::minOf;
using Gradient = TooN::Vector<2, short>;
using BlockMask = const SubImage<unsigned char>*;

// Besides rejecting near readings, this bound keeps zero out of the divisions by depth in the
// three residual kernels.
constexpr unsigned short kNearestUsableDepth = 100;
// Has to agree with the 250.0f literals in the clamps of the two kernels that use it, so that
// excluded pixels and saturated ones carry the same value.
constexpr short kNormalisedCap = 250;
// The same pairing for the depth-scaled kernel, whose clamp uses 255.0f.
constexpr short kScaledCap = 255;

// The fast inverse square root with one Newton step; cheaper than a library
// square root and a division, and accurate to about 0.2 %.
float fastInverseSqrt(float a)
{
    // Works for positive finite input. Shifting the bits right halves the exponent and the
    // subtraction negates it, which gives the first guess that the Newton step then refines. An
    // input of 0 yields a huge but finite number, not infinity, so a product with a zero dot
    // product stays 0.
    const std::int32_t bits = std::bit_cast<std::int32_t>(a);
    float y = std::bit_cast<float>(0x5F3759DF - (bits >> 1));
    return y * (1.5f - 0.5f * a * y * y);
}

// Tells whether the pixel lies in a block that the block mask marks with the key; without a block
// mask no pixel does. The offset moves local coordinates into those of the full-resolution image
// before the shift picks the block: with shift 3 and offset.x 16, x = 5 gives 21 >> 3 = block 2.
// The shifted position must lie inside the block mask, as nothing here checks it.
bool inMaskedBlock(BlockMask blockMask, int shift, ImageRef offset, int x, int y, unsigned char key)
{
    return blockMask != nullptr && (*blockMask)[ImageRef((x + offset.x) >> shift, (y + offset.y) >> shift)] == key;
}

void depthNormalisedSerial(const SubImage<unsigned short>& depth, const SubImage<short>& residual,
                           const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key, unsigned char,
                           ThreadPool*)
{
    // Walking the common overlap keeps the row pointers in range when the direct path passes
    // images of different sizes. Output outside the overlap is not written.
    const int w = minOf(minOf(depth.size().x, residual.size().x), minOf(mask.size().x, out.size().x));
    const int h = minOf(minOf(depth.size().y, residual.size().y), minOf(mask.size().y, out.size().y));
    for (int y = 0; y < h; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const short* r = rowOf(residual, y);
        const FlagPixel* m = rowOf(mask, y);
        short* o = rowOf(out, y);
        for (int x = 0; x < w; ++x) {
            // The depth test has to come before the division below, since a depth of 0 is among
            // the values it catches.
            if (d[x] < kNearestUsableDepth || m[x][1] == key) {
                o[x] = kNormalisedCap;
                continue;
            }
            // A residual of -40 at depth 2000 gives 40 * 500 / 2000 = 10. At the nearest usable
            // depth of 100 the factor is 5, so a magnitude of 50 already reaches the cap.
            const float v = std::fabs(static_cast<float>(r[x])) * 500.0f / static_cast<float>(d[x]);
            // Clamping precedes the cast because a large residual at a small depth gives 163840
            // before the clamp, far beyond the range of short.
            o[x] = static_cast<short>(std::min(250.0f, v));
        }
    }
}

// Compares two viewing directions by the cosine between them. The source pixel is lifted to a 3D
// point and rotated, the warped point is rebuilt from its projected form, and their dot product is
// divided by both lengths through the fast inverse square root.
void viewpointSerial(const SubImage<FlagPixel>& mask, const SubImage<unsigned short>& depth,
                     const SubImage<TooN::Vector<2, float>>& rays, const SubImage<TooN::Vector<3, float>>& points,
                     const TooN::SIM3<double>& pose, unsigned char key, SubImage<float>& weights, unsigned char,
                     ThreadPool*)
{
    const int w = minOf(minOf(minOf(mask.size().x, depth.size().x), minOf(rays.size().x, points.size().x)),
                        weights.size().x);
    const int h = minOf(minOf(minOf(mask.size().y, depth.size().y), minOf(rays.size().y, points.size().y)),
                        weights.size().y);
    // The pose is converted once per call, outside the pixel loops, and the kernel uses just its
    // rotation, so the translation has no influence on the angle.
    const kernels::PoseFloat m(pose);
    for (int y = 0; y < h; ++y) {
        const FlagPixel* f = rowOf(mask, y);
        const unsigned short* d = rowOf(depth, y);
        const TooN::Vector<2, float>* ray = rowOf(rays, y);
        const TooN::Vector<3, float>* p = rowOf(points, y);
        float* out = rowOf(weights, y);
        for (int x = 0; x < w; ++x) {
            // Pixels that fail the flag test keep this neutral weight, so every pixel of the
            // overlap is written.
            float weight = 1.0f;
            if (f[x][0] == key && f[x][1] != key) {
                const float z = d[x];
                const TooN::Vector<3, float> P = TooN::makeVector(ray[x][0] * z, ray[x][1] * z, z);
                // The third component holds the inverse depth, so q is the depth itself and
                // multiplying by it undoes the projection: (0.5, 0.25, 0.001) becomes (500, 250,
                // 1000).
                const float q = 1.0f / p[x][2];
                const TooN::Vector<3, float> Q = TooN::makeVector(p[x][0] * q, p[x][1] * q, q);
                const float dot = Q * (m.rotation * P);
                // The length of the unrotated P serves for the rotated vector, because a rotation
                // keeps lengths. The approximate roots can push c slightly above 1, which the
                // clamp below absorbs. A source depth of 0 gives a dot product of 0 and thus the
                // lower bound 0.1.
                const float c = dot * fastInverseSqrt(Q * Q) * fastInverseSqrt(P * P);
                weight = std::max(0.1f, std::min(1.0f, c));
            }
            out[x] = weight;
        }
    }
}

void countOcclusionsSerial(const SubImage<short>& normalisedResidual, const SubImage<short>& residual,
                           const SubImage<unsigned short>& depth, const SubImage<FlagPixel>& mask,
                           const CountOcclusionsConfig& config, int& count, unsigned char, ThreadPool*)
{
    // Depth is read at the same positions, so it bounds the walk too.
    const int w = minOf(minOf(normalisedResidual.size().x, residual.size().x), minOf(mask.size().x, depth.size().x));
    const int h = minOf(minOf(normalisedResidual.size().y, residual.size().y), minOf(mask.size().y, depth.size().y));
    // Squaring alone is enough to select the weighted sum, so the plain counter is used when both
    // switches are off.
    const bool weigh = config.weighted || config.squared;
    int plain = 0;
    float sum = 0.0f;
    for (int y = 0; y < h; ++y) {
        const short* n = rowOf(normalisedResidual, y);
        const short* r = rowOf(residual, y);
        const unsigned short* d = rowOf(depth, y);
        const FlagPixel* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            // Held as int so that negating -32768 does not overflow. After the optional sign
            // change the wanted side is the positive one, and a residual of exactly 0 counts on
            // neither side.
            const int side = config.negate ? -r[x] : r[x];
            if (m[x][1] == config.key || n[x] <= config.minResidual || side <= 0)
                continue;
            if (config.skipChannel0 && m[x][0] == config.key)
                continue;
            // A depth of 0 matters just for the weighted sum, where it would be a divisor. In
            // plain counting such a pixel still counts if it passes the tests above.
            if (!weigh) {
                ++plain;
            } else if (d[x] != 0) {
                float v = config.weightNumerator / static_cast<float>(d[x]);
                // The cap applies after squaring. With numerator 3000, depth 1500 and cap 3, the
                // weight is 2 unsquared, while the squared value 4 is cut to 3.
                if (config.squared)
                    v = v * v;
                sum += std::min(config.weightCap, v);
            }
        }
    }
    // Assigns the result instead of adding to the caller's value, so count needs no
    // initialisation. A weighted sum of 2.6 becomes 3.
    count = weigh ? static_cast<int>(sum + 0.5f) : plain;
}

void weightedLevelSerial(const SubImage<unsigned short>& depth, const SubImage<Gradient>& gradients,
                         const SubImage<short>& residuals, const SubImage<FlagPixel>& mask, SubImage<short>& out,
                         unsigned char key, float focal, int c, BlockMask blockMask, int shift, ImageRef offset,
                         unsigned char, ThreadPool*)
{
    const int w = minOf(minOf(minOf(depth.size().x, gradients.size().x), minOf(residuals.size().x, mask.size().x)),
                        out.size().x);
    const int h = minOf(minOf(minOf(depth.size().y, gradients.size().y), minOf(residuals.size().y, mask.size().y)),
                        out.size().y);
    // Half the focal length is folded into one factor outside the loops; the per-pixel part of the
    // slope is the gradient sum times the inverse depth.
    const float halfFocal = focal * 0.5f;
    for (int y = 0; y < h; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Gradient* g = rowOf(gradients, y);
        const short* r = rowOf(residuals, y);
        const FlagPixel* m = rowOf(mask, y);
        short* o = rowOf(out, y);
        for (int x = 0; x < w; ++x) {
            // The jump goes to the last column of the block and the loop's own increment then
            // leaves it. This fits when the block is entered at its left edge, so offset.x must be
            // a multiple of 1 << shift. The skipped output keeps what the caller put there, so the
            // caller has to initialise it if those pixels are read later.
            if (inMaskedBlock(blockMask, shift, offset, x, y, key)) {
                x += (1 << shift) - 1;
                continue;
            }
            if (d[x] == 0 || m[x][1] == key || d[x] < kNearestUsableDepth) {
                o[x] = kNormalisedCap;
                continue;
            }
            const float i = 1.0f / static_cast<float>(d[x]);
            const float slope = static_cast<float>(std::abs(g[x][0]) + std::abs(g[x][1])) * i * halfFocal;
            // Both branches meet at 1, so the divisor bend + 1 has no step there. Squaring makes
            // gentle slopes weaken the residual less: a slope of 0.5 gives a divisor of 1.25
            // instead of 1.5.
            const float bend = slope < 1.0f ? slope * slope : slope;
            const float a = std::fabs(static_cast<float>(r[x]));
            float v;
            // Depth 1000, residual 40 and a flat gradient give 40 * 0.625 = 25 without damping.
            // With c = 500 the damping is 0.5, squared to 0.25, and the stored value is 6.25
            // truncated to 6. Depths up to c are not damped.
            if (c > 0) {
                const float damp = std::min(1.0f, i * static_cast<float>(c));
                v = damp * damp * a * (i * 625.0f) / (bend + 1.0f);
            } else {
                v = a * 625.0f * i / (bend + 1.0f);
            }
            o[x] = static_cast<short>(std::min(250.0f, v));
        }
    }
}

void depthScaledSerial(const SubImage<unsigned short>& depth, const SubImage<short>& residuals,
                       const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key, int c,
                       BlockMask blockMask, int shift, ImageRef offset, unsigned char, ThreadPool*)
{
    const int w = minOf(minOf(depth.size().x, residuals.size().x), minOf(mask.size().x, out.size().x));
    const int h = minOf(minOf(depth.size().y, residuals.size().y), minOf(mask.size().y, out.size().y));
    for (int y = 0; y < h; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const short* r = rowOf(residuals, y);
        const FlagPixel* m = rowOf(mask, y);
        short* o = rowOf(out, y);
        // Blocks skipped below are not written by the pixel loop, so the row receives the cap
        // beforehand. Without a block mask nothing is skipped and the loop writes each pixel of
        // the overlap itself. The slope-aware kernel has no such fill.
        if (blockMask != nullptr)
            std::fill(o, o + w, kScaledCap);
        for (int x = 0; x < w; ++x) {
            if (inMaskedBlock(blockMask, shift, offset, x, y, key)) {
                x += (1 << shift) - 1;
                continue;
            }
            if (d[x] < kNearestUsableDepth || m[x][1] == key) {
                o[x] = kScaledCap;
                continue;
            }
            const float i = 1.0f / static_cast<float>(d[x]);
            // Here the damping enters once, not squared. Depth 1000, c = 500 and residual 40 give
            // 0.5 * 40 * 0.51 = 10.2, stored as 10.
            const float v = std::min(1.0f, i * static_cast<float>(c)) * std::fabs(static_cast<float>(r[x])) *
                            (i * 510.0f);
            o[x] = static_cast<short>(std::min(255.0f, v));
        }
    }
}

// Maps pixels to cells numbered row by row. The cell sizes must be at least 1, which gridFor
// ensures, and columns and rows must be positive for the index to be valid.
struct CellGrid {
    int cellWidth;
    int cellHeight;
    int columns;
    int rows;
    int cellOf(int x, int y) const
    {
        // The integer division rounds the cell size down, so the last column and row need the
        // limit. For 10 pixels in 3 columns the cell width is 3, and x = 9 would land in column 3
        // but is held at column 2, which thus covers 4 pixels.
        return std::min(y / cellHeight, rows - 1) * columns + std::min(x / cellWidth, columns - 1);
    }
};

// Cells of at least one pixel, so that a grid finer than the image leaves
// its surplus cells empty rather than dividing by zero.
CellGrid gridFor(ImageRef imageSize, ImageRef gridSize)
{
    // The inner limit guards the division against an empty grid, the outer one against a cell size
    // of 0: 4 pixels over 10 columns give 4 / 10 = 0, raised to 1, and columns 4 to 9 receive no
    // pixel.
    return CellGrid{std::max(1, imageSize.x / std::max(1, gridSize.x)),
                    std::max(1, imageSize.y / std::max(1, gridSize.y)), gridSize.x, gridSize.y};
}

// Turns a row-by-row cell number back into a grid position, using the grid's own width. The width
// must not be 0.
int* cellData(BasicImage<int>& grid, int index)
{
    return &grid[ImageRef(index % grid.size().x, index / grid.size().x)];
}

} // namespace

void depthNormalisedResidual(const SubImage<unsigned short>& depth, const SubImage<short>& residual,
                             const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key,
                             unsigned char nParts, ThreadPool* pool)
{
    // The direct path returns before the size checks, so images of unequal size are accepted here
    // and handled over their overlap.
    if (!runsInParallel(nParts, pool))
        return depthNormalisedSerial(depth, residual, mask, out, key, 1, nullptr);
    using namespace alignment_residual_lines;
    // The checks compare neighbours in a chain, which is enough to establish that all the images
    // have one size.
    KERNEL_REQUIRE_SAME_SIZE(depth.size(), residual.size(), "Normalised residual with images of unequal sizes",
                             kNormalisedSizes);
    KERNEL_REQUIRE_SAME_SIZE(residual.size(), out.size(), "Normalised residual with images of unequal sizes",
                             kNormalisedSizes);
    KERNEL_REQUIRE_SAME_SIZE(out.size(), mask.size(), "Normalised residual with images of unequal sizes",
                             kNormalisedSizes);
    // Arguments follow the order of the serial kernel's parameters. The kernel ignores its last
    // two, so a stripe is not divided again.
    frame::runInStripes(&depthNormalisedSerial, nParts, *pool, frame::cut(depth), frame::cut(residual),
                        frame::cut(mask), frame::cut(out), key, frame::onePart, static_cast<ThreadPool*>(nullptr));
}

void viewpointChangeWeights(const SubImage<FlagPixel>& mask, const SubImage<unsigned short>& depth,
                            const SubImage<TooN::Vector<2, float>>& rays,
                            const SubImage<TooN::Vector<3, float>>& points, const TooN::SIM3<double>& pose,
                            unsigned char key, SubImage<float>& weights, unsigned char nParts, ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return viewpointSerial(mask, depth, rays, points, pose, key, weights, 1, nullptr);
    using namespace alignment_residual_lines;
    KERNEL_REQUIRE_SAME_SIZE(mask.size(), depth.size(), "Viewpoint weights with images of unequal sizes",
                             kViewpointSizes);
    KERNEL_REQUIRE_SAME_SIZE(depth.size(), rays.size(), "Viewpoint weights with images of unequal sizes",
                             kViewpointSizes);
    KERNEL_REQUIRE_SAME_SIZE(rays.size(), points.size(), "Viewpoint weights with images of unequal sizes",
                             kViewpointSizes);
    KERNEL_REQUIRE_SAME_SIZE(points.size(), weights.size(), "Viewpoint weights with images of unequal sizes",
                             kViewpointSizes);
    // The pose and key go to the stripes unchanged, while the images, including the weights
    // written, are cut.
    frame::runInStripes(&viewpointSerial, nParts, *pool, frame::cut(mask), frame::cut(depth), frame::cut(rays),
                        frame::cut(points), pose, key, frame::cut(weights), frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
}

void countOcclusions(const SubImage<short>& normalisedResidual, const SubImage<short>& residual,
                     const SubImage<unsigned short>& depth, const SubImage<FlagPixel>& mask,
                     const CountOcclusionsConfig& config, int& count, unsigned char nParts, ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return countOcclusionsSerial(normalisedResidual, residual, depth, mask, config, count, 1, nullptr);
    using namespace alignment_residual_lines;
    KERNEL_REQUIRE_SAME_SIZE(normalisedResidual.size(), residual.size(),
                             "Occlusion count with images of unequal sizes", kOcclusionSizes);
    KERNEL_REQUIRE_SAME_SIZE(residual.size(), mask.size(), "Occlusion count with images of unequal sizes",
                             kOcclusionSizes);
    KERNEL_REQUIRE_SAME_SIZE(mask.size(), depth.size(), "Occlusion count with images of unequal sizes",
                             kOcclusionSizes);
    // The limit matches the length of the partial array: a request for 40 parts runs as 16, and a
    // slot index stays within bounds.
    const int n = std::min<int>(nParts, kMaxOcclusionParts);
    // Starts at zero so that a slot no stripe has written adds nothing to the total.
    int partial[kMaxOcclusionParts] = {};
    // Each stripe is given its own slot, so stripes do not write to a shared count. The slots live
    // on this stack frame and are summed right after the call, which relies on all stripes having
    // finished when it returns. Weighted sums are rounded in the stripes: two stripes of 0.4 add
    // up to 0, where the direct path would round 0.8 to 1.
    frame::runInStripes(&countOcclusionsSerial, n, *pool, frame::cut(normalisedResidual), frame::cut(residual),
                        frame::cut(depth), frame::cut(mask), config,
                        frame::perStripe([&partial](int k) -> int& { return partial[k]; }), frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
    int total = 0;
    for (int k = 0; k < n; ++k)
        total += partial[k];
    count = total;
}

// Works in two passes: offsets first collects the sum of differences per cell, then the second
// loop replaces each sum by its mean. counts keeps the number of contributing pixels for the
// caller. Both grids are addressed by the same cell numbers, so they should have the same size.
void accumulateCellDepthOffsets(const SubImage<unsigned short>& depthA, const SubImage<unsigned short>& depthB,
                                const SubImage<FlagPixel>& mask, unsigned short invalid, unsigned char key,
                                BasicImage<int>& offsets, BasicImage<int>& counts)
{
    const int w = minOf(minOf(depthA.size().x, depthB.size().x), mask.size().x);
    const int h = minOf(minOf(depthA.size().y, depthB.size().y), mask.size().y);
    // Clearing comes before the early return, so empty images still leave zeroed grids and not
    // results of an earlier call.
    offsets.zero();
    counts.zero();
    if (w <= 0 || h <= 0 || offsets.size().x <= 0 || offsets.size().y <= 0)
        return;
    const CellGrid grid = gridFor(ImageRef(w, h), offsets.size());
    for (int y = 0; y < h; ++y) {
        const unsigned short* a = rowOf(depthA, y);
        const unsigned short* b = rowOf(depthB, y);
        const FlagPixel* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            // A pixel has to be usable in both depth images; one invalid reading would otherwise
            // enter the mean as a large false difference.
            if (m[x][1] == key || a[x] == invalid || b[x] == invalid)
                continue;
            const int cell = grid.cellOf(x, y);
            *cellData(offsets, cell) += static_cast<int>(b[x]) - static_cast<int>(a[x]);
            *cellData(counts, cell) += 1;
        }
    }
    // Cells without pixels skip the division and get 0, which makes a later subtraction leave
    // their pixels unchanged. Adding 0.5 and truncating takes 7 over 2 pixels to 4, but -7 over 2
    // pixels to -3, as the cast cuts toward zero.
    for (int cell = 0; cell < grid.columns * grid.rows; ++cell) {
        int* offset = cellData(offsets, cell);
        const int n = *cellData(counts, cell);
        *offset = n == 0 ? 0 : static_cast<int>(static_cast<float>(*offset) / static_cast<float>(n) + 0.5f);
    }
}

void subtractCellOffsets(const BasicImage<int>& offsets, short invalid, SubImage<short>& image)
{
    if (image.size().y <= 0 || image.size().x <= 0 || offsets.size().x <= 0 || offsets.size().y <= 0)
        return;
    // The cells are derived again from this image's size. They coincide with those of the
    // accumulation when the image is as large as the overlap used there.
    const CellGrid grid = gridFor(image.size(), offsets.size());
    for (int y = 0; y < image.size().y; ++y) {
        short* p = rowOf(image, y);
        for (int x = 0; x < image.size().x; ++x) {
            // Invalid pixels must keep their marker, since subtracting an offset would turn it
            // into an ordinary value.
            if (p[x] == invalid)
                continue;
            const int cell = grid.cellOf(x, y);
            const int offset = offsets[ImageRef(cell % grid.columns, cell / grid.columns)];
            // The bits are taken as unsigned 16-bit values, so the result wraps modulo 65536 and
            // an image holding unsigned depths in shorts comes out right. Depth 40000 is stored as
            // -25536; taking off 100 gives 39900, stored as -25636. A negative offset works too: 5
            // minus -3 becomes 5 - 65533 = -65528, which wraps to 8.
            p[x] = static_cast<short>(static_cast<std::uint16_t>(p[x]) - static_cast<std::uint16_t>(offset));
        }
    }
}

void weightedResidualLevel(const SubImage<unsigned short>& depth, const SubImage<Gradient>& gradients,
                           const SubImage<short>& residuals, const SubImage<FlagPixel>& mask, SubImage<short>& out,
                           unsigned char key, float focal, int c, const SubImage<unsigned char>* blockMask,
                           int shift, ImageRef offset, unsigned char nParts, ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return weightedLevelSerial(depth, gradients, residuals, mask, out, key, focal, c, blockMask, shift, offset,
                                   1, nullptr);
    using namespace alignment_residual_lines;
    // The block mask is left out of this check because it has one entry per block and not one per
    // pixel.
    for (ImageRef size : {gradients.size(), residuals.size(), mask.size(), out.size()})
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), size, "Slope-aware residual with images of unequal sizes",
                                 kWeightedLevelSizes);
    // The images are cut, but the block mask is passed whole. Rows within a stripe count from 0,
    // so the offset has to account for the stripe's position for the lookup to reach the right
    // block row.
    frame::runInStripes(&weightedLevelSerial, nParts, *pool, frame::cut(depth), frame::cut(gradients),
                        frame::cut(residuals), frame::cut(mask), frame::cut(out), key, focal, c, blockMask, shift,
                        frame::stripeOffset(offset), frame::onePart, static_cast<ThreadPool*>(nullptr));
}

void depthScaledResidual(const SubImage<unsigned short>& depth, const SubImage<short>& residuals,
                         const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key, int c,
                         const SubImage<unsigned char>* blockMask, int shift, ImageRef offset, unsigned char nParts,
                         ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return depthScaledSerial(depth, residuals, mask, out, key, c, blockMask, shift, offset, 1, nullptr);
    using namespace alignment_residual_lines;
    for (ImageRef size : {residuals.size(), mask.size(), out.size()})
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), size, "Depth-scaled residual with images of unequal sizes",
                                 kDepthScaledSizes);
    // The block mask is again shared whole and paired with a per-stripe offset. The kernel's fill
    // with the cap covers rows of its own output stripe, so it cannot overwrite what another
    // stripe has computed.
    frame::runInStripes(&depthScaledSerial, nParts, *pool, frame::cut(depth), frame::cut(residuals),
                        frame::cut(mask), frame::cut(out), key, c, blockMask, shift, frame::stripeOffset(offset),
                        frame::onePart, static_cast<ThreadPool*>(nullptr));
}

} // namespace CVD
