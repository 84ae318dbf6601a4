/*
 * Solves a sparse linear system laid out on an image grid by preconditioned conjugate gradients
 * and adds the solution to the caller's image. The matrix is not stored: applySystem() applies it
 * from the per-pixel evidence and two images of edge weights, serially or on a pool in two waves
 * of stripes. smooth() settles the common size and the border weights and hands over to solve(),
 * which builds the preconditioner, forms the starting residual and iterates. The workspace images
 * persist between calls, but a solve rewrites each of them before reading it, so no state carries
 * over.
 */
#include "scene/optimisation/PoSmoothingSolver.h"

#include <algorithm>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/ImageCopies.h"
#include "imaging/ImageReductions.h"
#include "imaging/ParallelFrame.h"
#include "imaging/PixelArithmetic.h"
#include "imaging/Stripes.h"

namespace {

using CVD::ImageRef;
using CVD::SubImage;

ImageRef smallerOf(ImageRef a, ImageRef b) { return ImageRef(std::min(a.x, b.x), std::min(a.y, b.y)); }

// The view shares pixels and stride with the image it is cut from, which is why laplacianRows()
// can step one row past the end of its view and land in the parent's next row.
SubImage<float> viewAt(SubImage<float>& image, ImageRef size) { return image.sub_image(ImageRef(0, 0), size); }
const SubImage<float> viewAt(const SubImage<float>& image, ImageRef size)
{
    return image.sub_image(ImageRef(0, 0), size);
}

// The Laplacian over the rows of the views; each row also writes the row
// below it, which must exist in the images the views were cut from.
void laplacianRows(const SubImage<float>& v, SubImage<float>& y, const SubImage<float>& wx,
                   const SubImage<float>& wy)
{
    const int width = v.size().x;
    // Each edge is visited once, from its left or upper pixel; its flow is subtracted there and
    // added at the other end, which keeps L symmetric as conjugate gradients need. With v = 2 and
    // 5 and a weight of 0.5, dx is 1.5: the left pixel gets -1.5, which is 0.5 * (2 - 5), and the
    // right one +1.5.
    for (int r = 0; r < v.size().y; ++r) {
        const float* vRow = v.data() + static_cast<std::ptrdiff_t>(r) * v.stride();
        const float* vBelow = vRow + v.stride();
        float* yRow = y.data() + static_cast<std::ptrdiff_t>(r) * y.stride();
        float* yBelow = yRow + y.stride();
        const float* wxRow = wx.data() + static_cast<std::ptrdiff_t>(r) * wx.stride();
        const float* wyRow = wy.data() + static_cast<std::ptrdiff_t>(r) * wy.stride();
        for (int x = 0; x < width; ++x) {
            const float dx = x + 1 < width ? (vRow[x + 1] - vRow[x]) * wxRow[x] : 0.0f;
            const float dy = (vBelow[x] - vRow[x]) * wyRow[x];
            yRow[x] -= dx + dy;
            if (x + 1 < width)
                yRow[x + 1] += dx;
            yBelow[x] += dy;
        }
    }
}

// The last row has horizontal edges only.
void laplacianLastRow(const SubImage<float>& v, SubImage<float>& y, const SubImage<float>& wx, int row)
{
    const int width = v.size().x;
    for (int x = 0; x + 1 < width; ++x) {
        const float dx = (v[ImageRef(x + 1, row)] - v[ImageRef(x, row)]) * wx[ImageRef(x, row)];
        y[ImageRef(x, row)] -= dx;
        y[ImageRef(x + 1, row)] += dx;
    }
}

// One wave: the stripes first, first + 2, ... ; the last of them on the
// calling thread.
void runLaplacianWave(ThreadPool& pool, CVD::ImageStripes<float>& v, CVD::ImageStripes<float>& y,
                      CVD::ImageStripes<float>& wx, CVD::ImageStripes<float>& wy, int first)
{
    const int count = v.plan.count;
    int last = first;
    while (last + 2 < count)
        last += 2;
    try {
        for (int k = first; k < count; k += 2) {
            GSFunctional* item = newPooledDelegate(pool.objectPoolSet(), &laplacianRows, v.stripes[k], y.stripes[k],
                                                   wx.stripes[k], wy.stripes[k]);
            CVD::frame::detail::startStripeItem(pool, item, k == last);
        }
    } catch (...) {
        CVD::frame::detail::drainAfterFailure(pool);
        throw;
    }
    // Barrier between the waves: the next wave adds to rows that this one also writes.
    pool.waitForGroup(-1, 0);
}

void laplacianInWaves(const SubImage<float>& v, SubImage<float>& y, const SubImage<float>& wx,
                      const SubImage<float>& wy, ImageRef size, int threads, ThreadPool& pool)
{
    pool.checkOwnerThread();
    // Leaves out the last row, because laplacianRows() writes one row below those it is given;
    // applySystem() handles that row separately.
    const ImageRef upper(size.x, size.y - 1);
    const int stripes = 2 * threads;
    const SubImage<float> vUpper = viewAt(v, upper);
    SubImage<float> yUpper = viewAt(y, upper);
    const SubImage<float> wxUpper = viewAt(wx, upper);
    const SubImage<float> wyUpper = viewAt(wy, upper);
    CVD::ImageStripes<float> vStripes(vUpper, stripes);
    CVD::ImageStripes<float> yStripes(yUpper, stripes);
    CVD::ImageStripes<float> wxStripes(wxUpper, stripes);
    CVD::ImageStripes<float> wyStripes(wyUpper, stripes);
    // The first row of stripe 2, for example, gets its own terms in this wave and those from the
    // row above in the next. The serial sweep adds them the other way round, so the two paths can
    // differ in the last bits.
    runLaplacianWave(pool, vStripes, yStripes, wxStripes, wyStripes, 0);
    runLaplacianWave(pool, vStripes, yStripes, wxStripes, wyStripes, 1);
}

double squaredSum(const SubImage<float>& image, unsigned char threads, ThreadPool* pool)
{
    double sum = 0.0;
    CVD::imageSquaredSum(image, sum, threads, pool);
    return sum;
}

double innerProduct(const SubImage<float>& a, const SubImage<float>& b, unsigned char threads, ThreadPool* pool)
{
    double sum = 0.0;
    CVD::imageInnerProduct(a, b, sum, threads, pool);
    return sum;
}

// P = 1 / (the diagonal of diag(H) + L, plus the regulariser); 0 stays 0.
void buildPreconditioner(SubImage<float>& P, const SubImage<float>& H, const SubImage<float>& wx,
                         const SubImage<float>& wy, ImageRef size, float regulariser, unsigned char threads,
                         ThreadPool* pool)
{
    for (int r = 0; r < size.y; ++r) {
        for (int c = 0; c < size.x; ++c) {
            // The diagonal of L is the sum of the weights of the pixel's edges. The right and
            // lower weights are taken without a border test, which holds only while the last
            // column of wx and the last row of wy are 0. An inner pixel with four weights of 1 and
            // H = 2 gets 6.001 before the reciprocal.
            float d = wx[ImageRef(c, r)] + wy[ImageRef(c, r)];
            if (c > 0)
                d += wx[ImageRef(c - 1, r)];
            if (r > 0)
                d += wy[ImageRef(c, r - 1)];
            P[ImageRef(c, r)] = d + H[ImageRef(c, r)] + regulariser;
        }
    }
    CVD::reciprocalImage(P, P, 0.0f, threads, pool);
}

// The serial path's updates after a step, in one sweep over the pixels:
// D += alpha S, R += -alpha T, T = P R, then the sums of T R and of R R in
// pixel order. Each value is the one the separate operations give.
void updateAfterStep(SubImage<float>& D, SubImage<float>& R, SubImage<float>& T, const SubImage<float>& S,
                     const SubImage<float>& P, float alpha, double& nextRho, double& squared)
{
    const ImageRef size = D.size();
    const float minusAlpha = -alpha;
    double rho = 0.0;
    double sum = 0.0;
    for (int y = 0; y < size.y; ++y) {
        float* d = &D[ImageRef(0, y)];
        float* r = &R[ImageRef(0, y)];
        float* t = &T[ImageRef(0, y)];
        const float* s = &S[ImageRef(0, y)];
        const float* p = &P[ImageRef(0, y)];
        for (int x = 0; x < size.x; ++x) {
            d[x] = alpha * s[x] + d[x];
            // T holds the matrix applied to S on entry and P R on exit, so r must be updated
            // before t is overwritten.
            r[x] = minusAlpha * t[x] + r[x];
            t[x] = p[x] * r[x];
            // Rounded to float before it enters the double sum; widening the factors first would
            // give other last bits than the separate operations.
            const float product = t[x] * r[x];
            rho = rho + static_cast<double>(product);
            const float square = r[x] * r[x];
            sum = sum + static_cast<double>(square);
        }
    }
    nextRho = rho;
    squared = sum;
}

// S = factor S + T, as the serial path's two scalings give it.
void nextDirection(SubImage<float>& S, const SubImage<float>& T, float factor)
{
    // Expects T to hold the new P R already, so it runs after updateAfterStep(). The factor is the
    // new rho over the old one, which keeps successive directions conjugate.
    const ImageRef size = S.size();
    for (int y = 0; y < size.y; ++y) {
        float* s = &S[ImageRef(0, y)];
        const float* t = &T[ImageRef(0, y)];
        for (int x = 0; x < size.x; ++x) {
            const float scaled = factor * s[x];
            s[x] = 1.0f * t[x] + scaled;
        }
    }
}

} // namespace

