import QtQuick 2.15
import "ScenePixel.js" as ScenePixel

// The ids of the AprilTags tracked while scanning, written over the 3D view
// at the tags' estimated positions. Tags without a good estimate, and tags
// behind the camera, are left out.
Item {
    id: root

    // Rows with `tagID`, `position` (scene) and `estimateGood`.
    property var model: null
    // The view whose `sceneViewMatrix` places the labels.
    property var sceneViewItem: null
    readonly property var viewMatrix: sceneViewItem && sceneViewItem.sceneViewMatrix ? sceneViewItem.sceneViewMatrix : null

    Repeater {
        model: root.model
        delegate: Text {
            objectName: "aprilTagLabel"
            readonly property vector3d pixel: ScenePixel.project(root.viewMatrix, model.position)
            readonly property point centre: Qt.point(pixel.x, pixel.y)
            visible: model.estimateGood === true && pixel.z > 0
            x: pixel.x - width / 2
            y: pixel.y - height / 2
            text: model.tagID
            color: "#fffcffbd"
            style: Text.Raised
            styleColor: "black"
        }
    }
}
