import QtQuick 2.9
import "../../styles"

SensorPageBase {
    id: root
    readonly property string resolution: (upd, cc ? cc.resolutionString(sensorIndex) : "")

    Column {
        width: parent.width
        spacing: styles.iconSpacing
        Row {
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Capture Resolution:") }
            StyledText {
                objectName: "captureResolutionText"
                color: styles.accentColor
                text: root.resolution === "" ? qsTr("Not set") : root.resolution.trim().replace(",", " x ")
            }
        }
        StyledButton {
            text: qsTr("Change...")
            visible: Qt.platform.os === "windows" || Qt.platform.os === "android"
            onClicked: {
                settingsLoader.source = "qrc:/components/dialogs/TabletCamSettingsDialog.qml";
                if (settingsLoader.item)
                    settingsLoader.item.show();
            }
        }
    }
    Loader {
        id: settingsLoader
        Connections {
            target: settingsLoader.item
            ignoreUnknownSignals: true
            function onClosed() { settingsLoader.source = ""; }
        }
    }
}
