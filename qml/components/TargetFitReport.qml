import QtQuick 2.9
import "../styles"

// The numbers of the last target fit, covered by a warning while there is
// no valid fit.
Item {
    id: root
    property var targetingItem: null
    property int associatedCount: 0
    readonly property bool invalid: !targetingItem || targetingItem.targetFit_RMS < 0

    implicitWidth: grid.width
    implicitHeight: grid.height

    Grid {
        id: grid
        columns: 2
        columnSpacing: styles.iconSpacing
        StyledText { text: qsTr("# of Control Targets associated to detected points ") }
        StyledText { objectName: "matchedCount"; text: root.targetingItem ? root.targetingItem.targetFit_numMatched : 0 }
        StyledText { text: qsTr("# of associated Control Targets to be used in Global Opt. ") }
        StyledText { objectName: "associatedCount"; text: root.associatedCount }
    }
    Rectangle {
        objectName: "invalidReportPanel"
        anchors.fill: parent
        visible: root.invalid
        color: "#DDFF8888"
        StyledText {
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Report invalid!\nControl target fit failed or wasn't executed!")
        }
    }
}
