#include "platform/AprilTags.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Point = std::pair<float, float>;

// A white page on which tags are drawn cell by cell, with pixel centres at
// integer positions as the detector reports them.
class Page {
public:
    Page(int width, int height, int stride)
        : width_(width), height_(height), stride_(stride), pixels_(static_cast<std::size_t>(stride) * height, 255)
    {
    }

    // Draws the 8 x 8 cells of a tag (black border around the 6 x 6 code)
    // with its top-left cell at (left, top), turned clockwise by the given
    // number of quarter turns. Returns the tag's outer corners in the order
    // the detector reports them: the upright tag's bottom-left, bottom-right,
    // top-right and top-left corners.
    std::array<Point, 4> drawTag(std::uint64_t code, int left, int top, int cellSize, int quarterTurns)
    {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                int uprightRow = row, uprightColumn = column;
                for (int turn = 0; turn < quarterTurns; ++turn) {
                    const int previousRow = uprightRow;
                    uprightRow = 7 - uprightColumn;
                    uprightColumn = previousRow;
                }
                fillCell(left + column * cellSize, top + row * cellSize, cellSize,
                         cellIsWhite(code, uprightRow, uprightColumn) ? 255 : 0);
            }
        const float x0 = left - 0.5f, y0 = top - 0.5f;
        const float x1 = left + 8 * cellSize - 0.5f, y1 = top + 8 * cellSize - 0.5f;
        // Display corners clockwise from the top-left; the upright tag's
        // bottom-left corner starts at display index 3 and moves one place on
        // per quarter turn.
        const std::array<Point, 4> display = {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
        std::array<Point, 4> expected;
        for (int i = 0; i < 4; ++i)
            expected[i] = display[(3 - i + quarterTurns) % 4];
        return expected;
    }

    AprilTags::GreyImageView view() const { return {pixels_.data(), width_, height_, stride_}; }

private:
    static bool cellIsWhite(std::uint64_t code, int row, int column)
    {
        if (row == 0 || row == 7 || column == 0 || column == 7)
            return false;
        const int cell = (row - 1) * 6 + (column - 1);
        return (code >> (35 - cell)) & 1u;
    }

    void fillCell(int left, int top, int size, unsigned char value)
    {
        for (int y = top; y < top + size; ++y)
            for (int x = left; x < left + size; ++x)
                pixels_[static_cast<std::size_t>(y) * stride_ + x] = value;
    }

    int width_, height_, stride_;
    std::vector<unsigned char> pixels_;
};

const AprilTags::TagDetection* findId(const std::vector<AprilTags::TagDetection>& detections, int id)
{
    for (const auto& detection : detections)
        if (detection.id == id)
            return &detection;
    return nullptr;
}

void expectNear(const Point& actual, const Point& expected, const char* what)
{
    // libapriltag's edge refinement lands within a fraction of a pixel.
    EXPECT_NEAR(actual.first, expected.first, 0.35) << what;
    EXPECT_NEAR(actual.second, expected.second, 0.35) << what;
}

} // namespace

TEST(AprilTagCodes36h11, HoldsThePublishedFamilyInRowMajorLayout)
{
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    EXPECT_EQ(family.bits, 36);
    EXPECT_EQ(family.minHammingDistance, 11);
    ASSERT_EQ(family.codes.size(), 587u);
    EXPECT_EQ(family.codes.front(), 0xd5d628584ull);
    EXPECT_EQ(family.codes.back(), 0xe83be4b73ull);
}

TEST(AprilTagDetector, FindsRenderedTagsWithTheirIdsAndCorners)
{
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    // A stride wider than the row checks that rows are read where they lie.
    Page page(640, 400, 656);
    struct Placement {
        int id, left, top, cellSize, quarterTurns;
    };
    const Placement placements[] = {{0, 40, 40, 12, 0}, {17, 220, 60, 9, 1}, {586, 400, 30, 15, 2}, {300, 60, 240, 10, 3}};
    std::vector<std::array<Point, 4>> expectedCorners;
    for (const Placement& p : placements)
        expectedCorners.push_back(page.drawTag(family.codes[p.id], p.left, p.top, p.cellSize, p.quarterTurns));

    AprilTags::TagDetector detector(family);
    const auto detections = detector.extractTags(page.view());
    ASSERT_EQ(detections.size(), std::size(placements));
    for (std::size_t t = 0; t < std::size(placements); ++t) {
        SCOPED_TRACE("tag " + std::to_string(placements[t].id));
        const AprilTags::TagDetection* found = findId(detections, placements[t].id);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->good);
        EXPECT_EQ(found->hammingDistance, 0);
        const auto& corners = expectedCorners[t];
        for (int i = 0; i < 4; ++i)
            expectNear(found->p[i], corners[i], ("corner " + std::to_string(i)).c_str());
        const Point centre{(corners[0].first + corners[2].first) / 2, (corners[0].second + corners[2].second) / 2};
        expectNear(found->cxy, centre, "centre");
    }
}

