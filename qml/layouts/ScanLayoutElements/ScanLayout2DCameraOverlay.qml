import QtQuick 2.9
import QtQuick.Controls 2.2
import Halvane 1.0
import "../../components"
import "../../styles"

// The 2D photo camera area of the scanning page: a small preview of the photo
// camera at the right edge, grown while the photo or annotation button is held
// or a photograph is under way, with what to do next written over it. Fills
// the page; the preview's placement follows the capture.
Item {
    id: root
    objectName: "scanLayout2DCameraOverlay"

    property bool pageCompleted: false
    property bool controlsVisible: false
    property var tracker: null
    property bool showLargeHiResPicPreview: false
    property bool showLargeScanTimeAnnotationPreview: false
    property int annotationOrPhotoState: 0
    property var camConnections: typeof mainData !== "undefined" && mainData ? mainData.camConnections : null
    property bool useTabletCamAsPhotoSourceIfPossible: typeof mainData !== "undefined" && mainData
                                                       ? mainData.globalSettings.useTabletCamAsPhotoSourceIfPossible : true

    readonly property int upd: camConnections ? camConnections.upd : 0
    readonly property int photoCameraIndex: !camConnections ? -1
        : (upd, useTabletCamAsPhotoSourceIfPossible ? camConnections.camIndexForHighResPicturesFromSetting
                                                     : camConnections.primary3DSensorIndexFromSetting)
    readonly property string photoCameraName: (upd, camConnections && photoCameraIndex >= 0 ? camConnections.sensorName(photoCameraIndex) : "")
    readonly property var element: cameraLoader.item
    readonly property bool elementExists: element !== null
    readonly property bool isCapturePending: elementExists && element.isCapturePending
    readonly property bool photoMode: annotationOrPhotoState === HvTrackingItem.PhotoCaptureOngoing
    // A finished capture shrinks the preview until a button asks for it again.
    property bool captureEnded: false
    readonly property bool showLarge: !captureEnded && (showLargeHiResPicPreview || showLargeScanTimeAnnotationPreview || isCapturePending)
    readonly property real smallWidth: styles.cam2DPreviewWidth
    readonly property real smallHeight: Math.round(0.75 * styles.cam2DPreviewWidth)
    readonly property real largeFactor: photoMode ? 3.2 : 2.3
    readonly property real margin: 2 * styles.iconSpacing

    signal needCapture2DFrom3DCam(bool isScanTimeAnnotation)
    signal captureHasFailed()
    signal tabletCaptureSuccess(string filePath)

    onShowLargeHiResPicPreviewChanged: if (showLargeHiResPicPreview) captureEnded = false
    onShowLargeScanTimeAnnotationPreviewChanged: if (showLargeScanTimeAnnotationPreview) captureEnded = false

    Component.onCompleted: {
        // Scan-time annotations start without a class.
        if (typeof mainData !== "undefined" && mainData && mainData.annotationClassFieldsModel)
            mainData.annotationClassFieldsModel.selectedClassIndex = -1;
    }

    Rectangle {
        id: nameBox
        visible: cameraLoader.active && !root.showLarge
        anchors.right: preview.right
        anchors.bottom: preview.top
        width: nameText.implicitWidth + styles.iconSpacing
        height: nameText.implicitHeight + styles.iconSpacing / 2
        color: "white"
        StyledText {
            id: nameText
            objectName: "photoCamNameText"
            anchors.centerIn: parent
            color: "black"
            text: qsTr("Photo Cam: ") + root.photoCameraName
        }
    }

    Item {
        id: preview
        objectName: "cameraPreviewArea"
        visible: cameraLoader.active
        width: root.showLarge ? root.largeFactor * root.smallWidth : root.smallWidth
        height: root.showLarge ? root.largeFactor * root.smallHeight : root.smallHeight
        x: root.showLarge && root.photoMode ? (root.width - width) / 2 : root.width - width - root.margin
        y: root.showLarge ? (root.height - height) / 2 : root.margin + nameBox.height

        Loader {
            id: cameraLoader
            objectName: "camera2DElementLoader"
            anchors.fill: parent
            active: root.pageCompleted && root.controlsVisible && root.photoCameraIndex >= 0
            sourceComponent: Camera2DUIElement {
                isScanning: true
                trackingItem: root.tracker
                camConnections: root.camConnections
                useTabletCamAsPhotoSourceIfPossible: root.useTabletCamAsPhotoSourceIfPossible
                threeDCam2DImageTexNum: root.tracker ? root.tracker.threeDCam2DImageTexNum : 0
                isPressed_HighResPic: root.showLargeHiResPicPreview
                isPressed_ScanTimeAnnotation: root.showLargeScanTimeAnnotationPreview
                onCaptureOnItsWay: flashAnimation.restart()
                onNeedCapture2DFrom3DCam: root.needCapture2DFrom3DCam(isScanTimeAnnotation)
                onCaptureHasFailed: {
                    root.captureEnded = true;
                    root.captureHasFailed();
                }
                onTabletCaptureSuccess: {
                    root.captureEnded = true;
                    root.tabletCaptureSuccess(filePath);
                }
            }
        }

        Rectangle {
            id: veil
            anchors.fill: parent
            visible: root.showLarge
            color: "#44000000"
            Column {
                anchors.centerIn: parent
                spacing: styles.iconSpacing
                StyledText {
                    objectName: "cameraVeilText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "white"
                    font.pixelSize: styles.fontSizeMedium
                    text: {
                        if (!root.photoMode)
                            return qsTr("Release to Annotate");
                        if (root.elementExists && root.element.isUsingTabletCamera && !root.element.tabletCamIsFocused)
                            return qsTr("Keep holding while focusing...");
                        if (root.isCapturePending)
                            return qsTr("Hold still...");
                        return qsTr("Release to Capture Photo");
                    }
                }
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: root.isCapturePending
                    visible: running
                }
            }
        }

        Rectangle {
            id: flash
            objectName: "cameraFlash"
            anchors.fill: parent
            color: "white"
            opacity: 0
            NumberAnimation on opacity {
                id: flashAnimation
                running: false
                from: 1
                to: 0
                duration: 350
            }
        }
    }
}
