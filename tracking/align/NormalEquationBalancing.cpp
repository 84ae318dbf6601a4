/*
 * Brings the photometric and the geometric normal equations onto one scale by multiplying them in
 * place through the caller's pointers. balanceNormalEquations picks the path (fixed weights,
 * photometric part dropped, or balance with optional weighting and fade), and its scalings go
 * through two small helpers that also multiply a running factor. That factor starts at 1 and ends
 * as the product of what was applied.
 */
#include "tracking/align/NormalEquationBalancing.h"

#include <TooN/GR_SVD.h>

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "tracking/align/AlignmentMath.h"

namespace rgbdAlign::helpers {

namespace {

constexpr int kParameterCountCheckLine = 284;

// Entries outside the leading N x N block are ignored, so parameters that are not solved for
// cannot influence the balance.
template <int N>
double largestSingularValue(const TooN::Matrix<7, 7, double>& matrix)
{
    TooN::GR_SVD<N, N, double> svd(matrix.template slice<0, 0, N, N>());
    double largest = 0.0;
    const TooN::Vector<N, double>& diagonal = svd.get_diagonal();
    for (int i = 0; i < N; ++i)
        largest = std::max(largest, std::abs(diagonal[i]));
    return largest;
}

double largestSingularValue(std::int32_t count, const TooN::Matrix<7, 7, double>& matrix)
{
    switch (count) {
    case 3:
        return largestSingularValue<3>(matrix);
    case 6:
        return largestSingularValue<6>(matrix);
    case 7:
        return largestSingularValue<7>(matrix);
    default:
        GS_RAISE_INTERNAL_ERROR("Normal-equation balancing needs 3, 6 or 7 parameters",
                                kParameterCountCheckLine);
    }
}

struct PhotometricRefs {
    TooN::Vector<7, double>* rhs;
    TooN::Vector<28, double>* matrix;
    float* factor;
};

// Matrix and right-hand side take the same factor, so their own solution stays the same and only
// their weight in the later sum changes.
void scalePhotometric(const PhotometricRefs& system, double factor)
{
    *system.rhs *= factor;
    scalePackedMatrix7(system.matrix, factor);
    *system.factor = static_cast<float>(*system.factor * factor);
}

} // namespace

void scalePackedMatrix7(TooN::Vector<28, double>* packed, double factor)
{
    *packed *= factor;
}

void scaleGeometricSystem(const GeometricSystemRefs& system, double factor)
{
    scalePackedMatrix7(system.matrix, factor);
    *system.rhs *= factor;
    *system.weightSum *= factor;
    *system.factor = static_cast<float>(*system.factor * factor);
}

double photometricBalanceFactor(std::int32_t parameterCount, const TooN::Vector<28, double>& geometric,
                                double boost, const TooN::Vector<28, double>& photometric)
{
    const TooN::Matrix<7, 7, double> g = rgbdAlign::expandPackedMatrix(geometric);
    const TooN::Matrix<7, 7, double> p = rgbdAlign::expandPackedMatrix(photometric);
    const double sigmaG = largestSingularValue(parameterCount, g);
    const double sigmaP = largestSingularValue(parameterCount, p);
    // The floor keeps the division finite and limits the lift. With sigmaP = 0 and sigmaG = 1000
    // it is 0.1 and the ratio is 10000; with sigmaP = 10 the ratio is 1000 / 10.1, about 99.
    const double floor = std::max(1e-9, 1e-4 * std::max(sigmaP, sigmaG));
    return boost * std::max(1.0, sigmaG / (sigmaP + floor));
}

void balanceNormalEquations(TooN::Vector<7, double>* photometricRhs, TooN::Vector<28, double>* photometricMatrix,
                            TooN::Vector<7, double>* geometricRhs, TooN::Vector<28, double>* geometricMatrix,
                            double* geometricWeightSum, float* photometricFactor, float* geometricFactor,
                            float* appliedGeometricWeight, bool balancingEnabled, bool automaticBalance,
                            bool applyGeometricWeight, std::int32_t parameterCount, float fixedPhotometricWeight,
                            float fixedGeometricWeight, float geometricMultiplier, float photometricBoost,
                            float geometricWeight, float fadeValue, float fadeLimit)
{
    *photometricFactor = 1.0f;
    *geometricFactor = 1.0f;
    const PhotometricRefs photometric{photometricRhs, photometricMatrix, photometricFactor};
    const GeometricSystemRefs geometric{geometricMatrix, geometricRhs, geometricWeightSum, geometricFactor};

    if (fixedPhotometricWeight >= 0.0f && fixedGeometricWeight >= 0.0f) {
        scalePhotometric(photometric, fixedPhotometricWeight);
        scaleGeometricSystem(geometric, fixedGeometricWeight);
        return;
    }
    // Scaling by 0 also records a photometric factor of 0; the geometric system leaves with factor
    // 1 and gets none of the weights below.
    if (!balancingEnabled) {
        scalePhotometric(photometric, 0.0);
        return;
    }
    const bool multiplierApplied = automaticBalance && geometricMultiplier >= 0.0f;
    if (automaticBalance) {
        const double boost = photometricBoost >= 0.0f ? photometricBoost : 1.0;
        scalePhotometric(photometric,
                         photometricBalanceFactor(parameterCount, *geometricMatrix, boost, *photometricMatrix));
        if (geometricMultiplier >= 0.0f)
            scaleGeometricSystem(geometric, geometricMultiplier);
        scalePhotometric(photometric, 0.5);
        scaleGeometricSystem(geometric, 0.5);
    }
    // A multiplier already applied replaces the geometric weight, so the geometric system does not
    // get both; the applied weight then keeps the caller's value.
    if (applyGeometricWeight && !multiplierApplied) {
        *appliedGeometricWeight = geometricWeight;
        scaleGeometricSystem(geometric, geometricWeight);
    }
    // With a limit of 2, a value of 1.4 gives 0.5 and halves the photometric system; up to 0.8
    // nothing fades, and from 2 on the system is zero. A limit of 0.8 or less skips the fade,
    // which also keeps the divisor positive.
    if (fadeValue > 0.0f && fadeLimit > 0.8f) {
        const float faded = std::clamp((fadeValue - 0.8f) / (fadeLimit - 0.8f), 0.0f, 1.0f);
        scalePhotometric(photometric, 1.0f - faded);
    }
}

} // namespace rgbdAlign::helpers
