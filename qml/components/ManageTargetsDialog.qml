import QtQuick 2.9
import "../styles"

// The control targets and reference distances of the scan, with loading,
// saving and clearing of control files. What the buttons ask for is done by
// the wizard's dialog group, which answers the signals.
QQC2Dialog {
    id: root

    property var targetsModel: mainData ? mainData.controlTargetsModel : null
    property var distancesModel: mainData ? mainData.controlTargetDistancesModel : null
    property bool enableNewDistance: false
    property bool enableSave: false
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property int distanceDecimals: Math.round(Math.log(unitScale) / Math.LN10)
    readonly property bool isNEZ: mainData && mainData.globalSettings ? mainData.globalSettings.lastUsedControlFileNEZ === 1 : false
    // Rows chosen in each table, in the order they were chosen.
    property var selectedTargetRows: []
    property var selectedDistanceRows: []
    readonly property alias targetTable: targetTable
    readonly property alias distanceTable: distanceTable
    readonly property alias loadSaveMenu: loadSaveMenu

    signal loadControlFile()
    signal saveControlFile()
    signal clearAll()
    signal newTarget()
    signal newDistance()
    signal deleteTarget(int row)
    signal deleteDistance(int row)
    signal requestControlEdit(int row)
    signal requestDistanceEdit(int row)
    signal showLoadSaveContext(int posx, int posy)
    signal requestDeleteControlTarget(int selected_index)
    signal requestDeleteControlDistance(int selected_index)

    title: qsTr("Manage Targets And Reference Distances")
    posButtonLabel: qsTr("Next")
    negButtonLabel: qsTr("Back")
    highlightButton: cButtonYes
    dismissOutside: false
    buttonsCloseAutomatically: false
    dialogWidth: parentWidth * 0.95

    function coordinateText(value, surveyed) {
        return surveyed ? (value / unitScale).toFixed(unitDecimals) : "";
    }
    function toggled(rows, row) {
        var copy = rows.slice();
        var at = copy.indexOf(row);
        if (at >= 0)
            copy.splice(at, 1);
        else
            copy.push(row);
        return copy;
    }
    function deleteSelectedTargets() {
        var rows = selectedTargetRows;
        selectedTargetRows = [];
        for (var i = 0; i < rows.length; ++i)
            requestDeleteControlTarget(rows[i]);
    }
    function deleteSelectedDistances() {
        var rows = selectedDistanceRows;
        selectedDistanceRows = [];
        for (var i = 0; i < rows.length; ++i)
            requestDeleteControlDistance(rows[i]);
    }
    function chooseFromMenu(action) {
        loadSaveMenu.visible = false;
        var actions = { "load": "Load Control Points File", "save": "Save Control Points File", "clear": "Remove Control Points File" };
        if (typeof ga !== "undefined")
            ga.click("ManageTargets", actions[action]);
        if (action === "load")
            loadControlFile();
        else if (action === "save")
            saveControlFile();
        else
            clearAll();
    }

    onVisibleChanged: if (!visible) { selectedTargetRows = []; selectedDistanceRows = []; loadSaveMenu.visible = false; }

    // The Load/Save menu opens under its button in front of the tables, as a
    // drop-down does: in the column it would push the tables and the units
    // row down, past the window's bottom edge on a small screen.
    Item {
        width: loadSaveRow.width
        height: loadSaveRow.height
        z: 1
        Row {
            id: loadSaveRow
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Please load or add control points, scale targets or reference distances."); anchors.verticalCenter: parent.verticalCenter }
            QQC2Button {
                id: loadSaveButton
                objectName: "loadSaveButton"
                text: qsTr("Load/Save...")
                onClicked: {
                    loadSaveMenu.visible = !loadSaveMenu.visible;
                    var at = mapToItem(null, 0, height);
                    root.showLoadSaveContext(at.x, at.y);
                }
            }
        }
        Rectangle {
            id: loadSaveMenu
            objectName: "loadSaveMenu"
            visible: false
            x: loadSaveButton.x
            y: loadSaveRow.height
            width: menuColumn.width + 2 * styles.iconSpacing
            height: menuColumn.height + 2 * styles.iconSpacing
            color: styles.dialogColor
            border.color: styles.accentColor
            Column {
                id: menuColumn
                x: styles.iconSpacing; y: styles.iconSpacing
                StyledText { text: qsTr("Load/Save Survey\n Control Points File"); font.bold: true }
                QQC2Button { objectName: "loadEntry"; text: qsTr("Load..."); flat: true; onClicked: root.chooseFromMenu("load") }
                QQC2Button { objectName: "saveEntry"; text: qsTr("Save..."); flat: true; enabled: root.enableSave; onClicked: root.chooseFromMenu("save") }
                QQC2Button { objectName: "clearEntry"; text: qsTr("Clear..."); flat: true; onClicked: root.chooseFromMenu("clear") }
            }
        }
    }

    Row {
        spacing: 2 * styles.iconSpacing
        // Two tables and two button columns with three spacings between them
        // fill the content width exactly; the buttons take their column's width.
        readonly property real tableWidth: (root.customContentWidth - 3 * spacing - 2 * buttonsWidth) / 2
        readonly property real buttonsWidth: styles.fontSizeMedium * 2.5
        readonly property real tableHeight: (root.popupParent ? root.popupParent.height : 600) * 0.45

        Column {
            width: parent.tableWidth
            StyledText { text: qsTr("Survey Control Points and Scale Targets"); font.bold: true }
            Row {
                readonly property real cell: parent.width / 5
                StyledText { width: parent.cell; text: qsTr("ID") }
                StyledText { width: parent.cell; text: root.isNEZ ? qsTr("N") : qsTr("X") }
                StyledText { width: parent.cell; text: root.isNEZ ? qsTr("E") : qsTr("Y") }
                StyledText { width: parent.cell; text: qsTr("Z") }
                StyledText { width: parent.cell; text: qsTr("Surveyed") }
            }
            ListView {
                id: targetTable
                width: parent.width
                height: parent.parent.tableHeight
                clip: true
                model: root.targetsModel
                delegate: Rectangle {
                    id: targetRow
                    readonly property int rowIndex: index
                    readonly property var cells: [model.controlTargetName,
                        root.coordinateText(root.isNEZ ? model.controlTargetY : model.controlTargetX, model.controlTargetIsReal),
                        root.coordinateText(root.isNEZ ? model.controlTargetX : model.controlTargetY, model.controlTargetIsReal),
                        root.coordinateText(model.controlTargetZ, model.controlTargetIsReal),
                        model.controlTargetIsReal ? qsTr("Yes") : qsTr("No")]
                    width: targetTable.width
                    height: styles.fontSizeMedium * 1.8
                    color: root.selectedTargetRows.indexOf(index) >= 0 ? styles.accentColor_O33 : (index % 2 ? styles.buttonColor : "transparent")
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: targetRow.cells
                            StyledText { objectName: "targetCell"; width: targetRow.width / 5; textFormat: Text.PlainText; text: modelData; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.selectedTargetRows = root.toggled(root.selectedTargetRows, targetRow.rowIndex)
                        onDoubleClicked: root.requestControlEdit(targetRow.rowIndex)
                    }
                }
            }
        }
        Column {
            width: parent.buttonsWidth
            spacing: styles.iconSpacing
            QQC2Button { objectName: "newTargetButton"; width: parent.width; text: "+"; onClicked: root.newTarget() }
            QQC2Button { objectName: "deleteTargetsButton"; width: parent.width; text: "x"; enabled: root.selectedTargetRows.length > 0; onClicked: root.deleteSelectedTargets() }
        }
        Column {
            width: parent.tableWidth
            StyledText { text: qsTr("Reference Distances:"); font.bold: true }
            Row {
                readonly property real cell: parent.width / 3
                StyledText { width: parent.cell; text: qsTr("ID A") }
                StyledText { width: parent.cell; text: qsTr("ID B") }
                StyledText { width: parent.cell; text: qsTr("Distance") }
            }
            ListView {
                id: distanceTable
                width: parent.width
                height: parent.parent.tableHeight
                clip: true
                model: root.distancesModel
                delegate: Rectangle {
                    id: distanceRow
                    readonly property int rowIndex: index
                    readonly property var cells: [model.controlTargetDistanceName1, model.controlTargetDistanceName2,
                        (model.controlTargetDistanceDist / root.unitScale).toFixed(root.distanceDecimals)]
                    width: distanceTable.width
                    height: styles.fontSizeMedium * 1.8
                    color: root.selectedDistanceRows.indexOf(index) >= 0 ? styles.accentColor_O33 : (index % 2 ? styles.buttonColor : "transparent")
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: distanceRow.cells
                            StyledText { objectName: "distanceCell"; width: distanceRow.width / 3; textFormat: Text.PlainText; text: modelData; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.selectedDistanceRows = root.toggled(root.selectedDistanceRows, distanceRow.rowIndex)
                        onDoubleClicked: root.requestDistanceEdit(distanceRow.rowIndex)
                    }
                }
            }
        }
        Column {
            width: parent.buttonsWidth
            spacing: styles.iconSpacing
            QQC2Button { objectName: "newDistanceButton"; width: parent.width; text: "+"; enabled: root.enableNewDistance; onClicked: root.newDistance() }
            QQC2Button { objectName: "deleteDistancesButton"; width: parent.width; text: "x"; enabled: root.selectedDistanceRows.length > 0; onClicked: root.deleteSelectedDistances() }
        }
    }

    Row {
        spacing: styles.iconSpacing
        StyledText { text: qsTr("Display Units & Coordinate System:"); anchors.verticalCenter: parent.verticalCenter }
        DisplayUnitBox { objectName: "unitBox" }
        ComboBoxHV {
            objectName: "orderBox"
            model: [qsTr("X Y Z (default)"), qsTr("N E Z (geodetic)")]
            controlValue: root.isNEZ ? 1 : 0
            onSelected: if (mainData && mainData.globalSettings) mainData.globalSettings.lastUsedControlFileNEZ = selectedIndex
        }
    }
}
