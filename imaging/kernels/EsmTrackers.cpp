/*
 * Estimates the small warp that brings a current image into line with a template, one step per
 * call of iterate. A step resamples the current image on the template grid, forms residuals and
 * averaged gradients, marks unusable pixels and leaves it to the subclass's solveIncrement to sum
 * and solve the normal equations. A template has to be set first, because that sizes the working
 * images, including the subclass's own. Samples of 255 and up, among them the markers 10000 and
 * 20000, drop out of the sums, so invalid data needs no separate mask.
 */
#include "imaging/kernels/EsmTrackers.h"

#include <TooN/Cholesky.h>
#include <TooN/helpers.h>
#include <TooN/se2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"

namespace CVD {

namespace {

// The test is strict: with 100 pixels, 80 rejected ones still lead to a solve and 81 do not.
constexpr float kMaxRejectedShare = 0.8f;
// Accepted residuals are below 256 in size, so their squares reach at most 65025 and stay under
// this bound.
constexpr std::int64_t kSquaredResidualBound = 9999999;

// Converts to 16.16 fixed point, rounding halves away from zero: 1.5 becomes 98304. The upper 16
// bits are then the pixel index and the lower 16 the interpolation weight.
std::int32_t toFixed(float value)
{
    const float scaled = value * 65536.0f;
    return static_cast<std::int32_t>(value > 0.0f ? scaled + 0.5f : scaled - 0.5f);
}

// Fixed-point position of the last column or row, used as an exclusive limit. An extent of 0 gives
// -65536, so an empty image rejects every sample.
std::int32_t fixedLimit(int extent)
{
    const float scaled = static_cast<float>(extent - 1) * 65536.0f;
    return static_cast<std::int32_t>(extent - 1 >= 0 ? scaled + 0.5f : scaled - 0.5f);
}

// Keeps the low 16 bits of the difference, so a result outside the range of short wraps: 40000
// becomes -25536.
short wrapDifference(int a, int b)
{
    return static_cast<short>(static_cast<std::uint16_t>(a - b));
}

// Central differences without halving; border columns and rows copy their
// inner neighbours.
template <typename Read>
void centralGradients(ImageRef size, Read read, Image<EsmGradient>& out)
{
    const int w = size.x, h = size.y;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Clamping the centre keeps both reads inside: in a row of 5, column 0 uses centre 1
            // and so reads columns 2 and 0. An extent below 3 has no inner pixel, and that
            // component becomes 0.
            const int cc = w < 3 ? -1 : std::min(std::max(c, 1), w - 2);
            const int rr = h < 3 ? -1 : std::min(std::max(r, 1), h - 2);
            out[ImageRef(c, r)] = TooN::makeVector<short>(
                cc < 0 ? 0 : wrapDifference(read(cc + 1, r), read(cc - 1, r)),
                rr < 0 ? 0 : wrapDifference(read(c, rr + 1), read(c, rr - 1)));
        }
}

EsmMatrix identityMatrix()
{
    return TooN::Identity;
}

} // namespace

EsmTransform::~EsmTransform() = default;

void EsmTransform::resizeBuffers(ImageRef size)
{
    warped.resize(size);
    warpedCopy.resize(size);
    error.resize(size);
    warpedGradients.resize(size);
    mTemplateSize = size;
}

// Reallocates only when the size changes. The call to resizeBuffers is virtual, so a subclass's
// per-pixel lever images follow the template size too. An empty template leaves mHasTemplate
// false, which makes iterate return the identity.
void EsmTransform::prepareTemplate(ImageRef size)
{
    if (size != mTemplateSize || warped.size() != size)
        resizeBuffers(size);
    mHasTemplate = size.x > 0 && size.y > 0;
}

void EsmTransform::setTemplate(const SubImage<unsigned char>& templateImage)
{
    prepareTemplate(templateImage.size());
    mTemplate8View = templateImage;
    // The pointer also selects the template type: templateValue reads the 8-bit view while it is
    // set and the 16-bit copy when it is null.
    mTemplate8 = &mTemplate8View;
    // Allocates a new image instead of writing into the old one, which may still be shared with
    // the caller of setTemplateWithGradients.
    templateGradients = Image<EsmGradient>(templateImage.size());
    centralGradients(templateImage.size(), [&](int c, int r) { return int(templateImage[ImageRef(c, r)]); },
                     templateGradients);
}

