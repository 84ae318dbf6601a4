import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"

// The drop-down box: a checkable button showing the selected entry that opens
// a list below it (above with orientationUp). The model is an array or a list
// model (shown by its "name" role).
Item {
    id: root

    property var model: []
    property int controlValue: -1
    property int selectedIndex: -1
    property var modelEnableList: []
    property int heightLimit: 0
    property bool orientationUp: false
    property bool isEnabled: true
    property bool isHighlighted: false
    property real listViewAssignedWidth: sizes.minControlWidth
    property real listViewAssignedHeight: sizes.minControlHeight
    property real horizontalMargin: styles.iconSpacing / 2
    property real verticalMargin: styles.iconSpacing / 2
    property real arrowSize: comboButton.height / 2
    property color textColor: "white"
    readonly property bool isOpened: comboButton.checked
    readonly property real totalHeight: height + (isOpened ? dropdown.height : 0)
    property alias expanded: comboButton.checked
    property string shownText: ""

    signal selected(string selection)
    signal comboButtonClicked()

    width: visible ? listViewAssignedWidth + arrowSize + 2 * styles.iconSpacing : 0
    height: visible ? listViewAssignedHeight : 0
    z: isOpened ? styles.zTop : 0

    Component.onCompleted: applyControlValue()
    onControlValueChanged: applyControlValue()
    onModelChanged: refreshText()
    onVisibleChanged: dismissDropdown()

    function applyControlValue() {
        if (controlValue !== selectedIndex)
            select(controlValue);
    }

    function getModelLength() {
        if (model === undefined || model === null)
            return 0;
        var count = model.count !== undefined ? model.count : 0;
        var length = model.length !== undefined ? model.length : 0;
        var size = model.size !== undefined ? model.size : 0;
        return Math.max(count, length, size);
    }

    function textAt(index) {
        if (index < 0 || index >= getModelLength())
            return "";
        if (Array.isArray(model) || model.length !== undefined)
            return String(model[index]);
        var element = model.get(index);
        return element && typeof element.name === "string" ? element.name : "";
    }

    function elementAt(index) {
        if (index < 0 || index >= getModelLength())
            return null;
        if (Array.isArray(model) || model.length !== undefined)
            return model[index];
        return model.get(index);
    }

    function select(index) {
        selectedIndex = index;
        refreshText();
        if (index >= 0 && index < getModelLength())
            selected(shownText);
    }

    function selectByName(name) {
        for (var i = 0; i < getModelLength(); ++i) {
            if (textAt(i) === name) {
                select(i);
                return;
            }
        }
        select(0);
    }

    function getSelectedValue() {
        return elementAt(selectedIndex);
    }

    function refreshText() {
        shownText = textAt(selectedIndex);
    }

    function dismissDropdown() {
        comboButton.checked = false;
    }

    function entryEnabled(index) {
        return index >= modelEnableList.length || modelEnableList[index] !== false;
    }

    ScaleInvariantStyleSizes { id: sizes }

    // The open list closes with Escape; the box keeps the focus, and the
    // arrow keys step through the enabled entries.
    OverlayKeys {
        target: dropdown
        takesFocus: false
        onEscapePressed: root.dismissDropdown()
    }
    Keys.onUpPressed: root.step(-1)
    Keys.onDownPressed: root.step(1)

    function step(direction) {
        if (!root.isEnabled)
            return;
        for (var index = selectedIndex + direction; index >= 0 && index < getModelLength(); index += direction) {
            if (entryEnabled(index)) {
                select(index);
                return;
            }
        }
    }

    StyledButton {
        id: comboButton
        anchors.fill: parent
        checkable: true
        enabled: root.isEnabled && root.getModelLength() > 1
        unpressedButtonColor: styles.dialogColor
        border.width: 2
        border.color: !enabled ? "gray" : root.isHighlighted ? styles.accentColor : "white"
        contentAlignment: Qt.AlignLeft | Qt.AlignVCenter
        margin: styles.iconSpacing
        text: root.shownText
        label.font.pixelSize: styles.fontSizeButtons
        label.color: root.textColor
        onClicked: root.comboButtonClicked()
    }
    Image {
        anchors.right: comboButton.right
        anchors.rightMargin: styles.iconSpacing
        anchors.verticalCenter: comboButton.verticalCenter
        width: root.arrowSize
        height: root.arrowSize
        source: root.isOpened ? "qrc:/images/up.png" : "qrc:/images/down.png"
        fillMode: Image.PreserveAspectFit
        mipmap: true
    }

    Rectangle {
        id: dropdown
        visible: root.isOpened
        width: root.width
        height: root.heightLimit > 0 ? root.heightLimit : root.height * root.getModelLength() + 3
        y: root.orientationUp ? -height : root.height
        color: styles.dialogColor
        border.width: 2
        border.color: "white"
        clip: true

        ListView {
            id: list
            anchors.fill: parent
            anchors.margins: 1
            model: root.getModelLength()
            boundsBehavior: Flickable.StopAtBounds
            QQC.ScrollBar.vertical: StyledScrollBar { control: list }
            delegate: StyledButton {
                id: entry
                readonly property bool entryEnabled: root.entryEnabled(index)
                width: list.width
                height: root.height
                text: root.textAt(index)
                contentAlignment: Qt.AlignLeft | Qt.AlignVCenter
                margin: root.horizontalMargin
                unpressedButtonColor: entryEnabled ? styles.dialogColor : "gray"
                checked: index === root.selectedIndex
                logClicks: false
                border.width: 1
                border.color: checked ? styles.accentColor : "transparent"
                label.font.pixelSize: styles.fontSizeButtons
                // Entries widen and heighten the box; it never shrinks back.
                onRecommendedWidthChanged: widen()
                Component.onCompleted: widen()
                function widen() {
                    root.listViewAssignedWidth = Math.max(root.listViewAssignedWidth, label.implicitWidth + 2 * root.horizontalMargin);
                    root.listViewAssignedHeight = Math.max(root.listViewAssignedHeight, label.implicitHeight + 2 * root.verticalMargin);
                }
                onClicked: {
                    if (!entryEnabled)
                        return;
                    tlog.log1("> Combo \"" + text + "\" clicked.");
                    root.dismissDropdown();
                    root.select(index);
                }
            }
        }
    }
}
