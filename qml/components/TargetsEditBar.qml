import QtQuick 2.9
import "../styles"

// The targeting wizard's side bar: how many associations there are, what
// is still missing, and the buttons that act on them.
Rectangle {
    id: root

    property var overlay: null
    readonly property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    readonly property bool surveyedMode: overlay && overlay.wizardMode === overlay.mode_SurveyedTargetsOnly
    readonly property int associated: overlay ? (overlay.aprilTagMode ? overlay.nATAssoc : overlay.nCCAssoc) : 0
    readonly property string progressText: {
        if (!overlay)
            return "";
        if (surveyedMode) {
            var text = qsTr("You have %1 surveyed targets assigned").arg(associated);
            if (associated < 3)
                text += ". " + qsTr("Still %1 to go.").arg(3 - associated);
            return text;
        }
        var missing = overlay.numTargetDistances - overlay.numAssociatedTargetDistances;
        var distances = qsTr("You have %1 distances assigned.").arg(overlay.numAssociatedTargetDistances);
        if (missing > 0)
            distances += " " + qsTr("Still %1 to go").arg(missing);
        return distances;
    }
    readonly property alias propagateButton: propagateButton

    signal clearTargetDataClicked()

    color: styles.sideBarColor
    width: styles.fontSizeMedium * 14

    function propagate() {
        if (overlay.aprilTagMode)
            targetingItem.fitAprilTagsToControlTargets(false);
        else
            targetingItem.fitControlTargets(false, false);
    }

    Column {
        anchors { fill: parent; margins: styles.iconSpacing }
        spacing: styles.iconSpacing
        StyledText { objectName: "progressText"; width: parent.width; wrapMode: Text.WordWrap; text: root.progressText }
        QQC2Button {
            id: propagateButton
            objectName: "propagateButton"
            width: parent.width
            text: qsTr("Propagate Assignment")
            visible: root.overlay && !root.overlay.aprilTagMode && root.surveyedMode
            enabled: root.overlay && root.overlay.nCCAssoc >= 3
            onClicked: root.propagate()
        }
        QQC2Button { objectName: "sideNextButton"; width: parent.width; text: qsTr("Next"); onClicked: root.overlay.goToStepInWorkflow(5) }
        QQC2Button { objectName: "clearTargetDataButton"; width: parent.width; text: qsTr("Remove Targeting Data"); onClicked: root.clearTargetDataClicked() }
    }
}
