import QtQuick 2.9
import Halvane 1.0

// The 3D page's measurement and annotation lists of the scan its scene view
// shows: the overlays list them, and the points manager projects them into
// the key frames.
QtObject {
    id: lists

    property var sceneViewItem: null
    readonly property SceneMeasurementModel sceneMeasurementModel: SceneMeasurementModel {
        objectName: "sceneMeasurementModel"
        sceneVI: lists.sceneViewItem
        saveStateRef: typeof saveState !== "undefined" ? saveState : null
    }
    readonly property SceneAnnotationModel sceneAnnotationModel: SceneAnnotationModel {
        objectName: "sceneAnnotationModel"
        sceneVI: lists.sceneViewItem
        measurementModel: lists.sceneMeasurementModel
        saveStateRef: typeof saveState !== "undefined" ? saveState : null
    }

    // Set once each: the manager follows these models from now on.
    function handTo(manager) {
        manager.sceneMeasurementModel = sceneMeasurementModel;
        manager.sceneAnnotationModel = sceneAnnotationModel;
    }
}
