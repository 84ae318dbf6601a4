import QtQuick 2.9
import "../../../styles"
import ".."

SensorPageBase {
    id: root
    readonly property bool isL515: (upd, cc ? cc.sensorUID(sensorIndex) : -2) === 30
    readonly property bool irAsColor: (upd, cc ? cc.getSensorSettingInt(sensorIndex, cc.useIRAsColorForTrackingKeyConstant(), 0) : 0) === 1

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: styles.iconSpacing
            StyledCheckBox {
                objectName: "irAsColorCheckBox"
                visible: root.isL515
                text: qsTr("Use LiDAR IR as \"Color\" Stream")
                checked: root.irAsColor
                onClicked: root.cc.setSensorSettingInt(root.sensorIndex, root.cc.useIRAsColorForTrackingKeyConstant(),
                                                       checked ? 1 : 0)
            }
            ResolutionList {
                objectName: "colorResolutionList"
                visible: !(root.isL515 && root.irAsColor)
                width: parent.width
                dialog: root.dialog
                sensorIndex: root.sensorIndex
                isDepth: false
                label: qsTr("Color Sensor Resolution: ")
                logName: "Color"
            }
        }
    }
}