TEST(AprilTagDetector, NumbersTagsByTheirPlaceInTheGivenCodes)
{
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    Page page(440, 140, 440);
    page.drawTag(family.codes[5], 20, 20, 12, 0);
    page.drawTag(family.codes[3], 160, 20, 12, 0);
    page.drawTag(family.codes[9], 300, 20, 12, 0); // not among the chosen codes
    const AprilTags::TagCodes chosen(36, 11, {family.codes[3], family.codes[5]});

    AprilTags::TagDetector detector(chosen);
    const auto detections = detector.extractTags(page.view());
    ASSERT_EQ(detections.size(), 2u);
    const AprilTags::TagDetection* second = findId(detections, 1);
    const AprilTags::TagDetection* first = findId(detections, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(second->cxy.first, 150.0f) << "codes[5] was drawn on the left";
    EXPECT_GT(first->cxy.first, 150.0f) << "codes[3] was drawn in the middle";
    EXPECT_LT(first->cxy.first, 290.0f) << "codes[3] was drawn in the middle";
}

TEST(AprilTagDetector, TellsBadFamiliesAndImagesApart)
{
    const std::vector<std::uint64_t> someCodes = {0xd5d628584ull};
    EXPECT_THROW(AprilTags::TagDetector(AprilTags::TagCodes(25, 9, someCodes)), std::invalid_argument);
    EXPECT_THROW(AprilTags::TagDetector(AprilTags::TagCodes(36, 11, {})), std::invalid_argument);
    EXPECT_THROW(AprilTags::TagDetector(AprilTags::TagCodes(36, 11, {1ull << 36})), std::invalid_argument);

    AprilTags::TagDetector detector(AprilTags::TagCodes(36, 11, someCodes));
    const std::vector<unsigned char> pixels(64 * 64, 255);
    EXPECT_THROW(detector.extractTags({pixels.data(), -1, 64, 64}), std::invalid_argument);
    EXPECT_THROW(detector.extractTags({pixels.data(), 64, 64, 63}), std::invalid_argument);
    EXPECT_THROW(detector.extractTags({nullptr, 64, 64, 64}), std::invalid_argument);
    EXPECT_TRUE(detector.extractTags({nullptr, 0, 0, 0}).empty());
    EXPECT_TRUE(detector.extractTags({pixels.data(), 64, 64, 64}).empty());
    // libapriltag itself fails on images of fewer than 3 rows.
    EXPECT_TRUE(detector.extractTags({pixels.data(), 1, 1, 1}).empty());
    EXPECT_TRUE(detector.extractTags({pixels.data(), 64, 2, 64}).empty());
}

// The shared detector of a thread answers every page as a detector made for
// that page alone would: one search leaves nothing behind for the next. Each
// thread has its own, so threads never search through one detector at once.
TEST(AprilTagDetector, TheThreadsDetectorAnswersEachPageAsAFreshOne)
{
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    Page withTags(320, 240, 320);
    withTags.drawTag(family.codes[5], 30, 30, 10, 0);
    withTags.drawTag(family.codes[400], 170, 90, 12, 1);
    const Page blank(320, 240, 320);
    const auto same = [](const std::vector<AprilTags::TagDetection>& a,
                         const std::vector<AprilTags::TagDetection>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int k = 0; k < 4; ++k)
                if (a[i].id != b[i].id || a[i].p[k] != b[i].p[k] || a[i].cxy != b[i].cxy)
                    return false;
        return true;
    };
    const auto fresh = [&](const Page& page) { return AprilTags::TagDetector(family).extractTags(page.view()); };

    AprilTags::TagDetector& shared = AprilTags::detector36h11OfThisThread();
    EXPECT_EQ(&shared, &AprilTags::detector36h11OfThisThread());
    for (const Page* page : std::initializer_list<const Page*>{&withTags, &blank, &withTags})
        EXPECT_TRUE(same(shared.extractTags(page->view()), fresh(*page)));
    EXPECT_EQ(shared.extractTags(withTags.view()).size(), 2u);

    const AprilTags::TagDetector* other = nullptr;
    std::thread([&] { other = &AprilTags::detector36h11OfThisThread(); }).join();
    EXPECT_NE(other, &shared);
}
