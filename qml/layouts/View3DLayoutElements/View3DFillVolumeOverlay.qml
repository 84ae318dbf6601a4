import QtQuick 2.9
import Halvane 1.0
import "../../styles"
import "../../components"
import "modes"
import "../../components/ScenePixel.js" as ScenePixel

// The fill volume: a press and hold on the floor finds it and the view looks
// down on it; presses and holds then outline the region, a click on the
// start point closes the outline and measures how much it takes to fill
// the region up to the plane through the outline, which can then be raised,
// lowered and tilted. Corners are dragged to move them; an outline that
// would cross itself is refused. `view3d` is the 3D page.
Item {
    id: root
    objectName: "fillVolumeOverlay"

    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property var editorItem: mainData ? mainData.hvFeatureCollectionItemObject : null
    readonly property var polygon: polygonObject.object
    readonly property var floorModel: floorObject.object
    readonly property bool floorKnown: floorModel !== null && floorModel.isValidForSelection
    readonly property bool completed: polygon !== null && polygon.completed
    readonly property bool outlining: floorKnown && !completed
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    readonly property real volumeMm3: sceneView && completed ? sceneView.fillVolumeMm3 : 0
    readonly property real areaMm2: sceneView && completed ? sceneView.fillVolumeTopAreaMm2 : 0
    // The plane's offset along its normal, millimetres.
    property real planeHeight: 0
    // The plane's tilt about its own x and y axes, degrees.
    property real planeTiltX: 0
    property real planeTiltY: 0
    // Whether the view flew down onto the floor and has a view to return to.
    property bool flewToFloor: false
    readonly property alias outline: outline
    readonly property alias resultPanel: resultPanel

    anchors.fill: parent

    function volumeText(cubicMillimetres) {
        return (cubicMillimetres / (unitScale * unitScale * unitScale)).toFixed(Math.max(unitDecimals, 3)) + " " + unitShortName + "\u00B3";
    }
    function areaText(squareMillimetres) {
        return (squareMillimetres / (unitScale * unitScale)).toFixed(Math.max(unitDecimals, 2)) + " " + unitShortName + "\u00B2";
    }
    function lengthText(millimetres) {
        return (millimetres / unitScale).toFixed(unitDecimals) + " " + unitShortName;
    }
    function projected(p) {
        return ScenePixel.project(sceneView ? sceneView.sceneViewMatrix : null, p);
    }
    // Closing the outline measures it in the top view; the view then flies
    // to look at the region from where the user stood.
    function closeOutline() {
        if (!polygon || !polygon.canBeCompleted)
            return;
        polygon.setIsCompleted(true);
        sceneView.isPickingFillVolumePoint = false;
        polygon.findPlaneAndTriangulate();
        planeHeight = 0;
        planeTiltX = 0;
        planeTiltY = 0;
        sceneView.lockViewAxis = false;
        sceneView.flyToCameraViewFillVolume();
    }
    function changeHeight(stepMm) {
        planeHeight += stepMm;
        polygon.changePlaneHeight(planeHeight);
    }
    function changeTilt(stepXDegrees, stepYDegrees) {
        planeTiltX += stepXDegrees;
        planeTiltY += stepYDegrees;
        polygon.changePlaneRotation(planeTiltX, planeTiltY);
    }
    function angleText(degrees) {
        return degrees.toFixed(0) + "\u00B0";
    }
    // Back to outlining in the top view: the measurement is dropped, the
    // outline kept.
    function editOutline() {
        sceneView.clearFillVolumeData();
        polygon.setIsCompleted(false);
        sceneView.flyToDimensioningFloorBirdsEyeView(false);
        sceneView.isPickingFillVolumePoint = true;
    }
    // A new outline from the floor pick on.
    function reset() {
        if (sceneView) {
            sceneView.isPickingFillVolumePoint = false;
            sceneView.clearFillVolumeData();
            if (flewToFloor)
                sceneView.flyToCameraViewBeforeFillVolume();
            sceneView.dimensioningReset();
        }
        flewToFloor = false;
        planeHeight = 0;
        planeTiltX = 0;
        planeTiltY = 0;
        if (polygon) {
            polygon.clearPoints();
            polygon.setAboutToBeCompleted(false);
        }
        if (floorModel)
            floorModel.invalidate();
    }

    NativeObject {
        id: polygonObject
        typeName: "FillVolumePolygonModel"
        initialProperties: ({ "sceneVI": root.sceneView })
    }
    NativeObject {
        id: floorObject
        typeName: "DimensionBoxModel"
        initialProperties: ({ "sceneVI": root.sceneView })
    }
    Binding {
        target: root.editorItem
        property: "pickFloorMode"
        value: !root.floorKnown
        when: root.editorItem !== null
    }
    // Once the floor is known the view flies down onto it and presses and
    // holds place outline points.
    onFloorKnownChanged: {
        if (!floorKnown || !sceneView)
            return;
        flewToFloor = true;
        if (!completed)
            sceneView.isPickingFillVolumePoint = true;
    }
    Component.onCompleted: {
        if (sceneView) {
            sceneView.clearFillVolumeData();
            sceneView.dimensioningReset();
        }
    }
    Component.onDestruction: {
        if (editorItem)
            editorItem.pickFloorMode = false;
        if (!sceneView)
            return;
        sceneView.isPickingFillVolumePoint = false;
        sceneView.clearFillVolumeData();
        if (flewToFloor)
            sceneView.flyToCameraViewBeforeFillVolume();
        sceneView.dimensioningReset();
    }

    // The outline: a segment from each point's predecessor, a handle on each
    // point. The start point closes an outline of three or more points.
    Item {
        id: outline
        objectName: "fillVolumeOutline"
        anchors.fill: parent
        visible: root.view3d !== null && root.view3d.viewMode === ViewModes.basic
        Repeater {
            model: root.polygon
            Item {
                id: corner
                objectName: "fillVolumePoint" + index
                readonly property vector3d at: root.sceneView && root.sceneView.sceneViewMatrix ? root.projected(model.currentPoint) : Qt.vector3d(0, 0, -1)
                readonly property vector3d from: root.sceneView && root.sceneView.sceneViewMatrix ? root.projected(model.previousPoint) : Qt.vector3d(0, 0, -1)
                readonly property bool startCanClose: model.isStartPoint && root.polygon.canBeCompleted
                anchors.fill: parent
                Rectangle {
                    readonly property real dx: corner.at.x - corner.from.x
                    readonly property real dy: corner.at.y - corner.from.y
                    visible: corner.at.z > 0 && corner.from.z > 0 && (dx !== 0 || dy !== 0)
                    x: corner.from.x
                    y: corner.from.y - height / 2
                    width: Math.sqrt(dx * dx + dy * dy)
                    height: 3
                    color: model.isComplete ? styles.accentColor : "white"
                    transformOrigin: Item.Left
                    rotation: Math.atan2(dy, dx) * 180 / Math.PI
                    antialiasing: true
                }
                Rectangle {
                    objectName: "handle"
                    readonly property real size: styles.fontSizeMedium * (corner.startCanClose ? 1.6 : 1.1)
                    visible: corner.at.z > 0
                    x: corner.at.x - width / 2
                    y: corner.at.y - height / 2
                    width: size
                    height: size
                    radius: size / 2
                    color: model.aboutToBeCompleted && model.isStartPoint ? styles.accentColor : "#AA000000"
                    border.color: model.isStartPoint ? styles.accentColor : "white"
                    border.width: 2
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        preventStealing: true
                        property bool moved: false
                        onEntered: if (corner.startCanClose) root.polygon.setAboutToBeCompleted(true)
                        onExited: if (model.isStartPoint && root.polygon.aboutToBeCompleted) root.polygon.setAboutToBeCompleted(false)
                        onPressed: { moved = false; root.polygon.setIsDragging(index, true); }
                        onPositionChanged: {
                            if (!pressed || root.completed)
                                return;
                            moved = true;
                            var p = mapToItem(root, mouse.x, mouse.y);
                            root.sceneView.onFillVolumePointChanged(index, Qt.vector2d(p.x, p.y));
                        }
                        onReleased: {
                            root.polygon.setIsDragging(index, false);
                            if (moved)
                                root.sceneView.onFillVolumeDragStopped(index);
                        }
                        onClicked: if (!moved && corner.startCanClose) root.closeOutline()
                    }
                }
            }
        }
    }

    Rectangle {
        id: hintBar
        objectName: "fillVolumeHint"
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
            text: !root.floorKnown ? qsTr("Press and hold on the floor next to the region to pick the floor.")
                  : root.outlining ? (root.polygon && root.polygon.canBeCompleted
                                      ? qsTr("Press and hold to add outline points; click the start point to close the outline.")
                                      : qsTr("Press and hold to add outline points around the region."))
                  : ""
        }
    }

    // The result, in the chosen unit, and the plane's height.
    Rectangle {
        id: resultPanel
        objectName: "fillVolumeResult"
        anchors { right: parent.right; top: parent.top; margins: styles.iconSpacing }
        width: resultColumn.width + 2 * styles.iconSpacing
        height: resultColumn.height + 2 * styles.iconSpacing
        color: styles.sideBarColor
        visible: root.completed || root.floorKnown
        Column {
            id: resultColumn
            x: styles.iconSpacing
            y: styles.iconSpacing
            spacing: styles.iconSpacing
            StyledText {
                objectName: "fillVolumeText"
                visible: root.completed
                text: qsTr("Fill Volume: %1").arg(root.volumeText(root.volumeMm3))
            }
            StyledText {
                objectName: "fillAreaText"
                visible: root.completed
                text: qsTr("Area: %1").arg(root.areaText(root.areaMm2))
            }
            Row {
                visible: root.completed
                spacing: styles.iconSpacing
                StyledText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Plane height: %1").arg(root.lengthText(root.planeHeight)) }
                QQC2Button { objectName: "raisePlaneButton"; text: "+"; onClicked: root.changeHeight(10) }
                QQC2Button { objectName: "lowerPlaneButton"; text: "-"; onClicked: root.changeHeight(-10) }
            }
            Row {
                visible: root.completed
                spacing: styles.iconSpacing
                StyledText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Tilt X: %1").arg(root.angleText(root.planeTiltX)) }
                QQC2Button { objectName: "tiltPlaneXUpButton"; text: "+"; onClicked: root.changeTilt(1, 0) }
                QQC2Button { objectName: "tiltPlaneXDownButton"; text: "-"; onClicked: root.changeTilt(-1, 0) }
            }
            Row {
                visible: root.completed
                spacing: styles.iconSpacing
                StyledText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Tilt Y: %1").arg(root.angleText(root.planeTiltY)) }
                QQC2Button { objectName: "tiltPlaneYUpButton"; text: "+"; onClicked: root.changeTilt(0, 1) }
                QQC2Button { objectName: "tiltPlaneYDownButton"; text: "-"; onClicked: root.changeTilt(0, -1) }
            }
            Row {
                spacing: styles.iconSpacing
                QQC2Button {
                    objectName: "editOutlineButton"
                    visible: root.completed
                    text: qsTr("Edit Outline")
                    onClicked: root.editOutline()
                }
                QQC2Button {
                    objectName: "fillVolumeResetButton"
                    text: qsTr("Reset")
                    onClicked: root.reset()
                }
            }
        }
    }
}
