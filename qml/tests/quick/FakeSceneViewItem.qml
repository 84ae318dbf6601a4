import QtQuick 2.9

// Stands in for the scene view in page tests: records what the page asks of
// the engine; the test answers with the engine's signals.
Item {
    property var requested: []
    property var savedAs: []
    // The view tools' calls, as text, in order.
    property var calls: []
    property bool cameraFlightInProgress: false
    property bool orthographicView: false
    property bool processed: false
    property int activeCoordSystem: 0
    property int numberOfKeyFrames: 3
    property bool showingHiResShotFrusta: false
    // What the page asks the view to draw, and the scan's unsaved changes.
    property bool drawMeasurements: false
    property bool drawAnnotations: false
    property bool renderPlanes: false
    property bool renderCylinders: false
    property int drawCoordAxes: -1
    property bool sceneHasUnsavedChanges: false

    signal autoSaveStarted(string message)
    signal sceneSaved(string path)
    signal saveFailed(string message)
    signal loadFailed(string path, string reason)
    signal cameraFlightEnded()
    signal sceneLoadingDone()
    signal sceneExported(string path)
    signal exportFailed(string message)

    // What the design comparison sets and calls on its two views.
    property bool isSecondaryScene: false
    property real designBlendFactor: 0
    property bool drawDistanceHeatColors: false
    property real distanceHeatMaxDist: 500
    property int redraws: 0
    signal designCSYChanged()
    signal samplePointMissed()
    function makeDirtyForceRerender() { redraws += 1; }

    function attachToApi() { return true; }
    function requestScene(path) { requested = requested.concat([path]); }
    function saveSceneAs(path) { savedAs = savedAs.concat([path]); }

    function record(text) { calls = calls.concat([text]); }
    function flyHome() { record("flyHome"); }
    function flyToKeyFrame(index) { record("flyToKeyFrame " + index); }
    function flyToSpecialView(viewId) { record("flyToSpecialView " + viewId); }
    function getNumberOfQuinces() { return numberOfKeyFrames; }
    function simWheel() { record("simWheel"); }
    function saveScene() { record("saveScene"); }
    function exportSceneAs(path, extension, options) {
        record("exportSceneAs " + path + " " + extension + (options !== undefined && options.multiFile ? " multi-file" : ""));
    }
    function postProcess(loopClosure, scaleBars, targetingMode, planes, overwrite, levelling) {
        record("postProcess " + targetingMode);
    }

    // The measuring tools' picks and resets.
    property bool measuring: false
    property bool isPickingFillVolumePoint: false
    property bool lockViewAxis: false
    property int depthPatchSize: 16
    function makeDirtyUsePrerender() { redraws += 1; }
    function dimensioningReset() { record("dimensioningReset"); }
    function dimensioningSetParameters(accuracy, strength, rotation) {
        record("dimensioningSetParameters " + accuracy + " " + strength + " " + rotation);
    }
    function clearFillVolumeData() { record("clearFillVolumeData"); }
}
