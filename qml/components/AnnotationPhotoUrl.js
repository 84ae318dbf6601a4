.pragma library

// The address of a photo chosen from the disk: Windows paths need the
// third slash before the drive letter; elsewhere the path's own leading
// slash makes it.
function localPhotoUrl(path, isWindows) {
    if (path === "")
        return "";
    return (isWindows ? "file:///" : "file://") + path;
}
