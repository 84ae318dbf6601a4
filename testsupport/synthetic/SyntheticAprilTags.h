#pragma once

#include <filesystem>
#include <vector>

#include "testsupport/synthetic/SyntheticScene.h"

namespace synthetic {

// Side of the printed tags' black border: 150 mm.
inline constexpr double kPrintedTagSize = 0.150;

// The AprilTags (36h11 family, codes from the detector library's own table)
// printed on the studio's far wall where the camera sweep sees them whole:
// between and around the furniture, at several heights, so their centres
// span a plane and a fit to them fixes every degree of freedom.
std::vector<PrintedTag> studioAprilTags();

// Two scale bars' end tags on the studio's far wall, 1200 mm between the
// centres of each pair: 537 and 551, 531 and 532, the tag pairs a new scan
// knows as scale bars.
std::vector<PrintedTag> studioScaleBarTags();

// Writes the tags' centres as a target file beside a sequence: one line
// "id,x,y,z" per tag, world frame in millimetres (the file the program
// imports as control targets, at unit scale 1).
void writePrintedTagTargets(const std::filesystem::path& file, const std::vector<PrintedTag>& tags);

} // namespace synthetic
