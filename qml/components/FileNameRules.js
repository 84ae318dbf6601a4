.pragma library

// Rules of the in-app file dialog for the names the user types.

// Names that never name a file or folder to open or save: ".", "..", empty,
// a leading blank or a ".." anywhere (no climbing out of the shown folder).
function isRefusedName(name) {
    return name === "" || name === "." || name === ".." || name.charAt(0) === " " || name.indexOf("..") >= 0;
}

// The name with the filter's default extension unless it already ends with
// it; ".*" adds nothing.
function withDefaultExtension(name, extension) {
    if (extension === "" || extension === ".*")
        return name;
    if (name.length >= extension.length && name.slice(-extension.length) === extension)
        return name;
    return name + extension;
}

// "Scan files (*.hv *.hvX)" -> "*.hv *.hvX": the text between the last "("
// and the ")" after it; the whole text when it holds none.
function patternsOfFilter(filter) {
    var open = filter.lastIndexOf("(");
    if (open < 0)
        return filter;
    var close = filter.indexOf(")", open);
    return filter.substring(open + 1, close < 0 ? filter.length : close);
}

// The default extension of a filter: what follows "(*" up to the first blank
// or ")" (".hv" for "(*.hv)").
function defaultExtensionOfFilter(filter) {
    var at = filter.indexOf("(*");
    if (at < 0)
        return "";
    var rest = filter.substring(at + 2);
    var end = rest.search(/[ )]/);
    return end < 0 ? rest : rest.substring(0, end);
}

// Folder names Windows would refuse are refused everywhere, so that scans
// move between systems: reserved characters, a leading dot, device names
// alone or before a dot.
function folderNameChecks(name) {
    var hasReservedCharacter = /[\\\/\[\]:*?<>|"]/.test(name);
    var isDeviceName = /^(nul|prn|con|lpt[0-9]|com[0-9])(\..*)?$/i.test(name);
    var startsWithDot = name.charAt(0) === ".";
    return { reservedCharacter: hasReservedCharacter, deviceName: isDeviceName, leadingDot: startsWithDot };
}

function isValidFolderName(name) {
    if (name === "")
        return false;
    var checks = folderNameChecks(name);
    return !checks.reservedCharacter && !checks.deviceName && !checks.leadingDot;
}
