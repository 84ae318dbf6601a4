#include "app/CameraConnectionsFeed.h"
#include "drivers/CameraDriverRegistry.h"
#include "testsupport/TempDir.h"
#include "ui/capture/CameraConnections.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <thread>

// Without a camera the program hands the connection model the playback camera
// of the default synthetic sequence, again after every clear.
TEST(CameraConnectionsFeed, PlaybackCameraArrivesAndReturnsAfterAClear)
{
    testsupport::TempDir home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    int argc = 1;
    char name[] = "feed_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("OrbexTests");
    QCoreApplication::setApplicationName("FeedTest");

    CameraConnections model;
    const auto settle = [&model] {
        for (int i = 0; i < 2000; ++i) {
            QCoreApplication::processEvents();
            if (!model.isBusy() && model.numConnectedSensors() > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    feedCameraConnections(&model);
    settle();
    ASSERT_GE(model.numConnectedSensors(), 1);
    const int uid = model.sensorUID(0);
    EXPECT_TRUE(uid == 16 || uid == 23) << uid;
    EXPECT_TRUE(model.canSensorBePrimary(0));

    model.clear(); // "Re-scan Ports"
    settle();
    EXPECT_GE(model.numConnectedSensors(), 1);
    EXPECT_EQ(model.sensorUID(0), uid);
}
