import QtQuick 2.9
import "../../styles"
import "../../components"

// The summary of a stair-case scan: the planes captured per cluster (the
// floors, then the walls of each side), the landings the scan targets and
// the engine's verdict. Its "Optimize" leads on to the optimisation only
// when the floors are complete; the page opens the summary when such a scan
// is shown and in place of the optimisation dialog.
Item {
    id: root
    objectName: "stairCaseSummary"

    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property bool isStairCaseScan: sceneView !== null && sceneView.targetNumLandings > 0
    readonly property bool mayOptimise: sceneView !== null && sceneView.stairCaseLandingsStatus > 0
    readonly property alias dialog: dialog
    readonly property var clusterCaptions: [qsTr("Floors: "), qsTr("Walls Side A: "), qsTr("Walls Side B: "),
                                            qsTr("Walls Side C: "), qsTr("Walls Side D: ")]

    signal optimiseChosen()

    function open() {
        if (!isStairCaseScan)
            return;
        dialog.returnFocusTo = view3d;
        dialog.show();
    }
    // One line per cluster, with its count of planes.
    function clusterLines() {
        var counts = sceneView !== null ? sceneView.planeClusters : [];
        var lines = [];
        for (var i = 0; i < clusterCaptions.length; ++i)
            lines.push(clusterCaptions[i] + (counts && i < counts.length ? counts[i] : 0));
        return lines;
    }

    QQC2Dialog {
        id: dialog
        objectName: "stairCaseSummaryDialog"
        title: qsTr("Staircase")
        contentText: root.sceneView !== null ? root.sceneView.stairCaseStatusString : ""
        dismissOutside: false
        posButtonLabel: qsTr("Optimize")
        posButtonEnabled: root.mayOptimise
        negButtonLabel: qsTr("Close")
        onPosButtonPressed: root.optimiseChosen()
        StyledText {
            objectName: "stairCaseTargetText"
            text: qsTr("Landings to capture: %1").arg(root.sceneView !== null ? root.sceneView.targetNumLandings : 0)
        }
        Repeater {
            model: dialog.popup.visible ? root.clusterLines() : []
            StyledText {
                objectName: "stairCaseClusterText" + index
                text: modelData
            }
        }
    }
}
