import QtQuick 2.9
import QtTest 1.2

// The 3D page's menu bar at the two window sizes the program is used at:
// every button stands whole inside the bar (in a second row where one would
// crowd them) with its icon above its label, apart from the others,
// the label fits its button at a readable size, and no two buttons show the
// same icon. The bar's grab is kept beside the test for a look.
TestCase {
    id: testCase
    name: "View3dToolbar"
    when: windowShown

    AppHarness { id: harness }

    function initTestCase() {
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function cleanupTestCase() {
        harness.window.mainDisplayPage.displayGallery("");
        harness.stop();
    }

    function showScanAt(width, height) {
        var window = harness.window;
        window.visibility = 2;   // windowed: the size set below holds
        window.width = width;
        window.height = height;
        window.mainDisplayPage.displayView3D("/home/user/Documents/Orbex/Data/room.hv");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "view3dPage"
                                      && harness.page.sceneFiles !== null; }, 5000);
        tryCompare(window, "width", width);
        // The button group shrinks its rules on 1 ms timers until all fit.
        tryVerify(function() { return harness.page.menuBar.buttonGroup.overlap <= 0; }, 5000);
        wait(200);
        return harness.page;
    }

    function shownButtons(page) {
        var group = page.menuBar.buttonGroup;
        var buttons = [];
        for (var i = 0; i < group.children.length; ++i) {
            var child = group.children[i];
            if (child.visible && child.width > 0 && child.source !== undefined && child.text !== undefined)
                buttons.push(child);
        }
        return buttons;
    }

    function labelOf(button) {
        for (var i = 0; i < button.children.length; ++i) {
            var child = button.children[i];
            if (child.text === button.text && child.wrapMode !== undefined)
                return child;
        }
        return null;
    }
    function imageOf(button) {
        for (var i = 0; i < button.children.length; ++i) {
            var child = button.children[i];
            if (child.fillMode !== undefined && child.source === button.source)
                return child;
        }
        return null;
    }

    function test_buttonsFitAndEachHasItsOwnIcon_data() {
        return [
            { tag: "1280 x 800", width: 1280, height: 800 },
            { tag: "1920 x 1200", width: 1920, height: 1200 }
        ];
    }
    function test_buttonsFitAndEachHasItsOwnIcon(data) {
        var page = showScanAt(data.width, data.height);
        var bar = page.menuBar;
        var buttons = shownButtons(page);
        verify(buttons.length >= 20, "the page's tools are all in the bar: " + buttons.length);
        var sources = {};
        for (var i = 0; i < buttons.length; ++i) {
            var button = buttons[i];
            var name = button.objectName + " \"" + button.text + "\"";
            var at = button.mapToItem(bar, 0, 0);
            verify(at.x >= 0 && at.x + button.width <= bar.width + 0.5, name + " stands inside the bar");
            verify(button.height <= bar.barHeight + 0.5, name + " is as high as the bar");

            var image = imageOf(button);
            verify(image !== null, name + " has an icon");
            compare(image.status, Image.Ready, name + ": " + button.source);
            verify(image.x >= 0 && image.x + image.width <= button.width + 0.5, name + ": icon within the button");

            var label = labelOf(button);
            verify(label !== null, name + " has a label");
            verify(label.visible, name + ": label shown");
            verify(image.y + image.height <= label.y + (label.height - label.contentHeight) / 2 + 1,
                   name + ": icon above the label text");
            verify(label.contentWidth <= label.width + 0.5, name + ": label as wide as its text");
            verify(label.contentHeight <= label.height + 0.5, name + ": label as high as its text");
            verify(label.font.pixelSize >= 10, name + ": label readable (" + label.font.pixelSize + " px)");

            for (var j = 0; j < i; ++j) {
                var other = buttons[j].mapToItem(bar, 0, 0);
                verify(at.x >= other.x + buttons[j].width - 0.5 || other.x >= at.x + button.width - 0.5
                       || at.y >= other.y + buttons[j].height - 0.5 || other.y >= at.y + button.height - 0.5,
                       name + " lies over " + buttons[j].objectName);
            }

            var source = String(button.source);
            verify(sources[source] === undefined, name + " shares its icon " + source + " with " + sources[source]);
            sources[source] = name;
        }
        var grab = grabImage(bar);
        grab.save(testDirectory() + "/view3dToolbar-" + data.width + "x" + data.height + ".png");

        // The scan is shown in perspective with no mode on: no tool looks
        // switched on, neither by its mark nor by a tile behind its icon.
        for (var k = 0; k < buttons.length; ++k) {
            var tool = buttons[k];
            var toolName = tool.objectName + " \"" + tool.text + "\"";
            if (tool.objectName === "backToGalleryIcon")
                continue;
            verify(!tool.selected, toolName + " is marked as on");
            var icon = imageOf(tool);
            var corner = icon.mapToItem(bar, 2, 2);
            var outside = tool.mapToItem(bar, 1, 1);
            compare(String(grab.pixel(Math.round(corner.x), Math.round(corner.y))),
                    String(grab.pixel(Math.round(outside.x), Math.round(outside.y))),
                    toolName + ": a tile behind its icon");
        }
    }

    // Where the grab is kept: the build's working folder of the test.
    function testDirectory() {
        return ".";
    }
}
