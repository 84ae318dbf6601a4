import QtQuick 2.9
import "../styles"
import "AnnotationPhotoUrl.js" as PhotoUrl

// A photo field: the chosen or stored photo, a button to choose another,
// and a click on the photo to show it full screen.
Item {
    id: root

    property string currentValue: ""
    // The value is a file on the disk rather than the stored photo.
    property bool isLocal: false
    property var photoProvider: typeof photoAnnotationProvider !== "undefined" ? photoAnnotationProvider : null
    property int annotationRow: -1
    property int fieldIndex: -1
    property string startFolder: ""
    property string caption: ""
    readonly property string photoSource: isLocal ? PhotoUrl.localPhotoUrl(currentValue, Qt.platform.os === "windows")
                                                  : (photoProvider && annotationRow >= 0 ? photoProvider.getFieldURL(annotationRow, fieldIndex) : "")
    readonly property alias image: image

    signal valueChanged(var value)
    signal nextPage()
    signal previousPage()
    signal showFullScreen(string source, string caption)

    implicitWidth: 400
    implicitHeight: styles.fontSizeMedium * 8

    function choose(path) {
        isLocal = true;
        currentValue = path;
        valueChanged(path);
    }
    function openChooser() {
        mainData.showOpenImageFileDialog(qsTr("Open Image"), startFolder, [qsTr("Image Files (*.png *.jpg *.jpeg *.bmp)")],
                                         function(success, path) { if (success) root.choose(path); });
    }

    Image {
        id: image
        objectName: "photoImage"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: chooseButton.left; rightMargin: styles.iconSpacing }
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
        source: root.photoSource
        MouseArea { anchors.fill: parent; onClicked: if (root.photoSource !== "") root.showFullScreen(root.photoSource, root.caption) }
    }
    StyledText { anchors.centerIn: image; visible: root.photoSource === ""; text: qsTr("Not Set") }
    SmallIconButton {
        id: chooseButton
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        iconSource: "qrc:/images/edit.png"
        onClicked: root.openChooser()
    }
    Keys.onTabPressed: nextPage()
    Keys.onBacktabPressed: previousPage()
}
