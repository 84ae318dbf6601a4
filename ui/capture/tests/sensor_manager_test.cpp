/*
 * Feeds connection events to a SensorManager and checks which sensor entries its worker thread
 * adds, keeps or drops. Scripted driver contexts stand in for the drivers, and boot waits are
 * summed, not slept. The fixture's apply queues one event and blocks until the worker reports it
 * processed, so a test can then read the manager and the recorded callbacks without racing the
 * worker. The last test queues directly, because it has to observe the manager while a callback is
 * still running.
 */
#include "core/Fnv1a.h"
#include "sensors/SensorUID.h"
#include "ui/capture/SensorManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using sensors::SensorConnection;
using sensors::SensorManager;

// A driver context whose devices the test names.
class ScriptedContext : public cameraDrivers::CameraDriverContext {
public:
    // Decides what the next arrival finds: a uid missing here yields an empty serial, and tests
    // rewrite the map between events to simulate another device.
    std::map<int32_t, std::string> serials;
    // Atomic because the manager's worker raises them while the test thread reads them.
    std::atomic<int> detects{0}, releases{0};
    int32_t detectSensor(const std::string&) override
    {
        ++detects;
        // The same value sensorUidAt gives for an index without an entry. As detection never names
        // a sensor here, the uids 23, 500 or 16 seen in the tests cannot come from this call.
        return -2;
    }
    std::string sensorSerial(int32_t uid) override { return serials.count(uid) ? serials[uid] : ""; }
    // Counts every device event, whatever its content, so a test reads the number of calls and not
    // their kind.
    void handleDeviceEvent(cameraDrivers::DeviceEvent) override { ++releases; }
};

DeviceConnectionEvent usbEvent(int connected, int vid, int pid, std::string path, std::string serial = "")
{
    DeviceConnectionEvent e;
    e.connected = connected;
    e.vendorId = vid;
    e.productId = pid;
    e.devicePath = std::move(path);
    e.serial = std::move(serial);
    return e;
}

class SensorManagerTest : public ::testing::Test {
protected:
    // The first function resolves a context name to a driver context and gives nullptr for a name
    // the fixture does not know. The second replaces the boot wait, so that the requested
    // milliseconds can be checked afterwards.
    SensorManagerTest()
        : manager([this](const std::string& name, const std::string&) -> cameraDrivers::CameraDriverContext* {
              return name == "Realsense" ? &realsense : name == "OpenNI2" ? &openni : nullptr;
          },
                  [this](int ms) { bootWaitsMs += ms; })
    {
        manager.onSensorAdded = [this](const SensorConnection& e) { added.push_back(e); };
        manager.onSensorRemoved = [this](const SensorConnection& e) { removed.push_back(e); };
        manager.onEventProcessed = [this](const DeviceConnectionEvent&, bool changed) {
            std::lock_guard lock(mutex);
            changes.push_back(changed);
        };
    }
    // Queues the event and waits until the worker has applied it.
    bool apply(const DeviceConnectionEvent& event)
    {
        // Taken before the event is queued. Read afterwards, it could already include this event's
        // result, and the loop would then wait for a second one that never comes.
        size_t before;
        {
            std::lock_guard lock(mutex);
            before = changes.size();
        }
        manager.queueConnectionEvent(event);
        // 500 rounds of 2 ms give the worker at least a second; after that the test fails instead
        // of hanging.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex);
                // The last element belongs to this event only because a single event is in flight
                // at a time.
                if (changes.size() > before)
                    return changes.back();
            }
            std::this_thread::sleep_for(2ms);
        }
        ADD_FAILURE() << "event not applied";
        return false;
    }

    ScriptedContext realsense, openni;
    std::atomic<int> bootWaitsMs{0};
    std::mutex mutex;
    // Written by callbacks without the mutex. Tests read them only after apply has returned and
    // before the next event is queued.
    std::vector<SensorConnection> added, removed;
    std::vector<bool> changes;
    // Declared last so that it is destroyed first, while the contexts, counters and vectors its
    // callbacks use still exist.
    SensorManager manager;
};

