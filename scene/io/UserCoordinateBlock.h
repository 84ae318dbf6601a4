#pragma once

// The user coordinate system as a scan file stores it (metadata block 402):
// the pose, both plane-constraint slots, the origin and the geographic
// anchor. Empty slots are stored as records that fail their validity test,
// so a reader applies only what the user had set.

#include <TooN/se3.h>

#include "scene/io/BlockCoding.h"
#include "geo/UserCoordinateSystem.h"

using ScanFileUserCoordinates = UserCoordinateRecord;

namespace scanfile {

// Bytes of the payload this version writes; later versions may append.
inline constexpr std::size_t kUserCoordinatesBytes = 191;

void putUserCoordinates(BlockWriter& out, const ScanFileUserCoordinates& coordinates);
// A payload shorter than the record, a rotation that is not orthonormal or
// any non-finite value raise ReadException code 1.
ScanFileUserCoordinates getUserCoordinates(BlockReader& in);

} // namespace scanfile

// Applies a stored record to a system that no other thread sees yet: pose,
// the valid constraints, the valid origin, a recompute when anything was
// applied, then the anchor.
void applyUserCoordinates(UserCoordinateSystem& system, const ScanFileUserCoordinates& stored);
