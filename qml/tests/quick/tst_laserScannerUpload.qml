import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"

// The upload dialog drives the front in the order the device needs:
// project, check, (replace on the user's word), upload.
TestCase {
    id: testCase
    name: "LaserScannerUpload"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Styles { id: styles }
    property var mainData: null

    // Answers like a device whose project holds `remoteResult` for the scan.
    Component {
        id: frontComponent
        QtObject {
            property string address: ""
            property int port: 0
            property int ftpPort: 0
            property string userName: ""
            property string password: ""
            property string filePath: ""
            property int remoteResult: 0
            property var calls: []
            signal error(string errmsg)
            signal finishedConnectingToProject(bool success)
            signal finishedCheckingIfRemoteExists(int result)
            signal finishedDeleteExisting(bool success)
            signal uploadFinished()
            signal updateProgress(real prog)
            function record(name) { var c = calls.slice(); c.push(name); calls = c; }
            function connectToCurrentProject() { record("connect"); finishedConnectingToProject(true); }
            function checkIfRemoteExists() { record("check"); finishedCheckingIfRemoteExists(remoteResult); }
            function deleteExisting() { record("delete"); finishedDeleteExisting(true); }
            function executeUpload() { record("upload"); updateProgress(1.0); uploadFinished(); }
        }
    }
    Component {
        id: dialogComponent
        LaserScannerUploadDialog {}
    }

    function test_aNewScanIsRegisteredCheckedAndUploaded() {
        var front = createTemporaryObject(frontComponent, testCase);
        var dialog = createTemporaryObject(dialogComponent, testCase, { uploader: front });
        var results = [];
        dialog.finished.connect(function(ok) { results.push(ok); });
        dialog.show("/scans/site.hv");
        findChild(dialog, "passwordField").text = "pw-1234";
        dialog.start();
        compare(front.calls, ["connect", "check", "upload"]);
        compare(front.filePath, "/scans/site.hv");
        compare(front.password, "pw-1234");
        compare(results, [true]);
    }

    function test_aScanOnTheDeviceIsReplacedOnlyOnTheUsersWord() {
        var front = createTemporaryObject(frontComponent, testCase, { remoteResult: 1 });
        var dialog = createTemporaryObject(dialogComponent, testCase, { uploader: front });
        dialog.show("/scans/site.hv");
        dialog.start();
        compare(front.calls, ["connect", "check"]);
        verify(dialog.askingToReplace);
        dialog.replaceRemote();
        compare(front.calls, ["connect", "check", "delete", "upload"]);
    }

    function test_anErrorEndsTheDialogue() {
        var front = createTemporaryObject(frontComponent, testCase, { remoteResult: -1 });
        var dialog = createTemporaryObject(dialogComponent, testCase, { uploader: front });
        dialog.show("/scans/site.hv");
        dialog.start();
        front.error("FTP Error: 550 no such folder");
        compare(findChild(dialog, "uploadStatus").text, "FTP Error: 550 no such folder");
        verify(!dialog.busy);
        compare(front.calls, ["connect", "check"]);
    }
}
