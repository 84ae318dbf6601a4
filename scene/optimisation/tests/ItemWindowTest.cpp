#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "scene/optimisation/ItemWindow.h"

namespace {

using scene_optimisation::ItemWindow;

// What a window did to each resource, as the items saw it.
struct Record {
    explicit Record(std::size_t resources) : made(resources), released(resources), heldNow(resources) {}
    std::vector<std::atomic<int>> made, released;
    std::vector<std::atomic<bool>> heldNow;
};

ItemWindow windowOver(const std::vector<std::vector<std::size_t>>& needs, std::size_t resources, Record& record)
{
    return ItemWindow(
        needs, resources,
        [&record](std::size_t r, int) {
            ++record.made[r];
            record.heldNow[r] = true;
        },
        [&record](std::size_t r) {
            ++record.released[r];
            record.heldNow[r] = false;
        });
}

// Items in order on a few threads, each checking that what it reads is held
// while it runs; a chain where item i reads i and its next two (a walk's
// neighbours), one item reading the first resource again at the end (a loop).
TEST(ItemWindow, MakesEachResourceOnceHoldsItFromItsFirstReaderToItsLastAndGivesItBack)
{
    constexpr std::size_t kItems = 200;
    std::vector<std::vector<std::size_t>> needs(kItems);
    for (std::size_t i = 0; i < kItems; ++i)
        for (std::size_t d = 0; d < 3 && i + d < kItems; ++d)
            needs[i].push_back(i + d);
    needs.back().push_back(0);
    needs[5].push_back(6); // named twice: read once
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Record record(kItems);
        std::atomic<int> unheldReads{0};
        std::size_t mostHeld = 0;
        {
            ItemWindow window = windowOver(needs, kItems, record);
            std::atomic<std::size_t> next{0};
            const auto run = [&](int slot) {
                for (std::size_t i = next++; i < kItems; i = next++) {
                    window.enter(i, slot);
                    for (const std::size_t r : needs[i])
                        unheldReads += record.heldNow[r] ? 0 : 1;
                    window.leave(i);
                }
            };
            std::vector<std::thread> helpers;
            for (int t = 1; t < threads; ++t)
                helpers.emplace_back(run, t);
            run(0);
            for (std::thread& helper : helpers)
                helper.join();
            mostHeld = window.mostHeld();
            for (std::size_t r = 0; r < kItems; ++r)
                EXPECT_FALSE(record.heldNow[r]) << "resource " << r << " still held after its last reader";
        }
        EXPECT_EQ(unheldReads, 0);
        for (std::size_t r = 0; r < kItems; ++r) {
            EXPECT_EQ(record.made[r], 1) << "resource " << r;
            EXPECT_EQ(record.released[r], 1) << "resource " << r;
        }
        // The three of each running item and those between, plus the first
        // resource that the last item reads: never every resource.
        EXPECT_LE(mostHeld, static_cast<std::size_t>(3 * threads + 4));
    }
}

// A run stopped early (a cancel, a failing item) gives back what it holds
// when the window ends; a make that fails leaves the resource to be made by
// the next reader.
TEST(ItemWindow, GivesBackWhatAStoppedRunHoldsAndRetriesAFailedMake)
{
    const std::vector<std::vector<std::size_t>> needs = {{0, 1}, {1, 2}, {2, 3}};
    Record record(4);
    bool failNext = true;
    {
        ItemWindow window(
            needs, 4,
            [&](std::size_t r, int) {
                if (r == 2 && failNext) {
                    failNext = false;
                    throw std::runtime_error("no memory");
                }
                ++record.made[r];
                record.heldNow[r] = true;
            },
            [&](std::size_t r) {
                ++record.released[r];
                record.heldNow[r] = false;
            });
        window.enter(0, 0);
        window.leave(0);
        EXPECT_FALSE(record.heldNow[0]);
        EXPECT_TRUE(record.heldNow[1]);
        EXPECT_THROW(window.enter(1, 0), std::runtime_error);
        window.enter(1, 0);
        EXPECT_TRUE(record.heldNow[2]);
        // Stopped here: items 1 and 2 never leave.
    }
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(record.made[r], 1) << r;
        EXPECT_EQ(record.released[r], 1) << r;
        EXPECT_FALSE(record.heldNow[r]) << r;
    }
    EXPECT_EQ(record.made[3], 0);
    EXPECT_THROW(ItemWindow({{5}}, 4, [](std::size_t, int) {}, [](std::size_t) {}), GSInternalException);
}

} // namespace
