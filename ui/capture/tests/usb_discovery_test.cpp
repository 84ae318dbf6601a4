/*
 * Checks how cameras are discovered and turned into DeviceConnectionEvents. Windows-style device
 * names are parsed for their ids, UsbDevices compares a fresh bus listing with the one it
 * remembers to find what came or went, and the tablet scan converts a camera library's entries
 * into arrivals. The bus and the library are scripted through functions passed in, so no hardware
 * is involved. A rescan has to come before reportChange, since it supplies the listing to compare
 * with.
 */
#include "core/Fnv1a.h"
#include "platform/UsbDevices.h"
#include "ui/capture/TabletCameras.h"
#include "ui/capture/UsbDevices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(ParseUsbDevicePath, DeviceNodesAndInterfaces)
{
    const char* node = "\\\\?\\USB#VID_8086&PID_0B07#8&2f1b6d1a&0&4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    // The &MI_00 after the product id is what marks an interface; the node above goes straight on
    // to the next # instead.
    const char* iface = "\\\\?\\USB#VID_8086&PID_0B07&MI_00#8&1&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}";
    struct Case {
        const char* path;
        bool requireNode;
        bool ok;
    } cases[] = {
        {node, true, true},
        {node, false, true},
        {iface, true, false}, // an interface of the device, not the device
        {iface, false, true},
        {"\\\\?\\usb#vid_8086&pid_0b07#8&2f#{x}", false, false}, // lower-case markers
        {"\\\\?\\HID#VID_8086&PID_0B07#8&2f", false, false},     // not USB
        {"\\\\?\\USB#VID_8086#8&2f", false, false},              // no product
        {"\\\\?\\USB#VID_8086&PID_0B07", true, false},           // nothing after the product
        {"USB#", false, false},
    };
    for (const auto& c : cases) {
        int vendor = 0, product = 0;
        std::string rest;
        // The ids in the path are hexadecimal, so the digits 8086 must come out as 0x8086. The
        // last argument decides whether interface paths are refused.
        EXPECT_EQ(parseUsbDevicePath(c.path, &vendor, &product, &rest, c.requireNode), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(vendor, 0x8086);
            EXPECT_EQ(product, 0x0B07);
            // rfind with position 0 is a prefix test: the rest starts at the VID marker and not
            // behind the ids.
            EXPECT_EQ(rest.rfind("VID_8086&PID_0B07", 0), 0u);
        }
    }
    // The monitor's names go through the same parsing as device nodes.
    int vendor = 0, product = 0;
    // The rest is optional, so nullptr may be passed for it.
    EXPECT_TRUE(parseUsbDevicePath(platform::usbDeviceInterfaceName(0x8086, 0x0B07, "2-1").c_str(), &vendor,
                                   &product, nullptr, true));
    EXPECT_EQ(vendor, 0x8086);
    EXPECT_EQ(product, 0x0B07);
}

