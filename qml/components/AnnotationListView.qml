import QtQuick 2.9
import "../styles"
import "SceneAnnotationIcons.js" as SceneAnnotationIcons

// The annotations of the filter model as a list: icon, caption and a
// visibility toggle per row; the selected row also shows its link and
// details. A double click on the selected row edits its caption in place.
ListView {
    id: root

    // The selected row of this list (a filter row), -1 for none.
    property int selectedRow: -1
    property var annotationModel: null
    property var filterModel: model
    // Presses closer than this count as one double click.
    readonly property int doublePressMs: 250
    property double lastPressTime: 0
    property int lastPressRow: -1
    property int editingRow: -1

    signal rowSelected(int row)
    signal rowDoubleClicked(int row)
    signal captionEdited(int row, string caption)
    signal visibilityToggled(int row)

    clip: true
    spacing: 2

    function iconTint(type) { return type === 1 ? "#98c7ed" : (type === 2 ? "#edb398" : "white"); }
    function isWebAddress(text) { return /^https?:\/\//i.test(text); }

    // A second press within the double-click time is part of the double
    // click: the row was selected by the first.
    function pressRow(row) {
        var now = Date.now();
        var repeated = row === lastPressRow && now - lastPressTime < doublePressMs;
        lastPressTime = now;
        lastPressRow = row;
        if (!repeated && row !== selectedRow)
            rowSelected(row);
    }
    function doubleClickRow(row) {
        if (row !== selectedRow)
            return;
        editingRow = row;
        rowDoubleClicked(row);
    }
    function finishEditing(row, text, accept) {
        editingRow = -1;
        if (accept)
            captionEdited(row, text);
    }

    delegate: Rectangle {
        id: entry
        readonly property int rowIndex: index
        readonly property bool selected: index === root.selectedRow
        width: root.width
        height: entryColumn.height + styles.iconSpacing
        color: selected ? styles.accentColor_O33 : styles.buttonColor
        Column {
            id: entryColumn
            x: styles.iconSpacing / 2
            y: styles.iconSpacing / 2
            width: parent.width - styles.iconSpacing
            Row {
                spacing: styles.iconSpacing
                width: parent.width
                Rectangle {
                    width: styles.fontSizeMedium * 1.6; height: width
                    color: "transparent"
                    Image { anchors.fill: parent; source: SceneAnnotationIcons.iconFor(model.type) }
                    Rectangle { anchors.fill: parent; color: root.iconTint(model.type); opacity: 0.25; visible: model.type === 1 || model.type === 2 }
                }
                StyledText {
                    objectName: "listCaption"
                    visible: root.editingRow !== entry.rowIndex
                    width: parent.width - 4 * styles.fontSizeMedium
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: model.type === 5 ? qsTr("(Unfinished)") + " " + model.caption : model.caption
                }
                StyledTextField {
                    id: captionEditor
                    visible: root.editingRow === entry.rowIndex
                    width: parent.width - 4 * styles.fontSizeMedium
                    onVisibleChanged: if (visible && model.caption !== undefined) { text = model.caption; forceActiveFocus(); }
                    Keys.onReturnPressed: root.finishEditing(entry.rowIndex, text, true)
                    Keys.onEnterPressed: root.finishEditing(entry.rowIndex, text, true)
                    Keys.onEscapePressed: root.finishEditing(entry.rowIndex, text, false)
                }
                SmallIconButton {
                    iconSource: "qrc:/images/visibility.png"
                    opacity: model.isVisible === false ? 0.35 : 1.0
                    onClicked: root.visibilityToggled(entry.rowIndex)
                }
            }
            StyledText {
                visible: entry.selected && root.isWebAddress(model.webLink !== undefined ? model.webLink : "")
                objectName: "listLink"
                textFormat: Text.PlainText
                text: model.webLink !== undefined ? model.webLink : ""
                color: styles.hyperlinkColor
                MouseArea { anchors.fill: parent; onClicked: Qt.openUrlExternally(parent.text) }
            }
            StyledText {
                visible: entry.selected && text !== ""
                width: parent.width
                objectName: "listDetails"
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: model.detailText !== undefined ? model.detailText : ""
            }
        }
        MouseArea {
            anchors.fill: parent
            z: -1
            onPressed: root.pressRow(entry.rowIndex)
            onDoubleClicked: root.doubleClickRow(entry.rowIndex)
        }
    }
}
