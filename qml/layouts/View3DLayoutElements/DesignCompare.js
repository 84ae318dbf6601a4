.pragma library

// The design-compare overlay's decisions, kept apart from its items so that
// they read (and test) as plain functions.

// Workflow steps and pick statuses of the handler (their published numbers).
var STEP_DONE = 13;
var PICK_BAD_PLANE = 2;
var PICK_BAD_CYLINDER = 3;
var PICK_BAD_CYLINDER_AND_PLANE = 4;

// The blend slider snaps to pure scan, pure design and the even mix, so that
// those three are easy to hit by hand.
function snappedBlend(value) {
    if (value < 0.035)
        return 0.0;
    if (value > 0.965)
        return 1.0;
    if (value > 0.44 && value < 0.56)
        return 0.5;
    return value;
}

// The hint for one view's pick status; empty when the pick is fine.
function pickStatusText(status, target) {
    switch (status) {
    case PICK_BAD_PLANE:
        return qsTr("The plane you picked in the %1 is not sufficiently orthogonal to other planes.").arg(target);
    case PICK_BAD_CYLINDER:
        return qsTr("The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.").arg(target);
    case PICK_BAD_CYLINDER_AND_PLANE:
        return qsTr("The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.").arg(target);
    default:
        return "";
    }
}

// The scan's hint first; the design's only when the scan's pick is fine.
function pickHint(scanStatus, designStatus) {
    var scan = pickStatusText(scanStatus, qsTr("Scan"));
    return scan !== "" ? scan : pickStatusText(designStatus, qsTr("Design"));
}

// What a chosen design file needs before it is loaded: the units dialog for
// an OBJ file without units (haveUnits answers 1, 0 or -1 for the path),
// otherwise an immediate load. The path is compared without regard to case.
function designFileAction(path, haveUnits) {
    var lower = path.toLowerCase();
    if (lower.length >= 4 && lower.substr(lower.length - 4) === ".obj" && haveUnits(lower) === 0)
        return { askUnits: true, path: lower };
    return { askUnits: false, path: path };
}
