import QtQuick 2.9
import QtTest 1.2

// A recorded scan is never lost without the user's word, and a scan that
// cannot be saved or read says why: the 3D page over a stand-in of its
// scene files (the test answers as the engine would), and closing the
// window while a scan runs.
TestCase {
    id: testCase
    name: "ScanSafety"
    when: windowShown

    AppHarness { id: harness }
    readonly property var mainData: harness.mainData

    readonly property string saveFailure: "Error opening file for serialization.\nFolder: /home/user/Documents/Orbex/Data\nReason: Not a directory"

    function init() {
        if (harness.window === null || !harness.window.visible) {
            harness.stop();
            harness.start(true);
        }
        tryVerify(function() { return harness.page !== null; }, 15000);
        if (harness.page.objectName !== "galleryPage")
            harness.window.mainDisplayPage.displayGallery("");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        if (mainData.dialogHandler.hasSource)
            mainData.dialogHandler.unload();
    }

    function showScan(path) {
        harness.window.mainDisplayPage.displayView3D(path);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"
                                      && harness.page.sceneFiles !== null; }, 5000);
        compare(harness.page.sceneFiles.requested, [path]);
        return harness.page;
    }

    function shownDialog() {
        tryVerify(function() { return mainData.dialogHandler.isShowingDialog; }, 5000);
        return mainData.dialogHandler.dialog;
    }

    function test_failedSaveIsShownAndTheScanCanBeSavedElsewhere() {
        var page = showScan("/home/user/Documents/Orbex/Data/2026_12_18__10_00_00.hv");
        page.sceneFiles.saveFailed(saveFailure);

        var dialog = shownDialog();
        verify(dialog.contentText.indexOf(saveFailure) === 0, dialog.contentText);
        verify(dialog.title !== "");
        verify(page.notice.indexOf("Reason: Not a directory") >= 0, "the page no longer shows the path as saved");
        dialog.posButtonPressed();
        mainData.dialogHandler.unload();

        // Save As hands the chosen path to the scene files; their answer
        // makes it the page's scan.
        page.saveAs();
        verify(mainData.fileDialogConfig.isOpened);
        mainData.fileDialogService.deliver(true, "/mnt/usb/room.hv", false, true);
        compare(page.sceneFiles.savedAs, ["/mnt/usb/room.hv"]);
        page.sceneFiles.sceneSaved("/mnt/usb/room.hv");
        compare(page.hvFile, "/mnt/usb/room.hv");
        compare(page.saveError, "");
        verify(page.notice.indexOf("Reason") < 0);
    }

    function test_leavingAnUnsavedScanAsks() {
        var page = showScan("/data/unsaved.hv");
        page.sceneFiles.saveFailed(saveFailure);
        mainData.dialogHandler.unload();

        page.leave();
        var question = shownDialog();
        compare(harness.page, page, "still on the page while the user decides");
        question.negButtonPressed();
        compare(harness.page, page);

        page.leave();
        shownDialog().posButtonPressed();
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 5000);
    }

    // Optimising, cropping, filtering and edits leave unsaved changes: Gallery,
    // Escape and the window's close button ask, and Save saves before leaving.
    function test_leavingAScanWithUnsavedChangesAsks() {
        var page = showScan("/data/optimised.hv");
        page.sceneFiles.sceneHasUnsavedChanges = true;

        page.handleEscape();
        var question = shownDialog();
        compare(question.posButtonLabel, "Save");
        compare(question.extraLeftButtonLabels, ["Leave Without Saving"]);
        question.negButtonPressed();
        compare(harness.page, page, "Cancel stays");
        mainData.dialogHandler.unload();

        harness.window.close();
        verify(harness.window.visible, "the window stays while the user decides");
        shownDialog().posButtonPressed();
        verify(page.sceneFiles.calls.indexOf("saveScene") >= 0, page.sceneFiles.calls);
        verify(harness.window.visible, "nothing goes before the save is done");
        mainData.dialogHandler.unload();
        page.sceneFiles.sceneHasUnsavedChanges = false;
        page.sceneFiles.sceneSaved("/data/optimised.hv");
        tryVerify(function() { return !harness.window.visible; }, 5000, "closed once saved");
    }

    function test_aScanWithUnsavedChangesCanBeLeftWithoutSaving() {
        var page = showScan("/data/optimised.hv");
        page.sceneFiles.sceneHasUnsavedChanges = true;
        page.leave();
        shownDialog().extraLeftButtonPressed(0, 0, 0);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 5000,
                  "left without saving on the user's word");
    }

    function test_unreadableScanShowsTheReadersMessage() {
        var page = showScan("/data/x.hv");
        page.sceneFiles.loadFailed("/data/x.hv", "Given file stream is not a HV file.");
        var dialog = shownDialog();
        verify(dialog.contentText.indexOf("Given file stream is not a HV file.") >= 0, dialog.contentText);
        verify(page.notice.indexOf("/data/x.hv\nGiven file stream is not a HV file.") >= 0, page.notice);
        // Another file's failure is not this page's.
        mainData.dialogHandler.unload();
        page.sceneFiles.loadFailed("/data/other.hv", "Stream error.");
        verify(!mainData.dialogHandler.hasSource);
        page.leave();
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 5000);
    }

    function test_closingTheWindowDuringAScanAsks() {
        harness.window.mainDisplayPage.displayScanPage("");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "scanPage"
                                      && harness.page.content !== null; }, 5000);
        var live = harness.page.content;
        live.scanState = 1;  // scanning

        harness.window.close();
        verify(harness.window.visible, "the window stays while the user decides");
        var question = live.dialogs.dialog;
        verify(question !== null);
        compare(question.objectName, "closeDuringScanDialog");
        question.popup.reject();
        verify(harness.window.visible);
        compare(live.scanState, 1, "the scan goes on");

        harness.window.close();
        question = live.dialogs.dialog;
        compare(question.objectName, "closeDuringScanDialog");
        question.popup.accept();
        tryVerify(function() { return !harness.window.visible; }, 5000, "closed on the user's word");
    }

    function test_closingAnIdleScanPageDoesNotAsk() {
        harness.window.mainDisplayPage.displayScanPage("");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "scanPage"
                                      && harness.page.content !== null; }, 5000);
        harness.window.close();
        tryVerify(function() { return !harness.window.visible; }, 5000);
    }
}
