import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"

// The open-source notices page of the About pane.
FadingItem {
    id: root

    anchors.fill: parent
    visible: false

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
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * (Math.floor(root.width / Math.max(1, root.height)) > 1 ? 0.8 : 0.5)
        height: parent.height
        color: "black"
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        StyledText {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            text: qsTr("Open Source Licenses")
            font.pixelSize: styles.fontSizeLarge
        }
        LicenseList {
            id: list
            anchors.top: title.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            height: root.height * 0.8 - title.height - 40
            onMoreDetails: root.showDetails(details)
        }
        StyledButton {
            anchors.top: list.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Okay")
            onClicked: root.visible = false
        }
    }

    readonly property alias list: list
    readonly property alias detailsPage: detailsPage

    function showDetails(details) {
        detailsPage.resetFlick();
        detailsPage.stringSource = details;
        detailsPage.visible = true;
    }

    FullPageText {
        id: detailsPage
        objectName: "licenseDetails"
        textView.textFormat: Text.PlainText
    }
}