void EsmTransform::setTemplateWithGradients(const SubImage<unsigned char>& templateImage,
                                            const Image<EsmGradient>& gradients)
{
    if (gradients.size() != templateImage.size())
        return setTemplate(templateImage);
    prepareTemplate(templateImage.size());
    mTemplate8View = templateImage;
    mTemplate8 = &mTemplate8View;
    templateGradients = gradients;
}

void EsmTransform::setTemplate16(const Image<unsigned short>& templateImage)
{
    prepareTemplate(templateImage.size());
    mTemplate16 = Image<unsigned short>(templateImage.size());
    for (int r = 0; r < templateImage.size().y; ++r)
        for (int c = 0; c < templateImage.size().x; ++c) {
            const unsigned short v = templateImage[ImageRef(c, r)];
            // Either value is too large for the t < 255 test in iterate, so the pixel is rejected;
            // the smaller one also fits a short.
            mTemplate16[ImageRef(c, r)] = v == 65535 ? kInvalidTemplate : v;
        }
    mTemplate8 = nullptr;
    templateGradients = Image<EsmGradient>(templateImage.size());
    centralGradients(templateImage.size(), [&](int c, int r) { return int(mTemplate16[ImageRef(c, r)]); },
                     templateGradients);
}

// Once a non-empty image is set here, warpCurrent reads it in preference to current8; passing an
// empty image switches back to current8. A source value of 20000 is treated like an invalid pixel.
void EsmTransform::setCurrent16(const Image<unsigned short>& current)
{
    mCurrent16 = Image<unsigned short>(current.size());
    for (int r = 0; r < current.size().y; ++r)
        for (int c = 0; c < current.size().x; ++c) {
            const unsigned short v = current[ImageRef(c, r)];
            mCurrent16[ImageRef(c, r)] = v == 65535 ? static_cast<unsigned short>(kOutside) : v;
        }
}

unsigned EsmTransform::templateValue(int c, int r) const
{
    return mTemplate8 != nullptr ? (*mTemplate8)[ImageRef(c, r)] : mTemplate16[ImageRef(c, r)];
}

// Clears the result of the previous step, so an owner that adds the increment after each step does
// not apply a stale one.
void EsmTransform::noIncrement()
{
    brightnessIncrement = 0;
}

// Fills warped by looking up each template pixel, taken relative to the template centre, in the
// current image through H, with bilinear interpolation.
void EsmTransform::warpCurrent(const EsmMatrix& H)
{
    const bool wide = mCurrent16.size().x > 0 && mCurrent16.size().y > 0;
    const ImageRef currentSize = wide ? mCurrent16.size() : current8.size();
    const std::int32_t maxX = fixedLimit(currentSize.x), maxY = fixedLimit(currentSize.y);
    TooN::Matrix<3, 3, double> Hn;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Hn[i][j] = static_cast<double>(H[i][j]) / static_cast<double>(H[2][2]);
    // Without a noticeable perspective part the division per pixel can be skipped. This path needs
    // the entries normalised by H[2][2]; in the other one the common scale cancels in u / w and v
    // / w.
    const bool affine = std::sqrt(Hn[2][0] * Hn[2][0] + Hn[2][1] * Hn[2][1]) < 1e-5;
    float a[6];
    for (int k = 0; k < 6; ++k)
        a[k] = static_cast<float>(Hn[k / 3][k % 3]);
    // Integer halves, so a width of 5 has its centre at column 2. The solvers use the same centre
    // for their levers, and the increment M only composes with H if they agree.
    const int cx = mTemplateSize.x / 2, cy = mTemplateSize.y / 2;
    const auto pixel = [&](int x, int y) -> std::uint64_t {
        return wide ? mCurrent16[ImageRef(x, y)] : current8[ImageRef(x, y)];
    };
    for (int r = 0; r < mTemplateSize.y; ++r) {
        for (int c = 0; c < mTemplateSize.x; ++c) {
            const auto x = static_cast<float>(c - cx), y = static_cast<float>(r - cy);
            float xs, ys;
            if (affine) {
                xs = a[0] * x + a[1] * y + a[2];
                ys = a[3] * x + a[4] * y + a[5];
            } else {
                const float u = H[0][0] * x + H[0][1] * y + H[0][2];
                const float v = H[1][0] * x + H[1][1] * y + H[1][2];
                const float w = H[2][0] * x + H[2][1] * y + H[2][2];
                xs = u / w;
                ys = v / w;
            }
            const std::int32_t X = toFixed(xs), Y = toFixed(ys);
            short& out = warped[ImageRef(c, r)];
            // The limits are exclusive because the interpolation also reads column ix + 1 and row
            // iy + 1. In an image 640 wide, x = 639 is rejected even though that column exists.
            if (X < 0 || Y < 0 || X >= maxX || Y >= maxY) {
                out = kOutside;
                continue;
            }
            const int ix = X >> 16, iy = Y >> 16;
            const std::uint64_t fx = X & 65535, fy = Y & 65535;
            const std::uint64_t p00 = pixel(ix, iy), p01 = pixel(ix + 1, iy);
            const std::uint64_t p10 = pixel(ix, iy + 1), p11 = pixel(ix + 1, iy + 1);
            // Checked before blending, since mixing a 20000 with ordinary neighbours could give a
            // value that no longer looks like the marker. A corner with zero weight counts as
            // well.
            if (wide && (p00 == kOutside || p01 == kOutside || p10 == kOutside || p11 == kOutside)) {
                out = kOutside;
                continue;
            }
            const std::uint64_t top = p00 * (65536 - fx) + p01 * fx;
            const std::uint64_t bottom = p10 * (65536 - fx) + p11 * fx;
            // The two weights bring in a factor of 65536 each, which the shift by 32 removes.
            // Intermediate values can need 48 bits, hence the 64-bit samples. Halfway between 10
            // and 20 in x, with fy = 0, the result is 15.
            out = static_cast<short>((top * (65536 - fy) + bottom * fy + 32767) >> 32);
        }
    }
}

