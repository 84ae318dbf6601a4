/*
 * Checks transformBetweenEpsgCodes by its results: the axis order of geographic and projected
 * systems, the answers for an unknown system and a NaN coordinate, and calls from several threads
 * at once. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "geo/EpsgTransform.h"

namespace {

TEST(EpsgTransform, GeographicSystemsKeepLatitudeFirst)
{
    // The tolerance of 1e-4 degrees, about 11 m of latitude, leaves room for a datum shift.
    const auto same = transformBetweenEpsgCodes(4269, 4326, TooN::makeVector(38.9, -77.03, 12.5));
    EXPECT_NEAR(same[0], 38.9, 1e-4);  // latitude in, latitude out
    EXPECT_NEAR(same[1], -77.03, 1e-4);
    EXPECT_EQ(same[2], 12.5) << "the altitude is passed along, not converted";

    // Into a projected system: UTM zone 33N gives easting first.
    const auto utm = transformBetweenEpsgCodes(4326, 32633, TooN::makeVector(52.5, 15.0, 0.0));
    // Longitude 15 is the central meridian of zone 33, where the easting equals the false easting
    // of 500000 m.
    EXPECT_NEAR(utm[0], 500000.0, 1e-3);
    EXPECT_NEAR(utm[1], 5816652.0, 1.0);
    const auto back = transformBetweenEpsgCodes(32633, 4326, utm);
    EXPECT_NEAR(back[0], 52.5, 1e-9);
    EXPECT_NEAR(back[1], 15.0, 1e-9);
}

TEST(EpsgTransform, UnknownSystemsGiveZeroAndUnknownPointsStayUnknown)
{
    const auto none = transformBetweenEpsgCodes(-1, 4326, TooN::makeVector(1.0, 2.0, 3.0));
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[1], 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(transformBetweenEpsgCodes(4269, 4326, TooN::makeVector(nan, 2.0, 0.0))[0]));
}

TEST(EpsgTransform, ThreadsMayConvertAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<double> latitudes(4);
    for (std::size_t t = 0; t < latitudes.size(); ++t)
        threads.emplace_back([&latitudes, t] {
            // Each thread writes only its own element, so the results need no lock; thread 3 must
            // end with 43.
            for (int i = 0; i < 20; ++i)
                latitudes[t] = transformBetweenEpsgCodes(4269, 4326, TooN::makeVector(40.0 + t, -100.0, 0.0))[0];
        });
    for (auto& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < latitudes.size(); ++t)
        EXPECT_NEAR(latitudes[t], 40.0 + t, 1e-4);
}

} // namespace