TEST(DeviceConnectionEvent, MatchingRules)
{
    auto event = [](int vid, int pid, std::string path, std::string serial) {
        DeviceConnectionEvent e;
        e.vendorId = vid;
        e.productId = pid;
        e.devicePath = std::move(path);
        e.serial = std::move(serial);
        return e;
    };
    const auto usb = event(32902, 2823, "_USB_PSEUDO_ID_32902_2823_2_1_5", "");
    EXPECT_TRUE(usb.sameDevice(event(32902, 2823, "_USB_PSEUDO_ID_32902_2823_2_1_5", "")));
    EXPECT_FALSE(usb.sameDevice(event(32902, 2823, "_USB_PSEUDO_ID_32902_2823_2_1_6", "")));
    // An equal path is not enough: the product ids differ by one, so these are two devices.
    EXPECT_FALSE(usb.sameDevice(event(32902, 2824, "_USB_PSEUDO_ID_32902_2823_2_1_5", "")));
    // Another path, same non-empty serial.
    EXPECT_TRUE(event(1, 2, "a", "S1").sameDevice(event(1, 2, "b", "S1")));
    // Two empty serials do not count as equal; otherwise two units without a serial would merge
    // into one.
    EXPECT_FALSE(event(1, 2, "a", "").sameDevice(event(1, 2, "b", "")));
    // A built-in camera with ids in its path matches by those ids, whatever its index.
    const auto cam = event(-42, -42, "_INT_CAM_0_VID_1234_PID_5678", "1");
    EXPECT_TRUE(cam.sameDevice(event(-42, -42, "_INT_CAM_3_VID_1234_PID_5678", "2")));
    // The numbers in a built-in camera's path are decimal, so VID_1234 equals vendorId 1234 of an
    // ordinary USB event.
    EXPECT_TRUE(cam.sameDevice(event(1234, 5678, "_USB_PSEUDO_ID_1234_5678_1_1_1", "")));
    // Index, serial and the -42 ids all agree here, yet PID 5679 against 5678 decides: ids in the
    // path take precedence over the serial.
    EXPECT_FALSE(cam.sameDevice(event(-42, -42, "_INT_CAM_0_VID_1234_PID_5679", "1")));
}

// A USB bus whose listing the test changes between reports.
struct ScriptedBus {
    std::vector<platform::UsbDeviceRecord> records;
    bool fails = false;
    // The function refers to this bus, so changes to records or fails show at the next listing,
    // and the bus must outlive the UsbDevices using it. A failure also empties the output.
    UsbDevices::Lister lister()
    {
        return [this](std::vector<platform::UsbDeviceRecord>& out) {
            out = fails ? std::vector<platform::UsbDeviceRecord>{} : records;
            return !fails;
        };
    }
};

platform::UsbDeviceRecord device(int vid, int pid, int port, int address)
{
    // The leading true marks a readable descriptor. The constant 2, the port and the address
    // become the last three numbers of the path, so port 1 and address 5 end in _2_1_5.
    return {true, vid, pid, 2, port, address};
}

TEST(UsbDevices, ReportsTheDeviceThatCameOrWent)
{
    ScriptedBus bus;
    bus.records = {device(0x8086, 0x0B07, 1, 5), device(0x046D, 0x0825, 3, 2), {}};
    UsbDevices devices(bus.lister());
    std::vector<DeviceConnectionEvent> reported;
    devices.setCallback([&](DeviceConnectionEvent e) { reported.push_back(e); });

    std::vector<DeviceConnectionEvent> listing;
    // Sets the baseline for the reports below; this first listing itself goes to the caller, not
    // to the callback.
    ASSERT_TRUE(devices.rescan(listing));
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[0].devicePath, "_USB_PSEUDO_ID_32902_2823_2_1_5");
    EXPECT_EQ(listing[2].vendorId, 0); // descriptor unreadable: ids 0, no path

    // A second camera of the same model: the new one is reported.
    bus.records.push_back(device(0x8086, 0x0B07, 4, 9));
    // The report carries only ids, and two cameras now share them. The new one is found by
    // comparison: _2_1_5 is already known, so _2_4_9 must be the arrival.
    devices.reportChange(0x8086, 0x0B07, true);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].connected, 1);
    EXPECT_EQ(reported[0].devicePath, "_USB_PSEUDO_ID_32902_2823_2_4_9");

    // The first one leaves.
    bus.records.erase(bus.records.begin());
    // The departed camera is no longer on the bus, so its path can come only from the remembered
    // listing.
    devices.reportChange(0x8086, 0x0B07, false);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1].connected, 0);
    EXPECT_EQ(reported[1].devicePath, "_USB_PSEUDO_ID_32902_2823_2_1_5");

    // Nothing changed for these ids, ids 0, or a failing listing: no event.
    devices.reportChange(0x046D, 0x0825, true);
    devices.reportChange(0, 0, true);
    // A failing listing is empty. Taken at face value it would make each known device look
    // unplugged.
    bus.fails = true;
    devices.reportChange(0x046D, 0x0825, false); // known before, but the listing failed
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_FALSE(devices.rescan(listing));
    // The caller's vector still held three events from the first rescan; a failure clears them.
    EXPECT_TRUE(listing.empty());
}

