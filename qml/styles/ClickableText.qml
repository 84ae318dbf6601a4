import QtQuick 2.9
import "FocusKeys.js" as FocusKeys

StyledText {
    id: root
    signal clicked()

    // Keyboard: a link is reached with Tab and followed with Enter or Space.
    activeFocusOnTab: visible && enabled
    Keys.onSpacePressed: { root.clicked(); event.accepted = true; }
    Keys.onReturnPressed: { root.clicked(); event.accepted = true; }
    Keys.onEnterPressed: { root.clicked(); event.accepted = true; }
    Keys.onTabPressed: event.accepted = FocusKeys.tab(root, true)
    Keys.onBacktabPressed: event.accepted = FocusKeys.tab(root, false)
    FocusFrame {}

    colorNormal: mouseArea.pressed ? styles.hyperlinkColorPressed : styles.hyperlinkColor
    font.underline: true

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
