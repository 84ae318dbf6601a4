import QtQuick 2.9
import "../styles"

// One scan of the gallery: its thumbnail with the name, caption, size and
// date over the bottom, badges in the corners, and the selection look.
Item {
    id: root
    objectName: "galleryTile"

    property string imageSrc: ""
    property bool selectionMode: false
    property bool selected: false
    // The text lines over the bottom of the picture, top to bottom.
    property var textLines: []
    property bool postProcessed: false
    property bool hasGnssData: false
    property bool staircase: false

    signal clicked()
    signal pressAndHold()


    Rectangle {
        id: frame
        anchors { fill: parent; margins: 4 }
        color: styles.backgroundColor
        border.color: root.selected ? styles.accentColor : "transparent"
        border.width: root.selected ? 5 : 0
        Image {
            anchors { fill: parent; margins: 5 }
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            source: root.imageSrc
        }
        Rectangle { anchors.fill: parent; color: styles.accentColor_O33; visible: root.selected }
        Column {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
            Repeater {
                model: root.textLines
                StyledText {
                    width: parent.width
                    objectName: "tileText"
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: modelData
                    style: Text.Raised
                    styleColor: "black"
                }
            }
        }
        Row {
            anchors { left: parent.left; top: parent.top; margins: 6 }
            spacing: 4
            // The GNSS badge uses the staircase badge's picture.
            GalleryBadge { objectName: "gnssBadge"; visible: root.hasGnssData; source: "qrc:/images/staircase.png"; size: frame.height / 6 }
            GalleryBadge { objectName: "staircaseBadge"; visible: root.staircase; source: "qrc:/images/staircase.png"; size: frame.height / 6 }
        }
        GalleryBadge {
            objectName: "postProcessedBadge"
            anchors { right: parent.right; bottom: parent.bottom; margins: 6 }
            visible: root.postProcessed
            source: "qrc:/images/star.png"
            size: frame.height / 6
        }
        Rectangle {
            objectName: "selectionCheckBox"
            visible: root.selectionMode
            anchors { right: parent.right; top: parent.top; margins: 6 }
            width: root.width / 6
            height: width
            color: root.selected ? styles.accentColor : "transparent"
            border.color: styles.accentColor
            border.width: 2
            StyledText { anchors.centerIn: parent; visible: root.selected; text: "\u2713" }
        }
    }
    MouseArea {
        anchors.fill: parent
        pressAndHoldInterval: 550
        onClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
    }
}
