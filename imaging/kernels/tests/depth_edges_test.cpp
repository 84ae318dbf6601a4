#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <vector>

#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/OcclusionGradients.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

using namespace kernel_tests;

namespace {

CVD::Image<float> inverseOf(const CVD::Image<unsigned short>& depth)
{
    CVD::Image<float> inverse(depth.size());
    CVD::depthToInverseDepth(depth, inverse, 1000.0f, 1, nullptr);
    return inverse;
}

std::vector<ImageRef> marked(const CVD::Image<unsigned char>& mask)
{
    std::vector<ImageRef> positions;
    for (int y = 0; y < mask.size().y; ++y)
        for (int x = 0; x < mask.size().x; ++x)
            if (mask[ImageRef(x, y)] != 0)
                positions.push_back(ImageRef(x, y));
    return positions;
}

TEST(DepthToInverseDepth, GivesZeroForNoDepthAndRunsSmallFramesOnTheCaller)
{
    const auto depth = imageOf<unsigned short>(3, 1, {0, 1000, 250});
    const CVD::Image<float> inverse = inverseOf(depth);
    EXPECT_EQ(inverse[ImageRef(0, 0)], 0.0f);
    EXPECT_EQ(inverse[ImageRef(1, 0)], 1.0f);
    EXPECT_EQ(inverse[ImageRef(2, 0)], 4.0f);

    // A 640 x 480 frame stays off the pool: output sizes are not even
    // compared, which the striped path would refuse.
    CVD::Image<unsigned short> frame(ImageRef(640, 480), 500);
    CVD::Image<float> larger(ImageRef(641, 480), 0.0f);
    CVD::depthToInverseDepth(frame, larger, 1000.0f, 4, &sharedPool());
    EXPECT_EQ(larger[ImageRef(639, 479)], 2.0f);
    // A 1280 x 720 frame is striped, so the sizes must agree.
    CVD::Image<unsigned short> hd(ImageRef(1280, 720), 500);
    CVD::Image<float> hdLarger(ImageRef(1281, 720), 0.0f);
    striped_tests::expectInternalError(CVD::depth_edge_lines::kInverseSizes, [&] {
        CVD::depthToInverseDepth(hd, hdLarger, 1000.0f, 4, &sharedPool());
    });
}

TEST(MarkDepthEdges, AnInvalidPixelMarksItselfAndItsLeftUpperAndUpperRightNeighbours)
{
    CVD::Image<unsigned short> depth(ImageRef(6, 5), 1000);
    depth[ImageRef(2, 2)] = 0;
    CVD::Image<unsigned char> mask(depth.size(), 0);
    CVD::markDepthEdges(inverseOf(depth), depth, 1, 0.02f, 25, 400, mask, 1, nullptr);
    // Its own test marks four pixels; the pixels right of and below it see
    // it as a large step and mark themselves and it.
    const std::vector<ImageRef> expected = {ImageRef(2, 1), ImageRef(3, 1), ImageRef(1, 2), ImageRef(2, 2),
                                            ImageRef(3, 2), ImageRef(1, 3), ImageRef(2, 3)};
    EXPECT_EQ(marked(mask), expected);
}

TEST(MarkDepthEdges, StepsAtTheLimitsFollowTheRule)
{
    struct Case {
        unsigned short left, centre;
        float threshold;
        bool marks;
    };
    // A step of exactly minStep (25) with an inverse difference above the
    // threshold marks; a step of exactly maxStep (400) with a small one does not.
    const Case cases[] = {{1000, 1025, 0.01f, true}, {1000, 1025, 1.0f, false}, {1000, 1400, 1.0f, false},
                          {1000, 1401, 1.0f, true}, {1000, 1024, 0.0f, false}};
    for (const Case& c : cases) {
        // Row 0 and the right column only give the test its neighbours.
        auto depth = imageOf<unsigned short>(3, 2, {c.centre, c.centre, c.centre, c.left, c.centre, c.centre});
        CVD::Image<unsigned char> mask(depth.size(), 0);
        CVD::markDepthEdges(inverseOf(depth), depth, 1, c.threshold, 25, 400, mask, 1, nullptr);
        EXPECT_EQ(mask[ImageRef(1, 1)] == 1, c.marks) << c.left << " " << c.centre << " " << c.threshold;
        EXPECT_EQ(mask[ImageRef(0, 1)] == 1, c.marks);
    }
}

TEST(MarkDepthEdgesMasked, MaskedPixelsAreResetAndIsolatedPixelsNeedUsableNeighbours)
{
    CVD::Image<unsigned short> depth(ImageRef(5, 5), 1000);
    depth[ImageRef(2, 2)] = 3000;
    CVD::Image<unsigned char> invalid(depth.size(), 0);
    CVD::Image<unsigned char> out(depth.size(), 0);
    out[ImageRef(0, 0)] = 1;
    invalid[ImageRef(0, 0)] = 1;
    CVD::markDepthEdgesMasked(inverseOf(depth), depth, invalid, 1, 0.02f, 25, 400, out, false);
    EXPECT_EQ(out[ImageRef(0, 0)], 0);  // masked: reset even though it was marked
    EXPECT_EQ(out[ImageRef(2, 2)], 1);  // the spike
    EXPECT_EQ(out[ImageRef(2, 1)], 1);  // its upper neighbour sees it centrally

    // Isolated rule: only the spike differs from all its neighbours.
    CVD::Image<unsigned char> isolated(depth.size(), 0);
    CVD::markDepthEdgesMasked(inverseOf(depth), depth, invalid, 1, 0.02f, 25, 400, isolated, true);
    EXPECT_EQ(marked(isolated), std::vector<ImageRef>{ImageRef(2, 2)});

    // With all four neighbours masked the spike is never marked.
    for (ImageRef n : {ImageRef(1, 2), ImageRef(3, 2), ImageRef(2, 1), ImageRef(2, 3)})
        invalid[n] = 1;
    for (bool isolatedOnly : {false, true}) {
        CVD::Image<unsigned char> none(depth.size(), 0);
        CVD::markDepthEdgesMasked(inverseOf(depth), depth, invalid, 1, 0.02f, 25, 400, none, isolatedOnly);
        EXPECT_EQ(none[ImageRef(2, 2)], 0);
    }
}

TEST(MarkDepthEdgesMasked, StripesOnThePoolEqualTheSerialResult)
{
    // Steps, spikes and masked pixels on every row, seams included.
    const ImageRef size(37, 29);
    CVD::Image<unsigned short> depth(size);
    CVD::Image<unsigned char> invalid(size, 0);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const int h = (x * 7919 + y * 104729) % 97;
            depth[ImageRef(x, y)] = static_cast<unsigned short>(h < 5 ? 0 : 800 + 11 * x + (h > 80 ? 600 : 0));
            invalid[ImageRef(x, y)] = depth[ImageRef(x, y)] == 0 ? 1 : 0;
        }
    const CVD::Image<float> inverse = inverseOf(depth);
    for (bool isolatedOnly : {false, true}) {
        CVD::Image<unsigned char> serial(size, 0);
        CVD::markDepthEdgesMasked(inverse, depth, invalid, 1, 0.02f, 25, 400, serial, isolatedOnly);
        for (unsigned char parts : {2, 3, 7, 14, 15}) {
            CVD::Image<unsigned char> striped(size, 0);
            CVD::markDepthEdgesMasked(inverse, depth, invalid, 1, 0.02f, 25, 400, striped, isolatedOnly, parts,
                                      &sharedPool());
            EXPECT_EQ(marked(striped), marked(serial)) << int(parts) << " parts, isolated " << isolatedOnly;
        }
    }
}

