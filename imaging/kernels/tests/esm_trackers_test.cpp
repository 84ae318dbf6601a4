#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "imaging/kernels/EsmTrackers.h"
#include "imaging/kernels/tests/AnalyticScene.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

// Both ESM trackers recover a known sub-pixel motion of a textured image,
// and return the identity where a step cannot be trusted.

using namespace kernel_tests;

namespace {

// 8-bit texture moved by (sx, sy) and turned by `angle` about (ox, oy).
CVD::Image<unsigned char> textured(ImageRef size, float sx, float sy, float angle = 0.0f, float ox = 0.0f,
                                   float oy = 0.0f)
{
    CVD::Image<unsigned char> image(size);
    const float c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Undo the motion: the texture point that lands on (x, y).
            const float dx = x - sx - ox, dy = y - sy - oy;
            const float u = c * dx + s * dy + ox, v = -s * dx + c * dy + oy;
            image[ImageRef(x, y)] = static_cast<unsigned char>(std::lround(analytic_scene::texture(u, v, 0, 0)));
        }
    return image;
}

CVD::EsmMatrix startAt(float x, float y)
{
    return TooN::Data(1.0f, 0.0f, x, 0.0f, 1.0f, y, 0.0f, 0.0f, 1.0f);
}

template <typename Tracker>
CVD::EsmMatrix track(Tracker& tracker, CVD::EsmMatrix H, int steps)
{
    for (int i = 0; i < steps; ++i)
        H = H * tracker.iterate(H, 0, 20.0f);
    return H;
}

TEST(EsmTrackers, RecoverAKnownSubPixelMotion)
{
    const CVD::Image<unsigned char> reference = textured(ImageRef(80, 60), 0, 0);
    // A 24 x 24 template centred at (40, 30) of the reference.
    const CVD::SubImage<unsigned char> templateView = reference.sub_image(ImageRef(28, 18), ImageRef(24, 24));
    const CVD::Image<unsigned char> moved = textured(ImageRef(80, 60), 0.6f, -0.4f);

    CVD::EsmEuclidean euclidean;
    euclidean.setTemplate(templateView);
    euclidean.current8 = moved;
    const CVD::EsmMatrix H1 = track(euclidean, startAt(40, 30), 6);
    EXPECT_NEAR(H1[0][2], 40.6f, 0.05f);
    EXPECT_NEAR(H1[1][2], 29.6f, 0.05f);
    EXPECT_NEAR(H1[1][0], 0.0f, 0.01f);

    CVD::EsmAffine affine;
    affine.setTemplate(templateView);
    affine.current8 = moved;
    const CVD::EsmMatrix H2 = track(affine, startAt(40, 30), 6);
    EXPECT_NEAR(H2[0][2], 40.6f, 0.05f);
    EXPECT_NEAR(H2[1][2], 29.6f, 0.05f);
    EXPECT_NEAR(H2[0][0], 1.0f, 0.01f);
    EXPECT_NEAR(H2[1][1], 1.0f, 0.01f);

    // A small rotation about the template centre: the Euclidean tracker
    // finds the angle.
    const CVD::Image<unsigned char> turned = textured(ImageRef(80, 60), 0.3f, 0.2f, 0.03f, 40.0f, 30.0f);
    euclidean.current8 = turned;
    const CVD::EsmMatrix H3 = track(euclidean, startAt(40, 30), 8);
    EXPECT_NEAR(std::atan2(H3[1][0], H3[0][0]), 0.03f, 0.004f);
    EXPECT_NEAR(H3[0][2], 40.3f, 0.08f);
    // The affine tracker finds the same rotation as a general 2 x 2 block.
    affine.current8 = turned;
    const CVD::EsmMatrix H4 = track(affine, startAt(40, 30), 8);
    EXPECT_NEAR(H4[1][0], std::sin(0.03f), 0.005f);
    EXPECT_NEAR(H4[0][1], -std::sin(0.03f), 0.005f);
    EXPECT_NEAR(H4[0][0], std::cos(0.03f), 0.005f);
    EXPECT_NEAR(H4[0][2], 40.3f, 0.08f);
}

