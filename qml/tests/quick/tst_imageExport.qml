import QtQuick 2.9
import QtTest 1.2

// The image export when a file cannot be written: it takes back the folders
// it made (never one that was there) and says why it stopped.
TestCase {
    id: testCase
    name: "ImageExport"
    when: windowShown

    // What the export reaches of the window: its progress bar.
    property QtObject mainData: QtObject {
        property QtObject apiProgress: QtObject {
            property bool visible: false
            property bool indeterminate: true
            property real value: 0
            function show(text, cancellable) { visible = true; }
        }
    }

    // Three shots; the one at `failAt` cannot be written. It writes no
    // files itself, so what stays on disk is what the export made.
    Component {
        id: providerComponent
        QtObject {
            property int failAt: 1
            property int written: 0
            function getNumHiResShots() { return 3; }
            function getNumSensorFrames() { return 0; }
            function testPoseFilePathExists(path, isSensorFrames) { return false; }
            function testImageExistsInPath(index, path, isSensorFrames) { return false; }
            function getSavePoseToFileName(path, isSensorFrames) { return path + "/site_HiResShots.txt"; }
            function getSaveToFileName(index, path, isSensorFrames) { return path + "/site_HiResShot_0000" + index + ".jpg"; }
            function saveImagePoseTextTo(path, override, code, unit, isSensorFrames) { return true; }
            function saveImageTo(index, path, override, isSensorFrame) {
                if (index === failAt)
                    return false;
                ++written;
                return true;
            }
        }
    }

    SignalSpy { id: failedSpy; signalName: "failed" }

    function startExport(folder) {
        var component = Qt.createComponent("qrc:/layouts/View3DLayoutElements/View3DImageExport.qml");
        compare(component.status, Component.Ready, component.errorString());
        var exporter = createTemporaryObject(component, testCase,
                                             { provider: createTemporaryObject(providerComponent, testCase) });
        failedSpy.clear();
        failedSpy.target = exporter;
        exporter.start(folder, false, 0, 1.0);
        failedSpy.wait(10000);
        verify(!exporter.running);
        return failedSpy.signalArguments[0][0];
    }

    function test_aFailedExportTakesBackTheFoldersItMade() {
        var base = fileList.getDataDir() + "/ImageExport-" + Date.now();
        verify(fileUtils.makeFolder(base));
        var message = startExport(base + "/shots/site");
        verify(message.indexOf("site_HiResShot_00001.jpg") >= 0, message);
        verify(message.split("\n").length === 2 && message.split("\n")[1].length > 0, "the reason follows: " + message);
        verify(!fileUtils.checkIfFileExists(base + "/shots"), "the folders the export made are gone");
        verify(fileUtils.checkIfDirExists(base), "the folder that was there stays");
    }

    function test_aFailedExportKeepsAFolderThatWasThere() {
        var folder = fileList.getDataDir() + "/ImageExport-kept-" + Date.now();
        verify(fileUtils.makeFolder(folder));
        startExport(folder);
        verify(fileUtils.checkIfDirExists(folder));
    }
}
