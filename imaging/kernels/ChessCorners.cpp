/*
 * Finds checkerboard corners in a grey image and lifts them to 3D points with a matching depth
 * image. The response image must be filled by computeChessResponse first; detectChessCorners then
 * takes its maxima as candidates and reuses the same image for its output marks. Each candidate is
 * turned into an affine guess, aligned with a synthetic checkerboard by a tracker whose cut-outs
 * are binarised, and put through appearance, depth and edge-line tests that stop at the first
 * failure. One VerificationContext serves all candidates of a call, so its buffers hold results of
 * the latest alignment. Survivors are refined on the grey image, given a depth and thinned of
 * duplicates. revalidateChessCornerDepths works separately, on an existing list and a depth image.
 */
#include "imaging/kernels/ChessCorners.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/BoxFilter.h"
#include "imaging/Histograms.h"
#include "imaging/ImageReductions.h"
#include "imaging/ImageRows.h"
#include "imaging/ImageUtilities.h"
#include "imaging/io/SparsePixelLists.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/PatchTransforms.h"
#include "imaging/kernels/PoseFloat.h"
#include "sensors/BasicCamera.h"

namespace CVD {

const ImageRef kChessRingOffsets[16] = {ImageRef(0, -5),  ImageRef(2, -5),  ImageRef(4, -4),  ImageRef(5, -2),
                                        ImageRef(5, 0),   ImageRef(5, 2),   ImageRef(4, 4),   ImageRef(2, 5),
                                        ImageRef(0, 5),   ImageRef(-2, 5),  ImageRef(-4, 4),  ImageRef(-5, 2),
                                        ImageRef(-5, 0),  ImageRef(-5, -2), ImageRef(-4, -4), ImageRef(-2, -5)};

namespace {

constexpr int kSide = 16;
// The orientation window reaches 8 pixels to each side of the candidate, so 9 pixels of margin
// keep it inside the image.
constexpr int kBorder = 9;
constexpr int kIterations = 5;
// Smaller depths, 0 included, count as unmeasured. Testing against this first also keeps the later
// divisions by a depth away from zero.
constexpr unsigned short kNearestDepth = 20;
// The score is the share of 256 template pixels that match, so 0.89 asks for at least 228 of them.
constexpr float kMinScore = 0.89f;
// From 241 matching pixels on, the slope and residual limits of the edge lines are waived; a line
// fit that failed outright still rejects.
constexpr float kLineScore = 0.94f;

// The bright level of a binarised cut-out: the brightest value the tracker
// still compares. At 255 every bright pixel would be left out of the
// alignment, only the dark ones would steer it, and against the blurred
// template the warp drifts into a shear instead of turning the pattern
// upright.
constexpr short kBinaryWhite = 254;

// A binarised cut-out pixel as the 0 / 255 pattern it stands for.
unsigned char patternValue(short v)
{
    return v > 0 ? 255 : 0;
}

// Takes a first guess from the float's bit pattern and improves it with one Newton step, so the
// result is approximate, within about 0.2 %. The argument must be positive; here it is the squared
// length of a ring offset, 25, 29 or 32.
float fastInverseSqrt(float a)
{
    const std::int32_t bits = std::bit_cast<std::int32_t>(a);
    const float g = std::bit_cast<float>(0x5F3759DF - (bits >> 1));
    return g * (1.5f - 0.5f * a * g * g);
}

// Halves move away from zero, so 2.5 gives 3 and -0.5 gives -1. The cast alone would truncate
// towards zero.
int roundAway(double v)
{
    return static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5);
}

bool inside(const SubImage<unsigned short>& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.size().x && y < image.size().y;
}

// The largest inverse-depth step between a pixel of the window (not on its
// border, with depth) and its four neighbours.
float largestInverseDepthStep(const SubImage<unsigned short>& depth, int x0, int y0, int x1, int y1)
{
    // The window is clipped to the image and the loops then leave out its rim, so the four
    // neighbours read below exist even at the image border. A window clipped to two pixels or
    // fewer across yields 0.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, depth.size().x - 1);
    y1 = std::min(y1, depth.size().y - 1);
    float largest = 0.0f;
    for (int y = y0 + 1; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x) {
            const unsigned short d = depth[ImageRef(x, y)];
            if (d < kNearestDepth)
                continue;
            // Steps are compared in 1000 / depth. Depths 1000 and 1010 differ by about 0.01; a
            // neighbour of 0 becomes 1000 / 0.1 = 10000, so a hole beside a measured pixel exceeds
            // the limits used here instead of dividing by zero.
            const float own = 1000.0f / d;
            for (const ImageRef n : {ImageRef(x + 1, y), ImageRef(x, y + 1), ImageRef(x - 1, y), ImageRef(x, y - 1)})
                largest = std::max(largest, std::fabs(own - 1000.0f / (depth[n] + 0.1f)));
        }
    return largest;
}

// The 16.16 bilinear sample of the smoothed pattern, as a signed 16-bit
// value.
int fixedBilinear(const SubImage<unsigned short>& image, float x, float y)
{
    // The high 16 bits are the pixel index and the low 16 the fraction. Coordinates must not be
    // negative, because only the upper index is clamped below.
    const std::int32_t X = kernels::roundHalfAway(x * 65536.0f), Y = kernels::roundHalfAway(y * 65536.0f);
    const int x0 = X >> 16, y0 = Y >> 16;
    const std::uint64_t fx = X & 0xFFFF, fy = Y & 0xFFFF;
    const auto at = [&image](int u, int v) -> std::uint64_t {
        return image[ImageRef(std::min(u, image.size().x - 1), std::min(v, image.size().y - 1))];
    };
    // The two weights multiply up to 2^32, which on top of a 16-bit sample needs about 48 bits;
    // hence the 64-bit operands.
    const std::uint64_t value = ((at(x0 + 1, y0) * fx + at(x0, y0) * (65536 - fx)) * (65536 - fy) +
                                 (at(x0 + 1, y0 + 1) * fx + at(x0, y0 + 1) * (65536 - fx)) * fy + 0x7FFF) >>
                                32;
    // Samples above 32767 come back negative. A caller that needs the full range masks with
    // 0xFFFF: 40000 returns as -25536 and the mask restores 40000.
    return static_cast<short>(value);
}

float gradientAt(const Image<EsmGradient>& G, int component, float x, float y)
{
    // The clamp keeps the truncated index at 14 or below, so index + 1 stays within the 16 x 16
    // gradient image.
    x = std::clamp(x, 0.01f, 14.99f);
    y = std::clamp(y, 0.01f, 14.99f);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fx = x - ix, fy = y - iy;
    const auto g = [&](int u, int v) { return static_cast<float>(G[ImageRef(u, v)][component]); };
    return (g(ix, iy) * (1 - fx) + g(ix + 1, iy) * fx) * (1 - fy) + (g(ix, iy + 1) * (1 - fx) + g(ix + 1, iy + 1) * fx) * fy;
}

struct LineFit {
    // Slope and offset are measured from the pattern's centre at 7.5, so 0 and 0 describe an edge
    // exactly through the middle. The rms is in grey levels away from 128.
    float slope = 0.0f;
    float offset = 0.0f;
    float rms = 0.0f;
    bool failed = false;
};

// Four Gauss-Newton steps of the line where the smoothed pattern crosses 128:
// across = slope t + offset + 7.5 along the pattern; `vertical` is the edge
// running top to bottom (across = column, gradient component 0).
LineFit fitEdgeLine(const Image<unsigned short>& P, const Image<EsmGradient>& G, bool vertical)
{
    LineFit fit;
    for (int iteration = 0; iteration < 4; ++iteration) {
        // A, B and C build the 2 x 2 normal matrix for slope and offset, b1 and b2 its right side.
        // E and N collect the weighted residual and feed only the rms, not the step.
        double A = 0, B = 0, C = 0, b1 = 0, b2 = 0, E = 0, N = 0;
        for (int along = 0; along < kSide; ++along) {
            const float t = along - 7.5f;
            const float across = fit.slope * t + fit.offset;
            // The crossing must stay within 5.5 pixels of the centre, that is between 2 and 13 in
            // the pattern. The break ends just this pass, but failed stays set, so the caller
            // rejects whatever the remaining passes compute.
            if (std::fabs(across) >= 5.5f) {
                fit.failed = true;
                break;
            }
            const float a = across + 7.5f;
            const float alongSample = along == 15 ? 14.98f : static_cast<float>(along);
            const int value = vertical ? fixedBilinear(P, a, alongSample) : fixedBilinear(P, alongSample, a);
            const double r = 128 - value;
            const float gFloat = vertical ? gradientAt(G, 0, a, static_cast<float>(along))
                                          : gradientAt(G, 1, static_cast<float>(along), a);
            // The gradient is truncated to an integer before the arithmetic shift, so -3.7 becomes
            // -3 and then -2.
            const double g = static_cast<int>(gFloat) >> 1;
            const double k = (along - 8) * 0.125;
            // The weight is 0 at position 8 and about 0.95 at position 0. Around the crossing of
            // the two edges the blurred pattern has no clear single edge, so residuals there
            // hardly count in the rms.
            const double w = 1.0 - 1.0 / (20.0 * k * k + 1.0);
            A += (t * g) * (t * g);
            B += (t * g) * g;
            C += g * g;
            b1 += (t * g) * r;
            b2 += g * r;
            E += w * r * r;
            N += w;
        }
        // The added 0.1 keeps the division finite when the gradients vanish along the line; both
        // steps are then 0.
        const double det = A * C - B * B + 0.1;
        fit.slope += static_cast<float>((C * b1 - B * b2) / det);
        fit.offset += static_cast<float>((A * b2 - B * b1) / det);
        // The residuals were sampled before the update above, so the returned rms belongs to the
        // line as it entered the last pass.
        fit.rms = N > 0 ? static_cast<float>(std::sqrt(E / N)) : 0.0f;
    }
    return fit;
}

// Box mean of a 16-bit pattern, summed in ints and scaled by the float
// 1 / n^2 with truncation, edges replicated.
void boxMeanU16(Image<unsigned short>& P, int window)
{
    // The sums of a window are formed in ints, since 25 samples of a 16-bit pattern can exceed 16
    // bits.
    Image<int> wide(P.size());
    for (int y = 0; y < P.size().y; ++y)
        for (int x = 0; x < P.size().x; ++x)
            wide[ImageRef(x, y)] = P[ImageRef(x, y)];
    boxFilter<int>(wide, static_cast<std::uint8_t>(window), true, true, nullptr);
    for (int y = 0; y < P.size().y; ++y)
        for (int x = 0; x < P.size().x; ++x)
            P[ImageRef(x, y)] = static_cast<unsigned short>(wide[ImageRef(x, y)]);
}

struct Verification {
    // The other fields are meaningful only when this is true; a late rejection can leave some of
    // them filled.
    bool accepted = false;
    TooN::Vector<2, float> pos = TooN::Zeros;
    float score = 0.0f;
    TooN::Vector<2, float> ray = TooN::Zeros;
    float depthAtPos = 0.0f;
};

// Everything built once per detector call and used for every candidate.
struct VerificationContext {
    ImageRef size;
    Image<unsigned char> grey8;
    // S is the sharp pattern that pixels are counted against, T the softened one that the tracker
    // aligns to.
    Image<unsigned char> S, T;
    EsmAffine tracker;
    // The tracker holds a pointer to this member, so the context has to stay in place while the
    // tracker is used; a copied context would still point at the original's filter.
    BinarizeCutoutFunctional binarize;
    float thrNear = 0.0f, thrFar = 0.0f;
    Image<unsigned char> closed{ImageRef(kSide, kSide)}, closing{ImageRef(kSide, kSide)};
    Image<unsigned short> pattern{ImageRef(kSide, kSide)};
    Image<EsmGradient> gradients{ImageRef(kSide, kSide)};
    SubImage<unsigned short> depth;
    const BasicCamera* camera = nullptr;
    bool depthCheck = true;
    // Must hold at least the 17 x 17 = 289 bytes that estimateCornerOrientation writes.
    unsigned char orientationScratch[64 * 64] = {};
};

// Aligns the template first, then tests from cheap pixel counts to line fits. Any return before
// the end hands back accepted = false.
Verification verifyChessCandidate(VerificationContext& ctx, ImageRef c)
{
    Verification result;
    const int W = ctx.size.x, H = ctx.size.y;
    if (!(c.x >= kBorder && c.x < W - kBorder && c.y >= kBorder && c.y < H - kBorder))
        return result;
    EsmMatrix A;
    unsigned ring = 0;
    if (!estimateCornerOrientation(ctx.grey8, c, ctx.orientationScratch, A, ring))
        return result;
    for (int i = 0; i < kIterations; ++i) {
        // The tracker's increment is applied on the template side, hence the multiplication from
        // the right. Dividing by A[2][2] then restores a bottom-right element of 1.
        A = A * ctx.tracker.iterate(A, 0, 99.9f);
        A = A / A[2][2];
        const double det = static_cast<double>(A[0][0]) * A[1][1] - static_cast<double>(A[0][1]) * A[1][0];
        const auto unit = static_cast<float>(std::sqrt(1.0 / det));
        // Scales the 2 x 2 part to determinant 1, so one template pixel keeps covering the area of
        // one image pixel and the pattern can't shrink into a single square or grow.
        A.slice<0, 0, 2, 2>() *= unit;
        const float len0 = std::hypot(A[0][0], A[1][0]), len1 = std::hypot(A[0][1], A[1][1]);
        // Gives both columns the geometric mean of their lengths. The two factors multiply to 1,
        // so the determinant stays 1 while unequal stretching is removed; rotation and shear
        // remain.
        const double g = std::sqrt(static_cast<double>(len0) * len1);
        for (int r = 0; r < 2; ++r) {
            A[r][0] = static_cast<float>(A[r][0] * (g / len0));
            A[r][1] = static_cast<float>(A[r][1] * (g / len1));
        }
    }
    // The cut-out and the variance read below are what the tracker's last iteration left, so they
    // have to be evaluated before another candidate is aligned.
    const Image<short>& K = ctx.tracker.warped;
    const float contrast = std::sqrt(ctx.binarize.lastVariance);
    int equal = 0;
    double weighted = 0.0, weights = 0.0;
    for (int r = 0; r < kSide; ++r)
        for (int col = 0; col < kSide; ++col) {
            // The cut-out holds 0 or 254 while S holds 0 or 255; without the mapping no bright
            // pixel would ever match.
            const int delta = patternValue(K[ImageRef(col, r)]) - ctx.S[ImageRef(col, r)];
            equal += delta == 0;
            const float ay = std::fabs((r + 0.5f - 8.0f) * 0.125f), ax = std::fabs((col + 0.5f - 8.0f) * 0.125f);
            const float lo = std::min(ax, ay), hi = std::max(ax, ay);
            const float root = std::sqrt(lo) * hi;
            // With ax and ay as distances from the centre, the weight is min * max^2, at least
            // 0.1. A corner pixel gets 0.9375^3 = 0.82, a pixel along an edge line the floor of
            // 0.1, so small misalignments of the edges cost little and wrong squares a lot.
            const double w = std::max(root * root, 0.1f);
            weights += w;
            if (delta != 0)
                weighted += w;
        }
    const float score = static_cast<float>(equal) / 256.0f;
    const TooN::Vector<2, float> pos = TooN::makeVector(A[0][2], A[1][2]);
    const float displacement = std::hypot(pos[0] - c.x, pos[1] - c.y);
    const float q = static_cast<float>(std::sqrt(weighted / weights));

    const int xi = roundAway(pos[0]), yi = roundAway(pos[1]);
    if (!(xi >= kBorder && xi < W - kBorder && yi >= kBorder && yi < H - kBorder))
        return result;
    const SubImage<unsigned short>& depth = ctx.depth;
    // Grey and depth images may differ in size. With pixel centres on integers, column 101 of 640
    // maps to 101.5 * 0.5 - 0.5 = 50.25 in a depth image 320 wide.
    const float xd = (pos[0] + 0.5f) * (static_cast<float>(depth.size().x) / W) - 0.5f;
    const float yd = (pos[1] + 0.5f) * (static_cast<float>(depth.size().y) / H) - 0.5f;
    const int xr = roundAway(xd), yr = roundAway(yd);
    // The second test ensures the right and lower neighbours that the bilinear depth sample reads
    // later.
    if (!inside(depth, xr, yr) || !inside(depth, xr + 1, yr + 1))
        return result;
    const unsigned short d0 = depth[ImageRef(xr, yr)];
    if (d0 < kNearestDepth)
        return result;
    // The contrast demanded rises with the mismatch q: 15 grey levels of standard deviation at q =
    // 0, 35 at 0.105 and 55 at the limit of 0.21.
    if (displacement >= 3.0f || score < kMinScore || q > 0.21f || contrast < 15.0f + 40.0f * (q / 0.21f))
        return result;
    if (ctx.depthCheck) {
        const float J = largestInverseDepthStep(depth, xr - 5, yr - 5, xr + 5, yr + 5);
        // A given distance step makes a smaller inverse-depth step the farther away it is, so
        // depths from 1700 on use the tighter limit. At a width of 640, a pixel at depth 1000
        // tolerates a neighbour about 25 away.
        if ((d0 >= 1700 && J > ctx.thrFar) || (d0 < 1700 && J > ctx.thrNear))
            return result;
    }
    for (int r = 0; r < kSide; ++r)
        for (int col = 0; col < kSide; ++col)
            ctx.closed[ImageRef(col, r)] = patternValue(K[ImageRef(col, r)]);
    // Growing the bright value and then shrinking it closes small dark gaps, so specks don't bend
    // the edge lines. The two buffers alternate because the erosion can't work in place.
    dilateValueCross(ctx.closed, ctx.closing, 255);
    erodeValueCross(ctx.closing, ctx.closed, 255);
    for (int r = 0; r < kSide; ++r)
        for (int col = 0; col < kSide; ++col)
            ctx.pattern[ImageRef(col, r)] = ctx.closed[ImageRef(col, r)];
    // Measured on the cut-out before closing. The limit is an average over 256 pixels, so 13
    // off-axis pixels at the minimum weight of 0.2 already exceed it (2.6 / 256).
    if (offAxisEdgeMeasure(K) > 0.01f)
        return result;
    // The three boxes together spread an edge over 11 pixels, which gives the line fit a ramp
    // through 128 and a gradient to follow even when it starts off the edge.
    for (int window : {3, 5, 5})
        boxMeanU16(ctx.pattern, window);
    computeCentralDepthDifferences(ctx.pattern, ctx.gradients);
    const LineFit first = fitEdgeLine(ctx.pattern, ctx.gradients, true);
    const LineFit second = fitEdgeLine(ctx.pattern, ctx.gradients, false);
    if (first.failed || second.failed)
        return result;
    // Applied to scores of 228 to 240 matching pixels: a weaker match must make up for it with
    // edges that are nearly straight and upright.
    if (score < kLineScore &&
        (std::max(std::fabs(first.slope), std::fabs(second.slope)) > 0.9f || std::max(first.rms, second.rms) > 17.0f ||
         first.rms + second.rms > 32.0f))
        return result;
    result.ray = ctx.camera->unprojectForSize(pos, ctx.size);
    result.depthAtPos = interpolateBilinearU16(depth, xd, yd);
    // A hole or a depth edge among the four blended pixels pulls the sample away from the nearest
    // pixel. With d0 = 1000 roughly 985 to 1015 passes.
    if (std::fabs(result.depthAtPos / d0 - 1.0f) > 0.015f)
        return result;
    result.accepted = true;
    result.pos = pos;
    result.score = score;
    return result;
}

} // namespace

