import QtQuick 2.9
import "../styles"

// Creates or changes a reference distance between two unsurveyed targets.
QQC2Dialog {
    id: root

    property var unsurveyedCCmodel: mainData ? mainData.unSurveyedControlTargetsModel : null
    property var distancesModel: mainData ? mainData.controlTargetDistancesModel : null
    readonly property var targetNames: unsurveyedCCmodel ? unsurveyedCCmodel.unSurveyedControlTargetNames : []
    property bool editMode: false
    property int oldIndex1: -1
    property int oldIndex2: -1
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int numberDecimals: Math.round(Math.log(unitScale) / Math.LN10)
    // Control-target indices of the two chosen rows.
    property int index1: -1
    property int index2: -1
    readonly property bool pairValid: index1 >= 0 && index2 >= 0 && index1 !== index2
    readonly property int existingDistance: pairValid && distancesModel ? distancesModel.findDistanceIndex(index1, index2) : -1
    readonly property bool isPairBeingChanged: editMode && ((index1 === oldIndex1 && index2 === oldIndex2)
                                                            || (index1 === oldIndex2 && index2 === oldIndex1))
    readonly property bool distanceEditable: pairValid && (existingDistance < 0 || isPairBeingChanged)
    readonly property alias box1: box1
    readonly property alias box2: box2
    readonly property alias distanceField: distanceField

    signal requestNewDistance(int indx1, int indx2, real distance)
    signal requestChangeDistance(int oldindx1, int oldindx2, int newindx1, int newindx2, real newdistance)

    title: qsTr("Target to target distance")
    posButtonLabel: editMode ? qsTr("Apply") : qsTr("Create")
    negButtonLabel: qsTr("Cancel")
    posButtonEnabled: distanceEditable && distanceField.text.trim() !== "" && isFinite(Number(distanceField.text))
    highlightButton: cButtonYes
    dismissOutside: false

    onPosButtonPressed: {
        var distance = Number(distanceField.text) * unitScale;
        if (editMode)
            requestChangeDistance(oldIndex1, oldIndex2, index1, index2, distance);
        else
            requestNewDistance(index1, index2, distance);
    }

    function rowOfTarget(targetIndex) {
        if (!unsurveyedCCmodel)
            return -1;
        for (var row = 0; row < targetNames.length; ++row) {
            if (unsurveyedCCmodel.getControlTargetIndex(row) === targetIndex)
                return row;
        }
        return -1;
    }
    // The selections are turned into indices again from fresh data.
    function reapplySelections() {
        index1 = unsurveyedCCmodel && box1.selectedIndex >= 0 ? unsurveyedCCmodel.getControlTargetIndex(box1.selectedIndex) : -1;
        index2 = unsurveyedCCmodel && box2.selectedIndex >= 0 ? unsurveyedCCmodel.getControlTargetIndex(box2.selectedIndex) : -1;
        if (!editMode && existingDistance >= 0)
            distanceField.text = (distancesModel.getDistance(existingDistance) / unitScale).toFixed(numberDecimals);
    }
    function showForNewDistance() {
        editMode = false;
        oldIndex1 = -1;
        oldIndex2 = -1;
        box1.select(-1);
        box2.select(-1);
        distanceField.text = "";
        reapplySelections();
        show();
    }
    function showForChangeDistance(indx1, indx2) {
        editMode = true;
        oldIndex1 = indx1;
        oldIndex2 = indx2;
        box1.select(rowOfTarget(indx1));
        box2.select(rowOfTarget(indx2));
        var existing = distancesModel ? distancesModel.findDistanceIndex(indx1, indx2) : -1;
        distanceField.text = existing >= 0 ? (distancesModel.getDistance(existing) / unitScale).toFixed(numberDecimals) : "";
        reapplySelections();
        show();
    }

    Connections {
        target: root.distancesModel
        ignoreUnknownSignals: true
        function onControlTargetDistancesChanged() { root.reapplySelections(); }
    }

    Row {
        spacing: styles.iconSpacing
        z: 10
        ComboBoxHV { id: box1; objectName: "targetBox1"; model: root.targetNames; onSelected: root.reapplySelections() }
        ComboBoxHV { id: box2; objectName: "targetBox2"; model: root.targetNames; onSelected: root.reapplySelections() }
    }
    Row {
        spacing: styles.iconSpacing
        CoordinateTextField {
            id: distanceField
            objectName: "distanceField"
            enabled: root.distanceEditable
            onAccepted: root.clickPosButton()
        }
        DisplayUnitBox { objectName: "distanceUnitBox" }
    }
}
