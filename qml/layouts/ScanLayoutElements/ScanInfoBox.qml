import QtQuick 2.9
import "../../styles"

// A text box of the scanning page that stays until its close cross is
// pressed; `closedByUser` then keeps it from showing again on this page.
Rectangle {
    id: root

    property alias text: label.text
    property bool closedByUser: false

    // Shows the text unless the user closed this box before.
    function offer(message) {
        if (visible || closedByUser)
            return false;
        if (message !== undefined)
            text = message;
        visible = true;
        return true;
    }

    visible: false
    height: label.implicitHeight + 2 * styles.iconSpacing
    color: "#CC000000"
    border.color: "#88FFFFFF"
    z: 10

    StyledText {
        id: label
        anchors.left: parent.left
        anchors.right: closeCross.left
        anchors.top: parent.top
        anchors.margins: styles.iconSpacing
        wrapMode: Text.WordWrap
        color: "white"
        font.pixelSize: styles.fontSizeSmall
    }
    StyledText {
        id: closeCross
        objectName: "closeCross"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: styles.iconSpacing
        text: "\u2715"
        color: "white"
        font.pixelSize: styles.fontSizeMedium
        MouseArea {
            anchors.fill: parent
            anchors.margins: -styles.iconSpacing
            onClicked: {
                root.closedByUser = true;
                root.visible = false;
            }
        }
    }
}
