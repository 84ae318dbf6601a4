import QtQuick 2.9
import "../../styles"
import "CoordSystemCodes.js" as Codes
import "../../components/ScenePixel.js" as ScenePixel

// Names the three axis ends of the shown coordinate system in the 3D view:
// each label stands where its axis end is projected, while that end lies in
// front of the camera and the scene does not hide it.
Item {
    id: root

    // The loaded scene view: activeCoordSystem, sceneViewMatrix (scene to
    // view pixels: x/w and y/w are the pixel, z the depth in front of the
    // camera), getCoordSystemMatrix(code), drawAxisLength.
    property var loadedView: null
    // HvFeatureCollectionItem: sceneCoordinateAxisOcclusionState, userCoordSysHandedness.
    property var editorItem: null
    // The user defines the user coordinate system: its axes are shown.
    property bool defineUserCoordSys: false

    readonly property int shownCoordSystem: defineUserCoordSys || !loadedView ? Codes.USER
                                                                              : loadedView.activeCoordSystem
    readonly property real axisLength: loadedView && loadedView.drawAxisLength !== undefined
                                       ? loadedView.drawAxisLength : 500
    readonly property bool leftHanded: shownCoordSystem === Codes.USER && editorItem !== null
                                       && !editorItem.userCoordSysHandedness
    readonly property vector3d occlusion: editorItem ? editorItem.sceneCoordinateAxisOcclusionState
                                                     : Qt.vector3d(0, 0, 0)
    readonly property matrix4x4 axesToPixels: {
        if (!loadedView)
            return Qt.matrix4x4();
        return loadedView.sceneViewMatrix.times(loadedView.getCoordSystemMatrix(shownCoordSystem));
    }

    // Where the end of one axis lands: x and y in pixels, visible when it lies
    // in front of the camera.
    function projectedEnd(axis) {
        var p = ScenePixel.project(axesToPixels, Qt.vector3d(axis === 0 ? axisLength : 0, axis === 1 ? axisLength : 0,
                                                             axis === 2 ? axisLength : 0));
        return { x: p.x, y: p.y, inFront: p.z > 0 };
    }
    function occluded(axis) {
        return (axis === 0 ? occlusion.x : axis === 1 ? occlusion.y : occlusion.z) !== 0;
    }

    Repeater {
        model: 3
        delegate: Text {
            readonly property var end: root.projectedEnd(index)
            objectName: "axisLabel" + index
            text: Codes.axisNames(!root.leftHanded)[index]
            color: Codes.axisColor(index)
            font.pixelSize: styles.fontSizeSmall
            font.bold: true
            style: Text.Outline
            styleColor: "black"
            x: end.x - width / 2
            y: end.y - height / 2
            visible: end.inFront && !root.occluded(index)
        }
    }
}