EsmMatrix EsmTransform::iterate(const EsmMatrix& H, int brightnessOffset, float robustFactor)
{
    if (!(robustFactor >= kEsmUnboundedRobustFactor))
        estimatedResidualBoundHook();
    if (!mHasTemplate) {
        noIncrement();
        return identityMatrix();
    }
    warpCurrent(H);
    // Copied pixel by pixel, because assigning an Image can share its storage and the pre-filter
    // would then change the copy too.
    for (int r = 0; r < mTemplateSize.y; ++r)
        for (int c = 0; c < mTemplateSize.x; ++c)
            warpedCopy[ImageRef(c, r)] = warped[ImageRef(c, r)];
    if (preFilter != nullptr)
        (*preFilter)(warped);

    const int beta = brightnessMode == 1 ? brightnessOffset : 0;
    for (int r = 0; r < mTemplateSize.y; ++r)
        for (int c = 0; c < mTemplateSize.x; ++c) {
            const int w = warped[ImageRef(c, r)];
            const unsigned t = templateValue(c, r);
            // With a warped sample of 120, a template value of 100 and an offset of 5 the residual
            // is 15. The limit of 255 excludes saturated samples along with the markers.
            error[ImageRef(c, r)] = (std::abs(w) < 255 && t < 255) ? static_cast<short>(w - static_cast<int>(t) - beta)
                                                                    : kOutside;
        }
    // Has to follow the pre-filter so that gradients and residuals describe the same image. A
    // difference between an outside sample and a usable one is far above 255, so such pixels are
    // rejected below.
    centralGradients(mTemplateSize, [&](int c, int r) { return int(warped[ImageRef(c, r)]); }, warpedGradients);

    rejectedCount = 0;
    std::int64_t squares = 0;
    for (int r = 0; r < mTemplateSize.y; ++r)
        for (int c = 0; c < mTemplateSize.x; ++c) {
            const ImageRef p(c, r);
            EsmGradient& g = warpedGradients[p];
            const int e = error[p];
            if (std::abs(g[0]) < 256 && std::abs(g[1]) < 256 && std::abs(e) < 256 &&
                static_cast<std::int64_t>(e) * e < kSquaredResidualBound) {
                const EsmGradient& t = templateGradients[p];
                // Both gradients are differences over two pixels, twice the slope, so a quarter of
                // their sum is the mean slope: 20 and 12 give 8, the mean of 10 and 6.
                g = TooN::makeVector<short>(static_cast<short>((g[0] + t[0]) >> 2),
                                            static_cast<short>((g[1] + t[1]) >> 2));
                squares += static_cast<std::int64_t>(e) * e;
            } else {
                // A zero gradient together with an error of kOutside takes the pixel out of the
                // sums: its gradient products vanish, and the solvers set the brightness entry to
                // 0 when the error is not below 256.
                g = TooN::makeVector<short>(0, 0);
                error[p] = kOutside;
                ++rejectedCount;
            }
        }
    const int pixels = mTemplateSize.x * mTemplateSize.y;
    residualRms = rejectedCount < pixels
                      ? static_cast<float>(std::sqrt(static_cast<double>(squares) / (pixels - rejectedCount)))
                      : 0.0f;
    // The template is non-empty here, so pixels is not zero. rejectedCount and residualRms keep
    // this step's values even when the identity is returned.
    if (static_cast<float>(rejectedCount) / static_cast<float>(pixels) > kMaxRejectedShare) {
        noIncrement();
        return identityMatrix();
    }
    return solveIncrement(H);
}

