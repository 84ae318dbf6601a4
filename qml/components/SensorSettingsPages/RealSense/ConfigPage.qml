import QtQuick 2.9
import "../../../styles"
import "../.."
import ".."

SensorPageBase {
    id: root
    readonly property string config: (upd, cc ? cc.getSensorSettingString(sensorIndex, cc.configFileKeyConstant(), "") : "")
    readonly property string productLine: (upd, cc ? cc.sensorProductLine(sensorIndex) : "")
    readonly property string firmware: (upd, cc ? cc.sensorFirmware(sensorIndex) : "")
    readonly property string serial: (upd, cc ? cc.sensorSerial(sensorIndex) : "")
    readonly property var updater: typeof mainData !== "undefined" && mainData.realsenseFWUpdate !== undefined
                                   ? mainData.realsenseFWUpdate : null
    readonly property bool upgradeRecommended: updater !== null && updater.getIsUpgradable(productLine, firmware)

    function store(value) { cc.setSensorSettingString(sensorIndex, cc.configFileKeyConstant(), value); }

    Column {
        width: parent.width
        spacing: styles.iconSpacing
        StyledText { text: qsTr("Config. File:"); font.bold: true }
        StyledText {
            objectName: "configText"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            text: root.config === "" ? qsTr("Using Built-In Configuration")
                  : root.config === "noconfig" ? qsTr("-- No Configuration --") : root.config
        }
        Row {
            spacing: styles.iconSpacing
            StyledButton {
                text: qsTr("Change...")
                onClicked: root.dialog.chooseFile(qsTr("Find Configuration File"), "JSON (*.json)",
                                                  root.config === "noconfig" ? "" : root.config,
                                                  function(chosen) { root.store(chosen); })
            }
            StyledButton {
                objectName: "configClearButton"
                text: root.config === "noconfig" ? qsTr("Use built-in") : qsTr("Clear")
                onClicked: root.store(root.config === "noconfig" ? "" : "noconfig")
            }
        }
        WhiteLine {}
        StyledText { text: qsTr("Current FW Version: ") + root.firmware }
        StyledButton {
            visible: Qt.platform.os === "windows" && root.updater !== null
            text: qsTr("Change Firmware...")
            onClicked: mainData.showFileDialogFull(qsTr("Find Firmware File"), true, false, false, false,
                                                   root.dialog.startFolderFor(""), ["Signed Firmware Image (*.bin)"], 0, "",
                                                   function(path) {
                                                       if (path) {
                                                           root.updater.update(root.serial, String(path));
                                                           mainData.dialogHandler.showFirmwareUpdateDialog();
                                                       }
                                                   })
        }
        Column {
            visible: root.upgradeRecommended
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Firmware Update Recommended!") }
            StyledText { text: qsTr("Recommended Version: ") + (root.updater ? root.updater.getRecommendedVersion(root.productLine) : "") }
            StyledButton {
                text: qsTr("Install Recommended Firmware")
                objectName: "installRecommendedButton"
                onClicked: {
                    root.updater.updateRecommended(root.productLine, root.serial);
                    mainData.dialogHandler.showFirmwareUpdateDialog();
                }
            }
        }
    }
}
