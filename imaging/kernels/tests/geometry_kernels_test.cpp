#include <gtest/gtest.h>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/DepthReprojection.h"
#include "imaging/kernels/FrustumVisibility.h"
#include "imaging/kernels/GradientKeypoints.h"
#include "imaging/kernels/KeyFrameCoverage.h"
#include "imaging/kernels/WarpValidity.h"
#include "imaging/kernels/tests/AnalyticScene.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

// The geometric kernels on the analytic plane and on hand-made frusta:
// coverage of a view by its own depth, reprojection error of a known
// sideways motion, frustum visibility, the warp cross-checks and the
// structure-tensor key-point selection.

using namespace kernel_tests;
using namespace analytic_scene;
using CVD::FlagPixel;

namespace {

using Sim3 = TooN::SIM3<double>;

Sim3 shifted(double tx, double ty, double tz)
{
    return Sim3(TooN::SO3<double>(), TooN::makeVector(tx, ty, tz), 1.0);
}

struct PlaneView {
    std::shared_ptr<LinearCamera> model = camera();
    LinearCameraHelper helper{model};
    PlaneView() { helper.setFirstCachedLevel(0); }
    const CVD::Image<TooN::Vector<2, float>>& map(int level) const { return helper.unprojectionMap(level); }
};

TEST(KeyFrameCoverage, OwnViewAtTheIdentityIsFullyCovered)
{
    PlaneView view;
    const CVD::Image<unsigned short> depth = flatDepth(ImageRef(kWidth, kHeight));
    CVD::Image<unsigned char> mask(depth.size(), 7);
    float ofPixels = 0, ofValid = 0;
    const float share = CVD::projectDepthCoverage(view.map(0), depth, Sim3(), 0, *view.model, 255.0f, mask, &ofPixels,
                                                  &ofValid, 5000.0f, nullptr);
    EXPECT_FLOAT_EQ(share, 1.0f);
    EXPECT_FLOAT_EQ(ofPixels, 1.0f);
    EXPECT_FLOAT_EQ(ofValid, 1.0f);

    // Beyond maxDepth or behind the camera: never marked, still valid.
    const float far = CVD::projectDepthCoverage(view.map(0), depth, Sim3(), 0, *view.model, 255.0f, mask, &ofPixels,
                                                &ofValid, 999.0f, nullptr);
    EXPECT_EQ(far, 0.0f);
    EXPECT_EQ(ofValid, 0.0f);

    // A target depth 2 % away scores 10.2: passes 20, fails 10. Level 1 maps
    // every pixel of the level-0 view into a 80 x 60 mask.
    const CVD::Image<unsigned short> target = flatDepth(ImageRef(80, 60), 980);
    CVD::Image<unsigned char> half(ImageRef(80, 60), 0);
    EXPECT_FLOAT_EQ(CVD::projectDepthCoverage(view.map(0), depth, Sim3(), 1, *view.model, 20.0f, half, &ofPixels,
                                              &ofValid, 5000.0f, &target),
                    1.0f);
    EXPECT_FLOAT_EQ(ofValid, 1.0f) << "four source pixels per target pixel all count as hits";
    EXPECT_EQ(CVD::projectDepthCoverage(view.map(0), depth, Sim3(), 1, *view.model, 10.0f, half, &ofPixels, &ofValid,
                                        5000.0f, &target),
              0.0f);

    // Normals against the rays (n . P < 0) hide everything; along them,
    // nothing is hidden.
    CVD::Image<TooN::Vector<3, signed char>> along(depth.size(), TooN::makeVector<signed char>(0, 0, 127));
    EXPECT_FLOAT_EQ(CVD::projectDepthCoverageWithNormals(view.map(0), depth, along, Sim3(), 0, *view.model, 255.0f,
                                                         mask, &ofPixels, &ofValid, 5000.0f, nullptr),
                    1.0f);
    CVD::Image<TooN::Vector<3, signed char>> away(depth.size(), TooN::makeVector<signed char>(0, 0, -127));
    EXPECT_EQ(CVD::projectDepthCoverageWithNormals(view.map(0), depth, away, Sim3(), 0, *view.model, 255.0f, mask,
                                                   &ofPixels, &ofValid, 5000.0f, nullptr),
              0.0f);
}

TEST(KeyFrameCoverage, FrontFacingProjectionsAndOverlapFraction)
{
    PlaneView view;
    const CVD::Image<unsigned short> depth = flatDepth(ImageRef(kWidth, kHeight));
    CVD::Image<TooN::Vector<3, float>> points(depth.size());
    CVD::Image<unsigned char> mask(depth.size(), 0);
    const float fraction = CVD::keyFrameOverlapFraction(view.map(0), depth, Sim3(), 0, *view.model,
                                                        kWidth * kHeight, nullptr, mask, points);
    // The last row and column only serve as neighbours.
    EXPECT_FLOAT_EQ(fraction, float((kWidth - 1) * (kHeight - 1)) / (kWidth * kHeight));
    EXPECT_EQ(mask[ImageRef(kWidth - 1, 5)], 0);

    // A mirrored projection folds over: nothing is marked.
    auto mirrored = imageOf<TooN::Vector<3, float>>(
        3, 2, {TooN::makeVector(2.0f, 0.0f, 1.0f), TooN::makeVector(1.0f, 0.0f, 1.0f), TooN::makeVector(0.0f, 0.0f, 1.0f),
               TooN::makeVector(2.0f, 1.0f, 1.0f), TooN::makeVector(1.0f, 1.0f, 1.0f), TooN::makeVector(0.0f, 1.0f, 1.0f)});
    CVD::Image<unsigned short> small(ImageRef(3, 2), 1000);
    CVD::Image<unsigned char> smallMask(ImageRef(3, 2), 0);
    EXPECT_EQ(CVD::markFrontFacingProjections(mirrored, small, nullptr, smallMask), 0u);
}

TEST(DepthReprojectionError, SidewaysMotionOfAFlatPlane)
{
    PlaneView view;
    const int level = 1;
    const CVD::Image<unsigned short> depth = flatDepth(ImageRef(kWidth >> level, kHeight >> level));
    float failed = -1;
    // f t / Z level-1 pixels: 150 * 20 / 1000 / 2 = 1.5.
    EXPECT_NEAR(CVD::depthReprojectionError(depth, view.helper, shifted(20, 0, 0), level,
                                            &ThreadSafeBufferAllocator::instance(), nullptr, &failed),
                1.5f, 1e-3f);
    EXPECT_EQ(failed, 0.0f);
    EXPECT_NEAR(CVD::depthReprojectionError(depth, view.helper, Sim3(), level, &ThreadSafeBufferAllocator::instance(),
                                            view.model.get(), &failed),
                0.0f, 1e-3f);
    EXPECT_EQ(CVD::depthReprojectionError(depth, view.helper, shifted(0, 0, -2000), level,
                                          &ThreadSafeBufferAllocator::instance(), nullptr, &failed),
              -1.0f);
    EXPECT_EQ(failed, 1.0f);
    // A shift beyond the diagonal: all fail, the mean is still returned.
    EXPECT_GT(CVD::depthReprojectionError(depth, view.helper, shifted(2000, 0, 0), level,
                                          &ThreadSafeBufferAllocator::instance(), nullptr, &failed),
              100.0f);
    EXPECT_EQ(failed, 1.0f);
    const CVD::Image<unsigned short> none = flatDepth(depth.size(), 0);
    EXPECT_EQ(CVD::depthReprojectionError(none, view.helper, Sim3(), level, &ThreadSafeBufferAllocator::instance(),
                                          nullptr, &failed),
              -1.0f);
    EXPECT_EQ(failed, 1.0f);

    // Without level maps the helper fills a scratch map: the same answer.
    LinearCameraHelper bare(view.model);
    EXPECT_NEAR(CVD::depthReprojectionError(depth, bare, shifted(20, 0, 0), level,
                                            &ThreadSafeBufferAllocator::instance(), nullptr, &failed),
                1.5f, 1e-3f);
}

TEST(FrustumVisibility, SelfBehindAndBesideTheViewer)
{
    const auto model = camera();
    EXPECT_TRUE(CVD::frustumIntersectsView(Sim3(), *model, Sim3(), *model, 10000.0f));
    EXPECT_TRUE(CVD::frustumIntersectsView(Sim3(), *model, Sim3(), *model, 0.2f));
    // Turned half round and moved back: the other frustum lies behind.
    const Sim3 behind(TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0)), TooN::makeVector(0.0, 0.0, -50.0), 1.0);
    EXPECT_FALSE(CVD::frustumIntersectsView(Sim3(), *model, behind, *model, 30.0f));
    // Far to the side, looking the same way: nothing overlaps.
    EXPECT_FALSE(CVD::frustumIntersectsView(Sim3(), *model, shifted(100000, 0, 0), *model, 10000.0f));
    // Beside, looking across into the view: visible through its side faces.
    const Sim3 across(TooN::SO3<double>(TooN::makeVector(0.0, -M_PI / 2, 0.0)), TooN::makeVector(2000.0, 0.0, 2000.0),
                      1.0);
    EXPECT_TRUE(CVD::frustumIntersectsView(Sim3(), *model, across, *model, 10000.0f));

    // A triangle touching the image along one edge line has no area inside.
    const CVD::FrustumPoint a = TooN::makeVector(-10.0f, -1.0f, 1.0f);
    EXPECT_FALSE(CVD::triangleIntersectsView(a, TooN::makeVector(-10.0f, 1.0f, 1.0f),
                                             TooN::makeVector(-79.5f / 150.0f, 0.0f, 1.0f), *model));
    // One vertex behind, two in front: cut at z = 0.1 and still visible.
    EXPECT_TRUE(CVD::triangleIntersectsView(TooN::makeVector(0.0f, 0.0f, -5.0f), TooN::makeVector(-0.1f, 0.0f, 2.0f),
                                            TooN::makeVector(0.1f, 0.1f, 2.0f), *model));
}