// In decimal 32902, 2874 and 2823, which is how the ids appear inside the pseudo device paths.
constexpr int intel = 0x8086, d435i = 0x0B3A, d435 = 0x0B07;

// One USB arrival yields two entries, uid 23 and uid 500. One departure drops both, yet it is
// announced and released once, with the main sensor's data.
TEST_F(SensorManagerTest, ImuModelAddsTwoEntriesAndLeavesWithOneRemoval)
{
    realsense.serials = {{23, "SN1"}, {500, "SN1"}};
    ASSERT_TRUE(apply(usbEvent(1, intel, d435i, "_USB_PSEUDO_ID_32902_2874_2_1_5")));
    ASSERT_EQ(manager.numConnections(), 2);
    const SensorConnection main = manager.connectionCopy(0), imu = manager.connectionCopy(1);
    EXPECT_EQ(main.sensorUid, 23);
    EXPECT_EQ(main.entryIndex, 0);
    EXPECT_EQ(imu.sensorUid, 500);
    EXPECT_EQ(imu.entryIndex, 1);
    // The hash input is entry index, underscore, uid and serial: 0, 23 and SN1 give "0_23SN1".
    // Both entries share the serial, so index and uid are what keep their ids apart.
    EXPECT_EQ(main.uniqueId, fnv1a64("0_23SN1"));
    EXPECT_EQ(imu.uniqueId, fnv1a64("1_500SN1"));
    EXPECT_EQ(manager.uniqueIdStringAt(1), std::to_string(fnv1a64("1_500SN1")));
    EXPECT_TRUE(manager.canBePrimaryAt(0));
    EXPECT_FALSE(manager.canBePrimaryAt(1)); // the IMU is never primary
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(bootWaitsMs, sensorBootTimeMs(23) + sensorBootTimeMs(500)); // injected: no real wait
    EXPECT_GT(realsense.detects, 0);

    ASSERT_TRUE(apply(usbEvent(0, intel, d435i, "_USB_PSEUDO_ID_32902_2874_2_1_5")));
    EXPECT_EQ(manager.numConnections(), 0);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].sensorUid, 23);
    EXPECT_EQ(realsense.releases, 1);
}

TEST_F(SensorManagerTest, SecondDeviceOfAConnectedModelIsRefusedButItsImuKept)
{
    realsense.serials = {{23, "SN1"}, {500, "SN1"}};
    ASSERT_TRUE(apply(usbEvent(1, intel, d435i, "path-a")));
    // The same two uids now answer with another serial, as a second unit of the same model would.
    realsense.serials = {{23, "SN2"}, {500, "SN2"}};
    // True although the main sensor is refused: keeping its IMU is already a change, so the count
    // goes from 2 to 3, not 4.
    EXPECT_TRUE(apply(usbEvent(1, intel, d435i, "path-b")));
    ASSERT_EQ(manager.numConnections(), 3);
    EXPECT_EQ(manager.sensorUidAt(2), 500);
    EXPECT_EQ(manager.connectionCopy(2).serial, "SN2");

    // Another model of the same family is welcome.
    realsense.serials = {{16, "SN3"}};
    EXPECT_TRUE(apply(usbEvent(1, intel, d435, "path-c")));
    EXPECT_EQ(manager.numConnections(), 4);

    // Two PrimeSense-family devices never, whatever their models.
    openni.serials = {{0, "P1"}, {1, "P2"}};
    // The map has a serial for uid 0 and uid 1, so the second refusal does not stem from a missing
    // serial.
    EXPECT_TRUE(apply(usbEvent(1, 0x1D27, 0x0601, "prime-a")));
    EXPECT_FALSE(apply(usbEvent(1, 0x1D27, 0x0609, "prime-b")));
    EXPECT_EQ(manager.numConnections(), 5);
}

