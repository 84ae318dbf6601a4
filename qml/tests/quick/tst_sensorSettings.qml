import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0

// The sensor settings dialog over the real connection model: a D435i shows
// as two rows, of which only the camera can be primary.
TestCase {
    id: testCase
    name: "SensorSettings"
    when: windowShown

    AppHarness { id: harness }
    readonly property var mainData: harness.mainData

    function initTestCase() {
        registeredCamDriverList.list = ["Realsense"];
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        tryVerify(function() { return mainData.camConnections !== null; }, 10000);
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        return null;
    }

    function openDialog() {
        var pane = mainData.dialogHandler.showSettings();
        var button = findByName(pane, "sensorsButton");
        verify(button.visible);
        tryVerify(function() { return button.active; }, 10000);
        compare(button.text, "Sensors / Cameras");
        button.clicked(null);
        var dialog = findByName(pane, "sensorSettingsDialog");
        verify(dialog !== null && dialog.visible);
        return dialog;
    }

    function test_imuRowCannotBePrimary() {
        var model = mainData.camConnections;
        sensorEvents.connectDevice(model, 0x8086, 0x0B3A, "_USB_PSEUDO_ID_32902_2874_2_1_5", "SN1");
        tryCompare(model, "numConnectedSensors", 2, 5000);
        var dialog = openDialog();
        var list = findByName(dialog, "sensorList");
        tryCompare(list, "count", 2);
        tryCompare(dialog, "busy", false);

        dialog.currentIndex = 1;
        compare(findByName(dialog, "pickPrimaryButton").active, false);
        var loader = findByName(dialog, "sensorPageLoader");
        tryCompare(loader, "status", Loader.Ready);
        compare(findByName(loader.item, "noSettingsText").text, "No settings are available for this sensor.");

        dialog.currentIndex = 0;
        var pick = findByName(dialog, "pickPrimaryButton");
        verify(pick.active);
        pick.clicked(null);
        compare(model.primary3DSensorIndexFromSetting, 0);
        compare(model.primary3DSensorUID, CameraConnections.INTEL_REALSENSE_D435I);
        tryCompare(loader, "status", Loader.Ready);
        verify(findByName(loader.item, "realsenseTab1") !== null);
        mainData.dialogHandler.unload();
    }

    // The built-in camera's page opens the camera settings for that camera;
    // applying stores the highlighted size in the sensor's settings and the
    // dialog is unloaded when it closes.
    function test_tabletCameraSettingsStoreTheChosenResolution() {
        var model = mainData.camConnections;
        var before = model.numConnectedSensors;
        sensorEvents.connectDevice(model, -42, -42, "_INT_CAM_0", "4711");
        tryCompare(model, "numConnectedSensors", before + 1, 5000);
        var index = before;
        compare(model.sensorUID(index), 1001);
        testTabletCamera.reset();
        testTabletCamera.resolutions = ["640,480", "1920,1080", "1280,720"];

        var dialog = openDialog();
        tryCompare(dialog, "busy", false);
        dialog.currentIndex = index;
        var loader = findByName(dialog, "sensorPageLoader");
        tryCompare(loader, "status", Loader.Ready);
        compare(findByName(loader.item, "captureResolutionText").text, "Not set");
        var change = findByName(loader.item, "changeTabletCamSettingsButton");
        verify(change.visible);
        change.clicked(null);
        var settingsLoader = findByName(dialog, "tabletCamSettingsLoader");
        var camSettings = settingsLoader.item;
        verify(camSettings !== null && camSettings.visible);
        compare(camSettings.currentSensorIndex, index);
        tryVerify(function() { return camSettings.resolutionList.length === 3; }, 5000);
        compare(camSettings.sanitisedResolutionIndex, 2);

        findByName(camSettings, "tabletCamSettingsInnerDialog").clickPosButton();
        compare(model.resolutionString(index), "1280,720");
        tryCompare(settingsLoader, "item", null);
        tryCompare(findByName(loader.item, "captureResolutionText"), "text", "1280 x 720");
        mainData.dialogHandler.unload();
    }
}
