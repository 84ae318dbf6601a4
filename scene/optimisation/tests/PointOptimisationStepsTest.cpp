/*
 * Checks the steps that follow the pair terms and finish a key frame: a prior added to H, the
 * depth step b / H, the key frame's own colour weight, and the colour corrections taken from S /
 * W. StepFrame supplies a small uniform frame; the table tests alter one pixel of it and compare
 * that pixel with worked values. The prior changes the H that the depth step divides by, and the
 * self weights prepare the W and S that the corrections read. The last test runs the steps in that
 * order on varied input, serially and on stripes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "scene/Quince.h"
#include "scene/optimisation/PointOptimisationSteps.h"

namespace {

using CVD::Image;
using CVD::ImageRef;
using namespace scene_optimisation;

AlignmentConfiguration configurationAt(int level, int weightImageMode = 1, std::uint8_t depthRatio = 1)
{
    // Named settings: the process-wide default lives with the alignment.
    AlignmentConfiguration c{.mestimatorSettings = nullptr};
    c.endLevel = level;
    c.weightImageMode = weightImageMode;
    c.depthWeighting = depthRatio;
    return c;
}

// A key frame of 8 x 12 pixels at its working level, with every image the
// steps read.
struct StepFrame {
    static constexpr ImageRef kSize{8, 12};
    Quince q{TooN::SIM3<double>()};

    // Depth 1000 mm, weight 255 and a colour other than the key colour make each pixel usable; a
    // test then spoils the pixel it is about.
    StepFrame()
    {
        q.mDepth = Image<unsigned short>(kSize, 1000);
        q.mWeightImage = Image<unsigned char>(kSize, 255);
        q.mColor = Image<CVD::Rgb<unsigned char>>(kSize, CVD::Rgb<unsigned char>(100, 100, 100));
        QuincePostProcessingImages& images = q.mPostProcessingImages;
        images.depthCorrection = Image<float>(kSize, 0.0f);
        images.invalidDepthMask = Image<unsigned char>(kSize, 0);
        // Starts non-zero, so that an expected correction of 0 shows the step wrote it.
        images.colourCorrection = Image<TooN::Vector<3, short>>(kSize, TooN::makeVector<short>(7, 7, 7));
        images.colourLevellingWeight = Image<unsigned char>(kSize, 255);
        images.depthEdgeZone = Image<unsigned char>(kSize, 0);
    }
};

TEST(PointPrior, PerPixelRules)
{
    struct Case {
        const char* name;
        float H, b;
        unsigned short depth;
        unsigned char weight;
        // When both are set, fixed wins: the expected weight is 1000 w, without the depth ratio's
        // factor.
        bool fixed, depthRatio;
        float expectedH;
        unsigned char expectedInvalid;
    };
    // 51 / 255 = 0.2, so the free key frame gets 0.04 and the fixed one 200^2 = 40000 on top of H.
    const float w = 51.0f * 0.003921569f;
    // A prior needs H or b strictly above 1e-8. Without such evidence the pixel has to stay as it
    // is, or the prior alone would lift H over the threshold of the depth step.
    const Case cases[] = {
        {"free key frame: w^2", 1.0f, 0.0f, 1000, 51, false, false, 1.0f + w * w, 0},
        {"held fixed: (1000 w)^2", 1.0f, 0.0f, 1000, 51, true, true, 1.0f + (1000 * w) * (1000 * w), 0},
        {"depth ratio: (0.08643042 w)^2", 1.0f, 0.0f, 1000, 51, false, true,
         1.0f + (0.08643042f * w) * (0.08643042f * w), 0},
        {"H exactly 1e-8 without b: no prior", 1e-8f, 0.0f, 1000, 255, false, false, 1e-8f, 0},
        {"H 1e-8 with b above 1e-8: prior", 1e-8f, 2e-8f, 1000, 255, false, false, 1e-8f + 1.0f, 0},
        {"no evidence: no prior", 0.0f, -1e-9f, 1000, 255, true, false, 0.0f, 0},
        {"depth 0: marked, never a prior", 5.0f, 1.0f, 0, 255, false, false, 5.0f, 1},
    };
    for (const Case& c : cases) {
        StepFrame f;
        f.q.mDepth[ImageRef(3, 4)] = c.depth;
        f.q.mWeightImage[ImageRef(3, 4)] = c.weight;
        Image<float> H(StepFrame::kSize, 0.0f), b(StepFrame::kSize, 0.0f);
        H[ImageRef(3, 4)] = c.H;
        b[ImageRef(3, 4)] = c.b;
        addPointPriorWeights(&f.q, H, b, 1, configurationAt(1), c.fixed, 1, nullptr, StepFrame::kSize, c.depthRatio,
                             nullptr, nullptr, ImageRef(0, 0));
        EXPECT_FLOAT_EQ(H[ImageRef(3, 4)], c.expectedH) << c.name;
        // The prior leaves b alone: it just enlarges the divisor and so shortens the step b / H
        // towards 0.
        EXPECT_EQ(b[ImageRef(3, 4)], c.b) << c.name;
        EXPECT_EQ(f.q.mPostProcessingImages.invalidDepthMask[ImageRef(3, 4)], c.expectedInvalid) << c.name;
    }
}

TEST(PointPrior, MaximumWeightAndRefusals)
{
    StepFrame f;
    f.q.mWeightImage[ImageRef(1, 1)] = 102;
    Image<float> H(StepFrame::kSize, 0.0f), b(StepFrame::kSize, 0.0f);
    // The weights are merged by maximum: 102 / 255 = 0.4 replaces the 0.2. H and b are 0
    // throughout, so this happens even where no prior is added.
    auto first = std::make_shared<Image<float>>(StepFrame::kSize, 0.2f);
    auto second = std::make_shared<Image<float>>(StepFrame::kSize, 0.0f);
    addPointPriorWeights(&f.q, H, b, 1, configurationAt(1), false, 1, nullptr, StepFrame::kSize, false, first, second,
                         ImageRef(0, 0));
    EXPECT_FLOAT_EQ((*first)[ImageRef(1, 1)], 0.4f);
    EXPECT_FLOAT_EQ((*first)[ImageRef(2, 2)], 1.0f);
    EXPECT_FLOAT_EQ((*second)[ImageRef(2, 2)], 0.0f);

    auto small = std::make_shared<Image<float>>(ImageRef(4, 4), 0.0f);
    EXPECT_THROW(addPointPriorWeights(&f.q, H, b, 1, configurationAt(1), false, 1, nullptr, StepFrame::kSize, false,
                                      first, small, ImageRef(0, 0)),
                 GSInternalException);
    // Working levels 0 and 5 are refused, where level 1 passes above.
    for (const int level : {0, 5})
        EXPECT_THROW(addPointPriorWeights(&f.q, H, b, 1, configurationAt(level), false, 1, nullptr,
                                          StepFrame::kSize, false, nullptr, nullptr, ImageRef(0, 0)),
                     GSInternalException);
    EXPECT_THROW(addPointPriorWeights(&f.q, H, b, 1, configurationAt(1, 0), false, 1, nullptr, StepFrame::kSize,
                                      false, nullptr, nullptr, ImageRef(0, 0)),
                 GSInternalException);
}

TEST(PointUpdate, AddsTheStepWhereHReachesTheThreshold)
{
    StepFrame f;
    Image<float> H(StepFrame::kSize, 0.0f), b(StepFrame::kSize, 1e-9f);
    // The threshold is inclusive: H = 1e-8 moves the pixel by 1e-9 / 1e-8 = 0.1, while 0.99e-8
    // leaves it at 0.
    H[ImageRef(0, 0)] = 1e-8f;
    H[ImageRef(1, 0)] = 0.99e-8f;
    H[ImageRef(2, 0)] = 4.0f;
    b[ImageRef(2, 0)] = -2.0f;
    // The step is added to an earlier correction: 1 + (-2 / 4) = 0.5.
    f.q.mPostProcessingImages.depthCorrection[ImageRef(2, 0)] = 1.0f;
    applyPointUpdate(&f.q, H, b, 1, nullptr, StepFrame::kSize, ImageRef(0, 0));
    const Image<float>& correction = f.q.mPostProcessingImages.depthCorrection;
    EXPECT_FLOAT_EQ(correction[ImageRef(0, 0)], 1e-9f / 1e-8f);
    EXPECT_EQ(correction[ImageRef(1, 0)], 0.0f);
    EXPECT_FLOAT_EQ(correction[ImageRef(2, 0)], 0.5f);
}

TEST(ColourSteps, SelfWeightsPerPixel)
{
    struct Case {
        const char* name;
        unsigned short depth;
        bool keyed;
        bool edgeZone;
        float W;
        float expectedW;
        unsigned char expectedFill;
        // False where S must be cleared, so that S / W later yields 0 and the pixel takes the
        // offset alone.
        bool sumsKept;
    };
    const float near = 1.0f; // k = 1 within 1400 mm, v = 1
    // At 2800 mm the factor is 0.25 and W gains its square: 3 + 0.0625.
    const float far = (1400.0f / 2800.0f) * (1400.0f / 2800.0f);
    // With a valid depth, keyed pixels and those near an edge add no weight of their own but keep
    // what the neighbours gave them. Invalid or barely weighted ones are reset to W = 1e-6 and S =
    // 0, the small W keeping the later division defined.
    const Case cases[] = {
        {"depth 1 mm counts as invalid", 1, false, false, 3.0f, 1e-6f, 1, false},
        {"invalid but keyed: not filled", 0, true, false, 3.0f, 1e-6f, 0, false},
        {"keyed: kept", 1000, true, false, 3.0f, 3.0f, 0, true},
        {"near an edge: kept", 1000, false, true, 3.0f, 3.0f, 0, true},
        {"usable near pixel", 1000, false, false, 3.0f, 3.0f + near * near, 0, true},
        {"usable far pixel falls off", 2800, false, false, 3.0f, 3.0f + far * far, 0, true},
        {"negligible neighbour weight: filled", 1000, false, false, 5e-6f, 1e-6f, 1, false},
    };
    for (const Case& c : cases) {
        StepFrame f;
        const ImageRef p(2, 3);
        f.q.mDepth[p] = c.depth;
        if (c.keyed)
            f.q.mColor[p] = CVD::Rgb<unsigned char>(245, 59, 229);
        if (c.edgeZone)
            f.q.mPostProcessingImages.depthEdgeZone[p] = 1;
        Image<float> W(StepFrame::kSize, 1.0f);
        Image<ColourSum> S(StepFrame::kSize, TooN::makeVector(1.0f, 2.0f, 3.0f));
        // 9 is neither answer, so a fill left unwritten is noticed.
        Image<unsigned char> fill(StepFrame::kSize, 9);
        W[p] = c.W;
        addColorSelfWeights(&f.q, W, S, fill, 1, configurationAt(1), 1, nullptr, StepFrame::kSize, ImageRef(0, 0));
        EXPECT_FLOAT_EQ(W[p], c.expectedW) << c.name;
        EXPECT_EQ(fill[p], c.expectedFill) << c.name;
        EXPECT_EQ(S[p][2], c.sumsKept ? 3.0f : 0.0f) << c.name;
    }
}

TEST(ColourSteps, CorrectionsFromTheSums)
{
    struct Case {
        const char* name;
        float offset;
        float W;
        TooN::Vector<3, float> S;
        bool keyed;
        TooN::Vector<3, short> expected;
    };
    // Offset and quotient are brought to whole numbers separately: the offset rounds half away
    // from zero, S / W is cut towards zero. With offset 2.5, 9 / 2 gives 4 + 3 = 7 and -9 / 2
    // gives -4 + 3 = -1; adding first would give 7 and -2.
    const Case cases[] = {
        {"offset 2.5 rounds to 3", 2.5f, 2.0f, TooN::makeVector(9.0f, -9.0f, 0.0f), false,
         TooN::makeVector<short>(7, -1, 3)},
        {"offset -2.5 rounds to -3", -2.5f, 2.0f, TooN::makeVector(9.0f, -9.0f, 0.0f), false,
         TooN::makeVector<short>(1, -7, -3)},
        {"keyed without weight: nothing", 4.0f, 0.9e-5f, TooN::makeVector(1.0f, 1.0f, 1.0f), true,
         TooN::makeVector<short>(0, 0, 0)},
        {"filled pixel: the offset", -2.5f, 1e-6f, TooN::makeVector(0.0f, 0.0f, 0.0f), false,
         TooN::makeVector<short>(-3, -3, -3)},
        {"beyond 16 bits: clamped", 0.0f, 1e-6f, TooN::makeVector(1.0f, -1.0f, 0.0f), false,
         TooN::makeVector<short>(32767, -32768, 0)},
    };
    for (const Case& c : cases) {
        StepFrame f;
        const ImageRef p(5, 7);
        f.q.mPostProcessingImages.colourOffset = c.offset;
        if (c.keyed)
            f.q.mColor[p] = CVD::Rgb<unsigned char>(245, 59, 229);
        Image<float> W(StepFrame::kSize, 1.0f);
        Image<ColourSum> S(StepFrame::kSize, TooN::makeVector(0.0f, 0.0f, 0.0f));
        // In the last case S / W is 1 / 1e-6 = 1000000, far beyond a short, so the clamp has to
        // come before the conversion.
        W[p] = c.W;
        S[p] = c.S;
        writeColorCorrection(&f.q, W, S, 1, nullptr, StepFrame::kSize, ImageRef(0, 0));
        EXPECT_EQ(f.q.mPostProcessingImages.colourCorrection[p], c.expected) << c.name;
    }
}

TEST(ColourSteps, Refusals)
{
    StepFrame f;
    ThreadPool pool(2);
    Image<float> W(StepFrame::kSize, 1.0f);
    Image<ColourSum> S(StepFrame::kSize, TooN::makeVector(0.0f, 0.0f, 0.0f));
    Image<unsigned char> fill(StepFrame::kSize, 0);
    EXPECT_THROW(addColorSelfWeights(&f.q, W, S, fill, 1, configurationAt(2), 1, nullptr, StepFrame::kSize,
                                     ImageRef(0, 0)),
                 GSInternalException);
    // Nine stripes are refused although the frame has just 96 pixels; the pair kernels refuse that
    // count only for regions they would split.
    EXPECT_THROW(addColorSelfWeights(&f.q, W, S, fill, 1, configurationAt(1), 9, &pool, StepFrame::kSize,
                                     ImageRef(0, 0)),
                 GSInternalException);
    EXPECT_THROW(writeColorCorrection(&f.q, W, S, 9, &pool, StepFrame::kSize, ImageRef(0, 0)), GSInternalException);
}

// Every step gives on stripes exactly what it gives on one thread.
TEST(PointSteps, StripedEqualsSerial)
{
    ThreadPool pool(4);
    const auto run = [&](unsigned char threads) {
        StepFrame f;
        for (int y = 0; y < StepFrame::kSize.y; ++y)
            for (int x = 0; x < StepFrame::kSize.x; ++x) {
                // Where the pattern is divisible by 5 the depth is 0; the rest runs from 697 to
                // 2623 mm, on both sides of the 1400 mm where the colour falloff begins.
                f.q.mDepth[ImageRef(x, y)] = static_cast<unsigned short>((x * 37 + y * 11) % 5 == 0 ? 0 : 600 + 97 * x + 131 * y);
                // The sum reaches 280, so the conversion wraps modulo 256; the pattern is the same
                // in each run, which is all the comparison needs.
                f.q.mWeightImage[ImageRef(x, y)] = static_cast<unsigned char>(x * 29 + y * 7);
            }
        Image<float> H(StepFrame::kSize), b(StepFrame::kSize);
        Image<ColourSum> S(StepFrame::kSize);
        Image<unsigned char> fill(StepFrame::kSize, 0);
        for (int y = 0; y < StepFrame::kSize.y; ++y)
            for (int x = 0; x < StepFrame::kSize.x; ++x) {
                H[ImageRef(x, y)] = 0.01f * static_cast<float>((x + 3 * y) % 7);
                b[ImageRef(x, y)] = 0.3f * static_cast<float>((2 * x + y) % 5) - 0.6f;
                S[ImageRef(x, y)] = TooN::makeVector(1.5f * x, -0.5f * y, 0.25f);
            }
        addPointPriorWeights(&f.q, H, b, 1, configurationAt(1), false, threads, &pool, StepFrame::kSize, true,
                             nullptr, nullptr, ImageRef(0, 0));
        applyPointUpdate(&f.q, H, b, threads, &pool, StepFrame::kSize, ImageRef(0, 0));
        // H, as the prior left it, now serves as the colour weight W, so a difference in the first
        // step would carry on into the later ones.
        addColorSelfWeights(&f.q, H, S, fill, 1, configurationAt(1), threads, &pool, StepFrame::kSize,
                            ImageRef(0, 0));
        writeColorCorrection(&f.q, H, S, threads, &pool, StepFrame::kSize, ImageRef(0, 0));
        std::vector<float> out;
        for (int y = 0; y < StepFrame::kSize.y; ++y)
            for (int x = 0; x < StepFrame::kSize.x; ++x) {
                const ImageRef p(x, y);
                out.insert(out.end(), {H[p], f.q.mPostProcessingImages.depthCorrection[p],
                                       static_cast<float>(f.q.mPostProcessingImages.invalidDepthMask[p]),
                                       static_cast<float>(fill[p]),
                                       static_cast<float>(f.q.mPostProcessingImages.colourCorrection[p][0])});
            }
        return out;
    };
    const std::vector<float> serial = run(1);
    for (const unsigned char threads : {2, 4})
        EXPECT_EQ(run(threads), serial) << int(threads) << " stripes";
}

} // namespace