void computeChessResponse(const SubImage<unsigned short>& grey, unsigned short key, SubImage<int>& response)
{
    // Clearing first matters because the loops skip the border, pixels touching the key and images
    // of 16 rows or fewer.
    response.zero();
    const int W = std::min(grey.size().x, response.size().x), H = std::min(grey.size().y, response.size().y);
    if (H - 8 <= 8)
        return;
    for (int y = 5; y <= H - 12; ++y)
        for (int x = 8; x <= W - 9; ++x) {
            int I[16];
            bool keyed = false;
            for (int n = 0; n < 16; ++n) {
                I[n] = grey[ImageRef(x, y) + kChessRingOffsets[n]];
                keyed |= I[n] == key;
            }
            const int left = grey[ImageRef(x - 1, y)], centre = grey[ImageRef(x, y)], right = grey[ImageRef(x + 1, y)];
            if (keyed || left == key || centre == key || right == key)
                continue;
            int sr = 0, dr = 0, ring = 0;
            for (int n = 0; n < 4; ++n) {
                // At a corner opposite samples agree and those a quarter turn away differ, which
                // raises sr; a straight edge makes opposite samples differ, which raises dr. With
                // squares of 100 and 0 an ideal corner gives sr = 800, dr = 0, an ideal edge sr =
                // 0, dr = 800.
                sr += std::abs(I[n] + I[n + 8] - I[n + 4] - I[n + 12]);
                dr += std::abs(I[n] - I[n + 8]) + std::abs(I[n + 4] - I[n + 12]);
            }
            for (int n = 0; n < 16; ++n)
                ring += I[n];
            // The factor 16 / 3 brings three centre samples to the scale of 16 ring samples. In
            // the ideal corner above both sums are 800; a blob or thin line makes them differ and
            // lowers the response.
            const int local = kernels::roundHalfAway(static_cast<float>(left + centre + right) * 5.3333335f);
            response[ImageRef(x, y)] = sr - dr - std::abs(ring - local);
        }
}

