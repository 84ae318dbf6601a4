#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "core/GSFunctional.h"
#include "core/ThreadPool.h"
#include "imaging/Image.h"
#include "imaging/ParallelFrame.h"
#include "imaging/Stripes.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::ImageStripes;
using CVD::StripePlan;
using CVD::SubImage;
using striped_tests::expectInternalError;
namespace stripeLines = CVD::stripe_lines;

namespace {

struct SplitCase {
    int height;
    int count;
    int stripeHeight;
    std::vector<int> rows;
};

TEST(StripePlan, CutsRowsWithTheRemainderInTheLastStripe)
{
    const SplitCase cases[] = {
        {10, 3, 3, {3, 3, 4}}, {2, 2, 1, {1, 1}}, {7, 1, 7, {7}}, {480, 4, 120, {120, 120, 120, 120}},
        {33, 32, 1, std::vector<int>(31, 1)},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows into " << c.count);
        StripePlan plan(ImageRef(64, c.height), static_cast<std::uint8_t>(c.count));
        EXPECT_EQ(plan.index, 0);
        EXPECT_EQ(plan.stripeHeight, c.stripeHeight);
        std::vector<int> rows = c.rows;
        if (c.count == 32)
            rows.push_back(2);
        int start = 0;
        for (int k = 0; k < c.count; ++k) {
            plan.index = k;
            EXPECT_EQ(plan.firstRowOfStripe(k), start);
            EXPECT_EQ(plan.currentStripeSize(), ImageRef(64, rows[k]));
            start += rows[k];
        }
        EXPECT_EQ(start, c.height);
        plan.index = c.count + 5;  // past the end still reads the last stripe
        EXPECT_EQ(plan.currentStripeSize(), ImageRef(64, rows.back()));
    }
}

TEST(StripePlan, RefusesFewerRowsThanStripesAndAZeroCount)
{
    expectInternalError(stripeLines::kFewerRowsThanStripes, [] { StripePlan(ImageRef(5, 1), 2); });
    expectInternalError(stripeLines::kFewerRowsThanStripes, [] { StripePlan(ImageRef(5, 0), 1); });
    expectInternalError(stripeLines::kStripeCountOutOfRange, [] { StripePlan(ImageRef(5, 8), 0); });
}

TEST(ImageStripes, ViewsShareThePixelsOfTheImageThroughItsStride)
{
    Image<int> whole(ImageRef(12, 14));
    const SubImage<int> part = whole.sub_image(ImageRef(2, 3), ImageRef(7, 10));
    ImageStripes<int> stripes(part, 3);
    EXPECT_EQ(stripes.image, &part);
    EXPECT_EQ(stripes.plan.stripeHeight, 3);
    const int firstRows[] = {0, 3, 6};
    const int rows[] = {3, 3, 4};
    for (int k = 0; k < 3; ++k) {
        SubImage<int>& stripe = stripes.next();
        EXPECT_EQ(&stripe, &stripes.stripes[k]);
        EXPECT_EQ(stripe.data(), part.data() + firstRows[k] * whole.stride());
        EXPECT_EQ(stripe.size(), ImageRef(7, rows[k]));
        EXPECT_EQ(stripe.stride(), 12);
    }
    for (int k = 3; k < CVD::kMaxStripes; ++k) {
        EXPECT_EQ(stripes.stripes[k].data(), nullptr);
        EXPECT_EQ(stripes.stripes[k].size(), ImageRef(0, 0));
        EXPECT_EQ(stripes.stripes[k].stride(), 0);
    }
    expectInternalError(stripeLines::kAllStripesHandedOut, [&] { stripes.next(); });
}

TEST(ImageStripes, RefusesCountsTheStripeArrayCannotHold)
{
    Image<unsigned char> image(ImageRef(4, 600));
    for (int count : {0, -1, 33, 256, 258})
        expectInternalError(stripeLines::kStripeCountOutOfRange, [&] { ImageStripes<unsigned char>(image, count); });
    expectInternalError(stripeLines::kFewerRowsThanStripes,
                        [&] { ImageStripes<unsigned char>(image.sub_image(ImageRef(), ImageRef(4, 1)), 2); });
    ImageStripes<unsigned char> most(image, CVD::kMaxStripes);
    EXPECT_EQ(most.plan.count, 32);
}

// ---- the frame ----

// Where each stripe ran, keyed by the first source value of the stripe.
std::mutex runsMutex;
std::map<int, std::thread::id> runs;
constexpr int kFailingValue = -7;

// dst = src + 1 over the overlap; throws on a stripe whose first value is
// kFailingValue, after writing it.
void addOne(const SubImage<int>& source, SubImage<int>& destination, int parts, ThreadPool* pool)
{
    if (CVD::runsInParallel(parts, pool)) {
        return CVD::frame::runInStripes(&addOne, parts, *pool, CVD::frame::cut(source), CVD::frame::cut(destination),
                                        CVD::frame::onePart, pool);
    }
    const ImageRef size(std::min(source.size().x, destination.size().x), std::min(source.size().y, destination.size().y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            destination[ImageRef(x, y)] = source[ImageRef(x, y)] + 1;
    const int first = source[ImageRef(0, 0)];
    {
        std::lock_guard lock(runsMutex);
        runs[first] = std::this_thread::get_id();
    }
    if (first == kFailingValue)
        throw GSUserException("stripe failed");
}

// Source pixel (x, y) holds 1000 y + x, so a stripe's first value names its first row.
class StripedFrame : public testing::Test {
protected:
    StripedFrame() : source(ImageRef(5, 11)), destination(ImageRef(5, 11), -1)
    {
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 5; ++x)
                source[ImageRef(x, y)] = 1000 * y + x;
        std::lock_guard lock(runsMutex);
        runs.clear();
    }

    bool untouched() const
    {
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 5; ++x)
                if (destination[ImageRef(x, y)] != -1)
                    return false;
        return true;
    }

    void expectAddedOne() const
    {
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(destination[ImageRef(x, y)], 1000 * y + x + 1) << x << "," << y;
    }

    ThreadPool pool{4};
    Image<int> source;
    Image<int> destination;
};

TEST_F(StripedFrame, RunsOneItemPerStripeWithTheLastOnTheCaller)
{
    addOne(source, destination, 4, &pool);
    expectAddedOne();
    EXPECT_EQ(pool.usedSlotCount(0), 0);
    std::lock_guard lock(runsMutex);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs.count(0), 1u);
    EXPECT_EQ(runs.count(2000), 1u);
    EXPECT_EQ(runs.count(4000), 1u);
    ASSERT_EQ(runs.count(6000), 1u) << "the last stripe (rows 6 to 10) starts at row 6";
    EXPECT_EQ(runs[6000], std::this_thread::get_id());
}

