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
    readonly property alias centerAlpha: magnifier.centerAlpha
    readonly property alias sectionSize: magnifier.sectionSize
    property bool measurementDragActive: false

    property var measurePointList: null
    property var measureLineList: null
    property var annotationsList: null

    signal quincePick(real rX, real rY, int quinceI)
    signal quinceClick(real rX, real rY, int quinceI)
    signal annotationClicked(int id)
    signal annotationDClicked(int id)
    signal annotationPressAndHold(int id)
    signal annotationPressed(int id)
    signal annotationReleased(int id)
    signal interactionRePosition(real rX, real rY)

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

    // Shown while a long press picks, so the user sees the pixel under the finger.
    KFrameMagnifier {
        id: magnifier
        objectName: "magnifier"
        anchors { top: parent.top; right: parent.right; margins: 8 }
        z: 10
        quinceIndex: kfView.quinceIndex
        zoom: kfView.contentScale > 0 ? kfView.contentScale : 1
        visible: kfView.pickingEnabled && (kfView.longPressActive || kfView.measurementDragActive)
    }

    KFrameOverlay {
        parent: kfView.overlay
        anchors.fill: parent
        annotationsList: kfView.annotationsList
        measureLineList: kfView.measureLineList
        measurePointList: kfView.measurePointList
        onAnnotationClicked: kfView.annotationClicked(id)
        onAnnotationDClicked: kfView.annotationDClicked(id)
        onAnnotationPressAndHold: kfView.annotationPressAndHold(id)
    }
}
