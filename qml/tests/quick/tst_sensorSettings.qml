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
}
