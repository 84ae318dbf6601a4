import QtQuick 2.9
import Halvane 1.0

// The built-in camera of a tablet: its live preview, its resolutions and
// photographs into a temporary file. A thin wrapper of the preview item that
// gives it the interface the photo element and the settings dialog share.
Item {
    id: root
    objectName: "winTabletCameraUIElement"
    anchors.fill: parent

    property alias activeResolutionString: camera.activeResolutionString
    property alias activeDeviceName: camera.activeDeviceName
    readonly property alias isCapturePending: camera.isCapturePending
    property alias isNeedRenderTimer: camera.isNeedRenderTimer
    property alias externalPreviewTexture: camera.textureID
    readonly property alias previewItem: camera
    // Kept for callers that set it; the built-in camera has no white balance choice.
    property int activeWhiteBalanceIndex: 0
    // The built-in camera focuses by itself: no focus step before a photograph.
    property bool isFocused: true
    readonly property int limitNumPixels: 4000 * 3000
    property var supportedWhiteBalanceList: ListModel {}
    property var supportedResolutionList: []
    readonly property string tmpFilePath: temporaryFolder() + "/tmpcapture.jpg"

    signal lumiqResolutionListChanged()
    signal lumiqPreviewStarted()
    signal imageCaptureCompleted(var filename)
    signal imageCaptureFailed()
    signal imageCaptureOnItsWay()

    function temporaryFolder() {
        var folder = StandardPaths.temp();
        return folder.length > 1 && folder.charAt(folder.length - 1) === "/" ? folder.substring(0, folder.length - 1) : folder;
    }

    function update() { camera.update(); }
    function start() { camera.start(); }
    function stop() { camera.stop(); }
    function tryFocus() {}
    function unlock() {}
    function changeResolution(resolutionString) { activeResolutionString = resolutionString; }
    function executeCapture() {
        camera.captureToLocation(tmpFilePath);
        imageCaptureOnItsWay();
    }

    // Whoever shows the element starts the camera; hiding it always stops it.
    onVisibleChanged: {
        if (!visible)
            stop();
    }

    HvLumiqPreviewItem {
        id: camera
        objectName: "lumiqPreviewItem"
        anchors.centerIn: parent
        width: parent.width
        height: previewStreamSize.width > 0 && previewStreamSize.height > 0
                ? width * previewStreamSize.height / previewStreamSize.width : parent.height
        limitNumPixels: root.limitNumPixels

        onIsProcessingChanged: {
            if (typeof mainData !== "undefined" && mainData && mainData.apiProgress)
                mainData.apiProgress.visible = isProcessing;
        }
        onPreviewStarted: {
            root.supportedResolutionList = resolutionList;
            root.lumiqPreviewStarted();
        }
        onResolutionListChanged: {
            root.supportedResolutionList = resolutionList;
            root.lumiqResolutionListChanged();
        }
        onImageCaptureCompleted: root.imageCaptureCompleted(filename)
        onImageCaptureFailed: root.imageCaptureFailed()
    }
}
