import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/styles"
import "qrc:/layouts/ScanLayoutElements"

// The scanning page around a stand-in live scanning item: camera start,
// warm-up, staircase landings, the end of a scan, held scan button, back
// key and the attention boxes.
TestCase {
    id: testCase
    name: "LiveScanPage"
    when: windowShown
    width: 1280
    height: 720
    visible: true

    Styles { id: styles }

    // What the page reaches of the window and the main data object.
    Item {
        id: mainApp
        property var shown: []
        property QtObject mainDisplayPage: QtObject {
            function displayView3D(path) { mainApp.shown = mainApp.shown.concat(["view3D " + path]); }
            function displayGallery(text) { mainApp.shown = mainApp.shown.concat(["gallery"]); }
        }
    }

    QtObject {
        id: services
        property var calls: []
        function record(name) { calls = calls.concat([name]); }
        function disableScreenSaver() { record("disableScreenSaver"); }
        function disableSystemSleepSetting() { record("disableSystemSleepSetting"); }
        function lockScreenAutoRotation() { record("lockScreenAutoRotation"); }
        function resetScreenSaverSettings() { record("resetScreenSaverSettings"); }
        function resetSystemSleepSetting() { record("resetSystemSleepSetting"); }
        function unlockScreenAutoRotation() { record("unlockScreenAutoRotation"); }
    }

    QtObject {
        id: sensors
        property int primary3DSensorUID: CameraConnections.INTEL_REALSENSE_D435
        property int numAvailableTabletCams: 0
        property int sessionSeconds: 0
        property int systemSeconds: 0
        property real sessionMs: 0
        property real systemMs: 0
        property var lastSessionTimeUs: -1
        function getCamIndexForHighResPicturesFromSetting() { return 0; }
        function pickAndSetPreferredCamForHighResPictures() {}
        function getPrimary3DSensorIndexFromSetting() { return 0; }
        function pickAndSetPreferredPrimary3DSensor() {}
        function warmupSeconds(index, system) { return system ? systemSeconds : sessionSeconds; }
        function setPrimaryCamCurrentSessionTimeUs(us) { lastSessionTimeUs = us; }
        function sessionWarmUpMs(index) { return sessionMs; }
        function systemWarmUpMs(index) { return systemMs; }
    }

    QtObject {
        id: mainData
        property bool usingStairCapturing: false
        property bool sceneFromScanning: false
        property var recent: []
        property real selectedUnitScale: 1.0
        property string selectedUnitShortName: "mm"
        property var systemServicesManagerObject: services
        property var camConnections: sensors
        property QtObject api: QtObject {
            property var gnss: null
            function currentScenePath() { return "/scans/first.hv"; }
            function gravityChanged(x, y, z) {}
        }
        property QtObject globalSettings: QtObject {
            property int userSceneSizeLimit: -1
            property bool computePyramidsDuringFrameGrab: false
            property bool do6DofPosePrediction: false
            property bool highResAprilTagDetectionInMapping: true
            property bool enableExportHighResSensorFrames: false
            property bool showFPSDisplay: false
            property bool useTabletCamAsPhotoSourceIfPossible: false
            property bool enableStairCaptureMinRange: false
            property int stairCaptureMinRange: 0
        }
        function addPathToRecentFilesList(path) { recent = recent.concat([path]); }
        function handleEscapeRequest() { return false; }
    }

    Loader {
        id: loader
        width: testCase.width
        height: testCase.height
    }

    property var page: loader.item
    property var tracker: page ? page.tracker : null

    function openPage(appendString) {
        loader.setSource("qrc:/components/native/LiveScanPage.qml", { "appendString": appendString });
        verify(loader.item !== null, "the page loads");
        return loader.item;
    }

    // The camera answers its start as the live item does: the result, then
    // the streaming flag.
    function startCamera(success, width, height) {
        tracker.cameraStartedStreamingResults(success, width, height);
        tracker.cameraIsStreaming = true;
        tracker.numStairCaseLandingsChanged();
    }

    function findNamed(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        var children = item.children || [];
        for (var i = 0; i < children.length; ++i) {
            var found = findNamed(children[i], name);
            if (found)
                return found;
        }
        if (item.contentItem && item.contentItem !== item)
            return findNamed(item.contentItem, name);
        return null;
    }

    function startScanning() {
        startCamera(true, 640, 480);
        tryCompare(page, "scanControlsVisible", true);
        page.onScanButtonClicked();
        compare(page.scanState, ScanStates.scanning);
    }

    function init() {
        mainApp.shown = [];
        services.calls = [];
        sensors.sessionSeconds = 0;
        sensors.systemSeconds = 0;
        sensors.sessionMs = 0;
        sensors.systemMs = 0;
        sensors.lastSessionTimeUs = -1;
        mainData.usingStairCapturing = false;
        mainData.sceneFromScanning = false;
        mainData.recent = [];
        mainData.globalSettings.enableStairCaptureMinRange = false;
        mainData.globalSettings.stairCaptureMinRange = 0;
    }

    function cleanup() {
        loader.source = "";
        mainData.api.gnss = null;
    }

    SerialCommGnss { id: receiver }

    // A receiver whose port will not open tells the user why.
    function test_serialPortErrorIsShown() {
        mainData.api.gnss = receiver;
        openPage("");
        receiver.selectBaudrateByIndex(9);
        verify(!receiver.openSerialPort());
        var dialog = page.dialogs.dialog;
        compare(dialog ? dialog.objectName : "", "serialPortErrorDialog");
        compare(dialog.popup.title, "Serial port error");
        compare(findNamed(dialog.popup, "serialPortErrorText").text, receiver.errorMsg);
        verify(receiver.errorMsg !== "");
        receiver.selectBaudrateByIndex(0);
    }

    function test_cameraStartResult_data() {
        return [
            { tag: "failed", success: false, width: 0, height: 0 },
            { tag: "1280 x 720", success: true, width: 1280, height: 720 },
        ];
    }

    function test_cameraStartResult(data) {
        openPage("");
        compare(services.calls, ["disableScreenSaver", "disableSystemSleepSetting", "lockScreenAutoRotation"]);
        var block = findNamed(page, "interactionBlock");
        var connecting = findNamed(page, "cameraConnectingText");
        verify(block.visible, "the page is blocked until the camera answers");
        tracker.camStreamStatusChanged(5);
        compare(connecting.text, "Waiting for camera to start streaming...");

        startCamera(data.success, data.width, data.height);
        verify(!block.visible, "the block goes with the answer");
        var failedText = findNamed(page, "cameraFailedText");
        var scanButton = findNamed(page, "scanButton");
        if (data.success) {
            compare(tracker.nativeSize, Qt.size(640, 360));
            verify(!failedText.visible);
            tryCompare(scanButton, "visible", true);
        } else {
            verify(failedText.visible);
            compare(failedText.text, "Cannot connect\nto camera");
            verify(!scanButton.visible, "no scan without a camera");
            // A camera that sends nothing reads as a view too close: the
            // page gives no advice on moving a camera that is not there.
            tracker.sceneFeedback = SceneFeedbackQML.SCENE_FEEDBACK_tooClose;
            compare(page.guidanceText, "Move back");
            verify(!findNamed(page, "guidanceBar").visible, "guidance over the camera error");
            tracker.sceneFeedback = SceneFeedbackQML.SCENE_FEEDBACK_none;
            // A camera listed later is started: the page connects again and
            // takes the camera up.
            tracker.cameraIsStreaming = false;
            tracker.cameraStartRequested();
            verify(block.visible, "connecting again");
            verify(!failedText.visible, "the error goes while the camera starts");
            startCamera(true, 640, 480);
            verify(!block.visible);
            verify(!failedText.visible);
            tryCompare(scanButton, "visible", true);
        }
        loader.source = "";
        compare(services.calls.slice(3), ["resetScreenSaverSettings", "resetSystemSleepSetting", "unlockScreenAutoRotation"]);
    }

    function test_warmUpHoldsTheControlsUntilComplete() {
        sensors.sessionSeconds = 40;
        sensors.systemSeconds = 900;
        openPage("");
        tracker.sessionTimeUs = 12000000;
        startCamera(true, 640, 480);
        var loaderItem = findNamed(page, "warmUpLoader");
        verify(page.warmupUiVisible, "a sensor that needs warming up gets the overlay");
        verify(!page.scanControlsVisible);
        compare(sensors.lastSessionTimeUs, 12000000, "the first update runs at once");
        compare(findNamed(loaderItem.item, "warmUpRemaining").text, "Time remaining: 15:00");
        sensors.sessionMs = 40000;
        sensors.systemMs = 600000;
        tryCompare(findNamed(loaderItem.item, "warmUpRemaining"), "text", "Time remaining: 05:00", 3000);
        verify(!page.scanControlsVisible);
        sensors.systemMs = 900000;
        tryCompare(page, "warmupUiVisible", false, 5000);
        verify(page.scanControlsVisible, "the controls appear once warm");
    }

    function test_warmUpIsSkippedOnlyByHoldingSkip() {
        sensors.sessionSeconds = 40;
        openPage("");
        startCamera(true, 640, 480);
        var overlay = findNamed(page, "warmUpLoader").item;
        var skip = findNamed(overlay, "warmUpSkipButton");
        skipSpy.target = overlay;
        mousePress(skip);
        wait(1000);
        verify(findNamed(overlay, "warmUpSkipHint").visible, "the warning shows while held");
        mouseRelease(skip);
        wait(200);
        verify(page.warmupUiVisible, "a short press does not skip");
        compare(skipSpy.count, 0);
        mousePress(skip);
        tryCompare(skipSpy, "count", 1, 8000);
        mouseRelease(skip);
        tryCompare(page, "warmupUiVisible", false, 3000);
        verify(page.scanControlsVisible);
    }

    SignalSpy {
        id: skipSpy
        signalName: "skipWarmUpClicked"
    }

    function test_warmUpNotNeeded() {
        openPage("");
        startCamera(true, 640, 480);
        verify(!page.warmupUiVisible);
        verify(page.warmUpItemsHandled);
        verify(page.scanControlsVisible);
        compare(sensors.lastSessionTimeUs, -1, "no warm-up bookkeeping");
    }

    function test_stairCaseNeedsLandings() {
        mainData.usingStairCapturing = true;
        openPage("");
        compare(tracker.relocalizerMode, 1, "relocalisation by AprilTags");
        var scanDialogs = page.dialogs;
        compare(scanDialogs.dialog.objectName, "landingsDialog", "asked at once");
        startCamera(true, 640, 480);
        var scanButton = findNamed(page, "scanButton");
        verify(!scanButton.enabled);
        verify(!scanButton.visible, "no scan without landings");
        compare(page.guidanceText, "Please set a valid number of staircase landings.");

        var popup = scanDialogs.dialog.popup;
        var plus = findNamed(popup, "landingsPlus");
        verify(plus !== null);
        plus.clicked();
        compare(popup.landings, 2);

        // Checking "Set Min Range" explains it; cancelling takes it back.
        var minRangeBox = findNamed(popup, "minRangeCheckBox");
        tryVerify(function() { return popup.opened; });
        mouseClick(minRangeBox);
        verify(popup.minRangeEnabled);
        compare(page.infoDialogs.dialog.objectName, "minRangeInfoDialog");
        page.infoDialogs.dialog.popup.reject();
        tryVerify(function() { return !popup.minRangeEnabled; }, 2000, "cancel unchecks the min range");
        verify(!minRangeBox.checked);

        compare(tracker.stairCaseMinRange, -1);

        mouseClick(minRangeBox);
        page.infoDialogs.dialog.popup.accept();
        popup.minRange = 400;
        tryVerify(function() { return page.infoDialogs.dialog === null || !page.infoDialogs.dialog.popup.visible; });
        verify(popup.minRangeEnabled, "\"Set\" keeps it");
        popup.applied();
        compare(tracker.numStairCaseLandings, 2);
        compare(tracker.stairCaseMinRange, 400);
        verify(mainData.globalSettings.enableStairCaptureMinRange);
        compare(mainData.globalSettings.stairCaptureMinRange, 400);
        compare(page.guidanceText, "You now may begin scanning.");
        tryCompare(scanButton, "visible", true);
        verify(page.doShowPlaneClusterComponent);
    }

    function test_fullSceneFinishesAndOpensTheScene() {
        openPage("");
        startScanning();
        verify(tracker.tracking);
        tracker.sceneFeedback = SceneFeedbackQML.SCENE_FEEDBACK_sceneSizeFull;
        compare(page.scanState, ScanStates.scanningFinishing);
        verify(!tracker.tracking, "tracking stops");
        tracker.scanningFinished();
        verify(mainData.sceneFromScanning);
        compare(mainApp.shown, ["view3D /scans/first.hv"]);
        compare(mainData.recent, ["/scans/first.hv"]);
        verify(tracker.calls.indexOf("unplug") >= 0);
    }

    function test_holdingTheScanButtonSuspendsTrackingChecks() {
        openPage("");
        startScanning();
        var scanButton = findNamed(page, "scanButton");
        var bar = findNamed(page, "trackingChecksSuspendedBar");
        verify(!bar.visible);
        mousePress(scanButton, scanButton.width / 2, scanButton.height / 2);
        tryCompare(tracker, "trackingChecksSuspended", 1, 3000);
        verify(bar.visible);
        compare(findNamed(page, "trackingChecksSuspendedText").text, "\u26A0 WARNING: Tracking Checks Suspended!");
        mouseRelease(scanButton, scanButton.width / 2, scanButton.height / 2);
        compare(tracker.trackingChecksSuspended, 0);
        verify(!bar.visible);
        compare(page.scanState, ScanStates.scanning, "a long press does not stop the scan");

        var plane = findNamed(page, "planeButton");
        verify(plane.visible);
        mousePress(plane, 5, 5);
        verify(tracker.estimatePlaneDuringTracking);
        mouseRelease(plane, 5, 5);
        verify(!tracker.estimatePlaneDuringTracking);
        verify(tracker.calls.indexOf("doTryPickPlane") >= 0);
    }

    function test_backButton_data() {
        return [
            { tag: "new scan, scanning", append: "", lost: false, scanning: true, dialog: "backButtonDialog", shown: [] },
            { tag: "append, lost", append: "/scans/first.hv|3|0", lost: true, scanning: true, dialog: "", shown: ["view3D /scans/first.hv"] },
            { tag: "new scan, idle", append: "", lost: false, scanning: false, dialog: "", shown: ["gallery"] },
        ];
    }

    function test_backButton(data) {
        openPage(data.append);
        startCamera(true, 640, 480);
        tryCompare(page, "scanControlsVisible", true);
        if (data.scanning && page.scanState === ScanStates.idle)
            page.onScanButtonClicked();
        compare(page.scanState, data.scanning ? ScanStates.scanning : ScanStates.idle,
                "an append starts scanning by itself");
        tracker.isLost = data.lost;
        page.handleBackButton();
        var dialog = page.dialogs.dialog;
        compare(dialog ? dialog.objectName : "", data.dialog);
        compare(mainApp.shown, data.shown);
    }

    function test_attentionBoxesStayClosedOnceClosed() {
        openPage("");
        startCamera(true, 640, 480);
        var box = findNamed(page, "frameRateBox");
        tracker.badFrameTimes();
        verify(box.visible);
        tracker.goodFrameTimes();
        verify(!box.visible);
        tracker.badFrameTimes();
        verify(box.visible);
        mouseClick(findNamed(box, "closeCross"));
        verify(!box.visible);
        verify(page.frameRateIrregularitiesBoxWasManuallyClosed);
        tracker.badFrameTimes();
        verify(!box.visible, "not shown again on this page");

        var resolution = findNamed(page, "resolutionBox");
        tracker.nonOptimalDefaultResolutionSelected(true, false);
        verify(resolution.visible);
        verify(resolution.text.indexOf(" for the color channel.\n") > 0);
        verify(resolution.text.indexOf("precision and accuracy") < 0, "colour alone does not impair the scene");
        mouseClick(findNamed(resolution, "closeCross"));
        tracker.nonOptimalDefaultResolutionSelected(false, true);
        verify(!resolution.visible);
        compare(page.infoBoxes.resolutionWarningText(true, true).split("\n")[1],
                "Orbex was not able to pick the recommended camera resolution for the color and depth channels.");
        verify(page.infoBoxes.resolutionWarningText(false, true).indexOf("precision and accuracy") > 0);
    }

    function test_relocalisationPicksAFrame() {
        openPage("");
        startScanning();
        tracker.numActiveRelocFrames = 3;
        tracker.isLost = true;
        compare(page.relocState, RelocStates.allFrames);
        var pick = findNamed(page, "relocPickButton");
        verify(pick.visible);
        mouseClick(pick);
        compare(page.relocState, RelocStates.frameOverview);
        verify(findNamed(page, "relocOverview").visible);
        var grid = findNamed(page, "relocGrid");
        tryVerify(function() { return grid.itemAtIndex(1) !== null; });
        mouseClick(grid.itemAtIndex(1));
        compare(tracker.relocalizerPickedFrame, 1);
        compare(page.relocState, RelocStates.pickedFrame);
        var picked = findNamed(tracker, "relocPickedImage");
        verify(picked.visible);
        compare(String(picked.source).toLowerCase(), "image://relocimages/1");
        tracker.isLost = false;
        compare(page.relocState, RelocStates.none, "found again");
    }
}
