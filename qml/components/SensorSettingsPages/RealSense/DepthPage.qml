import QtQuick 2.9
import "../../../styles"
import "../.."
import ".."

SensorPageBase {
    id: root
    readonly property bool isL515: (upd, cc ? cc.sensorUID(sensorIndex) : -2) === 30
    property bool warningAccepted: false

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Laser Power") }
            HVSlider {
                objectName: "laserPowerSlider"
                width: parent.width
                from: 0.0
                to: 1.0
                value: (root.upd, root.cc ? root.cc.getSensorSettingReal(root.sensorIndex, root.cc.laserPowerKeyConstant(), 1.0) : 1.0)
                onMoved: root.cc.setSensorSettingReal(root.sensorIndex, root.cc.laserPowerKeyConstant(), value)
            }
            WhiteLine {}
            Column {
                objectName: "depthWarning"
                visible: !root.warningAccepted
                width: parent.width
                spacing: styles.iconSpacing
                StyledText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: qsTr("WARNING: Changing the input depth resolution is offered for increased compatibility.") + "\n"
                          + (root.isL515
                             ? qsTr("A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.")
                             : qsTr("Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction."))
                }
                StyledButton {
                    objectName: "acceptDepthWarningButton"
                    text: qsTr("OK, understood.")
                    onClicked: root.warningAccepted = true
                }
            }
            StyledText {
                visible: root.warningAccepted && root.isL515
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("Specific to L500 series: Prefer a lower resolution for increased range. ")
                      + qsTr("Higher input resolutions do NOT increase reconstruction quality in Orbex.\n")
                      + qsTr("XGA (1024 x 768) is not recommended.")
            }
            ResolutionList {
                objectName: "depthResolutionList"
                visible: root.warningAccepted
                width: parent.width
                dialog: root.dialog
                sensorIndex: root.sensorIndex
                isDepth: true
                label: qsTr("Depth Resolution: ")
                logName: "Depth"
            }
        }
    }
}
