import QtQuick 2.9
import "UpdateVersion.js" as UpdateVersion

// Looks on the maker's download page for a newer version. The request does
// not touch the engine bridge: doing so early in the start blocks the switch
// to the gallery.
QtObject {
    id: root

    property string pageAddress: ""
    property bool updateAvailable: false
    property bool finished: false

    function start() {
        if (UpdateVersion.isPlaceholderAddress(pageAddress)) {
            tlog.log1("Update check skipped: no download page is set (" + pageAddress + ").");
            root.finished = true;
            return;
        }
        tlog.log1("Called getNewestVersionString() -- Windows / Desktop. Site: " + pageAddress);
        var request = new XMLHttpRequest();
        request.onreadystatechange = function() {
            switch (request.readyState) {
            case XMLHttpRequest.UNSENT: tlog.log1("getNewestVersionString(): req. UNSENT"); break;
            case XMLHttpRequest.OPENED: tlog.log1("getNewestVersionString(): req. OPENED"); break;
            case XMLHttpRequest.HEADERS_RECEIVED: tlog.log1("getNewestVersionString(): req. HEADERS_RECEIVED"); break;
            case XMLHttpRequest.LOADING: tlog.log1("getNewestVersionString(): req. LOADING"); break;
            case XMLHttpRequest.DONE:
                var versionText = UpdateVersion.extractVersionText(request.responseText);
                if (versionText !== null)
                    processNewestVersionString(versionText);
                root.finished = true;
                break;
            }
        };
        request.open("GET", pageAddress);
        request.send();
    }

    function processNewestVersionString(versionText) {
        tlog.log1("Called processNewestVersionString() with arg: " + versionText);
        if (UpdateVersion.isNewerVersion(versionText, branding.getMajorVersion(),
                                         branding.getMinorVersion(), branding.getRevisionVersion())) {
            tlog.log2("Orbex update available: " + versionText);
            updateAvailable = true;
        }
    }
}
