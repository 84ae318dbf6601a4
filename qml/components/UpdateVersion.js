.pragma library

var marker = "<!--LATESTORBEXVERSION:";

// The version text that the download page announces, or null. The page is
// upper-cased before the search, so the marker may be written in any case.
function extractVersionText(responseText) {
    if (typeof responseText !== "string")
        return null;
    var page = responseText.toUpperCase();
    var start = page.indexOf(marker);
    if (start < 0)
        return null;
    start += marker.length;
    var end = page.indexOf("-->", start);
    if (end < 0)
        return null;
    return page.substring(start, end);
}

// Whether the announced version is newer than the running one: three
// dot-separated whole numbers compared from the left, the first difference
// deciding. Anything else is not a newer version.
function isNewerVersion(versionText, major, minor, revision) {
    var parts = versionText.split(".");
    if (parts.length !== 3)
        return false;
    var running = [major, minor, revision];
    for (var i = 0; i < 3; ++i) {
        if (!/^\s*[0-9]+\s*$/.test(parts[i]))
            return false;
        var announced = parseInt(parts[i], 10);
        if (announced !== running[i])
            return announced > running[i];
    }
    return false;
}

// Whether an address cannot be the maker's real download page: empty, not
// http(s), or on a host of the names reserved for examples ("example" and
// anything under it, example.com, example.net, example.org). The shipped
// default is such a placeholder until an installation sets its own page, and
// a request to it would only tell a stranger that the program started.
function isPlaceholderAddress(address) {
    var match = /^https?:\/\/([^\/?#:]*)/i.exec(typeof address === "string" ? address.trim() : "");
    if (match === null)
        return true;
    var host = match[1].toLowerCase().replace(/\.$/, "");
    if (host.length === 0)
        return true;
    return /(^|\.)example$/.test(host) || /(^|\.)example\.(com|net|org)$/.test(host);
}
