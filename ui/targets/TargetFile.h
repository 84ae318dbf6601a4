#pragma once

// The target file of the targeting screen (one "name,x,y,z" or
// "distance,unsurveyed_a,unsurveyed_b,d" line per record, read by survey
// tools, so its layout stays) and the AprilTag id file.
//
// Names are UTF-8 both ways. Numbers are written with twelve significant
// digits and a decimal point whatever the process locale: six digits would
// turn a northing of 5000000.123 into "5e+06".

#include <optional>
#include <set>
#include <string>

#include "tracking/targets/ControlTargetRecords.h"

namespace target_file {

// Files above this size are refused unread: a target list is small, and the
// engine's own loader refuses the same size.
inline constexpr std::size_t kMaxFileBytes = 1048576;

// The file's lines for the engine's parser: each trimmed at both ends, a
// carriage return before the line feed dropped, empty and "#" lines left out,
// and lines that are not valid UTF-8 or hold control characters (tabs
// included) dropped with a log line; each kept line ends with a line feed.
// Empty with `error` set when the file is too large or cannot be read.
std::optional<std::string> readImportText(const std::string& path, std::string& error);

// The same rules on a text already read.
std::string cleanImportText(const std::string& text);

// Whole valid UTF-8 without control characters (0x00-0x1f, 0x7f).
bool isCleanUtf8Line(const std::string& line);

// The file's text: targets in list order ("unsurveyed_" before the name of an
// unsurveyed one), then distances; coordinates and distances times `scale`,
// y before x with `asNEZ`.
std::string formatTargets(const ControlTargetList& list, double scale, bool asNEZ);

// Each id in ascending order, each followed by the separator.
std::string formatAprilTagIds(const std::set<int>& ids, const std::string& separator);

// Replaces the file at `path` by `text` (crash-safe); false with a log line
// when it cannot be written.
bool writeTextFile(const std::string& path, const std::string& text);

} // namespace target_file
