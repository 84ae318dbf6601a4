import QtQuick 2.9
import "../styles"

// The progress of a camera firmware update, read from the firmware updater:
// the percentage, the driver's log and, once the update has ended, whether it
// worked. The camera must stay plugged in while it runs, so the dialog can be
// closed only after the outcome is known; closing emits `closing`.
Item {
    id: root

    readonly property string dialogKind: "firmwareUpdate"
    property var updater: typeof mainData !== "undefined" && mainData ? mainData.realsenseFWUpdate : null
    readonly property bool updating: updater !== null && updater.isUpdating
    readonly property bool succeeded: updater !== null && !updater.isUpdating && updater.isSuccess
    readonly property int progress: updater !== null ? updater.progress : 0

    signal closing()

    visible: false
    anchors.fill: parent
    z: styles.zModal

    function show() {
        visible = true;
    }

    function close() {
        if (updating)
            return;
        visible = false;
        closing();
    }

    InteractionBlockingOverlay {
        anchors.fill: parent
        color: styles.translucentGrey
    }

    Rectangle {
        id: panel
        width: root.width * 0.59
        height: root.height * 0.6
        anchors.centerIn: parent
        color: styles.dialogColor

        Column {
            id: content
            x: styles.iconSpacing * 2
            y: styles.iconSpacing * 2
            width: panel.width - 4 * styles.iconSpacing
            spacing: styles.iconSpacing
            StyledText {
                font.bold: true
                text: qsTr("Camera Firmware Update")
            }
            StyledText {
                objectName: "outcomeText"
                width: parent.width
                wrapMode: Text.WordWrap
                color: root.updating || root.succeeded ? styles.textColorGeneral : styles.errorTextColor
                text: root.updating ? qsTr("Updating the firmware. Do not unplug the camera.")
                      : root.succeeded ? qsTr("The firmware update succeeded.")
                      : qsTr("The firmware update failed.")
            }
            StyledProgressBar {
                objectName: "progressBar"
                width: parent.width
                from: 0
                to: 100
                value: root.progress
            }
            StyledText {
                objectName: "progressText"
                text: root.progress + " %"
            }
        }

        Flickable {
            id: logView
            anchors.top: content.bottom
            anchors.topMargin: styles.iconSpacing
            anchors.bottom: closeButton.top
            anchors.bottomMargin: styles.iconSpacing
            x: content.x
            width: content.width
            clip: true
            contentHeight: logText.height
            StyledText {
                id: logText
                objectName: "updateLogText"
                width: logView.width
                wrapMode: Text.WrapAnywhere
                font.pixelSize: styles.fontSizeSmall
                text: root.updater !== null ? root.updater.updateLog : ""
                // The newest lines are the ones to read.
                onHeightChanged: logView.contentY = Math.max(0, height - logView.height)
            }
        }

        StyledButton {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: styles.iconSpacing * 2
            active: !root.updating
            text: qsTr("Close")
            onClicked: root.close()
        }
    }
}
