import QtQuick 2.15

// One key frame's colour image, zoomable, with the overlays of the current
// interaction mode. A long press picks a point of the key frame.
HvFrameView {
    id: kfView

    // Row in the grid's filter model (-1: none) and the key frame it shows.
    property int frameIndex: -1
    property var sortFilterModel: null
    readonly property int quinceIndex: {
        if (frameIndex < 0)
            return -1;
        if (!sortFilterModel || !sortFilterModel.mapToSource)
            return frameIndex;
        var source = sortFilterModel.mapToSource(sortFilterModel.index(frameIndex, 0));
        return source.valid ? source.row : -1;
    }
    readonly property bool showingQuince: quinceIndex >= 0
    property bool pickingEnabled: true
    // Whether a long press shows the magnifier: only where it picks a point.
    property bool magnifyLongPress: true
    readonly property alias centerAlpha: magnifier.centerAlpha
    readonly property alias sectionSize: magnifier.sectionSize
    property bool measurementDragActive: false

    property var measurePointList: null
    property var measureLineList: null
    property var annotationsList: null
    // Targets mode: the key frame's chess corners, the fit's reprojections,
    // the target names, and its AprilTags.
    property var targetCandidatesList: null
    property var targetReprojectionList: null
    property var controlTargetNames: []
    property var aprilTagModel: null
    // The annotation records behind the labels (rows of this model are the
    // annotations list's point ids), the selected row, and a counter raised
    // whenever the records change so that the labels read them again.
    property var annotationModel: null
    property int selectedAnnotationIndex: -1
    property int annotationsRevision: 0
    property int activeCoordSystem: 0
    readonly property alias keyFrameOverlay: keyFrameOverlay
    readonly property alias labelLayer: labelLayer

    signal quincePick(real rX, real rY, int quinceI)
    signal quinceClick(real rX, real rY, int quinceI)
    signal annotationClicked(int id)
    signal annotationDClicked(int id)
    signal annotationPressAndHold(int id)
    signal annotationPressed(int id)
    signal annotationReleased(int id)
    // mx, my: the tag's centre in this view's pixels.
    signal aprilTagClicked(int tagID, real mx, real my)
    signal interactionRePosition(real rX, real rY)
    // A measurement end point dragged to (rX, rY) of the key frame, and the
    // drag's end.
    signal measurementDragMoved(int pointId, real rX, real rY)
    signal measurementDragFinished(int pointId)

    source: showingQuince ? "image://quinceImages/highres/rgb/" + quinceIndex : ""
    imageCaption: showingQuince ? qsTr("Sensor frame %1").arg(quinceIndex) : ""

    onPick: {
        if (pickingEnabled && showingQuince)
            quincePick(rX, rY, quinceIndex);
    }
    onMouseAreaClicked: {
        if (showingQuince)
            quinceClick(rX, rY, quinceIndex);
    }
    onMouseAreaPressAndHold: magnifier.showAt(rX, rY)
    onMouseAreaPressAndHoldMoved: {
        magnifier.showAt(rX, rY);
        interactionRePosition(rX, rY);
    }

    function mousePositionChanged(position) { interactionRePosition(relativeX(position.x), relativeY(position.y)); }
    function mouseReleased() { measurementDragActive = false; }
    // A point of the image (fractions) in this view's pixels.
    function viewPointOf(rX, rY) { return Qt.point(rX * contentWidth - contentX, rY * contentHeight - contentY); }
    function annotationOf(id, revision) {
        return annotationModel && id >= 0 ? annotationModel.get(id) : null;
    }

    // Shown while a long press picks or an end point is dragged, so the
    // user sees the pixel under the finger.
    KFrameMagnifier {
        id: magnifier
        objectName: "magnifier"
        anchors { top: parent.top; right: parent.right; margins: 8 }
        z: 10
        quinceIndex: kfView.quinceIndex
        zoom: kfView.contentScale > 0 ? kfView.contentScale : 1
        visible: kfView.pickingEnabled && ((kfView.magnifyLongPress && kfView.longPressActive) || kfView.measurementDragActive)
    }

    // Above the view's own pointer handling, moved and scaled with the
    // image: what is drawn here answers presses itself (labels, tags, end
    // points) and lets every other press through to the image.
    Item {
        id: labelLayer
        x: -kfView.contentX
        y: -kfView.contentY
        width: kfView.contentWidth
        height: kfView.contentHeight

        KFrameOverlay {
            id: keyFrameOverlay
            anchors.fill: parent
            measureLineList: kfView.measureLineList
            measurePointList: kfView.measurePointList
            chessCornersList: kfView.targetCandidatesList
            targetReprojectionList: kfView.targetReprojectionList
            controlTargetNames: kfView.controlTargetNames
            aprilTagModel: kfView.aprilTagModel
            aprilTagsClickable: true
            measurePointsDraggable: true
            showLineLengths: true
            onAprilTagClicked: {
                var p = keyFrameOverlay.mapToItem(kfView, x, y);
                kfView.aprilTagClicked(tagID, p.x, p.y);
            }
            onMeasurePointDragged: {
                kfView.measurementDragActive = true;
                magnifier.showAt(rX, rY);
                kfView.measurementDragMoved(pointId, rX, rY);
            }
            onMeasurePointDragFinished: {
                var wasDragging = kfView.measurementDragActive;
                kfView.measurementDragActive = false;
                if (wasDragging)
                    kfView.measurementDragFinished(pointId);
            }
        }

        // The annotations seen in this key frame, as the 3D view labels them.
        Repeater {
            model: kfView.annotationsList
            SceneAnnotationLabel {
                objectName: "keyFrameAnnotationLabel"
                readonly property int pointId: model.PointID
                annotation: kfView.annotationOf(pointId, kfView.annotationsRevision)
                pixelPos: Qt.vector3d(keyFrameOverlay.xOf(model.Coordinate_X), keyFrameOverlay.yOf(model.Coordinate_Y), 1)
                isOccluded: model.IsOccluded === true
                isSelected: pointId === kfView.selectedAnnotationIndex
                selectedCoordSysID: kfView.activeCoordSystem
                onClicked: kfView.annotationClicked(pointId)
                onDoubleClicked: kfView.annotationDClicked(pointId)
                onPressAndHold: kfView.annotationPressAndHold(pointId)
                onPressed: kfView.annotationPressed(pointId)
                onReleased: kfView.annotationReleased(pointId)
            }
        }
    }
}
