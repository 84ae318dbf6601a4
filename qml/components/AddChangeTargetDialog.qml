import QtQuick 2.9
import "../styles"

// Creates or changes one control target. The fields hold display units; the
// dialog group converts to millimetres when the positive button is pressed.
QQC2Dialog {
    id: root

    property bool editMode: false
    property string oldTargetName: ""
    property alias inputName: nameField.text
    property bool inputIsSurveyed: true
    property int kfIndex: -1
    property int ccIndex: -1
    property bool inputNameEnabled: true
    // The dialog's own coordinate order; it starts at X Y Z.
    property bool isNEZ: false
    property var aprilTagIdModel: mainData ? mainData.sceneAprilTags2DModel : null
    readonly property int atCount: aprilTagIdModel && aprilTagIdModel.count !== undefined ? aprilTagIdModel.count : 0
    property bool addATNameFromList: false
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property alias field1: field1
    readonly property alias field2: field2
    readonly property alias field3: field3
    readonly property alias nameField: nameField
    readonly property real inputX: Number(isNEZ ? field2.text : field1.text)
    readonly property real inputY: Number(isNEZ ? field1.text : field2.text)
    readonly property real inputZ: Number(field3.text)

    title: editMode ? qsTr("Modify a Survey Conrol Target") : qsTr("Create a New Survey Control Target")
    posButtonLabel: editMode ? qsTr("Apply") : qsTr("Create")
    negButtonLabel: qsTr("Cancel")
    posButtonEnabled: nameField.text !== ""
    highlightButton: cButtonYes
    dismissOutside: false

    function zeroText() { return (0).toFixed(unitDecimals); }
    function fillFields(first, second, third) {
        field1.text = first;
        field2.text = second;
        field3.text = third;
    }
    function showForNewControlPoint(kfi, cci) {
        editMode = false;
        oldTargetName = "";
        nameField.text = "";
        inputNameEnabled = true;
        fillFields(zeroText(), zeroText(), zeroText());
        kfIndex = kfi;
        ccIndex = cci;
        show();
        nameField.forceActiveFocus();
    }
    function showForNewAprilTagControlPoint(aprilTag) {
        editMode = false;
        oldTargetName = "";
        nameField.text = String(aprilTag);
        inputNameEnabled = false;
        inputIsSurveyed = true;
        fillFields(zeroText(), zeroText(), zeroText());
        kfIndex = -1;
        ccIndex = -1;
        show();
    }
    function showForChangeControlPoint(oldname, oldx, oldy, oldz, oldIsSurveyed) {
        editMode = true;
        oldTargetName = oldname;
        nameField.text = oldname;
        inputNameEnabled = true;
        inputIsSurveyed = oldIsSurveyed;
        if (isNEZ)
            fillFields(oldy, oldx, oldz);
        else
            fillFields(oldx, oldy, oldz);
        kfIndex = -1;
        ccIndex = -1;
        show();
    }
    // Changing the order exchanges what the first two fields hold.
    function setOrder(nez) {
        if (nez === isNEZ)
            return;
        var first = field1.text;
        field1.text = field2.text;
        field2.text = first;
        isNEZ = nez;
    }

    Row {
        spacing: styles.iconSpacing
        StyledText { text: qsTr("Target name:"); anchors.verticalCenter: parent.verticalCenter }
        StyledTextField {
            id: nameField
            objectName: "targetNameField"
            width: styles.fontSizeMedium * 10
            enabled: root.inputNameEnabled
            Keys.onReturnPressed: root.clickPosButton()
        }
        QQC2Button {
            objectName: "selectTagButton"
            visible: root.atCount > 0 && !root.addATNameFromList && root.inputNameEnabled
            text: qsTr("Select...")
            onClicked: root.addATNameFromList = true
        }
        ComboBoxHV {
            objectName: "tagIdBox"
            visible: root.atCount > 0 && root.addATNameFromList
            model: root.aprilTagIdModel
            onSelected: if (visible && selection !== "") nameField.text = selection
        }
    }
    Row {
        spacing: 2 * styles.iconSpacing
        StyledRadioButton {
            objectName: "surveyedChoice"
            text: qsTr("Surveyed Target")
            checked: root.inputIsSurveyed
            onClicked: root.inputIsSurveyed = true
        }
        StyledRadioButton {
            objectName: "scaleChoice"
            text: qsTr("Scale Target")
            checked: !root.inputIsSurveyed
            onClicked: root.inputIsSurveyed = false
        }
    }
    Row {
        spacing: styles.iconSpacing
        StyledText { anchors.verticalCenter: parent.verticalCenter; text: root.isNEZ ? qsTr("N:") : qsTr("X:") }
        CoordinateTextField { id: field1; objectName: "field1"; enabled: root.inputIsSurveyed; onAccepted: root.clickPosButton() }
        StyledText { anchors.verticalCenter: parent.verticalCenter; text: root.isNEZ ? qsTr("E:") : qsTr("Y:") }
        CoordinateTextField { id: field2; objectName: "field2"; enabled: root.inputIsSurveyed; onAccepted: root.clickPosButton() }
        StyledText { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Z:") }
        CoordinateTextField { id: field3; objectName: "field3"; enabled: root.inputIsSurveyed; onAccepted: root.clickPosButton() }
    }
    Row {
        spacing: styles.iconSpacing
        ComboBoxHV {
            objectName: "targetOrderBox"
            model: [qsTr("X Y Z (default)"), qsTr("N E Z (geodetic)")]
            controlValue: root.isNEZ ? 1 : 0
            onSelected: root.setOrder(selectedIndex === 1)
        }
        DisplayUnitBox { objectName: "targetUnitBox" }
    }

}
