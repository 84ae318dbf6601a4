import QtQuick 2.9

// Stands in for the live scanning item in page tests: the same properties,
// signals and calls the page uses, driven by the test, with a record of the
// calls the page made.
Item {
    enum AnnotationOrPhotoCaptureState { NoAnnotationOrPhotoCaptureOngoing, AnnotationCaptureOngoing, PhotoCaptureOngoing }

    property bool textureFollowsItemSize: false
    property size nativeSize: Qt.size(640, 480)
    property string appendString: ""
    property int relocalizerMode: 0
    property int relocalizerState: 0
    property int relocalizerPickedFrame: 0
    property int trackingChecksSuspended: 0
    property int userSceneSizeLimit: -1
    property real outputUnitScale: 1.0
    property bool computePyramidsDuringFrameGrab: false
    property bool enableHighResATDetection: false
    property bool do6DofPosePrediction: false
    property bool enableHighResSensorFramesExport: false
    property var relocImageProviderObject: null
    property real viewRotation: 0
    property bool active: false
    property bool tracking: false
    property string newScanDir: ""
    property bool estimatePlaneDuringTracking: false
    property bool isLost: false
    property bool isLocalizingToAppend: false
    property int sceneFeedback: 0
    property int sceneSize: 0
    property real sceneFitness: 0
    property real relativeSceneSize: 0
    property real fps: -1
    property real fpsSmoothed: -1
    property int depthAtCenterMm: 0
    property bool cameraIsStreaming: false
    property int numActiveRelocFrames: 0
    property string sensorName: "Fake sensor"
    property int numStairCaseLandings: -1
    property int completedStairCaseLandings: 0
    property int stairCaseMinRange: -1
    property var planeClusters: [0, 0, 0, 0, 0]
    property int stairCaseStatus: -1
    property string stairCaseStatusString: ""
    property var sessionTimeUs: 0
    property int threeDCam2DImageTexNum: 0
    // The calls the page made, in order.
    property var calls: []

    signal trackingStateChanged(bool val)
    signal scanningFinished()
    signal leaveDiscardGoToSceneView()
    signal leaveDiscardGoToGallery()
    signal emergencyStoppedCapture()
    signal sensorWasPhysicallyDisconnected()
    signal camStreamStatusChanged(int streamStatus)
    signal cameraStartedStreamingResults(bool success, int calibWidth, int calibHeight)
    signal cameraStartRequested()
    signal tookHiResShot()
    signal hiResShotFailed()
    signal succeededPickPlane()
    signal failedPickPlane()
    signal succeededPickAnnotation()
    signal failedPickAnnotation()
    signal succeededAttachToAnnotation()
    signal failedAttachToAnnotation()
    signal handledTrackingFrame()
    signal badFrameTimes()
    signal goodFrameTimes()
    signal largeSceneLoopCloseNoAprilTags()
    signal nonOptimalDefaultResolutionSelected(bool badColorDef, bool badDepthDef)
    signal pgpErrorNoRSCorrectionActive()
    signal pgpWarningCamHasNoHardwareTimestamps()

    function record(name) { calls = calls.concat([name]); }
    function onSizeChanged(w, h) {}
    function unplug() { record("unplug"); }
    function doTryPickPlane() { record("doTryPickPlane"); }
    function doTryPickAnnotation() { record("doTryPickAnnotation"); }
    function doTakeHiResShotWith3DCam() { record("doTakeHiResShotWith3DCam"); }
    function doUseHiResShotFromTabletCam(filePath, attachToLastAnnotation) {
        record("doUseHiResShotFromTabletCam " + filePath + " " + attachToLastAnnotation);
    }
    function getSceneFitnessThresholdForReloc() { return 0.5; }
    function primaryCamCurrentSessionTimeUs() { return sessionTimeUs; }
    function setNumStairCaseLandings(value) {
        if (value >= 1)
            numStairCaseLandings = value;
        return true;
    }
    function setStairCaseMinRange(value) {
        stairCaseMinRange = value < 0 ? -1 : value;
        return true;
    }
}