void selectChessCandidates(const SubImage<unsigned short>& grey, const SubImage<int>& response,
                           std::vector<ImageRef>& scratchPoints, std::vector<int>& scratchValues,
                           std::vector<ImageRef>& candidates)
{
    const int W = std::min(grey.size().x, response.size().x), H = std::min(grey.size().y, response.size().y);
    scratchPoints.clear();
    scratchValues.clear();
    // Only a capacity hint; the lists grow past it when more pixels respond.
    const std::size_t room = static_cast<std::size_t>(std::max(0, ((W / 2) * (H / 2)) / 100));
    scratchPoints.reserve(room);
    scratchValues.reserve(room);
    int maxResponse = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int v = response[ImageRef(x, y)];
            if (v >= 1) {
                scratchPoints.emplace_back(x, y);
                scratchValues.push_back(v);
                maxResponse = std::max(maxResponse, v);
            }
        }
    std::vector<ImageRef> kept;
    suppressNonMaxima(scratchPoints, scratchValues, kept);
    candidates.clear();
    if (maxResponse < 1)
        return;
    // The limit is relative to the strongest response, so one very strong corner raises it for the
    // whole image: with a maximum of 4000, a candidate of 400 is dropped.
    for (const ImageRef& p : kept)
        if (static_cast<float>(response[p]) / static_cast<float>(maxResponse) > 0.1f)
            candidates.push_back(p);
}

