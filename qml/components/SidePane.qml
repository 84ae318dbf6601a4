import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"

// The panel of every settings screen: a header with a back icon and a
// flickable column. Items declared inside it go into the column.
Rectangle {
    id: root

    property bool isRight: true
    property string headerText: qsTr("Settings")
    property int headerFontSize: styles.fontSizeLarge * 1.2
    property int contentSpacing: styles.iconSpacing
    readonly property real padding: width * 0.07
    readonly property alias contentColumn: column
    default property alias content: column.data

    signal backClicked()

    width: styles.sideBarWidth
    height: parent ? parent.height : 0
    anchors.right: isRight && parent ? parent.right : undefined
    anchors.left: !isRight && parent ? parent.left : undefined
    color: styles.sidepaneBackgroundColor

    // Clicks on the pane never reach what lies behind it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: root.padding / 2
        height: Math.max(headerLabel.height, backIcon.height)

        StyledText {
            id: headerLabel
            anchors.left: parent.left
            anchors.leftMargin: root.padding
            anchors.right: backIcon.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.headerText
            color: styles.accentColor
            font.pixelSize: root.headerFontSize
            wrapMode: Text.WordWrap
        }
        StyledIcon {
            id: backIcon
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/images/back.png"
            targetWidth: styles.iconSizeMedium * 1.2
            targetHeight: styles.iconSizeMedium * 1.2
            sourceScale: 1.2
            usePadding: false
            onClicked: root.backClicked()
        }
    }

    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.padding
        contentWidth: width
        contentHeight: column.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            // Kept clear of the scroll bar, which lies over the right edge.
            width: flick.width - (paneBar.visible ? paneBar.width + styles.iconSpacing / 2 : 0)
            spacing: root.contentSpacing
        }
        QQC.ScrollBar.vertical: StyledScrollBar { id: paneBar; control: flick; color: styles.buttonColor }
    }
}
