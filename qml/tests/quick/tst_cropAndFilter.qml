import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"
import "qrc:/layouts/View3DLayoutElements/modes"

// The 3D page's crop and filter tools over a stand-in of the scene view that
// records, in order, every write and call the tools make.
TestCase {
    id: testCase
    name: "CropAndFilter"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }

    Item {
        id: view
        anchors.fill: parent
        property var calls: []
        property bool qtsActive: false
        property bool frustumSelectionActive: false
        property real qtsThreshold: 0.3
        onQtsActiveChanged: calls.push("qtsActive " + qtsActive)
        onFrustumSelectionActiveChanged: calls.push("frustumSelectionActive " + frustumSelectionActive)
        onQtsThresholdChanged: calls.push("qtsThreshold " + qtsThreshold)
        function resetPendingInteractionStates() {
            calls.push("reset");
            // As the item does: a reset ends the crop tool first.
            frustumSelectionActive = false;
        }
        function dimensioningReset() { calls.push("dimensioningReset"); }
        function addFrustumToSelection(top, bottom, left, right) { calls.push(["keep", top, bottom, left, right].join(" ")); }
        function removeFrustumFromSelection(top, bottom, left, right) { calls.push(["cut", top, bottom, left, right].join(" ")); }
        function invertSelection() { calls.push("invert"); }
        function applySelectionCropping() { calls.push("crop"); }
        function applyQualityThresholdFilter() { calls.push("filter"); }
    }

    CropAndFilterBar {
        id: tools
        view: view
    }

    function init() {
        tools.setMode(InteractionModes.basic);
        tools.keeping = true;
        view.calls = [];
    }

    // A drag on the selection area, step by step.
    function dragOn(area, x, y, dx, dy) {
        mousePress(area, x, y);
        mouseMove(area, x + dx / 2, y + dy / 2);
        mouseMove(area, x + dx, y + dy);
        mouseRelease(area, x + dx, y + dy);
    }

    function button(name) {
        var found = findChild(tools, name);
        verify(found !== null, name);
        return found;
    }

    function test_writesFollowTheToolsOrder() {
        view.calls = [];
        tools.setMode(InteractionModes.editCrop);
        compare(view.calls, ["reset", "dimensioningReset", "frustumSelectionActive true"]);

        // Leaving the crop tool frees its masks before the filter opens.
        view.calls = [];
        tools.setMode(InteractionModes.editFilter);
        compare(view.calls, ["reset", "frustumSelectionActive false", "dimensioningReset", "qtsActive true",
                             "qtsThreshold 0.5", "qtsThreshold 0.5"]);

        // Opening the filter again recomputes the threshold for the scan now shown.
        view.calls = [];
        tools.setMode(InteractionModes.editFilter);
        compare(view.calls, ["reset", "dimensioningReset", "qtsThreshold 0.5"]);

        view.calls = [];
        mouseClick(button("editApplyButton"));
        compare(view.calls, ["filter"]);

        view.calls = [];
        mouseClick(button("editDoneButton"));
        compare(view.calls, ["reset", "dimensioningReset", "qtsActive false"]);
        compare(tools.mode, InteractionModes.basic);
    }

    function test_rectanglesKeepOrCutThenInvertAndApply() {
        tools.setMode(InteractionModes.editCrop);
        view.calls = [];
        var area = findChild(tools, "cropSelectionArea");
        verify(area !== null);
        dragOn(area, 300, 200, 100, 50);
        // The first kept rectangle keeps only itself: all is marked to be cut first.
        compare(view.calls.length, 2);
        compare(view.calls[0], "invert");
        compare(view.calls[1].split(" ")[0], "keep");
        var values = view.calls[1].split(" ").slice(1).map(Number);
        // top, bottom, left, right in the view's pixels
        verify(values[0] < values[1] && values[2] < values[3], view.calls[1]);
        fuzzyCompare(values[2], 300, 2);
        fuzzyCompare(values[0], 200, 2);

        // Not a double click with the drag's release.
        wait(Qt.styleHints.mouseDoubleClickInterval + 50);
        mouseClick(button("cropCutButton"));
        verify(!tools.keeping);
        view.calls = [];
        dragOn(area, 500, 400, -100, -100);
        compare(view.calls[0].split(" ")[0], "cut");
        values = view.calls[0].split(" ").slice(1).map(Number);
        verify(values[0] < values[1] && values[2] < values[3], view.calls[0]);

        view.calls = [];
        mouseClick(button("cropInvertButton"));
        mouseClick(button("editApplyButton"));
        compare(view.calls, ["invert", "crop"]);

        // Later kept rectangles add to what is kept; a tool opened anew starts over.
        wait(Qt.styleHints.mouseDoubleClickInterval + 50);
        mouseClick(button("cropKeepButton"));
        view.calls = [];
        dragOn(area, 300, 200, 100, 50);
        compare(view.calls.length, 1);
        tools.setMode(InteractionModes.basic);
        verify(!area.enabled);
        tools.setMode(InteractionModes.editCrop);
        view.calls = [];
        dragOn(area, 300, 200, 100, 50);
        compare(view.calls[0], "invert");
    }
}