// ---- EsmEuclidean ----

EsmEuclidean::~EsmEuclidean() = default;

void EsmEuclidean::resizeBuffers(ImageRef size)
{
    EsmTransform::resizeBuffers(size);
    rotationLevers.resize(size);
    // The lever is the derivative of a rotation about the centre, (-y, x) with x = c - cx and y =
    // r - cy, so its product with the gradient gives the intensity change per radian.
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c)
            rotationLevers[ImageRef(c, r)] = TooN::makeVector(size.y / 2 - r, c - size.x / 2);
}

void EsmEuclidean::noIncrement()
{
    EsmTransform::noIncrement();
    lastIncrement = TooN::Zeros;
}

// Solves for the x that best explains the residuals as g x. Integer sums keep the accumulation
// independent of pixel order, and only the upper triangle is summed before being mirrored into A.
EsmMatrix EsmEuclidean::solveIncrement(const EsmMatrix&)
{
    std::int64_t sb[4] = {};
    std::int64_t sa[4][4] = {};
    const ImageRef size = templateSize();
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c) {
            const ImageRef p(c, r);
            const int jx = warpedGradients[p][0], jy = warpedGradients[p][1];
            const int e = error[p];
            const TooN::Vector<2, int>& lever = rotationLevers[p];
            const int g[4] = {jx, jy, jx * lever[0] + jy * lever[1], e < 256 ? 1 : 0};
            for (int i = 0; i < 4; ++i) {
                sb[i] += static_cast<std::int64_t>(g[i] * e);
                for (int j = i; j < 4; ++j)
                    sa[i][j] += static_cast<std::int64_t>(g[i] * g[j]);
            }
        }
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<double>(sb[i]);
        for (int j = i; j < 4; ++j)
            A[i][j] = A[j][i] = static_cast<double>(sa[i][j]);
    }
    // b * b is the squared length of the right-hand side, which shrinks as the residuals stop
    // correlating with the unknowns. The default threshold of 0 never stops a step.
    if (stopThreshold > b * b) {
        noIncrement();
        return identityMatrix();
    }
    // Added after the stop test and before the factorisation; a larger value shortens the step.
    for (int i = 0; i < 4; ++i)
        A[i][i] += damping;
    TooN::Vector<4, double> x = TooN::Zeros;
    if (brightnessMode == 1) {
        x = TooN::Cholesky<4, double>(A).backsub(b);
        // Keeps the sign of x, unlike the warp below, because iterate subtracts the offset from
        // the residual. Without damping, a residual of 4 at every accepted pixel is explained by
        // x[3] = 4 and raises the offset by 4.
        brightnessIncrement = static_cast<int>(x[3] + 0.5);
    } else {
        x.slice<0, 3>() = TooN::Cholesky<3, double>(A.slice<0, 0, 3, 3>()).backsub(b.slice<0, 3>());
        brightnessIncrement = 0;
    }
    lastIncrement = TooN::makeVector(static_cast<float>(-x[0]), static_cast<float>(-x[1]), static_cast<float>(-x[2]));
    // The exponential yields a true rotation whatever the angle. It also couples turn and shift,
    // so the translation in M differs from the first two entries of lastIncrement when the angle
    // is not zero.
    const TooN::SE2<float> motion = TooN::SE2<float>::exp(lastIncrement);
    EsmMatrix M = TooN::Identity;
    M.slice<0, 0, 2, 2>() = motion.get_rotation().get_matrix();
    M[0][2] = motion.get_translation()[0];
    M[1][2] = motion.get_translation()[1];
    return M;
}