void buildCheckerTemplate(Image<unsigned char>& S, Image<unsigned char>& T)
{
    S.resize(ImageRef(kSide, kSide));
    T.resize(ImageRef(kSide, kSide));
    fillChequerQuadrants(S, 255, 0);
    Image<int> B(ImageRef(kSide, kSide));
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            B[ImageRef(c, r)] = S[ImageRef(c, r)];
    for (int pass = 0; pass < 3; ++pass)
        boxFilter<int>(B, 3, true, true, nullptr);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const float ar = 1.0f - std::fabs((r + 0.5f) * 0.0625f - 0.5f);
            const float ac = 1.0f - std::fabs((c + 0.5f) * 0.0625f - 0.5f);
            // The share of the blurred image is about 0.004 at the four centre pixels and 0.52 at
            // the outermost ones, so the crossing stays sharp while the rim tolerates a poor first
            // orientation.
            const float u0 = 1.0f - ar * ac;
            const float u = u0 * u0;
            T[ImageRef(c, r)] = static_cast<unsigned char>((1.0f - u) * static_cast<float>(S[ImageRef(c, r)]) +
                                                           u * static_cast<float>(B[ImageRef(c, r)]));
        }
}

bool estimateCornerOrientation(const BasicImage<unsigned char>& grey8, const ImageRef& candidate,
                               unsigned char* scratch, EsmMatrix& A, unsigned& ringIndex)
{
    const int x = candidate.x, y = candidate.y;
    if (!(x > 8 && x < grey8.size().x - 8 && y > 8 && y < grey8.size().y - 8))
        return false;
    constexpr int kWindow = 17;
    for (int r = 0; r < kWindow; ++r)
        for (int c = 0; c < kWindow; ++c)
            scratch[r * kWindow + c] = grey8[ImageRef(x - 8 + c, y - 8 + r)];
    int cdf[256] = {};
    for (int i = 0; i < kWindow * kWindow; ++i)
        ++cdf[scratch[i]];
    for (int v = 1; v < 256; ++v)
        cdf[v] += cdf[v - 1];
    const int total = cdf[255];
    int cmin = 0;
    // Finds the count of the darkest value present, which the equalisation maps to 0.
    for (int v = 0; v < 256 && cmin == 0; ++v)
        cmin = cdf[v];
    // A window of one single value would divide by zero. It is left as it is, and since its
    // samples don't differ, no flag rises and the function returns false.
    if (total != cmin) {
        const float factor = 255.0f / static_cast<float>(total - cmin);
        // Equalising makes the fixed step of 128 below independent of contrast: 145 pixels at 50
        // and 144 at 90 become 0 and 255.
        for (int i = 0; i < kWindow * kWindow; ++i)
            scratch[i] = static_cast<unsigned char>(
                std::min(255.0f, static_cast<float>(cdf[scratch[i]] - cmin) * factor + 0.5f));
    }
    const auto E = [scratch](ImageRef offset) { return int(scratch[(8 + offset.y) * kWindow + 8 + offset.x]); };
    bool flag[16];
    // Set where a sample is clearly brighter than the one a quarter turn further, as it is along a
    // bright square.
    for (int k = 0; k < 16; ++k)
        flag[k] = E(kChessRingOffsets[k]) - E(kChessRingOffsets[(k + 4) % 16]) > 128;
    int found = -1;
    // Looks for the start of a run of flags; the index k + 15 is the previous sample around the
    // circle, so a run crossing sample 0 is not cut there. With flags 3 to 6 set, 3 is found.
    for (int k = 0; k < 16 && found < 0; ++k)
        if (flag[k] && !flag[(k + 15) % 16])
            found = k;
    if (found < 0)
        return false;
    ringIndex = static_cast<unsigned>(found);
    const float dx0 = static_cast<float>(kChessRingOffsets[found].x);
    const float dy0 = static_cast<float>(kChessRingOffsets[found].y);
    const float inverse = fastInverseSqrt(dx0 * dx0 + dy0 * dy0);
    const float dx = dx0 * inverse, dy = dy0 * inverse;
    // The approximate inverse root leaves the columns slightly off unit length; the rescaling
    // after each tracker iteration corrects that.
    const EsmMatrix M = TooN::Data(dx, -dy, static_cast<float>(x), dy, dx, static_cast<float>(y), 0.0f, 0.0f, 1.0f);
    constexpr float c = 0.70710677f;
    const EsmMatrix R = TooN::Data(c, c, 0.0f, -c, c, 0.0f, 0.0f, 0.0f, 1.0f);
    A = M * R;
    return true;
}

