import QtQuick 2.9
import "../styles"
import "../styles/FocusKeys.js" as FocusKeys

// A clickable row: a square box, then the word-wrapped caption.
Item {
    id: root

    property string caption: ""
    property int textSize: styles.fontSizeTiny
    property int boxToTextMargin: styles.iconSpacing
    property real radius: 0
    property bool checked: false
    property color textColor: enabled ? "white" : "gray"
    property color boxColor: enabled ? styles.accentColor : "gray"
    property real maximumTextWidth: parent ? parent.width - box.width - boxToTextMargin - 2 : 400

    signal userHasToggled(bool isChecked)

    function toggle() {
        root.checked = !root.checked;
        root.userHasToggled(root.checked);
    }

    // Keyboard: reached with Tab, toggled with Space or Enter.
    activeFocusOnTab: enabled
    Keys.onSpacePressed: { root.toggle(); event.accepted = true; }
    Keys.onReturnPressed: { root.toggle(); event.accepted = true; }
    Keys.onEnterPressed: { root.toggle(); event.accepted = true; }
    Keys.onTabPressed: event.accepted = FocusKeys.tab(root, true)
    Keys.onBacktabPressed: event.accepted = FocusKeys.tab(root, false)
    FocusFrame {}

    width: box.width + boxToTextMargin + captionText.width + 2
    height: Math.max(captionText.height, box.height)

    Rectangle {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        width: root.textSize
        height: root.textSize
        radius: root.radius
        color: root.checked ? root.boxColor : "transparent"
        border.width: 2
        border.color: root.checked ? root.boxColor : root.textColor
        Image {
            anchors.fill: parent
            anchors.margins: 2
            source: "qrc:/images/checkboxFill.png"
            fillMode: Image.PreserveAspectFit
            mipmap: true
            visible: root.checked
        }
    }
    StyledText {
        id: captionText
        anchors.left: box.right
        anchors.leftMargin: root.boxToTextMargin
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, root.maximumTextWidth))
        text: root.caption
        wrapMode: Text.WordWrap
        color: root.textColor
        font.pixelSize: root.textSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.toggle()
    }
}
