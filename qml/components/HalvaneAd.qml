import QtQuick 2.9
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// The "made by" card of the gallery.
Rectangle {
    id: root

    property string titleText: qsTr("made by")
    property string middleText: ""
    property string endText: ""
    property bool showImage: false
    property color bgColor: "#DDFFFFFF"
    property color textColor: styles.textColorGeneral
    property color endTextColor: textColor
    property color separatorColor: "black"
    property real padding: 10
    // The maker's web site.
    property string makerSiteAddress: "https://www.orbex.example/"

    width: 300
    height: column.height + 2 * padding
    z: 100000
    color: mouseArea.pressed ? styles.thumbBgColorPressed : bgColor

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.padding
        width: parent.width
        spacing: 5

        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.titleText
            color: root.textColor
            font.pixelSize: styles.fontSizeSmall
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.9
            source: "qrc:/images/hvlogo_line_270.png"
            fillMode: Image.PreserveAspectFit
            mipmap: true
            visible: root.showImage
        }
        Item { width: 1; height: 4 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.9
            height: 1
            color: root.separatorColor
        }
        Item { width: 1; height: 4 }
        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.width - 45
            visible: root.middleText !== ""
            text: root.middleText
            color: root.textColor
            font.pixelSize: styles.fontSizeSubSmall
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.width - 45
            visible: root.endText !== ""
            text: root.endText
            color: root.endTextColor
            font.pixelSize: styles.fontSizeSubSmall
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: {
            if (typeof ga !== "undefined")
                ga.click("HalvaneAd", "HalvaneAd");
            ExternalLinks.open(root.makerSiteAddress);
        }
    }
}