void BinarizeCutoutFunctional::operator()(Image<short>& cutOut)
{
    // The cut-out holds 0 .. 255 and the tracker's non-negative outside
    // marks; read as 16-bit values those count in the top bin.
    const SubImage<unsigned short> asUnsigned(reinterpret_cast<unsigned short*>(cutOut.data()), cutOut.size(),
                                              cutOut.stride());
    std::int32_t bins[kHistogramBins];
    histogram<unsigned short>(asUnsigned, bins);
    lastVariance = histogramMeanVariance(bins, nullptr, false);
    // The threshold is cut to a whole grey level, and a pixel equal to it turns dark.
    const auto threshold = static_cast<unsigned char>(histogramMean(bins));
    for (int y = 0; y < cutOut.size().y; ++y) {
        short* row = rowOf(cutOut, y);
        for (int x = 0; x < cutOut.size().x; ++x)
            row[x] = row[x] > threshold ? kBinaryWhite : 0;
    }
}

float offAxisEdgeMeasure(const SubImage<short>& cutOut)
{
    const int w = cutOut.size().x, h = cutOut.size().y;
    double sum = 0.0;
    for (int i = 1; i <= h - 2; ++i)
        for (int j = 1; j <= w - 2; ++j) {
            const double gx = cutOut[ImageRef(j + 1, i)] - cutOut[ImageRef(j - 1, i)];
            const double gy = cutOut[ImageRef(j, i + 1)] - cutOut[ImageRef(j, i - 1)];
            const double g2 = gx * gx + gy * gy;
            if (g2 < 0.01)
                continue;
            // Where the two edges cross, both gradient components are non-zero even in a perfectly
            // upright pattern, so the four centre pixels are left out.
            if ((j == w / 2 - 1 || j == w / 2) && (i == h / 2 - 1 || i == h / 2))
                continue;
            const double u = std::fabs((j + 0.5) / w - 0.5) * 2, v = std::fabs((i + 0.5) / h - 0.5) * 2;
            // On two-level input this ratio is 0 when one component vanishes and 0.5 when both are
            // present, so the small limit simply asks for both.
            if (std::fabs(gx) * std::fabs(gy) / g2 > 0.0001)
                sum += std::max(std::min(u, v), 0.2);
        }
    return static_cast<float>(sum / (w * h));
}

