import QtQuick 2.9
import "../styles"

// A file attached to an annotation: its name, a button to choose another,
// and a click on the name to open it with the system's program.
Item {
    id: root

    property string currentValue: ""
    property bool isLocal: false
    property var annotationModel: null
    property int annotationRow: -1
    property int fieldIndex: -1
    property string startFolder: ""

    signal valueChanged(var value)
    signal nextPage()
    signal previousPage()

    implicitWidth: 400
    implicitHeight: styles.fontSizeMedium * 2.4

    function choose(path) {
        isLocal = true;
        currentValue = path;
        valueChanged(path);
    }
    function openFile() {
        if (currentValue === "")
            return;
        if (isLocal)
            mainData.api.openPath(currentValue);
        else if (annotationModel)
            annotationModel.openFieldFile(annotationRow, fieldIndex);
    }

    QQC2Button {
        anchors { left: parent.left; right: chooseButton.left; top: parent.top; bottom: parent.bottom }
        text: root.currentValue === "" ? qsTr("Not Set") : root.currentValue.replace(/^.*[\/\\]/, "")
        onClicked: root.openFile()
    }
    SmallIconButton {
        id: chooseButton
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        iconSource: "qrc:/images/edit.png"
        onClicked: mainData.showOpenFileDialog(qsTr("Select a file to attach."), root.startFolder, [qsTr("All Files (*.*)")],
                                               function(success, path) { if (success) root.choose(path); })
    }
    Keys.onTabPressed: nextPage()
    Keys.onBacktabPressed: previousPage()
}