TEST(MarkDepthEdgesMasked, RefusesImagesNarrowerThanTwoPixels)
{
    CVD::Image<unsigned short> depth(ImageRef(1, 5), 1000);
    CVD::Image<unsigned char> invalid(depth.size(), 0), out(depth.size(), 0);
    striped_tests::expectInternalError(CVD::depth_edge_lines::kMaskedEdgeTooSmall, [&] {
        CVD::markDepthEdgesMasked(inverseOf(depth), depth, invalid, 1, 0.02f, 25, 400, out, false);
    });
}

int zerosInRow(const CVD::Image<unsigned short>& depth, int row, int fromX, int toX)
{
    int zeros = 0;
    for (int x = fromX; x < toX; ++x)
        zeros += depth[ImageRef(x, row)] == 0;
    return zeros;
}

TEST(ZeroDepthCorners, ClearsTheTrianglesOfTheExample)
{
    CVD::Image<unsigned short> depth(ImageRef(100, 80), 1000);
    CVD::zeroDepthCorners(depth, 0.1f, 15);
    // Left halves hold the left triangles, right halves the right ones.
    EXPECT_EQ(zerosInRow(depth, 0, 0, 50), 10);
    EXPECT_EQ(zerosInRow(depth, 1, 0, 50), 10);
    EXPECT_EQ(zerosInRow(depth, 2, 0, 50), 9);
    EXPECT_EQ(zerosInRow(depth, 0, 50, 100), 10);
    EXPECT_EQ(zerosInRow(depth, 1, 50, 100), 9);
    EXPECT_EQ(zerosInRow(depth, 2, 50, 100), 8);
    EXPECT_EQ(zerosInRow(depth, 70, 50, 100), 0);
    EXPECT_EQ(zerosInRow(depth, 79, 50, 100), 9);
    EXPECT_EQ(zerosInRow(depth, 70, 0, 50), 1);
    EXPECT_EQ(zerosInRow(depth, 79, 0, 50), 10);
    EXPECT_EQ(zerosInRow(depth, 40, 0, 100), 0);
}

