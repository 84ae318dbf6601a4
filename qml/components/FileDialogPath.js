.pragma library

// The plain path of a URL chosen in the system file dialog: without the
// scheme ("file:///" on Windows, "file://" elsewhere) and with percent
// escapes decoded ("%23" becomes "#").
function pathFromUrl(url, isWindows) {
    var text = url.toString();
    var prefix = isWindows ? "file:///" : "file://";
    if (text.indexOf(prefix) === 0)
        text = text.substring(prefix.length);
    return decodeURIComponent(text);
}

// The URL the system file dialog starts in for a plain path: the mirror of
// pathFromUrl. Characters that end a URL's path ("#", "?") are escaped, so
// that a folder named with them is not cut short.
function urlFromPath(path, isWindows) {
    var text = String(path).replace(/\\/g, "/");
    var escaped = encodeURI(text).replace(/#/g, "%23").replace(/\?/g, "%3F");
    if (isWindows)
        return "file:///" + escaped;
    return "file://" + (escaped.charAt(0) === "/" ? "" : "/") + escaped;
}

// The pattern part of a name filter: the text between its last "(" and its
// last ")".
function patternOfFilter(filter) {
    var open = filter.lastIndexOf("(");
    var close = filter.lastIndexOf(")");
    if (open < 0 || close <= open)
        return "";
    return filter.substring(open + 1, close);
}
