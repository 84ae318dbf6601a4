import QtQuick 2.9
import "../../styles"

// A button of the 3D page's menu bar into one interaction mode: checked while
// the mode lasts; a click enters the mode or, in it, returns to the basic one.
StyledIcon {
    // The 3D page and the mode the button stands for.
    property var view3d: null
    property int mode: 0

    hidden: view3d === null || view3d.loadError !== ""
    active: view3d !== null && !view3d.flying
    checked: view3d !== null && view3d.interactionMode === mode
    onClicked: view3d.toggleInteractionMode(mode)
}
