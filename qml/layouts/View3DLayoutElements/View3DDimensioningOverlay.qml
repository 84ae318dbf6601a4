import QtQuick 2.9
import Halvane 1.0
import "../../styles"
import "../../components"
import "modes"

// Dimensioning a box standing on the floor: a press and hold on the floor
// finds it (the view then looks down on it), a rectangle drawn around the
// object selects it, "Fit Bounding Box" fits the box, whose length, width,
// height and volume are labelled at its edges. `view3d` is the 3D page.
Item {
    id: root
    objectName: "dimensioningOverlay"

    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property var editorItem: mainData ? mainData.hvFeatureCollectionItemObject : null
    readonly property var boxModel: boxModelObject.object
    readonly property bool floorKnown: boxModel !== null && boxModel.isValidForSelection
    readonly property bool hasResult: boxModel !== null && boxModel.hasResult
    readonly property bool waitingForFloor: !floorKnown && !hasResult
    readonly property bool selecting: floorKnown && !hasResult
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    // The rectangle in view pixels; empty until the user draws one.
    property rect selection: Qt.rect(0, 0, 0, 0)
    readonly property bool hasSelection: selection.width > 2 && selection.height > 2
    // The last rectangle gave no box; cleared by the next one.
    property bool fitFailed: false
    readonly property alias selectionArea: selectionArea
    readonly property alias fitButton: fitButton
    readonly property alias hint: hint

    // The tool bar's choices: expected accuracy (mm), filter strength,
    // whether the box may turn about the floor's normal.
    property real expectedAccuracy: 25
    property real filterStrength: 0.85
    property bool improveUserRotation: true

    anchors.fill: parent

    function lengthText(millimetres) {
        return (millimetres / unitScale).toFixed(unitDecimals) + " " + unitShortName;
    }
    function volumeText(cubicMillimetres) {
        var scale = unitScale * unitScale * unitScale;
        return (cubicMillimetres / scale).toFixed(Math.max(unitDecimals, 2)) + " " + unitShortName + "\u00B3";
    }
    function sendParameters() {
        if (sceneView)
            sceneView.dimensioningSetParameters(expectedAccuracy, filterStrength, improveUserRotation);
    }
    // Back to the floor pick: the engine forgets floor and box.
    function reset() {
        selection = Qt.rect(0, 0, 0, 0);
        fitFailed = false;
        if (sceneView)
            sceneView.dimensioningReset();
        if (boxModel)
            boxModel.invalidate();
    }
    function fitBox() {
        if (!sceneView || !hasSelection)
            return;
        sceneView.dimensioningCreatePlaneFrustumSelection(Qt.vector2d(selection.x, selection.y),
                                                          Qt.vector2d(selection.x + selection.width, selection.y + selection.height));
        selection = Qt.rect(0, 0, 0, 0);
    }
    function midpoint(a, b) { return Qt.point((a.x + b.x) / 2, (a.y + b.y) / 2); }
    // Where a label of that size goes for the edge from the box's nearest
    // corner to `end`: its midpoint, unless the edge is seen nearly end on
    // (from straight above, the height's edge is a point), where the label
    // would cover the others: then beside the corner, away from the box.
    function labelPlace(corner, end, width, height) {
        var mid = midpoint(corner, end);
        var along = Math.sqrt((end.x - corner.x) * (end.x - corner.x) + (end.y - corner.y) * (end.y - corner.y));
        if (along > height || !boxModel)
            return mid;
        var face = midpoint(boxModel.closest_length_pix, boxModel.closest_width_pix);
        var dx = corner.x - face.x, dy = corner.y - face.y;
        var norm = Math.sqrt(dx * dx + dy * dy);
        if (norm < 1)
            return Qt.point(corner.x, corner.y + height);
        var reach = Math.sqrt(width * width + height * height) / 2 + 4;
        return Qt.point(corner.x + dx / norm * reach, corner.y + dy / norm * reach);
    }

    NativeObject {
        id: boxModelObject
        typeName: "DimensionBoxModel"
        initialProperties: ({ "sceneVI": root.sceneView })
    }
    // The floor is picked by a press and hold while neither floor nor box
    // is known.
    Binding {
        target: root.editorItem
        property: "pickFloorMode"
        value: root.waitingForFloor
        when: root.editorItem !== null
    }
    Connections {
        target: root.sceneView
        ignoreUnknownSignals: true
        function onDimensioningSelectionFailed() { root.fitFailed = true; }
    }
    Component.onCompleted: {
        reset();
        sendParameters();
    }
    Component.onDestruction: {
        if (editorItem)
            editorItem.pickFloorMode = false;
        if (sceneView)
            sceneView.dimensioningReset();
    }

    Rectangle {
        id: hintBar
        objectName: "dimensioningHint"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: hint.height + 2 * styles.iconSpacing
        color: styles.translucentBlack
        visible: hint.text !== ""
        StyledText {
            id: hint
            anchors.centerIn: parent
            width: parent.width - 2 * styles.iconSpacing
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: root.waitingForFloor ? qsTr("Press and hold on the floor next to the object to pick the floor.")
                  : root.selecting && root.fitFailed
                    ? qsTr("No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press \"Fit Bounding Box\".")
                  : root.selecting ? qsTr("Draw a rectangle around the object, then press \"Fit Bounding Box\".")
                  : ""
        }
    }

    // The selection rectangle: drawn with the mouse while the floor is known.
    MouseArea {
        id: selectionArea
        objectName: "dimensioningSelectionArea"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: hintBar.top }
        enabled: root.selecting
        visible: enabled
        property point from: Qt.point(0, 0)
        onPressed: {
            from = Qt.point(mouse.x, mouse.y);
            root.selection = Qt.rect(mouse.x, mouse.y, 0, 0);
            root.fitFailed = false;
        }
        onPositionChanged: {
            root.selection = Qt.rect(Math.min(from.x, mouse.x), Math.min(from.y, mouse.y),
                                     Math.abs(mouse.x - from.x), Math.abs(mouse.y - from.y));
        }
    }
    Rectangle {
        objectName: "dimensioningSelection"
        visible: root.selecting && root.hasSelection
        x: root.selection.x
        y: root.selection.y
        width: root.selection.width
        height: root.selection.height
        color: styles.accentColor_O33
        border.color: styles.accentColor
        border.width: 2
    }

    Row {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: hintBar.visible ? hintBar.top : parent.bottom; margins: styles.iconSpacing }
        spacing: styles.iconSpacing
        QQC2Button {
            id: fitButton
            objectName: "fitBoundingBoxButton"
            visible: root.selecting
            active: root.hasSelection
            text: qsTr("Fit Bounding Box")
            onClicked: root.fitBox()
        }
        QQC2Button {
            objectName: "dimensioningResetButton"
            visible: !root.waitingForFloor
            text: qsTr("Reset")
            onClicked: root.reset()
        }
    }

    // The box's dimensions at the midpoints of the three edges that meet at
    // the corner nearest the viewer, and its volume.
    Item {
        id: labels
        objectName: "dimensionLabels"
        anchors.fill: parent
        visible: root.hasResult && root.boxModel !== null
        readonly property var closest: root.boxModel ? root.boxModel.closest_pix : Qt.vector3d(0, 0, 0)
        Repeater {
            model: [
                { name: "dimX", corner: "closest_length_pix", value: "dimX" },
                { name: "dimY", corner: "closest_width_pix", value: "dimY" },
                { name: "dimZ", corner: "closest_height_pix", value: "dimZ" }
            ]
            StyledText {
                objectName: modelData.name + "Label"
                readonly property var at: root.boxModel
                    ? root.labelPlace(labels.closest, root.boxModel[modelData.corner], width, height)
                    : Qt.point(0, 0)
                x: at.x - width / 2
                y: at.y - height / 2
                text: root.boxModel ? root.lengthText(root.boxModel[modelData.value]) : ""
                style: Text.Outline
                styleColor: "black"
            }
        }
        StyledText {
            objectName: "volumeLabel"
            anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; margins: styles.iconSpacing }
            text: root.boxModel ? qsTr("Volume: %1").arg(root.volumeText(root.boxModel.volume)) : ""
            style: Text.Outline
            styleColor: "black"
        }
    }
}
