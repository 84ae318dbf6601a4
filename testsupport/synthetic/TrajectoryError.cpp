/*
 * Measures how far an estimated camera trajectory strays from a reference, pairing poses by their
 * place in the two lists. One measure fits a rigid motion over all positions and reports the
 * distance that remains; the other compares motions over a fixed number of steps and needs no fit.
 */
#include "testsupport/synthetic/TrajectoryError.h"

#include <TooN/GR_SVD.h>

#include <cmath>
#include <stdexcept>

namespace synthetic {

// Only positions enter; orientations are ignored. The fit has no scale factor, so a wrong scale in
// the estimate stays in the rms.
AbsoluteTrajectoryError absoluteTrajectoryError(const std::vector<TooN::SE3<double>>& estimate,
                                                const std::vector<TooN::SE3<double>>& reference)
{
    if (estimate.size() != reference.size() || estimate.empty())
        throw std::invalid_argument("trajectories must be non-empty and of equal length");
    const double n = static_cast<double>(estimate.size());
    TooN::Vector<3, double> meanEstimate = TooN::Zeros;
    TooN::Vector<3, double> meanReference = TooN::Zeros;
    for (std::size_t i = 0; i < estimate.size(); ++i) {
        meanEstimate += estimate[i].get_translation() / n;
        meanReference += reference[i].get_translation() / n;
    }
    // Cross-covariance of the centred positions; its SVD gives the rotation
    // (Kabsch), with a sign fix so a reflection is never chosen.
    TooN::Matrix<3, 3, double> covariance = TooN::Zeros;
    // Reference as column and estimate as row make the rotation below turn estimate into
    // reference; swapped, it would come out inverted.
    for (std::size_t i = 0; i < estimate.size(); ++i)
        covariance += (reference[i].get_translation() - meanReference).as_col() *
                      (estimate[i].get_translation() - meanEstimate).as_row();
    TooN::GR_SVD<3, 3, double> svd(covariance);
    const TooN::Matrix<3, 3, double> u = svd.get_U();
    const TooN::Matrix<3, 3, double> v = svd.get_V();
    TooN::Matrix<3, 3, double> fix = TooN::Identity;
    if (TooN::determinant(u * v.T()) < 0)
        fix(2, 2) = -1.0;
    const TooN::SO3<double> rotation(u * fix * v.T());
    AbsoluteTrajectoryError result;
    // This translation puts the estimate's mean position exactly on the reference's.
    result.alignment = TooN::SE3<double>(rotation, meanReference - rotation * meanEstimate);
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < estimate.size(); ++i) {
        const TooN::Vector<3, double> d = result.alignment * estimate[i].get_translation() - reference[i].get_translation();
        sumSquares += d * d;
    }
    result.rms = std::sqrt(sumSquares / n);
    return result;
}

RelativePoseError relativePoseError(const std::vector<TooN::SE3<double>>& estimate,
                                    const std::vector<TooN::SE3<double>>& reference, std::size_t step)
{
    if (estimate.size() != reference.size() || step == 0)
        throw std::invalid_argument("trajectories must be of equal length and the step positive");
    RelativePoseError result;
    double translationSquares = 0.0;
    double rotationSquares = 0.0;
    // Pairs overlap: 10 poses with step 3 give i = 0 to 6, so 7 pairs. Trajectories no longer than
    // the step give none, and the check after the loop then avoids a division by zero.
    for (std::size_t i = 0; i + step < estimate.size(); ++i) {
        const TooN::SE3<double> estimatedMotion = estimate[i].inverse() * estimate[i + step];
        const TooN::SE3<double> referenceMotion = reference[i].inverse() * reference[i + step];
        // Identity when both moved alike. A fixed transform in front of a whole trajectory cancels
        // in each inverse() * pose product, which is why no alignment is needed.
        const TooN::SE3<double> error = referenceMotion.inverse() * estimatedMotion;
        const TooN::Vector<3, double>& t = error.get_translation();
        translationSquares += t * t;
        const double angle = TooN::norm(error.get_rotation().ln()) * 180.0 / 3.14159265358979323846;
        rotationSquares += angle * angle;
        ++result.pairs;
    }
    if (result.pairs > 0) {
        result.translationRms = std::sqrt(translationSquares / static_cast<double>(result.pairs));
        result.rotationRmsDegrees = std::sqrt(rotationSquares / static_cast<double>(result.pairs));
    }
    return result;
}

} // namespace synthetic
