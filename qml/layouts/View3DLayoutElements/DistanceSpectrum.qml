import QtQuick 2.15
import QtQuick.Controls 2.2

// The legend of the deviation colours: a horizontal bar along the colour
// wheel from its start angle to its end angle, nearest distance at the left.
// Pressing the bar tells the colour and distance at that place.
Item {
    id: root
    property real minDistance: 0
    property real maxDistance: 500
    // The display unit (millimetres per unit), its decimals and its name.
    property real unitScale: 1.0
    property int unitDecimals: 0
    property string unitShortName: "mm"
    readonly property real startAngle: 4 / 6
    readonly property real endAngle: -0.5 / 6
    readonly property real angleLength: endAngle - startAngle
    readonly property real absAngleLength: 0.75
    readonly property real pressedFraction: Math.max(0, Math.min(1, pressArea.mouseX / Math.max(1, bar.width)))

    implicitWidth: 200
    implicitHeight: 24 + label.height + 4

    // The wheel: red, yellow, green, aqua, blue, magenta, back to red.
    function wheelColor(angle) {
        var a = angle - Math.floor(angle);
        var segment = Math.floor(6 * a);
        var t = 6 * a - segment;
        switch (segment) {
        case 0: return Qt.rgba(1, t, 0, 1);
        case 1: return Qt.rgba(1 - t, 1, 0, 1);
        case 2: return Qt.rgba(0, 1, t, 1);
        case 3: return Qt.rgba(0, 1 - t, 1, 1);
        case 4: return Qt.rgba(t, 0, 1, 1);
        default: return Qt.rgba(1, 0, 1 - t, 1);
        }
    }
    function distanceText(fraction) {
        var distance = fraction * (maxDistance - minDistance) + minDistance;
        return (distance / unitScale).toFixed(unitDecimals) + " " + unitShortName;
    }

    Label {
        id: label
        objectName: "spectrumLabel"
        visible: pressArea.pressed
        x: Math.max(0, Math.min(root.width - width, pressArea.mouseX - width / 2))
        text: root.distanceText(root.pressedFraction)
        color: root.wheelColor(root.pressedFraction * root.angleLength + root.startAngle)
    }
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 24
        border.color: "black"
        border.width: 1
        // Stops at p / 0.75 across the bar: blue, aqua, green, yellow, red, magenta, blue.
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.000 / 0.75; color: "blue" }
            GradientStop { position: 0.167 / 0.75; color: "aqua" }
            GradientStop { position: 0.333 / 0.75; color: "#00FF00" }
            GradientStop { position: 0.500 / 0.75; color: "yellow" }
            GradientStop { position: 0.667 / 0.75; color: "red" }
            GradientStop { position: 0.833 / 0.75; color: "magenta" }
            GradientStop { position: 1.000 / 0.75; color: "blue" }
        }
        Rectangle {
            visible: pressArea.pressed
            width: 5
            height: parent.height * 1.2
            anchors.verticalCenter: parent.verticalCenter
            x: root.pressedFraction * parent.width - width / 2
            color: "white"
            border.color: "black"
        }
        MouseArea {
            id: pressArea
            anchors.fill: parent
        }
    }
}
