import QtQuick 2.9
import QtTest 1.2

// The way into the design comparison on the 3D page: its button enters the
// mode and loads the overlay, a scan without a design offers the design
// menu, the menu's local entry starts the workflow, whose file step opens
// the chooser, and the chosen file reaches the workflow.
TestCase {
    id: testCase
    name: "View3dDesignEntry"
    when: windowShown

    AppHarness { id: harness }
    readonly property var mainData: harness.mainData
    readonly property string scanPath: "/home/user/Documents/Orbex/Data/room.hv"

    function initTestCase() {
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function cleanupTestCase() {
        harness.window.mainDisplayPage.displayGallery("");
    }

    function cleanup() {
        if (mainData.fileDialogConfig.isOpened)
            mainData.closeFileDialog();
        if (harness.page !== null && harness.page.objectName === "view3dPage")
            harness.page.interactionMode = 0;
        mainData.dialogHandler.unload();
    }

    function showScan() {
        harness.window.mainDisplayPage.displayView3D(scanPath);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"
                                      && harness.page.sceneFiles !== null; }, 5000);
        return harness.page;
    }

    function findButton(item, text) {
        if (item.text === text && item.clicked !== undefined && item.visible)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findButton(item.children[i], text);
            if (found !== null)
                return found;
        }
        return null;
    }

    // Clicks the mode button and waits for the menu that a scan without a
    // stored design gets.
    function enterModeAndAwaitMenu(page) {
        var icon = findChild(page, "designCompareModeIcon");
        verify(icon !== null);
        verify(icon.visible && icon.width > 0, "the mode button is offered");
        mouseClick(icon);
        compare(page.interactionMode, 9);
        var overlay = page.modeOverlay.item;
        verify(overlay !== null);
        compare(overlay.objectName, "designCompareOverlay");
        verify(icon.checked);
        var menu = findChild(page, "designCompareMenu");
        verify(menu !== null);
        tryVerify(function() { return menu.visible; }, 5000, "the design menu is shown");
        mainData.dialogHandler.unload();
        return { overlay: overlay, menu: menu };
    }

    function openLocalDesignChooser(page) {
        var shown = enterModeAndAwaitMenu(page);
        var entry = findButton(shown.menu, "Open local design file");
        verify(entry !== null);
        mouseClick(entry);
        verify(!shown.menu.visible);
        compare(shown.overlay.designCompare.startCalls, [false], "a local design: an offline start");
        compare(shown.overlay.designCompare.currentStep, 2);
        verify(mainData.fileDialogConfig.isOpened, "the file step opens the chooser");
        var browser = mainData.fileDialog.item;
        verify(browser !== null);
        compare(browser.title, "Please select a design file to open");
        return { overlay: shown.overlay, browser: browser };
    }

    function test_aChosenDesignFileReachesTheWorkflow() {
        var page = showScan();
        var chooser = openLocalDesignChooser(page);
        compare(chooser.browser.model.path, "/home/user/Documents/Orbex/Data", "the scan's folder");
        chooser.browser.finish(true, "/home/user/Designs/Plant.agz", false, false);
        compare(mainData.fileDialogConfig.isOpened, false);
        compare(chooser.overlay.designCompare.designFileCalls, [["/home/user/Designs/Plant.agz", -1]]);
        compare(page.interactionMode, 9, "the workflow goes on in its mode");
    }

    // A cancelled choice or a closed menu leaves the mode; nothing is loaded.
    function test_cancelledChooserReturnsToBasicMode() {
        var page = showScan();
        var chooser = openLocalDesignChooser(page);
        var handler = chooser.overlay.designCompare;
        chooser.browser.cancel();
        compare(mainData.fileDialogConfig.isOpened, false);
        compare(page.interactionMode, 0);
        compare(page.modeOverlay.item, null);
        compare(handler.designFileCalls, []);
    }

    function test_closedMenuReturnsToBasicMode() {
        var page = showScan();
        var shown = enterModeAndAwaitMenu(page);
        verify(findButton(shown.menu, "From Assemble") === null, "service designs are not offered in this build");
        mouseClick(findButton(shown.menu, "Close"));
        compare(page.interactionMode, 0);
        compare(page.modeOverlay.item, null);
    }
}
