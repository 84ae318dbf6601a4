// Opens a web address through the data object, which tells the user the
// address when no browser starts; widgets used without the data object (in
// tests) fall back to the plain call.
function open(address) {
    if (typeof mainData !== "undefined" && mainData && mainData.openExternalAddress)
        return mainData.openExternalAddress(address);
    return Qt.openUrlExternally(address);
}
