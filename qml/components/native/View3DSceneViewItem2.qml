import QtQuick 2.9
import Halvane 1.0

// The design comparison's second view: the design beside the scan while the
// user picks matching primitives in both. It shows the scene of the loaded
// view (the workflow hands it over) and neither loads, saves nor releases
// a scan of its own.
HvSceneViewItem {
    objectName: "sceneView2"
    isSecondaryScene: true
    designBlendFactor: 1
    onDesignCSYChanged: makeDirtyForceRerender()
}
