import QtQuick 2.15

// What is drawn over one key frame's image: annotation points, measurement
// lines and the selected measurement's end points, chess corners with the
// fit's control-target reprojections, and AprilTags, from the per-key-frame
// lists (positions are fractions of the image). Fills the drawn image.
Item {
    id: overlay

    property var annotationsList: null
    property var measureLineList: null
    property var measurePointList: null
    // The key frame's chess corners, and where the last fit projects the
    // matched control targets (a list of 2D vectors).
    property var chessCornersList: null
    property var targetReprojectionList: null
    // Control-target names by target index: an association's label.
    property var controlTargetNames: []
    // The key frame's AprilTags (corners as fractions of the image).
    property var aprilTagModel: null
    // Pixels between the image's corner and the first pixel's centre.
    property real pixelOffset: 0.5
    property real markerSize: 12
    property color measurementColor: "#FF00FF00"
    // The single-frame view: tags answer clicks, end points can be dragged
    // and each line is labelled with its length.
    property bool aprilTagsClickable: false
    property bool measurePointsDraggable: false
    property bool showLineLengths: false
    readonly property real unitScale: typeof mainData !== "undefined" && mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: typeof mainData !== "undefined" && mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: typeof mainData !== "undefined" && mainData ? mainData.selectedUnitShortName : "mm"

    signal annotationClicked(int id)
    signal annotationDClicked(int id)
    signal annotationPressAndHold(int id)
    // x, y: the tag's centre in this item's pixels.
    signal aprilTagClicked(int tagID, real x, real y)
    // rX, rY: the pointer as fractions of the image.
    signal measurePointDragged(int pointId, real rX, real rY)
    signal measurePointDragFinished(int pointId)

    function xOf(fraction) { return fraction * width + pixelOffset; }
    function yOf(fraction) { return fraction * height + pixelOffset; }
    function fractionX(px) { return width > 0 ? (px - pixelOffset) / width : 0; }
    function fractionY(py) { return height > 0 ? (py - pixelOffset) / height : 0; }
    // Where a label of textWidth goes beside a symbol of halfSize at px,
    // relative to px: on the right, or on the left where the right side
    // would leave the image.
    function labelOffset(px, halfSize, textWidth) {
        var gap = 2;
        return px + halfSize + gap + textWidth > width ? -halfSize - gap - textWidth : halfSize + gap;
    }
    function isAssociated(targetIndex) {
        return targetIndex >= 0 && controlTargetNames !== undefined && controlTargetNames !== null
               && targetIndex < controlTargetNames.length;
    }
    function lengthText(mm) { return (mm / unitScale).toFixed(unitDecimals) + " " + unitShortName; }

    // Each AprilTag through its corners: green with a centre dot when a
    // control target carries its id, red-bordered otherwise; a ring marks
    // an active associated tag.
    Repeater {
        model: overlay.aprilTagModel
        delegate: Item {
            id: tagItem
            objectName: "aprilTag"
            readonly property int tagID: model.tagID
            readonly property bool associated: model.targetIndex >= 0
            readonly property bool active: model.isActive === true
            readonly property alias outline: outline
            readonly property alias ring: ring
            readonly property alias idLabel: idLabel
            readonly property real centreX: overlay.xOf(model.position.x)
            readonly property real centreY: overlay.yOf(model.position.y)
            Quadrilateral {
                id: outline
                pointA: Qt.point(overlay.xOf(model.cornerA.x), overlay.yOf(model.cornerA.y))
                pointB: Qt.point(overlay.xOf(model.cornerB.x), overlay.yOf(model.cornerB.y))
                pointC: Qt.point(overlay.xOf(model.cornerC.x), overlay.yOf(model.cornerC.y))
                pointD: Qt.point(overlay.xOf(model.cornerD.x), overlay.yOf(model.cornerD.y))
                borderWidth: 2
                borderColor: tagItem.associated ? "#8800ff88" : "#88ff0000"
                fillColor: tagItem.associated ? "#4400ff88" : "transparent"
            }
            Rectangle {
                visible: tagItem.associated
                x: tagItem.centreX - width / 2
                y: tagItem.centreY - height / 2
                width: 4
                height: 4
                radius: 2
                color: "#FF00FF88"
            }
            Rectangle {
                id: ring
                visible: tagItem.active && tagItem.associated
                readonly property real size: Math.max(outline.width, outline.height) * 1.2
                x: tagItem.centreX - size / 2
                y: tagItem.centreY - size / 2
                width: size
                height: size
                radius: size / 2
                color: "transparent"
                border.width: 2
                border.color: "#FF00FF88"
            }
            Text {
                id: idLabel
                x: outline.x + outline.width / 2 + overlay.labelOffset(outline.x + outline.width / 2, outline.width / 2, width)
                y: outline.y
                text: tagItem.tagID
                color: "white"
                style: Text.Outline
                styleColor: "black"
            }
            MouseArea {
                x: outline.x
                y: outline.y
                width: outline.width
                height: outline.height
                enabled: overlay.aprilTagsClickable
                onClicked: overlay.aprilTagClicked(tagItem.tagID, tagItem.centreX, tagItem.centreY)
            }
        }
    }

    // Where the fit projects the matched control targets.
    Repeater {
        model: overlay.targetReprojectionList
        delegate: Rectangle {
            objectName: "targetReprojection"
            x: overlay.xOf(modelData.x) - width / 2
            y: overlay.yOf(modelData.y) - height / 2
            width: overlay.markerSize * 1.5
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: "#ff00ff"
        }
    }

    // Chess corners: associated ones as green circles named after their
    // target, the others as red squares with a yellow border.
    Repeater {
        model: overlay.chessCornersList
        delegate: Item {
            id: corner
            objectName: "chessCorner"
            readonly property int targetIndex: model.targetIndex
            readonly property bool associated: overlay.isAssociated(targetIndex)
            readonly property string targetName: associated ? overlay.controlTargetNames[targetIndex] : ""
            readonly property alias symbol: symbol
            readonly property alias nameLabel: nameLabel
            x: overlay.xOf(model.position.x)
            y: overlay.yOf(model.position.y)
            Rectangle {
                id: symbol
                x: -width / 2
                y: -height / 2
                width: overlay.markerSize
                height: width
                radius: corner.associated ? width / 2 : 0
                color: corner.associated ? "#FF00FF00" : "#FFFF0000"
                border.width: corner.associated ? 0 : 2
                border.color: "yellow"
            }
            Text {
                id: nameLabel
                visible: corner.associated
                x: overlay.labelOffset(corner.x, symbol.width / 2, width)
                y: -height / 2
                text: corner.targetName
                color: "#FF00FF00"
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
            readonly property alias lengthLabel: lengthLabel
            visible: model.IsVisible
            x: x1
            y: y1 - height / 2
            width: Math.sqrt(dx * dx + dy * dy)
            height: model.IsSelected ? 4 : 2
            transformOrigin: Item.Left
            rotation: Math.atan2(dy, dx) * 180 / Math.PI
            color: model.ShowAuxPoint ? (model.IsSelected ? "#FFFFAF14" : "#FF6699E6")
                                      : (model.IsSelected ? "#FF99E5FF" : "#FFFFFF1E")
            // The length at the middle, kept upright whatever the bar's angle.
            Text {
                id: lengthLabel
                objectName: "lineLength"
                visible: overlay.showLineLengths
                x: (parent.width - width) / 2
                y: -height - 2
                rotation: -parent.rotation
                text: overlay.lengthText(model.LineLength)
                color: "white"
                style: Text.Outline
                styleColor: "black"
            }
        }
    }

    // The selected measurement's ends as rings; in the single-frame view
    // they can be dragged.
    Repeater {
        model: overlay.measurePointList
        delegate: Rectangle {
            id: endPoint
            objectName: "measurePoint"
            readonly property int pointId: model.PointID
            x: overlay.xOf(model.Coordinate_X) - width / 2
            y: overlay.yOf(model.Coordinate_Y) - height / 2
            width: overlay.markerSize
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: model.IsOccluded ? "grey" : overlay.measurementColor
            MouseArea {
                // A finger needs more than the ring itself.
                anchors.centerIn: parent
                width: parent.width * 3
                height: width
                enabled: overlay.measurePointsDraggable
                preventStealing: true
                onPositionChanged: {
                    var p = mapToItem(overlay, mouse.x, mouse.y);
                    overlay.measurePointDragged(endPoint.pointId, overlay.fractionX(p.x), overlay.fractionY(p.y));
                }
                onReleased: overlay.measurePointDragFinished(endPoint.pointId)
                onCanceled: overlay.measurePointDragFinished(endPoint.pointId)
            }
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
