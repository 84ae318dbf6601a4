import QtQuick 2.9
import Qt.labs.settings 1.0
import "../styles"

// Sends the shown scan to a laser scanner: registers it with the project
// open on the device, asks before replacing a scan of that name there, and
// uploads it with progress. The address, ports and user name are kept in
// the settings; the password only for this dialog.
Rectangle {
    id: root
    objectName: "laserScannerUploadDialog"

    property string filePath: ""
    // The front ("SceneUploaderQML") the page makes for each showing; tests
    // give a stand-in. Nothing is sent without one.
    property var uploader: null
    property string status: ""
    property bool askingToReplace: false
    property bool busy: false
    readonly property string dialogKind: "windowless"
    readonly property bool dismissOutside: !busy
    readonly property bool notClosableThruBackButton: busy

    signal finished(bool uploaded)

    anchors.fill: parent
    color: styles.translucentBlack
    visible: false

    Settings {
        id: stored
        category: "LaserScannerUpload"
        property string address: "192.168.0.100"
        property int port: 6100
        property int ftpPort: 21
        property string userName: "anonymous"
    }

    function show(path) {
        filePath = path;
        status = "";
        askingToReplace = false;
        visible = true;
        tlog.log1("> LaserScannerUploadDialog shown for " + path);
    }

    function close() {
        visible = false;
    }

    function start() {
        if (uploader === null)
            return;
        stored.address = addressField.text;
        stored.port = parseInt(portField.text, 10) || 0;
        stored.ftpPort = parseInt(ftpPortField.text, 10) || 0;
        stored.userName = userField.text;
        uploader.address = stored.address;
        uploader.port = stored.port;
        uploader.ftpPort = stored.ftpPort;
        uploader.userName = stored.userName;
        uploader.password = passwordField.text;
        uploader.filePath = filePath;
        busy = true;
        status = qsTr("Connecting to Server...");
        uploader.connectToCurrentProject();
    }

    function fail(text) {
        busy = false;
        askingToReplace = false;
        status = text;
        finished(false);
    }

    function replaceRemote() {
        askingToReplace = false;
        busy = true;
        uploader.deleteExisting();
    }

    Connections {
        target: root.uploader
        ignoreUnknownSignals: true
        function onError(errmsg) { root.fail(errmsg); }
        function onFinishedConnectingToProject(success) {
            if (success && root.busy)
                root.uploader.checkIfRemoteExists();
        }
        function onFinishedCheckingIfRemoteExists(result) {
            if (!root.busy)
                return;
            if (result === 0) {
                root.uploader.executeUpload();
            } else if (result === 1) {
                root.busy = false;
                root.askingToReplace = true;
                root.status = qsTr("A scan of this name is already in the device's project. Replace it?");
            }
        }
        function onFinishedDeleteExisting(success) {
            if (success && root.busy)
                root.uploader.executeUpload();
        }
        function onUpdateProgress(prog) { root.status = qsTr("Uploading: %1 %").arg(Math.round(prog * 100)); }
        function onUploadFinished() {
            if (!root.busy)
                return;
            root.busy = false;
            root.status = qsTr("The scan was sent to the laser scanner.");
            root.finished(true);
        }
    }

    MouseArea { anchors.fill: parent; onClicked: if (root.dismissOutside) root.close() }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.5
        height: form.height + 4 * styles.iconSpacing
        color: styles.backgroundColor
        border.color: styles.accentColor
        MouseArea { anchors.fill: parent }
        Column {
            id: form
            anchors.centerIn: parent
            width: parent.width - 4 * styles.iconSpacing
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Send to laser scanner"); font.bold: true }
            StyledText { width: parent.width; elide: Text.ElideMiddle; text: root.filePath }
            StyledText { text: qsTr("Device address") }
            StyledTextField { id: addressField; objectName: "addressField"; text: stored.address }
            StyledText { text: qsTr("Device port / FTP port") }
            Row {
                width: parent.width
                spacing: styles.iconSpacing
                StyledTextField { id: portField; width: parent.width / 2 - styles.iconSpacing; text: String(stored.port) }
                StyledTextField { id: ftpPortField; width: parent.width / 2; text: String(stored.ftpPort) }
            }
            StyledText { text: qsTr("User name / password") }
            Row {
                width: parent.width
                spacing: styles.iconSpacing
                StyledTextField { id: userField; width: parent.width / 2 - styles.iconSpacing; text: stored.userName }
                StyledTextField { id: passwordField; objectName: "passwordField"; width: parent.width / 2; echoMode: TextInput.Password }
            }
            StyledText { objectName: "uploadStatus"; width: parent.width; wrapMode: Text.WordWrap; text: root.status }
            Row {
                spacing: styles.iconSpacing
                StyledButton { objectName: "sendButton"; text: qsTr("Send"); active: root.uploader !== null && !root.busy && !root.askingToReplace; onClicked: root.start() }
                StyledButton { objectName: "replaceButton"; visible: root.askingToReplace; text: qsTr("Replace"); onClicked: root.replaceRemote() }
                StyledButton { text: qsTr("Close"); active: !root.busy; onClicked: root.close() }
            }
        }
    }
}
