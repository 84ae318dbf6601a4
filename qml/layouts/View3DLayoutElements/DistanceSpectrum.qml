import QtQuick 2.9

// The legend of the deviation colours: the colour wheel from its start angle
// to its end angle, nearest distance at the bottom.
Item {
    id: root
    property real minDistance: 0
    property real maxDistance: 500
    readonly property real startAngle: 4 / 6
    readonly property real endAngle: -0.5 / 6
    readonly property real angleLength: endAngle - startAngle
    readonly property real absAngleLength: 0.75

    implicitWidth: 24
    implicitHeight: 160

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.hsva(root.startAngle + root.angleLength, 1, 1, 1) }
            GradientStop { position: 0.5; color: Qt.hsva(root.startAngle + root.angleLength / 2, 1, 1, 1) }
            GradientStop { position: 1.0; color: Qt.hsva(root.startAngle, 1, 1, 1) }
        }
    }
}
