import QtQuick 2.9
import Halvane 1.0
import "../../components"
import "../../styles"

// The scanning page's photo and annotation buttons, below the scan button,
// with the page's side of the 2D camera area: which capture is under way, the
// window in which a built-in camera photograph is attached to the annotation
// just made, and the hints of the live scanning item's results. Fills the page;
// only the buttons and the depth marker take space.
Item {
    id: root
    objectName: "scanLayoutPhotoButtons"

    // The live scanning item (its pick, shot and attach requests and results).
    property var tracker: null
    // The scan button, whose column the buttons continue.
    property Item scanButton: null
    property bool scanning: false
    property bool controlsVisible: false
    property bool isUsingTabletCamera: false
    // Whether the 2D camera area is on the page (it announces photographs).
    property bool cameraAreaExists: false
    property int buttonSize: 60
    property int columnMargin: 15
    property int depthAtCenterInMm: 0
    property string unitShortName: "mm"
    property real unitScale: 1.0

    property int annotationOrPhotoState: HvTrackingItem.NoAnnotationOrPhotoCaptureOngoing
    property bool attachHighResToAnnotationMode: false
    property int attachHighResStartTimeMs: 0
    readonly property int attachWindowMs: 5000
    readonly property bool showLargeHiResPicPreview: photoButton.visible && photoButton.pressed
    readonly property bool showLargeScanTimeAnnotationPreview: annotationButton.visible && annotationButton.pressed
    readonly property alias photoButton: photoButton
    readonly property alias annotationButton: annotationButton

    signal hint(string text)

    // Milliseconds, wrapped so that they fit the page's integer properties.
    function nowMs() { return Date.now() % 2000000000; }

    function stopAttachWindow() {
        attachEndTimer.stop();
        attachBarTimer.stop();
        photoButton.barValue = 0;
    }

    function startAttachWindow() {
        photoButton.barValue = 1;
        attachHighResToAnnotationMode = true;
        attachHighResStartTimeMs = nowMs();
        attachEndTimer.restart();
        attachBarTimer.restart();
    }

    // --- The 2D camera area's signals
    function handleNeedCapture2DFrom3DCam(isScanTimeAnnotation) {
        if (isScanTimeAnnotation) {
            tracker.doTryPickAnnotation();
            if (isUsingTabletCamera)
                startAttachWindow();
        } else {
            tracker.doTakeHiResShotWith3DCam();
        }
    }

    function handleCaptureHasFailed() {
        tracker.hiResShotFailed();
    }

    function handleTabletCaptureSuccess(filePath) {
        if (annotationOrPhotoState !== HvTrackingItem.PhotoCaptureOngoing)
            return;
        tracker.doUseHiResShotFromTabletCam(filePath, attachHighResToAnnotationMode);
        attachHighResToAnnotationMode = false;
    }

    function backToNoCapture() { annotationOrPhotoState = HvTrackingItem.NoAnnotationOrPhotoCaptureOngoing; }

    Connections {
        target: root.tracker
        ignoreUnknownSignals: true
        function onTookHiResShot() {
            if (root.cameraAreaExists)
                root.hint(qsTr("Photo Capture Successful"));
        }
        function onHiResShotFailed() {
            root.backToNoCapture();
            root.hint(qsTr("Photo Capture Has Failed"));
        }
        function onSucceededPickAnnotation() {
            root.backToNoCapture();
            root.hint(qsTr("Annotation Successful") + "."
                      + (root.isUsingTabletCamera ? qsTr(" Use camera button to add a picture to it (optional).") : ""));
        }
        function onFailedPickAnnotation() {
            root.backToNoCapture();
            root.hint(qsTr("Annotation Pick Failed"));
        }
        function onSucceededPickPlane() {
            root.backToNoCapture();
            root.hint(qsTr("Plane Pick Successful"));
        }
        function onFailedPickPlane() {
            root.backToNoCapture();
            root.hint(qsTr("Plane Pick Failed"));
        }
        function onSucceededAttachToAnnotation() {
            root.backToNoCapture();
            root.hint(qsTr("Successfully attached image to annotation."));
        }
        function onFailedAttachToAnnotation() {
            root.backToNoCapture();
            root.hint(qsTr("Annotation Attachment Failed"));
        }
    }

    // The attach window: its end, and the bar on the photo button counting down.
    Timer {
        id: attachEndTimer
        interval: root.attachWindowMs
        repeat: false
        onTriggered: {
            root.attachHighResToAnnotationMode = false;
            attachBarTimer.stop();
            photoButton.barValue = 0;
        }
    }
    Timer {
        id: attachBarTimer
        interval: 30
        repeat: true
        onTriggered: photoButton.barValue = 1 - (root.nowMs() - root.attachHighResStartTimeMs) / root.attachWindowMs
    }

    Column {
        id: buttons
        spacing: root.columnMargin
        x: root.scanButton ? root.scanButton.x + (root.scanButton.width - width) / 2 : root.width - width - root.columnMargin
        y: root.scanButton ? root.scanButton.y + root.scanButton.height + root.columnMargin : root.height / 2
        visible: root.controlsVisible && root.scanning

        StyledCircularIconButton {
            id: annotationButton
            objectName: "scanAnnotationButton"
            width: root.buttonSize * 0.75
            source: "qrc:///images/pickPoint.png"
            onMouse_pressed: root.annotationOrPhotoState = HvTrackingItem.AnnotationCaptureOngoing
        }
        CircularBarAndIconButton {
            id: photoButton
            objectName: "scanPhotoButton"
            width: root.buttonSize * 0.75
            source: "qrc:///images/camera_hr.png"
            onMouse_pressed: {
                if (root.isUsingTabletCamera)
                    root.stopAttachWindow();
                root.annotationOrPhotoState = HvTrackingItem.PhotoCaptureOngoing;
            }
        }
    }

    // While an annotation is aimed: the picked point at the centre, green when
    // the camera sees depth there.
    Rectangle {
        objectName: "depthAtCenterMarker"
        visible: root.showLargeScanTimeAnnotationPreview
        anchors.centerIn: parent
        width: 8 * styles.iconSpacing
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: root.depthAtCenterInMm > 10 ? "#AA00ff00" : "#AAff0000"
        StyledText {
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            text: (root.depthAtCenterInMm / root.unitScale).toFixed(Math.max(0, Math.round(Math.log(root.unitScale) / Math.LN10)))
                  + " " + root.unitShortName
        }
    }
}
