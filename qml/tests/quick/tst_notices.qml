import QtQuick 2.9
import QtTest 1.2
import Qt.labs.settings 1.0

// The open-source notices of the About pane, on the notices this build
// ships: the list scrolls to its end, each entry opens its licence text, and
// the longest notice opens without stalling the window.
TestCase {
    id: testCase
    name: "Notices"
    when: windowShown

    AppHarness { id: harness }
    Settings { id: plainSettings }
    readonly property var mainData: harness.mainData

    property var summary: null

    function initTestCase() {
        plainSettings.setValue("InterfaceLanguage", "en_US");
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function init() {
        var pane = mainData.dialogHandler.showSettings();
        var about = pane.openPane("qrc:/components/AboutPage.qml");
        about.act("licenses");
        summary = findByName(about, "licenseSummary");
        tryCompare(summary, "visible", true);
        verify(summary.list.model !== null, "the notice model of the program is used");
    }

    function cleanup() {
        mainData.dialogHandler.unload();
        summary = null;
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        return null;
    }

    function rowNamed(name) {
        var model = summary.list.model;
        for (var row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row, 0), 257) === name)
                return row;
        }
        return -1;
    }

    // Clicks an entry's name as the user does and waits for its text.
    function openEntry(row) {
        var view = summary.list.listView;
        view.positionViewAtIndex(row, ListView.Contain);
        var entry = findByName(view.itemAtIndex(row), "licenseName");
        verify(entry !== null && entry.visible, "entry " + row + " in view");
        mouseClick(entry, 3, entry.height / 2);
        tryCompare(summary.detailsPage, "visible", true, 5000);
        return summary.detailsPage.textView;
    }

    function test_listScrollsToItsLastEntry() {
        var view = summary.list.listView;
        var model = summary.list.model;
        verify(model.rowCount() >= 20);
        verify(view.contentHeight > view.height, "more entries than fit: the list must scroll");
        verify(findScrollBar(view) !== null && findScrollBar(view).visible, "a scroll bar shows that it scrolls");

        view.positionViewAtEnd();
        var last = model.rowCount() - 1;
        tryVerify(function() { return view.itemAtIndex(last) !== null; });
        var item = view.itemAtIndex(last);
        var top = item.mapToItem(view, 0, 0).y;
        verify(top >= 0 && top + item.height <= view.height + 1, "last entry wholly in view");
        var text = openEntry(last);
        verify(text.text.length > 100, "the last entry opens its text");
    }

    function findScrollBar(view) {
        for (var i = 0; i < view.children.length; ++i) {
            if (view.children[i].orientation === Qt.Vertical && view.children[i].policy !== undefined)
                return view.children[i];
        }
        return null;
    }

    // The Qt entry shows the licence itself first, not a packaging record.
    function test_qtEntryOpensItsLicenceText() {
        var text = openEntry(rowNamed("Qt 5")).text;
        compare(text.indexOf("LGPL-3\n\n"), 0);
        verify(text.indexOf("GNU LESSER GENERAL PUBLIC LICENSE") > 0 && text.indexOf("GNU LESSER GENERAL PUBLIC LICENSE") < 200);
    }

    // A timer keeps firing while the longest notice is read, shown and
    // scrolled through to its end.
    function test_longestNoticeKeepsTheWindowResponsive() {
        var longest = rowNamed("Boost");
        verify(longest >= 0);
        eventLoopProbe.start(20);
        var view = openEntry(longest);
        verify(view.paged);
        wait(300);
        view.scrollToEnd();
        tryVerify(function() { return view.activeView.atYEnd; }, 5000);
        wait(300);
        eventLoopProbe.stop();
        verify(view.text.length > 1000000, "the longest notice: " + view.text.length);
        var lastPage = view.activeView.itemAtIndex(view.pageCount - 1);
        verify(lastPage !== null && lastPage.text.length > 0, "the end of the text is shown");
        verify(eventLoopProbe.ticks >= 3, "the probe ran: " + eventLoopProbe.ticks + " ticks");
        // Generous for a shared machine; laying the text out as one item
        // stalled the window for many seconds.
        verify(eventLoopProbe.longestGapMs < 1500, "longest stall " + eventLoopProbe.longestGapMs + " ms");
    }
}
