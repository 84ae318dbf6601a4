import QtQuick 2.9
import "FocusKeys.js" as FocusKeys

// A full-width row button of the side panes: icon, then label.
Rectangle {
    id: root

    property string text: ""
    property url iconSource: ""
    property real iconScale: 1.0
    property bool active: true
    property bool checkable: false
    property bool checked: false
    property color unpressedTextColor: styles.textColorGeneral
    readonly property bool pressed: mouseArea.pressed

    signal clicked(var mouse)

    // Keyboard: reached with Tab, pressed with Space or Enter.
    activeFocusOnTab: enabled && active
    Keys.onSpacePressed: { root.click(); event.accepted = true; }
    Keys.onReturnPressed: { root.click(); event.accepted = true; }
    Keys.onEnterPressed: { root.click(); event.accepted = true; }
    Keys.onTabPressed: event.accepted = FocusKeys.tab(root, true)
    Keys.onBacktabPressed: event.accepted = FocusKeys.tab(root, false)
    FocusFrame {}

    width: parent ? parent.width : 100
    height: styles.iconSizeMedium
    // Hover shows only once the pointer moved over the button: a pane that
    // opens under a resting pointer (after a click on the row at the same
    // place) would otherwise show one of its rows as if chosen.
    property bool pointerMoved: false
    color: mouseArea.containsMouse && pointerMoved ? "#40FFFFFF" : "#00000000"
    opacity: active ? 1.0 : 0.5

    function handleClick(mouse) {
        tlog.log1("> Button \"" + text + "\" clicked.");
        if (checkable)
            checked = !checked;
        clicked(mouse);
    }

    function click() {
        if (active && enabled)
            handleClick(null);
    }

    Row {
        anchors.fill: parent
        spacing: root.width * 0.05

        Item {
            width: root.height
            height: root.height
            Image {
                anchors.centerIn: parent
                width: parent.width * root.iconScale
                height: parent.height * root.iconScale
                source: root.iconSource
                fillMode: Image.PreserveAspectFit
                mipmap: true
            }
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - root.height - parent.spacing
            text: root.text
            elide: Text.ElideRight
            font.pixelSize: styles.fontSizeThumbText * 0.9
            font.family: styles.fontName
            color: !root.enabled ? styles.textColorDisabled
                                 : root.pressed ? styles.dialogColor : root.unpressedTextColor
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled && root.active
        onPositionChanged: root.pointerMoved = true
        onExited: root.pointerMoved = false
        onClicked: root.handleClick(mouse)
    }
}
