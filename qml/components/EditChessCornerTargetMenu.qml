import QtQuick 2.9
import "../styles"

// The context menu of one chess corner in a key frame: associate it with a
// control target (an existing one or a new one), drop its association, or
// remove a corner the user placed. Fills its parent while open so that a
// press beside the menu closes it.
Item {
    id: root

    property int kfIndex: -1
    property int ccIndex: -1
    property bool enableRemoveID: false
    property bool enableRemoveUserCorner: false
    // Scale (unsurveyed) targets may be chosen too.
    property bool enable_scaleTargets: true
    // The control targets in model order: objects with `targetName` and
    // `targetIsReal` (surveyed).
    property var availableTargetsList: []
    readonly property alias menu: menu
    readonly property alias targetList: targetList

    signal newBtnClicked()
    signal idBtnClicked(int targetID_index)
    signal removeBtnClicked()
    signal removeUserTargetBtnClicked()

    // What is open, kept apart from the parts' own visibility, which
    // follows this item's.
    property bool menuShown: false
    property bool listShown: false

    anchors.fill: parent
    visible: menuShown || listShown

    function showAt(px, py) {
        listShown = false;
        targetList.visible = false;
        menuShown = true;
        menu.showAt(px, py);
    }
    function showTargetList(px, py) {
        menuShown = false;
        menu.visible = false;
        listShown = true;
        targetList.showAt(px, py);
    }
    function close() {
        menuShown = false;
        listShown = false;
        menu.visible = false;
        targetList.visible = false;
    }
    function targetEnabled(target) { return target.targetIsReal === true || enable_scaleTargets; }

    MouseArea { anchors.fill: parent; onPressed: root.close() }

    VerticalButtonContextMenu {
        id: menu
        objectName: "chessCornerMenu"
        title: qsTr("Checkerboard Target")
        buttonList: [qsTr("Set Target Association"), qsTr("Remove Target Association"), qsTr("Remove Manual Target")]
        buttonEnabledList: [true, root.enableRemoveID, root.enableRemoveUserCorner]
        onClosed: root.menuShown = false
        onButtonClicked: {
            if (index === 0) {
                root.showTargetList(menu.x, menu.y);
                return;
            }
            root.close();
            if (index === 1)
                root.removeBtnClicked();
            else
                root.removeUserTargetBtnClicked();
        }
    }

    // "New..." and one button per control target, marked as surveyed or
    // scale target.
    Rectangle {
        id: targetList
        objectName: "chessCornerTargetList"
        visible: false
        color: styles.dialogColor
        width: column.width + styles.iconSpacing / 2
        height: Math.min(column.height + styles.iconSpacing, root.height)
        readonly property real buttonWidth: {
            var widest = newButton.recommendedWidth;
            for (var i = 0; i < targets.count; ++i) {
                var button = targets.itemAt(i);
                if (button)
                    widest = Math.max(widest, button.recommendedWidth);
            }
            return widest;
        }

        function showAt(px, py) {
            x = Math.max(0, Math.min(px, root.width - width));
            y = Math.max(0, Math.min(py, root.height - height));
            visible = true;
        }

        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Flickable {
            anchors.fill: parent
            contentHeight: column.height + styles.iconSpacing
            clip: true
            Column {
                id: column
                x: styles.iconSpacing / 4
                y: styles.iconSpacing / 2
                spacing: styles.iconSpacing / 2
                StyledButton {
                    id: newButton
                    objectName: "newTargetButton"
                    text: qsTr("New...")
                    width: targetList.buttonWidth
                    onClicked: { root.close(); root.newBtnClicked(); }
                }
                Repeater {
                    id: targets
                    model: root.availableTargetsList
                    StyledButton {
                        objectName: "targetButton"
                        readonly property bool surveyed: modelData.targetIsReal === true
                        text: modelData.targetName
                        width: targetList.buttonWidth
                        enabled: root.targetEnabled(modelData)
                        onClicked: { root.close(); root.idBtnClicked(index); }
                        Image {
                            width: styles.iconSizeSmall
                            height: width
                            sourceSize: Qt.size(width, height)
                            source: parent.surveyed ? "qrc:/images/location_small.png" : "qrc:/images/pickPoint.png"
                        }
                    }
                }
                StyledButton {
                    text: qsTr("Close")
                    width: targetList.buttonWidth
                    onClicked: root.close()
                }
            }
        }
    }
}
