#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

// One constraint between two key frames A and B of the scene optimisation:
// its residual (measurement - prediction), the Jacobians JA and JB of the
// prediction with respect to a left-multiplied twist of each pose
// (translation first, then rotation) and the five normal-equation blocks
// HAA = JA^T JA, gA = JA^T r, HBB = JB^T JB, gB = JB^T r, HAB = JA^T JB.
//
// The prediction uses T = A B^-1, formed in double precision; measurements
// live in the frame T maps to, p and d in the frame it maps from. The
// B Jacobians leave out the scale of T (an exact derivative would carry it),
// as the optimiser's weighting expects. Nothing is checked: the projection
// term needs points in front of the camera.

namespace CVD {

using ConstraintPoint = TooN::Vector<3, float>;
// Point lists are four records of four floats; the fourth is not read.
using ConstraintRecord = TooN::Vector<4, float>;

struct ConstraintBlocks {
    TooN::Matrix<6, 6, float> HAA;
    TooN::Vector<6, float> gA;
    TooN::Matrix<6, 6, float> HBB;
    TooN::Vector<6, float> gB;
    TooN::Matrix<6, 6, float> HAB;
};

// r = distance - |m - T p|; the Jacobians are the length's gradient
// (q - m) / |m - q| times the point Jacobians (0 for a length of exactly 0).
void pointDistanceTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, double distance,
                       const ConstraintPoint& m, const ConstraintPoint& p, float& residual, ConstraintBlocks& out);

// r = m - T p.
void pointCorrespondenceTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintPoint& m,
                             const ConstraintPoint& p, float residual[3], ConstraintBlocks& out);

// r = m - R d with R the rotation of T; the translation columns stay 0.
void directionTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintPoint& m,
                   const ConstraintPoint& d, float residual[3], ConstraintBlocks& out);

// r = m_k - T p_k for k = 1 .. 4, x y z each.
void fourPointTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintRecord m[4],
                   const ConstraintRecord p[4], float residual[12], ConstraintBlocks& out);

// r = pi(m_k) - pi(T p_k), pi(v) = (vx / vz, vy / vz).
void fourPointProjectionTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const ConstraintRecord m[4],
                             const ConstraintRecord p[4], float residual[8], ConstraintBlocks& out);

// r = measured(p_k) - T p_k for p = 0, L ex, L ey, L ez.
void relativePoseTerm(const TooN::SIM3<double>& A, const TooN::SIM3<double>& B, const TooN::SIM3<double>& measured,
                      float length, float residual[12], ConstraintBlocks& out);

} // namespace CVD
