import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import Halvane 1.0
import "../../styles"
import "../../components"
import "CoordSystemCodes.js" as Codes

// The side bar that defines the scan's user coordinate system: handedness,
// origin (picked, assigned coordinates or a latitude/longitude), the two
// plane constraints with their axes and signs, reset and confirm. It acts on
// the coordinate-system editor item; the overlay around it opens the dialogs
// it asks for and closes it on confirm.
Rectangle {
    id: root

    // HvFeatureCollectionItem; null leaves every control without effect.
    property var editorItem: null
    // The loaded scene view: activeCoordSystem, setUserCoordinateSystemConstraintsVisible.
    property var loadedView: null
    // The scan's annotation list: updateCoordinateOriginAnnotation, deleteCoordAnnotation.
    property var sceneAnnotationModel: null

    readonly property var settingsSource: typeof mainData !== "undefined" ? mainData : null
    property real unitScale: settingsSource ? settingsSource.selectedUnitScale : 1.0
    property int unitDecimals: settingsSource ? settingsSource.selectedUnitNumberOfDecimals : 0
    property string unitShortName: settingsSource ? settingsSource.selectedUnitShortName : "mm"

    readonly property real displayScale: 1 / unitScale
    readonly property int editorState: editorItem ? editorItem.userCoordEditorState : 0
    readonly property bool isXYZ: editorItem ? editorItem.userCoordSysHandedness : true
    readonly property bool isUserCoordLatLong: editorItem ? editorItem.isUserCoordLatLong : false
    readonly property bool havePlaneConstraintPrimaryAnyMask:
        (editorState & HvFeatureCollectionItem.PLANECONSTRAINT_PRIMARY_ANY_MASK) !== 0
    readonly property bool havePlaneConstraintSecondaryAnyMask:
        (editorState & HvFeatureCollectionItem.PLANECONSTRAINT_SECONDARY_ANY_MASK) !== 0
    // Only a translation constraint means the origin was set.
    readonly property bool hasOrigin: (editorState & HvFeatureCollectionItem.TRANSLATIONCONSTRAINT) !== 0
    readonly property int depthPatchMode: editorItem ? editorItem.planeConstraintDepthPatchMode : 0
    readonly property vector3d currOfs: editorItem ? editorItem.originOffsetLocal : Qt.vector3d(0, 0, 0)
    readonly property string offsetString: "[" + scaled(currOfs.x) + ", " + scaled(currOfs.y) + ", "
                                           + scaled(currOfs.z) + "] "
    // Set by the overlay.
    property bool showOptionalControlPoint: false
    property string optionalControlPointVisibleText: offsetString

    // The axis choices of the primary and the secondary constraint.
    property int primaryAxis: 2
    property int secondaryAxis: 0

    signal updateGuidance()
    // Asks for the coordinate dialog (in N-E-Z form when isNEZ).
    signal coordDialogRequested(bool isNEZ)
    // Asks for the latitude/longitude dialog, a new anchoring or the edit of the current one.
    signal latLongDialogRequested(bool editMode)
    signal confirmed()

    color: styles.sidepaneBackgroundColor
    width: styles.sideBarWidth * 1.6

    function scaled(value) {
        return (value * displayScale).toFixed(Math.max(unitDecimals, 0));
    }
    function logUsage(category, action, label) {
        if (typeof ga !== "undefined")
            ga.click(category, action, label);
    }

    // The axis the editor state names for a constraint, else the fallback.
    function namedAxis(primary, fallback) {
        var bits = primary ? editorState & HvFeatureCollectionItem.PLANECONSTRAINT_PRIMARY_ANY_MASK
                           : (editorState & HvFeatureCollectionItem.PLANECONSTRAINT_SECONDARY_ANY_MASK) >> 4;
        for (var axis = 0; axis < 3; ++axis) {
            if (bits & (1 << axis))
                return axis;
        }
        return fallback;
    }
    function updateFromBackEnd() {
        primaryAxis = namedAxis(true, primaryAxis);
        secondaryAxis = namedAxis(false, secondaryAxis);
    }
    function choosePrimaryAxis(axis) {
        if (axis === primaryAxis)
            return;
        primaryAxis = axis;
        if (editorItem)
            editorItem.changePrimaryAxis(axis);
        if (secondaryAxis === axis) {
            var named = namedAxis(false, -1);
            secondaryAxis = named >= 0 && named !== axis ? named : (axis + 1) % 3;
        }
    }
    function chooseSecondaryAxis(axis) {
        if (axis === primaryAxis || axis === secondaryAxis)
            return;
        secondaryAxis = axis;
        if (editorItem)
            editorItem.changeSecondaryAxis(axis);
    }

    // Depth-patch modes: 1 to 3 pick the primary plane on X, Y, Z; 4 to 6 the secondary.
    function pendingPrimary() { return depthPatchMode >= 1 && depthPatchMode <= 3; }
    function pendingSecondary() { return depthPatchMode >= 4 && depthPatchMode <= 6; }
    function clickPrimaryPlane() {
        if (editorItem)
            editorItem.planeConstraintDepthPatchMode = pendingPrimary() ? 0 : 1 + primaryAxis;
    }
    function clickSecondaryPlane() {
        if (editorItem && havePlaneConstraintPrimaryAnyMask)
            editorItem.planeConstraintDepthPatchMode = pendingSecondary() ? 0 : 4 + secondaryAxis;
    }
    function toggleSign(primary) {
        if (!editorItem)
            return;
        if (primary)
            editorItem.primaryAxisSign = !editorItem.primaryAxisSign;
        else
            editorItem.secondaryAxisSign = !editorItem.secondaryAxisSign;
    }

    function togglePickOrigin() {
        if (editorItem)
            editorItem.isPickingOrigin = !editorItem.isPickingOrigin;
    }
    function clearPicking() {
        if (!editorItem)
            return;
        editorItem.isPickingOrigin = false;
        editorItem.isPickingCoord = false;
        editorItem.isPickingLatLong = false;
    }
    function resetOrigin() {
        if (!editorItem)
            return;
        editorItem.resetUserCoordSysOrigin();
        editorItem.isUserCoordLatLong = false;
        clearPicking();
    }
    function resetAll() {
        if (editorItem)
            editorItem.resetUserCoordSys();
        if (sceneAnnotationModel)
            sceneAnnotationModel.deleteCoordAnnotation();
    }
    function confirm() {
        logUsage("Set_CS", "Handedness", xyzButton.checked ? "XYZ" : "NEZ");
        logUsage("Set_CS", "IsLatLong", isUserCoordLatLong ? "Yes" : "No");
        if (sceneAnnotationModel) {
            if (isUserCoordLatLong && editorItem)
                sceneAnnotationModel.updateCoordinateOriginAnnotation(
                    qsTr("Coordinates Lat/Long"), editorItem.clickedPointInScene, editorItem.lastOriginPointQuinceIndex,
                    editorItem.userCoordLatitude, editorItem.userCoordLongitude, editorItem.userCoordHeight,
                    editorItem.userCoordEPSG);
            else
                sceneAnnotationModel.deleteCoordAnnotation();
        }
        // The view falls back to the global system when no user system exists.
        if (loadedView)
            loadedView.activeCoordSystem = Codes.USER;
        confirmed();
    }

    // The handedness buttons follow isXYZ again once a flip (or a reset) changed it.
    function bindHandednessButtons() {
        xyzButton.checked = Qt.binding(function() { return root.isXYZ; });
        nezButton.checked = Qt.binding(function() { return !root.isXYZ; });
    }
    function chooseHandedness(xyz) {
        if (editorItem && xyz !== isXYZ)
            editorItem.flipHandednessOfUserCoordSys();
        bindHandednessButtons();
    }

    onVisibleChanged: {
        if (loadedView && loadedView.setUserCoordinateSystemConstraintsVisible)
            loadedView.setUserCoordinateSystemConstraintsVisible(visible);
        if (visible) {
            updateFromBackEnd();
            return;
        }
        clearPicking();
        if (editorItem)
            editorItem.planeConstraintDepthPatchMode = 0;
    }
    onEditorStateChanged: updateFromBackEnd()
    Component.onCompleted: updateFromBackEnd()

    QQC.ScrollView {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: confirmButton.top; margins: styles.iconSpacing }
        clip: true
        contentWidth: availableWidth

        Column {
            width: scroller.availableWidth
            spacing: styles.iconSpacing

            StyledText { text: qsTr("Coordinate system"); font.bold: true }
            StyledRadioButton {
                id: xyzButton
                objectName: "xyzButton"
                itemTextSize: styles.fontSizeSmall
                text: qsTr("X Y Z (default)")
                checked: root.isXYZ
                autoExclusive: false
                onToggled: root.chooseHandedness(true)
            }
            StyledRadioButton {
                id: nezButton
                objectName: "nezButton"
                itemTextSize: styles.fontSizeSmall
                text: qsTr("N E Z (geodetic)")
                checked: !root.isXYZ
                autoExclusive: false
                onToggled: root.chooseHandedness(false)
            }

            Row {
                spacing: styles.iconSpacing / 2
                StyledButton {
                    objectName: "resetOriginButton"
                    visible: root.hasOrigin
                    text: qsTr("Reset Origin")
                    onClicked: root.resetOrigin()
                    Image { source: "qrc:/images/minus.png"; sourceSize.height: styles.iconSizeEvenSmaller }
                }
                StyledButton {
                    objectName: "pickOriginButton"
                    visible: !root.hasOrigin
                    text: qsTr("Pick Origin")
                    checked: root.editorItem ? root.editorItem.isPickingOrigin : false
                    onClicked: root.togglePickOrigin()
                }
                StyledButton {
                    objectName: "assignCoordinateButton"
                    text: qsTr("Assign\nCoordinate")
                    onClicked: root.coordDialogRequested(!root.isXYZ)
                }
                StyledButton {
                    objectName: "assignLatLongButton"
                    text: qsTr("Assign\nLat/Long")
                    onClicked: root.latLongDialogRequested(false)
                }
            }

            Column {
                objectName: "controlPointColumn"
                visible: root.showOptionalControlPoint && !root.isUserCoordLatLong
                width: parent.width
                StyledText { text: qsTr("Origin control point:") }
                StyledText {
                    objectName: "controlPointText"
                    color: "#FFFFFF88"
                    text: root.optionalControlPointVisibleText
                }
            }
            Column {
                id: statePlaneColumn
                objectName: "statePlaneColumn"
                visible: root.showOptionalControlPoint && root.isUserCoordLatLong
                width: parent.width
                readonly property var statePlane: root.editorItem ? root.editorItem.statePlane : null
                StyledText { text: qsTr("State Plane Coords:") }
                StyledText { color: "#FFFFFF88"; text: root.optionalControlPointVisibleText }
                StyledText {
                    objectName: "statePlaneZoneText"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "[" + (statePlaneColumn.statePlane ? statePlaneColumn.statePlane.areaName : "") + "]"
                }
                Row {
                    spacing: styles.iconSpacing
                    Column {
                        StyledText { text: qsTr("Lat/Long:") }
                        StyledText { objectName: "statePlaneLatitudeText"; text: statePlaneColumn.statePlane ? statePlaneColumn.statePlane.latitudeText : "" }
                        StyledText { objectName: "statePlaneLongitudeText"; text: statePlaneColumn.statePlane ? statePlaneColumn.statePlane.longitudeText : "" }
                    }
                    StyledButton {
                        objectName: "editLatLongButton"
                        onClicked: root.latLongDialogRequested(true)
                        Image { source: "qrc:/images/edit.png"; sourceSize.height: styles.iconSizeEvenSmaller }
                    }
                }
            }

            StyledText { text: qsTr("Orientation"); font.bold: true }
            StyledText { text: qsTr("Align coord. axes to planes:") }
            Repeater {
                // One row for the primary constraint, one for the secondary.
                model: [true, false]
                delegate: Row {
                    id: constraintRow
                    readonly property bool primary: modelData
                    readonly property int axis: primary ? root.primaryAxis : root.secondaryAxis
                    readonly property bool exists: primary ? root.havePlaneConstraintPrimaryAnyMask
                                                           : root.havePlaneConstraintSecondaryAnyMask
                    readonly property color axisColor: Codes.axisColor(axis)
                    spacing: styles.iconSpacing / 2

                    QQC.ComboBox {
                        objectName: constraintRow.primary ? "primaryAxisBox" : "secondaryAxisBox"
                        width: 70
                        model: Codes.axisNames(root.isXYZ)
                        currentIndex: constraintRow.axis
                        onActivated: {
                            if (constraintRow.primary)
                                root.choosePrimaryAxis(index);
                            else
                                root.chooseSecondaryAxis(index);
                            currentIndex = Qt.binding(function() { return constraintRow.axis; });
                        }
                        delegate: QQC.ItemDelegate {
                            width: parent ? parent.width : 70
                            text: modelData
                            enabled: constraintRow.primary || index !== root.primaryAxis
                        }
                        background: Rectangle {
                            color: "transparent"
                            border.width: 2
                            border.color: constraintRow.axisColor
                        }
                    }
                    StyledButton {
                        objectName: constraintRow.primary ? "primaryPlaneButton" : "secondaryPlaneButton"
                        text: constraintRow.primary ? qsTr("Primary") : qsTr("Secondary")
                        enabled: constraintRow.primary || root.havePlaneConstraintPrimaryAnyMask
                        checked: constraintRow.primary ? root.depthPatchMode >= 1 && root.depthPatchMode <= 3
                                                       : root.depthPatchMode >= 4 && root.depthPatchMode <= 6
                        border.width: constraintRow.exists ? 3 : 0
                        border.color: styles.accentColor
                        unpressedTextColor: constraintRow.exists ? styles.accentColor : styles.textColorGeneral
                        label.font.bold: constraintRow.exists
                        onCheckedChanged: root.updateGuidance()
                        onClicked: {
                            if (constraintRow.primary)
                                root.clickPrimaryPlane();
                            else
                                root.clickSecondaryPlane();
                        }
                        Image { source: "qrc:/images/plane_icon.png"; sourceSize.height: styles.iconSizeEvenSmaller }
                        Rectangle { width: 4; height: styles.iconSizeEvenSmaller; color: constraintRow.axisColor }
                    }
                    StyledButton {
                        objectName: constraintRow.primary ? "primarySignButton" : "secondarySignButton"
                        enabled: constraintRow.exists
                        text: "\u21C5"
                        unpressedTextColor: constraintRow.axisColor
                        onClicked: root.toggleSign(constraintRow.primary)
                    }
                }
            }

            StyledButton {
                objectName: "resetButton"
                text: qsTr("Reset")
                onClicked: root.resetAll()
                Image { source: "qrc:/images/minus.png"; sourceSize.height: styles.iconSizeEvenSmaller }
            }
        }
    }

    StyledButton {
        id: confirmButton
        objectName: "confirmButton"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: styles.iconSpacing }
        width: parent.width - 2 * styles.iconSpacing
        text: qsTr("Confirm")
        onClicked: root.confirm()
    }
}
