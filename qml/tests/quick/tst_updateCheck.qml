import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/components/UpdateVersion.js" as UpdateVersion

TestCase {
    id: testCase
    name: "UpdateCheck"
    when: windowShown

    // The running version of the test branding is 2.3.10.
    function test_versionComparison_data() {
        return [
            { tag: "smaller revision as a number", text: "2.3.9", newer: false },
            { tag: "same version", text: "2.3.10", newer: false },
            { tag: "larger revision", text: "2.3.11", newer: true },
            { tag: "larger minor", text: "2.4.0", newer: true },
            { tag: "larger major beats smaller minor", text: "3.0.0", newer: true },
            { tag: "two parts", text: "3.0", newer: false },
            { tag: "four parts", text: "3.0.0.1", newer: false },
            { tag: "smaller major", text: "1.99.99", newer: false },
            { tag: "not a number", text: "2.3.X", newer: false },
            { tag: "empty", text: "", newer: false }
        ];
    }
    function test_versionComparison(data) {
        compare(UpdateVersion.isNewerVersion(data.text, 2, 3, 10), data.newer);
    }

    function test_markerSearch_data() {
        return [
            { tag: "upper case", page: "<p><!--LATESTORBEXVERSION:2.4.0--></p>", expected: "2.4.0" },
            { tag: "lower case is understood", page: "<!--latestorbexversion:2.4.0-->", expected: "2.4.0" },
            { tag: "no marker", page: "<html>download</html>", expected: null },
            { tag: "unterminated", page: "<!--LATESTORBEXVERSION:2.4.0", expected: null }
        ];
    }
    function test_markerSearch(data) {
        compare(UpdateVersion.extractVersionText(data.page), data.expected);
    }

    Component {
        id: checkerComponent
        UpdateChecker {}
    }

    function check(address) {
        var checker = createTemporaryObject(checkerComponent, testCase, { pageAddress: address });
        checker.start();
        tryCompare(checker, "finished", true, 10000);
        return checker;
    }

    function test_checkAgainstALocalPage_data() {
        return [
            { tag: "newer version", body: "<html><!--LatestOrbexVersion:2.4.0--></html>", available: true },
            { tag: "older version", body: "<html><!--LATESTORBEXVERSION:2.3.9--></html>", available: false },
            { tag: "two-part version", body: "<html><!--LATESTORBEXVERSION:3.0--></html>", available: false },
            { tag: "no marker", body: "<html>nothing</html>", available: false }
        ];
    }
    function test_checkAgainstALocalPage(data) {
        pageServer.setPage("/download", data.body);
        var before = pageServer.requestCount;
        var checker = check(pageServer.url("/download"));
        compare(checker.updateAvailable, data.available);
        compare(pageServer.requestCount, before + 1);
        verify(tlog.contains("Called getNewestVersionString() -- Windows / Desktop. Site: " + pageServer.url("/download")));
        verify(tlog.contains("getNewestVersionString(): req. OPENED"));
    }

    function test_placeholderAddresses_data() {
        return [
            { tag: "shipped default", address: "https://www.orbex.example/download", placeholder: true },
            { tag: "reserved name itself", address: "http://example/download", placeholder: true },
            { tag: "upper case, trailing dot", address: "HTTPS://WWW.ORBEX.EXAMPLE./download", placeholder: true },
            { tag: "example.com with a port", address: "https://example.com:8443/download", placeholder: true },
            { tag: "under example.org", address: "https://downloads.example.org/", placeholder: true },
            { tag: "empty", address: "", placeholder: true },
            { tag: "not a web address", address: "www.orbex.com/download", placeholder: true },
            { tag: "a real host", address: "https://www.orbex.com/download", placeholder: false },
            { tag: "example only as a path", address: "https://www.orbex.com/example/download", placeholder: false },
            { tag: "example inside a longer name", address: "https://myexample.com/", placeholder: false },
            { tag: "loopback", address: "http://127.0.0.1:8080/download", placeholder: false }
        ];
    }
    function test_placeholderAddresses(data) {
        compare(UpdateVersion.isPlaceholderAddress(data.address), data.placeholder);
    }

    Component {
        id: settingsComponent
        // A group of its own, so the shipped defaults are read.
        GlobalSettings { category: "updateCheckDefaults" }
    }

    function test_shippedDefaultAddressIsNeverAsked() {
        var address = createTemporaryObject(settingsComponent, testCase).updateCheckPageAddress;
        tlog.clear();
        var checker = createTemporaryObject(checkerComponent, testCase, { pageAddress: address });
        checker.start();
        // Done at once, with no request opened.
        verify(checker.finished);
        compare(checker.updateAvailable, false);
        verify(!tlog.contains("getNewestVersionString(): req. OPENED"));
        verify(tlog.contains("Update check skipped: no download page is set (" + address + ")."));
    }

    function test_unreachablePageShowsNothing() {
        compare(check(pageServer.url("/missing")).updateAvailable, false);
        // A closed port on the loopback interface.
        compare(check("http://127.0.0.1:1/download").updateAvailable, false);
    }

    AppHarness { id: harness }

    function test_galleryShowsTheNoticeOfANewerVersion() {
        harness.start(true, "<!--LATESTORBEXVERSION:9.0.0-->");
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        tryCompare(harness.mainData, "updateAvailable", true, 10000);
        var update = findChild(harness.page, "updateIcon");
        verify(update !== null && update.visible && update.width > 0, "the gallery offers the update");
        verify(tlog.contains("Orbex update available: 9.0.0"));
        harness.stop();
    }
}
