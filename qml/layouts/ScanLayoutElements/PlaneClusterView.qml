import QtQuick 2.9
import "../../styles"

// Stair-case progress while scanning: one bar per plane cluster (landings
// first, then the walls), the overall completeness and the landings done.
Rectangle {
    id: root

    // Plane count (minus one) per cluster.
    property var clusters: [0, 0, 0, 0, 0]
    property int totalLandings: 0
    property int completedLandings: 0
    property real overallCompleteness: 0
    property bool showTexts: false

    color: "#88000000"
    radius: styles.iconSpacing

    function update(tracker) {
        var list = tracker.planeClusters;
        var values = [];
        var sum = 0;
        for (var i = 0; i < list.length; ++i) {
            values.push(list[i]);
            sum += list[i];
        }
        clusters = values;
        overallCompleteness = values.length > 0 ? sum / values.length : 0;
        totalLandings = tracker.numStairCaseLandings;
        completedLandings = tracker.completedStairCaseLandings;
    }

    Row {
        id: bars
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: texts.visible ? texts.bottom : parent.top
        anchors.margins: styles.iconSpacing / 2
        spacing: styles.iconSpacing / 2
        Repeater {
            model: root.clusters.length
            Rectangle {
                readonly property real target: Math.max(1, root.totalLandings)
                readonly property real fill: Math.max(0, Math.min(1, root.clusters[index] / target))
                width: (bars.width - (root.clusters.length - 1) * bars.spacing) / Math.max(1, root.clusters.length)
                height: bars.height
                color: "#44FFFFFF"
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: parent.height * parent.fill
                    color: parent.fill >= 1 ? "#BB44FF44" : "#BBFFFF33"
                }
            }
        }
    }
    StyledText {
        id: texts
        objectName: "planeClusterText"
        visible: root.showTexts
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        color: "white"
        font.pixelSize: styles.fontSizeSmall
        text: qsTr("Landings: %1 / %2").arg(root.completedLandings).arg(root.totalLandings)
              + "   " + Math.round(100 * root.overallCompleteness) + " %"
    }
}
