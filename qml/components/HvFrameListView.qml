import QtQuick 2.9
import "../styles"

// Thumbnails of a list of image addresses in one row, as high as the strip,
// with a button that maximises or minimises the strip.
Rectangle {
    id: root

    property var model: []
    property var captionModel: []
    property size expectedSize: Qt.size(128, 128)
    property int selectedFrameIndex: -1
    readonly property int numItems: model ? model.length : 0
    property color backgroundColor: styles.translucentBlack
    property bool showframeLabels: true
    property string designation: ""
    property int gridCellBorder: 2
    property bool isMaximized: false
    readonly property alias list: list

    signal frameSelectedByClick(int selectedIndex, var selectedItem)
    signal frameSelectedByPressAndHold(int selectedIndex, var selectedItem)

    color: backgroundColor

    ListView {
        id: list
        anchors { left: parent.left; right: sizeButton.left; top: parent.top; bottom: parent.bottom }
        orientation: ListView.Horizontal
        clip: true
        spacing: root.gridCellBorder
        model: root.model
        currentIndex: root.selectedFrameIndex
        delegate: Item {
            height: list.height
            width: height * root.expectedSize.width / Math.max(root.expectedSize.height, 1)
            Rectangle { anchors.fill: parent; color: index === root.selectedFrameIndex ? styles.accentColor : "transparent" }
            Image {
                anchors { fill: parent; margins: root.gridCellBorder }
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                sourceSize: root.expectedSize
                source: modelData
            }
            Text {
                visible: root.showframeLabels && text !== ""
                anchors { left: parent.left; bottom: parent.bottom; margins: 2 * root.gridCellBorder }
                textFormat: Text.PlainText
                text: root.captionModel && root.captionModel.length > index ? root.captionModel[index]
                      : (root.designation !== "" ? root.designation + (index + 1) : "")
                color: "#AAFFFFFF"
                style: Text.Raised
                styleColor: "#AA000000"
                font.pixelSize: styles.fontSizeSmall
            }
            MouseArea {
                anchors.fill: parent
                onClicked: { root.selectedFrameIndex = index; root.frameSelectedByClick(index, modelData); }
                onPressAndHold: { root.selectedFrameIndex = index; root.frameSelectedByPressAndHold(index, modelData); }
            }
        }
    }
    SmallIconButton {
        id: sizeButton
        objectName: "maximizeButton"
        anchors { right: parent.right; top: parent.top }
        iconSource: root.isMaximized ? "qrc:/images/minimize.png" : "qrc:/images/maximize.png"
        onClicked: root.isMaximized = !root.isMaximized
    }
}
