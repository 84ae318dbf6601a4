import QtQuick 2.9
import "../styles"
import "../components"

// The frame every page is built in: its menu bar with the page's icons and
// title, a notice across the page for what it has to tell (a scan that
// could not be opened or saved), and Escape handed to the data object
// first. Satisfies the page contract.
Rectangle {
    id: root

    property bool completed: false
    property string pageTitle: ""
    property string notice: ""
    property alias menuBar: menuBar
    // The icons of the page's menu bar.
    property alias icons: menuBar.icons

    color: styles.backgroundColor

    Component.onCompleted: completed = true

    // Escape goes to the data object first (it closes dialogs).
    Keys.onEscapePressed: {
        if (!mainData.handleEscapeRequest())
            root.handleEscape();
    }

    function handleEscape() {}

    function handleBackButton(event) {
        if (mainData.handleEscapeRequest())
            event.accepted = true;
    }

    StyledCenteredText {
        id: noticeText
        objectName: "pageNotice"
        anchors.centerIn: parent
        width: parent.width * 0.7
        text: root.notice
        wrapMode: Text.WordWrap
        font.pixelSize: styles.fontSizeMedium
        color: styles.textColorDisabled
    }

    HVMenuBar {
        id: menuBar
        caption: root.pageTitle
    }
}
