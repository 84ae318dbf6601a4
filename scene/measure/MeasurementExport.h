#pragma once

// The measurement export file: every complete point-to-point measurement of a
// scan as one record of seven keys ("Caption", "Distance", "End", "Start",
// "Type", "UID", "Unit"), written as a JSON array or as CSV lines.
//
// Coordinates leave in the active coordinate system and in the caller's unit:
// with the active system's transform (R, t) a scene point p is exported as
// R^T (p - t) / unitScale. The distance is taken between the mapped points,
// so it does not depend on the coordinate system.
//
// Number text never depends on the process locale: files are read by other
// programs on other machines.

#include <memory>
#include <string>
#include <vector>

#include <TooN/se3.h>

#include <nlohmann/json.hpp>

#include "scene/measure/SceneMeasurementSet.h"

namespace measurement_export {

using Records = nlohmann::json;

// One object per complete measurement, in list order; measurements still
// being placed have no end to export and are left out.
Records buildRecords(const std::vector<std::shared_ptr<SceneMeasurementPointToPoint>>& measurements,
                     const TooN::SE3<double>& activeCoordSystemTransform, double unitScale,
                     const std::string& unitName);

// Two-blank indentation, UTF-8 kept as it is (bytes that are not UTF-8 become
// U+FFFD), shortest round-trip numbers; ends with a line break.
std::string jsonText(const Records& records);
// A header of the keys joined by ", ", then one line per record. Numbers as
// "%g" in the C locale; points as their three numbers each followed by a
// blank; text through csvTextField.
std::string csvText(const Records& records);
// Text safe in one CSV field without quotes: commas, CR and LF become blanks,
// and text a spreadsheet would take for a formula (starting with =, +, - or @)
// gets a leading apostrophe.
std::string csvTextField(std::string text);
// "%g" (six significant digits) in the C locale.
std::string generalNumber(double value);

// Writes the file at cleanFilePath (used as it is): JSON when the lower-cased
// path ends in "json", CSV when it ends in "csv", refused otherwise before any
// file is made (as is a unit scale that is not a positive number). The text goes to a temporary file beside the target that
// replaces it only once complete. Logs the outcome (an error line on failure)
// and returns whether the file was written.
bool exportToFile(const std::vector<std::shared_ptr<SceneMeasurementPointToPoint>>& measurements,
                  const TooN::SE3<double>& activeCoordSystemTransform, const std::string& cleanFilePath,
                  double unitScale, const std::string& unitName);

} // namespace measurement_export