TEST(FrustumVisibility, RenderViewClipsAtThePositiveProjectedW)
{
    const auto model = camera();
    // A perspective projection to pixels looking along +z: w = z.
    TooN::Matrix<4, 4, double> projection = TooN::Zeros;
    projection[0] = TooN::makeVector(150.0, 0.0, 79.5, 0.0);
    projection[1] = TooN::makeVector(0.0, 150.0, 59.5, 0.0);
    projection[2] = TooN::makeVector(0.0, 0.0, 1.0, 0.0);
    projection[3] = TooN::makeVector(0.0, 0.0, 1.0, 0.0);
    const TooN::Matrix<4, 4, double> view = TooN::Identity;
    const ImageRef viewport(kWidth, kHeight);
    EXPECT_TRUE(CVD::frustumIntersectsRenderView(Sim3(), *model, view, projection, viewport, 1000.0f));
    // The key frame's camera 100 behind the render camera, same direction:
    // its side faces cross w = 0 and are clipped there, never divided by a
    // negative w; the visible part still covers the viewport.
    EXPECT_TRUE(CVD::frustumIntersectsRenderView(shifted(0, 0, 100), *model, view, projection, viewport, 1000.0f));
    // Wholly behind: false.
    EXPECT_FALSE(CVD::frustumIntersectsRenderView(shifted(0, 0, 5000), *model, view, projection, viewport, 1000.0f));
    // A triangle reaching from behind into view: its behind vertex alone
    // would project to the wrong side; clipped, the part in front counts.
    EXPECT_TRUE(CVD::triangleInFrontOverlapsViewport(TooN::makeVector(0.0f, 3.0f, -10.0f),
                                                     TooN::makeVector(-1.0f, -1.0f, 5.0f),
                                                     TooN::makeVector(1.0f, -1.0f, 5.0f), projection, viewport));
    EXPECT_FALSE(CVD::triangleInFrontOverlapsViewport(TooN::makeVector(0.0f, 3.0f, -10.0f),
                                                      TooN::makeVector(-1.0f, -1.0f, -5.0f),
                                                      TooN::makeVector(1.0f, -1.0f, -5.0f), projection, viewport));
}

