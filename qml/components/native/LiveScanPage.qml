import QtQuick 2.9
import QtQuick.Controls 2.2
import Halvane 1.0
import "../../styles"
import ".."
import "../../layouts/ScanLayoutElements"
import "../dialogs"

// The content of the scanning page: the live scanning item in the centre, the
// scan, back and plane buttons, the guidance bar, the scene-size bar, the
// relocalisation views, the warm-up overlay, the staircase progress, the
// attention boxes and the page's dialogs. Kept apart from the page so that
// the page loads whether or not this build registers the live scanning item.
Rectangle {
    id: page
    objectName: "liveScanPage"
    color: "black"

    // The scan to append to ("file|keyframe|discard"); empty for a new scan.
    property string appendString: ""
    readonly property bool isAppending: appendString !== ""
    property string newScanDirectory: ""
    property bool completed: false
    property bool flipSensorOutput90Deg: false
    property bool cameraStartAnswered: false
    property bool cameraFailed: false
    property int camStreamingStatus: 0
    property int scanState: ScanStates.idle
    property int relocState: RelocStates.none
    property alias tracker: tracker
    property alias relocPickedFrame: tracker.relocalizerPickedFrame
    readonly property real relocFramesViewPadding: 0.0085 * width
    readonly property bool relocFramesShown: relocState === RelocStates.frameOverview || relocState === RelocStates.pickedFrame
    readonly property bool isRelocalizing: tracker.isLost && !tracker.isLocalizingToAppend
    property bool warmUpItemsHandled: false
    readonly property bool warmupUiVisible: warmUpLoader.status === Loader.Ready && warmUpLoader.item !== null
    property var warmupReadyCallback: null
    readonly property bool scanControlsVisible: completed && visible && !warmupUiVisible && !interactionBlock.visible
                                                && warmUpItemsHandled
    property bool frameRateIrregularitiesBoxWasManuallyClosed: false
    property bool largeSceneNoATBoxWasManuallyClosed: false
    property bool badDefResolutionBoxWasManuallyClosed: false
    readonly property bool isStairCapturing: mainData.usingStairCapturing && !isAppending
    readonly property bool doLoadPlaneClusterComponent: isStairCapturing
    readonly property bool doShowPlaneClusterComponent: doLoadPlaneClusterComponent && scanControlsVisible
                                                        && tracker.numStairCaseLandings >= 1
    readonly property bool scanButtonEnabled: !(isStairCapturing && tracker.numStairCaseLandings < 1)
    readonly property alias depthAtCenterInMm: tracker.depthAtCenterMm
    readonly property bool usingRealsenseD400: {
        var code = mainData.camConnections ? mainData.camConnections.primary3DSensorUID : -1;
        return code >= CameraConnections.INTEL_REALSENSE_D435 && code < CameraConnections.INTEL_REALSENSE_L515;
    }
    readonly property bool isUsingTabletCamera: mainData.globalSettings.useTabletCamAsPhotoSourceIfPossible
                                                && mainData.camConnections !== null
                                                && mainData.camConnections.numAvailableTabletCams > 0
    property var accelerometer: null
    readonly property alias dialogs: scanDialogs
    readonly property alias infoDialogs: infoDialogs
    readonly property alias infoBoxes: infoBoxes
    readonly property int buttonSize: Math.min(height / 5, (width / 16 * 9) / 5)
    readonly property real sceneSizeBarWidth: 0.013 * width
    readonly property int columnMargin: buttonSize / 4
    readonly property bool trackingChecksAreSuspended: scanState === ScanStates.scanning && !isRelocalizing
                                                       && relocState === RelocStates.none && scanButton.pressedAndHeld
    property string guidanceText: ""
    // --- The 2D photo camera area and its buttons (photoButtons, cameraOverlay)
    property alias annotationOrPhotoState: photoButtons.annotationOrPhotoState
    property alias attachHighResToAnnotationMode: photoButtons.attachHighResToAnnotationMode
    property alias attachHighResStartTimeMs: photoButtons.attachHighResStartTimeMs
    readonly property bool showLargeHiResPicPreview: photoButtons.showLargeHiResPicPreview
    readonly property bool showLargeScanTimeAnnotationPreview: photoButtons.showLargeScanTimeAnnotationPreview
    property color guidanceColor: "#88000000"

    Component.onCompleted: {
        scanState = ScanStates.idle;
        console.log("Entering Scanning page. State: " + scanState);
        // No screen saver, sleep or screen turning while the camera runs.
        var services = mainData.systemServicesManagerObject;
        if (services) {
            services.disableScreenSaver();
            services.disableSystemSleepSetting();
            services.lockScreenAutoRotation();
        }
        tracker.visible = true;
        completed = true;
        // Only a receiver on a port the user chose in the GNSS pane.
        if (mainData.api && mainData.api.gnss && mainData.globalSettings.comportSelected !== "")
            mainData.api.gnss.testGnssReceiver();
        if (isStairCapturing)
            scanDialogs.showLandingsDialog();
    }
    Component.onDestruction: {
        tlog.log1("Destructing Scan Layout.");
        var services = mainData.systemServicesManagerObject;
        if (services) {
            services.resetScreenSaverSettings();
            services.resetSystemSleepSetting();
            services.unlockScreenAutoRotation();
        }
        if (accelerometer) {
            accelerometer.stop();
            accelerometer.destroy();
        }
        if (mainData.api && mainData.api.gnss)
            mainData.api.gnss.closeSerialPort();
    }

    // The receiver answers the start-up test and its port closes; a receiver
    // that answered is opened again so its fixes reach this scan.
    Connections {
        target: mainData.api ? mainData.api.gnss : null
        ignoreUnknownSignals: true
        function onGnssStateChanged() {
            var gnss = mainData.api.gnss;
            if (page.completed && gnss.gnssState === SerialCommGnss.GNSS_CONNECTION_SUCCESS && !gnss.isOpened)
                gnss.openSerialPort();
        }
        // A port that would not open, or a receiver that went away.
        function onSerialPortStateChanged() {
            var gnss = mainData.api.gnss;
            if (page.completed && !gnss.isOpened && gnss.errorMsg !== "")
                scanDialogs.showSerialPortErrorDialog(gnss.errorMsg);
        }
    }

    function logUsage(eventName, value) {
        if (typeof ga === "undefined")
            return;
        if (value === undefined)
            ga.log(eventName);
        else
            ga.log(eventName, value);
    }

    function showStairMinRangeInfoDialog() { infoDialogs.showMinRangeInfoDialog(); }

    // The staircase capture passes the device's gravity on to the engine,
    // where this build has an accelerometer reader.
    function startAccelerometer() {
        if (accelerometer || !mainData.api)
            return;
        try {
            accelerometer = Qt.createQmlObject("import Halvane 1.0\nHvWinAccelerometerQML {}", page, "HvWinAccelerometerQML");
        } catch (error) {
            tlog.log1("No accelerometer component in this build: the staircase capture runs without gravity.");
            return;
        }
        accelerometer.sensorReadingChanged.connect(function() {
            var reading = accelerometer.reading;
            mainData.api.gravityChanged(reading.x, reading.y, reading.z);
        });
        accelerometer.start();
    }

    Keys.onEscapePressed: {
        if (!mainData.handleEscapeRequest())
            page.handleBackButton();
    }

    function handleEscape() { handleBackButton(); }

    function handleBackButton(event) {
        if (event !== undefined && event !== null) {
            if (!event.accepted) {
                scanDialogs.showBackButtonDialog();
                event.accepted = true;
            }
            return;
        }
        if (scanState !== ScanStates.idle) {
            if (isAppending && tracker.isLost)
                goToSceneViewer();
            else
                scanDialogs.showBackButtonDialog();
        } else if (isAppending) {
            goToSceneViewer();
        } else {
            goToGallery();
        }
    }

    // Closing the window during a scan asks, as the back button does: a
    // recorded scan is never dropped without the user's word.
    function confirmClose(proceed) {
        if (scanState === ScanStates.idle)
            return true;
        scanDialogs.showCloseDuringScanDialog(proceed);
        return false;
    }

    function goToSceneViewer() {
        tracker.unplug();
        scanState = ScanStates.idle;
        var path = mainData.api ? mainData.api.currentScenePath() : "";
        tlog.log1("goToSceneViewer() with last file " + path);
        if (isAppending)
            tlog.log1("goToSceneViewer() AS: " + appendString);
        mainData.addPathToRecentFilesList(path);
        mainApp.mainDisplayPage.displayView3D(path);
    }

    function goToGallery() {
        tracker.unplug();
        scanState = ScanStates.idle;
        mainApp.mainDisplayPage.displayGallery("");
    }

    function finishScanning() { scanState = ScanStates.scanningFinishing; }

    onScanStateChanged: {
        if (scanState === ScanStates.idle) {
            scanButton.state = "stopped";
            scanButton.active = false;
        } else if (scanState === ScanStates.scanning) {
            scanButton.state = "started";
            scanButton.active = true;
            tracker.tracking = true;
        } else if (scanState === ScanStates.scanningFinishing) {
            scanButton.active = false;
            tracker.tracking = false;
        }
        updateGuidance();
    }

    onScanControlsVisibleChanged: {
        if (!scanControlsVisible)
            return;
        logUsage("Start_Scan", isAppending ? "Append" : "New");
        if (isAppending)
            scanState = ScanStates.scanning;
        if (mainData.usingStairCapturing)
            startAccelerometer();
    }

    function updateGuidance() {
        guidanceText = "";
        guidanceColor = "#88000000";
        scanButton.active = true;
        switch (tracker.sceneFeedback) {
        case SceneFeedbackQML.SCENE_FEEDBACK_none:
            if (isStairCapturing && scanState === ScanStates.idle) {
                guidanceText = tracker.numStairCaseLandings >= 1
                        ? qsTr("You now may begin scanning.")
                        : qsTr("Please set a valid number of staircase landings.");
            }
            break;
        case SceneFeedbackQML.SCENE_FEEDBACK_lost:
            guidanceText = qsTr("Tracking Lost. Return to a previous position with distinctive geometry."); break;
        case SceneFeedbackQML.SCENE_FEEDBACK_localizeToAppend: guidanceText = qsTr("Move view to align frames."); break;
        case SceneFeedbackQML.SCENE_FEEDBACK_found: guidanceText = qsTr("Success!"); break;
        case SceneFeedbackQML.SCENE_FEEDBACK_tooClose: guidanceText = qsTr("Move back"); break;
        case SceneFeedbackQML.SCENE_FEEDBACK_tooFar: guidanceText = qsTr("Move closer"); break;
        case SceneFeedbackQML.SCENE_FEEDBACK_tooLittleDepthToStart:
            guidanceText = qsTr("Can't start here");
            scanButton.active = false;
            break;
        case SceneFeedbackQML.SCENE_FEEDBACK_tooLittleDepthToMap:
            guidanceText = qsTr("WARNING: Not seeing enough depth!");
            guidanceColor = "#AAFF0000";
            break;
        case SceneFeedbackQML.SCENE_FEEDBACK_trackBad: break;
        case SceneFeedbackQML.SCENE_FEEDBACK_sceneSizeFull:
            guidanceText = qsTr("Mapping finished.");
            scanState = ScanStates.scanningFinishing;
            break;
        case SceneFeedbackQML.SCENE_FEEDBACK_sceneSizeWarning:
            guidanceText = qsTr("Running out of space. Finish soon."); break;
        default: tlog.log1("Error: unhandled scene feedback."); break;
        }
    }

    // A sensor that needs warming up gets the warm-up overlay once it streams.
    function handleStreamingChanged() {
        if (tracker.cameraIsStreaming) {
            var connections = mainData.camConnections;
            var index = connections ? connections.getPrimary3DSensorIndexFromSetting() : -1;
            if (connections && ((index >= 0 && connections.warmupSeconds(index, true) > 0)
                                || connections.warmupSeconds(index, false) > 0)) {
                warmupReadyCallback = function() {
                    warmUpLoader.item.start(index, function() { return tracker.primaryCamCurrentSessionTimeUs(); });
                };
                warmUpLoader.source = "qrc:/components/WarmUpVisualizer.qml";
            }
        } else if (warmUpLoader.source.toString() !== "") {
            warmUpLoader.source = "";
        }
        warmUpItemsHandled = true;
    }

    function resizeTracker() {
        var w = flipSensorOutput90Deg ? tracker.nativeSize.height : tracker.nativeSize.width;
        var h = flipSensorOutput90Deg ? tracker.nativeSize.width : tracker.nativeSize.height;
        tracker.width = tracker.nativeSize.width;
        tracker.height = tracker.nativeSize.height;
        if (w > 0 && h > 0)
            tracker.scale = Math.min(page.width / w, page.height / h);
    }
    onWidthChanged: resizeTracker()
    onHeightChanged: resizeTracker()

    HvTrackingItem {
        id: tracker
        objectName: "scanTracker"
        anchors.centerIn: parent
        visible: false
        textureFollowsItemSize: true
        nativeSize: Qt.size(640, 480)
        appendString: page.appendString
        relocalizerMode: page.isStairCapturing ? 1 : 0
        relocalizerState: page.relocState
        trackingChecksSuspended: page.trackingChecksAreSuspended ? 1 : 0
        userSceneSizeLimit: mainData.globalSettings.userSceneSizeLimit
        outputUnitScale: mainData.selectedUnitScale
        computePyramidsDuringFrameGrab: mainData.globalSettings.computePyramidsDuringFrameGrab
        do6DofPosePrediction: mainData.globalSettings.do6DofPosePrediction
        enableHighResATDetection: mainData.globalSettings.highResAprilTagDetectionInMapping
        enableHighResSensorFramesExport: mainData.globalSettings.enableExportHighResSensorFrames
        relocImageProviderObject: typeof relocImageProvider !== "undefined" ? relocImageProvider : null

        onWidthChanged: onSizeChanged(width, height)
        onHeightChanged: onSizeChanged(width, height)
        onRotationChanged: {
            viewRotation = rotation;
            page.resizeTracker();
        }
        onNativeSizeChanged: page.resizeTracker()
        onSceneFeedbackChanged: page.updateGuidance()
        onNumStairCaseLandingsChanged: page.updateGuidance()
        // Automation switches tracking on the item itself: the page follows.
        onTrackingStateChanged: {
            if (val && page.scanState === ScanStates.idle)
                page.scanState = ScanStates.scanning;
            else if (!val && page.scanState === ScanStates.scanning)
                page.scanState = ScanStates.scanningFinishing;
        }

        Component.onCompleted: {
            page.resizeTracker();
            // A first start has no choices stored yet: take the preferred cameras.
            var connections = mainData.camConnections;
            if (connections) {
                var photo = connections.getCamIndexForHighResPicturesFromSetting();
                if (photo < 0 && photo !== -3)
                    connections.pickAndSetPreferredCamForHighResPictures();
                if (connections.getPrimary3DSensorIndexFromSetting() < 0)
                    connections.pickAndSetPreferredPrimary3DSensor();
            }
            active = true;
        }

        onScanningFinished: {
            mainData.sceneFromScanning = true;
            page.goToSceneViewer();
        }
        onLeaveDiscardGoToSceneView: page.goToSceneViewer()
        onLeaveDiscardGoToGallery: page.goToGallery()
        onEmergencyStoppedCapture: scanDialogs.showCaptureInterruptedDialog()
        onSensorWasPhysicallyDisconnected: scanDialogs.showSensorDisconnectedDialog()
        onCamStreamStatusChanged: page.camStreamingStatus = streamStatus
        onCameraStartedStreamingResults: {
            page.cameraStartAnswered = true;
            page.cameraFailed = !success;
            if (success && calibWidth > 0) {
                nativeSize = Qt.size(640, Math.round(calibHeight * 640 / calibWidth));
                page.resizeTracker();
                page.logUsage("CameraStartedStreamingResults", sensorName);
            }
        }
        // A camera listed after the page opened is started: connecting again.
        onCameraStartRequested: {
            page.cameraStartAnswered = false;
            page.cameraFailed = false;
        }
        onCameraIsStreamingChanged: page.handleStreamingChanged()
        onIsLostChanged: page.relocState = isLost ? RelocStates.allFrames : RelocStates.none
        onNumActiveRelocFramesChanged: {
            if (typeof relocImageProvider !== "undefined")
                relocImageProvider.onNumFramesChanged(numActiveRelocFrames);
        }
        onSucceededPickPlane: hint.show(qsTr("Plane Pick Successful"))
        onFailedPickPlane: hint.show(qsTr("Plane Pick Failed"))
        onBadFrameTimes: {
            if (infoBoxes.frameRateBox.offer())
                page.logUsage("BadFrameRate");
        }
        onGoodFrameTimes: infoBoxes.frameRateBox.visible = false
        onLargeSceneLoopCloseNoAprilTags: infoBoxes.largeLoopsBox.offer()
        onNonOptimalDefaultResolutionSelected: infoBoxes.offerResolutionWarning(badColorDef, badDepthDef)
        onPlaneClustersChanged: {
            if (planeClusterLoader.item)
                planeClusterLoader.item.update(tracker);
        }
        onPgpErrorNoRSCorrectionActive: {
            if (!hint.visible)
                hint.show(qsTr("Color Rolling-Shutter Correction INACTIVE!"));
        }
        onPgpWarningCamHasNoHardwareTimestamps: {
            if (!hint.visible)
                hint.show(qsTr("NO HARDWARE TIMESTAMPS!"));
        }
    }

    // --- Scene-size bar along the left edge
    Rectangle {
        id: sceneSizeBar
        objectName: "sceneSizeBar"
        visible: page.scanControlsVisible && !tracker.isLost
        anchors.left: parent.left
        anchors.leftMargin: page.columnMargin / 2
        anchors.verticalCenter: parent.verticalCenter
        width: page.sceneSizeBarWidth
        height: parent.height * 0.7
        readonly property real value: Math.max(0, Math.min(1, tracker.relativeSceneSize))
        color: value <= 0.5 ? "#44BBFFBB" : value <= 0.8 ? "#55FFFFAA" : "#55FFAAAA"
        border.color: value <= 0.5 ? "#55AAFFAA" : value <= 0.8 ? "#77FFFFAA" : "#77FFAAAA"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * parent.value
            color: parent.value <= 0.5 ? "#8844FF44" : parent.value <= 0.8 ? "#99FFFF33" : "#88FF2222"
        }
    }

    // --- Left column: back
    Image {
        id: backButton
        objectName: "scanBackButton"
        visible: page.scanControlsVisible && !page.relocFramesShown && page.scanState !== ScanStates.scanningFinishing
        anchors.left: sceneSizeBar.right
        anchors.top: parent.top
        anchors.margins: page.columnMargin
        width: page.buttonSize * 0.6
        height: width
        source: "qrc:/images/back_black.png"
        mipmap: true
        opacity: backArea.pressed ? 0.6 : 1.0
        MouseArea {
            id: backArea
            anchors.fill: parent
            onClicked: page.handleBackButton()
        }
    }

    // --- Left column, bottom: pick a plane while scanning
    Image {
        id: planeButton
        objectName: "planeButton"
        visible: page.scanControlsVisible && !page.relocFramesShown && page.scanState === ScanStates.scanning
                 && !tracker.isLost
        anchors.left: sceneSizeBar.right
        anchors.bottom: parent.bottom
        anchors.margins: page.columnMargin
        width: page.buttonSize * 0.6
        height: width
        source: "qrc:///images/plane_icon.png"
        mipmap: true
        opacity: planeArea.pressed ? 0.6 : 1.0
        MouseArea {
            id: planeArea
            anchors.fill: parent
            onPressed: tracker.estimatePlaneDuringTracking = true
            onReleased: {
                tracker.doTryPickPlane();
                tracker.estimatePlaneDuringTracking = false;
            }
            onCanceled: tracker.estimatePlaneDuringTracking = false
        }
    }

    // --- Right column: the scan button
    StartStopButton {
        id: scanButton
        objectName: "scanButton"
        enabled: page.scanButtonEnabled
        visible: page.scanControlsVisible && !page.cameraFailed && mainData.api !== null && enabled
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.rightMargin: page.columnMargin
        width: page.buttonSize
        height: width
        fitness: tracker.sceneFitness
        onClicked: page.onScanButtonClicked()
    }

    function onScanButtonClicked() {
        if (!scanButton.active)
            return;
        tlog.log1("ScanLayout: Scan button clicked.");
        tlog.log2("new scan dir: " + newScanDirectory);
        if (scanState === ScanStates.idle) {
            tracker.newScanDir = newScanDirectory;
            scanState = ScanStates.scanning;
        } else {
            scanState = ScanStates.scanningFinishing;
        }
    }

    // --- Photo and annotation buttons below the scan button; the photo camera area
    ScanLayoutPhotoButtons {
        id: photoButtons
        anchors.fill: parent
        tracker: page.tracker
        scanButton: scanButton
        scanning: page.scanState === ScanStates.scanning
        controlsVisible: page.scanControlsVisible
        isUsingTabletCamera: mainData.globalSettings.useTabletCamAsPhotoSourceIfPossible && !!mainData.camConnections
                             && mainData.camConnections.numAvailableTabletCams > 0
        cameraAreaExists: cameraOverlay.elementExists
        buttonSize: page.buttonSize
        columnMargin: page.columnMargin
        depthAtCenterInMm: page.tracker.depthAtCenterMm
        unitShortName: mainData.selectedUnitShortName
        unitScale: mainData.selectedUnitScale
        onHint: hint.show(text)
    }
    ScanLayout2DCameraOverlay {
        id: cameraOverlay
        anchors.fill: parent
        pageCompleted: page.completed
        controlsVisible: page.scanControlsVisible
        tracker: page.tracker
        showLargeHiResPicPreview: page.showLargeHiResPicPreview
        showLargeScanTimeAnnotationPreview: page.showLargeScanTimeAnnotationPreview
        annotationOrPhotoState: page.annotationOrPhotoState
        onNeedCapture2DFrom3DCam: photoButtons.handleNeedCapture2DFrom3DCam(isScanTimeAnnotation)
        onCaptureHasFailed: photoButtons.handleCaptureHasFailed()
        onTabletCaptureSuccess: photoButtons.handleTabletCaptureSuccess(filePath)
    }

    // --- Frame rate
    Column {
        visible: mainData.globalSettings.showFPSDisplay && !page.relocFramesShown
        anchors.right: scanButton.left
        anchors.rightMargin: page.columnMargin
        anchors.verticalCenter: parent.verticalCenter
        StyledText { text: tracker.fpsSmoothed.toFixed(1); color: "white" }
        Rectangle { width: 40; height: 1; color: "white" }
        StyledText { text: tracker.fps.toFixed(1); color: "white" }
    }

    // --- Guidance
    Rectangle {
        id: guidanceBar
        objectName: "guidanceBar"
        visible: page.guidanceText !== "" && !page.relocFramesShown && page.cameraStartAnswered && !page.cameraFailed
                 && page.scanState !== ScanStates.scanningFinishing && page.scanControlsVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: relocButton.visible ? relocButton.top : parent.bottom
        anchors.bottomMargin: page.columnMargin
        width: guidanceLabel.implicitWidth + 2 * page.columnMargin
        height: guidanceLabel.implicitHeight + page.columnMargin
        radius: height / 4
        color: page.guidanceColor
        StyledText {
            id: guidanceLabel
            anchors.centerIn: parent
            text: page.guidanceText
            color: "white"
        }
    }

    // --- Tracking checks suspended
    Rectangle {
        objectName: "trackingChecksSuspendedBar"
        visible: page.trackingChecksAreSuspended
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: suspendedLabel.implicitWidth + 2 * page.columnMargin
        height: suspendedLabel.implicitHeight + page.columnMargin
        color: "black"
        StyledText {
            id: suspendedLabel
            objectName: "trackingChecksSuspendedText"
            anchors.centerIn: parent
            color: "white"
            text: "\u26A0 " + qsTr("WARNING: Tracking Checks Suspended!")
        }
    }

    // --- Relocalisation
    Rectangle {
        id: fitnessBar
        visible: page.isRelocalizing && !page.relocFramesShown
        anchors.left: backButton.right
        anchors.leftMargin: page.columnMargin
        anchors.verticalCenter: parent.verticalCenter
        width: page.sceneSizeBarWidth
        height: parent.height / 2
        readonly property bool aboveThreshold: tracker.sceneFitness > tracker.getSceneFitnessThresholdForReloc()
        color: aboveThreshold ? "#44BBFFBB" : "#44FFBBBB"
        border.color: aboveThreshold ? "#55AAFFAA" : "#55FFAAAA"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * Math.max(0, Math.min(1, tracker.sceneFitness))
            color: parent.aboveThreshold ? "#BB44FF44" : "#BBFF4444"
        }
        // The fitness the relocaliser needs, marked on the bar.
        Rectangle {
            id: thresholdMark
            y: parent.height * (1 - Math.max(0, Math.min(1, tracker.getSceneFitnessThresholdForReloc())))
            width: parent.width * 1.5
            height: 2
            color: "white"
        }
        StyledText {
            anchors.left: thresholdMark.right
            anchors.leftMargin: page.columnMargin / 2
            anchors.verticalCenter: thresholdMark.verticalCenter
            text: qsTr("Distinctive Geometry Threshold")
            color: "white"
            font.pixelSize: styles.fontSizeSmall
        }
    }

    StyledButton {
        id: relocButton
        objectName: "relocPickButton"
        visible: page.isRelocalizing && !page.relocFramesShown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.columnMargin
        text: qsTr("Or Pick Re-localization Area...")
        onClicked: page.relocState = RelocStates.frameOverview
    }

    Rectangle {
        id: relocOverview
        objectName: "relocOverview"
        visible: page.relocState === RelocStates.frameOverview
        anchors.fill: parent
        color: "black"
        StyledButton {
            id: relocGoBack
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: page.relocFramesViewPadding
            text: qsTr("Go Back")
            onClicked: page.relocState = RelocStates.allFrames
        }
        GridView {
            objectName: "relocGrid"
            anchors.fill: parent
            anchors.topMargin: relocGoBack.height + 2 * page.relocFramesViewPadding
            anchors.leftMargin: page.relocFramesViewPadding
            anchors.rightMargin: page.relocFramesViewPadding
            anchors.bottomMargin: page.relocFramesViewPadding
            clip: true
            cellWidth: width / 4
            cellHeight: cellWidth * tracker.nativeSize.height / Math.max(1, tracker.nativeSize.width)
            model: tracker.numActiveRelocFrames
            delegate: Image {
                width: GridView.view.cellWidth - 4
                height: GridView.view.cellHeight - 4
                cache: false
                asynchronous: true
                source: "image://relocImages/" + index
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        page.relocPickedFrame = index;
                        page.relocState = RelocStates.pickedFrame;
                    }
                }
            }
        }
    }

    // The picked frame laid over the live view, so the user can line them up.
    Image {
        objectName: "relocPickedImage"
        visible: page.relocState === RelocStates.pickedFrame
        parent: tracker
        anchors.fill: parent
        opacity: 0.5
        cache: false
        source: visible ? "image://relocImages/" + page.relocPickedFrame : ""
        MouseArea {
            anchors.fill: parent
            onClicked: page.relocState = RelocStates.frameOverview
        }
    }

    // --- Camera connecting
    Rectangle {
        id: interactionBlock
        objectName: "interactionBlock"
        visible: !page.cameraStartAnswered
        anchors.fill: parent
        color: "#AA000000"
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: page.columnMargin
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: interactionBlock.visible }
            StyledText {
                objectName: "cameraConnectingText"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                text: {
                    switch (page.camStreamingStatus) {
                    case -1: return qsTr("Camera not connected to driver.");
                    case 0: return qsTr("Connecting to driver...");
                    case 1: return qsTr("Configuring camera streams...");
                    case 2: return qsTr("Obtaining camera info...");
                    case 3: return qsTr("Setting up calibration...");
                    case 4: return qsTr("Configuring backend...");
                    case 5: return qsTr("Waiting for camera to start streaming...");
                    case 6: return qsTr("Camera is streaming frames.");
                    }
                    return "";
                }
            }
        }
    }

    StyledText {
        id: cameraFailedText
        objectName: "cameraFailedText"
        visible: page.cameraFailed
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        text: qsTr("Cannot connect\nto camera")
    }
    // Why, when the connections know it (a playback sequence that cannot be
    // read names its file and line).
    StyledText {
        objectName: "cameraFailedReason"
        visible: page.cameraFailed && text !== ""
        anchors { top: cameraFailedText.bottom; horizontalCenter: parent.horizontalCenter; topMargin: styles.iconSpacing }
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        text: page.cameraFailed && mainData.camConnections && mainData.camConnections.errorMessage !== undefined
              && mainData.camConnections.status === 1 ? mainData.camConnections.errorMessage : ""
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.scanState === ScanStates.scanningFinishing
        visible: running
    }

    // --- Hints and info boxes
    Rectangle {
        id: hint
        visible: false
        anchors.top: parent.top
        anchors.topMargin: page.columnMargin
        anchors.horizontalCenter: parent.horizontalCenter
        width: hintLabel.implicitWidth + 2 * page.columnMargin
        height: hintLabel.implicitHeight + page.columnMargin
        color: "#AA000000"
        function show(text) {
            hintLabel.text = text;
            visible = true;
            hintTimer.restart();
        }
        StyledText { id: hintLabel; anchors.centerIn: parent; color: "white" }
        Timer { id: hintTimer; interval: 3000; onTriggered: hint.visible = false }
    }

    ScanInfoBoxes {
        id: infoBoxes
        anchors.fill: parent
        margin: page.columnMargin
        onFrameRateBoxClosed: page.frameRateIrregularitiesBoxWasManuallyClosed = true
        onLargeLoopsBoxClosed: page.largeSceneNoATBoxWasManuallyClosed = true
        onResolutionBoxClosed: page.badDefResolutionBoxWasManuallyClosed = true
    }

    // --- Staircase progress
    Loader {
        id: planeClusterLoader
        active: page.doLoadPlaneClusterComponent
        visible: page.doShowPlaneClusterComponent
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.columnMargin
        width: parent.width / 2
        height: parent.height / 7
        source: "qrc:/layouts/ScanLayoutElements/PlaneClusterView.qml"
        onLoaded: item.update(tracker)
        Binding {
            target: planeClusterLoader.item
            property: "showTexts"
            value: page.scanState !== ScanStates.idle
            when: planeClusterLoader.item !== null
        }
    }

    // --- Warm-up
    Loader {
        id: warmUpLoader
        objectName: "warmUpLoader"
        anchors.fill: parent
        z: 20
        onLoaded: {
            if (typeof page.warmupReadyCallback === "function")
                page.warmupReadyCallback();
        }
        Connections {
            target: warmUpLoader.item
            ignoreUnknownSignals: true
            function onUiNoLongerNeeded() { warmUpLoader.source = ""; }
            function onBackClicked() { page.handleBackButton(); }
        }
    }

    // --- Dialogs
    DialogHandlerScan {
        id: scanDialogs
        z: 30
        page: page
        onMinRangeInfoRequested: page.showStairMinRangeInfoDialog()
    }
    DialogHandlerScan {
        id: infoDialogs
        z: 31
        page: page
        onMinRangeInfoCancelled: scanDialogs.enableMinRange(false)
    }
}
