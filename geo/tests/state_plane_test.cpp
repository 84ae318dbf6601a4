/*
 * Checks the lookup of a state plane zone for a latitude and longitude, the conversion into that
 * zone's millimetre coordinates, and the degree texts. StatePlaneConverter is one shared instance,
 * so its zone tests call loadZones() themselves and do not depend on which test ran first. The
 * StatePlaneInfo tests build their own objects and look at the stored result, the error code and
 * the change signals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geo/StatePlaneConverter.h"
#include "geo/StatePlaneInfo.h"

namespace {

// Counts the change signals of one info object.
struct SignalCount {
    // The lambda keeps this and no receiver object ends the connection, so a counter must not be
    // copied, and info must not signal once the counter is gone.
    explicit SignalCount(StatePlaneInfo& info)
    {
        QObject::connect(&info, &StatePlaneInfo::statePlaneInfoChanged, [this] { ++count; });
    }
    int count = 0;
};

} // namespace

TEST(StatePlaneConverter, LoadsTheZoneFileOnce)
{
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    ASSERT_TRUE(converter.loadZones());
    EXPECT_EQ(converter.zoneCount(), 126u);
    EXPECT_TRUE(converter.loadZones());
    EXPECT_EQ(converter.zoneCount(), 126u);
    EXPECT_EQ(&converter, &StatePlaneConverter::instance());
}

TEST(StatePlaneConverter, FindsZonesInFileOrder)
{
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    ASSERT_TRUE(converter.loadZones());
    const struct {
        double latitude, longitude;
        const char* epsg;
    } cases[] = {
        {19.5, -155.5, "26961"},     // island of Hawaii
        {38.9, -77.03, "26985"},     // Washington D.C.: the last feature, state 11
        {39.29, -76.61, "26985"},    // Baltimore: the earlier feature, state 24
        {37.77, -122.42, "26943"},   // San Francisco, CA_3
        {48.85, 2.35, ""},           // Paris
        {0.0, -30.0, ""},            // at sea
    };
    // The table lists latitude first, but findZoneEpsg() takes longitude first.
    for (const auto& c : cases)
        EXPECT_EQ(converter.findZoneEpsg(c.longitude, c.latitude), c.epsg) << c.latitude << ", " << c.longitude;
}

TEST(StatePlaneInfo, ConvertsAPointInHawaiiIntoMillimetres)
{
    StatePlaneInfo info;
    SignalCount changes(info);
    ASSERT_TRUE(info.convertToStatePlaneCoord(19.5, -155.5, true));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(info.getTargetStateEpsgCode(), "26961");
    EXPECT_TRUE(info.getContainStatePlane());
    EXPECT_EQ(info.errorCode(), StatePlaneInfo::SUCCEEDED);
    EXPECT_TRUE(info.getAreaName().contains("Hawaii")) << info.getAreaName().toStdString();
    // The zone's central meridian is -155.5 with a false easting of 500 km.
    EXPECT_NEAR(info.getConvertedX(), 500000000.0, 0.001);
    EXPECT_GT(info.getConvertedY(), 0.0);
    EXPECT_EQ(info.getLatitude(), 19.5);
    EXPECT_EQ(info.getLongitude(), -155.5);

    // WGS 84 input moves the point by the datum shift only (metres at most).
    StatePlaneInfo wgs;
    ASSERT_TRUE(wgs.convertToStatePlaneCoord(19.5, -155.5, false));
    // Values are in millimetres: the 500 km false easting reads 500000000, and the tolerance of
    // 5000 is 5 m.
    EXPECT_NEAR(wgs.getConvertedX(), info.getConvertedX(), 5000.0);
}

TEST(StatePlaneInfo, FailuresKeepThePreviousResultAndSaySo)
{
    StatePlaneInfo info;
    SignalCount changes(info);
    ASSERT_TRUE(info.convertToStatePlaneCoord(19.5, -155.5, true));
    const double x = info.getConvertedX();

    // A point outside the zones clears the code and the flag, stores its position and signals, yet
    // leaves the converted coordinates of the Hawaii call in place.
    EXPECT_FALSE(info.convertToStatePlaneCoord(48.85, 2.35, true));
    EXPECT_EQ(info.errorCode(), StatePlaneInfo::FAILED_FIND_EPSG);
    EXPECT_FALSE(info.getContainStatePlane());
    EXPECT_EQ(info.getTargetStateEpsgCode(), "");
    EXPECT_EQ(info.getConvertedX(), x);
    EXPECT_EQ(changes.count, 2);

    // No position at all: nothing stored, nothing signalled.
    EXPECT_FALSE(info.convertToStatePlaneCoord(0.0, 0.0, true));
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(info.getLatitude(), 48.85);
}

TEST(StatePlaneInfo, DegreesMinutesAndSecondsTexts)
{
    StatePlaneInfo info;
    info.convertToStatePlaneCoord(40.446195, -79.948862, true);
    // 0.446195 degrees is 26.7717 minutes, and 0.7717 minutes is 46.302 seconds. The literal is
    // split after the degree sign because the hex escape would otherwise take the digits of 26 as
    // its own.
    EXPECT_EQ(info.getLatitudeText().toStdString(), "40\xC2\xB0" "26'46.302\"N");
    EXPECT_EQ(info.getLongitudeText().toStdString(), "79\xC2\xB0" "56'55.903\"W");
    // With zero whole degrees there is no number to carry a minus sign, so the letter S has to
    // show it.
    info.convertToStatePlaneCoord(-0.5, 10.0, true);
    EXPECT_EQ(info.getLatitudeText().toStdString(), "0\xC2\xB0" "30'0.000\"S");
}

TEST(StatePlaneConverter, TransformsBetweenEpsgCodesAndReportsFailures)
{
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    double x = 0.0;
    double y = 0.0;
    // Geographic systems keep latitude first.
    ASSERT_TRUE(converter.transformBetweenEpsgCodes(4269, 4326, 19.5, -155.5, x, y));
    EXPECT_NEAR(x, 19.5, 1e-4);
    EXPECT_NEAR(y, -155.5, 1e-4);
    EXPECT_FALSE(converter.transformBetweenEpsgCodes(4269, 999999, 19.5, -155.5, x, y));
    // toStatePlane() takes longitude first, unlike the geographic transform above.
    EXPECT_FALSE(converter.toStatePlane("999999", -155.5, 19.5, true, x, y));
    EXPECT_EQ(converter.areaName("999999"), "");
}
