import QtQuick 2.9
import "../styles"
import "RecentFilesList.js" as RecentFilesList

// The recently opened scans: a modal list; a chosen path that still exists
// is handed to `accepted`, a vanished one gets a message and changes nothing.
Rectangle {
    id: root
    objectName: "recentFilesDialog"

    property string title: qsTr("Recently Opened Files")
    property var paths: []
    property string message: ""
    readonly property string dialogKind: "windowless"
    readonly property bool dismissOutside: true
    readonly property bool notClosableThruBackButton: false

    signal accepted(string path)

    anchors.fill: parent
    color: styles.translucentBlack
    visible: false

    function show(rawList) {
        paths = RecentFilesList.parse(rawList) || [];
        list.currentIndex = -1;
        message = "";
        visible = true;
        tlog.log1("> RecentFilesDialog (v2) \"" + title + "\" shown.");
    }

    function close() {
        visible = false;
    }

    function accept() {
        if (list.currentIndex < 0)
            return;
        var path = paths[list.currentIndex];
        if (!fileUtils.checkIfFileExists(path)) {
            message = qsTr("The file or folder selected does not exist.");
            return;
        }
        visible = false;
        accepted(path);
    }

    MouseArea { anchors.fill: parent; onClicked: root.close() }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.75
        height: parent.height * 0.9
        color: styles.backgroundColor
        border.color: styles.accentColor
        MouseArea { anchors.fill: parent }

        StyledText {
            id: heading
            x: styles.iconSpacing
            y: styles.iconSpacing
            text: root.title
            font.bold: true
        }
        ListView {
            id: list
            objectName: "recentFilesList"
            clip: true
            anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: buttons.top; margins: styles.iconSpacing }
            model: root.paths
            currentIndex: -1
            delegate: Rectangle {
                width: list.width
                height: styles.fileListEntryHeight
                color: ListView.isCurrentItem ? styles.accentColor_O33 : "transparent"
                StyledText { anchors.verticalCenter: parent.verticalCenter; x: styles.iconSpacing; text: "\u25A4 " + modelData }
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.currentIndex = index
                    onDoubleClicked: {
                        list.currentIndex = index;
                        root.accept();
                    }
                }
            }
        }
        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            StyledButton { text: qsTr("Okay"); active: list.currentIndex >= 0; onClicked: root.accept() }
            StyledButton { text: qsTr("Cancel"); onClicked: root.close() }
        }
    }

    // "Not a valid path"
    Rectangle {
        objectName: "notValidPath"
        visible: root.message !== ""
        anchors.centerIn: parent
        width: column.width + 4 * styles.iconSpacing
        height: column.height + 4 * styles.iconSpacing
        color: styles.backgroundColor
        border.color: styles.accentColor
        Column {
            id: column
            anchors.centerIn: parent
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Not a valid path"); font.bold: true }
            StyledText { text: root.message }
            StyledButton { text: qsTr("Okay"); onClicked: root.message = "" }
        }
    }

    function select(row) { list.currentIndex = row; }
}
