import QtQuick 2.9
import QtTest 1.2
import "qrc:/components/FileNameRules.js" as FileNameRules

TestCase {
    id: testCase
    name: "Gallery"
    when: windowShown

    AppHarness { id: harness }

    function galleryPage() {
        if (harness.window === null)
            harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        tryVerify(function() { return harness.page.allowInteraction; }, 5000);
        return harness.page;
    }

    function test_sortMenuKeepsTheDirectionWhenTheKeyChanges() {
        var page = galleryPage();
        page.chooseSortKey(0);
        page.chooseSortDirection(true);
        compare(fileListSorter.sortBy, 1);
        page.chooseSortKey(2);
        compare(fileListSorter.sortBy, 3);
        compare(harness.mainData.globalSettings.fileSortMethod, 3);
        page.chooseSortDirection(false);
        compare(fileListSorter.sortBy, 2);
        page.chooseSortKey(4);
        compare(fileListSorter.sortBy, 4);
        verify(!page.sortMenu.visible);
    }

    // The grid lists the file list's rows below the menu bar.
    function test_gridShowsTheRowsBelowTheMenuBar() {
        var page = galleryPage();
        compare(page.grid.count, fileList.numElements);
        verify(page.grid.y >= page.menuBar.barHeight);
        verify(page.grid.height > page.height / 2);
    }

    function test_deleteWithoutSelectionAsksToSelectFirst() {
        var page = galleryPage();
        page.state = "Default";
        page.deleteScans();
        verify(page.dialog.visible);
        compare(page.dialog.contentText, "Please select the scenes you want to delete and press Delete again.");
        page.dialog.clickPosButton();
        compare(page.state, "Selecting");
        page.leaveSelection();
        compare(page.state, "Default");
    }

    function test_aVanishedRecentFileIsRefusedAndTheListStays() {
        var page = galleryPage();
        var mainData = harness.mainData;
        var gone = fileList.getDataDir() + "/gone.hv";
        mainData.recentFiles.fileListRaw = JSON.stringify([gone]);
        var dialog = page.recentFilesDialog;
        dialog.show(mainData.recentFiles.fileListRaw);
        verify(dialog.visible);
        dialog.select(0);
        dialog.accept();
        compare(dialog.message, "The file or folder selected does not exist.");
        verify(dialog.visible);
        compare(mainData.recentFiles.fileListRaw, JSON.stringify([gone]));
        dialog.close();
    }

    function fileNameField(dialog) {
        return findChild(dialog, "fileNameField");
    }

    function test_inAppDialogRefusesClimbingNamesAndAddsTheExtension() {
        var mainData = galleryPage() && harness.mainData;
        var results = [];
        var folder = fileList.getDataDir();
        mainData.showSaveFileDialog("Save", folder, ["Scans (*.hv)"], 0, "",
                                    function(success, path, isFolder) { results.push([success, path, isFolder]); });
        var dialog = mainData.fileDialog.item;
        compare(dialog.objectName, "inAppFileDialog");
        var field = fileNameField(dialog);
        var refused = ["..", "a..b", " x", "", "."];
        for (var i = 0; i < refused.length; ++i) {
            field.text = refused[i];
            verify(!dialog.okayEnabled, "refused: '" + refused[i] + "'");
        }
        field.text = "scan";
        verify(dialog.okayEnabled);
        dialog.accept();
        compare(results, [[true, folder + "/scan.hv", false]]);
        verify(!dialog.visible);
    }

    function test_inAppDialogRefusesInvalidFolderNames() {
        var mainData = galleryPage() && harness.mainData;
        mainData.showOpenFolderDialog("Folder", fileList.getDataDir(), function() {});
        var dialog = mainData.fileDialog.item;
        compare(dialog.objectName, "inAppFileDialog");
        var names = ["CON.txt", "a:b", ".hidden", "Com1", "x?y", ""];
        for (var i = 0; i < names.length; ++i)
            verify(!dialog.createFolder(names[i]), "refused: '" + names[i] + "'");
        compare(findChild(dialog, "dialogMessage").text, "The entered name is not a valid folder name.");
        verify(FileNameRules.isValidFolderName("Site 1"));
        verify(FileNameRules.isValidFolderName("console"));
        // Opening a folder: an empty name chooses the shown folder.
        verify(dialog.okayEnabled);
        mainData.closeFileDialog();
    }

    // The new-scan tile's warning icon opens the dialog of the first
    // sensor's warning; another warning is only logged.
    function test_theCameraWarningOpensItsDialog_data() {
        return [
            { tag: "default calibration", warning: 1, dialog: "d415DefaultCalibDialog" },
            { tag: "USB 2", warning: 2, dialog: "usbWarningDialog",
              text: "Your camera (D435) is operating in USB mode 2.1 instead of 3.0 or later.<br>" },
            { tag: "unknown", warning: 7, dialog: "" }
        ];
    }
    function test_theCameraWarningOpensItsDialog(data) {
        var page = galleryPage();
        var cameras = {
            getFirstSensorWithWarning: function() { return 0; },
            sensorWarning: function(sensor) { return data.warning; },
            sensorName: function(sensor) { return "D435"; },
            sensorUSBTypeDescriptor: function(sensor) { return "2.1"; }
        };
        var shown = page.dialogs.showSensorWarning(cameras);
        verify(tlog.contains("Gallery Scan Button Warning Clicked: 0 " + data.warning));
        if (data.dialog === "") {
            compare(shown, null);
            verify(tlog.contains("Gallery Scan Button Warning was not handled."));
            return;
        }
        compare(shown.objectName, data.dialog);
        verify(shown.visible);
        if (data.text !== undefined)
            verify(shown.contentText.indexOf(data.text) === 0, shown.contentText);
        shown.close();
    }

    function cleanupTestCase() {
        harness.stop();
    }
}
