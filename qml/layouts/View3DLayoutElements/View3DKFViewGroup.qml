import QtQuick 2.15
import Halvane 1.0
import "../../components"
import "../../styles"
import "modes"

// The 3D view's sensor-frame view: the key frames as a grid of thumbnails,
// and one key frame enlarged, each with the overlays of the interaction
// mode. A long press on the enlarged key frame picks a scene point there;
// in targets mode the user associates chess corners and AprilTags with
// control targets through the two context menus.
Item {
    id: group

    // The 3D page: its overlays, annotation models, selection and file.
    property var view3d: null
    property var sceneViewItem: null
    property var quincePointsManagerRef: typeof quincePointsManager !== "undefined" ? quincePointsManager : null
    property int interactionMode: InteractionModes.basic
    readonly property var mainDataRef: typeof mainData !== "undefined" ? mainData : null
    property var targetingItem: mainDataRef ? mainDataRef.hvTargetingItemObject : null
    property var chessCornersManagerRef: mainDataRef ? mainDataRef.chessCornersManager : null
    property var controlTargetMatchResultModelRef: mainDataRef ? mainDataRef.controlTargetMatchResultModel : null
    property var controlTargetsModelRef: mainDataRef ? mainDataRef.controlTargetsModel : null
    property var sceneAprilTags2DManagerRef: mainDataRef ? mainDataRef.sceneAprilTags2DManager : null
    property var annotationModel: view3d ? view3d.sceneAnnotationModel : null
    // The mode's overlay of the page (the targeting wizard in targets mode,
    // the annotations overlay in annotate mode), null when none is loaded.
    readonly property var modeOverlayItem: view3d && view3d.modeOverlay ? view3d.modeOverlay.item : null
    readonly property var targetingOverlay: targetsMode && modeOverlayItem && modeOverlayItem.objectName === "targetingOverlay"
                                            ? modeOverlayItem : null
    property bool aprilTagMode: targetingOverlay ? targetingOverlay.aprilTagMode === true : false
    readonly property bool annotateMode: interactionMode === InteractionModes.annotate
    readonly property bool measureMode: interactionMode === InteractionModes.measure
    readonly property bool targetsMode: interactionMode === InteractionModes.targets
    readonly property bool chessCornerTargets: targetsMode && !aprilTagMode
    readonly property bool aprilTagTargets: targetsMode && aprilTagMode
    readonly property bool choosingAppendFrame: interactionMode === InteractionModes.selectAppendFrame
    // A long press that places something: measuring, annotating, picking
    // coordinate-system points, or placing chess corners.
    readonly property bool longPressPlaces: (measureMode && sceneViewItem !== null && sceneViewItem.measuring === true)
                                            || (annotateMode && sceneViewItem !== null && sceneViewItem.annotating === true)
                                            || interactionMode === InteractionModes.coordinates
                                            || chessCornerTargets
    readonly property var controlTargetNames: controlTargetsModelRef && controlTargetsModelRef.controlTargetNames
                                              ? controlTargetsModelRef.controlTargetNames : []
    readonly property var targetReprojections: grid.targetReprojections
    readonly property alias frameView: frameView
    readonly property alias gridView: grid
    readonly property alias chessCornerMenu: chessCornerMenu
    readonly property alias aprilTagMenu: aprilTagMenu
    readonly property alias measurementDragTimer: measurementDragTimer

    signal pickFailed(string message)

    function reset() {
        frameView.frameIndex = -1;
        grid.resetView();
    }
    function listOf(lists, index) {
        return index >= 0 && lists && index < lists.length ? lists[index] : null;
    }

    // --- Long press: the pick of the mode, or a note why nothing happens.
    function pickInKeyFrame(rX, rY, quinceIndex) {
        var item = group.sceneViewItem;
        var ok;
        if (measureMode && item && item.measuring && !selectedMeasurementComplete()) {
            ok = item.addMeasurePoint2D(rX, rY, quinceIndex);
            if (!ok)
                reportPickFailure(qsTr("Picking measurement point at this location failed!"));
        } else if (annotateMode && item && item.annotating) {
            ok = item.setAnnotationPoint2D(rX, rY, quinceIndex);
            if (!ok)
                reportPickFailure(qsTr("Picking annotation coordinate at this location failed!"));
        } else if (chessCornerTargets && targetingItem) {
            ok = targetingItem.manuallyAddChessCorner(rX, rY, quinceIndex);
            if (!ok)
                reportPickFailure(qsTr("Picking point at this location failed!"));
        } else if (aprilTagTargets) {
            // AprilTags come from their detection only.
            tlog.log1("2D pick on an AprilTag key frame ignored.");
        } else {
            tlog.log1("2D pick in invalid state ignored.");
        }
    }
    function reportPickFailure(message) {
        tlog.log1("2D pick failed.");
        pickFailed(message);
    }
    // Both ends placed: further long presses start nothing.
    function selectedMeasurementComplete() {
        var model = view3d ? view3d.sceneMeasurementModel : null;
        return model && model.selectedNumberOfPoints !== undefined && model.selectedNumberOfPoints >= 2;
    }
    function selectedMeasurementPointCount() {
        var model = view3d ? view3d.sceneMeasurementModel : null;
        return model && model.selectedNumberOfPoints !== undefined ? model.selectedNumberOfPoints : 0;
    }

    // --- Measurement end points: a long press moving the new point, and
    // dragging a placed one.
    function rePositionInKeyFrame(rX, rY) {
        var item = group.sceneViewItem;
        if (!measureMode || !item || !item.measuring || selectedMeasurementComplete() || frameView.quinceIndex < 0)
            return;
        item.setMeasurePoint2D(true, selectedMeasurementPointCount(), rX, rY, frameView.quinceIndex);
    }
    // Moves come faster than picks are worth: only the last one within
    // 10 ms is picked.
    property var pendingDrag: null
    function measurementDragMoved(pointId, rX, rY) {
        pendingDrag = { "pointId": pointId, "x": rX, "y": rY, "quince": frameView.quinceIndex };
        measurementDragTimer.restart();
    }
    function applyPendingDrag() {
        var drag = pendingDrag;
        pendingDrag = null;
        var item = group.sceneViewItem;
        if (!drag || !item || drag.quince < 0)
            return;
        var position = item.setMeasurePoint2D(false, drag.pointId, drag.x, drag.y, drag.quince);
        if (annotationModel && position !== undefined)
            annotationModel.hitTest(position, drag.pointId);
    }
    // The drag's last position counts even when its pick was still waiting.
    function measurementDragFinished(pointId) {
        if (measurementDragTimer.running) {
            measurementDragTimer.stop();
            applyPendingDrag();
        }
        if (sceneViewItem)
            sceneViewItem.p2pMeasureDragStopped();
        if (view3d && typeof view3d.showChooseMeasurementTypeDialog === "function")
            view3d.showChooseMeasurementTypeDialog();
        else
            tlog.log1("Measurement dragged; this page has no measurement-type chooser.");
    }
    Timer {
        id: measurementDragTimer
        interval: 10
        repeat: false
        onTriggered: group.applyPendingDrag()
    }

    // --- Targets: a click on a chess corner or an AprilTag opens its menu.
    function clickInKeyFrame(rX, rY, quinceIndex) {
        if (!chessCornerTargets || !targetingItem)
            return;
        var corner = targetingItem.obtainClosestChessCorner(quinceIndex, rX, rY);
        if (corner < 0)
            return;
        var record = chessCornersManagerRef ? chessCornersManagerRef.getChessCorner(quinceIndex, corner) : null;
        chessCornerMenu.kfIndex = quinceIndex;
        chessCornerMenu.ccIndex = corner;
        chessCornerMenu.enableRemoveID = record ? fieldOf(record, "targetAssociation") >= 0 : false;
        chessCornerMenu.enableRemoveUserCorner = fieldOf(record, "isUser") === true;
        chessCornerMenu.availableTargetsList = controlTargetsModelRef && controlTargetsModelRef.controlTargetData
                                               ? controlTargetsModelRef.controlTargetData : [];
        var p = frameView.viewPointOf(rX, rY);
        chessCornerMenu.showAt(p.x, p.y);
    }
    function aprilTagClickedInKeyFrame(tagID, mx, my) {
        var quince = frameView.quinceIndex;
        if (!targetingItem || quince < 0)
            return;
        var tag = sceneAprilTags2DManagerRef ? sceneAprilTags2DManagerRef.getAprilTag2D(quince, tagID) : null;
        var hasTarget = targetingItem.findControlTarget(String(tagID)) >= 0;
        aprilTagMenu.kfIndex = quince;
        aprilTagMenu.aprilTagID = tagID;
        aprilTagMenu.initialState = tag ? fieldOf(tag, "targetIndex") >= 0 : false;
        aprilTagMenu.enable_Toggle = hasTarget;
        aprilTagMenu.enable_SetMain = hasTarget;
        aprilTagMenu.enable_NewControl = !hasTarget;
        aprilTagMenu.showAt(mx, my);
    }
    // A field of a detection record, which offers its fields both as
    // properties and as methods of the same name.
    function fieldOf(record, name) {
        if (!record)
            return undefined;
        var value = record[name];
        return typeof value === "function" ? value.call(record) : value;
    }
    function targetingDialogs() {
        return targetingOverlay && targetingOverlay.dialogs ? targetingOverlay.dialogs : null;
    }

    // --- Annotation labels of the single-frame view.
    function selectAnnotation(id) {
        if (view3d)
            view3d.selectedSceneAnnotationIndex = id;
    }
    function annotationLabelClicked(id) {
        var record = annotationModel ? annotationModel.get(id) : null;
        if (!record)
            return;
        if (view3d && view3d.selectedSceneAnnotationIndex === id && record.isVisible !== false) {
            annotationModel.setAnnotationShowDetailState(id, !record.showDetails);
            return;
        }
        selectAnnotation(id);
    }
    function annotationLabelDoubleClicked(id) {
        var record = annotationModel ? annotationModel.get(id) : null;
        if (!record)
            return;
        annotationModel.setAnnotationVisibility(id, record.isVisible === false);
    }
    function annotationLabelPressAndHold(id) {
        selectAnnotation(id);
        if (modeOverlayItem && typeof modeOverlayItem.openEditor === "function")
            modeOverlayItem.openEditor();
        else
            tlog.log1("No annotation editor in this mode.");
    }

    // --- The append-to-scan click: the scan to go on from a key frame.
    // Frames after it are kept unless the page asks to discard them.
    property bool appendDiscardsLaterFrames: false
    function appendText(path, quinceIndex, discard) {
        return path + "|" + quinceIndex + (discard ? "|1" : "|0");
    }
    function appendToScanAt(quinceIndex) {
        var item = group.sceneViewItem;
        var handler = mainDataRef ? mainDataRef.dialogHandler : null;
        if (!item || !handler || quinceIndex < 0)
            return;
        var text = appendText(view3d && view3d.hvFile ? view3d.hvFile : "", quinceIndex, appendDiscardsLaterFrames);
        // Leaving the page keeps the scan in memory for the new scan.
        item.isGoingToAppend = true;
        handler.callbackOnCompletedDialog = function(goAhead) {
            if (!goAhead) {
                item.isGoingToAppend = false;
                return;
            }
            mainDataRef.startNewScan(text);
        };
        handler.showWinProcessManagerDialog();
    }

    Connections {
        target: group.sceneViewItem
        ignoreUnknownSignals: true
        function onSceneLoadingDone() { group.reset(); }
    }
    Connections {
        target: group.quincePointsManagerRef
        ignoreUnknownSignals: true
        function onAnnotationsUpdated(start, stop) { frameView.annotationsRevision += 1; }
    }
    // Another screen (the targeting wizard) may send the page back to the grid.
    Connections {
        target: group.view3d
        ignoreUnknownSignals: true
        function onSensorFrameIndexChanged() {
            if (group.view3d.sensorFrameIndex < 0 && frameView.frameIndex >= 0)
                frameView.frameIndex = -1;
        }
    }

    HvKFrameGridView {
        id: grid
        anchors.fill: parent
        visible: frameView.frameIndex < 0
        quincePointsManagerRef: group.quincePointsManagerRef
        showAnnotations: group.annotateMode
        showMeasurements: group.measureMode
        chessCornersManagerRef: group.chessCornersManagerRef
        showChessCorners: group.chessCornerTargets
        controlTargetMatchResultModelRef: group.controlTargetMatchResultModelRef
        controlTargetNames: group.controlTargetNames
        sceneAprilTags2DManagerRef: group.sceneAprilTags2DManagerRef
        showAprilTags: group.aprilTagTargets
        sortMode: group.choosingAppendFrame ? 3 : (group.aprilTagTargets ? 2 : 0)
        choosingAppendFrame: group.choosingAppendFrame
        onFrameSelected: {
            frameView.frameIndex = selectedIndex;
            frameView.zoomToExtend();
        }
        onAppendFrameChosen: group.appendToScanAt(selectedKfIndex)
    }

    HvKFrameView {
        id: frameView
        objectName: "keyFrameView"
        anchors.fill: parent
        visible: frameIndex >= 0
        sortFilterModel: grid.sortFilterModel
        magnifyLongPress: group.longPressPlaces
        annotationsList: group.annotateMode && group.quincePointsManagerRef
                         ? group.listOf(group.quincePointsManagerRef.annotationsLists, quinceIndex) : null
        measureLineList: group.measureMode && group.quincePointsManagerRef
                         ? group.listOf(group.quincePointsManagerRef.measurementLineLists, quinceIndex) : null
        measurePointList: group.measureMode && group.quincePointsManagerRef
                          ? group.listOf(group.quincePointsManagerRef.measurementPointLists, quinceIndex) : null
        targetCandidatesList: group.chessCornerTargets && group.chessCornersManagerRef
                              ? group.listOf(group.chessCornersManagerRef.quinceChessCornersModelLists, quinceIndex) : null
        targetReprojectionList: group.chessCornerTargets ? group.listOf(group.targetReprojections, quinceIndex) : null
        controlTargetNames: group.controlTargetNames
        aprilTagModel: group.aprilTagTargets && group.sceneAprilTags2DManagerRef
                       ? group.listOf(group.sceneAprilTags2DManagerRef.quinceAprilTagsModelLists, quinceIndex) : null
        annotationModel: group.annotationModel
        selectedAnnotationIndex: group.view3d && group.view3d.selectedSceneAnnotationIndex !== undefined
                                 ? group.view3d.selectedSceneAnnotationIndex : -1
        activeCoordSystem: group.sceneViewItem && group.sceneViewItem.activeCoordSystem !== undefined
                           ? group.sceneViewItem.activeCoordSystem : 0
        onQuincePick: group.pickInKeyFrame(rX, rY, quinceI)
        onQuinceClick: group.clickInKeyFrame(rX, rY, quinceI)
        onAprilTagClicked: group.aprilTagClickedInKeyFrame(tagID, mx, my)
        onInteractionRePosition: group.rePositionInKeyFrame(rX, rY)
        onMeasurementDragMoved: group.measurementDragMoved(pointId, rX, rY)
        onMeasurementDragFinished: group.measurementDragFinished(pointId)
        onAnnotationClicked: group.annotationLabelClicked(id)
        onAnnotationDClicked: group.annotationLabelDoubleClicked(id)
        onAnnotationPressAndHold: group.annotationLabelPressAndHold(id)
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

    // A long press is what picks here, which nothing on the frame shows.
    Rectangle {
        objectName: "keyFramePickHint"
        anchors { horizontalCenter: frameView.horizontalCenter; top: frameView.top; topMargin: styles.iconSpacing }
        width: pickHintText.width + 2 * styles.iconSpacing
        height: pickHintText.height + styles.iconSpacing
        radius: height / 2
        color: styles.translucentBlack
        visible: frameView.visible && group.longPressPlaces
        StyledText {
            id: pickHintText
            anchors.centerIn: parent
            text: group.measureMode ? qsTr("Press and hold in the frame to place a measurement point.")
                  : group.annotateMode ? qsTr("Press and hold in the frame to place the annotation.")
                  : group.chessCornerTargets ? qsTr("Press and hold in the frame to add a target there.")
                  : qsTr("Press and hold in the frame to pick the point.")
        }
    }

    EditChessCornerTargetMenu {
        id: chessCornerMenu
        z: 20
        enable_scaleTargets: true
        onIdBtnClicked: group.targetingItem.setChessCornerTargetAssociation(kfIndex, ccIndex, targetID_index)
        onRemoveBtnClicked: group.targetingItem.setChessCornerTargetAssociation(kfIndex, ccIndex, -1)
        onRemoveUserTargetBtnClicked: group.targetingItem.deleteChessCorner(kfIndex, ccIndex)
        onNewBtnClicked: {
            var dialogs = group.targetingDialogs();
            if (dialogs)
                dialogs.targetDialog.showForNewControlPoint(kfIndex, ccIndex);
            else
                tlog.log1("No targeting dialogs: new control target not offered.");
        }
    }
    EditAprilTagMenu {
        id: aprilTagMenu
        z: 20
        onToggleClicked: {
            if (!group.targetingItem.toggleAprilTagForTargeting(kfIndex, aprilTagID)) {
                var dialogs = group.targetingDialogs();
                if (dialogs)
                    dialogs.showAprilTagTargetFailure(aprilTagID);
                tlog.log1("Toggling AprilTag " + aprilTagID + " for targeting failed.");
            }
        }
        onSetAsMainBtnClicked: group.targetingItem.setAprilTagAsMain(kfIndex, aprilTagID)
        onNewControlPointClicked: {
            var dialogs = group.targetingDialogs();
            if (dialogs)
                dialogs.targetDialog.showForNewAprilTagControlPoint(aprilTagID);
            else
                tlog.log1("No targeting dialogs: new control target not offered.");
        }
    }
}