// Playback cameras are never on the bus: the rescan adds them after the USB
// devices, under their model's ids, so that they arrive like cameras.
TEST(UsbDevices, PlaybackCamerasFollowTheUsbDevices)
{
    ScriptedBus bus;
    bus.records = {device(0x046D, 0x0825, 3, 2)};
    std::vector<cameraDrivers::SensorDescription> cameras(3);
    cameras[0].sensorUID = 23;
    cameras[0].serial = "P0";
    cameras[1].sensorUID = 16;
    cameras[1].serial = "P1";
    cameras[2].sensorUID = 1000; // no USB device of its own: skipped
    UsbDevices devices(bus.lister(), [&cameras] { return cameras; });
    std::vector<DeviceConnectionEvent> listing;
    ASSERT_TRUE(devices.rescan(listing));
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[1].connected, 1);
    // The model's USB ids are derived from the sensor uid: 23 gives product 0x0B3A and 16 gives
    // 0x0B07.
    EXPECT_EQ(listing[1].vendorId, 0x8086);
    EXPECT_EQ(listing[1].productId, 0x0B3A);
    EXPECT_EQ(listing[1].devicePath, "_PLAYBACK_0");
    EXPECT_EQ(listing[1].serial, "P0");
    EXPECT_EQ(listing[2].productId, 0x0B07);
    EXPECT_EQ(listing[2].devicePath, "_PLAYBACK_1");
}

TEST(UsbDevices, NotificationNamesReachTheReport)
{
    ScriptedBus bus;
    UsbDevices devices(bus.lister());
    std::vector<DeviceConnectionEvent> reported;
    devices.setCallback([&](DeviceConnectionEvent e) { reported.push_back(e); });
    std::vector<DeviceConnectionEvent> listing;
    // Records the empty bus as the baseline, so that the camera put on it next counts as new.
    devices.rescan(listing);
    // Must change before the notification, which triggers a new listing. The name supplies only
    // the ids; address 5 in the reported path comes from this record.
    bus.records = {device(0x8086, 0x0B07, 1, 5)};
    devices.onDeviceInterfaceChange(platform::usbDeviceInterfaceName(0x8086, 0x0B07, "2-1"), true);
    // An interface of the device is not the device: ignored.
    devices.onDeviceInterfaceChange("\\\\?\\USB#VID_8086&PID_0B07&MI_00#x#{y}", true);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].devicePath, "_USB_PSEUDO_ID_32902_2823_2_1_5");
}

TEST(FormatLastError, NamesTheCallCodeAndMessage)
{
    // Set directly before the call, because library calls in between may overwrite errno.
    errno = 5;
    EXPECT_EQ(formatLastError("CreateWindowExA"), "CreateWindowExA failed with error 5: Input/output error");
}

// A tablet camera library whose answers the test scripts. Like the real one it
// answers Initialize on a thread of its own.
struct ScriptedLibrary {
    bool initialises = true;
    bool listable = true;
    std::vector<LumiqDeviceEntry> entries;
    // A member, because the table hands out a pointer into it that has to stay valid after the
    // call returns.
    std::wstring error = L"Not initialized.";
    TabletCameraLibrary table()
    {
        return {[this](bool, const std::function<void(bool)>& done) {
                    // The thread is detached and may outlive this call, so it holds its own copies
                    // of the callback and of the answer.
                    std::thread([done, ok = initialises] { done(ok); }).detach();
                },
                [this](std::vector<LumiqDeviceEntry>* list) {
                    *list = listable ? entries : std::vector<LumiqDeviceEntry>{};
                    return listable;
                },
                [this] { return error.c_str(); }};
    }
};

