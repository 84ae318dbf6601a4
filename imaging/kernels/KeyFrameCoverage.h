#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/SubImage.h"

class BasicCamera;

// How much of another view a key frame's depth covers: depth pixels lifted
// along the unprojection map, moved by a similarity pose into the other view,
// projected at a pyramid level and marked in a byte mask of that level's
// size (1 = marked). Serial, allocation-free; the caller sizes the images.

namespace CVD {

using CoverageRay = TooN::Vector<2, float>;
using CoveragePoint = TooN::Vector<3, float>;

// points = s R (map.x d, map.y d, d) + t over the overlap of the three
// images (also where d = 0).
void transformDepthToPoints(const TooN::SIM3<double>& pose, const SubImage<CoverageRay>& map,
                            const SubImage<unsigned short>& depth, SubImage<CoveragePoint>& points);

// Clears the mask, then marks the rounded projection (u, v) of every pixel
// (but the last row and column) with depth, z > 0, inside the mask and whose
// right and lower neighbours span a positive area (not folded over); exclude
// (second byte non-zero) vetoes target pixels. Returns the marked pixels.
unsigned markFrontFacingProjections(const SubImage<CoveragePoint>& projected, const SubImage<unsigned short>& depth,
                                    const SubImage<TooN::Vector<2, unsigned char>>* exclude,
                                    SubImage<unsigned char>& mask);

// The marked count over `denominator` after projecting with the camera.
float keyFrameOverlapFraction(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                              const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                              float denominator, const SubImage<TooN::Vector<2, unsigned char>>* exclude,
                              SubImage<unsigned char>& mask, SubImage<CoveragePoint>& points);

// The per-pixel chain with the camera's distortion written out, a depth
// limit and an optional consistency test against targetDepth (score
// |z - zt| 510 / zt, 255 where zt < 100, must not exceed maxError). Returns
// the marked share of the mask; hits per overlap pixel and per valid pixel
// through the two pointers.
float projectDepthCoverage(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                           const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                           float maxError, SubImage<unsigned char>& mask, float* hitShareOfPixels,
                           float* hitShareOfValid, float maxDepth, const SubImage<unsigned short>* targetDepth);

// The same, skipping points whose normal (normal / 128, moved by s R) points
// against the ray to the moved point (n' . P' < 0); they still count as
// valid.
float projectDepthCoverageWithNormals(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                                      const SubImage<TooN::Vector<3, signed char>>& normals,
                                      const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                                      float maxError, SubImage<unsigned char>& mask, float* hitShareOfPixels,
                                      float* hitShareOfValid, float maxDepth,
                                      const SubImage<unsigned short>* targetDepth);

} // namespace CVD
