#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Routines the box dimensioning runs on point sets: a voxel-neighbourhood
// noise filter for 3-D points, a per-cell mean for planar points, and the
// angle search that turns a planar point set so that most points lie in the
// border bands of its bounding rectangle (edges of a box seen from above).
// Stateless; everything runs on the calling thread.
namespace dimensioning {

// x, y, z, and a spare value the routines neither read nor write.
using Point3 = std::array<float, 4>;
// x, y along two horizontal axes; the third value is not used.
using PlanarPoint = std::array<float, 3>;

// Appends to `out` the points of the voxels (edge `voxelEdge`) that survive:
// a voxel is dense when its occupancy reaches the threshold at which the
// densest voxels hold `denseFraction` of all points; a dense voxel survives
// when more than `denseMin` of the 27 cells around it (itself included) are
// dense, any other voxel when more than `sparseMin` are. Output in voxel key
// order, each voxel's points in input order.
void voxelNeighbourFilter(const std::vector<Point3>& points, std::vector<Point3>& out, float voxelEdge,
                          float denseFraction, std::uint64_t sparseMin, std::uint64_t denseMin);

// Appends one mean point per occupied cell of edge `cellEdge`, in cell order.
void cellMeans2D(const std::vector<PlanarPoint>& points, std::vector<PlanarPoint>& out, float cellEdge);

// How many points, turned by `angle`, lie in one of the four border bands
// (each `bandFraction` of the bounding rectangle's width or height).
std::uint64_t borderBandScore(const std::vector<PlanarPoint>& points, float angle, float bandFraction);

// The angle (radians, not wrapped) that a hill climb on the border-band score
// reaches, halving its step from pi/8 until the step is within `tolerance`.
float searchPlanarRotation(const std::vector<PlanarPoint>& points, float tolerance);

} // namespace dimensioning
