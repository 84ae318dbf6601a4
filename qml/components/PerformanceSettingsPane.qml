import QtQuick 2.9
import "../styles"

SettingsSubPane {
    id: pane
    headerText: qsTr("CPU/GPU\nSettings")

    StyledText {
        width: parent.width
        wrapMode: Text.WordWrap
        text: qsTr("The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.")
        font.pixelSize: styles.fontSizeSmall * 1.05
    }
    PhotoSourceCheckBox { objectName: "photoSourceCheckBox" }
    SettingCheckBox { caption: qsTr("Skip 6-dof pose prediction step"); settingName: "do6DofPosePrediction"; inverted: true }
    SettingCheckBox { caption: qsTr("AprilTag detection at low resolution"); settingName: "highResAprilTagDetectionInMapping"; inverted: true }
    SettingCheckBox { caption: qsTr("Use frame grabbing thread\nto precompute helper data"); settingName: "computePyramidsDuringFrameGrab" }
    WhiteLine {}
    StyledText {
        width: parent.width
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        font.pixelSize: styles.fontSizeSmall
        text: "<font color=\"" + styles.accentColor + "\">" + qsTr("RGB Resolution: ") + "</font>"
              + qsTr("Pick a low resolution for best speed in the Sensor Settings.")
    }
}
