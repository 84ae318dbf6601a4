import QtQuick 2.15
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"
import "qrc:/layouts/View3DLayoutElements/modes"

// What the user does in the key-frame views beyond looking: the chess-corner
// and AprilTag menus of targets mode, the annotation labels, dragging a
// measurement's end point and the click that appends a scan; and the tracked
// AprilTags' labels over the 3D view. The targeting item, the models and the
// page are stand-ins that record what they are asked.
TestCase {
    id: testCase
    name: "KeyFrameInteractions"
    when: windowShown
    width: 900
    height: 700
    visible: true

    Styles { id: styles }

    property var calls: []
    function record(call) { calls = calls.concat([call]); }
    function callsNamed(name) { return calls.filter(function(c) { return c[0] === name; }); }

    QtObject {
        id: targeting
        property int closestCorner: 1
        property bool addAnswer: true
        property bool toggleAnswer: true
        // Control targets by name, as findControlTarget sees them.
        property var targetNames: ["A", "B", "7"]
        function obtainClosestChessCorner(kf, x, y) { testCase.record(["closest", kf, x, y]); return closestCorner; }
        function manuallyAddChessCorner(x, y, kf) { testCase.record(["addCorner", x, y, kf]); return addAnswer; }
        function setChessCornerTargetAssociation(kf, cc, target) { testCase.record(["associate", kf, cc, target]); return true; }
        function deleteChessCorner(kf, cc) { testCase.record(["deleteCorner", kf, cc]); }
        function findControlTarget(name) { return targetNames.indexOf(name); }
        function toggleAprilTagForTargeting(kf, tag) { testCase.record(["toggle", kf, tag]); return toggleAnswer; }
        function setAprilTagAsMain(kf, tag) { testCase.record(["main", kf, tag]); return true; }
    }
    ListModel { id: cornersOfFrame1 }
    QtObject {
        id: chessCorners
        property var quinceChessCornersModelLists: [null, cornersOfFrame1]
        // The native records answer as properties or, by the same names, as
        // methods: both forms are read.
        property var records: [{ targetAssociation: 1, isUser: false },
                               { targetAssociation: function() { return -1; }, isUser: function() { return true; } }]
        function getChessCorner(kf, cc) { return records[cc]; }
    }
    ListModel { id: tagsOfFrame1 }
    QtObject {
        id: aprilTags
        property var quinceAprilTagsModelLists: [null, tagsOfFrame1]
        property var tags: ({ "7": { targetIndex: 2 }, "9": { targetIndex: -1 } })
        function getAprilTag2D(kf, tagID) { return tags[String(tagID)]; }
    }
    // Its lists' change signal is the property's own.
    QtObject {
        id: matchResults
        property var projectedTargetPositionsScaled: [[], [Qt.vector2d(0.5, 0.25)]]
    }
    QtObject {
        id: targetsModel
        property var controlTargetNames: ["A", "B"]
        property var controlTargetData: [{ targetName: "A", targetIsReal: true }, { targetName: "B", targetIsReal: false }]
    }
    QtObject {
        id: dialogHandler
        property var callbackOnCompletedDialog: null
        property int gateShown: 0
        function showWinProcessManagerDialog() { ++gateShown; }
    }
    property var mainData: QtObject {
        property var hvTargetingItemObject: targeting
        property var chessCornersManager: chessCorners
        property var sceneAprilTags2DManager: aprilTags
        property var controlTargetMatchResultModel: matchResults
        property var controlTargetsModel: targetsModel
        property var dialogHandler: dialogHandler
        property var hvFeatureCollectionItemObject: null
        property var globalSettings: null
        property real selectedUnitScale: 10
        property int selectedUnitNumberOfDecimals: 1
        property string selectedUnitShortName: "cm"
        property var startedScans: []
        function startNewScan(text) { startedScans = startedScans.concat([text]); }
    }

    // The annotation records behind the labels, by row.
    QtObject {
        id: annotations
        property var records: [annotationRecord("Valve", true), annotationRecord("Pump", false)]
        function annotationRecord(caption, visible) {
            return { caption: caption, type: 0, isVisible: visible, showDetails: false,
                     typeDependentData1: 0, typeDependentData2: 0, typeDependentData3: 0 };
        }
        // A fresh copy each time, as the model hands out.
        function get(row) {
            var copy = JSON.parse(JSON.stringify(records[row]));
            copy.globalPosition3D = Qt.vector3d(0, 0, 0);
            return copy;
        }
        function setAnnotationShowDetailState(row, state) { testCase.record(["details", row, state]); }
        function setAnnotationVisibility(row, visible) { testCase.record(["visibility", row, visible]); }
        function hitTest(position, pointIndex) { testCase.record(["hitTest", position, pointIndex]); }
    }
    QtObject { id: measurements; property int selectedNumberOfPoints: 2 }
    ListModel {
        id: annotationPoints
        ListElement { Coordinate_X: 0.25; Coordinate_Y: 0.5; IsOccluded: false; PointID: 0 }
        ListElement { Coordinate_X: 0.75; Coordinate_Y: 0.5; IsOccluded: true; PointID: 1 }
    }
    ListModel {
        id: measurePoints
        ListElement { Coordinate_X: 0.5; Coordinate_Y: 0.5; IsOccluded: false; PointID: 1 }
    }
    QtObject {
        id: pointsManager
        property var annotationsLists: [annotationPoints, annotationPoints]
        property var measurementLineLists: [null, null]
        property var measurementPointLists: [measurePoints, measurePoints]
        signal annotationsUpdated(int start, int stop)
    }
    QtObject {
        id: viewItem
        property bool measuring: true
        property bool annotating: false
        property bool isGoingToAppend: false
        property int activeCoordSystem: 0
        function setMeasurePoint2D(moving, point, x, y, kf) {
            testCase.record(["setMeasurePoint2D", moving, point, x, y, kf]);
            return Qt.vector3d(x * 1000, y * 1000, 0);
        }
        function p2pMeasureDragStopped() { testCase.record(["dragStopped"]); }
        signal sceneLoadingDone()
    }
    // The page's targeting wizard: its target dialog and failure message.
    QtObject {
        id: targetingOverlay
        objectName: "targetingOverlay"
        property bool aprilTagMode: false
        property var dialogs: QtObject {
            property var targetDialog: QtObject {
                function showForNewControlPoint(kf, cc) { testCase.record(["newTargetForCorner", kf, cc]); }
                function showForNewAprilTagControlPoint(tag) { testCase.record(["newTargetForTag", tag]); }
            }
            function showAprilTagTargetFailure(tag) { testCase.record(["tagFailure", tag]); }
        }
    }
    QtObject {
        id: annotationsOverlay
        objectName: "annotationsOverlay"
        function openEditor() { testCase.record(["openEditor", page.selectedSceneAnnotationIndex]); }
    }
    QtObject {
        id: page
        property int selectedSceneAnnotationIndex: -1
        property int sensorFrameIndex: -1
        property string hvFile: "/scans/room.hv"
        property var sceneAnnotationModel: annotations
        property var sceneMeasurementModel: measurements
        property var modeOverlay: QtObject { property var item: null }
        function showChooseMeasurementTypeDialog() { testCase.record(["chooser"]); }
    }

    Component {
        id: groupComponent
        View3DKFViewGroup {
            width: 800
            height: 600
            view3d: page
            sceneViewItem: viewItem
            quincePointsManagerRef: pointsManager
        }
    }
    Component {
        id: overlayComponent
        KFrameOverlay { width: 400; height: 200; markerSize: 10; controlTargetNames: ["A", "B"] }
    }
    Component {
        id: imageViewComponent
        HvKFrameView { width: 800; height: 600; frameIndex: 1; source: "qrc:/images/cube.png" }
    }

    function init() {
        calls = [];
        targeting.closestCorner = 1;
        targeting.addAnswer = true;
        targeting.toggleAnswer = true;
        targetingOverlay.aprilTagMode = false;
        page.selectedSceneAnnotationIndex = -1;
        page.sensorFrameIndex = -1;
        page.modeOverlay.item = null;
        measurements.selectedNumberOfPoints = 2;
        viewItem.isGoingToAppend = false;
        viewItem.measuring = true;
        dialogHandler.callbackOnCompletedDialog = null;
        dialogHandler.gateShown = 0;
        mainData.startedScans = [];
        tagsOfFrame1.clear();
        cornersOfFrame1.clear();
        cornersOfFrame1.append({ position: { x: 0.25, y: 0.25 }, targetIndex: 1, isUser: false, isBad: false });
        cornersOfFrame1.append({ position: { x: 0.5, y: 0.5 }, targetIndex: -1, isUser: true, isBad: false });
        cornersOfFrame1.append({ position: { x: 0.75, y: 0.75 }, targetIndex: 5, isUser: false, isBad: false });
        annotations.records[0].caption = "Valve";
        tlog.clear();
    }

    function childrenNamed(item, name) {
        var found = [];
        for (var i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === name)
                found.push(item.children[i]);
        return found;
    }
    // A group showing key frame 1 in the given mode. The grid's filter
    // needs the real detection managers: without it the row is the key frame.
    function groupInMode(mode, overlayItem) {
        page.modeOverlay.item = overlayItem;
        var group = createTemporaryObject(groupComponent, testCase, { interactionMode: mode });
        group.frameView.sortFilterModel = null;
        group.frameView.frameIndex = 1;
        compare(group.frameView.quinceIndex, 1);
        return group;
    }
    function addTag(id, targetIndex, active, left) {
        tagsOfFrame1.append({ tagID: id, targetIndex: targetIndex, isActive: active, position: { x: left + 0.05, y: 0.5 },
                              cornerA: { x: left, y: 0.45 }, cornerB: { x: left + 0.1, y: 0.45 },
                              cornerC: { x: left + 0.1, y: 0.55 }, cornerD: { x: left, y: 0.55 } });
    }

    // --- Drawing in targets mode

    function test_chessCornersShowTheirAssociationAndTheFitsReprojections() {
        var overlay = createTemporaryObject(overlayComponent, testCase, {
            chessCornersList: cornersOfFrame1, targetReprojectionList: [Qt.vector2d(0.5, 0.25)] });
        var corners = childrenNamed(overlay, "chessCorner");
        compare(corners.length, 3);
        // Index 1 names target "B": a green circle labelled with the name.
        verify(corners[0].associated);
        compare(corners[0].targetName, "B");
        compare(corners[0].symbol.radius, corners[0].symbol.width / 2);
        verify(corners[0].nameLabel.visible);
        // No association, and an index past the target list: red squares.
        verify(!corners[1].associated);
        verify(!corners[2].associated);
        compare(corners[2].symbol.radius, 0);
        verify(Qt.colorEqual(corners[2].symbol.border.color, "yellow"));
        verify(!corners[2].nameLabel.visible);
        var reprojections = childrenNamed(overlay, "targetReprojection");
        compare(reprojections.length, 1);
        compare(reprojections[0].x + reprojections[0].width / 2, 0.5 * 400 + 0.5);
        verify(Qt.colorEqual(reprojections[0].border.color, "#ff00ff"));
    }

    function test_labelsThatWouldLeaveTheImageGoToTheOtherSide() {
        cornersOfFrame1.clear();
        cornersOfFrame1.append({ position: { x: 0.1, y: 0.5 }, targetIndex: 0, isUser: false, isBad: false });
        cornersOfFrame1.append({ position: { x: 0.999, y: 0.5 }, targetIndex: 0, isUser: false, isBad: false });
        var overlay = createTemporaryObject(overlayComponent, testCase, { chessCornersList: cornersOfFrame1 });
        var corners = childrenNamed(overlay, "chessCorner");
        verify(corners[0].nameLabel.x > 0, "a label near the left edge sits right of its corner");
        verify(corners[1].nameLabel.x + corners[1].nameLabel.width < 0, "a label at the right edge sits left of its corner");
        verify(corners[1].x + corners[1].nameLabel.x >= 0);
    }

    function test_anActiveAssociatedTagIsRingedAndEveryTagIsNamed() {
        addTag(7, 2, true, 0.2);
        addTag(9, -1, true, 0.5);
        addTag(8, 1, false, 0.89);
        var overlay = createTemporaryObject(overlayComponent, testCase, { aprilTagModel: tagsOfFrame1 });
        var tags = childrenNamed(overlay, "aprilTag");
        compare(tags.length, 3);
        verify(tags[0].ring.visible);
        verify(!tags[1].ring.visible, "no ring without a control target");
        verify(!tags[2].ring.visible, "no ring for an inactive tag");
        compare(tags[0].idLabel.text, "7");
        verify(tags[0].idLabel.x >= tags[0].outline.x + tags[0].outline.width);
        verify(tags[2].idLabel.x + tags[2].idLabel.width <= tags[2].outline.x, "the id at the right edge goes left");
    }

    function test_theGridDrawsCornersOrTagsByTheTargetingMode() {
        var group = groupInMode(InteractionModes.targets, targetingOverlay);
        verify(group.chessCornerTargets);
        compare(group.frameView.targetCandidatesList, cornersOfFrame1);
        compare(group.frameView.targetReprojectionList.length, 1);
        compare(group.frameView.controlTargetNames, ["A", "B"]);
        compare(group.frameView.aprilTagModel, null);
        compare(group.gridView.sortMode, 0);

        targetingOverlay.aprilTagMode = true;
        verify(group.aprilTagTargets);
        compare(group.frameView.targetCandidatesList, null);
        compare(group.frameView.aprilTagModel, tagsOfFrame1);
        compare(group.gridView.sortMode, 2);

        // A new fit moves the reprojections.
        targetingOverlay.aprilTagMode = false;
        matchResults.projectedTargetPositionsScaled = [[], [Qt.vector2d(0.1, 0.1), Qt.vector2d(0.2, 0.2)]];
        compare(group.frameView.targetReprojectionList.length, 2);

        group.interactionMode = InteractionModes.annotate;
        compare(group.frameView.targetCandidatesList, null);
        compare(group.frameView.targetReprojectionList, null);
        group.interactionMode = InteractionModes.selectAppendFrame;
        compare(group.gridView.sortMode, 3);
        matchResults.projectedTargetPositionsScaled = [[], [Qt.vector2d(0.5, 0.25)]];
    }

    // --- Targets mode: long press and the two menus

    function test_aLongPressPlacesAChessCornerButNoAprilTag() {
        var group = groupInMode(InteractionModes.targets, targetingOverlay);
        group.pickInKeyFrame(0.25, 0.75, 1);
        compare(callsNamed("addCorner"), [["addCorner", 0.25, 0.75, 1]]);
        targeting.addAnswer = false;
        var failures = createTemporaryObject(spyComponent, testCase, { target: group, signalName: "pickFailed" });
        group.pickInKeyFrame(0.25, 0.75, 1);
        compare(failures.count, 1);
        compare(failures.signalArguments[0][0], "Picking point at this location failed!");

        targetingOverlay.aprilTagMode = true;
        group.pickInKeyFrame(0.25, 0.75, 1);
        compare(callsNamed("addCorner").length, 2, "no corner is added among AprilTags");
        verify(tlog.contains("2D pick on an AprilTag key frame ignored."));
    }
    Component { id: spyComponent; SignalSpy {} }

    function test_aClickOnACornerOpensItsMenuWhichAssociatesOrRemoves() {
        var group = groupInMode(InteractionModes.targets, targetingOverlay);
        var menu = group.chessCornerMenu;
        group.frameView.quinceClick(0.5, 0.5, 1);
        compare(callsNamed("closest"), [["closest", 1, 0.5, 0.5]]);
        verify(menu.menu.visible);
        compare(menu.menu.title, "Checkerboard Target");
        compare(menu.ccIndex, 1);
        // Corner 1 is the user's and has no association.
        verify(!menu.enableRemoveID);
        verify(menu.enableRemoveUserCorner);
        menu.menu.buttonClicked(2, 0, 0);
        compare(callsNamed("deleteCorner"), [["deleteCorner", 1, 1]]);
        verify(!menu.visible);

        targeting.closestCorner = 0;
        group.frameView.quinceClick(0.5, 0.5, 1);
        verify(menu.enableRemoveID);
        verify(!menu.enableRemoveUserCorner);
        menu.menu.buttonClicked(1, 0, 0);
        compare(callsNamed("associate"), [["associate", 1, 0, -1]]);

        // "Set Target Association": "New..." and one button per target.
        group.frameView.quinceClick(0.5, 0.5, 1);
        menu.menu.buttonClicked(0, 0, 0);
        verify(!menu.menu.visible);
        verify(menu.targetList.visible);
        compare(menu.availableTargetsList.length, 2);
        menu.idBtnClicked(1);
        compare(callsNamed("associate")[1], ["associate", 1, 0, 1]);
        menu.newBtnClicked();
        compare(callsNamed("newTargetForCorner"), [["newTargetForCorner", 1, 0]]);

        // No corner near the click: no menu.
        menu.close();
        targeting.closestCorner = -1;
        group.frameView.quinceClick(0.9, 0.9, 1);
        verify(!menu.visible);
    }

    Component {
        id: chessMenuComponent
        Item {
            width: 600
            height: 400
            property alias menu: chessMenu
            EditChessCornerTargetMenu {
                id: chessMenu
                availableTargetsList: [{ targetName: "A", targetIsReal: true }, { targetName: "B", targetIsReal: false }]
            }
        }
    }
    function targetButtons(menu) {
        var found = [];
        var queue = [menu.targetList];
        while (queue.length > 0) {
            var item = queue.shift();
            if (item.objectName === "targetButton" || item.objectName === "newTargetButton")
                found.push(item);
            for (var i = 0; i < item.children.length; ++i)
                queue.push(item.children[i]);
        }
        return found;
    }

    function test_scaleTargetsAreOfferedOnlyWhenAllowed() {
        var holder = createTemporaryObject(chessMenuComponent, testCase);
        var menu = holder.menu;
        var chosen = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "idBtnClicked" });
        menu.showAt(590, 390);
        verify(menu.menu.x + menu.menu.width <= 600, "the menu stays inside the view");
        menu.menu.buttonClicked(0, 0, 0);
        var buttons = targetButtons(menu);
        compare(buttons.length, 3);
        compare(buttons[0].text, "New...");
        compare(buttons[1].text, "A");
        verify(buttons[2].enabled);
        menu.enable_scaleTargets = false;
        verify(buttons[1].enabled, "a surveyed target stays");
        verify(!buttons[2].enabled, "a scale target is refused");
        mouseClick(buttons[1]);
        compare(chosen.count, 1);
        compare(chosen.signalArguments[0][0], 0);
        verify(!menu.visible);
    }

    function test_theAprilTagMenuOffersWhatTheTagsControlTargetAllows() {
        var group = groupInMode(InteractionModes.targets, targetingOverlay);
        targetingOverlay.aprilTagMode = true;
        var menu = group.aprilTagMenu;

        // Tag 9 has no control target of its name: only a new one.
        group.frameView.aprilTagClicked(9, 100, 120);
        verify(menu.visible);
        compare(menu.menu.title, "April Tag");
        compare(menu.menu.buttonEnabledList, [false, false, true]);
        menu.menu.buttonClicked(2, 0, 0);
        compare(callsNamed("newTargetForTag"), [["newTargetForTag", 9]]);

        // Tag 7 has one and takes part: "Disable", then "Set As Main".
        group.frameView.aprilTagClicked(7, 100, 120);
        compare(menu.menu.buttonList[0], "Disable");
        compare(menu.menu.buttonEnabledList, [true, true, false]);
        menu.menu.buttonClicked(0, 0, 0);
        compare(callsNamed("toggle"), [["toggle", 1, 7]]);
        compare(callsNamed("tagFailure").length, 0);
        group.frameView.aprilTagClicked(7, 100, 120);
        menu.menu.buttonClicked(1, 0, 0);
        compare(callsNamed("main"), [["main", 1, 7]]);

        // A refused toggle is told.
        targeting.toggleAnswer = false;
        group.frameView.aprilTagClicked(7, 100, 120);
        menu.menu.buttonClicked(0, 0, 0);
        compare(callsNamed("tagFailure"), [["tagFailure", 7]]);
    }

    function test_aClickOnATagInTheOpenFrameReachesTheTagNotTheImage() {
        addTag(7, 2, true, 0.2);
        var view = createTemporaryObject(imageViewComponent, testCase, { aprilTagModel: tagsOfFrame1 });
        tryVerify(function() { return view.contentWidth > 0; });
        var tagClicks = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "aprilTagClicked" });
        var imageClicks = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "quinceClick" });
        var p = view.viewPointOf(0.25, 0.5);
        mouseClick(view, p.x, p.y);
        compare(tagClicks.count, 1);
        compare(tagClicks.signalArguments[0][0], 7);
        fuzzyCompare(tagClicks.signalArguments[0][1], p.x, 1);
        fuzzyCompare(tagClicks.signalArguments[0][2], p.y, 1);
        compare(imageClicks.count, 0);
        var beside = view.viewPointOf(0.6, 0.5);
        mouseClick(view, beside.x, beside.y);
        compare(imageClicks.count, 1);
    }

    // --- Annotation labels

    function test_annotationLabelsSelectToggleDetailsAndVisibilityAndOpenTheEditor() {
        var group = groupInMode(InteractionModes.annotate, annotationsOverlay);
        var labels = childrenNamed(group.frameView.labelLayer, "keyFrameAnnotationLabel");
        compare(labels.length, 2);
        compare(labels[0].caption, "Valve");
        verify(labels[1].isOccluded);
        verify(labels[1].isCollapsed);

        labels[0].clicked();
        compare(page.selectedSceneAnnotationIndex, 0);
        verify(labels[0].isSelected);
        compare(callsNamed("details").length, 0);
        labels[0].clicked();
        compare(callsNamed("details"), [["details", 0, true]]);
        // A collapsed label is selected, never detailed.
        labels[1].clicked();
        labels[1].clicked();
        compare(callsNamed("details").length, 1);
        labels[1].doubleClicked();
        compare(callsNamed("visibility"), [["visibility", 1, true]]);
        labels[0].pressAndHold();
        compare(page.selectedSceneAnnotationIndex, 0);
        compare(callsNamed("openEditor"), [["openEditor", 0]]);

        // The labels read their records again when the manager says so.
        annotations.records[0].caption = "Gate valve";
        pointsManager.annotationsUpdated(0, 0);
        compare(labels[0].caption, "Gate valve");
    }

    function test_labelsSitOnTheirPointsOfTheImage() {
        var view = createTemporaryObject(imageViewComponent, testCase, { annotationsList: annotationPoints, annotationModel: annotations });
        tryVerify(function() { return view.contentWidth > 0; });
        var label = childrenNamed(view.labelLayer, "keyFrameAnnotationLabel")[0];
        var onScreen = label.mapToItem(view, 0, 0);
        var expected = view.viewPointOf(0.25, 0.5);
        fuzzyCompare(onScreen.x, expected.x, 1);
        fuzzyCompare(onScreen.y, expected.y, 1);
    }

    // --- Measurements

    function test_dragMovesArePickedOnceAfterTenMillisecondsAndTheLastCountsAtRelease() {
        var group = groupInMode(InteractionModes.measure, null);
        group.frameView.measurementDragMoved(1, 0.1, 0.2);
        group.frameView.measurementDragMoved(1, 0.3, 0.4);
        verify(group.measurementDragTimer.running);
        compare(group.measurementDragTimer.interval, 10);
        compare(callsNamed("setMeasurePoint2D").length, 0);
        tryVerify(function() { return callsNamed("setMeasurePoint2D").length === 1; }, 1000);
        compare(callsNamed("setMeasurePoint2D")[0], ["setMeasurePoint2D", false, 1, 0.3, 0.4, 1]);
        var hit = callsNamed("hitTest")[0];
        fuzzyCompare(hit[1].x, 300, 1e-3);
        fuzzyCompare(hit[1].y, 400, 1e-3);
        compare(hit[2], 1);

        // Released before its pick: the final position is still picked, then
        // the drag ends and the measurement type is asked.
        group.frameView.measurementDragMoved(1, 0.5, 0.6);
        group.frameView.measurementDragFinished(1);
        verify(!group.measurementDragTimer.running);
        var picks = callsNamed("setMeasurePoint2D");
        compare(picks.length, 2);
        compare(picks[1], ["setMeasurePoint2D", false, 1, 0.5, 0.6, 1]);
        var tail = calls.slice(calls.length - 2);
        compare(tail, [["dragStopped"], ["chooser"]]);
    }

    function test_theMagnifierHelpsOnlyLongPressesThatPlaceSomething() {
        var group = groupInMode(InteractionModes.measure, null);
        verify(group.frameView.magnifyLongPress);
        viewItem.measuring = false;
        verify(!group.frameView.magnifyLongPress);
        viewItem.measuring = true;
        group.interactionMode = InteractionModes.basic;
        verify(!group.frameView.magnifyLongPress);
        group.interactionMode = InteractionModes.targets;
        page.modeOverlay.item = targetingOverlay;
        verify(group.frameView.magnifyLongPress, "placing chess corners");
        targetingOverlay.aprilTagMode = true;
        verify(!group.frameView.magnifyLongPress, "AprilTags are not placed");
    }

    function test_longPressMovesPlaceTheNewPointDirectly() {
        var group = groupInMode(InteractionModes.measure, null);
        measurements.selectedNumberOfPoints = 1;
        group.frameView.interactionRePosition(0.25, 0.5);
        compare(callsNamed("setMeasurePoint2D"), [["setMeasurePoint2D", true, 1, 0.25, 0.5, 1]]);
        // A complete measurement is not moved by a long press.
        measurements.selectedNumberOfPoints = 2;
        group.frameView.interactionRePosition(0.25, 0.5);
        compare(callsNamed("setMeasurePoint2D").length, 1);
    }

    function test_anEndPointIsDraggedWithTheMouseAndAClickIsNoDrag() {
        var view = createTemporaryObject(imageViewComponent, testCase, { measurePointList: measurePoints });
        tryVerify(function() { return view.contentWidth > 0; });
        var moved = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "measurementDragMoved" });
        var finished = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "measurementDragFinished" });
        var start = view.viewPointOf(0.5, 0.5);
        mouseClick(view, start.x, start.y);
        compare(finished.count, 0);

        mousePress(view, start.x, start.y);
        mouseMove(view, start.x + 20, start.y + 10, -1, Qt.LeftButton);
        verify(view.measurementDragActive);
        mouseMove(view, start.x + 40, start.y + 20, -1, Qt.LeftButton);
        mouseRelease(view, start.x + 40, start.y + 20);
        verify(!view.measurementDragActive);
        verify(moved.count >= 2);
        var last = moved.signalArguments[moved.count - 1];
        compare(last[0], 1);
        var expected = view.viewPointOf(0, 0);
        fuzzyCompare(last[1], (start.x + 40 - expected.x) / view.contentWidth, 0.01);
        compare(finished.count, 1);
    }

    function test_linesShowTheirLengthInTheDisplayUnit() {
        var lines = createTemporaryObject(linesComponent, testCase);
        var overlay = createTemporaryObject(overlayComponent, testCase, { measureLineList: lines, showLineLengths: true });
        var bar = null;
        for (var i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].lengthLabel !== undefined)
                bar = overlay.children[i];
        verify(bar.lengthLabel.visible);
        compare(bar.lengthLabel.text, "123.5 cm");
    }
    Component {
        id: linesComponent
        ListModel {
            ListElement { Coordinate_X: 0.0; Coordinate_Y: 0.0; Coordinate_X2: 0.5; Coordinate_Y2: 0.5; LineLength: 1234.5;
                          IsOccluded: false; IsSelected: true; IsVisible: true; ShowAuxPoint: false; LineID: 0 }
        }
    }

    // --- Appending a scan

    function test_choosingAKeyFrameToAppendToStartsTheScanAfterTheGate() {
        var group = groupInMode(InteractionModes.selectAppendFrame, null);
        group.frameView.frameIndex = -1;
        var opened = createTemporaryObject(spyComponent, testCase, { target: group.gridView, signalName: "frameSelected" });
        group.gridView.cellClicked(2, 2, null);
        compare(opened.count, 0, "the click appends instead of opening the frame");
        verify(viewItem.isGoingToAppend);
        compare(dialogHandler.gateShown, 1);
        dialogHandler.callbackOnCompletedDialog(true);
        compare(mainData.startedScans, ["/scans/room.hv|2|0"]);

        // Declined: the scan is not kept for an append.
        group.gridView.cellClicked(1, 1, null);
        dialogHandler.callbackOnCompletedDialog(false);
        verify(!viewItem.isGoingToAppend);
        compare(mainData.startedScans.length, 1);
        compare(group.appendText("/a.hv", 4, true), "/a.hv|4|1");
    }

    function test_theWizardSendingThePageToTheGridClosesTheFrame() {
        var group = groupInMode(InteractionModes.targets, targetingOverlay);
        page.sensorFrameIndex = 1;
        page.sensorFrameIndex = -1;
        compare(group.frameView.frameIndex, -1);
        verify(group.gridView.visible);
    }

    // --- Tracked AprilTags over the 3D view

    ListModel { id: trackedTags }
    QtObject {
        id: viewWithMatrix
        // Scene millimetres to pixels, the camera looking along +z.
        property matrix4x4 sceneViewMatrix: Qt.matrix4x4(1, 0, 0, 400, 0, 1, 0, 300, 0, 0, 1, 0, 0, 0, 1, 0)
    }
    Component { id: repeaterComponent; AprilTagsRepeater { width: 800; height: 600 } }

    function test_trackedTagsAreNamedAtTheirProjectionWhenEstimatedAndInFront() {
        trackedTags.clear();
        trackedTags.append({ tagID: 3, position: Qt.vector3d(200, 100, 2), estimateGood: true });
        trackedTags.append({ tagID: 4, position: Qt.vector3d(200, 100, -2), estimateGood: true });
        trackedTags.append({ tagID: 5, position: Qt.vector3d(200, 100, 2), estimateGood: false });
        var labels = createTemporaryObject(repeaterComponent, testCase, { model: trackedTags, sceneViewItem: viewWithMatrix });
        var shown = childrenNamed(labels, "aprilTagLabel");
        compare(shown.length, 3);
        verify(shown[0].visible);
        compare(shown[0].text, "3");
        // (x + 400, y + 300) over the depth 2.
        fuzzyCompare(shown[0].x + shown[0].width / 2, 300, 0.01);
        fuzzyCompare(shown[0].y + shown[0].height / 2, 200, 0.01);
        verify(Qt.colorEqual(shown[0].color, "#fffcffbd"));
        verify(!shown[1].visible, "behind the camera");
        verify(!shown[2].visible, "no good estimate");
    }
}
