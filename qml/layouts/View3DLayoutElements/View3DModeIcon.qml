import QtQuick 2.9
import "../../styles"

// A button of the 3D page's menu bar into one interaction mode: checked while
// the mode lasts; a click enters the mode or, in it, returns to the basic one.
// While checked it stays white on an accent-tinted ground with an accent bar
// below, so that the mode in force reads as on, not as unavailable.
StyledIcon {
    id: root
    // The 3D page and the mode the button stands for.
    property var view3d: null
    property int mode: 0

    hidden: view3d === null || view3d.loadError !== ""
    active: view3d !== null && !view3d.flying
    checked: view3d !== null && view3d.interactionMode === mode
    colorizeIconWhenSelected: false
    bgColor: checked ? styles.accentColor_O33 : styles.iconBgColor
    onClicked: view3d.toggleInteractionMode(mode)

    Rectangle {
        objectName: "activeModeBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 3
        color: styles.accentColor
        visible: root.checked
    }
}
