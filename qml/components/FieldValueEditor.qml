import QtQuick 2.9
import "../styles"

// One field value of an annotation: a button reading "Not Set" (or the
// value) that turns into an input on a click. Tab and Backtab move between
// the editor's pages, Escape leaves the input.
Item {
    id: root

    property string currentValue: ""
    property string placeholder: ""
    property var validator: null
    // A link is shown as such and opens in the browser when it is a web address.
    property bool isLink: false
    property bool editing: false
    readonly property alias input: input

    signal valueChanged(var value)
    signal nextPage()
    signal previousPage()
    signal returnPressed()
    signal escapePressed()

    implicitWidth: 400
    implicitHeight: styles.fontSizeMedium * 2.4

    function startEditing() {
        editing = true;
        input.text = currentValue;
        input.forceActiveFocus();
    }
    function isWebAddress(text) { return /^https?:\/\//i.test(text); }
    function openLink() {
        if (isLink && isWebAddress(currentValue))
            Qt.openUrlExternally(currentValue);
    }

    QQC2Button {
        id: shown
        objectName: "valueButton"
        anchors.fill: parent
        visible: !root.editing
        text: root.currentValue === "" ? qsTr("Not Set") : root.currentValue
        onClicked: root.isLink && root.isWebAddress(root.currentValue) ? root.openLink() : root.startEditing()
        onPressAndHold: root.startEditing()
    }
    StyledTextField {
        id: input
        objectName: "valueInput"
        anchors.fill: parent
        visible: root.editing
        placeholderText: root.placeholder
        validator: root.validator
        onTextEdited: { root.currentValue = text; root.valueChanged(text); }
        Keys.onTabPressed: root.nextPage()
        Keys.onBacktabPressed: root.previousPage()
        Keys.onEscapePressed: { root.editing = false; root.escapePressed(); }
        Keys.onReturnPressed: root.returnPressed()
        Keys.onEnterPressed: root.returnPressed()
    }
}
