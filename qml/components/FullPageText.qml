import QtQuick 2.9
import "../styles"

// A fading page for long texts: a backdrop, a black centre panel with a
// title, the scrolling text and an "Okay" button.
FadingItem {
    id: root

    property string title: ""
    property alias fileSource: textView.fileSource
    property alias stringSource: textView.stringSource
    property alias textView: textView

    anchors.fill: parent
    visible: false

    function resetFlick() {
        textView.resetFlick();
    }

    // Escape and Enter both do what "Okay" does.
    OverlayKeys {
        target: root
        onEscapePressed: root.visible = false
        onAcceptPressed: root.visible = false
    }

    InteractionBlockingOverlay {
        anchors.fill: parent
        color: styles.translucentBlack
        onClicked: root.visible = false
    }

    Rectangle {
        id: panel
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * (Math.floor(root.width / Math.max(1, root.height)) > 1 ? 0.8 : 0.5)
        height: parent.height
        color: "black"
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        StyledText {
            id: titleText
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.height / 30
            text: root.title
            font.pixelSize: styles.fontSizeLarge
        }
        ScrollingTextView {
            id: textView
            anchors.top: titleText.bottom
            anchors.topMargin: styles.iconSpacing
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * styles.iconSpacing
            height: root.height * 0.8
        }
        StyledButton {
            anchors.top: textView.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Okay")
            onClicked: root.visible = false
        }
    }
}
