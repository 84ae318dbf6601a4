import QtQuick 2.9
import "../styles"

// One connected sensor in the dialog's list: its name (red when it has a
// problem, with the 3D icon for a sensor that can be primary) and its serial.
SensorButtonBase {
    id: root

    property string textSub: ""
    property bool haveProblem: false
    property real fontSizePrimary: styles.fontSizeSmall

    implicitHeight: column.implicitHeight + 2 * marginLeft

    Row {
        anchors.left: parent.left
        anchors.leftMargin: root.marginLeft
        anchors.right: parent.right
        anchors.rightMargin: root.marginRight
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.marginLeft

        Image {
            visible: root.is3dSensor
            source: "qrc:/images/rgbd.png"
            height: root.fontSizePrimary * 1.4
            width: visible ? height : 0
            fillMode: Image.PreserveAspectFit
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: column
            width: parent.width - x
            StyledText {
                objectName: "sensorButtonPrimaryText"
                width: parent.width
                text: root.textPrimary
                elide: Text.ElideRight
                font.pixelSize: root.fontSizePrimary
                color: root.haveProblem ? "red" : root.foregroundColor
            }
            Row {
                visible: root.textSub !== ""
                spacing: root.marginLeft / 2
                StyledText {
                    text: root.textSub
                    font.pixelSize: root.fontSizePrimary * 0.7
                    color: root.haveProblem ? "red" : root.foregroundColor
                }
                Image {
                    visible: root.isSelectedAsHiResCamera
                    source: "qrc:/images/camera_selected.png"
                    height: root.fontSizePrimary * 0.7
                    width: height
                    fillMode: Image.PreserveAspectFit
                }
            }
        }
    }
}
