#pragma once

#include <TooN/TooN.h>

#include <cstdint>
#include <vector>

#include "imaging/SubImage.h"

// Vertex data for drawing images as meshes: a triangle list over the pixel
// grid of a depth image that leaves out depth discontinuities (the key-frame
// overlay mesh), and per-pixel coordinates relative to a centre (the cached
// texture coordinates of the GL resources). Serial.

namespace CVD {

namespace depth_mesh_lines {
// Our own guard: a grid whose vertex indices would not fit in 16 bits.
inline constexpr int kGridBeyond16BitIndices = 4096;
} // namespace depth_mesh_lines

// The largest grid 16-bit indices can address.
inline constexpr std::int64_t kMaxVerticesOf16BitMesh = 65536;

// Replaces `indices` by three vertex indices per triangle: per grid cell with
// top-left corner (x, y), rows outer, whose top-left depth is valid (not 0),
// the triangle (x, y), (x, y + 1), (x + 1, y) when the inverse depths
// 1000 / (depth + 0.1) of its top-left and of its two neighbours differ by
// less than `threshold`, then (x + 1, y + 1), (x + 1, y), (x, y + 1) likewise
// from the bottom-right. Vertex (x, y) has index y * width + x. The list keeps
// its capacity, raised to 6 indices per pixel when smaller. `scratch` (width x
// height packed floats) may be null: a temporary image is used then.
//
// 16-bit indices serve grids of at most 65536 pixels; a larger grid is an
// internal error rather than a mesh of wrapped indices. The 32-bit form serves
// any grid.
void buildDepthMeshIndices(const SubImage<unsigned short>& depth, std::vector<std::uint16_t>& indices,
                           float threshold, float* scratch);
void buildDepthMeshIndices(const SubImage<unsigned short>& depth, std::vector<std::uint32_t>& indices,
                           float threshold, float* scratch);

// image(x, y) = (x - centre[0], y - centre[1]) in single precision.
void fillCentredCoordinates(SubImage<TooN::Vector<2, float>>& image, const TooN::Vector<2, float>& centre);

} // namespace CVD
