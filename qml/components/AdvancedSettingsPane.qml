import QtQuick 2.9
import "../styles"

SettingsSubPane {
    id: pane
    headerText: qsTr("Advanced\nSettings")
    headerFontSize: styles.fontSizeLarge
    contentSpacing: 2 * styles.iconSpacing

    SettingsButton {
        text: qsTr("Scene Size Settings")
        iconSource: "qrc:/images/settings.png"
        iconScale: 0.59
        onClicked: { pane.recordClick("Settings", text); pane.openPane("qrc:/components/SceneSizeSettingsPane.qml"); }
    }
    SettingsButton {
        text: qsTr("CPU/GPU Settings")
        iconSource: "qrc:/images/speed.png"
        iconScale: 0.59
        onClicked: { pane.recordClick("Settings", text); pane.openPane("qrc:/components/PerformanceSettingsPane.qml"); }
    }
    SettingsButton {
        text: qsTr("Special Applications")
        iconSource: "qrc:/images/eng_guy.png"
        iconScale: 0.59
        onClicked: { pane.recordClick("Settings", text); pane.openPane("qrc:/components/SpecialAppsPane.qml"); }
    }
    SettingsButton {
        objectName: "gnssButton"
        text: qsTr("GNSS")
        iconSource: "qrc:/images/settings.png"
        iconScale: 0.59
        onClicked: { pane.recordClick("Settings", text); pane.openPane("qrc:/components/GnssSettingsPane.qml"); }
    }
}
