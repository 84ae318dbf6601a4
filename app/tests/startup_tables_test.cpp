#include "app/EngineDefaults.h"
#include "app/HostAndScanGlobals.h"
#include "app/SharedConstantTables.h"
#include "app/ViewStartupGlobals.h"

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include "testsupport/LogReader.h"

TEST(SharedConstantTables, ByteToUnitDoubleTableConvertsBytesExactly)
{
    EXPECT_EQ(byteToUnitDoubleTable[0], -1.0);
    EXPECT_EQ(byteToUnitDoubleTable[255], 0.0);
    EXPECT_EQ(byteToUnitDoubleTable[510], 1.0);
    EXPECT_EQ(byteToUnitDoubleTable[511], 256.0 / 255.0);
    for (int byte : {0, 1, 128, 254, 255})
        EXPECT_EQ(byteToUnitDoubleTable[255 + byte], byte / 255.0) << "byte " << byte;
}

TEST(SharedConstantTables, NamesAreLookedUpByTypeCode)
{
    // Field types: the eight offered to the user lie at 1 ... 8; 9 is empty.
    EXPECT_EQ(annotationFieldTypeNames[0], L"None");
    EXPECT_EQ(annotationFieldTypeNames[1], L"Text");
    EXPECT_EQ(annotationFieldTypeNames[8], L"Cylinder");
    EXPECT_EQ(annotationFieldTypeNames[9], L"");
    // Type codes, not the QML enum's order: 4 is Line, 5 Photo.
    EXPECT_EQ(annotationTypeNames[1], L"Point");
    EXPECT_EQ(annotationTypeNames[4], L"Line");
    EXPECT_EQ(annotationTypeNames[5], L"Photo");
    EXPECT_EQ(annotationTypeNames[7], L"CoordLatLong");
}

TEST(ViewStartupGlobals, FileListDatesReadAsMonthDayYear)
{
    const QDateTime fifthOfMarch(QDate(2021, 3, 5), QTime(14, 30));
    EXPECT_EQ(fifthOfMarch.toString(fileListDateFormat).toStdString(), "Mar 5, 2021");
}

TEST(HostAndScanGlobals, HoldTheirLoadTimeValuesUntilStartUpLogsTheHost)
{
    // Runs in a process of its own under ctest; nothing has written them yet.
    EXPECT_EQ(currentHostDeviceId, 1001);
    EXPECT_EQ(guardedText(hostPlatformName), "Unspecified");
    EXPECT_EQ(guardedText(hostFrontendVersion), "Unknown Frontend v0.0.0");
    EXPECT_EQ(guardedText(currentSensorSerial), "0");
    EXPECT_EQ(guardedText(usedCalibrationFile), "0");
    EXPECT_EQ(sceneHistory, &sceneHistoryStream);
    EXPECT_EQ(ipcObjectNamePrefix.size(), 13u);
    EXPECT_FALSE(currentSensorProperties);
}

TEST(HostAndScanGlobals, LogHostSystemDataLogsAndStoresTheHost)
{
    const auto saved = std::make_tuple(currentHostDeviceId, guardedText(hostPlatformName), guardedText(hostFrontendVersion));
    {
        testsupport::ProcessLogCapture log;
        logHostSystemData(5, "Debian GNU/Linux 12", "Orbex Version 1.0.0 (abc)");
        EXPECT_TRUE(log.contains("Host system data: dev=5, pi=Debian GNU/Linux 12, fnv=Orbex Version 1.0.0 (abc)"));
    }
    EXPECT_EQ(currentHostDeviceId, 5);
    EXPECT_EQ(guardedText(hostPlatformName), "Debian GNU/Linux 12");
    EXPECT_EQ(guardedText(hostFrontendVersion), "Orbex Version 1.0.0 (abc)");

    currentHostDeviceId = std::get<0>(saved);
    setGuardedText(hostPlatformName, std::get<1>(saved));
    setGuardedText(hostFrontendVersion, std::get<2>(saved));
}

// The engine and render threads read the host and scan texts while start-up
// and capture start write them. Run under ThreadSanitizer as well.
TEST(HostAndScanGlobals, TextsAreReadWhileTheyAreWritten)
{
    const std::string longName(200, 'x'); // beyond the short-string buffer
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (GuardedText* text : {&hostPlatformName, &currentSensorSerial, &usedCalibrationFile}) {
        readers.emplace_back([&, text] {
            while (!stop.load()) {
                const std::string seen = guardedText(*text);
                if (seen != "short" && seen != longName && seen != "Unspecified" && seen != "0")
                    ++torn;
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        const std::string& value = round % 2 == 0 ? longName : std::string("short");
        setGuardedText(currentSensorSerial, value);
        setGuardedText(usedCalibrationFile, value);
        if (round % 200 == 0)
            logHostSystemData(5, value, "Orbex Version 1.0.0 (abc)");
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    setGuardedText(hostPlatformName, "Unspecified");
    setGuardedText(hostFrontendVersion, "Unknown Frontend v0.0.0");
    setGuardedText(currentSensorSerial, "0");
    setGuardedText(usedCalibrationFile, "0");
}

TEST(EngineDefaults, AprilTagFamilyIsThePublished36h11Table)
{
    EXPECT_EQ(aprilTagCodes36h11.bits, 36);
    EXPECT_EQ(aprilTagCodes36h11.minHammingDistance, 11);
    ASSERT_EQ(aprilTagCodes36h11.codes.size(), 587u);
    EXPECT_EQ(aprilTagCodes36h11.codes.front(), 0xd5d628584ull);
    EXPECT_EQ(aprilTagCodes36h11.codes.back(), 0xe83be4b73ull);
}

TEST(EngineDefaults, ScaleBarDefaultsPairTagsLengthsAndColours)
{
    using Pair = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(scaleBarDefaultTargetPairs, (std::vector<Pair>{{537, 551}, {531, 532}, {581, 582}}));
    EXPECT_EQ(scaleBarDefaultAcceptedLengths, (std::vector<float>{1200, 2200, 3200, 4200, 5200, 6200}));
    ASSERT_EQ(scaleBarDefaultColours.size(), 3u);
    const float expected[3][4] = {{0.7f, 0.0f, 0.1f, 0.55f}, {0.0f, 0.75f, 0.0f, 0.55f}, {0.1f, 0.1f, 0.8f, 0.55f}};
    for (std::size_t i = 0; i < 3; ++i) {
        const brunson::ScaleBarColor& c = scaleBarDefaultColours[i];
        EXPECT_EQ(c.red, expected[i][0]);
        EXPECT_EQ(c.green, expected[i][1]);
        EXPECT_EQ(c.blue, expected[i][2]);
        EXPECT_EQ(c.alpha, expected[i][3]);
        EXPECT_EQ(c.extra, 0);
    }
}