TEST(EsmTrackers, BrightnessTermAndUntrustedSteps)
{
    const CVD::Image<unsigned char> reference = textured(ImageRef(80, 60), 0, 0);
    const CVD::SubImage<unsigned char> templateView = reference.sub_image(ImageRef(28, 18), ImageRef(24, 24));
    CVD::Image<unsigned char> brighter(reference.size());
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            brighter[ImageRef(x, y)] = static_cast<unsigned char>(reference[ImageRef(x, y)] + 6);
    CVD::EsmEuclidean tracker;
    tracker.brightnessMode = 1;
    tracker.setTemplate(templateView);
    tracker.current8 = brighter;
    const CVD::EsmMatrix M = tracker.iterate(startAt(40, 30), 0, 20.0f);
    EXPECT_EQ(tracker.brightnessIncrement, 6);
    EXPECT_NEAR(M[0][2], 0.0f, 0.02f);

    // Most of the template outside the image: the identity, nothing learnt.
    const CVD::EsmMatrix outside = tracker.iterate(startAt(-10, 30), 0, 20.0f);
    EXPECT_EQ(outside, CVD::EsmMatrix(TooN::Identity));
    EXPECT_EQ(tracker.brightnessIncrement, 0);
    EXPECT_EQ(tracker.lastIncrement, TooN::makeVector(0.0f, 0.0f, 0.0f));

    // No template yet: the identity.
    CVD::EsmAffine empty;
    empty.current8 = reference;
    EXPECT_EQ(empty.iterate(startAt(40, 30), 0, 20.0f), CVD::EsmMatrix(TooN::Identity));

    // A stop threshold above the squared norm of b stops the step.
    tracker.brightnessMode = 0;
    tracker.stopThreshold = 1e30;
    EXPECT_EQ(tracker.iterate(startAt(40.5f, 30), 0, 20.0f), CVD::EsmMatrix(TooN::Identity));

    // Factors below 10 would need a residual bound from the histogram, which
    // does not exist: refused, not run without the bound they ask for.
    for (float factor : {9.99f, 0.0f, std::nanf("")}) {
        try {
            tracker.iterate(startAt(40, 30), 0, factor);
            ADD_FAILURE() << "factor " << factor << " ran";
        } catch (const GSInternalException& e) {
            EXPECT_NE(std::string(e.what()).find("residual bound estimated from the histogram"), std::string::npos);
        }
    }
    EXPECT_NO_THROW(tracker.iterate(startAt(40, 30), 0, 10.0f));
}

TEST(EsmAffine, LeversFollowTheTemplateSize)
{
    CVD::EsmAffine tracker;
    CVD::Image<unsigned char> seven(ImageRef(7, 5), 100);
    tracker.setTemplate(seven);
    EXPECT_EQ(tracker.warpJacobians[ImageRef(0, 0)][0], TooN::makeVector(-3, -2, 0, 0, 1, 0));
    EXPECT_EQ(tracker.warpJacobians[ImageRef(6, 4)][1], TooN::makeVector(0, 0, 3, 2, 0, 1));
    CVD::Image<unsigned char> eight(ImageRef(8, 6), 100);
    tracker.setTemplate(eight);
    EXPECT_EQ(tracker.warpJacobians[ImageRef(0, 0)][0], TooN::makeVector(-4, -3, 0, 0, 1, 0));
    EXPECT_EQ(tracker.warpJacobians[ImageRef(7, 5)][0], TooN::makeVector(3, 2, 0, 0, 1, 0));
    const auto* buffer = tracker.warpJacobians.data();
    tracker.setTemplate(eight);
    EXPECT_EQ(tracker.warpJacobians.data(), buffer) << "the same size keeps the buffer";
}

} // namespace

namespace {

CVD::Image<unsigned short> widened(const CVD::SubImage<unsigned char>& image)
{
    CVD::Image<unsigned short> wide(image.size());
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            wide[ImageRef(x, y)] = image[ImageRef(x, y)];
    return wide;
}

TEST(EsmTrackers, SixteenBitImagesWithInvalidPixels)
{
    const CVD::Image<unsigned char> reference = textured(ImageRef(80, 60), 0, 0);
    CVD::Image<unsigned short> templ = widened(reference.sub_image(ImageRef(28, 18), ImageRef(24, 24)));
    CVD::Image<unsigned short> current = widened(textured(ImageRef(80, 60), -0.5f, 0.3f));

    CVD::EsmEuclidean tracker;
    tracker.brightnessMode = 1;
    tracker.setTemplate16(templ);
    tracker.setCurrent16(current);
    CVD::EsmMatrix H = startAt(40, 30);
    int brightness = 0;
    for (int i = 0; i < 6; ++i) {
        H = H * tracker.iterate(H, brightness, 20.0f);
        brightness += tracker.brightnessIncrement;
    }
    EXPECT_NEAR(H[0][2], 39.5f, 0.05f);
    EXPECT_NEAR(H[1][2], 30.3f, 0.05f);
    EXPECT_EQ(brightness, 0);

    // A current pixel without a value spoils the four samples around it; a
    // template pixel without one is left out through its residual.
    current[ImageRef(45, 33)] = 65535;
    templ[ImageRef(3, 3)] = 65535;
    tracker.setTemplate16(templ);
    tracker.setCurrent16(current);
    tracker.iterate(startAt(40, 30), 0, 20.0f);
    for (const ImageRef p : {ImageRef(16, 14), ImageRef(17, 14), ImageRef(16, 15), ImageRef(17, 15)})
        EXPECT_EQ(tracker.warpedCopy[p], CVD::EsmTransform::kOutside) << p;
    EXPECT_EQ(tracker.warpedCopy[ImageRef(18, 15)], current[ImageRef(46, 33)]);
    EXPECT_EQ(tracker.error[ImageRef(3, 3)], CVD::EsmTransform::kOutside);
}

} // namespace