TEST(ZeroDepthCorners, ACornerLargerThanTheImageStaysInside)
{
    // A fraction of 1 asks for 40-row triangles in a 40 x 10 image.
    CVD::Image<unsigned short> whole(ImageRef(42, 12), 7);
    CVD::SubImage<unsigned short> view = whole.sub_image(ImageRef(1, 1), ImageRef(40, 10));
    CVD::zeroDepthCorners(view, 1.0f, 15);
    for (int x = 0; x < 42; ++x) {
        EXPECT_EQ(whole[ImageRef(x, 0)], 7);
        EXPECT_EQ(whole[ImageRef(x, 11)], 7);
    }
    EXPECT_EQ(view[ImageRef(0, 0)], 0);
}

// Two fronto-parallel surfaces meeting between columns 3 and 4: the far one
// at 2 m, the near one at 0.5 m (inverse depths 0.5 and 2, well apart even
// for the threshold of so small an image, 0.6).
struct StepScene {
    CVD::Image<unsigned short> depth{ImageRef(8, 6), 2000};
    CVD::Image<TooN::Vector<2, short>> a{ImageRef(8, 6), TooN::makeVector<short>(0, 0)};
    CVD::Image<TooN::Vector<2, short>> b{ImageRef(8, 6), TooN::makeVector<short>(0, 0)};
    CVD::Image<TooN::Vector<2, unsigned char>> flags{ImageRef(8, 6), TooN::makeVector<unsigned char>(0, 0)};
    CVD::Image<unsigned char> mask{ImageRef(8, 6), 9};

    explicit StepScene(bool nearOnRight = true)
    {
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x >= 4) == nearOnRight)
                    depth[ImageRef(x, y)] = 500;
    }
    void repair()
    {
        CVD::repairOcclusionGradients(depth, inverseOf(depth), 1, 1, mask, flags, a, b);
    }
};

TEST(RepairOcclusionGradients, AFlatSurfaceChangesNothing)
{
    StepScene scene;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            scene.depth[ImageRef(x, y)] = 1500;
    scene.a[ImageRef(3, 3)] = TooN::makeVector<short>(5, 6);
    scene.repair();
    EXPECT_EQ(scene.a[ImageRef(3, 3)][0], 5);
    EXPECT_TRUE(marked(scene.mask).empty());
}

TEST(RepairOcclusionGradients, TheFarSideTakesTheMeanOfItsOwnSurface)
{
    StepScene scene;
    // Column 3 lies before the step; its causal same-surface neighbours are
    // left, upper and upper-left. Give them x gradients -3, 0 and 0.
    scene.a[ImageRef(2, 2)] = TooN::makeVector<short>(-3, 4);
    scene.a[ImageRef(3, 2)] = TooN::makeVector<short>(99, 99);  // repaired before (3, 3) in the pass
    scene.repair();
    // (3, 2): left (2, 2) = (-3, 4), upper (3, 1) = 0, upper-left (2, 1) = 0:
    // three neighbours, -3 * 21843 rounds to -1 toward zero, 4 -> 1.
    EXPECT_EQ(scene.a[ImageRef(3, 2)][0], -1);
    EXPECT_EQ(scene.a[ImageRef(3, 2)][1], 1);
    EXPECT_TRUE(marked(scene.mask).empty());
}

