import QtQuick 2.9
import "../styles"

// Thumbnails of a list of image addresses in a grid: as many columns as
// fit, each cell as high as the requested size's aspect ratio asks. A click
// or a long press on a cell reports it.
Rectangle {
    id: root

    property var model: []
    property var captionModel: []
    property size expectedSize: Qt.size(320, 240)
    property int selectedFrameIndex: -1
    readonly property int numItems: model ? model.length : 0
    property color backgroundColor: "transparent"
    property string headerCaption: qsTr("Select a frame to measure in")
    property bool showframeLabels: true
    property string designation: qsTr("Shot ")
    property int gridCellBorder: 2
    property real minimumThumbnailWidth: 160
    readonly property int columns: Math.max(Math.floor(width / (minimumThumbnailWidth + 2 * gridCellBorder)), 1)
    readonly property real cellWidth: width / columns
    readonly property real cellHeight: (cellWidth - 2 * gridCellBorder) * expectedSize.height / Math.max(expectedSize.width, 1) + 2 * gridCellBorder
    readonly property alias grid: grid

    signal frameSelectedByClick(int selectedIndex, var selectedItem)
    signal frameSelectedByPressAndHold(int selectedIndex, var selectedItem)

    color: backgroundColor

    StyledText {
        id: header
        objectName: "gridHeader"
        visible: root.headerCaption !== ""
        height: visible ? implicitHeight * 1.5 : 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: root.headerCaption
    }
    GridView {
        id: grid
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        cellWidth: root.cellWidth
        cellHeight: root.cellHeight
        model: root.model
        currentIndex: root.selectedFrameIndex
        delegate: Item {
            id: cell
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                color: index === root.selectedFrameIndex ? styles.accentColor : "transparent"
            }
            Image {
                id: thumbnail
                anchors { fill: parent; margins: root.gridCellBorder }
                asynchronous: true
                cache: true
                fillMode: Image.PreserveAspectFit
                sourceSize: root.expectedSize
                source: modelData
            }
            Text {
                visible: root.showframeLabels
                anchors { left: parent.left; bottom: parent.bottom; margins: 2 * root.gridCellBorder }
                textFormat: Text.PlainText
                text: root.captionModel && root.captionModel.length > index ? root.captionModel[index] : root.designation + (index + 1)
                color: "#AAFFFFFF"
                style: Text.Raised
                styleColor: "#AA000000"
                font.pixelSize: styles.fontSizeSmall
            }
            Rectangle {
                objectName: "longPressIndicator"
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height) * 0.3
                height: width
                radius: width / 2
                color: "transparent"
                border.color: styles.accentColor
                border.width: 3
                visible: cellMouse.pressed
            }
            MouseArea {
                id: cellMouse
                anchors.fill: parent
                onClicked: { root.selectedFrameIndex = index; root.frameSelectedByClick(index, modelData); }
                onPressAndHold: { root.selectedFrameIndex = index; root.frameSelectedByPressAndHold(index, modelData); }
            }
        }
    }
}
