import QtQuick 2.9
import "../styles"

// The share panel: slides in from the right edge and hands the paths to the
// share manager's e-mail draft. A click outside the panel hides it.
Item {
    id: root
    objectName: "sharePane"

    property string shareMethod: ""
    property var sharedPaths: []
    property int shareItems: 0
    property string countText: ""
    readonly property string dialogKind: "windowless"
    readonly property bool dismissOutside: true
    readonly property bool notClosableThruBackButton: false

    signal sendExecuted(int result)

    anchors.fill: parent
    visible: false

    function showHVCount() {
        countText = shareItems === 1 ? qsTr("1 Scan") : qsTr("%1 Scans").arg(shareItems);
    }

    function showImageCount() {
        countText = shareItems === 1 ? qsTr("%1 Screenshot").arg(shareItems) : qsTr("%1 Screenshots").arg(shareItems);
    }

    function sendViaEmail() {
        var manager = mainData.shareManagerObject;
        var result = manager ? manager.sendEmail(shareMethod, sharedPaths) : -1;
        visible = false;
        tellWhereTheDraftIs(result, manager && result === 1 ? manager.lastDraftPath() : "",
                            manager && result === 1 && manager.lastDraftOpened());
        sendExecuted(result);
        return result;
    }

    // Where the draft lies, whether the desktop opened it or not: a desktop
    // that took it may still have no mail program set up for it.
    function tellWhereTheDraftIs(result, draftPath, opened) {
        if (typeof mainData === "undefined" || !mainData || !mainData.dialogHandler)
            return;
        if (result === 1 && opened)
            mainData.dialogHandler.showSimpleDialog(qsTr("E-mail draft"),
                qsTr("The e-mail draft with the files attached was handed to your mail program.") + "\n\n"
                + qsTr("If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:") + "\n"
                + draftPath);
        else if (result === 1)
            mainData.dialogHandler.showSimpleDialog(qsTr("E-mail draft"),
                qsTr("The e-mail draft with the files attached was written but could not be opened. The draft is kept here:") + "\n"
                + draftPath);
        else
            mainData.dialogHandler.showSimpleDialog(qsTr("E-mail draft"),
                qsTr("The e-mail draft could not be written; the log names the file that failed."));
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.visible = false
    }

    Rectangle {
        id: panel
        width: parent.width / 4
        height: parent.height
        x: root.visible ? parent.width - width : parent.width
        Behavior on x { NumberAnimation { duration: 200 } }
        color: styles.backgroundColor
        border.color: styles.accentColor
        border.width: 2
        MouseArea { anchors.fill: parent }

        Column {
            anchors { fill: parent; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Share"); font.pixelSize: styles.fontSizeSmall; font.bold: true }
            StyledText { objectName: "shareCount"; text: root.countText }
            StyledButton {
                objectName: "viaEmailButton"
                text: qsTr("via e-mail")
                onClicked: root.sendViaEmail()
            }
        }
    }
}
