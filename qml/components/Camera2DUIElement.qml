import QtQuick 2.9
import Halvane 1.0

// The photo element of the scanning screen. It shows the depth camera's own
// 2D image, or the tablet's built-in camera when that is the chosen photo
// source, and turns the releases of the photo and annotation buttons into
// photographs: the built-in camera takes them itself, the depth camera's are
// left to the host (needCapture2DFrom3DCam).
Item {
    id: root
    objectName: "camera2DUIElement"
    anchors.fill: parent

    property bool isPressed_HighResPic: false
    property bool isPressed_ScanTimeAnnotation: false
    property bool isScanning: false
    property bool isPreviewStarted: false
    property int threeDCam2DImageTexNum: 0
    // The live scanning item whose processed frames repaint the preview.
    property var trackingItem: null
    // The sensor model and the photo-source setting; by default the program's own.
    property var camConnections: typeof mainData !== "undefined" && mainData ? mainData.camConnections : null
    property bool useTabletCamAsPhotoSourceIfPossible: typeof mainData !== "undefined" && mainData
                                                       ? mainData.globalSettings.useTabletCamAsPhotoSourceIfPossible : true

    readonly property bool isUsingTabletCamera: useTabletCamAsPhotoSourceIfPossible && !!camConnections
                                                && camConnections.numAvailableTabletCams > 0
    readonly property bool isUsing3DCamera: !isUsingTabletCamera
    readonly property bool tabletCamIsFocused: isUsingTabletCamera && loader.item !== null && loader.item.isFocused === true
    readonly property bool isCapturePending: isUsingTabletCamera && loader.item !== null && loader.item.isCapturePending === true
    readonly property bool previewStreamIsBad: isUsingTabletCamera && camConnections.camForHighResPicturesHasBadPreviewStream
    readonly property alias cameraPreviewItem: loader.item
    // The built-in camera is driven through the tablet camera library, which
    // this program has on Windows and, through its video-capture stand-in, on Linux.
    readonly property bool haveTabletCameraLibrary: Qt.platform.os === "windows" || Qt.platform.os === "linux"
    readonly property bool loadedTabletCamera: loader.sourceComponent === tabletCameraComponent && loader.item !== null

    signal needCapture2DFrom3DCam(bool isScanTimeAnnotation)
    signal captureHasFailed()
    signal captureOnItsWay()
    signal tabletCaptureSuccess(string filePath)

    function chosenComponent() {
        return isUsingTabletCamera && haveTabletCameraLibrary ? tabletCameraComponent : threeDCameraComponent;
    }

    function setUp() {
        isPreviewStarted = false;
        var chosen = chosenComponent();
        if (loader.sourceComponent !== chosen) {
            loader.sourceComponent = undefined;
            loader.sourceComponent = chosen;
        } else if (loader.item !== null) {
            if (loader.item.stop !== undefined)
                loader.item.stop();
            initialise();
        }
    }

    function initialise() {
        if (!loadedTabletCamera)
            return;
        var camera = loader.item;
        // A camera whose preview stream is unusable during a scan still takes
        // the photographs; the preview shows the depth camera's image instead.
        if (isScanning && previewStreamIsBad)
            camera.externalPreviewTexture = Qt.binding(function() { return root.threeDCam2DImageTexNum; });
        var index = camConnections.camIndexForHighResPicturesFromSetting;
        camera.activeDeviceName = camConnections.sensorName(index);
        camera.activeResolutionString = camConnections.resolutionString(index);
        camera.activeWhiteBalanceIndex = camConnections.whiteBalanceIndex(index);
        camera.start();
    }

    property bool completed: false
    Component.onCompleted: {
        completed = true;
        setUp();
    }
    // A built-in camera listed or removed after the element was made.
    onIsUsingTabletCameraChanged: {
        if (completed && loader.sourceComponent !== chosenComponent())
            setUp();
    }

    onIsPressed_HighResPicChanged: {
        if (isPressed_HighResPic) {
            if (loadedTabletCamera)
                loader.item.tryFocus();
            return;
        }
        if (tabletCamIsFocused && loadedTabletCamera) {
            loader.item.executeCapture();
        } else if (isUsing3DCamera) {
            captureOnItsWay();
            needCapture2DFrom3DCam(false);
        }
    }

    onIsPressed_ScanTimeAnnotationChanged: {
        if (isPressed_ScanTimeAnnotation)
            return;
        captureOnItsWay();
        needCapture2DFrom3DCam(true);
    }

    Connections {
        target: root.trackingItem
        ignoreUnknownSignals: true
        function onHandledTrackingFrame() {
            if ((root.isUsing3DCamera || root.haveTabletCameraLibrary) && loader.item !== null && loader.item.visible)
                loader.item.update();
        }
    }

    Loader {
        id: loader
        objectName: "camera2DLoader"
        anchors.fill: parent
        asynchronous: false
        onStatusChanged: {
            if (status === Loader.Ready)
                root.initialise();
        }
    }

    Component {
        id: threeDCameraComponent
        HvFramePreviewItem {
            objectName: "threeDCameraPreview"
            textureID: root.threeDCam2DImageTexNum
            Component.onCompleted: {
                tlog.log1("Using HvFramePreviewItem");
                root.isPreviewStarted = true;
            }
            Component.onDestruction: tlog.log1("No longer using HvFramePreviewItem")
        }
    }

    Component {
        id: tabletCameraComponent
        WinTabletCameraUIElement {
            isNeedRenderTimer: false
            Component.onCompleted: tlog.log1("Using Windows WinTabletCameraUIElement")
            Component.onDestruction: tlog.log1("No longer using Windows WinTabletCameraUIElement")
            onLumiqPreviewStarted: root.isPreviewStarted = true
            onImageCaptureCompleted: root.tabletCaptureSuccess(filename)
            onImageCaptureFailed: root.captureHasFailed()
            onImageCaptureOnItsWay: root.captureOnItsWay()
        }
    }
}
