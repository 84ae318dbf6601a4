import QtQuick 2.9
import QtGraphicalEffects 1.0
import "../styles"

// A page's top menu, or a sub-menu when `parentMenuItem` is set. Icons
// declared inside it go into its button group. Pages find their menus among
// their children by the name "HVMenuBar".
Item {
    id: root

    objectName: "HVMenuBar"
    property Item parentMenuItem: null
    property string caption: ""
    property bool showLabel: false
    property int level: parentMenuItem ? parentMenuItem.level + 1 : 0
    property real buttonSpacing: 1.5 * styles.iconSpacing
    property real shadowVOffset: 0
    readonly property real overlap: buttonGroup.overlap
    // A bar whose icons would not stay readable in one row may take more.
    property alias maxRows: buttonGroup.maxRows
    readonly property int barHeight: buttonGroup.rows * styles.toolBarHeight
                                     + (buttonGroup.rows - 1) * buttonGroup.spacing
    readonly property bool isSubMenu: level > 0
    default property alias icons: buttonGroup.data
    readonly property alias buttonGroup: buttonGroup

    // Vertical slide of the bar, as a fraction of the parent menu's bar height.
    property real slideOffset: isSubMenu ? 0.40 : 0
    readonly property real parentBarY: parentMenuItem ? parentMenuItem.barY : 0
    readonly property real barY: parentBarY + (parentMenuItem ? slideOffset * parentMenuItem.barHeight : 0)
    property bool priv_animating: false

    anchors.fill: parent
    visible: !isSubMenu
    z: isSubMenu ? -level : 0

    function show() {
        if (priv_animating)
            return;
        priv_animating = true;
        visible = true;
        z = level;
        if (level >= 2)
            parentMenuItem.slideTo(0, Easing.OutQuad);
        showAnimation.start();
    }

    function hide(showParent) {
        if (priv_animating)
            return;
        priv_animating = true;
        if (level >= 2 && showParent)
            parentMenuItem.slideTo(0.40, Easing.InQuad);
        hideAnimation.start();
    }

    function close() {
        if (!isSubMenu)
            return;
        if (parentMenuItem.isSubMenu)
            parentMenuItem.close();
        hide(false);
    }

    function slideTo(offset, easingType) {
        parentSlide.to = offset;
        parentSlide.easing.type = easingType;
        parentSlide.start();
    }

    NumberAnimation { id: parentSlide; target: root; property: "slideOffset"; duration: 75 }

    ParallelAnimation {
        id: showAnimation
        NumberAnimation { target: root; property: "slideOffset"; from: 0.60; to: 0.40; duration: 75; easing.type: Easing.OutQuad }
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 75 }
        onStopped: root.priv_animating = false
    }
    SequentialAnimation {
        id: hideAnimation
        ParallelAnimation {
            NumberAnimation { target: root; property: "slideOffset"; to: 0.60; duration: 75; easing.type: Easing.InQuad }
            NumberAnimation { target: root; property: "opacity"; to: 0; duration: 75 }
        }
        ScriptAction {
            script: {
                root.z = -root.level;
                root.visible = false;
                root.priv_animating = false;
            }
        }
    }

    // The area above a menu's bar is dimmed.
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: root.barY
        color: styles.translucentBlack
        opacity: root.opacity
        visible: root.isSubMenu
    }

    // A sub-menu takes all mouse input of its page: above the bar goes back
    // to the parent, below the bar closes the chain; the wheel is swallowed.
    MouseArea {
        anchors.fill: parent
        enabled: root.isSubMenu
        acceptedButtons: Qt.AllButtons
        onClicked: {
            if (mouse.y < root.barY)
                root.hide(true);
            else if (mouse.y > root.barY + root.barHeight)
                root.close();
        }
        onWheel: wheel.accepted = true
    }

    Item {
        id: bar
        y: root.barY
        width: parent.width
        height: root.barHeight

        DropShadow {
            anchors.fill: barBackground
            source: barBackground
            radius: root.isSubMenu ? 15 : 8
            samples: root.isSubMenu ? 16 : 8
            verticalOffset: root.isSubMenu ? 5 : root.shadowVOffset
            color: root.isSubMenu ? styles.translucentBlack : "#BB000000"
        }
        Rectangle {
            id: barBackground
            anchors.fill: parent
            color: root.isSubMenu ? styles.subMenuBackgroundColor : styles.menuBackgroundColor
            Rectangle {
                width: parent.width
                height: 2
                color: styles.accentColor
                visible: root.isSubMenu
            }
        }
        // The bar itself takes the clicks that its icons do not.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Row {
            id: barContent
            anchors.fill: parent
            spacing: root.buttonSpacing

            StyledIcon {
                id: backIcon
                hidden: !root.isSubMenu
                source: "qrc:/images/up2.png"
                text: ""
                onClicked: root.hide(true)
            }
            IconSpacer { visible: root.isSubMenu }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.showLabel && root.caption !== ""
                text: root.caption.toUpperCase()
                color: styles.panelColor
                font.pixelSize: styles.fontSizeIcon
            }
            HVButtonGroup {
                id: buttonGroup
                height: parent.height
                spacing: root.buttonSpacing
                availableWidth: barContent.width - x
            }
        }
    }
}
