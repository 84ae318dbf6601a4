#pragma once

// AprilTags as control targets: tag ids associated with numerically named
// targets, the tracked tags fused from the tags seen while scanning, and the
// file of their positions.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <TooN/sim3.h>

#include "tracking/cpu/TrackedAprilTag.h"
#include "tracking/targets/ControlTargetRecords.h"

class Quince;

namespace control_targets {

// The number a target name starts with, read like std::stoi (leading blanks,
// an optional sign, digits), or none. Digits beyond the 32-bit range are no
// number: a long name is a name like any other and must not stop an edit.
std::optional<int> targetNumberOf(const std::string& name);

// Target index by the number a target's name starts with (std::stoi rules; a
// later target of the same number wins). Names without a leading number, or
// whose number does not fit 32 bits, are no tag number and are skipped.
std::map<int, int> targetIndexByNumber(const std::vector<ControlTarget>& targets);

// Every post-capture AprilTag detection loses its active flag and takes the
// index of the target named by its id (-1 when none).
void associateAprilTags(const std::vector<Quince*>& keyFrames, const std::vector<ControlTarget>& targets);
// The same for the tags seen while scanning (no active flag there).
void associateScanningAprilTags(const std::vector<Quince*>& keyFrames, const std::vector<ControlTarget>& targets);

std::set<int> scanningAprilTagIds(const std::vector<Quince*>& keyFrames);

// One tracked tag per physical tag: sightings of one id whose points lie
// within `mergeDistance` (root mean square over the five points) of a tag
// already made are absorbed; mergeDistance <= 0 merges every sighting of an id.
std::vector<TrackedAprilTag> computeTrackedAprilTags(const std::vector<Quince*>& keyFrames, float mergeDistance);

// Writes one line per tracked tag with the estimate flag, in the coordinate
// system `systemToScene` maps into the scene (scene point p is written as
// systemToScene^-1 p, divided by unitDivisor). Simple form: "id, x, y, z" of
// the centre; full form: the id, then ";x y z " for the five points. A file
// that cannot be opened or closed throws GSUserException after an error log
// line; without tags the file is created empty.
void writeTrackedTagPositions(const std::vector<TrackedAprilTag>& tags, const TooN::SIM3<double>& systemToScene,
                              double unitDivisor, bool simpleFormat, const std::string& path);

} // namespace control_targets
