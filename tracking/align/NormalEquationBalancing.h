#pragma once

// Scales the photometric and the geometric normal equations against each
// other before they are added: intensity and depth residuals have unrelated
// units, and their information can differ by orders of magnitude.

#include <TooN/TooN.h>

#include <cstdint>

namespace rgbdAlign::helpers {

struct GeometricSystemRefs {
    TooN::Vector<28, double>* matrix;
    TooN::Vector<7, double>* rhs;
    double* weightSum;
    float* factor;
};

void scalePackedMatrix7(TooN::Vector<28, double>* packed, double factor);
void scaleGeometricSystem(const GeometricSystemRefs& system, double factor);

// boost x max(1, sigmaG / (sigmaP + max(1e-9, 1e-4 max(sigmaP, sigmaG)))) with
// sigma the largest singular value of each leading block (3, 6 or 7; any
// other count is an internal error).
double photometricBalanceFactor(std::int32_t parameterCount, const TooN::Vector<28, double>& geometric,
                                double boost, const TooN::Vector<28, double>& photometric);

// Fixed weights when both are 0 or more; else the photometric system is
// dropped when balancing is off, or lifted to the geometric one (automatic
// balance), the geometric one optionally weighted, and the photometric one
// faded out as `fadeValue` goes from 0.8 to `fadeLimit`.
void balanceNormalEquations(TooN::Vector<7, double>* photometricRhs, TooN::Vector<28, double>* photometricMatrix,
                            TooN::Vector<7, double>* geometricRhs, TooN::Vector<28, double>* geometricMatrix,
                            double* geometricWeightSum, float* photometricFactor, float* geometricFactor,
                            float* appliedGeometricWeight, bool balancingEnabled, bool automaticBalance,
                            bool applyGeometricWeight, std::int32_t parameterCount, float fixedPhotometricWeight,
                            float fixedGeometricWeight, float geometricMultiplier, float photometricBoost,
                            float geometricWeight, float fadeValue, float fadeLimit);

} // namespace rgbdAlign::helpers
