import QtQuick 2.9
import QtQuick.Controls 2.2
import "../../styles"
import ".."

// The scanning page's dialogs, loaded on demand and unloaded when closed.
// `page` is the scanning page whose state the dialogs read and change.
DialogHandler {
    id: root

    property var page: null
    // The user checked "Set Min Range" in the landings dialog.
    signal minRangeInfoRequested()
    // The min-range information was answered "Cancel" or dismissed.
    signal minRangeInfoCancelled()

    function openDialog(component) {
        var holder = loadComponent(component);
        if (holder)
            holder.open();
        return holder;
    }
    function closeLater() {
        var holder = slot.item;
        Qt.callLater(function() { root.unloadDialog(holder); });
    }

    function showLandingsDialog() { return openDialog(landingsDialog); }
    function showBackButtonDialog() { return openDialog(backDialog); }
    // `proceed` runs when the user agrees to give the scan up.
    property var closeProceed: null
    function showCloseDuringScanDialog(proceed) {
        closeProceed = proceed;
        return openDialog(closeDialog);
    }
    function showCaptureInterruptedDialog() { return openDialog(interruptedDialog); }
    function showSensorDisconnectedDialog() { return openDialog(disconnectedDialog); }
    function showMinRangeInfoDialog() { return openDialog(minRangeInfoDialog); }
    function showSerialPortErrorDialog(message) {
        serialPortError = message;
        return openDialog(serialErrorDialog);
    }
    property string serialPortError: ""

    // Sets the "Set Min Range" box of an open landings dialog.
    function enableMinRange(enable) {
        if (dialog && dialog.objectName === "landingsDialog")
            dialog.popup.minRangeEnabled = enable;
    }

    Component {
        id: landingsDialog
        Item {
            objectName: "landingsDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            property int landings: Math.max(1, root.page.tracker.numStairCaseLandings)
            property bool minRangeEnabled: mainData.globalSettings.enableStairCaptureMinRange
            property int minRange: mainData.globalSettings.stairCaptureMinRange
            anchors.centerIn: parent
            width: parent.width / 2
            modal: true
            closePolicy: Popup.NoAutoClose
            title: qsTr("Stair Capture Settings")
            standardButtons: Dialog.Apply | Dialog.Cancel
            onClosed: root.closeLater()
            onApplied: {
                mainData.globalSettings.enableStairCaptureMinRange = dlg.minRangeEnabled;
                if (!root.page.tracker.setNumStairCaseLandings(dlg.landings))
                    tlog.log1("Staircase landings not set: there is no live view.");
                if (dlg.minRangeEnabled) {
                    mainData.globalSettings.stairCaptureMinRange = dlg.minRange;
                    root.page.tracker.setStairCaseMinRange(dlg.minRange);
                } else {
                    root.page.tracker.setStairCaseMinRange(-1);
                }
                dlg.close();
            }
            Column {
                width: parent.width
                spacing: styles.iconSpacing
                Row {
                    spacing: styles.iconSpacing
                    Label { text: qsTr("Number of Landings:"); anchors.verticalCenter: parent.verticalCenter }
                    Button { objectName: "landingsMinus"; text: "-"; onClicked: dlg.landings = Math.max(1, dlg.landings - 1) }
                    Label { objectName: "landingsValue"; text: dlg.landings; anchors.verticalCenter: parent.verticalCenter }
                    Button { objectName: "landingsPlus"; text: "+"; onClicked: dlg.landings = dlg.landings + 1 }
                }
                Label { text: qsTr("(Including floor and final top landing)") }
                Row {
                    spacing: styles.iconSpacing
                    CheckBox {
                        objectName: "minRangeCheckBox"
                        text: qsTr("Set Min Range")
                        checked: dlg.minRangeEnabled
                        onToggled: {
                            dlg.minRangeEnabled = checked;
                            // The box follows the dialog's flag, which the
                            // min-range information may take back.
                            checked = Qt.binding(function() { return dlg.minRangeEnabled; });
                            if (checked)
                                root.minRangeInfoRequested();
                        }
                    }
                    Label { text: ": " + dlg.minRange + " mm"; anchors.verticalCenter: parent.verticalCenter }
                }
                Slider {
                    width: parent.width
                    enabled: dlg.minRangeEnabled
                    from: 0
                    to: 1500
                    stepSize: 1
                    value: dlg.minRange
                    onMoved: dlg.minRange = Math.round(value)
                }
                Label { text: qsTr("During scanning please ensure:"); color: "#FFAA0000" }
                Label {
                    text: qsTr("- The distance of scanner to stairs is > ")
                          + (1000 / mainData.selectedUnitScale).toFixed(1) + mainData.selectedUnitShortName
                          + qsTr(" at all times.")
                }
                Label { text: qsTr("- No people or objects are moving through scene") }
                Label { text: qsTr("- No duplicate tags are used") }
            }
        }
        }
    }

    Component {
        id: minRangeInfoDialog
        Item {
            objectName: "minRangeInfoDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            anchors.centerIn: parent
            width: parent.width / 2
            modal: true
            title: qsTr("Setting Min Range")
            property bool setChosen: false
            onAccepted: setChosen = true
            // "Cancel" and a click outside both take the min range back.
            onClosed: {
                if (!setChosen)
                    root.minRangeInfoCancelled();
                root.closeLater();
            }
            footer: DialogButtonBox {
                Button { text: qsTr("Set"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
                Button { text: qsTr("Cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            }
            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("The \"Min Range\" setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).\nYou may override the standard setting temporarily by setting a different min-range using this slider")
            }
        }
        }
    }

    Component {
        id: backDialog
        Item {
            objectName: "backButtonDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            anchors.centerIn: parent
            modal: true
            title: qsTr("Back Button Pressed")
            standardButtons: Dialog.Yes | Dialog.No
            onClosed: root.closeLater()
            onAccepted: root.page.goToGallery()
            Label { text: qsTr("You have pressed the Back button.\nWould you like to abort the scan and go back to the Gallery?") }
        }
        }
    }

    Component {
        id: closeDialog
        Item {
            objectName: "closeDuringScanDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            anchors.centerIn: parent
            modal: true
            title: qsTr("Close %1").arg(branding.appName())
            standardButtons: Dialog.Yes | Dialog.No
            onClosed: root.closeLater()
            onAccepted: {
                var proceed = root.closeProceed;
                root.closeProceed = null;
                if (typeof proceed === "function")
                    proceed();
            }
            onRejected: root.closeProceed = null
            Label { text: qsTr("A scan is in progress.\nWould you like to abort the scan and close %1?").arg(branding.appName()) }
        }
        }
    }

    Component {
        id: serialErrorDialog
        Item {
            objectName: "serialPortErrorDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            anchors.centerIn: parent
            modal: true
            title: qsTr("Serial port error")
            footer: DialogButtonBox {
                Button { text: qsTr("Okay"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            }
            onClosed: root.closeLater()
            Label { objectName: "serialPortErrorText"; text: root.serialPortError }
        }
        }
    }

    Component {
        id: interruptedDialog
        Item {
            objectName: "captureInterruptedDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            anchors.centerIn: parent
            modal: true
            title: qsTr("Capturing was interrupted")
            footer: DialogButtonBox {
                Button { text: qsTr("Okay"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            }
            onClosed: root.closeLater()
            onAccepted: root.page.goToGallery()
            Label { text: qsTr("Capturing was interrupted by a system event\nOn pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.") }
        }
        }
    }

    Component {
        id: disconnectedDialog
        Item {
            objectName: "sensorDisconnectedDialog"
            anchors.fill: parent
            readonly property alias popup: dlg
            function open() { dlg.open(); }
        Dialog {
            id: dlg
            readonly property bool haveKeyFrames: root.page.tracker.sceneSize > 0
            anchors.centerIn: parent
            modal: true
            closePolicy: Popup.NoAutoClose
            title: qsTr("3D Camera Disconnected")
            footer: DialogButtonBox {
                Button {
                    text: qsTr("Save")
                    visible: dlg.haveKeyFrames
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
                Button {
                    text: dlg.haveKeyFrames ? qsTr("Discard") : qsTr("OK")
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
            }
            onClosed: root.closeLater()
            onAccepted: root.page.finishScanning()
            onRejected: root.page.goToGallery()
            Label {
                text: dlg.haveKeyFrames
                      ? qsTr("The 3D camera was disconnected from the system.\nPress 'Save' to review the scene you have captured so far.\nPress 'Discard' to be taken back to the Gallery.")
                      : qsTr("The 3D camera was disconnected from the system.\nPress 'OK' to be taken back to the Gallery.")
            }
        }
        }
    }
}
