// Qt's headers define `emit` as nothing. The point loops are templates built
// in every unit that calls them, so they must call back in a unit that
// includes Qt's headers first, as this one does.
#include <QObject>

#include <gtest/gtest.h>

#include "scene/io/PointExtractionLoops.h"
#include "scene/io/tests/ExportTestScene.h"

namespace {

TEST(PointLoopsBehindQt, EveryKeptPointReachesTheCaller)
{
    const ExportFrame frame = flatFrame(4, 3, 1000);
    PointExtractionSettings settings;
    PointExtractor extractor(settings);
    int points = 0;
    extractor.forEachPoint(frame, PointSpace::Frame,
                           [&](const double (&point)[3], const auto&, int, int, unsigned short depth) {
                               ++points;
                               EXPECT_DOUBLE_EQ(point[2], depth);
                           });
    EXPECT_EQ(points, 12);
}

} // namespace
