import QtQuick 2.9
import QtGraphicalEffects 1.0
import "IconGroupSupport.js" as IconGroupSupport

// The icon-and-label pill of the 3D-view overlays.
Item {
    id: root

    property url source: ""
    property string text: ""
    property bool active: true
    property bool selected: false
    property alias checked: root.selected
    property real inactiveOpacity: 0.38
    property int targetHeight: Math.floor(styles.toolBarButtonHeight * 0.5)
    property int targetWidth: buttonGroup ? buttonGroup.widthRule : Math.floor(styles.toolBarButtonWidth * 2.2)

    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool pressed: mouseArea.pressed
    readonly property var buttonGroup: { parent; return IconGroupSupport.findButtonGroup(root); }

    signal clicked()

    width: Math.max(targetWidth, targetHeight + label.implicitWidth + 3 * styles.toolBarButtonMargin)
    height: targetHeight
    opacity: (!active || !(hovered || selected)) ? inactiveOpacity : 1.0

    function click() {
        if (active && enabled) {
            tlog.log1("> Icon \"" + text + "\" clicked.");
            clicked();
        }
    }

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: styles.toolBarButtonMargin
        spacing: styles.toolBarButtonMargin
        Image {
            width: root.targetHeight
            height: root.targetHeight
            source: root.source
            fillMode: Image.PreserveAspectFit
            mipmap: true
        }
        StyledText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.pixelSize: root.buttonGroup ? root.buttonGroup.fontPixelSizeRule : styles.fontSizeIcon
            onContentWidthChanged: root.checkLabelFits()
        }
    }
    Glow {
        anchors.fill: content
        source: content
        color: "white"
        radius: 6
        samples: 25
        spread: 0.1
        visible: root.selected && !root.hovered
    }

    // Whether the label runs out of the pill at the group's current rules.
    function labelOverflows() {
        return label.font.pixelSize > 3 && label.text !== ""
                && label.contentWidth > (root.width - root.targetHeight - 3 * styles.toolBarButtonMargin);
    }
    function labelTooBig() {
        return label.visible && labelOverflows();
    }

    // A label that changed may need other rules, smaller or larger.
    function checkLabelFits() {
        if (buttonGroup)
            buttonGroup.requestLayout();
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.active && root.enabled
        onClicked: root.click()
    }
}
