import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../../styles"
import ".."

// Tabs for the colour stream, the depth stream, configuration and firmware,
// and the calibration of a RealSense (or similar) camera.
SensorPageBase {
    id: root
    hasLeftMargin: false
    property int currentTab: 0
    readonly property bool isL515: (upd, cc ? cc.sensorUID(sensorIndex) : -2) === 30
    readonly property var tabs: [qsTr("Color"), isL515 ? "LiDAR" : qsTr("Depth"), qsTr("Config / FW"), qsTr("Calibration")]
    readonly property var pages: ["RealSense/ColorPage.qml", "RealSense/DepthPage.qml", "RealSense/ConfigPage.qml",
                                  "RealSense/CalibrationPage.qml"]

    Row {
        id: tabRow
        width: parent.width
        Repeater {
            model: root.tabs
            SensorButtonTab {
                objectName: "realsenseTab" + index
                width: tabRow.width / root.tabs.length
                textPrimary: modelData
                checked: index === root.currentTab
                onClicked: root.currentTab = index
            }
        }
    }
    Rectangle {
        id: line
        anchors.top: tabRow.bottom
        width: parent.width
        height: 1
        color: styles.textColorGeneral
    }
    Loader {
        id: subPage
        objectName: "realsenseSubPage"
        anchors.top: line.bottom
        anchors.topMargin: styles.iconSpacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        asynchronous: true
        source: root.pages[root.currentTab]
        onLoaded: {
            item.dialog = Qt.binding(function() { return root.dialog; });
            item.sensorIndex = Qt.binding(function() { return root.sensorIndex; });
        }
    }
    QQC.BusyIndicator {
        anchors.centerIn: subPage
        running: subPage.status === Loader.Loading
        visible: running
    }
}
