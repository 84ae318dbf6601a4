import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"

// The coordinate-system views over the real editor item, bound to a scene of
// its own, and a stand-in of the scene view.
TestCase {
    id: testCase
    name: "CoordViews"
    when: windowShown
    width: 1000
    height: 1100
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }
    QtObject {
        id: mainData
        property var globalSettings: QtObject { property int unitChoiceIndex: 0 }
        property var unitOptions: QtObject {
            function getUnitScale(index) { return [1, 1000][index]; }
            function getStringList() { return ["Millimeters", "Meters"]; }
        }
        readonly property real selectedUnitScale: unitOptions.getUnitScale(globalSettings.unitChoiceIndex)
        readonly property int selectedUnitNumberOfDecimals: Math.round(Math.log(selectedUnitScale) / Math.LN10)
        readonly property string selectedUnitShortName: ["mm", "m"][globalSettings.unitChoiceIndex]
        readonly property string selectedUnitLongName: ["Millimeters", "Meters"][globalSettings.unitChoiceIndex]
        property var hvFeatureCollectionItemObject: null
    }
    QtObject {
        id: ga
        property var events: []
        function click(category, action, label) { events.push([category, action, label].join("/")); }
    }
    // The scene view as these views read it.
    QtObject {
        id: view
        property int activeCoordSystem: 0
        property bool hasPrincipalPlaneAnalysis: false
        property bool hasDesignCoordinates: false
        property int analyses: 0
        property var constraintsVisible: []
        property real drawAxisLength: 500
        property matrix4x4 sceneViewMatrix: Qt.matrix4x4()
        property matrix4x4 systemMatrix: Qt.matrix4x4(0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 1)
        property int measureModeState: 0
        property bool measuring: false
        function doPrincipalPlaneAnalysis() { ++analyses; }
        function setUserCoordinateSystemConstraintsVisible(shown) { constraintsVisible.push(shown); }
        function getCoordSystemMatrix(code) { return systemMatrix; }
    }
    QtObject {
        id: annotations
        property var calls: []
        function deleteCoordAnnotation() { calls.push("delete"); }
        function updateCoordinateOriginAnnotation(caption, point, frame, latitude, longitude, height, epsg) {
            calls.push([caption, latitude, longitude, epsg].join("/"));
        }
    }

    Component {
        id: overlayComponent
        View3DCoordinatesOverlay { width: 1000; height: 1100; loadedView: view; sceneAnnotationModel: annotations }
    }
    Component {
        id: labelsComponent
        AxisLabels { width: 1000; height: 1000; loadedView: view }
    }
    Component {
        id: timerComponent
        HvTimerWidget { width: 100; height: 100; loadedView: view }
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name);
        return null;
    }

    function compareVector(actual, expected) {
        fuzzyCompare(actual.x, expected.x, 1e-3);
        fuzzyCompare(actual.y, expected.y, 1e-3);
        fuzzyCompare(actual.z, expected.z, 1e-3);
    }

    function init() {
        view.activeCoordSystem = 0;
        view.hasPrincipalPlaneAnalysis = false;
        view.analyses = 0;
        view.constraintsVisible = [];
        view.measureModeState = 0;
        annotations.calls = [];
        ga.events = [];
    }

    // The overlay over a fresh editor item, its edit bar shown.
    function editing() {
        var editor = coordScenes.editorWithScene(testCase);
        var overlay = createTemporaryObject(overlayComponent, testCase, { editorItem: editor });
        overlay.defineUserCoordSys = true;
        return { editor: editor, overlay: overlay, bar: overlay.editBar };
    }

    function test_primaryPlaneButtonTogglesThePendingPick() {
        var t = editing();
        var primary = findByName(t.bar, "primaryPlaneButton");
        var secondary = findByName(t.bar, "secondaryPlaneButton");
        var guidance = createTemporaryObject(signalSpyComponent, testCase, { target: t.bar, signalName: "updateGuidance" });
        primary.click();
        compare(t.editor.planeConstraintDepthPatchMode, 3, "Z is the preselected primary axis");
        verify(primary.checked);
        primary.click();
        compare(t.editor.planeConstraintDepthPatchMode, 0);
        compare(guidance.count, 2);
        verify(!secondary.enabled, "no secondary without a primary plane");

        verify(coordScenes.constrain(t.editor, 0, 0, 1, 2, true));
        verify(secondary.enabled);
        primary.click();
        compare(t.editor.planeConstraintDepthPatchMode, 3);
        // Re-armed over an existing plane, the button is filled with the
        // accent colour: its label must not be drawn in that same colour.
        verify(primary.checked);
        verify(!Qt.colorEqual(primary.label.color, primary.color),
               "the re-armed Primary button hides its label: " + primary.label.color + " on " + primary.color);
        secondary.click();
        compare(t.editor.planeConstraintDepthPatchMode, 4, "the pending pick moves to the secondary plane on X");
        verify(secondary.checked && !primary.checked);
        secondary.click();
        compare(t.editor.planeConstraintDepthPatchMode, 0);
    }

    function test_aPrimaryAxisOverTheSecondaryMovesTheSecondary_data() {
        return [
            { tag: "secondary named by the editor", constrained: true, secondary: 0 },
            { tag: "no secondary constraint", constrained: false, secondary: 2 },
        ];
    }
    function test_aPrimaryAxisOverTheSecondaryMovesTheSecondary(data) {
        var t = editing();
        if (data.constrained) {
            verify(coordScenes.constrain(t.editor, 1, 0, 0, 0, true));
            verify(coordScenes.constrain(t.editor, 0, 1, 0, 1, false));
            compare(t.bar.primaryAxis, 0, "the bar follows the editor's axes");
        } else {
            findByName(t.bar, "secondaryAxisBox").activated(1);
        }
        compare(t.bar.secondaryAxis, 1);
        findByName(t.bar, "primaryAxisBox").activated(1);
        compare(t.bar.primaryAxis, 1);
        compare(t.bar.secondaryAxis, data.secondary);
        compare(findByName(t.bar, "secondaryAxisBox").currentIndex, data.secondary);
        if (data.constrained)
            compare(t.editor.userCoordEditorState & 0x77, 2 + 16, "primary on Y, secondary on X");
    }

    function test_originButtonsFollowTheTranslationConstraint() {
        var t = editing();
        var pick = findByName(t.bar, "pickOriginButton");
        var reset = findByName(t.bar, "resetOriginButton");
        verify(pick.visible && !reset.visible);
        pick.click();
        verify(t.editor.isPickingOrigin);
        verify(pick.checked);
        t.editor.clickedPointInScene = Qt.vector3d(100, 200, 300);
        t.editor.setOriginToPickedPoint();
        verify(!pick.visible && reset.visible);
        t.editor.isUserCoordLatLong = true;
        reset.click();
        verify(pick.visible && !reset.visible);
        verify(!t.editor.isUserCoordLatLong);
        verify(!t.editor.isPickingOrigin);
    }

    function test_aPickedPointBecomesTheOriginOnlyWhilePickingTheOrigin() {
        var t = editing();
        tlog.clear();
        t.editor.isPickingCoord = true;
        verify(coordScenes.pick(t.editor, 1, 2, 3, 4));
        verify(!findByName(t.bar, "resetOriginButton").visible, "a coordinate pick sets no origin");
        findByName(t.bar, "pickOriginButton").click();
        verify(coordScenes.pick(t.editor, 10, 20, 30, 7));
        verify(findByName(t.bar, "resetOriginButton").visible);
        verify(!t.editor.isPickingOrigin);
        compare(t.editor.lastOriginPointQuinceIndex, 7);
        compareVector(t.editor.originOffsetGlobal, Qt.vector3d(10, 20, 30));
        verify(tlog.contains("onPickingOriginCompleted"));
    }

    function test_assignedCoordinatesReachTheEditorAndTheControlPointLine() {
        var t = editing();
        findByName(t.bar, "assignCoordinateButton").click();
        var dialog = t.overlay.coordDialog;
        tryVerify(function() { return dialog.popup.visible; });
        findByName(dialog.popup, "xField").text = "1000";
        findByName(dialog.popup, "yField").text = "-2000";
        findByName(dialog.popup, "zField").text = "30";
        dialog.clickPosButton();
        compareVector(t.editor.originOffsetLocal, Qt.vector3d(1000, -2000, 30));
        verify(findByName(t.bar, "controlPointColumn").visible);
        compare(findByName(t.bar, "controlPointText").text, "[1000, -2000, 30] mm");
        verify(!findByName(t.bar, "statePlaneColumn").visible);
    }

    // An anchoring without a code reads as NAD83: a point in Hawaii finds its
    // state-plane zone, a point in Paris finds none and keeps the anchoring.
    function test_editedAnchoringWithoutCodeIsNad83_data() {
        return [
            { tag: "Hawaii", latitude: 19.5, longitude: -155.5, zone: true },
            { tag: "Paris", latitude: 48.85, longitude: 2.35, zone: false },
        ];
    }
    function test_editedAnchoringWithoutCodeIsNad83(data) {
        var t = editing();
        t.editor.userCoordLatitude = data.latitude;
        t.editor.userCoordLongitude = data.longitude;
        t.editor.userCoordHeight = 12000;
        t.editor.userCoordEPSG = -1;
        t.editor.isUserCoordLatLong = true;
        t.overlay.openLatLongDialog(true);
        var dialog = t.overlay.latLongDialog;
        tryVerify(function() { return dialog.popup.visible; });
        compare(findByName(dialog.popup, "referenceBox").currentText, "NAD83");
        dialog.clickPosButton();
        verify(t.editor.isUserCoordLatLong, "an edited anchoring stays");
        compare(t.editor.statePlane.containStatePlane, data.zone);
        compare(findByName(t.bar, "statePlaneColumn").visible, data.zone);
        if (data.zone) {
            verify(findByName(t.bar, "statePlaneZoneText").text.indexOf("Hawaii") >= 0,
                   findByName(t.bar, "statePlaneZoneText").text);
            compare(t.editor.originOffsetLocal.z, 12000);
            compare(t.editor.userCoordEPSG, 4269);
        } else {
            var error = findByName(dialog.popup, "latLongErrorDialog");
            tryVerify(function() { return error.popup.visible; });
            compare(error.contentText, "Failed to find a proper EPSG code from specified lat/long.");
            compareVector(t.editor.originOffsetLocal, Qt.vector3d(0, 0, 0));
        }
    }

    function test_confirmUsesTheUserSystemAndKeepsTheAnnotationInStep() {
        var t = editing();
        findByName(t.bar, "confirmButton").click();
        compare(annotations.calls, ["delete"]);
        compare(view.activeCoordSystem, 3);
        verify(!t.overlay.defineUserCoordSys);
        verify(ga.events.indexOf("Set_CS/Handedness/XYZ") >= 0);
        verify(ga.events.indexOf("Set_CS/IsLatLong/No") >= 0);
        compare(view.constraintsVisible.slice(-2), [true, false]);

        t.overlay.defineUserCoordSys = true;
        t.editor.userCoordLatitude = 19.5;
        t.editor.userCoordLongitude = -155.5;
        t.editor.userCoordEPSG = 4269;
        t.editor.isUserCoordLatLong = true;
        findByName(t.bar, "confirmButton").click();
        compare(annotations.calls[1], "Coordinates Lat/Long/19.5/-155.5/4269");
    }

    function test_handednessButtonsFlipTheSystemAndFollowIt() {
        var t = editing();
        var nez = findByName(t.bar, "nezButton");
        var xyz = findByName(t.bar, "xyzButton");
        mouseClick(nez);
        verify(!t.editor.userCoordSysHandedness);
        verify(nez.checked && !xyz.checked);
        compare(findByName(t.bar, "primaryAxisBox").model, ["N", "E", "Z"]);
        t.editor.resetUserCoordSys();
        verify(xyz.checked && !nez.checked, "a reset elsewhere shows X Y Z again");
    }

    function test_systemChooser() {
        var editor = coordScenes.editorWithScene(testCase);
        var overlay = createTemporaryObject(overlayComponent, testCase, { editorItem: editor });
        var chooser = overlay.systemChooser;
        verify(chooser.visible);
        verify(findByName(chooser, "rawButton").checked);
        verify(!findByName(chooser, "userButton").enabled, "no user system yet");
        verify(!findByName(chooser, "autoButton").enabled);
        findByName(chooser, "detectButton").click();
        compare(view.analyses, 1);
        view.hasPrincipalPlaneAnalysis = true;
        verify(!findByName(chooser, "detectButton").visible);
        mouseClick(findByName(chooser, "autoButton"));
        compare(view.activeCoordSystem, 5);
        findByName(chooser, "setUserSystemButton").click();
        verify(overlay.defineUserCoordSys);
        verify(!chooser.visible);
        verify(ga.events.indexOf("CoordAndUnitSettings/Set UserCoordSystem/") >= 0, ga.events);
    }

    // The scene view's matrix maps scene points to view pixels times w, with
    // the depth in front of the camera as z. A pinhole camera (focal length
    // 500, centre (500, 500)) one unit behind the origin:
    function pinholeMatrix(shift) {
        return Qt.matrix4x4(500, 0, 500, 500 * shift, 0, 500, 500, 500 * shift, 0, 0, 1, shift, 0, 0, 1, shift);
    }

    function test_axisLabelsStandAtTheProjectedEnds() {
        var editor = coordScenes.editorWithScene(testCase);
        view.sceneViewMatrix = pinholeMatrix(1);
        var labels = createTemporaryObject(labelsComponent, testCase, { editorItem: editor });
        var x = findByName(labels, "axisLabel0");
        var y = findByName(labels, "axisLabel1");
        var z = findByName(labels, "axisLabel2");
        // Axis length 500 through a scale of 1/1000: the ends at 0.5.
        fuzzyCompare(x.x + x.width / 2, 750, 0.5);
        fuzzyCompare(x.y + x.height / 2, 500, 0.5);
        fuzzyCompare(y.x + y.width / 2, 500, 0.5);
        fuzzyCompare(y.y + y.height / 2, 750, 0.5);
        fuzzyCompare(z.x + z.width / 2, 500, 0.5);
        verify(x.visible);
        compare(x.text, "X");
        editor.flipHandednessOfUserCoordSys();
        compare(x.text, "X", "the view shows the raw system");
        labels.defineUserCoordSys = true;
        compare(x.text, "N");
        view.sceneViewMatrix = pinholeMatrix(-1);
        verify(!x.visible, "behind the camera");
        // Orthographic: w stays 1 behind the camera; the depth decides.
        view.sceneViewMatrix = Qt.matrix4x4(500, 0, 0, 500, 0, 500, 0, 500, 0, 0, 1, 1, 0, 0, 0, 1);
        verify(x.visible);
        fuzzyCompare(x.x + x.width / 2, 750, 0.5);
        view.sceneViewMatrix = Qt.matrix4x4(500, 0, 0, 500, 0, 500, 0, 500, 0, 0, 1, -1, 0, 0, 0, 1);
        verify(!x.visible, "behind the orthographic camera");
        view.sceneViewMatrix = Qt.matrix4x4();
    }

    function test_holdTimerShowsOnlyWhenAHoldCanAct() {
        var editor = coordScenes.editorWithScene(testCase);
        var timer = createTemporaryObject(timerComponent, testCase, { editorItem: editor });
        editor.onSubTimerTick(0, 400, HvFeatureCollectionItem.TIMERSTATE_STARTED);
        verify(Qt.colorEqual(timer.arcColor, "#AAFFFFAA"));
        editor.onSubTimerTick(200, 400, HvFeatureCollectionItem.TIMERSTATE_RUNNING);
        verify(!timer.visible, "nothing waits for a hold");
        editor.isPickingOrigin = true;
        verify(timer.visible);
        compare(timer.completeRatio, 0.5);
        view.measureModeState = 2;
        verify(!timer.visible, "a finished measurement is shown");
        view.measureModeState = 0;
        editor.onSubTimerTick(0, 400, HvFeatureCollectionItem.TIMERSTATE_FINISHED);
        verify(timer.timerDisplayWidgetAnimationRunning, "the hold ends with a flash");
        tryVerify(function() { return !timer.visible; }, 2000);
    }

    // A hold under which no plane was found says so over the scene until
    // the pick ends or another is chosen; the pending pick stays.
    function test_aPlanePickThatFoundNoPlaneSaysSo() {
        var t = editing();
        var message = findByName(t.overlay, "planePickMissedMessage");
        verify(message !== null);
        findByName(t.bar, "primaryPlaneButton").click();
        verify(!message.visible);
        t.editor.planeConstraintNotFound();
        verify(message.visible, "the failed pick is not shown");
        compare(t.editor.planeConstraintDepthPatchMode, 3);
        verify(message.children[0].text.indexOf("No plane was found where you held") === 0, message.children[0].text);
        findByName(t.bar, "primaryPlaneButton").click();
        verify(!message.visible, "the message outlives the pick");
        findByName(t.bar, "primaryPlaneButton").click();
        t.editor.planeConstraintNotFound();
        verify(message.visible);
        t.overlay.defineUserCoordSys = false;
        verify(!message.visible, "the message outlives the edit bar");
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