void erodeValueCross(const Image<unsigned char>& src, Image<unsigned char>& dst, unsigned char value)
{
    const int w = std::min(src.size().x, dst.size().x), h = std::min(src.size().y, dst.size().y);
    // The whole destination is filled before the source is read, so src and dst must be different
    // images. Positions beyond the border don't count as differing, so bright squares keep their
    // outer rim.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst[ImageRef(x, y)] = value;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (src[ImageRef(x, y)] == value)
                continue;
            for (const ImageRef n : {ImageRef(x, y), ImageRef(x + 1, y), ImageRef(x - 1, y), ImageRef(x, y + 1),
                                     ImageRef(x, y - 1)})
                if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h)
                    dst[n] = 0;
        }
}

float interpolateBilinearU16(const SubImage<unsigned short>& image, float x, float y)
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fx = x - ix, fy = y - iy;
    const auto p = [&image](int u, int v) { return static_cast<float>(image[ImageRef(u, v)]); };
    return (p(ix, iy) * (1 - fx) + p(ix + 1, iy) * fx) * (1 - fy) + (p(ix, iy + 1) * (1 - fx) + p(ix + 1, iy + 1) * fx) * fy;
}

bool refineSaddlePoint(const SubImage<unsigned char>& window, float& outX, float& outY, float* outRms)
{
    const int w = window.size().x, h = window.size().y;
    double sxx = 0, sxy = 0, syy = 0, bx = 0, by = 0;
    // Runs the same pixel selection for the fit and for the optional error, so both cover the same
    // pixels.
    const auto visit = [&](auto&& use) {
        for (int i = 1; i <= h - 2; ++i)
            for (int j = 1; j <= w - 2; ++j) {
                const double gx = window[ImageRef(j + 1, i)] - window[ImageRef(j - 1, i)];
                const double gy = window[ImageRef(j, i + 1)] - window[ImageRef(j, i - 1)];
                const double g2 = gx * gx + gy * gy;
                // The small constant avoids 0 / 0 on flat pixels; these also have zero weight g2.
                const double norm = std::sqrt(g2 + 0.00001);
                const double nx = gx / norm, ny = gy / norm;
                const double px = (j + 0.5) / w - 0.5, py = (i + 0.5) / h - 0.5;
                // The signed distance from the window's centre to the edge line through this
                // pixel, in window widths. Lines passing more than 0.2 away, 2.2 pixels in an 11 x
                // 11 window, belong to other structure and are skipped.
                const double m = nx * px + ny * py;
                if (std::fabs(m) > 0.2)
                    continue;
                use(g2, nx, ny, m);
            }
    };
    visit([&](double g2, double nx, double ny, double m) {
        sxx += g2 * nx * nx;
        sxy += g2 * nx * ny;
        syy += g2 * ny * ny;
        bx += g2 * m * nx;
        by += g2 * m * ny;
    });
    const double det = sxx * syy - sxy * sxy;
    // If all gradients point along x, syy and sxy are 0 and the position along the edge is
    // undetermined. The second test also catches NaN.
    if (!(det != 0.0) || !std::isfinite(det))
        return false;
    const double qx = (bx * syy - by * sxy) / det, qy = (by * sxx - bx * sxy) / det;
    // Back from centred, normalised units to pixels: with w = 11, qx = 0 gives 5, the middle
    // pixel.
    outX = static_cast<float>((qx + 0.5) * w - 0.5);
    outY = static_cast<float>((qy + 0.5) * h - 0.5);
    if (outRms != nullptr) {
        double errors = 0, weights = 0;
        visit([&](double g2, double nx, double ny, double m) {
            const double e = nx * qx + ny * qy - m;
            errors += g2 * e * e;
            weights += g2;
        });
        *outRms = weights > 0 ? static_cast<float>(std::sqrt(errors / weights)) : 0.0f;
    }
    return true;
}

