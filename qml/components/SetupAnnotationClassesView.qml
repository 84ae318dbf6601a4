import QtQuick 2.9
import "../styles"
import "SceneAnnotationIcons.js" as ClassIcons

// Page 1 of the class dialog: every class, with duplication for all and
// editing, renaming and deletion for the user's own.
Item {
    id: root

    property var classList: null
    property bool showRequiredField: false
    readonly property alias list: list

    signal classEditButtonClicked(int classIndex)
    signal error(string text)

    function duplicateClass(row) {
        if (classList.count >= classList.getClassLimitCount()) {
            error(qsTr("You've reached the maximum number of classes."));
            return;
        }
        classList.cloneClass(row);
    }

    Row {
        id: header
        width: parent.width
        height: styles.fontSizeMedium * 2
        StyledText { width: parent.width / 10; text: qsTr("No."); anchors.verticalCenter: parent.verticalCenter }
        Item { width: styles.fontSizeMedium * 2; height: 1 }
        StyledText { width: parent.width * 3 / 10; text: qsTr("Class Name"); anchors.verticalCenter: parent.verticalCenter }
    }
    Rectangle { id: separator; anchors.top: header.bottom; width: parent.width; height: 1; color: "#CCCCCC" }

    ListView {
        id: list
        anchors { top: separator.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 2 }
        clip: true
        spacing: 2
        model: root.classList
        delegate: Rectangle {
            id: row
            objectName: "classRow" + index
            readonly property int rowIndex: index
            readonly property alias nameBox: nameBox
            width: list.width
            height: styles.fontSizeMedium * 2.4
            color: root.showRequiredField && !model.validation ? styles.problemColor : styles.buttonColor
            function duplicate() { root.duplicateClass(rowIndex); }
            function edit() { root.classEditButtonClicked(rowIndex); }
            function remove() { root.classList.deleteClass(rowIndex); }
            Row {
                anchors.fill: parent
                spacing: styles.iconSpacing
                StyledText { width: row.width / 10; text: row.rowIndex + 1; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter }
                Image {
                    width: row.height * 0.7; height: width
                    anchors.verticalCenter: parent.verticalCenter
                    fillMode: Image.PreserveAspectFit
                    source: ClassIcons.classIconFor(model.type)
                }
                StyledTextField {
                    id: nameBox
                    objectName: "classNameBox"
                    width: row.width * 3 / 10
                    anchors.verticalCenter: parent.verticalCenter
                    readOnly: model.isBuiltIn
                    color: model.isBuiltIn ? "grey" : "black"
                    // Follows the model until the user starts editing here.
                    text: activeFocus ? text : (model.isBuiltIn ? model.name + " " + qsTr("(built-in)") : model.name)
                    onTextEdited: root.classList.setClassName(row.rowIndex, text)
                    Keys.onReturnPressed: event.accepted = true
                    Keys.onEnterPressed: event.accepted = true
                }
                SmallIconButton {
                    objectName: "duplicateButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: "qrc:/images/duplicate.png"
                    onClicked: row.duplicate()
                }
                SmallIconButton {
                    objectName: "editButton"
                    visible: !model.isBuiltIn
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: "qrc:/images/edit.png"
                    onClicked: row.edit()
                }
                SmallIconButton {
                    objectName: "deleteButton"
                    visible: !model.isBuiltIn
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: "qrc:/images/bin.png"
                    onClicked: row.remove()
                }
            }
        }
    }
}
