#pragma once

// The stored form of one point-to-point measurement, shared by the journal's
// new and changed measurement records and the scan file's measurement block.
//
// Body, little-endian (texts and byte lists: a 32-bit length, then bytes):
//   text UID | 3 floats start | 3 floats end | 3 floats shown start |
//   3 floats shown end | u8 visible | u8 shown points in use |
//   int32 start target type, start target index, end target type,
//   end target index | text caption | bytes kept for newer writers
//
// Only complete measurements are stored, so a read body has two points.
// Bodies come from files: every length is bounded by the body, the body must
// end where its last field does, and points must be finite.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/measure/SceneMeasurementSet.h"

namespace scanfile {

std::vector<std::uint8_t> encodeMeasurementBody(const SceneMeasurementPointToPoint& measurement);
// Throws slim_interface::ReadException (code 1) for a body it refuses.
SceneMeasurementPointToPoint decodeMeasurementBody(std::span<const std::uint8_t> body);
// The same, but a refused body is logged as an error naming `source` and
// gives nothing.
std::optional<SceneMeasurementPointToPoint> readMeasurementBodyOrLog(std::span<const std::uint8_t> body,
                                                                     const std::string& source);

} // namespace scanfile