void detectChessCorners(const SubImage<unsigned short>& grey, const SubImage<unsigned short>& depth,
                        const BasicCamera& camera, unsigned short key, bool depthCheck, SubImage<int>& response,
                        std::vector<ImageRef>& scratchPoints, std::vector<int>& scratchValues,
                        std::vector<ChessCorner>& corners)
{
    const ImageRef size(std::min(grey.size().x, response.size().x), std::min(grey.size().y, response.size().y));
    std::vector<ImageRef> candidates;
    // The candidates have to be taken before response is cleared below, because the same image
    // carries the input and the result.
    selectChessCandidates(grey, response, scratchPoints, scratchValues, candidates);
    corners.clear();
    response.zero();
    if (candidates.empty() || size.x <= 0 || size.y <= 0)
        return;

    VerificationContext ctx;
    ctx.size = size;
    buildCheckerTemplate(ctx.S, ctx.T);
    ctx.grey8 = Image<unsigned char>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned short v = grey[ImageRef(x, y)];
            // Key pixels turn black; of the others only the low byte is kept, so grey values are
            // expected in 0 .. 255.
            ctx.grey8[ImageRef(x, y)] = v == key ? 0 : static_cast<unsigned char>(v & 0xFF);
        }
    ctx.tracker.current8 = ctx.grey8;
    ctx.tracker.setTemplate(ctx.T);
    ctx.tracker.preFilter = &ctx.binarize;
    // Neighbouring pixels of a wider image lie closer together on the surface, so the tolerated
    // step shrinks: at a width of 1280 it is 0.0125.
    ctx.thrNear = (640.0f / size.x) * 0.025f;
    ctx.thrFar = (640.0f / size.x) * 0.017f;
    ctx.depth = depth;
    ctx.camera = &camera;
    ctx.depthCheck = depthCheck;

    corners.reserve(candidates.size());
    for (const ImageRef& c : candidates) {
        const Verification v = verifyChessCandidate(ctx, c);
        if (!v.accepted)
            continue;
        // The mark sits at the original candidate pixel, not at the refined corner, and stays even
        // if the corner is later removed as a duplicate.
        response[c] = static_cast<int>(v.score * 100.0f + 0.5f);
        const ImageRef centre(roundAway(v.pos[0]), roundAway(v.pos[1]));
        ImageRef origin(centre.x - 5, centre.y - 5), extent(11, 11);
        for (int axis = 0; axis < 2; ++axis) {
            int& o = axis == 0 ? origin.x : origin.y;
            int& e = axis == 0 ? extent.x : extent.y;
            if (o < 0) {
                e += o;
                o = 0;
            }
            e = std::min(e, (axis == 0 ? size.x : size.y) - o);
        }
        // A window without a usable saddle keeps the rounded position.
        float sx = static_cast<float>(centre.x - origin.x), sy = static_cast<float>(centre.y - origin.y);
        refineSaddlePoint(ctx.grey8.sub_image(origin, extent), sx, sy, nullptr);
        const float x = origin.x + sx, y = origin.y + sy;
        // The tracker's position is the template's centre pixel, half a
        // template pixel off the corner; the point is lifted at the refined
        // corner instead, with the depth sampled there.
        const TooN::Vector<2, float> ray = camera.unprojectForSize(TooN::makeVector(x, y), size);
        const float xd = (x + 0.5f) * (static_cast<float>(depth.size().x) / size.x) - 0.5f;
        const float yd = (y + 0.5f) * (static_cast<float>(depth.size().y) / size.y) - 0.5f;
        // The bilinear sample needs a right and a lower neighbour; where the refined corner has
        // none, the depth from the verification is used.
        const float d = xd >= 0.0f && yd >= 0.0f && xd < depth.size().x - 1 && yd < depth.size().y - 1
                            ? interpolateBilinearU16(depth, xd, yd)
                            : v.depthAtPos;
        // The ray is taken at unit depth, so its two components times d give X and Y, and d itself
        // is Z.
        corners.emplace_back(x, y, v.score, ray[0] * d, ray[1] * d, d, 0);
    }

    removeDuplicateChessCorners(corners, size.x);
}

