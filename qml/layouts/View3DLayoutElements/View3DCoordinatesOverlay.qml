import QtQuick 2.9
import "../../styles"
import "../../components"

// The coordinates mode of the 3D view: its side bar shows the chooser of the
// active coordinate system or, while the user defines the user coordinate
// system, the edit bar with its two dialogs. The 3D view places the side bar
// (sideBar) and keeps the overlay over the scene view.
Item {
    id: root

    // HvFeatureCollectionItem of the main data object.
    property var editorItem: typeof mainData !== "undefined" && mainData ? mainData.hvFeatureCollectionItemObject : null
    // The loaded scene view and the scan's annotation list.
    property var loadedView: null
    property var sceneAnnotationModel: null

    // While set the scene view draws the user axes and the edit bar is shown.
    property bool defineUserCoordSys: false

    // The edit bar's picking states, passed on to the 3D view.
    readonly property bool isPickingOrigin: editorItem ? editorItem.isPickingOrigin : false
    readonly property bool isPickingCoord: editorItem ? editorItem.isPickingCoord : false
    readonly property bool isPickingLatLong: editorItem ? editorItem.isPickingLatLong : false
    readonly property int depthPatchMode: editorItem ? editorItem.planeConstraintDepthPatchMode : 0
    readonly property bool isPickingPrimaryPlane: depthPatchMode >= 1 && depthPatchMode <= 3
    readonly property bool isPickingSecondaryPlane: depthPatchMode >= 4 && depthPatchMode <= 6
    // The last press and hold of a plane pick found no plane under the
    // finger; cleared when the pick ends or another is chosen.
    property bool planePickMissed: false
    onDepthPatchModeChanged: planePickMissed = false
    onDefineUserCoordSysChanged: planePickMissed = false

    readonly property alias sideBar: sideBar
    readonly property alias editBar: editBar
    readonly property alias systemChooser: systemChooser
    readonly property alias coordDialog: coordDialog
    readonly property alias latLongDialog: latLongDialog

    // "Confirm" of the chooser: the 3D view returns to its basic mode.
    signal basicModeRequested()
    signal updateGuidance()

    function openCoordDialog(isNEZ) {
        coordDialog.isNEZ = isNEZ;
        var offset = editBar.currOfs;
        coordDialog.openWith(offset.x, offset.y, offset.z);
    }
    function openLatLongDialog(editMode) {
        if (!editMode || !editorItem) {
            latLongDialog.openNew();
            return;
        }
        latLongDialog.openEdit(editorItem.userCoordLatitude, editorItem.userCoordLongitude,
                               editorItem.userCoordHeight, editorItem.userCoordEPSG);
    }

    // A finished origin pick becomes the origin while the pick was an origin pick.
    Connections {
        target: root.editorItem
        ignoreUnknownSignals: true
        function onPickingOriginCompleted() {
            if (!root.editorItem.isPickingOrigin)
                return;
            tlog.log2("onPickingOriginCompleted");
            root.editorItem.setOriginToPickedPoint();
        }
        function onPlaneConstraintNotFound() { root.planePickMissed = true; }
    }

    Item {
        id: sideBar
        width: editBar.width
        height: root.height

        CoordAndUnitSettingsWidget {
            id: systemChooser
            objectName: "coordSystemChooser"
            anchors.fill: parent
            visible: !root.defineUserCoordSys
            editorItem: root.editorItem
            loadedView: root.loadedView
            onDefineUserCoordSysRequested: root.defineUserCoordSys = true
            onConfirmed: root.basicModeRequested()
        }
        CoordEditBar {
            id: editBar
            objectName: "coordEditBar"
            height: parent.height
            visible: root.defineUserCoordSys
            editorItem: root.editorItem
            loadedView: root.loadedView
            sceneAnnotationModel: root.sceneAnnotationModel
            readonly property bool hasOffset: currOfs.length() > 0
            showOptionalControlPoint: hasOffset
            optionalControlPointVisibleText: hasOffset ? offsetString + unitShortName : offsetString
            onCoordDialogRequested: root.openCoordDialog(isNEZ)
            onLatLongDialogRequested: root.openLatLongDialog(editMode)
            onUpdateGuidance: root.updateGuidance()
            onConfirmed: root.defineUserCoordSys = false
        }
    }

    Rectangle {
        objectName: "planePickMissedMessage"
        anchors { left: parent.left; right: sideBar.left; bottom: parent.bottom }
        height: missedText.height + 2 * styles.iconSpacing
        color: styles.translucentBlack
        visible: root.planePickMissed && root.defineUserCoordSys
        StyledText {
            id: missedText
            anchors.centerIn: parent
            width: parent.width - 2 * styles.iconSpacing
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No plane was found where you held, and nothing was changed. Press and hold on the middle of a flat surface, away from its edges.")
        }
    }

    HVCoordEdit {
        id: coordDialog
        objectName: "coordDialog"
        anchors.fill: parent
        editorItem: root.editorItem
    }
    HVLatLongEditDialog {
        id: latLongDialog
        objectName: "latLongDialog"
        anchors.fill: parent
        editorItem: root.editorItem
        unitScale: editBar.unitScale
        unitLongName: typeof mainData !== "undefined" && mainData ? mainData.selectedUnitLongName : "Millimeters"
    }
}