TEST(WarpCrossChecks, RejectInconsistentDepthAndDepthAgreement)
{
    // The other view: a linear camera of the same size at a flat 1000 mm.
    const auto model = camera();
    const CVD::Image<unsigned short> other = flatDepth(ImageRef(kWidth, kHeight));
    const ImageRef size(4, 1);
    auto points = imageOf<TooN::Vector<3, float>>(
        4, 1, {TooN::makeVector(0.0f, 0.0f, 1.0f), TooN::makeVector(0.0f, 0.0f, 1.0f),
               TooN::makeVector(0.0f, 0.0f, 1.0f), TooN::makeVector(5.0f, 0.0f, 1.0f)});
    // r = (z - 1000) 510 / 1000: 1020 gives 10.2 (behind limit 10 -> reject),
    // 1019 gives 9.69 (kept), depth 0 untouched, far outside -> reject.
    auto depth = imageOf<unsigned short>(4, 1, {1020, 1019, 0, 1000});
    CVD::Image<FlagPixel> mask(size, TooN::makeVector<unsigned char>(0, 0));
    CVD::rejectInconsistentDepth(points, depth, other, *model, Sim3(), mask, 10, 5, 1, 1, nullptr);
    EXPECT_EQ(mask[ImageRef(0, 0)][1], 1);
    EXPECT_EQ(mask[ImageRef(1, 0)][1], 0);
    EXPECT_EQ(mask[ImageRef(2, 0)][1], 0);
    EXPECT_EQ(mask[ImageRef(3, 0)][1], 1);

    // Depth agreement: a hole among the four neighbours gives 0; agreement
    // gives the flag; every output pixel is written.
    CVD::Image<unsigned short> holey = flatDepth(ImageRef(kWidth, kHeight));
    holey[ImageRef(80, 60)] = 0;
    auto rays = imageOf<TooN::Vector<2, float>>(2, 1, {TooN::makeVector(0.0f, 0.0f),
                                                       TooN::makeVector(-40.0f / 150.0f, -30.0f / 150.0f)});
    auto agree = imageOf<unsigned short>(2, 1, {1000, 1000});
    CVD::Image<unsigned char> out(ImageRef(2, 1), 9);
    CVD::markDepthAgreement(rays, agree, Sim3(), holey, 2000, 20.0f, 1, *model, out, 1, nullptr);
    EXPECT_EQ(out[ImageRef(0, 0)], 0);
    EXPECT_EQ(out[ImageRef(1, 0)], 1);
}

