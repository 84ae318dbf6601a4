import QtQuick 2.9
import "../styles"

// The round scan button: "stopped" shows the record mark, "started" a turning
// ring. Clicks pass only while active; holding it down sets pressedAndHeld
// until release. A ring around it shows the tracking fitness.
Item {
    id: root

    property bool active: true
    property bool pressedAndHeld: false
    property real fitness: 0
    readonly property bool started: state === "started"

    signal clicked()

    state: "stopped"
    states: [
        State { name: "stopped" },
        State { name: "started" }
    ]

    Image {
        anchors.fill: parent
        source: "qrc:/images/btn_scan_normal.png"
        visible: !root.started
        opacity: root.active ? 1.0 : 0.5
        fillMode: Image.PreserveAspectFit
        mipmap: true
    }
    Image {
        id: startedImage
        anchors.fill: parent
        source: "qrc:/images/btn_scan_pressed.png"
        visible: root.started
        fillMode: Image.PreserveAspectFit
        mipmap: true
        RotationAnimation on rotation {
            running: root.started
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 2000
        }
    }

    // Fitness: from 12 o'clock clockwise in the accent colour; while started
    // the rest of the circle covers the turning ring beneath.
    Canvas {
        id: fitnessRing
        anchors.fill: parent
        property real fitness: Math.max(0, Math.min(1, root.fitness))
        onFitnessChanged: requestPaint()
        Connections {
            target: root
            function onStartedChanged() { fitnessRing.requestPaint(); }
        }
        onPaint: {
            var context = getContext("2d");
            context.reset();
            var radius = 0.85 * width / 2;
            var centre = width / 2;
            var start = -Math.PI / 2;
            var end = start + fitness * 2 * Math.PI;
            context.lineWidth = 0.28 * radius;
            context.strokeStyle = styles.accentColor;
            context.beginPath();
            context.arc(centre, centre, radius, start, end, false);
            context.stroke();
            if (root.started && fitness < 1) {
                context.strokeStyle = Qt.darker(styles.accentColor, 3.5);
                context.beginPath();
                context.arc(centre, centre, radius, end, start + 2 * Math.PI, false);
                context.stroke();
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#55FFFFFF"
        visible: mouseArea.pressed
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onPressAndHold: root.pressedAndHeld = true
        onReleased: root.pressedAndHeld = false
        onCanceled: root.pressedAndHeld = false
        onClicked: {
            if (root.active)
                root.clicked();
        }
    }
}
