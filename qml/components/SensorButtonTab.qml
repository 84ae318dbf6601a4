import QtQuick 2.9
import "../styles"

// A tab of the RealSense settings page: its text only, centred and wrapped.
SensorButtonBase {
    id: root
    centerText: true

    StyledText {
        anchors.fill: parent
        anchors.leftMargin: root.marginLeft
        anchors.rightMargin: root.marginRight
        text: root.textPrimary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: root.foregroundColor
    }
}
