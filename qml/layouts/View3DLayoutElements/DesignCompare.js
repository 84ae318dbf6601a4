.pragma library

// The design-compare overlay's decisions, kept apart from its items so that
// they read (and test) as plain functions.

// Workflow steps and pick statuses of the handler (their published numbers).
var STEP_INSPECT = 5;
var STEP_PICK_FIRST = 7;
var STEP_PICK_LAST = 9;
var STEP_COMPUTE = 10;
var STEP_ROTATE = 11;
var STEP_REFINE = 12;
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
// otherwise an immediate load. Only the ending is compared without regard to
// case: the file is read at its own path, which a case-sensitive file system
// finds only as spelled.
function designFileAction(path, haveUnits) {
    var ending = path.length >= 4 ? path.substr(path.length - 4).toLowerCase() : "";
    return { askUnits: ending === ".obj" && haveUnits(path) === 0, path: path };
}

// What the user is to do next in a step of the comparison; empty in the steps
// that a dialog of their own explains, or none at all.
function stepHint(step) {
    if (step >= STEP_PICK_FIRST && step <= STEP_PICK_LAST)
        return qsTr("Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.")
               .arg(step - STEP_PICK_FIRST + 1);
    switch (step) {
    case STEP_INSPECT:
        return qsTr("The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.");
    case STEP_COMPUTE:
    case STEP_REFINE:
        return qsTr("Aligning the design with the scan...");
    case STEP_ROTATE:
        return qsTr("Turn the design with the slider until it matches the scan, then press Next.");
    case STEP_DONE:
        return qsTr("Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.");
    default:
        return "";
    }
}
