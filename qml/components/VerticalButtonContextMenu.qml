import QtQuick 2.9
import "../styles"

// A small menu of buttons under a title, closed by its last button "Close".
Rectangle {
    id: root

    property string title: qsTr("Title")
    property var buttonList: [qsTr("Action 1"), qsTr("Action 2")]
    property var buttonEnabledList: []
    // As wide as the widest button or the title, within the parent: a
    // longer title wraps inside the box.
    readonly property int buttonWidth: {
        var widest = Math.max(closeButton.recommendedWidth, Math.ceil(titleText.implicitWidth));
        for (var i = 0; i < repeater.count; ++i) {
            var button = repeater.itemAt(i);
            if (button)
                widest = Math.max(widest, button.recommendedWidth);
        }
        return parent && parent.width > styles.iconSpacing ? Math.min(widest, parent.width - styles.iconSpacing) : widest;
    }

    signal buttonClicked(int index, real x, real y)
    signal closed()

    visible: false
    color: styles.dialogColor
    // Every row of the column is buttonWidth wide: bound to it directly, the
    // box has its width at once instead of after the column's next layout.
    width: buttonWidth + styles.iconSpacing / 2
    height: column.height + styles.iconSpacing

    function showAt(px, py) {
        var maxX = parent ? parent.width - width : px;
        var maxY = parent ? parent.height - height : py;
        x = Math.max(0, Math.min(px, maxX));
        y = Math.max(0, Math.min(py, maxY));
        visible = true;
    }

    function close() {
        visible = false;
        closed();
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Column {
        id: column
        x: styles.iconSpacing / 4
        y: styles.iconSpacing / 2
        spacing: styles.iconSpacing / 2

        StyledText {
            id: titleText
            objectName: "contextMenuTitle"
            width: root.buttonWidth
            wrapMode: Text.WordWrap
            text: root.title
            color: styles.accentColor
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: styles.fontSizeSmall
        }
        Repeater {
            id: repeater
            model: root.buttonList
            StyledButton {
                text: modelData
                width: root.buttonWidth
                enabled: index >= root.buttonEnabledList.length || root.buttonEnabledList[index] !== false
                onClicked: root.buttonClicked(index, x, y)
            }
        }
        StyledButton {
            id: closeButton
            text: qsTr("Close")
            width: root.buttonWidth
            onClicked: root.close()
        }
    }
}