void removeDuplicateChessCorners(std::vector<ChessCorner>& corners, int imageWidth)
{
    const float radius = static_cast<float>(imageWidth) / 640.0f * 6.0f;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // A corner already marked does not remove others. At a width of 640, corners at x = 0, 5
        // and 10 in one row leave 0 and 10: the middle one goes, and the last is judged against
        // the first only.
        if (corners[i].mark != 0)
            continue;
        for (std::size_t j = i + 1; j < corners.size(); ++j)
            if (std::hypot(corners[j].x - corners[i].x, corners[j].y - corners[i].y) < radius)
                corners[j].mark = 1;
    }
    std::erase_if(corners, [](const ChessCorner& corner) { return corner.mark != 0; });
}

void revalidateChessCornerDepths(std::vector<ChessCorner>& corners, const SubImage<unsigned short>& depth,
                                 const BasicCamera& camera)
{
    // The corner positions are used directly as depth pixels, so they must already be in the depth
    // image's resolution.
    const int Dw = depth.size().x, Dh = depth.size().y;
    // A margin of 3 pixels at a depth width of 320 and 6 at 640.
    const int b = static_cast<int>(static_cast<float>(Dw) / 320.0f * 3.0f + 0.5f);
    std::vector<ChessCorner> kept;
    kept.reserve(corners.size());
    for (const ChessCorner& corner : corners) {
        const int xi = roundAway(corner.x), yi = roundAway(corner.y);
        if (!(xi >= b && xi < Dw - b && yi >= b && yi < Dh - b))
            continue;
        const unsigned short d0 = depth[ImageRef(xi, yi)];
        if (d0 < kNearestDepth)
            continue;
        if (largestInverseDepthStep(depth, xi - 4, yi - 4, xi + 4, yi + 4) > 0.012f)
            continue;
        const TooN::Vector<2, float> ray = camera.unprojectForSize(TooN::makeVector(corner.x, corner.y), depth.size());
        // The mask undoes the signed 16-bit return, so depths above 32767 keep their value.
        const float dz = static_cast<float>(fixedBilinear(depth, corner.x, corner.y) & 0xFFFF);
        if (std::fabs(dz / d0 - 1.0f) > 0.015f)
            continue;
        // Copying first preserves the score, ids and links; only the 3D point is replaced, and the
        // list keeps its order.
        ChessCorner updated = corner;
        updated.X = ray[0] * dz;
        updated.Y = ray[1] * dz;
        updated.Z = dz;
        kept.push_back(updated);
    }
    corners = std::move(kept);
}

} // namespace CVD