TEST(ViewpointChangeWeights, CosineOfTheRayChange)
{
    const ImageRef size(4, 1);
    auto mask = imageOf<FlagPixel>(4, 1, {TooN::makeVector<unsigned char>(1, 0), TooN::makeVector<unsigned char>(1, 0),
                                          TooN::makeVector<unsigned char>(1, 1), TooN::makeVector<unsigned char>(1, 0)});
    CVD::Image<unsigned short> depth(size, 1000);
    depth[ImageRef(3, 0)] = 0;
    CVD::Image<TooN::Vector<2, float>> rays(size, TooN::makeVector(0.0f, 0.0f));
    // Parallel, perpendicular, flagged, no depth.
    auto points = imageOf<TooN::Vector<3, float>>(
        4, 1, {TooN::makeVector(0.0f, 0.0f, 0.001f), TooN::makeVector(1e6f, 0.0f, 1e-9f),
               TooN::makeVector(0.0f, 0.0f, 0.001f), TooN::makeVector(0.0f, 0.0f, 0.001f)});
    CVD::Image<float> weights(size, -1.0f);
    CVD::viewpointChangeWeights(mask, depth, rays, points, Sim3(), 1, weights, 1, nullptr);
    EXPECT_NEAR(weights[ImageRef(0, 0)], 1.0f, 0.005f);
    EXPECT_LE(weights[ImageRef(0, 0)], 1.0f);
    EXPECT_NEAR(weights[ImageRef(1, 0)], 0.1f, 1e-6f);
    EXPECT_EQ(weights[ImageRef(2, 0)], 1.0f);
    EXPECT_NEAR(weights[ImageRef(3, 0)], 0.1f, 1e-6f);
}

