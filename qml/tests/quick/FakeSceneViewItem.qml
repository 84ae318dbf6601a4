import QtQuick 2.9

// Stands in for the scene view in page tests: records what the page asks of
// the engine; the test answers with the engine's signals.
Item {
    property var requested: []
    property var savedAs: []

    signal autoSaveStarted(string message)
    signal sceneSaved(string path)
    signal saveFailed(string message)
    signal loadFailed(string path, string reason)

    // What the design comparison sets and calls on its two views.
    property bool isSecondaryScene: false
    property real designBlendFactor: 0
    property bool drawDistanceHeatColors: false
    property real distanceHeatMaxDist: 500
    property int redraws: 0
    signal designCSYChanged()
    function makeDirtyForceRerender() { redraws += 1; }

    function attachToApi() { return true; }
    function requestScene(path) { requested = requested.concat([path]); }
    function saveSceneAs(path) { savedAs = savedAs.concat([path]); }
}