TEST_F(StripedFrame, OnePartOrNoPoolRunsSeriallyWithoutTheOwnerCheck)
{
    std::thread other([&] {
        addOne(source, destination, 1, &pool);
        addOne(source, destination, 4, nullptr);
    });
    other.join();
    expectAddedOne();
    std::lock_guard lock(runsMutex);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(StripedFrame, EverythingOnTheCallerGivesTheSameResult)
{
    ThreadPool::setRunEverythingOnCaller(true);
    addOne(source, destination, 3, &pool);
    ThreadPool::setRunEverythingOnCaller(false);
    expectAddedOne();
    std::lock_guard lock(runsMutex);
    EXPECT_EQ(runs.size(), 3u);
    for (const auto& [first, thread] : runs)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(StripedFrame, RefusesBeforeWritingAnything)
{
    // A thread that does not own the pool.
    std::thread other([&] { expectInternalError(429, [&] { addOne(source, destination, 2, &pool); }); });
    other.join();
    EXPECT_TRUE(untouched());

    // Stripes of images of different heights would not line up.
    Image<int> shorter(ImageRef(5, 10), 0);
    expectInternalError(stripeLines::kUnequalStripeHeights, [&] { addOne(source, shorter, 2, &pool); });
    EXPECT_TRUE(untouched());

    // More stripes than rows, than the stripe array holds, than group 0 can wait for.
    const SubImage<int> threeRows = source.sub_image(ImageRef(), ImageRef(5, 3));
    SubImage<int> threeRowsOut = destination.sub_image(ImageRef(), ImageRef(5, 3));
    expectInternalError(stripeLines::kFewerRowsThanStripes, [&] { addOne(threeRows, threeRowsOut, 4, &pool); });
    Image<int> tall(ImageRef(2, 40), 0);
    Image<int> tallOut(ImageRef(2, 40), -1);
    expectInternalError(stripeLines::kStripeCountOutOfRange, [&] { addOne(tall, tallOut, 33, &pool); });
    expectInternalError(stripeLines::kStripeCountOutOfRange, [&] { addOne(tall, tallOut, 22, &pool); });
    EXPECT_TRUE(untouched());
    EXPECT_EQ(std::count(tallOut.data(), tallOut.data() + 80, -1), 80);
    std::lock_guard lock(runsMutex);
    EXPECT_TRUE(runs.empty());
}

TEST_F(StripedFrame, CountsItemsAlreadyWaitingInTheGroup)
{
    std::atomic<int> waiting = 0;
    auto count = [](std::atomic<int>& counter) { ++counter; };
    for (int i = 0; i < 18; ++i) {
        ASSERT_TRUE(pool.run(newPooledDelegate(pool.objectPoolSet(), +count, waiting), true, false, false, false, 0));
    }
    expectInternalError(stripeLines::kStripeCountOutOfRange, [&] { addOne(source, destination, 4, &pool); });
    EXPECT_TRUE(untouched());
    addOne(source, destination, 3, &pool);  // 18 + 2 fit
    EXPECT_EQ(waiting, 18) << "the frame's wait covers every item of the group";
    expectAddedOne();
}

TEST_F(StripedFrame, AFailingStripeReachesTheCallerAfterTheOthersRan)
{
    for (const int failingRow : {0, 6}) {  // a worker's stripe, then the caller's own
        SCOPED_TRACE(failingRow);
        source[ImageRef(0, failingRow)] = kFailingValue;
        destination.zero();
        EXPECT_THROW(addOne(source, destination, 3, &pool), GSUserException);
        EXPECT_EQ(pool.usedSlotCount(0), 0);
        source[ImageRef(0, failingRow)] = 1000 * failingRow;
        for (int y = 0; y < 11; ++y)
            EXPECT_EQ(destination[ImageRef(4, y)], 1000 * y + 5) << "row " << y << " was written";
    }
}

} // namespace
