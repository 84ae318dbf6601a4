#pragma once

// The stored form of the annotations, shared by the scan file's annotation
// block and the journal's new-annotation record. Little-endian; texts and
// byte lists are a 32-bit length and the bytes; wide texts travel as UTF-8.
//
// Annotation body:
//   u8 kind | 16 bytes identifier | 3 floats position | u8 visible |
//   camera pose (3 x 3 rotation row by row, translation; doubles) |
//   float camera distance | int32 class is built in | 16 bytes key frame |
//   text class name | u32 field count, each field as bytes (below) |
//   the kind's own part | bytes kept for newer writers
// Own part of an unfinished annotation: u8 initialized | u8 target kind |
//   float centre depth | photo (below, without the thumbnail)
// Own part of a plane: int32 primitive id | u8 valid | double support |
//   point, normal, seed point (3 doubles each) | coverage map (below)
// Own part of a cylinder: int32 primitive id | u8 valid | double support |
//   u8 spare flag | double spare value | axis point, axis direction
//   (3 doubles each) | double radius | u8 inward | seed point | coverage map
// Coverage map: int32 x0, y0, x1, y1, centre x, centre y | u32 growth chunk |
//   u8 default | doubles origin x, y, cell size x, y | u8 wrap x, wrap y |
//   u32 node count, each node u8 payload and 4 u32 children
// Field: u8 type | text name | int32 editable | int32 mandatory | value |
//   bytes kept for newer writers. Values: text, link and file name as texts,
//   a number as a double, a photo as int32 width, height, text file name,
//   text MIME type, bytes image, int32 source; a file as text name, text
//   MIME type, bytes content; latitude, longitude, altitude as doubles and
//   an int32 EPSG code; plane and cylinder markers carry none.
// Annotation block: u32 count, then each annotation body as bytes.
//
// Bodies come from files: every count and length is bounded by the bytes
// left, a body must end where its last member does, and an unknown kind or
// field type, a flag other than 0 or 1, a position that is not finite or a
// text that is not UTF-8 refuses the whole body (slim_interface::
// ReadException, code 1). Decoders build everything before handing it over.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/io/BlockCoding.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/measure/CellQuadtree.h"

namespace scanfile {

// Whether this version stores annotations of that kind (all but None and
// Line). Primitive meshes are not stored: they are made again when drawn.
bool isStorableAnnotation(const SceneAnnotation& annotation);
// The body of a storable annotation; std::invalid_argument for another.
std::vector<std::uint8_t> encodeAnnotationBody(const SceneAnnotation& annotation);
std::shared_ptr<SceneAnnotation> decodeAnnotationBody(std::span<const std::uint8_t> body);

// The block of every storable annotation, in list order (others are left
// out with a log line naming their kind).
std::vector<std::uint8_t> encodeAnnotationBlock(const std::vector<std::shared_ptr<SceneAnnotation>>& annotations);
// All annotations of a block, or ReadException and none.
std::vector<std::shared_ptr<SceneAnnotation>> decodeAnnotationBlock(std::span<const std::uint8_t> block);

// A primitive's coverage map. Reading refuses a cell size that is not
// finite and positive, payload and child lists that do not match the node
// count, and any child index that is not above its parent's or lies past
// the node count, so the stored tree has no cycle to hang a hit test in.
void putCoverage(BlockWriter& out, const CellQuadtree& coverage);
CellQuadtree getCoverage(BlockReader& in);

} // namespace scanfile
