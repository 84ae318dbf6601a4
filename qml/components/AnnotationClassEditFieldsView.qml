import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../styles"

// Page 2 of the class dialog: the fields of one class, on the field
// editor's working copy.
Item {
    id: root

    property var fieldEditor: null
    property bool highlightProblemFields: false
    readonly property alias list: list

    signal error(string text)

    // Plane and Cylinder fields (field types 7 and 8) only mark a class as
    // a primitive's: they carry no name and take no neighbours.
    function isPrimitiveField(type) {
        return type === 7 || type === 8;
    }

    function insertFieldAfter(row) {
        if (fieldEditor.count >= fieldEditor.getFieldLimitCount()) {
            error(qsTr("You've reached the maximum number of fields."));
            return;
        }
        fieldEditor.insertField(row);
    }

    Rectangle {
        id: header
        width: parent.width
        height: styles.fontSizeMedium * 2
        color: styles.buttonColor
        Row {
            anchors.fill: parent
            spacing: styles.iconSpacing
            StyledText { width: root.width / 10; text: qsTr("No."); anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter }
            StyledText { width: root.width * 3 / 10; text: qsTr("Field Name"); anchors.verticalCenter: parent.verticalCenter }
            StyledText { width: root.width * 2 / 10; text: qsTr("Field Type"); anchors.verticalCenter: parent.verticalCenter }
        }
    }

    ListView {
        id: list
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 2 }
        clip: true
        spacing: 2
        model: root.fieldEditor
        delegate: Rectangle {
            id: row
            objectName: "fieldRow" + index
            readonly property int rowIndex: index
            // The drop-down has a model of its own, which hides the row's.
            readonly property int fieldType: model.type
            readonly property var fieldEnabled: model.fieldEnabledList
            readonly property bool editable: model.isEditable
            readonly property bool primitive: root.isPrimitiveField(fieldType)
            width: list.width
            height: styles.fontSizeMedium * 2.4
            z: typeBox.isOpened ? 10 : 0
            color: root.highlightProblemFields && !model.validation ? styles.problemColor : styles.buttonColor
            function insert() { root.insertFieldAfter(rowIndex); }
            function remove() { root.fieldEditor.deleteField(rowIndex); }
            Row {
                anchors.fill: parent
                spacing: styles.iconSpacing
                StyledText { width: row.width / 10; text: row.rowIndex + 1; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter }
                Item {
                    width: row.width * 3 / 10
                    height: parent.height
                    StyledTextField {
                        objectName: "fieldNameBox"
                        visible: !row.primitive
                        anchors.fill: parent
                        readOnly: !model.isEditable
                        color: model.isEditable ? "black" : "grey"
                        text: model.name
                        onTextEdited: root.fieldEditor.setFieldName(row.rowIndex, text)
                    }
                }
                ComboBoxHV {
                    id: typeBox
                    objectName: "fieldTypeBox"
                    anchors.verticalCenter: parent.verticalCenter
                    listViewAssignedWidth: row.width * 2 / 10
                    model: root.fieldEditor.fieldTypes
                    modelEnableList: row.fieldEnabled
                    controlValue: row.fieldType - 1
                    isEnabled: row.editable
                    orientationUp: row.rowIndex > 2
                    heightLimit: 200
                    onSelected: if (selectedIndex + 1 !== row.fieldType) root.fieldEditor.setFieldType(row.rowIndex, selectedIndex + 1)
                }
                SmallIconButton {
                    objectName: "insertButton"
                    visible: !root.fieldEditor.isBuiltInClass
                    active: !row.primitive
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: "qrc:/images/add.png"
                    onClicked: row.insert()
                }
                SmallIconButton {
                    objectName: "deleteFieldButton"
                    visible: model.isEditable
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: "qrc:/images/close.png"
                    onClicked: row.remove()
                }
                StyledCheckBox {
                    objectName: "mandatoryBox"
                    visible: model.isMandatoryPhotoAvailable
                    enabled: model.isEditable
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Mandatory")
                    checked: model.isMandatoryPhoto
                    onToggled: root.fieldEditor.setIsMandatory(row.rowIndex, checked)
                }
            }
        }
    }
}
