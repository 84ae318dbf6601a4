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
            objectName: "changeTabletCamSettingsButton"
            // Platforms with a built-in camera library (Linux through its video-capture stand-in).
            visible: Qt.platform.os === "windows" || Qt.platform.os === "linux" || Qt.platform.os === "android"
            onClicked: {
                settingsLoader.setSource("qrc:/components/dialogs/TabletCamSettingsDialog.qml",
                                         { "currentSensorIndex": root.sensorIndex });
                if (settingsLoader.item)
                    settingsLoader.item.show();
            }
        }
    }
    Loader {
        id: settingsLoader
        objectName: "tabletCamSettingsLoader"
        // The dialog covers the whole sensor settings dialog, not this page.
        parent: root.dialog ? root.dialog : root
        anchors.fill: parent
        z: 1000
        Connections {
            target: settingsLoader.item
            ignoreUnknownSignals: true
            function onClosed() { settingsLoader.source = ""; }
        }
    }
}
