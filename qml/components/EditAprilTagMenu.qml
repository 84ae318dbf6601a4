import QtQuick 2.9
import "../styles"

// The context menu of one AprilTag in a key frame: use or drop the tag for
// targeting, make it the main tag, or give it surveyed coordinates. Fills
// its parent while open so that a press beside the menu closes it.
Item {
    id: root

    property int kfIndex: -1
    property int aprilTagID: -1
    // Whether the tag takes part in targeting now: the first entry undoes it.
    property bool initialState: false
    property bool enable_Toggle: true
    property bool enable_SetMain: true
    property bool enable_NewControl: true
    readonly property alias menu: menu

    signal toggleClicked()
    signal setAsMainBtnClicked()
    signal newControlPointClicked()

    // Kept apart from the menu's own visibility, which follows this item's.
    property bool shown: false

    anchors.fill: parent
    visible: shown

    function showAt(px, py) {
        shown = true;
        menu.showAt(px, py);
    }
    function close() {
        shown = false;
        menu.visible = false;
    }

    MouseArea { anchors.fill: parent; onPressed: root.close() }

    VerticalButtonContextMenu {
        id: menu
        objectName: "aprilTagMenu"
        title: qsTr("April Tag")
        buttonList: [root.initialState ? qsTr("Disable") : qsTr("Enable"), qsTr("Set As Main"), qsTr("New Control Point")]
        buttonEnabledList: [root.enable_Toggle, root.enable_SetMain, root.enable_NewControl]
        onClosed: root.shown = false
        onButtonClicked: {
            root.close();
            if (index === 0)
                root.toggleClicked();
            else if (index === 1)
                root.setAsMainBtnClicked();
            else
                root.newControlPointClicked();
        }
    }
}
