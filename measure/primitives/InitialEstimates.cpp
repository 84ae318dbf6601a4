/*
 * Finds a first plane or cylinder by random-sample consensus: draw a minimal set of samples, build
 * a shape from it, score it against the full list and keep the best. Both search loops take their
 * draws from drawIndex() and report the outcome to ConsensusStop, which can end them before the
 * iteration limit. When no shape scores, the caller gets a default result and has to look at its
 * valid flag.
 */
#include "measure/primitives/InitialEstimates.h"

#include <cmath>
#include <cstdlib>

#include "measure/primitives/PrimitiveRefit.h"

namespace PrimitiveDetection {

namespace {

using Vector3f = TooN::Vector<3, float>;
using Vector3d = TooN::Vector<3, double>;

Vector3f narrowed(const Vector3d& v)
{
    return TooN::makeVector<float>(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

Vector3d widened(const Vector3f& v)
{
    return TooN::makeVector<double>(v[0], v[1], v[2]);
}

// The stopping rule: stop once the probability of never having drawn an
// all-inlier minimal set for the best hypothesis drops below 1 - success.
class ConsensusStop {
public:
    ConsensusStop(int minimalSetSize, double successProbability)
        : mSetSize(minimalSetSize), mLevel(static_cast<float>(1.0 - successProbability))
    {
    }

    // Computed afresh, because a better inlier ratio applies to the draws already made as well. A
    // ratio of 0.5 with sets of 3 gives a miss factor of 1 - 0.125 = 0.875 and, at iteration 10, a
    // miss probability of about 0.26. For a success probability of 0.99 it drops below 0.01 at
    // iteration 35.
    void betterHypothesis(float inlierRatio, std::uint64_t iteration)
    {
        mHaveBest = true;
        mMissFactor = 1.0f - std::pow(inlierRatio, static_cast<float>(mSetSize));
        mMissProbability = std::pow(mMissFactor, static_cast<float>(iteration));
    }
    // One more draw with the same best, equal to raising the exponent by one.
    void otherIteration() { mMissProbability *= mMissFactor; }

    bool doneAfterScoring() const { return mMissProbability < mLevel; }
    // Until a best exists the miss probability is still its initial 0, which would read as done;
    // the flag keeps rejected draws from ending the search at the start.
    bool doneAfterRejection() const { return mHaveBest && mMissProbability < mLevel; }

private:
    int mSetSize;
    float mLevel;
    float mMissFactor = 0;
    float mMissProbability = 0;
    bool mHaveBest = false;
};

// Ordered draws while the list holds unused minimal sets, random ones after.
std::size_t drawIndex(std::uint64_t iteration, int setSize, int member, std::size_t n)
{
    // Callers count from 1, so 10 samples in sets of 3 give 3, 4, 5, then 6, 7, 8, then random
    // indices. The bound keeps the computed index below n.
    if (iteration < n / setSize)
        return static_cast<std::size_t>(iteration) * setSize + member;
    // A set can hold the same sample twice; the callers' tests for degenerate sets reject it.
    return static_cast<std::size_t>(std::rand()) % n;
}

// The cosine keeps its sign, so a normal pointing the opposite way counts as -1, not 1. NaN fails
// both comparisons.
bool passesInlierTest(const InlierCriteria& criteria, double distance, double cosine)
{
    return distance < criteria.maxDistance && cosine > criteria.minNormalCosine;
}

// Between TooN vectors * is the dot product and ^ the cross product; the normal must have unit
// length for the first value to be a distance.
bool planeInlier(const InlierCriteria& criteria, const Vector3d& origin, const Vector3d& normal,
                 const PrimitiveSample& sample)
{
    return passesInlierTest(criteria, std::abs((sample.point - origin) * normal), normal * sample.normal);
}

bool cylinderInlier(const InlierCriteria& criteria, const CylinderParameters& cylinder, const PrimitiveSample& sample)
{
    const SurfaceOffset surface = cylinderSurfaceOffset(cylinder, sample.point);
    return passesInlierTest(criteria, std::abs(surface.offset), surface.direction * sample.normal);
}

} // namespace

PlaneParameters estimateInitialPlane(const SampleList& samples)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const InlierCriteria& criteria = parameters.estimateCriteria;
    const std::size_t n = samples.size();
    PlaneParameters best;
    if (n < 3)
        return best;
    ConsensusStop stop(3, parameters.successProbability);
    double bestSupport = 0;
    for (std::uint64_t k = 1; k <= parameters.maxIterations; ++k) {
        const std::size_t i0 = drawIndex(k, 3, 0, n);
        const std::size_t i1 = drawIndex(k, 3, 1, n);
        const std::size_t i2 = drawIndex(k, 3, 2, n);
        const Vector3f p0 = narrowed(samples[i0].point);
        const Vector3f cross = (p0 - narrowed(samples[i1].point)) ^ (p0 - narrowed(samples[i2].point));
        const auto length = static_cast<float>(std::sqrt(static_cast<double>(cross[0]) * cross[0] +
                                                         static_cast<double>(cross[1]) * cross[1] +
                                                         static_cast<double>(cross[2]) * cross[2]));
        // A short cross product means nearly collinear or very close points, or a repeated index,
        // and gives no usable normal. The rejected draw still counts for the stopping rule.
        if (length < parameters.minCrossProductNorm) {
            stop.otherIteration();
            if (stop.doneAfterRejection())
                break;
            continue;
        }
        Vector3d normal = widened(cross) / static_cast<double>(length);
        // Orient like the first sample: the side the surface was seen from.
        if (normal * samples[i0].normal < 0)
            normal = -normal;
        const Vector3d origin = widened(p0);
        // The three points define the plane, so this mainly checks that their own normals agree
        // with it, before the longer pass over the list.
        if (!planeInlier(criteria, origin, normal, samples[i0]) || !planeInlier(criteria, origin, normal, samples[i1]) ||
            !planeInlier(criteria, origin, normal, samples[i2])) {
            stop.otherIteration();
            if (stop.doneAfterRejection())
                break;
            continue;
        }
        // The weighted support ranks the hypotheses, while the plain count gives the inlier ratio
        // for the stopping rule.
        std::uint64_t count = 0;
        double support = 0;
        for (const PrimitiveSample& sample : samples)
            if (planeInlier(criteria, origin, normal, sample)) {
                ++count;
                support += sample.weight;
            }
        if (support > bestSupport) {
            bestSupport = support;
            best.valid = true;
            best.support = support;
            best.point = origin;
            best.normal = normal;
            stop.betterHypothesis(static_cast<float>(count) / static_cast<float>(n), k);
        } else {
            stop.otherIteration();
        }
        if (stop.doneAfterScoring())
            break;
    }
    return best;
}

CylinderParameters cylinderFromSamplePair(const SampleList& samples, std::size_t first, std::size_t second)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    CylinderParameters cylinder;
    const Vector3f nA = narrowed(samples[first].normal);
    const Vector3f nB = narrowed(samples[second].normal);
    // The lines along nearly parallel normals meet far away or nowhere, which makes the radius
    // unreliable.
    if (nA * nB > static_cast<float>(parameters.maxPairNormalCosine))
        return cylinder;
    const Vector3f across = nA ^ nB;
    const float h = std::sqrt(across * across);
    // Opposite normals (two faces of a thin wall) have no crossing axis.
    if (!(h > 0))
        return cylinder;
    const Vector3f axis = across / h;
    Vector3f d = narrowed(samples[second].point) - narrowed(samples[first].point);
    // Drops the part of d along the axis, leaving the offset within the cross-section.
    d -= axis * (d * axis);
    // Signed distance from A along its normal to where the two normal lines
    // meet in the plane across the axis.
    const float t = ((d ^ nB) * axis) / h;
    // For A = (2, 0, 0) and B = (0, 2, 0) with normals (1, 0, 0) and (0, 1, 0), d is (-2, 2, 0), h
    // is 1 and t is -2: radius 2, axis through the origin. With both normals reversed t is 2, and
    // inward becomes true.
    cylinder.radius = std::abs(t);
    // The radius is already set on this return but valid is not, so callers must test valid first.
    if (cylinder.radius < parameters.minCylinderRadius)
        return cylinder;
    cylinder.axisPoint = samples[first].point + static_cast<double>(t) * samples[first].normal;
    cylinder.axisDirection = widened(axis);
    cylinder.valid = true;
    cylinder.inward = t > 0;
    return cylinder;
}

CylinderParameters estimateInitialCylinder(const SampleList& samples, const TooN::Vector<3, double>& picked)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const InlierCriteria& criteria = parameters.estimateCriteria;
    const std::size_t n = samples.size();
    CylinderParameters best;
    if (n < 2)
        return best;
    // Moderate radii and surfaces passing near the picked point win.
    const LinearRamp radiusRamp(parameters.radiusRampEnd, parameters.largeRadiusWeight, parameters.radiusRampStart, 1);
    const LinearRamp seedRamp(parameters.seedOffsetRampEnd, parameters.seedOffsetMinWeight,
                              parameters.seedOffsetRampStart, 1);
    ConsensusStop stop(2, parameters.successProbability);
    for (std::uint64_t k = 1; k <= parameters.maxIterations; ++k) {
        const std::size_t iA = drawIndex(k, 2, 0, n);
        const std::size_t iB = drawIndex(k, 2, 1, n);
        const CylinderParameters hypothesis = cylinderFromSamplePair(samples, iA, iB);
        if (!hypothesis.valid || !cylinderInlier(criteria, hypothesis, samples[iA]) ||
            !cylinderInlier(criteria, hypothesis, samples[iB])) {
            stop.otherIteration();
            if (stop.doneAfterRejection())
                break;
            continue;
        }
        // Samples count by degree here: weights 1, 1, 0.5 and 0 add up to 2.5 of 4, a ratio of
        // 0.625 and a miss factor of 1 - 0.625 * 0.625, about 0.61.
        double softCount = 0;
        double support = 0;
        for (const PrimitiveSample& sample : samples) {
            const SurfaceOffset surface = cylinderSurfaceOffset(hypothesis, sample.point);
            const double u = criteria.distanceWeight(std::abs(surface.offset)) *
                             criteria.normalWeight(surface.direction * sample.normal);
            if (u > 0) {
                softCount += u;
                support += u * sample.weight;
            }
        }
        const Vector3f v = narrowed(picked - hypothesis.axisPoint);
        const Vector3f a = narrowed(hypothesis.axisDirection);
        // The length of what is left across the axis is the picked point's distance from it. For a
        // distance of 7 and a radius of 5, the seed ramp gets 2.
        const Vector3f offAxis = v - a * (v * a);
        const float pickedRadius = std::sqrt(offAxis * offAxis);
        support *= radiusRamp(hypothesis.radius);
        const double score = seedRamp(std::abs(pickedRadius - hypothesis.radius)) * support;
        if (score > best.support) {
            best = hypothesis;
            // Must follow the copy, which overwrites it. The field holds the score after both
            // ramps, the value that later hypotheses have to beat.
            best.support = score;
            stop.betterHypothesis(static_cast<float>(softCount / static_cast<double>(n)), k);
        } else {
            stop.otherIteration();
        }
        if (stop.doneAfterScoring())
            break;
    }
    return best;
}

} // namespace PrimitiveDetection
