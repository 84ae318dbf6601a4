import QtQuick 2.9

// The caption page: Return confirms the editor, Escape cancels it.
FieldValueEditor {
    placeholder: qsTr("Enter caption here...")
}
