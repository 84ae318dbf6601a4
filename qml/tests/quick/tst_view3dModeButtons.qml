import QtQuick 2.9
import QtTest 1.2

// The 3D page's buttons into the overlays' modes: a click enters the mode
// and loads its overlay, a second click returns to the basic mode; the
// coordinate-system views and the GNSS map stand where the page puts them.
TestCase {
    id: testCase
    name: "View3dModeButtons"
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
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"
                                      && harness.page.sceneFiles !== null; }, 5000);
        // The bar settles its icons' widths on 1 ms timers: clicked before,
        // an icon can move between press and release.
        tryVerify(function() { return harness.page.menuBar.buttonGroup.overlap <= 0; }, 5000);
        wait(100);
        return harness.page;
    }

    function clickIcon(page, name) {
        var icon = findChild(page, name);
        verify(icon !== null, name);
        verify(icon.visible && icon.width > 0, name + " shown");
        mouseClick(icon);
        return icon;
    }

    function test_eachButtonEntersItsModeAndLoadsItsOverlay_data() {
        return [
            { tag: "measure", icon: "measureModeIcon", mode: 3, overlay: "measurementOverlay" },
            { tag: "dimensions", icon: "dimensionsModeIcon", mode: 8, overlay: "dimensioningOverlay" },
            { tag: "fill volume", icon: "fillVolumeModeIcon", mode: 11, overlay: "fillVolumeOverlay" },
            { tag: "annotate", icon: "annotateModeIcon", mode: 4, overlay: "annotationsOverlay" },
            { tag: "targets", icon: "targetsModeIcon", mode: 5, overlay: "targetingOverlay" },
            { tag: "hi-res shots", icon: "hiResModeIcon", mode: 7, overlay: "hiResOverlay" },
            { tag: "coordinates", icon: "coordinatesModeIcon", mode: 6, overlay: "coordinatesMode" },
            { tag: "GNSS map", icon: "gnssMapModeIcon", mode: 12, overlay: "gnssMapMode" }
        ];
    }
    function test_eachButtonEntersItsModeAndLoadsItsOverlay(data) {
        var page = showScan();
        compare(page.interactionMode, 0);
        var icon = clickIcon(page, data.icon);
        compare(page.interactionMode, data.mode);
        verify(page.modeOverlay.item !== null);
        compare(page.modeOverlay.item.objectName, data.overlay);
        compare(page.modeOverlay.item.view3d, page);
        verify(icon.checked);
        // The targets wizard opens its first step as a modal dialog, which
        // takes every click while it is open.
        var overlay = page.modeOverlay.item;
        if (overlay.dialogs !== undefined && overlay.dialogs.closeStepDialogs !== undefined) {
            tryVerify(function() { return overlay.dialogs.targetTypeDialog.popup.opened; }, 5000);
            overlay.dialogs.closeStepDialogs();
            tryVerify(function() { return !overlay.dialogs.targetTypeDialog.popup.visible; }, 5000);
        }
        mouseClick(icon);
        compare(page.interactionMode, 0);
        compare(page.modeOverlay.item, null);
        compare(page.viewMode, 0, "the targets mode gives the 3D view back");
        verify(!icon.checked);
    }

    // One mode at a time: another button leaves the mode shown.
    function test_anotherButtonSwitchesTheMode() {
        var page = showScan();
        clickIcon(page, "coordinatesModeIcon");
        clickIcon(page, "gnssMapModeIcon");
        compare(page.interactionMode, 12);
        compare(page.modeOverlay.item.objectName, "gnssMapMode");
        verify(!findChild(page, "coordinatesModeIcon").checked);
        page.interactionMode = 0;
    }

    function test_noModeChangeWhileTheCameraFlies() {
        var page = showScan();
        page.sceneFiles.cameraFlightInProgress = true;
        page.toggleInteractionMode(4);
        compare(page.interactionMode, 0);
        compare(page.modeOverlay.item, null);
        page.sceneFiles.cameraFlightInProgress = false;
    }

    // The chooser's side bar along the right edge of the view; its "Confirm"
    // returns the page to the basic mode.
    function test_coordinateViewsStandAtTheRightEdge() {
        var page = showScan();
        clickIcon(page, "coordinatesModeIcon");
        var mode = page.modeOverlay.item;
        var overlay = mode.overlay;
        compare(overlay.loadedView, page.loadedSceneVI);
        compare(overlay.editorItem, mainData.hvFeatureCollectionItemObject);
        var sideBar = overlay.sideBar;
        verify(sideBar.width > 0);
        compare(sideBar.x + sideBar.width, overlay.width);
        compare(sideBar.height, overlay.height);
        compare(overlay.width, page.loadedSceneVI.width);
        verify(overlay.systemChooser.visible);
        // The axis labels name the ends of the page's view's axes, the user's
        // system's while the user defines it.
        compare(mode.axisLabels.loadedView, page.loadedSceneVI);
        compare(mode.axisLabels.editorItem, mainData.hvFeatureCollectionItemObject);
        compare(mode.axisLabels.width, sideBar.x, "the labels stop at the side bar");
        verify(mode.axisLabels.clip);
        overlay.defineUserCoordSys = true;
        verify(mode.axisLabels.defineUserCoordSys);
        overlay.defineUserCoordSys = false;
        mouseClick(findChild(overlay.systemChooser, "confirmSystemButton"));
        compare(page.interactionMode, 0);
        compare(page.modeOverlay.item, null);
    }

    // The hold timer stands in the middle of the view, reads the page's view
    // and the coordinate editor, and shows nothing while no hold runs.
    function test_theHoldTimerWatchesThePagesViews() {
        var page = showScan();
        var timer = findChild(page, "holdTimer");
        verify(timer !== null);
        compare(timer.loadedView, page.loadedSceneVI);
        compare(timer.editorItem, mainData.hvFeatureCollectionItemObject);
        compare(timer.x + timer.width / 2, page.loadedSceneVI.x + page.loadedSceneVI.width / 2);
        verify(!timer.visible);
        verify(!timer.fillVolumeEnabled);
    }

    // The map in the centre area, its side bar at the right edge, over the
    // page's fix model of the loaded view; a scan without fixes says so.
    function test_gnssMapOverThePagesFixModel() {
        var page = showScan();
        verify(page.sceneGnssDataModel !== null);
        compare(page.sceneGnssDataModel.sceneVI, page.loadedSceneVI);
        clickIcon(page, "gnssMapModeIcon");
        var overlay = page.modeOverlay.item.overlay;
        compare(overlay.gnssModel, page.sceneGnssDataModel);
        compare(overlay.sideBar.x + overlay.sideBar.width, overlay.width);
        compare(overlay.mapArea.x, 0);
        compare(overlay.mapArea.width, overlay.sideBar.x);
        compare(overlay.width, page.loadedSceneVI.width);
        verify(findChild(overlay, "gnssNoTrajectoryText").visible);
        // The map's annotation choice is the page's selection.
        overlay.selectedSceneAnnotationChanged(5);
        compare(page.selectedSceneAnnotationIndex, 5);
        page.selectedSceneAnnotationIndex = -1;
        page.interactionMode = 0;
    }

    // Plane picks read wide depth patches: while the user defines a
    // coordinate system, and only then among these modes.
    function test_widePatchesWhileDefiningACoordinateSystem() {
        var page = showScan();
        compare(page.sceneFiles.depthPatchSize, 16);
        clickIcon(page, "coordinatesModeIcon");
        var overlay = page.modeOverlay.item.overlay;
        overlay.defineUserCoordSys = true;
        compare(page.sceneFiles.depthPatchSize, 256);
        overlay.defineUserCoordSys = false;
        compare(page.sceneFiles.depthPatchSize, 16);
        clickIcon(page, "measureModeIcon");
        compare(page.sceneFiles.depthPatchSize, 16);
        page.interactionMode = 0;
    }
}