TEST(GradientKeypoints, SelectionSpacingAndCellCaps)
{
    // A flat score above the threshold: every interior pixel is a plateau
    // maximum; spacing thins them, maxCount caps them.
    const ImageRef size(12, 10);
    CVD::Image<float> score(size, 50.0f), larger(size, 60.0f), work(size), maxima(size);
    std::vector<CVD::KeypointCandidate> out;
    CVD::selectScoreMaxima(score, larger, 0, 0.0, 10.0, 0.0, 0.0, 0.5, work, maxima, out);
    EXPECT_EQ(out.size(), 10u * 8u);
    CVD::selectScoreMaxima(score, larger, 5, 0.0, 10.0, 0.0, 0.5, 0.5, work, maxima, out);
    EXPECT_EQ(out.size(), 5u);
    CVD::selectScoreMaxima(score, larger, 0, 0.0, 10.0, 0.0, 3.0, 0.5, work, maxima, out);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const int dx = out[i].x - out[j].x, dy = out[i].y - out[j].y;
            EXPECT_GE(dx * dx + dy * dy, 9) << "spaced at least 3 apart";
        }
    EXPECT_GT(out.size(), 4u);
    // The ratio test and a zero denominator.
    CVD::selectScoreMaxima(score, larger, 0, 0.0, 10.0, 0.0, 0.0, 0.9, work, maxima, out);
    EXPECT_TRUE(out.empty());
    CVD::Image<float> zero(size, 0.0f);
    CVD::selectScoreMaxima(score, zero, 0, 0.0, 10.0, 0.0, 0.0, 0.0, work, maxima, out);
    EXPECT_TRUE(out.empty());

    // The whole detector on a depth image of bumps: distinct positions in
    // decreasing score, at most 3 per 16 x 16 cell.
    CVD::Image<unsigned short> depth(ImageRef(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            depth[ImageRef(x, y)] =
                static_cast<unsigned short>(1000 + 40 * std::sin(0.5 * x) * std::sin(0.45 * y) + 0.3 * x);
    CVD::Image<TooN::Vector<2, short>> gradients(depth.size());
    CVD::Image<unsigned char> gradientMask(depth.size(), 0);
    CVD::computeDepthGradients(depth, gradients, 0xFFFF, gradientMask, ImageRef(0, 0), 1, nullptr);
    std::vector<ImageRef> result;
    CVD::detectGradientKeypoints(depth, gradients, 0, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                 &ThreadSafeBufferAllocator::instance(), result, 5, 16, 3, 2, &sharedPool());
    ASSERT_FALSE(result.empty());
    std::set<std::pair<int, int>> seen;
    std::map<std::pair<int, int>, int> perCell;
    for (const ImageRef& p : result) {
        EXPECT_TRUE(seen.insert({p.x, p.y}).second);
        const int inCell = ++perCell[std::make_pair(p.x / 16, p.y / 16)];
        EXPECT_LE(inCell, 3);
    }
    EXPECT_GE(result.capacity(), 100u);
}

} // namespace
