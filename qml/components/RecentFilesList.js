.pragma library

// The recent-file list: a JSON array of absolute scan paths, most recent
// first, at most `maximumEntries` long.
var maximumEntries = 20;

// The stored list, or null when the text is not a JSON array (a corrupt
// text counts as no list). Entries that are not texts are dropped.
function parse(rawText) {
    var parsed;
    try {
        parsed = JSON.parse(rawText);
    } catch (error) {
        return null;
    }
    if (!Array.isArray(parsed))
        return null;
    return parsed.filter(function(entry) { return typeof entry === "string"; });
}

// The stored text without the paths that `isReadable` refuses (deleted or
// unreadable files), in their order; a corrupt text stays as it is.
function withoutUnreadable(rawText, isReadable) {
    var list = parse(rawText);
    if (list === null)
        return rawText;
    var kept = list.filter(function(path) { return isReadable(path); });
    return kept.length === list.length ? rawText : JSON.stringify(kept);
}

// The stored text after opening `path`: the path moves to the front (exact
// text comparison) or is inserted there, and the list keeps its limit.
function withPath(rawText, path) {
    var list = parse(rawText);
    if (list === null || list.length === 0) {
        list = [path];
    } else {
        var existing = list.indexOf(path);
        if (existing >= 0)
            list.splice(existing, 1);
        list.unshift(path);
        if (list.length > maximumEntries)
            list.length = maximumEntries;
    }
    return JSON.stringify(list);
}
