import QtQuick 2.15
import Halvane 1.0
import "../../components"
import "modes"

// The 3D view's sensor-frame view: the key frames as a grid of thumbnails,
// and one key frame enlarged, each with the overlays of the interaction
// mode. A long press on the enlarged key frame picks a scene point there.
Item {
    id: group

    property var sceneViewItem: null
    property var quincePointsManagerRef: typeof quincePointsManager !== "undefined" ? quincePointsManager : null
    property int interactionMode: InteractionModes.basic
    property var sceneAprilTags2DManagerRef: null
    property bool aprilTagMode: false
    readonly property bool annotateMode: interactionMode === InteractionModes.annotate
    readonly property bool measureMode: interactionMode === InteractionModes.measure
    readonly property alias frameView: frameView
    readonly property alias gridView: grid

    signal pickFailed(string message)

    function reset() {
        frameView.frameIndex = -1;
        grid.resetView();
    }
    function listOf(lists, index) {
        return index >= 0 && lists && index < lists.length ? lists[index] : null;
    }

    // A long press: the pick of the mode, or a note why nothing happens.
    function pickInKeyFrame(rX, rY, quinceIndex) {
        var item = group.sceneViewItem;
        var ok;
        if (measureMode && item && item.measuring) {
            ok = item.addMeasurePoint2D(rX, rY, quinceIndex);
            if (!ok)
                reportPickFailure(qsTr("Picking measurement point at this location failed!"));
        } else if (annotateMode && item && item.annotating) {
            ok = item.setAnnotationPoint2D(rX, rY, quinceIndex);
            if (!ok)
                reportPickFailure(qsTr("Picking annotation coordinate at this location failed!"));
        } else {
            tlog.log1("2D pick in invalid state ignored.");
        }
    }
    function reportPickFailure(message) {
        tlog.log1("2D pick failed.");
        pickFailed(message);
    }

    Connections {
        target: group.sceneViewItem
        ignoreUnknownSignals: true
        function onSceneLoadingDone() { group.reset(); }
    }

    HvKFrameGridView {
        id: grid
        anchors.fill: parent
        visible: frameView.frameIndex < 0
        quincePointsManagerRef: group.quincePointsManagerRef
        showAnnotations: group.annotateMode
        showMeasurements: group.measureMode
        sceneAprilTags2DManagerRef: group.sceneAprilTags2DManagerRef
        showAprilTags: group.interactionMode === InteractionModes.targets && group.aprilTagMode
        onFrameSelected: {
            frameView.frameIndex = selectedIndex;
            frameView.zoomToExtend();
        }
    }

    HvKFrameView {
        id: frameView
        objectName: "keyFrameView"
        anchors.fill: parent
        visible: frameIndex >= 0
        sortFilterModel: grid.sortFilterModel
        annotationsList: group.annotateMode && group.quincePointsManagerRef
                         ? group.listOf(group.quincePointsManagerRef.annotationsLists, quinceIndex) : null
        measureLineList: group.measureMode && group.quincePointsManagerRef
                         ? group.listOf(group.quincePointsManagerRef.measurementLineLists, quinceIndex) : null
        measurePointList: group.measureMode && group.quincePointsManagerRef
                          ? group.listOf(group.quincePointsManagerRef.measurementPointLists, quinceIndex) : null
        onQuincePick: group.pickInKeyFrame(rX, rY, quinceI)
        onCloseClicked: frameIndex = -1
        onPrevClicked: step(-1)
        onNextClicked: step(1)

        // Cyclic through the grid's rows; the grid's selection follows.
        function step(delta) {
            var rows = grid.sortFilterModel.count;
            if (rows <= 0)
                return;
            frameIndex = (frameIndex + delta + rows) % rows;
            grid.selectedIndex = frameIndex;
        }
    }
}
