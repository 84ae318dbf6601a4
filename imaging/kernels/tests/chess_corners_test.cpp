/*
 * Renders a synthetic checkerboard with known sub-pixel corner positions and checks the corner
 * detector against it, both as a whole and stage by stage. The stage tests use small hand-made
 * images whose right answer can be worked out by eye: template, response, candidate choice,
 * orientation, saddle refinement, duplicate removal and depth re-check. The whole-detector tests
 * go through one helper, which computes the response image and then hands it to the detector with
 * grey, depth and camera. Found corners are matched to expected ones by distance, so their order
 * in the result does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "imaging/kernels/ChessCorners.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "sensors/LinearCamera.h"

// The checkerboard-corner detector on rendered boards: the template's
// values, the response on corners and edges, and the whole detector on a
// board lying on flat depth, with and without a depth step near a corner.

using namespace kernel_tests;

namespace {

constexpr int kBoardImageWidth = 320;
constexpr int kBoardImageHeight = 240;
constexpr float kSquare = 14.0f;
// The fractions put the inner corners between pixels, the first at (116.3, 85.6), so merely
// rounded positions would miss the 0.1 pixel tolerance used below.
constexpr float kOriginX = 102.3f;
constexpr float kOriginY = 71.6f;
constexpr int kColumns = 7;
constexpr int kRows = 5;

// A board of kColumns x kRows squares, anti-aliased by 8 x 8 supersampling
// (pixel centres on integers), grey 40 and 210 on a background of 120.
CVD::Image<unsigned short> renderBoard()
{
    CVD::Image<unsigned short> grey(ImageRef(kBoardImageWidth, kBoardImageHeight));
    for (int y = 0; y < kBoardImageHeight; ++y)
        for (int x = 0; x < kBoardImageWidth; ++x) {
            float sum = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    // The eight samples run from x - 0.4375 to x + 0.4375 and average to x, which
                    // keeps the board free of a sub-pixel shift.
                    const float u = x - 0.5f + (sx + 0.5f) / 8.0f - kOriginX;
                    const float v = y - 0.5f + (sy + 0.5f) / 8.0f - kOriginY;
                    // The floor matters left of and above the board: u = -5 gives -0.36, which a
                    // bare cast would turn into column 0 instead of -1, widening the board by a
                    // square.
                    const int i = static_cast<int>(std::floor(u / kSquare)), j = static_cast<int>(std::floor(v / kSquare));
                    if (i < 0 || j < 0 || i >= kColumns || j >= kRows)
                        sum += 120;
                    else
                        sum += ((i + j) % 2 == 0) ? 210 : 40;
                }
            grey[ImageRef(x, y)] = static_cast<unsigned short>(std::lround(sum / 64.0f));
        }
    return grey;
}

std::shared_ptr<LinearCamera> boardCamera()
{
    // 159.5 and 119.5 are the middle of a 320 x 240 grid whose pixel centres are the integers 0 to
    // 319 and 0 to 239.
    return std::make_shared<LinearCamera>(ImageRef(kBoardImageWidth, kBoardImageHeight),
                                          std::vector<float>{300.0f, 300.0f, 159.5f, 119.5f});
}

// The response is kept beside the corners so that a test can look at what the detector left in it.
struct Detection {
    std::vector<ChessCorner> corners;
    CVD::Image<int> response{ImageRef(kBoardImageWidth, kBoardImageHeight)};
};

Detection detect(const CVD::Image<unsigned short>& grey, const CVD::Image<unsigned short>& depth, bool depthCheck)
{
    Detection d;
    CVD::computeChessResponse(grey, 0xFFFF, d.response);
    std::vector<ImageRef> points;
    std::vector<int> values;
    CVD::detectChessCorners(grey, depth, *boardCamera(), 0xFFFF, depthCheck, d.response, points, values, d.corners);
    return d;
}

// The result points into the given vector, so it may be kept only while that vector lives; calls
// on a temporary just compare it with null. The 2 pixel limit is far below the 14 pixel square, so
// a missing corner cannot be matched by its neighbour.
const ChessCorner* nearest(const std::vector<ChessCorner>& corners, float x, float y)
{
    const ChessCorner* best = nullptr;
    float bestDistance = 1e9f;
    for (const ChessCorner& c : corners) {
        const float d = std::hypot(c.x - x, c.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    return bestDistance < 2.0f ? best : nullptr;
}

TEST(ChessTemplate, SharpAtTheCentreBlurredAtTheBorder)
{
    CVD::Image<unsigned char> S, T;
    CVD::buildCheckerTemplate(S, T);
    EXPECT_EQ(S[ImageRef(0, 0)], 255);
    EXPECT_EQ(S[ImageRef(8, 0)], 0);
    EXPECT_EQ(S[ImageRef(15, 15)], 255);
    // T = (1 - u) S + u B with B(7, 7) = 135 after three 3 x 3 means.
    EXPECT_EQ(T[ImageRef(7, 7)], 254);
    EXPECT_EQ(T[ImageRef(8, 7)], 0);
    EXPECT_EQ(T[ImageRef(7, 0)], 232);
    EXPECT_EQ(T[ImageRef(8, 0)], 22);
    // Three 3 x 3 means reach three pixels at most, and the other quadrants start eight away, so
    // the blurred value here is 255 too.
    EXPECT_EQ(T[ImageRef(0, 0)], 255);
}

TEST(ChessResponse, CornersRespondEdgesAndFlatsDoNot)
{
    CVD::Image<unsigned short> flat(ImageRef(40, 40), 100);
    // Starting from 7 shows that the border, where no full ring fits, is written as 0 and not just
    // left alone.
    CVD::Image<int> response(flat.size(), 7);
    CVD::computeChessResponse(flat, 0xFFFF, response);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(response[ImageRef(x, y)], 0);

    // Quadrants meeting between pixels 19 and 20: a strong response there;
    // a straight edge gives a negative one; a key pixel on the ring gives 0.
    CVD::Image<unsigned short> corner(ImageRef(40, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            corner[ImageRef(x, y)] = ((x < 20) == (y < 20)) ? 200 : 50;
    CVD::computeChessResponse(corner, 0xFFFF, response);
    EXPECT_GT(response[ImageRef(20, 20)], 0);
    EXPECT_LT(response[ImageRef(20, 10)], 0);
    // This pixel lies five rows above (20, 20), whose response was positive a moment ago.
    corner[ImageRef(20, 15)] = 0xFFFF;
    CVD::computeChessResponse(corner, 0xFFFF, response);
    EXPECT_EQ(response[ImageRef(20, 20)], 0);
    // Rows below H - 12 are never scored.
    EXPECT_EQ(response[ImageRef(20, 29)], 0);
}

TEST(ChessCandidates, EqualNeighboursSurviveAndTheTenthRuleIsStrict)
{
    CVD::Image<unsigned short> grey(ImageRef(20, 20), 0);
    CVD::Image<int> response(grey.size(), 0);
    response[ImageRef(5, 5)] = 1000;
    // The peak is 1000, so a tenth is 100: this pixel equals the limit and is dropped, while 101
    // passes.
    response[ImageRef(10, 10)] = 100;
    response[ImageRef(15, 10)] = 101;
    response[ImageRef(5, 15)] = 300;
    response[ImageRef(6, 15)] = 300;
    std::vector<ImageRef> points, candidates;
    std::vector<int> values;
    CVD::selectChessCandidates(grey, response, points, values, candidates);
    // Vector equality also fixes the order, row by row from the top.
    const std::vector<ImageRef> expected = {ImageRef(5, 5), ImageRef(15, 10), ImageRef(5, 15), ImageRef(6, 15)};
    EXPECT_EQ(candidates, expected);
}

TEST(ChessOrientation, FlatWindowsFailAndRotationsAreUnit)
{
    CVD::Image<unsigned char> flat(ImageRef(40, 40), 90);
    unsigned char scratch[64 * 64];
    CVD::EsmMatrix A;
    unsigned ring = 99;
    EXPECT_FALSE(CVD::estimateCornerOrientation(flat, ImageRef(20, 20), scratch, A, ring));
    CVD::Image<unsigned char> corner(ImageRef(40, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            corner[ImageRef(x, y)] = ((x < 20) == (y < 20)) ? 200 : 50;
    ASSERT_TRUE(CVD::estimateCornerOrientation(corner, ImageRef(20, 20), scratch, A, ring));
    // The first two columns are checked for unit length one by one; no right angle between them is
    // asserted. The third column holds the position.
    EXPECT_NEAR(A[0][0] * A[0][0] + A[1][0] * A[1][0], 1.0f, 0.01f);
    EXPECT_NEAR(A[0][1] * A[0][1] + A[1][1] * A[1][1], 1.0f, 0.01f);
    EXPECT_EQ(std::make_pair(A[0][2], A[1][2]), std::make_pair(20.0f, 20.0f));
    EXPECT_FALSE(CVD::estimateCornerOrientation(corner, ImageRef(32, 20), scratch, A, ring)) << "too near the border";
}

TEST(RefineSaddlePoint, CentredSaddleAndSingularWindow)
{
    CVD::Image<unsigned char> window(ImageRef(11, 11));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            window[ImageRef(x, y)] = (x == 5 || y == 5) ? 125 : (((x < 5) == (y < 5)) ? 250 : 0);
    // Values outside the window make sure that success really writes both coordinates.
    float x = -1, y = -1;
    ASSERT_TRUE(CVD::refineSaddlePoint(window, x, y, nullptr));
    EXPECT_NEAR(x, 5.0f, 1e-4f);
    EXPECT_NEAR(y, 5.0f, 1e-4f);
    CVD::Image<unsigned char> flat(ImageRef(11, 11), 77);
    x = 3.0f;
    EXPECT_FALSE(CVD::refineSaddlePoint(flat, x, y, nullptr));
    EXPECT_EQ(x, 3.0f) << "the caller's rounded position stays";
}

TEST(DetectChessCorners, RenderedBoardOnFlatDepth)
{
    const CVD::Image<unsigned short> grey = renderBoard();
    const CVD::Image<unsigned short> depth(ImageRef(kBoardImageWidth, kBoardImageHeight), 1000);
    const Detection d = detect(grey, depth, true);
    const auto model = boardCamera();
    int found = 0;
    for (int j = 1; j < kRows; ++j)
        for (int i = 1; i < kColumns; ++i) {
            // Pixel x covers [x - 0.5, x + 0.5]: the corner lies at origin + k s.
            const float x = kOriginX + i * kSquare, y = kOriginY + j * kSquare;
            const ChessCorner* c = nearest(d.corners, x, y);
            if (c == nullptr) {
                ADD_FAILURE() << "inner corner " << i << "," << j << " missing";
                // ADD_FAILURE does not end the test, so the null pointer has to be skipped here.
                continue;
            }
            ++found;
            EXPECT_NEAR(c->x, x, 0.1f) << i << "," << j;
            EXPECT_NEAR(c->y, y, 0.1f) << i << "," << j;
            EXPECT_GE(c->score, 0.89f);
            const TooN::Vector<2, float> ray = model->unprojectForSize(TooN::makeVector(x, y), grey.size());
            EXPECT_NEAR(c->Z, 1000.0f, 1.0f);
            EXPECT_NEAR(c->X, ray[0] * 1000.0f, 1.0f);
            EXPECT_NEAR(c->Y, ray[1] * 1000.0f, 1.0f);
            EXPECT_EQ(c->mark, 0);
            EXPECT_EQ(c->targetId, -1);
            EXPECT_EQ(c->bestDistance, 100000000.0f);
        }
    // Six by four inner corners make 24. With the size check that follows, this rules out both
    // misses and extras.
    EXPECT_EQ(found, (kColumns - 1) * (kRows - 1));
    EXPECT_EQ(d.corners.size(), static_cast<std::size_t>(found)) << "no outer or duplicate corners";
    int scored = 0;
    for (int y = 0; y < kBoardImageHeight; ++y)
        for (int x = 0; x < kBoardImageWidth; ++x)
            if (d.response[ImageRef(x, y)] != 0) {
                ++scored;
                // Edges give negative responses in the raw image, so this expects the detector to
                // have cleared them, leaving 0 or at least 89.
                EXPECT_GE(d.response[ImageRef(x, y)], 89);
            }
    EXPECT_GE(scored, found);
}

TEST(DetectChessCorners, DepthStepNearACornerRejectsItUnlessUnchecked)
{
    const CVD::Image<unsigned short> grey = renderBoard();
    CVD::Image<unsigned short> depth(ImageRef(kBoardImageWidth, kBoardImageHeight), 1000);
    // The wall behind shows through 3 pixels right of corner (1, 1).
    const float x = kOriginX + kSquare, y = kOriginY + kSquare;
    for (int v = 0; v < kBoardImageHeight; ++v)
        for (int u = static_cast<int>(x) + 3; u < static_cast<int>(x) + 6; ++u)
            depth[ImageRef(u, v)] = v > y - 3 && v < y + 3 ? 3000 : 1000;
    EXPECT_EQ(nearest(detect(grey, depth, true).corners, x, y), nullptr);
    // Corner (3, 1) lies 28 pixels to the right, clear of the step, so the rejection must stay
    // local.
    EXPECT_NE(nearest(detect(grey, depth, true).corners, x + 2 * kSquare, y), nullptr);
    EXPECT_NE(nearest(detect(grey, depth, false).corners, x, y), nullptr);

    // Re-checking the detected corners against the stepped depth drops it too.
    std::vector<ChessCorner> corners = detect(grey, CVD::Image<unsigned short>(depth.size(), 1000), true).corners;
    const std::size_t before = corners.size();
    CVD::revalidateChessCornerDepths(corners, depth, *boardCamera());
    EXPECT_EQ(corners.size(), before - 1);
    EXPECT_EQ(nearest(corners, x, y), nullptr);
}

TEST(RemoveDuplicateChessCorners, TheEarlierOfTwoCloseCornersSurvives)
{
    // The later corner has the higher score, 0.99 against 0.95, yet loses: list order decides, not
    // score. They are 4 pixels apart, which is within the radius at width 640 but beyond it at
    // 320.
    const std::vector<ChessCorner> pair = {ChessCorner(50.0f, 50.0f, 0.95f, 0, 0, 0, 0),
                                           ChessCorner(54.0f, 50.0f, 0.99f, 0, 0, 0, 0)};
    std::vector<ChessCorner> wide = pair, narrow = pair;
    CVD::removeDuplicateChessCorners(wide, 640);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].x, 50.0f);
    EXPECT_EQ(wide[0].mark, 0);
    CVD::removeDuplicateChessCorners(narrow, 320);
    EXPECT_EQ(narrow.size(), 2u) << "at width 320 the radius is 3 pixels";
}

TEST(RevalidateChessCornerDepths, BorderAndHoles)
{
    const auto model = boardCamera();
    CVD::Image<unsigned short> depth(ImageRef(kBoardImageWidth, kBoardImageHeight), 1200);
    // The hole is directly below the third corner, whose own pixel still has a valid depth.
    depth[ImageRef(100, 101)] = 0;
    // b = 3 at width 320: x 2 is dropped, x 3 kept; a hole next to an inner
    // window pixel drops its corner.
    std::vector<ChessCorner> corners = {ChessCorner(2.0f, 50.0f, 1.0f, 0, 0, 0, 1),
                                        ChessCorner(3.0f, 50.0f, 1.0f, 0, 0, 0, 1),
                                        ChessCorner(100.0f, 100.0f, 1.0f, 0, 0, 0, 1)};
    CVD::revalidateChessCornerDepths(corners, depth, *model);
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_EQ(corners[0].x, 3.0f);
    // The corner was built with zeros for its 3D position, so the re-check also refreshes Z from
    // the depth image, while last keeps its value.
    EXPECT_EQ(corners[0].Z, 1200.0f);
    EXPECT_EQ(corners[0].last, 1);
}

} // namespace
