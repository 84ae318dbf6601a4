import QtQuick 2.9
import QtGraphicalEffects 1.0
import "IconGroupSupport.js" as IconGroupSupport

// The icon button of tool bars and menus: an icon above an optional label.
Item {
    id: root

    property url source: ""
    property string text: ""
    property real sourceScale: 1.0
    property bool active: true
    property bool selected: false
    property alias checked: root.selected
    property bool hidden: false
    property bool clickableWhileInactive: false
    property bool colorizeIconWhenSelected: true
    property bool usePadding: true
    property bool changeFocusAfterClick: false
    property color bgColor: styles.iconBgColor
    property int targetWidth: buttonGroup ? buttonGroup.widthRule : styles.toolBarButtonWidth
    property int targetHeight: styles.toolBarButtonHeight

    readonly property bool pressed: mouseArea.pressed
    readonly property bool hovered: mouseArea.containsMouse
    readonly property var buttonGroup: { parent; return IconGroupSupport.findButtonGroup(root); }
    readonly property bool isActive: active && enabled

    signal clicked()

    visible: !hidden
    width: hidden ? 0 : targetWidth
    height: hidden ? 0 : targetHeight
    opacity: isActive ? 1.0 : 0.5

    function click() {
        if ((active || clickableWhileInactive) && enabled) {
            if (changeFocusAfterClick && typeof mainData !== "undefined" && mainData)
                mainData.safetyDummyButton.forceActiveFocus();
            tlog.log1("> Icon \"" + text + "\" clicked.");
            clicked();
        }
    }

    readonly property color foregroundColor: pressed ? styles.iconFgColorPressed
                                            : selected ? styles.iconFgColorSelected : styles.iconFgColor

    Rectangle {
        anchors.fill: parent
        color: (root.pressed && root.isActive) ? styles.iconBgColorPressed
               : (root.hovered && root.isActive) ? "#40FFFFFF" : root.bgColor
    }

    Image {
        id: icon
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.text !== "" ? Math.max(0, (label.y - height) / 2)
                           : (root.height - height) / 2
        // A bar that shrinks its buttons to fit shrinks their icons with them.
        width: Math.min(styles.iconSizeMedium * root.sourceScale, root.width)
        height: width
        source: root.source
        fillMode: Image.PreserveAspectFit
        mipmap: true
        visible: !colorOverlay.visible
    }
    ColorOverlay {
        id: colorOverlay
        anchors.fill: icon
        source: icon
        color: root.foregroundColor
        visible: (root.selected || root.pressed) && root.colorizeIconWhenSelected
    }

    StyledText {
        id: label
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height - height - (root.usePadding ? styles.toolBarButtonBottomPadding : 0)
        width: root.width
        height: root.text !== "" ? 2 * styles.fontSizeIcon : 0
        text: root.text
        visible: root.text !== "" && !(typeof mainData !== "undefined" && mainData && mainData.isResizing)
        wrapMode: Text.WordWrap
        lineHeight: 0.8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: (root.pressed || (root.selected && root.colorizeIconWhenSelected)) ? root.foregroundColor : styles.iconFgColor
        font.pixelSize: root.buttonGroup ? root.buttonGroup.fontPixelSizeRule : styles.fontSizeIcon
        fontSizeMode: root.buttonGroup ? Text.FixedSize : Text.Fit
        minimumPixelSize: 3
        onContentWidthChanged: root.checkLabelFits()
        onContentHeightChanged: root.checkLabelFits()
        onWidthChanged: root.checkLabelFits()
    }

    // Whether the label runs out of its box at the group's current rules:
    // as drawn, and as it would be drawn once shown.
    function labelTooBig() {
        return IconGroupSupport.labelNeedsShrinking(label, 1.0);
    }
    function labelOverflows() {
        return root.text !== "" && IconGroupSupport.labelOverflows(label, 1.0);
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
        enabled: (root.active || root.clickableWhileInactive) && root.enabled
        onClicked: root.click()
    }
}
