#pragma once

// Small pieces of the alignment's solve step: solving the normal equations
// for 3, 6 or 7 parameters, turning the solution into a pose update, finiteness
// tests, adding and copying systems, and the brightness and score tests on a
// frame's analysis statistics.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/pyramids/PyramidResources.h"
#include "scene/AlignmentViews.h"

namespace rgbdAlign {

// Full symmetric 7 x 7 from the packed upper triangle (rows at 0, 7, 13, 18, 22, 25, 27).
TooN::Matrix<7, 7, double> expandPackedMatrix(const TooN::Vector<28, double>& packed);

// LDL^T solve of the leading block. Count 3 solves the top-left 3 x 3 for the
// first three rhs entries and returns them in entries 3 to 5 (rotation);
// count 6 the top-left 6 x 6; 7 the whole system; any other count gives zeros.
// A singular block gives non-finite or meaningless entries for the caller to
// detect.
TooN::Vector<7, double> solveAlignmentSystem(const TooN::Matrix<7, 7, double>& matrix,
                                             const TooN::Vector<7, double>& rhs, int count);

// The pose update of a solution: rotation only for 3, rigid for 6, similarity
// for 7; the identity for any other count.
TooN::SIM3<double> parameterUpdate(const TooN::Vector<7, double>& vector, int count);

bool isFiniteVector7(const TooN::Vector<7, double>& vector);
// Rotation and translation entries; the scale is not tested.
bool isFinitePose(const TooN::SIM3<double>& pose);

// Sums of both kinds and the geometric weight sum; the buffer pointers stay.
void addSystem(AlignmentSystem& total, const AlignmentSystem& part);
void copySystem(AlignmentSystem& destination, const AlignmentSystem& source);

// The mean grey lies in [80, 176], both ends included.
bool brightnessInRange(const FrameDepthStats& stats);
// score and invalidDepthFraction of a become the larger of a's and b's.
void maxStats(FrameDepthStats& a, const FrameDepthStats& b);
// 1 for well-conditioned frames, falling linearly to 0.2 as the score rises
// from 4800 to 8500.
float scoreWeight(const FrameDepthStats& stats);

} // namespace rgbdAlign
