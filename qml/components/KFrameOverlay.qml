import QtQuick 2.15

// What is drawn over one key frame's image: annotation points, measurement
// lines and the selected measurement's end points, from the per-key-frame
// lists (positions are fractions of the image). Fills the drawn image.
Item {
    id: overlay

    property var annotationsList: null
    property var measureLineList: null
    property var measurePointList: null
    // The key frame's AprilTags (corners as fractions of the image).
    property var aprilTagModel: null
    // Pixels between the image's corner and the first pixel's centre.
    property real pixelOffset: 0.5
    property real markerSize: 12
    property color measurementColor: "#FF00FF00"

    signal annotationClicked(int id)
    signal annotationDClicked(int id)
    signal annotationPressAndHold(int id)

    function xOf(fraction) { return fraction * width + pixelOffset; }
    function yOf(fraction) { return fraction * height + pixelOffset; }

    // Each AprilTag through its corners: green with a centre dot when a
    // control target carries its id, red-bordered otherwise.
    Repeater {
        model: overlay.aprilTagModel
        delegate: Item {
            objectName: "aprilTag"
            readonly property bool associated: model.targetIndex >= 0
            readonly property alias outline: outline
            Quadrilateral {
                id: outline
                pointA: Qt.point(overlay.xOf(model.cornerA.x), overlay.yOf(model.cornerA.y))
                pointB: Qt.point(overlay.xOf(model.cornerB.x), overlay.yOf(model.cornerB.y))
                pointC: Qt.point(overlay.xOf(model.cornerC.x), overlay.yOf(model.cornerC.y))
                pointD: Qt.point(overlay.xOf(model.cornerD.x), overlay.yOf(model.cornerD.y))
                borderWidth: 2
                borderColor: parent.associated ? "#8800ff88" : "#88ff0000"
                fillColor: parent.associated ? "#4400ff88" : "transparent"
            }
            Rectangle {
                visible: parent.associated
                x: overlay.xOf(model.position.x) - width / 2
                y: overlay.yOf(model.position.y) - height / 2
                width: 4
                height: 4
                radius: 2
                color: "#FF00FF88"
            }
            Text {
                x: outline.x + outline.width + 2
                y: outline.y
                text: model.tagID
                color: "white"
                style: Text.Outline
                styleColor: "black"
            }
        }
    }

    // Each visible measurement as a bar from its first to its second end.
    Repeater {
        model: overlay.measureLineList
        delegate: Rectangle {
            readonly property real x1: overlay.xOf(model.Coordinate_X)
            readonly property real y1: overlay.yOf(model.Coordinate_Y)
            readonly property real dx: overlay.xOf(model.Coordinate_X2) - x1
            readonly property real dy: overlay.yOf(model.Coordinate_Y2) - y1
            visible: model.IsVisible
            x: x1
            y: y1 - height / 2
            width: Math.sqrt(dx * dx + dy * dy)
            height: model.IsSelected ? 4 : 2
            transformOrigin: Item.Left
            rotation: Math.atan2(dy, dx) * 180 / Math.PI
            color: model.ShowAuxPoint ? (model.IsSelected ? "#FFFFAF14" : "#FF6699E6")
                                      : (model.IsSelected ? "#FF99E5FF" : "#FFFFFF1E")
        }
    }

    // The selected measurement's ends as rings.
    Repeater {
        model: overlay.measurePointList
        delegate: Rectangle {
            x: overlay.xOf(model.Coordinate_X) - width / 2
            y: overlay.yOf(model.Coordinate_Y) - height / 2
            width: overlay.markerSize
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: model.IsOccluded ? "grey" : overlay.measurementColor
        }
    }

    // Annotation markers, grey where the key frame's surface hides them.
    Repeater {
        model: overlay.annotationsList
        delegate: Rectangle {
            objectName: "annotationMarker"
            readonly property int pointId: model.PointID
            readonly property bool occluded: model.IsOccluded
            x: overlay.xOf(model.Coordinate_X) - width / 2
            y: overlay.yOf(model.Coordinate_Y) - height
            width: overlay.markerSize
            height: overlay.markerSize * 1.4
            radius: width / 2
            color: occluded ? "grey" : "#FFE03C31"
            border.color: "white"
            MouseArea {
                anchors.fill: parent
                onClicked: overlay.annotationClicked(parent.pointId)
                onDoubleClicked: overlay.annotationDClicked(parent.pointId)
                onPressAndHold: overlay.annotationPressAndHold(parent.pointId)
            }
        }
    }
}