TEST_F(SensorManagerTest, EventsThatChangeNothing)
{
    realsense.serials = {{16, "SN3"}};
    ASSERT_TRUE(apply(usbEvent(1, intel, d435, "path-c")));
    EXPECT_FALSE(apply(usbEvent(1, intel, d435, "path-c")));          // already connected
    EXPECT_FALSE(apply(usbEvent(0, intel, d435, "path-x")));          // never added
    EXPECT_FALSE(apply(usbEvent(1, 0x1234, 0x5678, "unknown")));      // not a sensor
    // Only later arrivals are affected; the D435 already connected keeps its entry.
    realsense.serials.clear();
    EXPECT_FALSE(apply(usbEvent(1, intel, d435i, "no-serial")));      // no serial obtainable
    EXPECT_EQ(manager.numConnections(), 1);

    // With one entry only index 0 exists. connectionAt throws outside that range, whereas the
    // single-value getters return a fallback: -2, 0, an empty string or -1.
    EXPECT_THROW(manager.connectionAt(-1), SensorManager::ConnectionNotFoundException);
    EXPECT_THROW(manager.connectionAt(1), SensorManager::ConnectionNotFoundException);
    EXPECT_EQ(manager.sensorUidAt(7), -2);
    EXPECT_EQ(manager.uniqueIdAt(-1), 0u);
    EXPECT_EQ(manager.displayNameAt(3), "");
    EXPECT_EQ(manager.warmupSecondsAt(3, true), -1);
    EXPECT_EQ(manager.warmupSecondsAt(0, true), 0); // a D435 needs no warm-up
}

TEST_F(SensorManagerTest, ClearForgetsEveryEntryAndReleasesEach)
{
    realsense.serials = {{23, "SN1"}, {500, "SN1"}};
    ASSERT_TRUE(apply(usbEvent(1, intel, d435i, "path-a")));
    EXPECT_TRUE(apply(sensors::clearConnectionEvent()));
    EXPECT_EQ(manager.numConnections(), 0);
    // One release per entry, so 2 here, where unplugging the same camera makes 1. Clearing does
    // not call onSensorRemoved, and clearing an empty manager counts as no change.
    EXPECT_EQ(realsense.releases, 2);
    EXPECT_TRUE(removed.empty());
    EXPECT_FALSE(apply(sensors::clearConnectionEvent()));
}

TEST_F(SensorManagerTest, BuiltInCamerasMatchByTheIdsInTheirPath)
{
    auto camera = [](int connected, std::string path, std::string serial) {
        // Both ids are -42, so they cannot tell two built-in cameras apart; the VID and PID
        // numbers in the path have to.
        DeviceConnectionEvent e = usbEvent(connected, -42, -42, std::move(path), std::move(serial));
        e.displayName = "Front Camera";
        return e;
    };
    ASSERT_TRUE(apply(camera(1, "_INT_CAM_0_VID_1266_PID_46813", "111")));
    EXPECT_EQ(manager.sensorUidAt(0), 1001);
    EXPECT_EQ(manager.displayNameAt(0), "Front Camera");
    EXPECT_FALSE(manager.canBePrimaryAt(0));
    // A later scan numbers it differently and hashes another name: same camera.
    EXPECT_FALSE(apply(camera(1, "_INT_CAM_2_VID_1266_PID_46813", "222")));
    // The departure has another index and no serial, and still finds the entry through 1266 and
    // 46813.
    EXPECT_TRUE(apply(camera(0, "_INT_CAM_1_VID_1266_PID_46813", "")));
    EXPECT_EQ(manager.numConnections(), 0);
}

TEST_F(SensorManagerTest, BusyFromQueueingUntilTheWorkerSleeps)
{
    realsense.serials = {{16, "SN3"}};
    std::atomic<bool> release{false};
    // Holds the worker inside the callback until release is set, which keeps the event half
    // processed for as long as the test needs.
    manager.onSensorAdded = [&](const SensorConnection&) {
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    // apply would not do here: it waits for the event to finish, which cannot happen before
    // release is set.
    manager.queueConnectionEvent(usbEvent(1, intel, d435, "path-c"));
    EXPECT_TRUE(manager.isBusy());
    // Gives the worker time to take the event off the queue, so that the next check covers an
    // event in progress and not just one waiting.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(manager.isBusy());
    release = true;
    // Waits for the worker to leave the callback, which reads the local variable release by
    // reference.
    for (int i = 0; i < 500 && manager.isBusy(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(manager.numConnections(), 1);
}

} // namespace
