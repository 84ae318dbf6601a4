import QtQuick 2.9
import "../styles"

// A square icon that reacts to clicks; dimmed while disabled.
Rectangle {
    id: root
    property url iconSource: ""
    property bool active: true
    signal clicked()

    width: styles.fontSizeMedium * 2
    height: width
    radius: 4
    color: mouse.pressed ? styles.accentColor : "transparent"
    opacity: active ? 1.0 : 0.35

    Image {
        anchors.fill: parent
        anchors.margins: parent.width * 0.15
        source: root.iconSource
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.active && root.visible
        onClicked: root.clicked()
    }
}
