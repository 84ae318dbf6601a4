import QtQuick 2.9
import "modes"

// The 3D page in its coordinates mode: the coordinate-system views over the
// loaded view, their side bar along the right edge, where the page's other
// side bars stand. The scene stays reachable beside the bar, since the user
// picks the origin and the planes in it.
Item {
    id: root
    objectName: "coordinatesMode"

    // The 3D page: its loaded view, annotation list and interaction mode.
    property var view3d: null
    readonly property alias overlay: overlay
    readonly property alias axisLabels: axisLabels

    anchors.fill: parent

    View3DCoordinatesOverlay {
        id: overlay
        objectName: "coordinatesOverlay"
        anchors.fill: parent
        loadedView: root.view3d ? root.view3d.loadedSceneVI : null
        sceneAnnotationModel: root.view3d ? root.view3d.sceneAnnotationModel : null
        sideBar.anchors.right: overlay.right
        onBasicModeRequested: root.view3d.interactionMode = InteractionModes.basic
    }
    // The names of the shown system's axis ends, where the view draws them;
    // the user's system while the user defines it. Only over the scene: a
    // label of an axis end behind the side bar is cut there.
    AxisLabels {
        id: axisLabels
        objectName: "axisLabels"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        // The overlay fills this item, so the bar's x is the scene's width.
        width: overlay.sideBar.visible ? overlay.sideBar.x : parent.width
        clip: true
        loadedView: overlay.loadedView
        editorItem: overlay.editorItem
        defineUserCoordSys: overlay.defineUserCoordSys
    }
}
