#pragma once

#include <iosfwd>
#include <string>

#include "testsupport/synthetic/SyntheticScene.h"

namespace synthetic {

// Writes the scene's own surfaces as an OBJ design in millimetres of the
// scene's frame (tagged "# ModelUnit: millimeter"): every box as its six
// quadrilaterals, every cylinder as its mantle of `cylinderSegments`
// quadrilaterals (the analytic surfaces have no caps a camera could tell
// from the floor or a table). Numbers are written in the classic locale, as
// a design file is read.
void writeSceneAsObj(const SyntheticScene& scene, std::ostream& out, int cylinderSegments = 256);
// The same into a file; false when it cannot be written.
bool writeSceneAsObjFile(const SyntheticScene& scene, const std::string& path, int cylinderSegments = 256);

} // namespace synthetic
