/*
 * Solves small symmetric normal equations and turns the solution into a pose increment. A packed
 * triangle is expanded to a full matrix, a leading block is solved, and the seven-entry solution
 * goes through the exponential map. The solve and the update must get the same count, since it
 * decides which entries hold the parameters. The functions keep no state between calls.
 */
#include "tracking/align/AlignmentMath.h"

#include <TooN/Cholesky.h>
#include <TooN/se3.h>
#include <TooN/so3.h>

#include <algorithm>
#include <cmath>

namespace rgbdAlign {

namespace {

// Process-wide score bounds of the depth constants table.
constexpr float kScoreLow = 4800.0f;
constexpr float kScoreHigh = 8500.0f;
constexpr float kLowestGrey = 80.0f;
constexpr float kHighestGrey = 176.0f;

template <int N>
TooN::Vector<N, double> solveLeading(const TooN::Matrix<7, 7, double>& matrix, const TooN::Vector<7, double>& rhs)
{
    // Rows and columns from N on are ignored, so unused parameters may stay unfilled in the
    // matrix.
    const TooN::Matrix<N, N, double> block = matrix.template slice<0, 0, N, N>();
    TooN::Cholesky<N, double> ldlt(block);
    return ldlt.backsub(rhs.template slice<0, N>());
}

} // namespace

TooN::Matrix<7, 7, double> expandPackedMatrix(const TooN::Vector<28, double>& packed)
{
    TooN::Matrix<7, 7, double> matrix;
    int k = 0;
    // k walks the upper triangle row by row and each value is mirrored: packed[8] lands in (1, 2)
    // and (2, 1).
    for (int row = 0; row < 7; ++row)
        for (int column = row; column < 7; ++column, ++k)
            matrix(row, column) = matrix(column, row) = packed[k];
    return matrix;
}

TooN::Vector<7, double> solveAlignmentSystem(const TooN::Matrix<7, 7, double>& matrix,
                                             const TooN::Vector<7, double>& rhs, int count)
{
    // Entries that the chosen block does not solve stay zero, so the finiteness test can still run
    // over all seven.
    TooN::Vector<7, double> result = TooN::Zeros;
    if (count == 3)
        result.slice<3, 3>() = solveLeading<3>(matrix, rhs);
    else if (count == 6)
        result.slice<0, 6>() = solveLeading<6>(matrix, rhs);
    else if (count == 7)
        result = solveLeading<7>(matrix, rhs);
    return result;
}

TooN::SIM3<double> parameterUpdate(const TooN::Vector<7, double>& vector, int count)
{
    TooN::SIM3<double> update;
    if (count == 3) {
        update.get_rotation() = TooN::SO3<double>::exp(vector.slice<3, 3>());
    } else if (count == 6) {
        // The rigid exponential couples both halves, so with a nonzero rotation the translation
        // generally differs from the first three entries.
        const TooN::SE3<double> rigid = TooN::SE3<double>::exp(vector.slice<0, 6>());
        update.get_rotation() = rigid.get_rotation();
        update.get_translation() = rigid.get_translation();
    } else if (count == 7) {
        update = TooN::SIM3<double>::exp(vector);
    }
    return update;
}

bool isFiniteVector7(const TooN::Vector<7, double>& vector)
{
    for (int i = 0; i < 7; ++i)
        if (!std::isfinite(vector[i]))
            return false;
    return true;
}

bool isFinitePose(const TooN::SIM3<double>& pose)
{
    const TooN::Matrix<3, 3, double>& r = pose.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(pose.get_translation()[i]))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(r(i, j)))
                return false;
    }
    return true;
}

void addSystem(AlignmentSystem& total, const AlignmentSystem& part)
{
    total.photometricRhs += part.photometricRhs;
    total.geometricRhs += part.geometricRhs;
    total.photometricMatrix += part.photometricMatrix;
    total.geometricMatrix += part.geometricMatrix;
    total.geometricWeightSum += part.geometricWeightSum;
}

void copySystem(AlignmentSystem& destination, const AlignmentSystem& source)
{
    destination = source;
}

bool brightnessInRange(const FrameDepthStats& stats)
{
    // A NaN mean fails both comparisons and counts as out of range.
    return stats.meanIntensity >= kLowestGrey && stats.meanIntensity <= kHighestGrey;
}

void maxStats(FrameDepthStats& a, const FrameDepthStats& b)
{
    // The mean intensity of a is left alone, so a later brightness test still judges a's own
    // frame.
    a.score = std::max(a.score, b.score);
    a.invalidDepthFraction = std::max(a.invalidDepthFraction, b.invalidDepthFraction);
}

float scoreWeight(const FrameDepthStats& stats)
{
    // A score of 6650 gives t = 0.5 and weight 0.6; the clamp keeps scores beyond either bound at
    // 1 or 0.2.
    const float t = std::clamp((stats.score - kScoreLow) / (kScoreHigh - kScoreLow), 0.0f, 1.0f);
    return 1.0f - 0.8f * t;
}

} // namespace rgbdAlign
