#pragma once

#include <array>
#include <vector>

#include <TooN/TooN.h>

#include "scene/measure/DimensioningEngine.h"

class CameraHelperCache;
class Quince;

// The box dimensioning of a finished scan, working on the scene's
// DimensioningEngine record: the floor from a picked point, then a box
// standing on that floor around the points a screen rectangle selects.
// Runs on the engine thread; each operation holds the record's mutex for its
// whole run, so other threads read either the old or the new state.
namespace dimensioning {

// Results of pickFloorPlane.
enum FloorFitResult : int {
    kFirstFitFailed = 1,
    kSecondFitFailed = 2,
    kTooFewCandidates = 3,
    kFloorFitted = 4, // the floor may still be unusable: see isFloorValid
};

// Results of planeFrustumSelection.
enum SelectionResult : int {
    kFloorUnusable = 0,
    kTooFewSelected = 1, // also: the noise filter left nothing of the selection
    kBoxFitted = 2,
};

// A plane (a, b, c, d): p is inside when a x + b y + c z + d > 0.
using SelectionPlane = TooN::Vector<4, float>;

// Fits the floor through the picked patch `patch` (scene points around the
// pick), samples every key frame at two coarse levels and sorts the points
// into floor and other points, then derives the horizontal floor axes. The
// floor normal points towards the key frames' cameras, so the box grows from
// the floor towards the viewer's side.
int pickFloorPlane(DimensioningEngine& engine, const std::vector<TooN::Vector<3, float>>& patch,
                   const std::vector<Quince*>& keyFrames, const CameraHelperCache& helpers,
                   const TooN::Vector<3, float>& pickedPoint);

// Selects the other points inside the four side planes of a screen
// rectangle's frustum (plane A gives the box's first horizontal direction)
// and fits the box.
int planeFrustumSelection(DimensioningEngine& engine, const std::array<SelectionPlane, 4>& planes);

// The fit on the current selection; the caller holds the mutex. False (and
// no box) when the floor is unusable, the selection too small, or the noise
// filter keeps no point.
bool fitBox(DimensioningEngine& engine, bool rotate);

} // namespace dimensioning