// ---- EsmAffine ----

EsmAffine::~EsmAffine() = default;

// The Jacobian image must be resized before it is filled, since fillWarpJacobians takes its
// dimensions from that image.
void EsmAffine::resizeBuffers(ImageRef size)
{
    EsmTransform::resizeBuffers(size);
    warpJacobians.resize(size);
    fillWarpJacobians();
}

// solveIncrement forms the same products from c and r itself, so a change of centre or parameter
// order has to be made in both places.
void EsmAffine::fillWarpJacobians()
{
    const ImageRef size = warpJacobians.size();
    for (int i = 0; i < size.y; ++i)
        for (int j = 0; j < size.x; ++j) {
            const int x = j - size.x / 2, y = i - size.y / 2;
            warpJacobians[ImageRef(j, i)] = TooN::Data(x, y, 0, 0, 1, 0, 0, 0, x, y, 0, 1);
        }
}

// Works like the Euclidean solver with six warp unknowns, ordered a00, a01, a10, a11, tx, ty, then
// brightness, but has no stop test and no damping. The outermost rows and columns, whose gradients
// are partly copied from inner neighbours, are left out.
EsmMatrix EsmAffine::solveIncrement(const EsmMatrix&)
{
    std::int64_t sb[7] = {};
    std::int64_t sa[7][7] = {};
    const ImageRef size = templateSize();
    for (int r = 1; r + 1 < size.y; ++r)
        for (int c = 1; c + 1 < size.x; ++c) {
            const ImageRef p(c, r);
            const int jx = warpedGradients[p][0], jy = warpedGradients[p][1];
            const int e = error[p];
            const int x = c - size.x / 2, y = r - size.y / 2;
            const int g[7] = {jx * x, jx * y, jy * x, jy * y, jx, jy, e < 256 ? 1 : 0};
            for (int i = 0; i < 7; ++i) {
                // Widened before multiplying, because the gradient entries already contain a
                // coordinate factor and their products grow quickly with the template size.
                sb[i] += static_cast<std::int64_t>(g[i]) * e;
                for (int j = i; j < 7; ++j)
                    sa[i][j] += static_cast<std::int64_t>(g[i]) * g[j];
            }
        }
    for (int i = 0; i < 7; ++i) {
        b[i] = static_cast<double>(sb[i]);
        for (int j = i; j < 7; ++j)
            A[i][j] = A[j][i] = static_cast<double>(sa[i][j]);
    }
    TooN::Vector<7, double> x = TooN::Zeros;
    if (brightnessMode == 1) {
        x = TooN::Cholesky<7, double>(A).backsub(b);
        brightnessIncrement = static_cast<int>(x[6] + 0.5);
    } else {
        x.slice<0, 6>() = TooN::Cholesky<6, double>(A.slice<0, 0, 6, 6>()).backsub(b.slice<0, 6>());
        brightnessIncrement = 0;
    }
    // The translations are unknowns 4 and 5 but belong in the third column, hence the order of the
    // indices. The zero bottom row makes the exponential end in (0, 0, 1), so M stays affine and
    // invertible; an entry of -0.01 alone on the diagonal becomes a factor of about 0.990.
    const EsmMatrix G = TooN::Data(static_cast<float>(-x[0]), static_cast<float>(-x[1]), static_cast<float>(-x[4]),
                                   static_cast<float>(-x[2]), static_cast<float>(-x[3]), static_cast<float>(-x[5]),
                                   0.0f, 0.0f, 0.0f);
    return TooN::exp(G);
}

// iterate calls this before touching any buffer, so the results of the previous step are unchanged
// when the exception arrives.
void EsmTransform::estimatedResidualBoundHook()
{
    GS_RAISE_INTERNAL_ERROR("ESM residual bound estimated from the histogram is not available",
                            esm_tracker_lines::kEstimatedResidualBound);
}

} // namespace CVD
