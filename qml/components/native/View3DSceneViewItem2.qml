import QtQuick 2.9
import QtQuick.Window 2.2
import Halvane 1.0

// The design comparison's second view: the design beside the scan while the
// user picks matching primitives in both. It shows the scene of the loaded
// view (the workflow hands it over) and neither loads, saves nor releases
// a scan of its own. It takes the user's mouse and drawing settings as the
// first view does, and hands its hold timer to the coordinate-system editor.
HvSceneViewItem {
    id: view
    objectName: "sceneView2"
    isSecondaryScene: true
    designBlendFactor: 1
    // Plane picks read a wide patch around the press; other picks a small one.
    property bool widePatchPicks: false
    readonly property var settings: typeof mainData !== "undefined" && mainData ? mainData.globalSettings : null
    depthPatchSize: widePatchPicks ? 256 : 16
    onDesignCSYChanged: makeDirtyForceRerender()
    // The depth under the user interface is drawn again after each flight.
    onCameraFlightEnded: simWheel()

    function applySettings() {
        if (!settings)
            return;
        setInvertMouseWheelZoom(settings.invertMouseWheelZoom);
        setRightMousePanning(settings.rightMousePanning);
        setPointSize(settings.getPointSize());
    }
    Component.onCompleted: {
        applySettings();
        adjustToScreenPixelDensity(Screen.pixelDensity);
        if (typeof mainData !== "undefined" && mainData && mainData.hvFeatureCollectionItemObject)
            mainData.hvFeatureCollectionItemObject.connectViewInteractionTimerEvents(view);
    }
    Connections {
        target: view.settings
        ignoreUnknownSignals: true
        function onInvertMouseWheelZoomChanged() { view.applySettings(); }
        function onRightMousePanningChanged() { view.applySettings(); }
        function onPointSizeChanged() { view.applySettings(); }
    }
}