PoSmoothingSolver::PoSmoothingSolver(CVD::ImageRef capacity)
    : mCapacity(capacity), mPreconditioner(capacity), mResidual(capacity), mDirection(capacity),
      mTemporary(capacity), mSolution(capacity)
{
}

void PoSmoothingSolver::smooth(CVD::BasicImage<float>& x, CVD::BasicImage<float>& H, CVD::BasicImage<float>& wx,
                               CVD::BasicImage<float>& wy, int iterationLimit, unsigned char threads,
                               ThreadPool* pool)
{
    if (mCapacity.x <= 0 || mCapacity.y <= 0)
        GS_RAISE_INTERNAL_ERROR("Smoothing workspace without capacity", 830);
    const ImageRef size = smallerOf(smallerOf(x.size(), H.size()), smallerOf(wx.size(), wy.size()));
    if (mCapacity.x < size.x || mCapacity.y < size.y)
        GS_RAISE_INTERNAL_ERROR("Images larger than the smoothing workspace", 833);
    if (size.x <= 0 || size.y <= 0)
        return;
    // This changes the caller's own images. The column is the last of the common size: if x is 320
    // wide and wx 322, column 319 of wx is zeroed.
    for (int r = 0; r < size.y; ++r)
        wx[ImageRef(size.x - 1, r)] = 0.0f;
    for (int c = 0; c < size.x; ++c)
        wy[ImageRef(c, size.y - 1)] = 0.0f;
    solve(x, H, wx, wy, size, iterationLimit, kTolerance, threads, pool);
}

