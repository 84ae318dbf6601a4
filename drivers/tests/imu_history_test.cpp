#include <gtest/gtest.h>

#include <TooN/so3.h>

#include "core/GSException.h"
#include "drivers/ImuHistory.h"

using sensors::ImuHistory;
using sensors::ImuInterpolationCache;
using Domain = cameraDrivers::FrameInfo::TimestampDomain;

namespace {

constexpr double kRate[3] = {0.3, -0.2, 0.5};

void add(ImuHistory& history, std::int64_t t, const double* rate = kRate)
{
    history.addSample(rate, t, Domain::HardwareClock);
}

// exp(rate x seconds) as a row-major matrix.
std::array<double, 9> expected(double seconds)
{
    const auto m = TooN::SO3<double>::exp(TooN::makeVector(kRate[0], kRate[1], kRate[2]) * seconds).get_matrix();
    std::array<double, 9> out{};
    for (int i = 0; i < 9; ++i)
        out[i] = m(i / 3, i % 3);
    return out;
}

void expectRotationNear(const std::array<double, 9>& a, const std::array<double, 9>& b)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << "element " << i;
}

} // namespace

TEST(ImuHistory, ConstantRateIntegratesToTheExponential)
{
    // Samples every 5 ms from t = 1 s; the first sample stands for 5 ms, so
    // the orientation at sample k is exp(rate x 5 ms x (k + 1)).
    ImuHistory history;
    for (int k = 0; k < 400; ++k)
        add(history, 1'000'000 + 5000 * k);
    add(history, 1'000'000 + 5000 * 10); // older than the latest: dropped
    ImuInterpolationCache cache;
    std::array<double, 9> out{};
    history.lock();
    EXPECT_EQ(history.samples().size(), 400u);
    // Forward through the history, at samples and between them, so the
    // cache steps, jumps and is reused.
    for (std::int64_t offset : {0, 5000, 7500, 8000, 9999, 10000, 12500, 500000, 1995000, 2500}) {
        ASSERT_EQ(history.rotationAt(1'000'000 + offset, cache, out), 0) << offset;
        expectRotationNear(out, expected(0.005 + offset / 1e6));
    }
    history.unlock();
}

TEST(ImuHistory, OutOfRangeCodes)
{
    ImuHistory history;
    ImuInterpolationCache cache;
    std::array<double, 9> out{};
    add(history, 1000);
    add(history, 1000); // same time: dropped
    EXPECT_EQ(history.rotationAt(1000, cache, out), 1) << "one sample";
    add(history, 2000);
    EXPECT_EQ(history.rotationAt(500, cache, out), -500);
    EXPECT_EQ(history.rotationAt(2600, cache, out), -600);
    // 36 minutes away no longer fits 32 bits: it must stay negative.
    const std::int64_t farAway = 36LL * 60 * 1'000'000;
    EXPECT_EQ(history.rotationAt(2000 + farAway, cache, out), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(history.rotationAt(1000 - farAway, cache, out), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(history.rotationAt(2000, cache, out), 0);
}

TEST(ImuHistory, DisorderedCacheIsAnInternalError)
{
    ImuHistory history;
    for (int k = 1; k <= 5; ++k)
        add(history, 1000 * k);
    ImuInterpolationCache cache;
    cache.i0 = 3;
    cache.i1 = 2;
    std::array<double, 9> out{};
    EXPECT_THROW(history.rotationAt(2500, cache, out), GSInternalException);
}

TEST(ImuHistory, KeepsTheNewestSamplesAfterTrimming)
{
    ImuHistory history;
    for (int k = 1; k <= 18001; ++k)
        add(history, 1000LL * k);
    history.lock();
    ASSERT_EQ(history.samples().size(), 12000u);
    ASSERT_EQ(history.orientations().size(), 12000u);
    EXPECT_EQ(history.samples().front().timestampUs, 1000LL * 6002);
    EXPECT_EQ(history.samples().back().timestampUs, 1000LL * 18001);
    // A cache from before the trim may point past the history.
    ImuInterpolationCache stale;
    stale.i0 = 17000;
    stale.i1 = 17001;
    std::array<double, 9> out{};
    EXPECT_EQ(history.rotationAt(1000LL * 9000 + 500, stale, out), 0);
    EXPECT_EQ(history.samples()[stale.i0].timestampUs, 1000LL * 9000);
    history.unlock();
}

TEST(ImuHistoryMap, EnsureKeepsAnExistingHistory)
{
    sensors::ImuHistoryMap map;
    auto first = map.ensure(1);
    add(*first, 1000);
    EXPECT_EQ(map.ensure(1), first);
    EXPECT_NE(map.ensure(2), first);
    EXPECT_EQ(map.size(), 2u);
}
