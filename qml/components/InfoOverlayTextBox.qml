import QtQuick 2.9
import QtGraphicalEffects 1.0
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// A guidance box with a "Don't show again" option. The "Hide" strip destroys
// the box, so `noMoreShow` has to be read in the closedManually() handler.
Rectangle {
    id: root

    property string captionText: qsTr("Caption text here.")
    property string contentText: qsTr("Guidance text here.")
    property bool noMoreShowVisible: true
    readonly property bool noMoreShow: dontShowBox.checked

    signal closedManually()
    signal contentClicked()

    z: styles.zModal
    color: styles.translucentBlack
    implicitHeight: textColumn.height + 2 * styles.iconSpacing

    Column {
        id: textColumn
        anchors.left: parent.left
        anchors.right: hideStrip.left
        anchors.leftMargin: 2 * styles.iconSpacing
        anchors.rightMargin: 3 * styles.iconSpacing
        y: styles.iconSpacing
        spacing: styles.iconSpacing

        StyledText {
            width: parent.width
            text: root.captionText
            color: "white"
            font.bold: true
            font.pixelSize: styles.fontSizeMedium
            wrapMode: Text.WordWrap
        }
        StyledText {
            width: parent.width
            text: root.contentText
            color: "white"
            font.pixelSize: styles.fontSizeMedium * 0.9
            wrapMode: Text.WordWrap
            onLinkActivated: ExternalLinks.open(link)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: parent.hoveredLink !== "" ? Qt.NoButton : Qt.LeftButton
                onClicked: root.contentClicked()
            }
        }
        StyledCheckBox {
            id: dontShowBox
            visible: root.noMoreShowVisible
            text: qsTr("Don't show again")
            size: styles.fontSizeSmall
            font.pixelSize: styles.fontSizeSmall
            padding: 0
        }
    }

    Rectangle {
        id: hideStrip
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width * 0.2
        color: "#555555"

        Column {
            anchors.centerIn: parent
            Image {
                id: arrow
                anchors.horizontalCenter: parent.horizontalCenter
                width: styles.iconSizeSmall
                height: styles.iconSizeSmall
                source: "qrc:/images/white_right_arrowhead.png"
                fillMode: Image.PreserveAspectFit
                mipmap: true
                layer.enabled: hideArea.pressed
                layer.effect: ColorOverlay { color: styles.iconBgColorPressed }
            }
            StyledText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Hide")
                font.pixelSize: styles.fontSizeIcon
                color: hideArea.pressed ? styles.iconBgColorPressed : "white"
            }
        }
        MouseArea {
            id: hideArea
            anchors.fill: parent
            onClicked: {
                root.closedManually();
                root.destroy();
            }
        }
    }
}
