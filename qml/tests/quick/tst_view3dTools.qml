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
}