// Ids left at 0 mean the library supplied none; the scan then looks for them in the group name.
LumiqDeviceEntry entry(std::wstring name, std::wstring group, int vid = 0, int pid = 0)
{
    LumiqDeviceEntry e;
    e.name = std::move(name);
    e.groupName = std::move(group);
    // Reads e.name because the parameter has already been moved from.
    e.deviceId = L"id-" + e.name;
    e.vendorId = vid;
    e.productId = pid;
    return e;
}

TEST(TabletCameras, BuiltInCamerasBecomeArrivalsAndDepthSensorCamerasAreSkipped)
{
    ScriptedLibrary library;
    library.entries = {
        entry(L"Front Camera", L"Front group", 0x04F2, 0xB6DD),
        // The colour camera of a depth sensor (ids read from the identifier).
        entry(L"Depth Sensor RGB", L"\\\\?\\USB#VID_8086&PID_0B07&MI_03#x"),
        entry(L"Rear Caméra", L"no ids here"),
    };
    // Starts with two stale events, so the size of 2 below shows that the scan replaces the
    // content and does not append.
    std::vector<DeviceConnectionEvent> out(2);
    std::vector<std::wstring> names;
    ASSERT_TRUE(scanForTabletIntegratedCameras(out, &names, true, library.table()));
    ASSERT_EQ(out.size(), 2u);
    // 0x04F2 is 1266 and 0xB6DD is 46813. The rear camera has no ids in either place, so its path
    // ends after the index.
    EXPECT_EQ(out[0].devicePath, "_INT_CAM_0_VID_1266_PID_46813");
    EXPECT_EQ(out[1].devicePath, "_INT_CAM_1"); // the skipped camera used no index
    for (const auto& e : out) {
        EXPECT_EQ(e.connected, 1);
        EXPECT_EQ(e.vendorId, -42);
        EXPECT_EQ(e.productId, -42);
        EXPECT_TRUE(e.contextLocation.empty());
    }
    // The serial is the decimal hash of the UTF-8 display name, in which é takes the two bytes C3
    // A9. It stays the same across scans while the name does.
    EXPECT_EQ(out[0].serial, std::to_string(fnv1a64("Front Camera")));
    EXPECT_EQ(out[1].displayName, "Rear Cam\xc3\xa9ra");
    EXPECT_EQ(out[1].serial, std::to_string(fnv1a64("Rear Cam\xc3\xa9ra")));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Front Camera", L"Rear Caméra"}));
}

TEST(TabletCameras, LibraryFailuresGiveNoEvents)
{
    ScriptedLibrary library;
    library.entries = {entry(L"Front Camera", L"g")};
    std::vector<DeviceConnectionEvent> out(1);
    library.initialises = false;
    // A failed initialisation makes the scan return false, whereas a failed listing further down
    // still returns true with no events. Both clear the stale element in out.
    EXPECT_FALSE(scanForTabletIntegratedCameras(out, nullptr, true, library.table()));
    EXPECT_TRUE(out.empty());
    library.initialises = true;
    library.listable = false;
    EXPECT_TRUE(scanForTabletIntegratedCameras(out, nullptr, true, library.table()));
    EXPECT_TRUE(out.empty());
    // Differs from the call before only in the third argument, which alone turns the result to
    // false.
    EXPECT_FALSE(scanForTabletIntegratedCameras(out, nullptr, false, library.table()));
}

TEST(TabletCameras, ResolutionIndexOfAStoredString)
{
    const QVariantList sizes = {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)};
    // The text has to name an offered size in the form width, comma, height. Index 0 is also the
    // fallback for unknown sizes, unreadable text and an empty list, so a result of 0 does not
    // prove a match.
    struct Case {
        const char* text;
        int index;
    } cases[] = {{"1280,720", 1}, {"1280x720", 0}, {"1920,1080", 2}, {"", 0}, {"800,600", 0}, {"1280", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(lumiqResolutionIndex(c.text, sizes), c.index) << c.text;
    EXPECT_EQ(lumiqResolutionIndex("1280,720", {}), 0);
}

} // namespace
