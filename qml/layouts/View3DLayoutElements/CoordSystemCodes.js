.pragma library

// The coordinate-system codes of the scene view's activeCoordSystem (there is
// no code 1).
var UNDEFINED = -1;
var GLOBAL = 0;
var TARGETS = 2;
var USER = 3;
var AS_LOADED = 4;
var AUTODETECTED = 5;
var DESIGN = 6;
var STATEPLANE = 7;

// Axis colours of the user frame: X, Y, Z; white for no axis.
var axisColors = ["#FFFF0000", "#FF00FF00", "#FF0000FF"];
function axisColor(axis) {
    return axis >= 0 && axis < 3 ? axisColors[axis] : "#FFFFFFFF";
}
// Axis names; northing and easting replace X and Y in a left-handed system.
function axisNames(isXYZ) {
    return isXYZ ? ["X", "Y", "Z"] : ["N", "E", "Z"];
}