void PoSmoothingSolver::solve(CVD::SubImage<float>& x, const CVD::SubImage<float>& H,
                              const CVD::SubImage<float>& wx, const CVD::SubImage<float>& wy, CVD::ImageRef size,
                              int iterationLimit, double tolerance, unsigned char threads, ThreadPool* pool)
{
    // Checked again because callers may come here without smooth(). They must then have zeroed the
    // border weights themselves and must pass a size that fits all four images.
    if (mCapacity.x < size.x || mCapacity.y < size.y)
        GS_RAISE_INTERNAL_ERROR("Images larger than the smoothing workspace", 850);
    SubImage<float> P = viewAt(mPreconditioner, size);
    SubImage<float> R = viewAt(mResidual, size);
    SubImage<float> S = viewAt(mDirection, size);
    SubImage<float> T = viewAt(mTemporary, size);
    SubImage<float> D = viewAt(mSolution, size);
    SubImage<float> X = viewAt(x, size);
    const SubImage<float> h = viewAt(H, size);
    const SubImage<float> ex = viewAt(wx, size);
    const SubImage<float> ey = viewAt(wy, size);

    buildPreconditioner(P, h, ex, ey, size, kPreconditionerRegulariser, threads, pool);
    // R = -L x: the residual of (diag(H) + L) d = -L x at d = 0.
    applySystem(X, R, h, ex, ey, size, false, threads, pool);
    CVD::scaleImageParallel(R, -1.0f, R, false, threads, pool);
    CVD::multiplyImages(P, R, S, threads, pool);
    // S and T start equal: S is the first direction, and T serves the first rho below before the
    // loop overwrites it.
    CVD::copyImageOverlap(static_cast<const SubImage<float>&>(S), T);
    D.zero();

    const double initial = squaredSum(R, threads, pool);
    double rho = innerProduct(T, R, threads, pool);
    double current = initial;
    int iterations = 0;
    // current and initial are squared norms, hence the squared tolerance: with 0.0005 and an
    // initial 4.0 the loop ends at 1e-6 or below. An initial residual of 0 skips the loop.
    while (iterations < iterationLimit && current > tolerance * tolerance * initial) {
        applySystem(S, T, h, ex, ey, size, true, threads, pool);
        const double curvature = innerProduct(S, T, threads, pool);
        if (curvature == 0.0 || rho == 0.0)
            break; // converged to rounding: a further step would divide by zero
        const double alpha = rho / curvature;
        ++iterations;
        // Iterations 50, 100 and so on take the longer path below even on one thread, because only
        // that path recomputes the residual.
        if (!CVD::runsInParallel(threads, pool) && iterations % kTrueResidualInterval != 0) {
            // One thread: the updates in two sweeps instead of seven.
            double nextRho = 0.0;
            updateAfterStep(D, R, T, S, P, static_cast<float>(alpha), nextRho, current);
            nextDirection(S, T, static_cast<float>(nextRho / rho));
            rho = nextRho;
            continue;
        }
        CVD::scaleImageParallel(S, static_cast<float>(alpha), D, true, threads, pool);
        if (iterations % kTrueResidualInterval != 0) {
            CVD::scaleImageParallel(T, static_cast<float>(-alpha), R, true, threads, pool);
        } else {
            // The single-precision recurrence drifts: restart from the true residual.
            applySystem(X, R, h, ex, ey, size, false, threads, pool);
            // X has not changed since the start, as the steps gather in D, so this rebuilds the
            // original right-hand side -L x. Subtracting the matrix applied to D then gives a
            // residual without the accumulated rounding.
            CVD::scaleImageParallel(R, -1.0f, R, false, threads, pool);
            applySystem(D, T, h, ex, ey, size, true, threads, pool);
            subtractImages(R, T, R, 0.0f);
        }
        CVD::multiplyImages(P, R, T, threads, pool);
        const double nextRho = innerProduct(T, R, threads, pool);
        CVD::scaleImageParallel(S, static_cast<float>(nextRho / rho), S, false, threads, pool);
        CVD::scaleImageParallel(T, 1.0f, S, true, threads, pool);
        rho = nextRho;
        current = squaredSum(R, threads, pool);
    }
    // Also reached at the iteration limit, so a partial solution is applied as well; a limit of 0
    // leaves x as it was.
    addImageInPlace(X, D);
}

