import QtQuick 2.9
import Halvane 1.0
import "../styles"

// Asks for a fallback calibration of a D415 that has no calibration file.
WindowlessDialog {
    id: root
    objectName: "d415DefaultCalibDialog"
    readonly property var camConnections: mainData.camConnections
    title: qsTr("No %1 calibration set").arg(branding.appName())
    contentText: qsTr("A calibration file is recommended for the sensor you are using (RealSense D415).") + "\n\n"
                 + qsTr("If you don't have a calibration file, you may select from a fallback calibration below") + "\n"
                 + qsTr("(please check on the bottom of your sensor to see where it was made).") + "\n\n"
                 + qsTr("The fallback calibration may or may not improve your individual sensor accuracy.")
    posButtonLabel: qsTr("OK")
    negButtonLabel: qsTr("Abort")

    StyledText { text: qsTr("Please pick a fallback calibration:") }
    ComboBoxHV {
        id: choice
        objectName: "fallbackCalibrationChoice"
        model: root.camConnections ? root.camConnections.defCalibTextList : []
        controlValue: 0
    }
    onPosButtonPressed: {
        if (camConnections)
            camConnections.setSensorSettingInt(camConnections.getFirstSensorWithWarning(),
                                               camConnections.defCalibrationSettingKeyConstant(), Math.max(0, choice.selectedIndex) + 1);
    }
}
