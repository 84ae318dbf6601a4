import QtQuick 2.9
import QtTest 1.2
import Qt.labs.settings 1.0
import "qrc:/components/FileDialogPath.js" as FileDialogPath
import "qrc:/components/ServerAddress.js" as ServerAddress

// The data object's services: busy and exception overlays, file dialogs and
// the account of the outside service.
TestCase {
    id: testCase
    name: "Services"
    when: windowShown

    AppHarness { id: harness }
    Settings { id: plainSettings }
    readonly property var mainData: harness.mainData
    property string serverAtStart: ""

    function initTestCase() {
        // What an earlier version left in the plain settings store.
        plainSettings.setValue("password", "legacy-secret");
        plainSettings.setValue("server", "http://insecure.example");
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        // The program's window takes the keyboard (without a window manager
        // nobody else hands it over).
        harness.window.requestActivate();
        tryVerify(function() { return harness.window.activeFocusItem !== null; }, 5000);
        serverAtStart = mainData.assembleSettings.server;
    }

    // --- Busy overlay
    function test_busyOverlayKeepsAShownMessage() {
        var busy = mainData.apiProgress;
        busy.visible = false;
        busy.show("", true);
        verify(busy.visible);
        compare(busy.text, "");
        busy.show("Loading scene", true);
        compare(busy.text, "Loading scene", "a message overrides a start without one");
        busy.value = 0.5;
        busy.show("", true);
        compare(busy.text, "Loading scene", "a start without a message keeps it");
        compare(busy.value, 0.5);
        busy.show("Saving", false);
        compare(busy.text, "Saving", "another mode restarts it");
        compare(busy.indeterminate, false);
        compare(busy.value, 0);
        busy.visible = false;
    }

    // --- Exception overlay (dismissable, unlike the overlay it replaces)
    function test_exceptionOverlayShowsTheWholeMessageAndCanBeDismissed() {
        var overlay = mainData.exceptionOverlay;
        var message = "boom: " + new Array(40).join("long text ");
        rootQGuiApp.raiseException(message);
        verify(overlay.visible);
        compare(overlay.text, "An unhandled exception has occurred:\n" + message + "\n\n");
        verify(tlog.contains("Exception: boom"));
        overlay.dismiss();
        verify(!overlay.visible);
        verify(mainData.safetyDummyButton.activeFocus || !harness.window.active);
    }

    // --- File dialogs
    function test_chosenUrlsBecomePlainPaths_data() {
        return [
            { tag: "blanks and number sign", url: "file:///home/user/my%20scans/room%20%231.hv", windows: false, expected: "/home/user/my scans/room #1.hv" },
            { tag: "windows drive", url: "file:///C:/Scans/a%23b.hv", windows: true, expected: "C:/Scans/a#b.hv" },
            { tag: "plain text stays", url: "/already/plain.hv", windows: false, expected: "/already/plain.hv" }
        ];
    }
    function test_chosenUrlsBecomePlainPaths(data) {
        compare(FileDialogPath.pathFromUrl(data.url, data.windows), data.expected);
    }

    function test_filterPatternAndSaveFilters() {
        compare(FileDialogPath.patternOfFilter("Orbex Scan (*.hv *.hv.raw *.hvx)"), "*.hv *.hv.raw *.hvx");
        compare(FileDialogPath.patternOfFilter("no pattern"), "");
        var config = mainData.fileDialogConfig;
        compare(config.nameFilterListHVOnly, ["Orbex Scan (*.hv)"]);
        compare(config.nameFilterListAllHVFiles, ["Orbex Scan (*.hv *.hv.raw *.hvx)"]);
        compare(config.nameFilterListSaveHV(true, false, true), config.nameFilterListHVXOnly);
        compare(config.nameFilterListSaveHV(false, false, true), config.nameFilterListRAWHV);
        compare(config.nameFilterListSaveHV(false, true, true), config.nameFilterListHVOnly);
        compare(config.nameFilterListSaveHV(false, false, false), config.nameFilterListHVOnly);
    }

    function test_backKeyAbandonsAnOpenFileDialog() {
        var answers = [];
        mainData.showOpenFileDialog("Open", "", mainData.fileDialogConfig.nameFilterListAll,
                                    function(success, path) { answers.push([success, path]); });
        verify(mainData.fileDialogConfig.isOpened);
        compare(mainData.fileDialog.item.objectName, "inAppFileDialog");
        var event = { accepted: false };
        mainData.handleBackButton(event);
        verify(event.accepted);
        compare(mainData.fileDialogConfig.isOpened, false);
        compare(answers, [[false, ""]]);

        // Without a callback the dialog still opens; its result is dropped.
        mainData.showOpenFolderDialog("Folder", "", undefined);
        verify(mainData.fileDialogConfig.isOpened);
        mainData.closeFileDialog();
        compare(mainData.fileDialogConfig.isOpened, false);
    }

    // The scan browser (the in-app one, unless the system's is chosen)
    // starts in the gallery's data folder when no folder is remembered.
    function test_openScanStartsInTheDataFolder() {
        testWarnings.clear();
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 5000);
        mainData.globalSettings.lastOpenedFolder = "";
        harness.page.openScan();
        verify(mainData.fileDialogConfig.isOpened);
        var browser = mainData.fileDialog.item;
        compare(browser.objectName, "inAppFileDialog");
        verify(browser.visible);
        compare(browser.model.path, fileList.getDataDir());
        verify(!testWarnings.contains("FileDialogHV_V2"), "no warning about the in-app browser's document");
        mainData.closeFileDialog();
        compare(mainData.fileDialogConfig.isOpened, false);
    }

    function test_startFolderUrls_data() {
        return [
            { tag: "plain", path: "/home/user/Documents/Orbex/Data/", windows: false, url: "file:///home/user/Documents/Orbex/Data/" },
            { tag: "blank and number sign", path: "/home/user/my scans #1", windows: false, url: "file:///home/user/my%20scans%20%231" },
            { tag: "windows drive", path: "C:\\Users\\me\\Documents", windows: true, url: "file:///C:/Users/me/Documents" }
        ];
    }
    function test_startFolderUrls(data) {
        var url = FileDialogPath.urlFromPath(data.path, data.windows);
        compare(url, data.url);
        compare(FileDialogPath.pathFromUrl(url, data.windows), data.path.replace(/\\/g, "/"), "the chosen path reads back");
    }

    // --- The outside service's account
    function test_serverAddressMustBeHttps_data() {
        return [
            { tag: "https host", address: "https://pointclouds.example", secure: true },
            { tag: "https host, port and path", address: "https://pointclouds.example:8443/api/v1", secure: true },
            { tag: "IPv6", address: "https://[::1]:8443", secure: true },
            { tag: "http", address: "http://pointclouds.example", secure: false },
            { tag: "other scheme", address: "ftp://pointclouds.example", secure: false },
            { tag: "no host", address: "https://", secure: false },
            { tag: "user information", address: "https://user:pw@pointclouds.example", secure: false },
            { tag: "blank inside", address: "https://point clouds.example", secure: false },
            { tag: "leading blank", address: " https://pointclouds.example", secure: false },
            { tag: "empty", address: "", secure: false },
            { tag: "basic sign-in prefix", address: "#https://h", secure: true },
            { tag: "browser sign-in prefix", address: "%https://h:8443/api", secure: true },
            { tag: "prefix before http", address: "#http://h", secure: false },
            { tag: "two prefixes", address: "#%https://h", secure: false }
        ];
    }
    function test_serverAddressMustBeHttps(data) {
        compare(ServerAddress.isSecure(data.address), data.secure);
        var account = mainData.assembleSettings;
        var before = account.server;
        compare(account.setServer(data.address), data.secure);
        compare(account.server, data.secure ? data.address : before);
    }

    function test_storedInsecureAddressIsReplacedAtStart() {
        compare(serverAtStart, mainData.assembleSettings.defaultServer);
        verify(tlog.contains("The stored service address is not an https address"));
    }

    function test_passwordNeverLandsInThePlainStore() {
        var account = mainData.assembleSettings;
        tryCompare(account, "passwordLoaded", true);
        compare(account.password, "legacy-secret");
        tryVerify(function() { return fakeVault.secret("password") === "legacy-secret"; });
        tryVerify(function() { return plainSettings.value("password", "absent") === "absent"; }, 5000,
                  "moved out of the plain store once the protected store holds it");

        account.password = "typed-by-user";
        tryCompare(account, "passwordIsKept", true);
        compare(fakeVault.secret("password"), "typed-by-user");
        compare(plainSettings.value("password", "absent"), "absent");
    }
}
