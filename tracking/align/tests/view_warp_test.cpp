/*
 * Checks the warp of a source view into a target view: projecting each source pixel by its depth
 * and a pose, sampling the target there, and marking what falls outside or fails the normal test.
 * The first tests use a tiny scene whose expected values can be worked out by hand. The later ones
 * fill a 64 x 48 scene at random and compare two ways of running the same warp: packed against
 * separate images, striped against serial, and vector paths against the pixel-by-pixel form. Each
 * set of result buffers that must live beside another gets its own allocator. Most comparisons are
 * exact, down to the bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/Image.h"
#include "imaging/ImageCopies.h"
#include "sensors/LinearCamera.h"
#include "sensors/TarnCamera.h"
#include "tracking/align/ViewWarp.h"
#include "tracking/align/tests/AlignTestSupport.h"

namespace {

using aligntest::fill;
using rgbdWarp::Gradient;
using rgbdWarp::MaskPair;

// A pinhole source and target of one size: source pixel (c, r) at depth d
// lands on target pixel (c, r) under the identity.
struct WarpScene {
    // For 8 x 6 pixels the focal length is 10 and the centre (3.5, 2.5). The image contents are
    // simple functions of x and y, so that a sample shows which pixels it came from.
    explicit WarpScene(CVD::ImageRef size)
        : size(size),
          camera(size, {10.0f * size.x / 8.0f, 10.0f * size.x / 8.0f, (size.x - 1) / 2.0f, (size.y - 1) / 2.0f}),
          depth(size), rays(size), key(size), grey(size), targetDepth(size), intensityGradient(size),
          depthGradient(size), masks(size), colour(size), sourceNormals(size), targetNormals(size)
    {
        // No pixel has depth until a test sets one, so in the small scenes only the pixel under
        // test projects.
        fill(depth, 0);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const CVD::ImageRef at(x, y);
                // The inverse of the projection at depth 1. Pixel x = 2 gives (2 - 3.5) / 10 =
                // -0.15, which at depth 1000 is -150 and projects back to 2.
                rays[at] = TooN::makeVector((x - camera.cx) / camera.fx, (y - camera.cy) / camera.fy);
                key[at] = static_cast<unsigned short>(10 * x + y);
                grey[at] = static_cast<unsigned char>(20 * x + y);
                targetDepth[at] = static_cast<unsigned short>(1000 + x);
                intensityGradient[at] = TooN::makeVector<short>(static_cast<short>(x - 3), -3);
                depthGradient[at] = TooN::makeVector<short>(5, static_cast<short>(-y));
                masks[at] = TooN::makeVector<unsigned char>(0, 0);
                // The product wraps in 8 bits from x = 9 on (270 becomes 14), which does no harm
                // where two warps of the same scene are compared.
                colour[at] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(x * 30), 100, 7);
                sourceNormals[at] = TooN::makeVector<signed char>(0, 0, -127);
                targetNormals[at] = TooN::makeVector<signed char>(0, 0, -127);
            }
    }
    // Returns views and not copies: the scene must outlive them, and a pixel changed later is seen
    // through them. The extra intensity is not set here; a test that wants it adds it.
    rgbdWarp::ReadImages readImages()
    {
        rgbdWarp::ReadImages r;
        r.keyIntensity = key;
        r.intensity = grey;
        r.depth = targetDepth;
        r.intensityGradient = intensityGradient;
        r.depthGradient = depthGradient;
        r.masks = masks;
        r.colour = colour;
        r.size = size;
        r.stride = size.x;
        return r;
    }

    CVD::ImageRef size;
    LinearCamera camera;
    CVD::Image<unsigned short> depth;
    CVD::Image<TooN::Vector<2, float>> rays;
    CVD::Image<unsigned short> key;
    CVD::Image<unsigned char> grey;
    CVD::Image<unsigned short> targetDepth;
    CVD::Image<Gradient> intensityGradient, depthGradient;
    CVD::Image<MaskPair> masks;
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    CVD::Image<NormalPixel> sourceNormals, targetNormals;
    // Serves the first set of results made for a scene. A second set that lives at the same time
    // needs an allocator of its own.
    PerThreadStackBufferAllocator allocator;
};

// A pose with no rotation and scale 1, moving points in the units of the depth images.
TooN::SIM3<double> translation(double x, double y, double z)
{
    TooN::SIM3<double> pose;
    pose.get_translation() = TooN::makeVector(x, y, z);
    return pose;
}

TEST(ViewWarp, GoldenPixels)
{
    // prepare changes the target scene before the warp and may be empty; check gets the results,
    // the pixel and the count of pixels that landed outside.
    struct Case {
        const char* name;
        CVD::ImageRef pixel;
        unsigned short depth;
        TooN::SIM3<double> pose;
        std::function<void(WarpScene&)> prepare;
        bool colour;
        std::function<void(const rgbdWarp::ResultBuffers&, CVD::ImageRef, int outside)> check;
    };
    // A move of 25 at depth 1000 with focal length 10 shifts the projection by 10 x 25 / 1000 =
    // 0.25 pixels, so pixel 2 lands on 2.25. A bilinear sample needs a right and a lower
    // neighbour, which is why a point exactly on the last column counts as outside.
    const Case cases[] = {
        {"on a pixel: weights of 1/65536 truncate the sample", {2, 2}, 1000, TooN::SIM3<double>(), nullptr, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int outside) {
             // The first entry is the offset of the upper left neighbour, row 2 of 8 pixels plus
             // column 2. The other two are the fractions in 1/65536, here 1 rather than 0 although
             // the point lies exactly on a pixel.
             EXPECT_EQ(r.sampleTaps[at], TooN::makeVector(2u + 2u * 8u, 1u, 1u));
             EXPECT_EQ(r.keyIntensity[at], 21);  // 22 x 65534 >> 16
             EXPECT_EQ(r.intensity[at], 42);     // (42 x 65534 + 32767) >> 16 in the full variant
             EXPECT_EQ(r.depth[at], 1002);
             EXPECT_EQ(r.warpedDepth[at], 1000);
             EXPECT_EQ(r.flags[at][1], 0u);
             EXPECT_EQ(outside, 0);
         }},
        {"a quarter pixel right", {2, 2}, 1000, translation(25, 0, 0), nullptr, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int) {
             // A quarter of 65536 is 16384, and the same extra 1 is on top.
             EXPECT_EQ(r.sampleTaps[at][1], 16385u);
             EXPECT_NEAR(r.targetCoordinates[at][0], 2.25f, 1e-5f);
             // 22 and 32 at 3/4 and 1/4, truncated: 24.
             EXPECT_EQ(r.keyIntensity[at], 24);
             // Signed gradients round half away from zero: x - 3 gives -1 and 0.
             EXPECT_EQ(r.intensityGradient[at][0], -1);
             EXPECT_EQ(r.intensityGradient[at][1], -3);
         }},
        {"last column lies outside", {7, 2}, 1000, TooN::SIM3<double>(), nullptr, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int outside) {
             EXPECT_EQ(r.flags[at][1], 1u);
             EXPECT_EQ(outside, 1);
             // An outside pixel gets the marker for a missing intensity, depth 0 and its second
             // mask byte set, so later steps leave it out.
             EXPECT_EQ(r.keyIntensity[at], 65535);
             EXPECT_EQ(r.depth[at], 0);
             EXPECT_EQ(r.masks[at], TooN::makeVector<unsigned char>(0, 1));
         }},
        {"a 65535 neighbour of weight 0 still marks the sample", {3, 3}, 1000, TooN::SIM3<double>(),
         [](WarpScene& s) { s.key[CVD::ImageRef(4, 4)] = 65535; }, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int) { EXPECT_EQ(r.keyIntensity[at], 65535); }},
        {"19.5 mm is too near", {2, 2}, 20, translation(0, 0, -0.5), nullptr, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int outside) {
             // 20 - 0.5 = 19.5 is refused, while 20 - 0.4 = 19.6 in the next case passes and is
             // stored rounded to 20. The nearest accepted depth therefore lies between these two.
             EXPECT_EQ(r.warpedDepth[at], 0);
             EXPECT_EQ(r.targetCoordinates[at], TooN::makeVector(-1.0f, -1.0f));
             EXPECT_EQ(r.sampleTaps[at][1], 1u);
             EXPECT_EQ(outside, 0);  // no depth: not counted
         }},
        {"19.6 mm projects", {2, 2}, 20, translation(0, 0, -0.4), nullptr, false,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int) { EXPECT_EQ(r.warpedDepth[at], 20); }},
        {"colour key in a neighbour", {3, 3}, 1000, TooN::SIM3<double>(),
         [](WarpScene& s) { s.colour[CVD::ImageRef(4, 3)] = CVD::Rgb<unsigned char>(245, 59, 229); }, true,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int) {
             // The key colour is passed on whole and not blended, even though the neighbour that
             // has it carries next to no weight. Blending would give a colour that no longer
             // matches the key.
             EXPECT_EQ(r.colour[at], CVD::Rgb<unsigned char>(245, 59, 229));
             EXPECT_EQ(r.intensity[at], 62);  // light variant: 63 x 65534 >> 16, no rounding
         }},
        {"colour sampled", {3, 3}, 1000, TooN::SIM3<double>(), nullptr, true,
         [](const rgbdWarp::ResultBuffers& r, CVD::ImageRef at, int) {
             // The pixel holds (90, 100, 7); the weight just below 1 and the truncation take one
             // off each channel.
             EXPECT_EQ(r.colour[at], CVD::Rgb<unsigned char>(89, 99, 6));
         }},
    };
    for (const Case& c : cases) {
        // A new scene for each case, because prepare may have altered the last one.
        WarpScene s(CVD::ImageRef(8, 6));
        s.depth[c.pixel] = c.depth;
        if (c.prepare)
            c.prepare(s);
        rgbdWarp::ResultBuffers results(&s.allocator, s.size, c.colour, false);
        // Both counters start at -1 and are expected at 0 or more, so the warp has to set them and
        // not merely add to them.
        int outside = -1, rejects = -1;
        // The full and the colour outputs are alternatives, chosen by c.colour. The normal
        // threshold of -1 switches the normal test off, so the missing normals are allowed.
        warpRgbdToView(c.pose, s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr, s.camera,
                       CVD::ImageRef(0, 0), s.size, !c.colour, c.colour, -1.0f, true, results, outside, rejects,
                       nullptr, 1);
        SCOPED_TRACE(c.name);
        c.check(results, c.pixel, outside);
        EXPECT_EQ(rejects, 0);
        // The outside mask joins two reasons that the count keeps apart: a pixel without depth is
        // masked but not counted, a pixel that lands beyond the target is both.
        EXPECT_EQ(results.outsideMask[c.pixel], results.warpedDepth[c.pixel] == 0 ? 1 : results.flags[c.pixel][1]);
        EXPECT_EQ(results.outsideMask[CVD::ImageRef(0, 0)], 1);  // no depth
    }
}

TEST(ViewWarp, NormalTestCountsEachFailedTest)
{
    // A pixel can fail two tests, and each failure is counted, so one pixel may add 2 to the
    // rejects while its mask byte is still just 1.
    struct Case {
        const char* name;
        signed char sourceZ, targetZ;
        bool sourceMaskSet;
        int expectedRejects;
    };
    // Normals are stored x 128; the test reads the source normal against the
    // ray to the point and against the sampled target normal.
    const Case cases[] = {
        {"along the ray, agreeing", 127, 127, false, 0},
        {"facing back, disagreeing: both tests fail", -127, 127, false, 2},
        {"facing back, agreeing with the target", -127, -127, false, 1},
        {"disagreeing where the source mask excuses it", -127, 127, true, 1},
    };
    for (const Case& c : cases) {
        // Only pixel (3, 2) has depth, so the reject count belongs to it alone.
        WarpScene s(CVD::ImageRef(8, 6));
        s.depth[CVD::ImageRef(3, 2)] = 1000;
        fill(s.sourceNormals, TooN::makeVector<signed char>(0, 0, c.sourceZ));
        fill(s.targetNormals, TooN::makeVector<signed char>(0, 0, c.targetZ));
        CVD::Image<MaskPair> sourceMasks(s.size);
        // A set first byte in the source mask excuses the comparison with the target normal, but
        // not the one with the ray: the last case still counts 1.
        fill(sourceMasks, TooN::makeVector<unsigned char>(c.sourceMaskSet ? 1 : 0, 0));
        rgbdWarp::ResultBuffers results(&s.allocator, s.size, false, true);
        int outside = 0, rejects = 0;
        // The warp takes pointers to these views, and a null pointer means absent, so they need
        // names that live through the call.
        const CVD::SubImage<NormalPixel> sn = s.sourceNormals, tn = s.targetNormals;
        const CVD::SubImage<MaskPair> sm = sourceMasks;
        warpRgbdToView(TooN::SIM3<double>(), s.readImages(), s.depth, s.rays, &sn, &tn, &sm, s.camera,
                       CVD::ImageRef(0, 0), s.size, true, false, 0.5f, false, results, outside, rejects, nullptr, 1);
        // The threshold of 0.5 is far from the cosines met here, which are close to 1 or -1, so
        // rounding cannot decide a case.
        EXPECT_EQ(rejects, c.expectedRejects) << c.name;
        EXPECT_EQ(results.masks[CVD::ImageRef(3, 2)][1], c.expectedRejects > 0 ? 1 : 0) << c.name;
        // 127 / 128 clamps to 0.99 and back: 127; -127 stays.
        EXPECT_EQ(results.targetNormals[CVD::ImageRef(3, 2)][2], c.targetZ) << c.name;
    }

    WarpScene s(CVD::ImageRef(8, 6));
    rgbdWarp::ResultBuffers results(&s.allocator, s.size, false, false);
    int outside = 0, rejects = 0;
    // A normal threshold above zero without normals to test must be refused.
    EXPECT_THROW(warpRgbdToView(TooN::SIM3<double>(), s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr,
                                s.camera, CVD::ImageRef(0, 0), s.size, true, false, 0.5f, false, results, outside,
                                rejects, nullptr, 1),
                 GSInternalException);
    // Asks for the full and the colour outputs at once, into buffers made without colour; this has
    // to throw as well.
    EXPECT_THROW(warpRgbdToView(TooN::SIM3<double>(), s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr,
                                s.camera, CVD::ImageRef(0, 0), s.size, true, true, -1.0f, false, results, outside,
                                rejects, nullptr, 1),
                 GSInternalException);
}

// A 64 x 48 scene with random target content and depth, seen through a
// small motion.
void randomise(WarpScene& s, unsigned seed)
{
    // Afterwards about one pixel in eight has no depth and one in eight has a missing key
    // intensity, so both kinds turn up among the samples. Normals and colours are left as the
    // constructor set them.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grey(0, 255), depth(600, 3000), grad(-200, 200), flag(0, 7);
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) {
            const CVD::ImageRef at(x, y);
            s.depth[at] = flag(rng) == 0 ? 0 : static_cast<unsigned short>(depth(rng));
            s.key[at] = flag(rng) == 0 ? 65535 : static_cast<unsigned short>(grey(rng));
            s.grey[at] = static_cast<unsigned char>(grey(rng));
            s.targetDepth[at] = static_cast<unsigned short>(depth(rng));
            s.intensityGradient[at] = TooN::makeVector<short>(static_cast<short>(grad(rng)), static_cast<short>(grad(rng)));
            s.depthGradient[at] = TooN::makeVector<short>(static_cast<short>(grad(rng)), static_cast<short>(grad(rng)));
            s.masks[at] = TooN::makeVector<unsigned char>(flag(rng) == 0, flag(rng) == 1);
        }
}

// Stops at the first difference and names the pixel. Being an assertion in a helper, it ends the
// helper and not the calling test.
template <typename T>
void expectSameImages(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, const char* what)
{
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            ASSERT_EQ(a[CVD::ImageRef(x, y)], b[CVD::ImageRef(x, y)]) << what << " at " << x << ", " << y;
}

// The scene's target planes packed as the alignment reads them.
void packWarpTargets(const WarpScene& s, CVD::Image<PackedDGM>& dgm, CVD::Image<PackedGG>& gg)
{
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) {
            const CVD::ImageRef at(x, y);
            // Depth, both mask bytes and the depth gradient share one texel, and the two
            // intensities and their gradient the other. All the values for one sample thus come
            // from two reads per neighbour. Colour and extra intensity have no place in them.
            dgm[at] = PackedDGM{s.targetDepth[at], s.masks[at][0], s.masks[at][1], s.depthGradient[at][0],
                                s.depthGradient[at][1]};
            gg[at] = PackedGG{s.key[at], s.grey[at], s.intensityGradient[at][0], s.intensityGradient[at][1]};
        }
}

// Translation, then rotation, then the logarithm of the scale. The motion is small enough to keep
// most points in view, yet turns and scales a little, so the samples fall between pixels.
const TooN::SIM3<double> kMotion =
    TooN::SIM3<double>::exp(TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002));

TEST(ViewWarp, PackedTargetsAgreeWithPlanesButForEightBitRounding)
{
    WarpScene s(CVD::ImageRef(64, 48));
    randomise(s, 11);
    CVD::Image<PackedDGM> dgm(s.size);
    CVD::Image<PackedGG> gg(s.size);
    packWarpTargets(s, dgm, gg);
    // The last field is the row stride in pixels, equal to the width because the images have no
    // gap between rows.
    rgbdWarp::PackedReadImages packed{dgm, gg, s.size, s.size.x};
    rgbdWarp::ResultBuffers planes(&s.allocator, s.size, false, false);
    int outsideA = 0, outsideB = 0, rejects = 0;
    warpRgbdToView(kMotion, s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr, s.camera,
                   CVD::ImageRef(0, 0), s.size, true, false, -1.0f, true, planes, outsideA, rejects, nullptr, 1);
    {
        PerThreadStackBufferAllocator otherAllocator;  // the keyed slots are taken by the first set
        rgbdWarp::ResultBuffers texels(&otherAllocator, s.size, false, false);
        warpRgbdToViewPacked(kMotion, packed, s.depth, s.rays, nullptr, nullptr, nullptr, s.camera, s.size, -1.0f,
                             true, texels, outsideB, rejects, nullptr, 1);
        EXPECT_EQ(outsideA, outsideB);
        // Some points must leave the target, or the handling of outside pixels would not be
        // compared at all.
        EXPECT_GT(outsideA, 0);
        expectSameImages<unsigned short>(planes.keyIntensity, texels.keyIntensity, "key intensity");
        expectSameImages<unsigned short>(planes.depth, texels.depth, "depth");
        expectSameImages<Gradient>(planes.intensityGradient, texels.intensityGradient, "intensity gradient");
        expectSameImages<Gradient>(planes.depthGradient, texels.depthGradient, "depth gradient");
        expectSameImages<MaskPair>(planes.masks, texels.masks, "masks");
        expectSameImages<unsigned char>(planes.outsideMask, texels.outsideMask, "outside mask");
        // The separate images round the 8-bit intensity, while the packed form cuts it off. A
        // value of 42 exactly on a pixel gives 42 with rounding and 42 x 65534 >> 16 = 41 without.
        // So the first may be higher by one but never lower.
        int roundedUp = 0;
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) {
                const int difference = planes.intensity[CVD::ImageRef(x, y)] - texels.intensity[CVD::ImageRef(x, y)];
                ASSERT_TRUE(difference == 0 || difference == 1) << x << ", " << y;
                roundedUp += difference;
            }
        // Makes sure that the difference really occurs. If both forms came to round alike, this
        // would fail and the allowance above could go.
        EXPECT_GT(roundedUp, 0);
    }
}

TEST(ViewWarp, StripesEqualTheSerialWarp)
{
    ThreadPool pool(4);
    WarpScene s(CVD::ImageRef(64, 48));
    randomise(s, 12);
    // Copies that outlive the serial result buffers, which end with the block below.
    CVD::Image<MaskPair> serialMasks(s.size);
    CVD::Image<unsigned short> serialDepth(s.size);
    int serialOutside = 0, rejects = 0;
    {
        rgbdWarp::ResultBuffers serial(&s.allocator, s.size, false, false);
        // One part, so the pool has nothing to share out and this result serves as the measure for
        // the others.
        warpRgbdToView(kMotion, s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr, s.camera,
                       CVD::ImageRef(0, 0), s.size, true, false, -1.0f, false, serial, serialOutside, rejects, &pool,
                       1);
        CVD::copyImage<MaskPair>(serial.masks, serialMasks);
        CVD::copyImage<unsigned short>(serial.depth, serialDepth);
    }
    ASSERT_GT(serialOutside, 0);
    // Stripes on fewer threads than stripes run in turn on the threads there are.
    const std::pair<int, int> partsAndThreads[] = {{0, 0}, {3, 0}, {16, 0}, {40, 0}, {16, 1}, {16, 3}};
    // 48 rows split evenly into 3 or 16 stripes but not into 40, so the last setting gives stripes
    // of different heights. Part count 0 must still warp the whole view.
    for (const auto& [parts, threads] : partsAndThreads) {
        PerThreadStackBufferAllocator otherAllocator;
        rgbdWarp::ResultBuffers striped(&otherAllocator, s.size, false, false);
        // Starts at -1, so that a count which was added to instead of set comes out one short.
        int outside = -1;
        warpRgbdToView(kMotion, s.readImages(), s.depth, s.rays, nullptr, nullptr, nullptr, s.camera,
                       CVD::ImageRef(0, 0), s.size, true, false, -1.0f, false, striped, outside, rejects, &pool,
                       static_cast<std::uint8_t>(parts), threads);
        // Part count 0 used to compute nothing and report a clean warp.
        EXPECT_EQ(outside, serialOutside) << parts << " parts on " << threads << " threads";
        expectSameImages<MaskPair>(striped.masks, serialMasks, "masks");
        expectSameImages<unsigned short>(striped.depth, serialDepth, "depth");
    }
}

// The bytes of every pixel of two images, row by row (floats compared as
// bits, so that a different zero sign or rounding shows).
template <typename T>
void expectSameBytes(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, const char* what)
{
    // The sizes must agree first, since the loop takes its bounds from a and would otherwise read
    // past a smaller b.
    ASSERT_EQ(a.size(), b.size()) << what;
    // One comparison per row, so a gap between rows is neither read nor compared.
    for (int y = 0; y < a.size().y; ++y)
        ASSERT_EQ(std::memcmp(&a[CVD::ImageRef(0, y)], &b[CVD::ImageRef(0, y)], sizeof(T) * a.size().x), 0)
            << what << " in row " << y;
}

// The outputs over the warped region.
void expectSameResults(const rgbdWarp::ResultBuffers& a, const rgbdWarp::ResultBuffers& b, CVD::ImageRef origin,
                       CVD::ImageRef size)
{
    // Takes the same region out of both images. What lies beyond it is not compared here, because
    // a warp of a part of the view does not fill the rest. Colour and target normals are also left
    // to the callers that ask for them.
    const auto same = [&](const auto& imageA, const auto& imageB, const char* what) {
        expectSameBytes(imageA.sub_image(origin, size), imageB.sub_image(origin, size), what);
    };
    same(a.viewPoint, b.viewPoint, "points");
    same(a.targetCoordinates, b.targetCoordinates, "target coordinates");
    same(a.sampleTaps, b.sampleTaps, "taps");
    same(a.flags, b.flags, "flags");
    same(a.warpedDepth, b.warpedDepth, "warped depth");
    same(a.keyIntensity, b.keyIntensity, "key intensity");
    same(a.intensity, b.intensity, "intensity");
    same(a.depth, b.depth, "depth");
    same(a.intensityGradient, b.intensityGradient, "intensity gradient");
    same(a.depthGradient, b.depthGradient, "depth gradient");
    same(a.masks, b.masks, "masks");
    same(a.outsideMask, b.outsideMask, "outside mask");
    // The extra intensity is written for every pixel that is not sampled
    // (without separate extra images, for no other).
    for (int y = origin.y; y < origin.y + size.y; ++y)
        for (int x = origin.x; x < origin.x + size.x; ++x) {
            const CVD::ImageRef at(x, y);
            // b is the reference, and its depth and flags decide which pixels count as not
            // sampled. They were compared with those of a above, so the choice holds for both.
            if (b.warpedDepth[at] == 0 || b.flags[at][1] != 0) {
                ASSERT_EQ(a.extraIntensity[at], b.extraIntensity[at]) << "extra intensity at " << x << ", " << y;
            }
        }
}

// Source pixels at the ends of what the projection meets: rays of NaN, of
// infinities and of signed zeros, the largest depth, and depths that the
// motion below brings exactly onto the camera plane (z = 0).
void plantProjectionEdges(WarpScene& s)
{
    // NaN shows up a comparison written the wrong way round, since every ordered comparison with
    // it is false. Signed zeros show a change in the order of operations that plain equality would
    // hide.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const TooN::Vector<2, float> rays[] = {
        TooN::makeVector(nan, 0.1f),   TooN::makeVector(0.1f, nan),   TooN::makeVector(inf, 0.0f),
        TooN::makeVector(-inf, inf),   TooN::makeVector(-0.0f, 0.0f), TooN::makeVector(0.0f, -0.0f),
        TooN::makeVector(-0.0f, -0.0f)};
    // k counts the planted pixels. The start column shifts with the row, so the special values
    // land at different places within a group of four or eight, next to ordinary ones.
    int k = 0;
    for (int y = 0; y < s.size.y; y += 3)
        for (int x = y % 5; x < s.size.x; x += 7, ++k) {
            const CVD::ImageRef at(x, y);
            switch (k % 10) {
            case 7: s.depth[at] = 65535; break;
            // At depth 65535 the product with the ray is as large as this image type allows.
            case 8: s.depth[at] = 1000; break;
            // A move of -1000 along the axis without rotation brings this depth to exactly z = 0,
            // where the projection would divide by zero. Under the other motions it is an ordinary
            // depth.
            case 9: s.depth[at] = 0; s.rays[at] = rays[(k / 10) % 7]; break;
            // A special ray with no depth: the pixel must be left out whatever its ray holds. k /
            // 10 steps through the rays, as k itself would at a different pace.
            default: s.rays[at] = rays[k % 7]; break;
            }
        }
}

// Points are carried into the target four or eight at a time. Every output
// must be that of the pixel-by-pixel form to the bit, on each path this
// processor has, from planes and from packed texels, for motions that leave
// the target, bring points behind or right in front of the camera or onto
// its plane, through a distorting camera, for rays and depths at the ends of
// their ranges, and for a region whose width leaves partial groups.
TEST(ViewWarp, FourPixelProjectionEqualsPixelByPixelBitForBit)
{
    struct Case {
        const char* name;
        TooN::Vector<7, double> motion;
        bool distorted;
        CVD::ImageRef origin, size;
        double radiusLimit = -1.0;  // the camera's own where negative
        bool edgeValues = false;
    };
    // The width of 61 leaves one pixel over after groups of four and five after groups of eight;
    // 59 leaves three in both. The limit 0.0123456789 falls between two neighbouring floats, so
    // rounding it to float could change the verdict on a point close to it.
    const Case cases[] = {
        {"small motion", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), false, {0, 0}, {64, 48}},
        {"large turn, points leave", TooN::makeVector(-150.0, 90.0, -300.0, 0.2, 0.35, -0.1, 0.0), false, {0, 0},
         {64, 48}},
        {"points behind and just in front", TooN::makeVector(0.0, 0.0, -1200.0, 0.0, 0.0, 0.0, 0.0), false, {0, 0},
         {64, 48}},
        {"distorting camera", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), true, {0, 0}, {64, 48}},
        {"partial group of four", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), false, {1, 2},
         {61, 40}},
        {"radius limit between two floats", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), false,
         {0, 0}, {64, 48}, 0.0123456789},
        {"edge values, points onto the camera plane", TooN::makeVector(0.0, 0.0, -1000.0, 0.0, 0.0, 0.0, 0.0),
         false, {0, 0}, {64, 48}, -1.0, true},
        {"edge values, small motion", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), false, {3, 1},
         {59, 47}, -1.0, true},
        {"edge values, distorting camera", TooN::makeVector(13.0, -7.0, 20.0, 0.01, -0.02, 0.015, 0.002), true,
         {0, 0}, {64, 48}, -1.0, true},
    };
    // The first four values match the camera of a 64 x 48 scene: 10 x 64 / 8 = 80 for the focal
    // lengths, 31.5 and 23.5 for the centre. The rays of the scene can therefore be used
    // unchanged, and only the projection into the target is distorted.
    const auto distortedModel = std::make_shared<TarnCamera>(
        std::vector<float>{80.0f, 80.0f, 31.5f, 23.5f, 0.08f, -0.15f, 0.05f}, CVD::ImageRef(64, 48), 200, -1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpScene s(CVD::ImageRef(64, 48));
        randomise(s, 17);
        if (c.edgeValues)
            plantProjectionEdges(s);
        // Has to be set before the warp, which reads the camera through the pointer in b.
        if (c.radiusLimit > 0.0)
            s.camera.maxRadiusSquared = c.radiusLimit;
        // The cast brings both choices to the base type, so the reference binds to the camera
        // itself and no copy is made.
        const BasicCamera& camera = c.distorted ? static_cast<const BasicCamera&>(*distortedModel) : s.camera;
        const TooN::SIM3<double> pose = TooN::SIM3<double>::exp(c.motion);
        rgbdWarp::BackwarpHelpers b;
        b.depth = s.depth;
        b.rays = s.rays;
        b.camera = &camera;
        b.fullOutputs = true;
        b.maskOutside = true;
        CVD::Image<PackedDGM> dgm(s.size);
        CVD::Image<PackedGG> gg(s.size);
        packWarpTargets(s, dgm, gg);
        const rgbdWarp::PackedReadImages packed{dgm, gg, s.size, s.size.x};
        for (const CVD::simd::Path path : CVD::simd::supportedPaths())
        for (const bool texels : {false, true}) {
            SCOPED_TRACE(CVD::simd::pathName(path));
            // Applies to the fast and the reference warp alike. What sets them apart is the
            // projection form passed to the second call.
            const CVD::simd::ScopedPathLimit limit(path);
            // Two allocators, because both sets of results are alive at the same time.
            PerThreadStackBufferAllocator fastAllocator, referenceAllocator;
            rgbdWarp::ResultBuffers fast(&fastAllocator, s.size, false, false);
            rgbdWarp::ResultBuffers reference(&referenceAllocator, s.size, false, false);
            int fastOutside = 0, referenceOutside = 0, rejects = 0;
            const auto form = rgbdWarp::ProjectionForm::PixelByPixel;
            if (texels) {
                // Called without a form, this takes the grouped projection; the second call names
                // the pixel-by-pixel form. The rest of the arguments must stay the same, or the
                // comparison would mean nothing.
                rgbdWarp::warpStripePacked(pose, packed, b, c.size, fast, fastOutside, rejects, c.origin);
                rgbdWarp::warpStripePacked(pose, packed, b, c.size, reference, referenceOutside, rejects, c.origin,
                                           form);
            } else {
                rgbdWarp::warpStripe(pose, s.readImages(), b, c.size, fast, fastOutside, rejects, c.origin);
                rgbdWarp::warpStripe(pose, s.readImages(), b, c.size, reference, referenceOutside, rejects, c.origin,
                                     form);
            }
            SCOPED_TRACE(texels ? "packed texels" : "planes");
            EXPECT_EQ(fastOutside, referenceOutside);
            // Every case has to send some points outside, so that the code for them is part of the
            // comparison.
            EXPECT_GT(referenceOutside, 0);
            expectSameResults(fast, reference, c.origin, c.size);
        }
    }
}

// The packed texels are sampled on the processor's vector path, eight
// pixels at a time where it can. Every output must be that of the portable
// sampling to the bit, on each path this processor has, for texels at the
// ends of their ranges: invalid grey, the largest depths, gradients of
// -32768 and 32767, every flag bit; over the whole grid and over a region
// whose rows start off a group of eight and end in a partial one; and the
// extra intensity of sampled pixels is left as it was.
TEST(ViewWarp, VectorPackedSamplingEqualsPortableBitForBit)
{
    WarpScene s(CVD::ImageRef(64, 48));
    randomise(s, 23);
    CVD::Image<PackedDGM> dgm(s.size);
    CVD::Image<PackedGG> gg(s.size);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> word(0, 65535), choice(0, 3);
    // Half of the draws are one of the two ends of the 16-bit range and the rest spread over all
    // of it. Sums of weighted ends are where an intermediate value that is too narrow would
    // overflow.
    const auto gradient = [&] {
        const int c = choice(rng);
        return static_cast<std::int16_t>(c == 0 ? -32768 : c == 1 ? 32767 : word(rng) - 32768);
    };
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) {
            const CVD::ImageRef at(x, y);
            const auto depth = static_cast<std::uint16_t>(choice(rng) == 0 ? 65535 : word(rng));
            // One draw fills both mask bytes with random bits, so bits beyond the lowest are seen
            // too.
            const auto flags = static_cast<std::uint16_t>(word(rng));
            dgm[at] = PackedDGM{depth, static_cast<std::uint8_t>(flags & 0xff), static_cast<std::uint8_t>(flags >> 8),
                                gradient(), gradient()};
            // The key intensity is either the marker 65535 or an 8-bit value, so many samples have
            // a mix of valid and missing neighbours.
            const auto grey = static_cast<std::uint16_t>(choice(rng) == 0 ? 65535 : word(rng) & 0xff);
            gg[at] = PackedGG{grey, static_cast<std::uint16_t>(choice(rng) == 0 ? 255 : word(rng) & 0xff), gradient(),
                              gradient()};
        }
    const rgbdWarp::PackedReadImages packed{dgm, gg, s.size, s.size.x};
    rgbdWarp::BackwarpHelpers b;
    b.depth = s.depth;
    b.rays = s.rays;
    b.camera = &s.camera;
    b.fullOutputs = true;
    b.maskOutside = true;
    // Beside the small motions, a sideways move that carries whole groups of
    // eight off the target (filled at once on the vector path), and one that
    // carries the whole view off it.
    const std::pair<CVD::ImageRef, CVD::ImageRef> regions[] = {{CVD::ImageRef(0, 0), s.size},
                                                               {CVD::ImageRef(3, 1), CVD::ImageRef(53, 45)}};
    // With focal length 80 a move of -500 shifts a point by 80 x 500 / 3000 = 13 to 80 x 500 / 600
    // = 67 pixels. Near points thus leave the target and far ones stay. A move of 5000 shifts the
    // farthest by 133 rows, more than the 48 there are.
    for (const TooN::SIM3<double>& pose :
         {kMotion, translation(12.5, -6.25, 3.0), translation(-500.0, 0.0, 0.0), translation(0.0, 5000.0, 0.0)})
        for (const auto& [origin, size] : regions)
            for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
                SCOPED_TRACE(CVD::simd::pathName(path));
                const CVD::simd::ScopedPathLimit limit(path);
                PerThreadStackBufferAllocator fastAllocator, referenceAllocator;
                rgbdWarp::ResultBuffers fast(&fastAllocator, s.size, false, false);
                rgbdWarp::ResultBuffers reference(&referenceAllocator, s.size, false, false);
                // Both buffers start with the same pattern, different at each pixel because y
                // stays below 97. The largest value is 63 x 97 + 47 = 6158, so nothing wraps.
                for (int y = 0; y < s.size.y; ++y)
                    for (int x = 0; x < s.size.x; ++x)
                        fast.extraIntensity[CVD::ImageRef(x, y)] = reference.extraIntensity[CVD::ImageRef(x, y)] =
                            static_cast<unsigned short>(x * 97 + y);
                int fastOutside = 0, referenceOutside = 0, rejects = 0;
                rgbdWarp::warpStripePacked(pose, packed, b, size, fast, fastOutside, rejects, origin);
                rgbdWarp::warpStripePacked(pose, packed, b, size, reference, referenceOutside, rejects, origin,
                                           rgbdWarp::ProjectionForm::PixelByPixel);
                // No minimum is asked of the count here; what matters is that both forms agree for
                // each pose and region.
                EXPECT_EQ(fastOutside, referenceOutside);
                expectSameResults(fast, reference, origin, size);
                // Covers the whole image and not just the region, so a vector store that touches a
                // sampled pixel, or runs past the end of a row of the region, breaks the pattern
                // and shows.
                expectSameBytes(fast.extraIntensity, reference.extraIntensity, "extra intensity");
            }
}


// The target normals are sampled and the normal test run on the processor's
// vector path. Every output and the reject count must be those of the
// portable passes to the bit, on each path, from planes and from packed
// texels: normals at the ends of their range, taps on the last valid column
// and row and exactly on texels, mask bytes other than 0 and 1, source masks
// that excuse a disagreement, and a width that leaves a partial group.
TEST(ViewWarp, VectorNormalPassesEqualPortableBitForBit)
{
    WarpScene s(CVD::ImageRef(64, 48));
    randomise(s, 29);
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> component(-128, 127), choice(0, 5), flags(0, 255);
    // Two thirds of the normals have -100 along the axis and lean sideways by up to 64. The others
    // put 127 or -128 there. An x of -128 or a y of 127 is mixed in as well.
    const auto normal = [&] {
        const int c = choice(rng);
        // Mostly facing the camera, so that both tests pass and fail.
        return TooN::makeVector<signed char>(static_cast<signed char>(c == 0 ? -128 : component(rng) / 2),
                                             static_cast<signed char>(c == 1 ? 127 : component(rng) / 2),
                                             static_cast<signed char>(c == 2 ? 127 : c == 3 ? -128 : -100));
    };
    CVD::Image<MaskPair> sourceMasks(s.size);
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) {
            const CVD::ImageRef at(x, y);
            s.sourceNormals[at] = normal();
            s.targetNormals[at] = normal();
            // Mostly 0, sometimes 1 and sometimes 2, so that the excuse must be read the same way
            // in both forms for a byte that is set but is not 1.
            sourceMasks[at] = TooN::makeVector<unsigned char>(choice(rng) == 0 ? 1 : choice(rng) == 0 ? 2 : 0, 0);
        }
    CVD::Image<PackedDGM> dgm(s.size);
    CVD::Image<PackedGG> gg(s.size);
    packWarpTargets(s, dgm, gg);
    // Changes the packed texels alone, after packing. The planes and the packed form therefore no
    // longer hold the same masks, and each is compared only with its own reference.
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x)
            if (choice(rng) == 0)
                dgm[CVD::ImageRef(x, y)].invalidGradientFlag = static_cast<std::uint8_t>(flags(rng));
    const rgbdWarp::PackedReadImages packed{dgm, gg, s.size, s.size.x};
    // b keeps pointers to these views, so they are made once here and live through all the cases.
    const CVD::SubImage<NormalPixel> sourceNormals = s.sourceNormals, targetNormals = s.targetNormals;
    const CVD::SubImage<MaskPair> sourceMaskView = sourceMasks;
    struct Case {
        const char* name;
        TooN::SIM3<double> pose;
        float threshold;
        bool withSourceMasks;
        CVD::ImageRef origin, size;
    };
    // With focal length 80, a move of (25, 50) at depth 1000 is exactly (2, 4) pixels, so the taps
    // fall on texels; at other depths they fall between them. The width of 62 leaves two pixels
    // over after groups of four and six after groups of eight.
    const Case cases[] = {
        {"small motion", kMotion, 0.3f, true, {0, 0}, {64, 48}},
        {"taps on texels and on the last column and row", translation(25.0, 50.0, 0.0), 0.3f, false, {0, 0},
         {64, 48}},
        {"normals sampled, no test", kMotion, -1.0f, true, {0, 0}, {64, 48}},
        {"partial group of four", kMotion, 0.6f, true, {1, 2}, {62, 40}},
    };
    for (const Case& c : cases)
        for (const bool texels : {false, true})
            for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
                SCOPED_TRACE(std::string(c.name) + (texels ? ", packed texels, " : ", planes, ") +
                             CVD::simd::pathName(path));
                const CVD::simd::ScopedPathLimit limit(path);
                rgbdWarp::BackwarpHelpers b;
                b.depth = s.depth;
                b.rays = s.rays;
                b.camera = &s.camera;
                b.fullOutputs = true;
                b.sourceNormals = &sourceNormals;
                b.targetNormals = &targetNormals;
                // Without source masks no disagreement between the normals is excused.
                b.sourceMasks = c.withSourceMasks ? &sourceMaskView : nullptr;
                b.normalThreshold = c.threshold;
                PerThreadStackBufferAllocator fastAllocator, referenceAllocator;
                // The last argument asks for room for the target normals, which these passes
                // write.
                rgbdWarp::ResultBuffers fast(&fastAllocator, s.size, false, true);
                rgbdWarp::ResultBuffers reference(&referenceAllocator, s.size, false, true);
                int fastOutside = 0, referenceOutside = 0, fastRejects = 0, referenceRejects = 0;
                const auto form = rgbdWarp::ProjectionForm::PixelByPixel;
                if (texels) {
                    rgbdWarp::warpStripePacked(c.pose, packed, b, c.size, fast, fastOutside, fastRejects, c.origin);
                    rgbdWarp::warpStripePacked(c.pose, packed, b, c.size, reference, referenceOutside,
                                               referenceRejects, c.origin, form);
                } else {
                    rgbdWarp::warpStripe(c.pose, s.readImages(), b, c.size, fast, fastOutside, fastRejects, c.origin);
                    rgbdWarp::warpStripe(c.pose, s.readImages(), b, c.size, reference, referenceOutside,
                                         referenceRejects, c.origin, form);
                }
                EXPECT_EQ(fastOutside, referenceOutside);
                EXPECT_EQ(fastRejects, referenceRejects);
                // With the test on, some pixels have to fail it, or equal reject counts would
                // prove little. With threshold -1 the normals are still sampled and compared, but
                // nothing is rejected.
                if (c.threshold > 0.0f) {
                    EXPECT_GT(referenceRejects, 0);
                }
                expectSameResults(fast, reference, c.origin, c.size);
                // expectSameResults leaves the target normals out, since most tests have none, so
                // they are compared here over the same region.
                expectSameBytes(fast.targetNormals.sub_image(c.origin, c.size),
                                reference.targetNormals.sub_image(c.origin, c.size), "target normals");
            }
}


// The separate target images are sampled on the processor's vector path
// (full outputs). Every output must be that of the portable sampling to the
// bit, on each path, with and without the extra intensity, for values at the
// ends of their ranges: invalid key and extra intensity, the largest depths
// and intensities, gradients of -32768 and 32767, every mask bit; the light
// and colour outputs are compared too.
TEST(ViewWarp, VectorPlaneSamplingEqualsPortableBitForBit)
{
    WarpScene s(CVD::ImageRef(64, 48));
    randomise(s, 37);
    // Kept outside the scene, because a target has an extra intensity only when a test attaches
    // one.
    CVD::Image<unsigned short> extra(s.size);
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> word(0, 65535), choice(0, 3);
    const auto gradient = [&] {
        const int c = choice(rng);
        return static_cast<short>(c == 0 ? -32768 : c == 1 ? 32767 : word(rng) - 32768);
    };
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) {
            const CVD::ImageRef at(x, y);
            s.targetDepth[at] = static_cast<unsigned short>(choice(rng) == 0 ? 65535 : word(rng));
            // The marker 65535 is drawn separately for the key and the extra intensity, so a
            // sample may be missing in one and valid in the other.
            s.key[at] = static_cast<unsigned short>(choice(rng) == 0 ? 65535 : word(rng) & 0xff);
            extra[at] = static_cast<unsigned short>(choice(rng) == 0 ? 65535 : word(rng) & 0xff);
            s.grey[at] = static_cast<unsigned char>(choice(rng) == 0 ? 255 : word(rng) & 0xff);
            s.intensityGradient[at] = TooN::makeVector(gradient(), gradient());
            s.depthGradient[at] = TooN::makeVector(gradient(), gradient());
            const int flags = word(rng);
            s.masks[at] = TooN::makeVector<unsigned char>(static_cast<unsigned char>(flags & 0xff),
                                                          static_cast<unsigned char>(flags >> 8));
            // About a quarter of the pixels carry the key colour, so many samples have it in one
            // neighbour and must pass it on unblended.
            if (choice(rng) == 0)
                s.colour[at] = CVD::Rgb<unsigned char>(245, 59, 229);
        }
    struct Case {
        const char* name;
        bool full, colour, withExtra;
    };
    // The light form is the one with neither full nor colour set. The vector sampling of separate
    // images belongs to the full form; the other two show that they too agree with the reference.
    const Case cases[] = {{"full", true, false, false},
                          {"full with extra intensity", true, false, true},
                          {"light with extra intensity", false, false, true},
                          {"colour", false, true, false}};
    // The sideways move carries whole groups of eight off the target.
    for (const Case& c : cases)
        for (const TooN::SIM3<double>& pose : {kMotion, translation(12.5, -6.25, 3.0), translation(-500.0, 0.0, 0.0)})
            for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
                SCOPED_TRACE(std::string(c.name) + ", " + CVD::simd::pathName(path));
                const CVD::simd::ScopedPathLimit limit(path);
                // Taken anew each time, so that the extra intensity attached for one case does not
                // carry over into another.
                rgbdWarp::ReadImages target = s.readImages();
                if (c.withExtra)
                    target.extraIntensity = extra;
                rgbdWarp::BackwarpHelpers b;
                b.depth = s.depth;
                b.rays = s.rays;
                b.camera = &s.camera;
                b.fullOutputs = c.full;
                b.colourOutput = c.colour;
                // Outside points also set the mask, which the comparison then covers along with
                // the samples.
                b.maskOutside = true;
                PerThreadStackBufferAllocator fastAllocator, referenceAllocator;
                // Room for colour is made only when the case samples it.
                rgbdWarp::ResultBuffers fast(&fastAllocator, s.size, c.colour, false);
                rgbdWarp::ResultBuffers reference(&referenceAllocator, s.size, c.colour, false);
                int fastOutside = 0, referenceOutside = 0, rejects = 0;
                // The region is the whole view, 64 pixels wide, so the rows split into full
                // groups; these cases are about the sampled values and not about partial groups.
                rgbdWarp::warpStripe(pose, target, b, s.size, fast, fastOutside, rejects, CVD::ImageRef(0, 0));
                rgbdWarp::warpStripe(pose, target, b, s.size, reference, referenceOutside, rejects,
                                     CVD::ImageRef(0, 0), rgbdWarp::ProjectionForm::PixelByPixel);
                EXPECT_EQ(fastOutside, referenceOutside);
                EXPECT_GT(referenceOutside, 0);
                expectSameResults(fast, reference, CVD::ImageRef(0, 0), s.size);
                expectSameBytes<unsigned short>(fast.extraIntensity, reference.extraIntensity, "extra intensity");
                // Colour is not part of expectSameResults, and without colour output there is no
                // such image to compare.
                if (c.colour)
                    expectSameBytes<CVD::Rgb<unsigned char>>(fast.colour, reference.colour, "colour");
            }
}

} // namespace
