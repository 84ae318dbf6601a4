import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/components/dialogs"
import "qrc:/layouts/ScanLayoutElements"
import "qrc:/styles"

// The photo element, the camera settings dialog and the scanning page's photo
// area with its buttons, over a scripted built-in camera ("testTabletCamera")
// and a stand-in sensor model with one built-in camera at index 0.
TestCase {
    id: testCase
    name: "BuiltInCamera"
    when: windowShown
    width: 1400
    height: 900
    visible: true

    Styles { id: styles }
    property var mainData: null

    QtObject {
        id: connections
        property int upd: 0
        property int numAvailableTabletCams: 1
        property bool camForHighResPicturesHasBadPreviewStream: false
        property int camIndexForHighResPicturesFromSetting: 0
        property int primary3DSensorIndexFromSetting: 1
        property var stored: ({})
        function sensorName(index) { return index === 0 ? "Front Camera" : index === 1 ? "Depth Camera" : ""; }
        function resolutionString(index) { return stored["ColorResolutionString"] !== undefined ? stored["ColorResolutionString"] : ""; }
        function whiteBalanceIndex(index) { return 0; }
        function colorResolutionStringKeyConstant() { return "ColorResolutionString"; }
        function whiteBalanceKeyConstant() { return "WhiteBalance"; }
        function setSensorSettingString(index, key, value) { stored[key] = value; ++upd; }
        function setSensorSettingInt(index, key, value) { stored[key] = value; ++upd; }
    }

    // The live scanning item as the photo area uses it: requests recorded,
    // results emitted by the test.
    QtObject {
        id: fakeTracker
        property int threeDCam2DImageTexNum: 77
        property var requests: []
        signal handledTrackingFrame()
        signal tookHiResShot()
        signal hiResShotFailed()
        signal succeededPickAnnotation()
        signal failedPickAnnotation()
        signal succeededAttachToAnnotation()
        signal failedAttachToAnnotation()
        function doTryPickAnnotation() { requests.push("pick annotation"); }
        function doTakeHiResShotWith3DCam() { requests.push("depth camera shot"); }
        function doUseHiResShotFromTabletCam(path, attach) { requests.push("photo " + path + (attach ? " attached" : " alone")); }
    }

    SignalSpy { id: successSpy; signalName: "tabletCaptureSuccess" }
    SignalSpy { id: failedSpy; signalName: "captureHasFailed" }
    SignalSpy { id: needSpy; signalName: "needCapture2DFrom3DCam" }
    SignalSpy { id: onItsWaySpy; signalName: "captureOnItsWay" }
    SignalSpy { id: hintSpy; signalName: "hint" }

    Component {
        id: elementComponent
        Item {
            width: 320
            height: 240
            property alias element: element
            property bool useTablet: true
            property bool scanning: false
            property int texture: 0
            Camera2DUIElement {
                id: element
                camConnections: connections
                trackingItem: fakeTracker
                useTabletCamAsPhotoSourceIfPossible: parent.useTablet
                isScanning: parent.scanning
                threeDCam2DImageTexNum: parent.texture
            }
        }
    }

    Component { id: dialogComponent; TabletCamSettingsDialog { camConnections: connections } }

    // The photo area and its buttons, joined as the scanning page joins them.
    Component {
        id: pageComponent
        Item {
            anchors.fill: parent
            property alias buttons: buttons
            property alias overlay: overlay
            Rectangle { id: scanButton; x: parent.width - 120; y: 100; width: 100; height: 100 }
            ScanLayoutPhotoButtons {
                id: buttons
                anchors.fill: parent
                tracker: fakeTracker
                scanButton: scanButton
                scanning: true
                controlsVisible: true
                isUsingTabletCamera: true
                cameraAreaExists: overlay.elementExists
                buttonSize: 120
            }
            ScanLayout2DCameraOverlay {
                id: overlay
                anchors.fill: parent
                pageCompleted: true
                controlsVisible: true
                tracker: fakeTracker
                camConnections: connections
                showLargeHiResPicPreview: buttons.showLargeHiResPicPreview
                showLargeScanTimeAnnotationPreview: buttons.showLargeScanTimeAnnotationPreview
                annotationOrPhotoState: buttons.annotationOrPhotoState
                onNeedCapture2DFrom3DCam: buttons.handleNeedCapture2DFrom3DCam(isScanTimeAnnotation)
                onCaptureHasFailed: buttons.handleCaptureHasFailed()
                onTabletCaptureSuccess: buttons.handleTabletCaptureSuccess(filePath)
            }
        }
    }

    function init() {
        testTabletCamera.reset();
        testTabletCamera.resolutions = ["640,480", "1280,720", "1920,1080"];
        connections.numAvailableTabletCams = 1;
        connections.camForHighResPicturesHasBadPreviewStream = false;
        connections.stored = {};
        fakeTracker.requests = [];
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

    function temporaryPhotoPath() {
        var folder = StandardPaths.temp();
        return folder.substring(0, folder.length - 1) + "/tmpcapture.jpg";
    }

    function makeElement(properties) {
        var element = createTemporaryObject(elementComponent, testCase, properties).element;
        for (var i = 0, spies = [successSpy, failedSpy, needSpy, onItsWaySpy]; i < spies.length; ++i) {
            spies[i].target = element;
            spies[i].clear();
        }
        return element;
    }

    function press(element, property) {
        element[property] = true;
        element[property] = false;
    }

    function test_withoutABuiltInCameraTheDepthCameraTakesThePhotographs_data() {
        return [
            { tag: "setting on, no built-in camera", useTablet: true, cameras: 0 },
            { tag: "setting off, built-in camera listed", useTablet: false, cameras: 1 }
        ];
    }
    function test_withoutABuiltInCameraTheDepthCameraTakesThePhotographs(data) {
        connections.numAvailableTabletCams = data.cameras;
        var element = makeElement({ "useTablet": data.useTablet, "texture": 42 });
        compare(element.isUsingTabletCamera, false);
        compare(element.cameraPreviewItem.objectName, "threeDCameraPreview");
        compare(element.cameraPreviewItem.textureID, 42);
        verify(element.isPreviewStarted);

        press(element, "isPressed_HighResPic");
        compare(needSpy.count, 1);
        compare(needSpy.signalArguments[0][0], false);
        compare(onItsWaySpy.count, 1);
        compare(testTabletCamera.photos, 0);
    }

    function test_builtInCameraPhotographGoesToTheTemporaryFile() {
        var element = makeElement({ "useTablet": true });
        verify(element.isUsingTabletCamera);
        compare(element.cameraPreviewItem.objectName, "winTabletCameraUIElement");
        tryCompare(element, "isPreviewStarted", true, 5000);
        compare(element.cameraPreviewItem.activeDeviceName, "Front Camera");
        compare(testTabletCamera.starts, 1);

        press(element, "isPressed_HighResPic");
        compare(onItsWaySpy.count, 1);
        tryCompare(successSpy, "count", 1, 5000);
        compare(successSpy.signalArguments[0][0], temporaryPhotoPath());
        compare(testTabletCamera.lastPhotoPath, temporaryPhotoPath());
        compare(needSpy.count, 0);

        testTabletCamera.photoSucceeds = false;
        press(element, "isPressed_HighResPic");
        tryCompare(failedSpy, "count", 1, 5000);
        compare(successSpy.count, 1);

        // An annotation is picked from the depth frame whichever camera shows.
        press(element, "isPressed_ScanTimeAnnotation");
        compare(needSpy.count, 1);
        compare(needSpy.signalArguments[0][0], true);
    }

    function test_badPreviewStreamShowsTheDepthImageOnlyWhileScanning_data() {
        return [
            { tag: "scanning", scanning: true, shown: 77 },
            { tag: "not scanning", scanning: false, shown: -559038737 } // 0xdeadbeef: no texture of its own
        ];
    }
    function test_badPreviewStreamShowsTheDepthImageOnlyWhileScanning(data) {
        connections.camForHighResPicturesHasBadPreviewStream = true;
        var element = makeElement({ "scanning": data.scanning, "texture": 77 });
        verify(element.previewStreamIsBad);
        compare(element.cameraPreviewItem.externalPreviewTexture, data.shown);
        if (data.scanning) {
            element.parent.texture = 78;
            compare(element.cameraPreviewItem.externalPreviewTexture, 78);
        }
        // The built-in camera still takes the photograph.
        tryCompare(element, "isPreviewStarted", true, 5000);
        press(element, "isPressed_HighResPic");
        tryCompare(successSpy, "count", 1, 5000);
        compare(testTabletCamera.photos, 1);
        compare(needSpy.count, 0);
    }

    function openDialog(stored, resolutions) {
        if (resolutions !== undefined)
            testTabletCamera.resolutions = resolutions;
        if (stored !== undefined)
            connections.stored = { "ColorResolutionString": stored };
        var dialog = createTemporaryObject(dialogComponent, testCase, { "currentSensorIndex": 0 });
        dialog.show();
        tryVerify(function() { return dialog.resolutionList.length === testTabletCamera.resolutions.length; }, 5000);
        return dialog;
    }

    function test_settingsDialogReadsTheStoredResolution_data() {
        var sizes = ["640,480", "1920,1080", "1280,720"];
        return [
            { tag: "x between the numbers", stored: "1920x1080", index: 1, name: "1920x1080" },
            { tag: "comma", stored: " 1920,1080", index: 1, name: "1920 x 1080" },
            { tag: "nothing stored: the last entry", stored: "", index: 2, name: "1280 x 720" },
            { tag: "unreadable: the last entry", stored: "wide", index: 2, name: "wide" },
            { tag: "not offered: the last entry", stored: "800,600", index: 2, name: "800 x 600" }
        ].map(function(row) { row.sizes = sizes; return row; });
    }
    function test_settingsDialogReadsTheStoredResolution(data) {
        var dialog = openDialog(data.stored, data.sizes);
        compare(dialog.sanitisedResolutionIndex, data.index);
        compare(findByName(dialog, "resolutionNameText").text, data.name);
        tryVerify(function() { return findByName(dialog, "resolutionEntry" + data.index) !== null; }, 2000);
        verify(findByName(dialog, "resolutionEntry" + data.index).highlighted);
        compare(findByName(dialog, "resolutionGrid").currentIndex, data.index);
        compare(findByName(dialog, "whiteBalanceNotSupportedText").visible, true);
    }

    function test_settingsDialogStoresTheChosenEntryAndAppliesTheHighlightedOne() {
        var dialog = openDialog("1920x1080", ["640,480", "1920,1080", "1280,720"]);
        var camera = findByName(dialog, "winTabletCameraUIElement");
        dialog.setResolution(3);
        verify(tlog.contains("ERROR: Could not set resolution index 3. Index is out of bounds!"));
        compare(connections.stored["ColorResolutionString"], "1920x1080");

        var entry = findByName(dialog, "resolutionEntry0");
        mouseClick(entry, entry.width / 2, entry.height / 2);
        compare(connections.stored["ColorResolutionString"], "640,480");
        compare(camera.activeResolutionString, "640,480");
        verify(findByName(dialog, "resolutionEntry0").highlighted);
        compare(dialog.resolutionName, "640 x 480");

        connections.stored = { "ColorResolutionString": "1280x720" };
        ++connections.upd;
        var closedSpy = createTemporaryObject(spyComponent, testCase, { "target": dialog, "signalName": "closed" });
        findByName(dialog, "tabletCamSettingsInnerDialog").clickPosButton();
        compare(connections.stored["ColorResolutionString"], "1280,720");
        compare(closedSpy.count, 1);
        compare(dialog.visible, false);
    }

    Component { id: spyComponent; SignalSpy {} }

    function pressAndRelease(button) {
        mousePress(button, button.width / 2, button.height / 2);
        wait(50);
        mouseRelease(button, button.width / 2, button.height / 2);
    }

    function test_photoWithinTheAttachWindowIsAttachedToTheAnnotation() {
        var page = createTemporaryObject(pageComponent, testCase);
        var buttons = page.buttons;
        hintSpy.target = buttons;
        hintSpy.clear();
        tryVerify(function() { return page.overlay.elementExists && page.overlay.element.isPreviewStarted; }, 5000);
        compare(findByName(page.overlay, "photoCamNameText").text, "Photo Cam: Front Camera");

        // Aim and release the annotation button: an annotation is picked and
        // the attach window opens.
        var annotationButton = buttons.annotationButton;
        mousePress(annotationButton, annotationButton.width / 2, annotationButton.height / 2);
        compare(buttons.annotationOrPhotoState, HvTrackingItem.AnnotationCaptureOngoing);
        verify(page.overlay.showLarge);
        compare(findByName(page.overlay, "cameraVeilText").text, "Release to Annotate");
        verify(findByName(buttons, "depthAtCenterMarker").visible);
        mouseRelease(annotationButton, annotationButton.width / 2, annotationButton.height / 2);
        compare(fakeTracker.requests, ["pick annotation"]);
        verify(buttons.attachHighResToAnnotationMode);
        compare(buttons.photoButton.barValue, 1);
        fakeTracker.succeededPickAnnotation();
        compare(buttons.annotationOrPhotoState, HvTrackingItem.NoAnnotationOrPhotoCaptureOngoing);
        compare(hintSpy.signalArguments[0][0],
                "Annotation Successful. Use camera button to add a picture to it (optional).");

        // A photograph within the window goes to that annotation.
        wait(300);
        pressAndRelease(buttons.photoButton);
        compare(buttons.annotationOrPhotoState, HvTrackingItem.PhotoCaptureOngoing);
        tryCompare(fakeTracker.requests, "length", 2, 5000);
        compare(fakeTracker.requests[1], "photo " + temporaryPhotoPath() + " attached");
        verify(!buttons.attachHighResToAnnotationMode);
        compare(buttons.photoButton.barValue, 0);
    }

    function test_photoAfterTheAttachWindowIsAnOrdinaryPhoto() {
        var page = createTemporaryObject(pageComponent, testCase);
        var buttons = page.buttons;
        tryVerify(function() { return page.overlay.elementExists && page.overlay.element.isPreviewStarted; }, 5000);
        pressAndRelease(buttons.annotationButton);
        verify(buttons.attachHighResToAnnotationMode);
        wait(1000);
        verify(buttons.photoButton.barValue > 0.5 && buttons.photoButton.barValue < 0.95, "bar " + buttons.photoButton.barValue);
        verify(buttons.attachHighResToAnnotationMode);
        tryCompare(buttons, "attachHighResToAnnotationMode", false, 5000);
        compare(buttons.photoButton.barValue, 0);

        pressAndRelease(buttons.photoButton);
        tryCompare(fakeTracker.requests, "length", 2, 5000);
        compare(fakeTracker.requests[1], "photo " + temporaryPhotoPath() + " alone");
    }

    function test_failedBuiltInPhotographReportsTheFailureAndShrinksThePreview() {
        var page = createTemporaryObject(pageComponent, testCase);
        var buttons = page.buttons;
        hintSpy.target = buttons;
        hintSpy.clear();
        tryVerify(function() { return page.overlay.elementExists && page.overlay.element.isPreviewStarted; }, 5000);
        testTabletCamera.photoSucceeds = false;
        mousePress(buttons.photoButton, buttons.photoButton.width / 2, buttons.photoButton.height / 2);
        verify(page.overlay.showLarge);
        compare(findByName(page.overlay, "cameraVeilText").text, "Release to Capture Photo");
        mouseRelease(buttons.photoButton, buttons.photoButton.width / 2, buttons.photoButton.height / 2);
        tryCompare(hintSpy, "count", 1, 5000);
        compare(hintSpy.signalArguments[0][0], "Photo Capture Has Failed");
        compare(buttons.annotationOrPhotoState, HvTrackingItem.NoAnnotationOrPhotoCaptureOngoing);
        verify(!page.overlay.showLarge);
        compare(fakeTracker.requests, []);
    }
}
