import QtQuick 2.9
import QtTest 1.2

// The 3D page loads each mode's overlay while the mode lasts, handing it
// the page; a scan that could not be read shows none.
TestCase {
    id: testCase
    name: "View3dOverlays"
    when: windowShown

    AppHarness { id: harness }
    readonly property var mainData: harness.mainData

    function initTestCase() {
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function cleanupTestCase() {
        harness.window.mainDisplayPage.displayGallery("");
    }

    function showScan() {
        harness.window.mainDisplayPage.displayView3D("/home/user/Documents/Orbex/Data/room.hv");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"; }, 5000);
        return harness.page;
    }

    function test_eachModeLoadsItsOverlay() {
        var page = showScan();
        compare(page.modeOverlay.item, null);
        var expected = [[4, "annotationsOverlay"], [7, "hiResOverlay"], [5, "targetingOverlay"], [3, "measurementOverlay"], [0, ""]];
        for (var i = 0; i < expected.length; ++i) {
            page.interactionMode = expected[i][0];
            var item = page.modeOverlay.item;
            compare(item !== null ? item.objectName : "", expected[i][1], "mode " + expected[i][0]);
            if (item !== null)
                compare(item.view3d, page);
        }
        // The targeting overlay starts its wizard in the targets mode only.
        page.interactionMode = 5;
        compare(page.modeOverlay.item.currentStep, 1);
        compare(page.viewMode, 1);
        page.modeOverlay.item.stopWorkflow();
        compare(page.interactionMode, 0);
        compare(page.viewMode, 0);
        compare(page.modeOverlay.item, null);
    }

    // The hi-res shots' mode draws the shots' frusta in the view for as long
    // as it lasts.
    function test_hiResModeShowsTheShotFrusta() {
        var page = showScan();
        var view = page.loadedSceneVI;
        view.showingHiResShotFrusta = false;
        page.interactionMode = 7;
        compare(page.modeOverlay.item.objectName, "hiResOverlay");
        verify(view.showingHiResShotFrusta);
        page.interactionMode = 4;
        tryVerify(function() { return !view.showingHiResShotFrusta; }, 2000);
        // Back and forth before the closed overlay is deleted: still shown.
        page.interactionMode = 7;
        page.interactionMode = 0;
        page.interactionMode = 7;
        wait(50);
        verify(view.showingHiResShotFrusta);
        page.interactionMode = 0;
        compare(page.modeOverlay.item, null);
        tryVerify(function() { return !view.showingHiResShotFrusta; }, 2000);
    }

    // A scan without hi-res shots says so where their grid would be.
    function test_hiResModeWithoutShotsSaysSo() {
        var page = showScan();
        page.interactionMode = 7;
        var overlay = page.modeOverlay.item;
        compare(overlay.thumbnails.length, 0);
        var text = findChild(overlay, "hiResNoShotsText");
        verify(text !== null);
        verify(text.visible);
        compare(text.text, "The scan has no hi-res shots.");
        overlay.thumbnails = ["image://hiresshots/0"];
        verify(!text.visible);
        page.interactionMode = 0;
    }

    // A measuring hold where the view shows no surface says so in the
    // guidance; the next placed point brings the usual guidance back.
    function test_aMeasureHoldWithoutDepthSaysSo() {
        var page = showScan();
        page.interactionMode = 3;
        var overlay = page.modeOverlay.item;
        var view = page.loadedSceneVI;
        view.measuring = true;
        var guidance = findChild(overlay, "measureGuidance");
        compare(overlay.guidanceText, "Press and hold on the scan to place the start point.");
        view.samplePointMissed();
        verify(guidance.visible);
        compare(overlay.guidanceText, "There is no surface where you held. Press and hold on the scan itself.");
        view.measuring = false;
        view.measuring = true;
        compare(overlay.guidanceText, "Press and hold on the scan to place the start point.");
        view.measuring = false;
        page.interactionMode = 0;
    }

    // The design comparison's mode brings its overlay and the second view;
    // the overlay's workflow reaches the loaded view and the second one.
    function test_designCompareModeBringsTheSecondView() {
        var page = showScan();
        compare(page.designSceneVI, null);
        page.interactionMode = 9;
        var overlay = page.modeOverlay.item;
        verify(overlay !== null);
        compare(overlay.objectName, "designCompareOverlay");
        compare(overlay.view3d, page);
        tryVerify(function() { return page.designSceneVI !== null; }, 2000);
        compare(page.designSceneVI.objectName, "sceneView2");
        compare(overlay.sceneView, page.loadedSceneVI);
        compare(overlay.designView, page.designSceneVI);
        compare(overlay.designCompare.sceneVI1, page.loadedSceneVI);
        compare(overlay.designCompare.sceneVI2, page.designSceneVI);
        compare(overlay.serviceSettings, mainData.assembleSettings);
        page.interactionMode = 0;
        compare(page.modeOverlay.item, null);
        compare(page.designSceneVI, null);
        mainData.dialogHandler.unload();
    }

    function test_anUnreadableScanShowsNoOverlay() {
        var page = showScan();
        page.sceneFiles.loadFailed("/home/user/Documents/Orbex/Data/room.hv", "Not a scan");
        mainData.dialogHandler.unload();
        page.interactionMode = 4;
        compare(page.modeOverlay.item, null);
    }
}