TEST(RepairOcclusionGradients, ForwardRoundsTowardZeroAndBackwardFloors)
{
    // Two selected neighbours with x components -3 and 0 give -1 forward.
    StepScene forward;
    forward.flags[ImageRef(2, 1)][1] = 1;  // leaves left (2, 2) and upper (3, 1) of (3, 2)
    forward.a[ImageRef(2, 2)] = TooN::makeVector<short>(-3, 0);
    forward.repair();
    EXPECT_EQ(forward.a[ImageRef(3, 2)][0], -1);

    // The backward pass works on pixels whose left or upper neighbour is
    // nearer: with the near surface on the left, the far pixels of column 4,
    // whose right, lower and lower-right neighbours lie on their surface.
    StepScene backward(false);
    backward.flags[ImageRef(4, 3)][1] = 1;  // the lower neighbour of (4, 2) drops out
    backward.flags[ImageRef(5, 3)][1] = 1;  // so does the lower-right
    backward.a[ImageRef(5, 2)] = TooN::makeVector<short>(-3, 0);
    // Right (5, 2) alone: n = 1.
    backward.repair();
    EXPECT_EQ(backward.a[ImageRef(4, 2)][0], -3);

    StepScene twoBackward(false);
    twoBackward.flags[ImageRef(5, 3)][1] = 1;
    twoBackward.a[ImageRef(5, 2)] = TooN::makeVector<short>(-3, 0);
    twoBackward.a[ImageRef(4, 3)] = TooN::makeVector<short>(0, 0);
    twoBackward.repair();
    // Right -3 and lower 0 (lower-left is the near surface): floor(-1.5) = -2.
    EXPECT_EQ(twoBackward.a[ImageRef(4, 2)][0], -2);
}

TEST(RepairOcclusionGradients, PixelsWithoutSameSurfaceNeighboursAreMarkedThenFlagged)
{
    StepScene scene;
    // Flag every causal neighbour of (3, 2) and every anti-causal one too.
    for (ImageRef n : {ImageRef(2, 2), ImageRef(3, 1), ImageRef(2, 1), ImageRef(4, 1), ImageRef(2, 3),
                       ImageRef(3, 3), ImageRef(4, 3)})
        scene.flags[n][1] = 1;
    scene.repair();
    EXPECT_EQ(scene.mask[ImageRef(3, 2)], 1);
    // Its right neighbour is the near surface, so the backward pass finds
    // nothing either and flags it.
    EXPECT_EQ(scene.flags[ImageRef(3, 2)][1], 1);
}

TEST(RepairOcclusionGradients, TheThresholdFollowsTheImageSize)
{
    // A step of 0.02 inverse metres is an occlusion at 320 x 240 (t = 0.015)
    // but not at 160 x 120 (t = 0.03).
    for (ImageRef size : {ImageRef(320, 240), ImageRef(160, 120)}) {
        CVD::Image<unsigned short> depth(size, 0);
        CVD::Image<float> inverse(size, 0.5f);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                depth[ImageRef(x, y)] = 2000;
                if (x >= size.x / 2)
                    inverse[ImageRef(x, y)] = 0.52f;
            }
        CVD::Image<TooN::Vector<2, short>> a(size, TooN::makeVector<short>(0, 0));
        CVD::Image<TooN::Vector<2, short>> b(size, TooN::makeVector<short>(0, 0));
        const ImageRef farSide(size.x / 2 - 1, size.y / 2);
        a[farSide] = TooN::makeVector<short>(40, 40);
        CVD::Image<TooN::Vector<2, unsigned char>> flags(size, TooN::makeVector<unsigned char>(0, 0));
        CVD::Image<unsigned char> mask(size, 0);
        CVD::repairOcclusionGradients(depth, inverse, 1, 1, mask, flags, a, b);
        EXPECT_EQ(a[farSide][0] == 0, size.x == 320) << size.x;
    }
}

} // namespace
