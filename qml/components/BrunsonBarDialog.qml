import QtQuick 2.9
import "../styles"

// Before optimisation: the scale bars found in the scan, the lengths of bars
// whose length is not known, and the temperature for their thermal
// correction. "Next" (posButtonPressed) starts the optimisation.
QQC2Dialog {
    id: root

    readonly property int sb_BAR_NOT_ACCEPTED: 0
    readonly property int sb_BAR_ACCEPTED: 1
    readonly property int sb_BAR_USER_SET: 2
    readonly property int sb_BAR_INCOMPLETE: 3

    property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    readonly property var barList: targetingItem ? targetingItem.scaleBarStatusQMLLists : []
    readonly property var lengthList: {
        var lengths = [qsTr("undefined")];
        var accepted = targetingItem ? targetingItem.acceptedBrunsonLengths : [];
        for (var i = 0; i < accepted.length; ++i)
            lengths.push(lengthText(accepted[i]));
        return lengths;
    }
    property int temperatureDisplayPrecision: 0
    property bool temperatureAllowEdit: false
    property bool fahrenheit: false
    readonly property real shownTemperature: targetingItem ? toShownDegrees(targetingItem.brunsonBarTemperature) : 0
    readonly property alias temperatureField: temperatureField
    readonly property alias temperatureUnitBox: temperatureUnitBox
    readonly property alias barRows: barRows

    title: qsTr("Optimization - Brunson Scale Bars")
    contentText: qsTr("One or more scale bar objects have been detected in the scan:")
    posButtonLabel: qsTr("Next")
    negButtonLabel: qsTr("Cancel")
    highlightButton: cButtonYes
    dismissOutside: false

    function lengthText(lengthMm) {
        return (lengthMm / unitScale).toFixed(unitDecimals + 1) + " " + unitShortName;
    }
    function entryOfLength(lengthMm) {
        var accepted = targetingItem ? targetingItem.acceptedBrunsonLengths : [];
        for (var i = 0; i < accepted.length; ++i) {
            if (Math.abs(accepted[i] - lengthMm) < 1e-6)
                return i + 1;
        }
        return 0;
    }
    function toShownDegrees(celsius) { return fahrenheit ? celsius * 9 / 5 + 32 : celsius; }
    function toCelsius(shown) { return fahrenheit ? (shown - 32) * 5 / 9 : shown; }
    // One shown degree, in Celsius.
    function stepCelsius() { return fahrenheit ? 5 / 9 : 1; }
    function changeTemperature(direction) {
        targetingItem.brunsonBarTemperature = targetingItem.brunsonBarTemperature + direction * stepCelsius();
    }
    function chooseLength(bar, entry) {
        if (entry > 0)
            targetingItem.setBrunsonScaleAcceptedLength(bar, entry - 1);
        else
            targetingItem.removeBrunsonScaleAcceptedLength(bar);
    }
    function applyTemperatureText(text) {
        var value = Number(text);
        if (text.trim() !== "" && isFinite(value))
            targetingItem.brunsonBarTemperature = toCelsius(value);
        temperatureField.text = Qt.binding(function() { return root.shownTemperature.toFixed(root.temperatureDisplayPrecision); });
    }

    Rectangle {
        width: grid.width + 2 * styles.iconSpacing
        height: grid.height + 2 * styles.iconSpacing
        color: "transparent"
        border.color: styles.structuringLineColor
        Column {
            id: grid
            x: styles.iconSpacing
            y: styles.iconSpacing
            spacing: styles.iconSpacing
            readonly property real nameWidth: styles.fontSizeMedium * 8
            readonly property real lengthWidth: styles.fontSizeMedium * 9
            readonly property real statusWidth: styles.fontSizeMedium * 12
            Row {
                StyledText { width: grid.nameWidth; text: "" }
                StyledText { width: grid.lengthWidth; text: qsTr("Length"); font.bold: true }
                StyledText { width: grid.statusWidth; text: qsTr("Status"); font.bold: true }
            }
            Repeater {
                id: barRows
                model: Math.min(root.barList.length, 3)
                delegate: Row {
                    id: barRow
                    objectName: "barRow" + index
                    readonly property var bar: root.barList[index]
                    readonly property int acceptance: bar ? bar.acceptanceStatus : 0
                    readonly property bool choosable: acceptance === root.sb_BAR_NOT_ACCEPTED || acceptance === root.sb_BAR_USER_SET
                    readonly property string lengthText: acceptance === root.sb_BAR_ACCEPTED || acceptance === root.sb_BAR_USER_SET
                                                         ? root.lengthText(bar.length) : qsTr("Undetermined")
                    // The entry of the length the bar has now; choosing it again changes nothing.
                    readonly property int currentEntry: acceptance === root.sb_BAR_USER_SET ? root.entryOfLength(bar.length) : 0
                    readonly property alias lengthBox: lengthBox
                    readonly property alias nameText: nameText
                    z: lengthBox.isOpened ? 10 : 0
                    StyledText {
                        id: nameText
                        width: grid.nameWidth
                        anchors.verticalCenter: parent.verticalCenter
                        text: [qsTr("Red-end Bar"), qsTr("Green-end Bar"), qsTr("Blue-end Bar")][index]
                    }
                    Item {
                        width: grid.lengthWidth
                        height: Math.max(lengthBox.height, styles.fontSizeMedium * 2)
                        ComboBoxHV {
                            id: lengthBox
                            visible: barRow.choosable
                            model: root.lengthList
                            controlValue: barRow.currentEntry
                            onSelected: if (visible && selectedIndex !== barRow.currentEntry) root.chooseLength(index, selectedIndex)
                        }
                        StyledText {
                            objectName: "lengthText"
                            visible: !barRow.choosable
                            anchors.verticalCenter: parent.verticalCenter
                            text: barRow.lengthText
                        }
                    }
                    StyledText {
                        width: grid.statusWidth
                        anchors.verticalCenter: parent.verticalCenter
                        text: barRow.bar ? barRow.bar.statusString : ""
                    }
                }
            }
        }
    }

    Row {
        spacing: styles.iconSpacing
        StyledText { text: qsTr("Environment Temperature:"); anchors.verticalCenter: parent.verticalCenter }
        StyledTextField {
            id: temperatureField
            objectName: "temperatureField"
            width: styles.fontSizeMedium * 5
            readOnly: !root.temperatureAllowEdit
            text: root.shownTemperature.toFixed(root.temperatureDisplayPrecision)
            onEditingFinished: if (!readOnly) root.applyTemperatureText(text)
            Keys.onReturnPressed: { if (!readOnly) root.applyTemperatureText(text); root.clickPosButton(); }
        }
        ComboBoxHV {
            id: temperatureUnitBox
            objectName: "temperatureUnitBox"
            anchors.verticalCenter: parent.verticalCenter
            model: [qsTr("Celsius"), qsTr("Fahrenheit")]
            controlValue: root.fahrenheit ? 1 : 0
            onSelected: root.fahrenheit = selectedIndex === 1
        }
        QQC2Button { objectName: "plusButton"; text: "+"; onClicked: root.changeTemperature(1) }
        QQC2Button { objectName: "minusButton"; text: "-"; onClicked: root.changeTemperature(-1) }
    }
}