void PoSmoothingSolver::applySystem(const CVD::SubImage<float>& v, CVD::SubImage<float>& y,
                                    const CVD::SubImage<float>& H, const CVD::SubImage<float>& wx,
                                    const CVD::SubImage<float>& wy, CVD::ImageRef size, bool withData,
                                    unsigned char threads, ThreadPool* pool)
{
    if (size.x <= 0 || size.y <= 0)
        return;
    // v and y must be different images, since y is overwritten while v is still being read.
    SubImage<float> out = viewAt(y, size);
    // Sets the starting value that the Laplacian steps below add to, so it must come first.
    if (withData)
        CVD::multiplyImages(viewAt(H, size), viewAt(v, size), out, threads, pool);
    else
        out.zero();
    if (threads > 1 && pool != nullptr)
        laplacianInWaves(v, y, wx, wy, size, threads, *pool);
    else if (size.y > 1)
        laplacianRows(viewAt(v, ImageRef(size.x, size.y - 1)), out, viewAt(wx, ImageRef(size.x, size.y - 1)),
                      viewAt(wy, ImageRef(size.x, size.y - 1)));
    laplacianLastRow(v, y, wx, size.y - 1);
}

void addImageInPlace(CVD::SubImage<float>& a, const CVD::SubImage<float>& b)
{
    const ImageRef size = smallerOf(a.size(), b.size());
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c)
            a[ImageRef(c, r)] += b[ImageRef(c, r)];
}

bool subtractImages(const CVD::SubImage<float>& a, const CVD::SubImage<float>& b, CVD::SubImage<float>& out,
                    float c)
{
    // out may be one of the inputs, as in solve(), because a pixel is read before the same pixel
    // is written.
    const ImageRef size = smallerOf(smallerOf(a.size(), b.size()), out.size());
    for (int r = 0; r < size.y; ++r)
        for (int col = 0; col < size.x; ++col) {
            const float subtrahend = c == 0.0f ? b[ImageRef(col, r)] : b[ImageRef(col, r)] + c;
            out[ImageRef(col, r)] = a[ImageRef(col, r)] - subtrahend;
        }
    return true;
}
