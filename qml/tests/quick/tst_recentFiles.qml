import QtQuick 2.9
import QtTest 1.2
import "qrc:/components/RecentFilesList.js" as RecentFilesList

TestCase {
    id: testCase
    name: "RecentFiles"
    when: windowShown

    function listOf(raw) { return JSON.parse(raw); }

    function test_twentyFirstScanPushesTheOldestOut() {
        var raw = "";
        for (var i = 1; i <= 21; ++i)
            raw = RecentFilesList.withPath(raw, "/scans/" + i + ".hv");
        var list = listOf(raw);
        compare(list.length, 20);
        compare(list[0], "/scans/21.hv");
        compare(list[19], "/scans/2.hv");
        verify(list.indexOf("/scans/1.hv") < 0);
    }

    function test_reopeningMovesToTheFrontWithoutDuplicate() {
        var raw = JSON.stringify(["/a.hv", "/b.hv", "/c.hv"]);
        compare(listOf(RecentFilesList.withPath(raw, "/c.hv")), ["/c.hv", "/a.hv", "/b.hv"]);
        compare(listOf(RecentFilesList.withPath(raw, "/a.hv")), ["/a.hv", "/b.hv", "/c.hv"]);
        // Exact text comparison: another spelling is another entry.
        compare(listOf(RecentFilesList.withPath(raw, "/A.hv")).length, 4);
    }

    function test_corruptListRecovers_data() {
        return [
            { tag: "not JSON", raw: "[\"/a.hv\", " },
            { tag: "JSON object", raw: "{\"a\": 1}" },
            { tag: "JSON number", raw: "42" },
            { tag: "empty text", raw: "" },
            { tag: "empty list", raw: "[]" }
        ];
    }
    function test_corruptListRecovers(data) {
        compare(listOf(RecentFilesList.withPath(data.raw, "/new.hv")), ["/new.hv"]);
    }

    function test_entriesThatAreNotPathsAreDropped() {
        compare(listOf(RecentFilesList.withPath("[\"/a.hv\", 7, null]", "/b.hv")), ["/b.hv", "/a.hv"]);
    }

    AppHarness { id: harness }

    function test_dataObjectStoresTheListInItsSettings() {
        harness.start(true);
        tryVerify(function() { return harness.mainData !== null && harness.mainData.completed; }, 15000);
        var mainData = harness.mainData;
        mainData.recentFiles.fileListRaw = "garbage";
        for (var i = 0; i < 25; ++i)
            mainData.addPathToRecentFilesList("/scans/" + i + ".hv");
        mainData.addPathToRecentFilesList("/scans/10.hv");
        var list = listOf(mainData.recentFiles.fileListRaw);
        compare(list.length, 20);
        compare(list[0], "/scans/10.hv");
        compare(list[1], "/scans/24.hv");
        compare(list.filter(function(p) { return p === "/scans/10.hv"; }).length, 1);
        harness.stop();
    }

    // Once the gallery has read its folder again, scans that were deleted or
    // cannot be read have left the list; the rest keep their order.
    function test_theGalleryRefreshDropsDeletedAndUnreadableScans() {
        harness.start(true);
        tryVerify(function() { return harness.mainData !== null && harness.mainData.completed; }, 15000);
        var mainData = harness.mainData;
        var readable = decodeURIComponent(Qt.resolvedUrl("tst_recentFiles.qml").toString().replace(/^file:\/\//, ""));
        var folder = readable.replace(/\/[^\/]*$/, "");
        mainData.recentFiles.fileListRaw = JSON.stringify(["/nowhere/deleted.hv", readable, folder, "/nowhere/gone.hv"]);
        fileList.refresh();
        tryCompare(mainData.recentFiles, "fileListRaw", JSON.stringify([readable]), 5000);
        harness.stop();
    }
}
