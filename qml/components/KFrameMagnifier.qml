import QtQuick 2.15
import Halvane 1.0

// The key frame around the pointer, enlarged, with a cross-hair at the
// picked pixel; "Missing Value" below it where the key frame has no depth at
// that pixel (the section's centre is not opaque).
Rectangle {
    id: magnifier

    property var imageSource: typeof quinceImageProvider !== "undefined" ? quinceImageProvider : null
    property int quinceIndex: -1
    property real zoom: 4
    property real largeIconSize: typeof styles !== "undefined" && styles ? styles.iconSizeLarge : 64
    readonly property int sectionSize: Math.max(1, Math.round(width / zoom / 2))
    property int centerAlpha: 255

    width: Math.max(2 * largeIconSize, 256)
    height: width
    color: "black"
    border.color: "white"

    // rX, rY: the pointer as fractions of the key frame's image.
    function showAt(rX, rY) {
        if (!imageSource || quinceIndex < 0)
            return;
        var section = imageSource.getImageSectionRGBA(quinceIndex, rX, rY, sectionSize, sectionSize, true);
        if (!section)
            return;
        painter.image = section;
        centerAlpha = imageSource.getCenterAlpha(section);
    }

    ImagePainter {
        id: painter
        anchors.fill: parent
        anchors.margins: 1
        smooth: false
    }
    Rectangle { anchors.centerIn: parent; width: parent.width / 4; height: 1; color: "#FF00FF00" }
    Rectangle { anchors.centerIn: parent; width: 1; height: parent.height / 4; color: "#FF00FF00" }
    Text {
        objectName: "missingValue"
        anchors { top: parent.bottom; horizontalCenter: parent.horizontalCenter; topMargin: 4 }
        visible: magnifier.centerAlpha !== 255
        text: qsTr("Missing Value")
        color: "white"
        style: Text.Outline
        styleColor: "black"
    }
}
