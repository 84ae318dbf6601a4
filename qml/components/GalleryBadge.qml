import QtQuick 2.9
import QtGraphicalEffects 1.0

// A corner badge of a gallery tile: a white picture on a dark radial shade,
// readable on light thumbnails too.
Item {
    property alias source: picture.source
    property real size: 24
    width: size
    height: size
    RadialGradient {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#C0000000" }
            GradientStop { position: 0.5; color: "#00000000" }
        }
    }
    Image {
        id: picture
        anchors { fill: parent; margins: parent.width * 0.15 }
        fillMode: Image.PreserveAspectFit
        mipmap: true
    }
}
