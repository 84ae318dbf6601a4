import QtQuick 2.9
import "FocusKeys.js" as FocusKeys

// A flat rectangular button. Extra items declared inside it are placed beside
// the label.
Rectangle {
    id: root

    property string text: ""
    property bool active: true
    property bool checkable: false
    property bool checked: false
    property color unpressedButtonColor: styles.buttonColor
    property color unpressedTextColor: styles.textColorGeneral
    property int margin: Math.floor(styles.fontSizeButtons / 2)
    // Qt alignment flags: where the label (and extra content) sits.
    // Widgets that log their clicks in their own words switch this off.
    property bool logClicks: true
    property int contentAlignment: Qt.AlignHCenter | Qt.AlignVCenter
    property alias label: label
    property alias fontPixelSize: label.font.pixelSize
    default property alias extraContent: extraRow.data

    readonly property bool pressed: mouseArea.pressed
    readonly property int recommendedWidth: Math.max(styles.minButtonWidth, content.implicitWidth + 2 * margin)
    readonly property int recommendedHeight: Math.max(styles.normalButtonHeight, content.implicitHeight + 2 * margin)

    signal clicked(var mouse)

    // Keyboard: reached with Tab, pressed with Space or Enter.
    activeFocusOnTab: enabled && active
    Keys.onSpacePressed: { root.click(); event.accepted = true; }
    Keys.onReturnPressed: { root.click(); event.accepted = true; }
    Keys.onEnterPressed: { root.click(); event.accepted = true; }
    Keys.onTabPressed: event.accepted = FocusKeys.tab(root, true)
    Keys.onBacktabPressed: event.accepted = FocusKeys.tab(root, false)
    FocusFrame {}

    implicitWidth: recommendedWidth
    implicitHeight: recommendedHeight
    width: recommendedWidth
    height: recommendedHeight
    color: !enabled ? styles.buttonDisabled
                    : (pressed || checked) ? styles.buttonColorPressed : unpressedButtonColor

    function handleClick(mouse) {
        if (logClicks)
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
        id: content
        spacing: root.margin
        x: (root.contentAlignment & Qt.AlignLeft) ? root.margin
           : (root.contentAlignment & Qt.AlignRight) ? root.width - width - root.margin
           : (root.width - width) / 2
        y: (root.contentAlignment & Qt.AlignTop) ? root.margin
           : (root.contentAlignment & Qt.AlignBottom) ? root.height - height - root.margin
           : (root.height - height) / 2

        StyledText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            // Labels may be names from a file (targets): shown as they are.
            textFormat: Text.PlainText
            text: root.text
            visible: text !== ""
            font.pixelSize: styles.fontSizeButtonsSmall
            // A checked button is filled as a pressed one is, so its label
            // takes the pressed colour too: a label in the accent colour
            // would vanish on the accent fill.
            color: !root.enabled ? styles.textColorDisabled
                                 : (root.pressed || root.checked) ? styles.dialogColor : root.unpressedTextColor
        }
        Row {
            id: extraRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: root.margin
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: root.enabled && root.active
        onClicked: root.handleClick(mouse)
    }

    // While inactive the button is covered and swallows every input.
    Rectangle {
        anchors.fill: parent
        visible: !root.active
        color: "#aa333333"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel.accepted = true
        }
    }
}
