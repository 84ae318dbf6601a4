import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../styles"

// Assigns user coordinates to the picked origin: three numbers in a unit the
// user chooses, handed to the editor item in millimetres. The unit chosen
// becomes the program's unit.
QQC2Dialog {
    id: root

    // The coordinate-system editor item: editorState, the three picking flags
    // and applyOffsetConstraintToExistingOrigin.
    property var editorItem: null
    // Northing, easting and height labels in place of X, Y and Z.
    property bool isNEZ: false
    property int unitIndex: mainData.globalSettings.unitChoiceIndex
    readonly property real unitScale: mainData.unitOptions ? mainData.unitOptions.getUnitScale(unitIndex) : 1.0
    readonly property int unitDecimals: Math.round(Math.max(Math.log(unitScale) / Math.LN10, 0))

    readonly property var values: [parseNumber(xField.text), parseNumber(yField.text), parseNumber(zField.text)]
    readonly property bool valuesComplete: !isNaN(values[0]) && !isNaN(values[1]) && !isNaN(values[2])

    title: qsTr("Coordinate you wish to assign to the origin.")
    posButtonLabel: qsTr("OK")
    negButtonLabel: qsTr("Cancel")
    posButtonEnabled: valuesComplete
    popup.height: Math.max(500, popup.implicitHeight)

    function parseNumber(text) {
        return /^-?(\d+\.?\d*|\.\d+)$/.test(text) ? parseFloat(text) : NaN;
    }

    // Preset with millimetres, shown in the chosen unit.
    function openWith(xMm, yMm, zMm) {
        unitIndex = mainData.globalSettings.unitChoiceIndex;
        var fields = [xField, yField, zField];
        var values = [xMm, yMm, zMm];
        for (var i = 0; i < 3; ++i)
            fields[i].text = isNaN(values[i]) ? "" : (values[i] / unitScale).toFixed(unitDecimals);
        show();
    }

    onPosButtonPressed: {
        if (!valuesComplete || !editorItem)
            return;
        mainData.globalSettings.unitChoiceIndex = unitIndex;
        // The editor item takes the offset as one vector.
        editorItem.applyOffsetConstraintToExistingOrigin(Qt.vector3d(values[0] * unitScale, values[1] * unitScale,
                                                                     values[2] * unitScale));
    }

    // A pick finishing elsewhere while the dialog is open ends every pick mode.
    Connections {
        target: root.popup.visible ? root.editorItem : null
        ignoreUnknownSignals: true
        function onUserCoordEditorStateChanged() {
            root.editorItem.isPickingOrigin = false;
            root.editorItem.isPickingCoord = false;
            root.editorItem.isPickingLatLong = false;
        }
    }

    Grid {
        columns: 4
        spacing: styles.iconSpacing
        StyledText { text: root.isNEZ ? qsTr("N:") : qsTr("X:") }
        StyledText { text: root.isNEZ ? qsTr("E:") : qsTr("Y:") }
        StyledText { text: qsTr("Z:") }
        StyledText { text: qsTr("Unit:") }
        StyledTextField {
            id: xField
            objectName: "xField"
            width: 160
            placeholderText: root.isNEZ ? qsTr("Northing") : qsTr("Enter X")
            validator: RegExpValidator { regExp: /-?\d*\.?\d*/ }
        }
        StyledTextField {
            id: yField
            objectName: "yField"
            width: 160
            placeholderText: root.isNEZ ? qsTr("Easting") : qsTr("Enter Y")
            validator: RegExpValidator { regExp: /-?\d*\.?\d*/ }
        }
        StyledTextField {
            id: zField
            objectName: "zField"
            width: 160
            placeholderText: root.isNEZ ? qsTr("Height/Z") : qsTr("Enter Z")
            validator: RegExpValidator { regExp: /-?\d*\.?\d*/ }
        }
        QQC.ComboBox {
            objectName: "unitBox"
            model: mainData.unitOptions ? mainData.unitOptions.getStringList() : []
            currentIndex: root.unitIndex
            onActivated: root.unitIndex = index
        }
    }
}
