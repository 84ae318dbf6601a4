import QtQuick 2.9
import QtTest 1.2

// The 3D page's view tools over a stand-in of its scene view: home, the
// fly-through of the key frames, the vantage points of the active coordinate
// system in the current projection, saving, exporting and optimising; no
// input reaches the view while the camera flies.
TestCase {
    id: testCase
    name: "View3dTools"
    when: windowShown

    AppHarness { id: harness }
    readonly property var mainData: harness.mainData

    function init() {
        if (harness.window === null || !harness.window.visible) {
            harness.stop();
            harness.start(true);
        }
        tryVerify(function() { return harness.page !== null; }, 15000);
        if (mainData.dialogHandler.hasSource)
            mainData.dialogHandler.unload();
        harness.window.mainDisplayPage.displayView3D("/data/room.hv");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"
                                      && harness.page.sceneFiles !== null; }, 5000);
    }

    function test_flyThroughAndVantagePoints() {
        var page = harness.page;
        var view = page.sceneFiles;
        view.calls = [];
        page.flyHome();
        page.flyToNeighbourKeyFrame(1);
        page.flyToNeighbourKeyFrame(1);
        page.flyToNeighbourKeyFrame(1);
        page.flyToNeighbourKeyFrame(1);
        page.flyToNeighbourKeyFrame(-1);
        compare(view.calls, ["flyHome", "flyToKeyFrame 0", "flyToKeyFrame 1", "flyToKeyFrame 2", "flyToKeyFrame 0",
                             "flyToKeyFrame 2"]);

        // Global system, perspective: the perspective top view of its block;
        // orthographic: the orthographic one. The user system has its own block.
        view.calls = [];
        page.flyToVantage(0);
        view.orthographicView = true;
        page.flyToVantage(0);
        view.activeCoordSystem = 3;
        page.flyToVantage(2);
        page.toggleProjection();
        compare(view.calls, ["flyToSpecialView 21", "flyToSpecialView 18", "flyToSpecialView 8",
                             "flyToSpecialView -1"]);
    }

    function test_inputIsBlockedWhileTheCameraFlies() {
        var page = harness.page;
        var view = page.sceneFiles;
        var blocker = findChild(page, "flightInputBlocker");
        verify(blocker !== null);
        verify(!blocker.visible);
        view.calls = [];
        view.cameraFlightInProgress = true;
        verify(blocker.visible);
        page.flyHome();
        page.flyToNeighbourKeyFrame(1);
        page.optimise();
        compare(view.calls, [], "no tool acts during a flight");
        view.cameraFlightInProgress = false;
        view.cameraFlightEnded();
        compare(view.calls, ["simWheel"]);
        verify(!blocker.visible);
    }

    function test_saveExportAndOptimise() {
        var page = harness.page;
        var view = page.sceneFiles;
        view.calls = [];
        page.save();
        page.exportScan();
        verify(mainData.fileDialogConfig.isOpened);
        mainData.fileDialogService.deliver(true, "/mnt/usb/room.e57", false, true);
        // Optimise asks first; its "Next" starts the solve (no scale bars
        // were found, so no scale-bar dialog comes between).
        page.optimise();
        compare(view.calls, ["saveScene", "exportSceneAs /mnt/usb/room.e57 .e57"]);
        var dialogs = findChild(page, "optimiseDialogs");
        verify(dialogs !== null);
        tryVerify(function() { return dialogs.optimiseDialog.visible; }, 2000);
        dialogs.optimiseDialog.clickPosButton();
        compare(view.calls, ["saveScene", "exportSceneAs /mnt/usb/room.e57 .e57", "postProcess -1"]);
        verify(!dialogs.scaleBarDialog.visible);
    }

    // Every format the engine writes is offered; the type chosen decides,
    // the images go into the folder named, and the page says where an
    // export went, or that the export (not the scan) failed.
    function test_everyExportFormatIsOfferedAndAnswered() {
        var page = harness.page;
        var view = page.sceneFiles;
        compare(page.exportNameFilters.slice(0, 6),
                ["PLY (*.ply)", "E57 (*.e57)", "PTS (*.pts)", "PTX (*.ptx)", "OBJ (*.obj)", "LAS (*.las)"]);
        compare(page.exportNameFilters.length, 10);
        var exportAs = function(filterIndex, path) {
            page.exportScan();
            verify(mainData.fileDialogConfig.isOpened);
            mainData.fileDialogConfig.selectedFilterIndex = filterIndex;
            mainData.fileDialogService.deliver(true, path, false, true);
        };
        view.calls = [];
        exportAs(5, "/mnt/usb/room.las");
        view.sceneExported("/mnt/usb/room.las");
        var dialog = mainData.dialogHandler.dialog;
        verify(dialog !== null);
        compare(dialog.title, "Export finished");
        verify(dialog.contentText.indexOf("/mnt/usb/room.las") >= 0, dialog.contentText);
        mainData.dialogHandler.unload();

        exportAs(0, "/mnt/usb/room.ply");
        view.exportFailed("Error opening file for serialization.");
        dialog = mainData.dialogHandler.dialog;
        compare(dialog.title, "The export failed");
        verify(dialog.contentText.indexOf("Error opening file for serialization.") === 0, dialog.contentText);
        compare(page.saveError, "", "the scan itself is not unsaved");
        mainData.dialogHandler.unload();

        // The images go through the hi-res shot provider, which this
        // window lacks: the export says so and the view is not asked.
        exportAs(8, "/mnt/usb/frames");
        dialog = mainData.dialogHandler.dialog;
        compare(dialog.title, "The export failed");
        verify(dialog.contentText.indexOf("The images cannot be exported") === 0, dialog.contentText);
        mainData.dialogHandler.unload();

        exportAs(4, "/mnt/usb/room.obj");
        compare(view.calls, ["exportSceneAs /mnt/usb/room.las .las", "exportSceneAs /mnt/usb/room.ply .ply",
                             "exportSceneAs /mnt/usb/room.obj .obj"]);
    }
}
