/*
 * Turns the mesh surface around a picked point into weighted samples for the refits, and plans the
 * prefix sizes over which those refits grow. Gathering walks the triangles in index order, skips
 * those that are unusable, averted or too far off, and spends the area of the rest on random
 * points, which pass through one append step into the inner and outer lists. Two generators are at
 * work: a private one places the points, the process-wide one shuffles the finished lists. The
 * shuffle comes last, because a prefix can stand for the whole list only once the order is random.
 */
#include "measure/primitives/PrimitiveSamples.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"

namespace PrimitiveDetection {

namespace {

// The minimal-standard generator that places mesh samples: restarted at 1337
// for every gathering, so one mesh always yields the same samples.
class MinimalStandardDraws {
public:
    double next()
    {
        // The modulus is prime and the seed no multiple of it, so the state never reaches 0 and a
        // draw lies strictly between 0 and 1. The product stays below 2^46, well within 64 bits.
        // First draw: 16807 * 1337 = 22470959, about 0.0105.
        mState = (16807 * mState) % kModulus;
        return static_cast<double>(mState) / static_cast<double>(kModulus);
    }

private:
    static constexpr std::uint64_t kModulus = 2147483647;
    std::uint64_t mState = 1337;
};

bool finiteCorner(const float* corner)
{
    return std::isfinite(corner[0]) && std::isfinite(corner[1]) && std::isfinite(corner[2]);
}

TooN::Vector<3, double> cornerAt(const float* corner)
{
    return TooN::makeVector<double>(corner[0], corner[1], corner[2]);
}

// The triangle's corners, or false for an index past the vertex list or a
// non-finite corner.
bool triangleCorners(const TriangleMesh& mesh, std::size_t first, TooN::Vector<3, double> (&corners)[3])
{
    // Rounds down, so an incomplete triple at the end of the list cannot be indexed.
    const std::size_t vertexCount = mesh.vertices.size() / 3;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t index = mesh.indices[first + k];
        if (index >= vertexCount)
            return false;
        const float* corner = &mesh.vertices[static_cast<std::size_t>(index) * 3];
        if (!finiteCorner(corner))
            return false;
        corners[k] = cornerAt(corner);
    }
    return true;
}

} // namespace

void checkSampleRadii(const PrimitiveDetectionParameters& parameters, bool wantInner)
{
    if (wantInner && sampleRadius(parameters.innerSamples) > sampleRadius(parameters.outerSamples))
        GS_RAISE_INTERNAL_ERROR("Inner sample radius exceeds the outer one", __LINE__);
}

void appendWeightedSample(const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& normal,
                          double squaredDistance, const PrimitiveDetectionParameters& parameters, bool wantInner,
                          SampleList& inner, SampleList& outer)
{
    const double innerRadius = sampleRadius(parameters.innerSamples);
    const double innerSigma = parameters.innerSamples.sigma;
    const double outerSigma = parameters.outerSamples.sigma;
    // Only the inner list is range-checked here; the caller must already have limited the distance
    // for the outer one. At a distance of one sigma the weight is exp(-0.5), about 0.61.
    if (wantInner && squaredDistance < innerRadius * innerRadius)
        inner.push_back({point, normal, std::exp(-squaredDistance / (2 * innerSigma * innerSigma))});
    outer.push_back({point, normal, std::exp(-squaredDistance / (2 * outerSigma * outerSigma))});
}

double sampleRadius(const SampleSetParameters& set)
{
    return static_cast<double>(set.radiusFactor * set.sigma);
}

void shuffleSamples(SampleList& samples)
{
    // Advances the shared generator, so the order also depends on earlier shuffles, even where the
    // sample positions repeat.
    std::shuffle(samples.begin(), samples.end(), primitiveDetectionRng);
}

void gatherMeshSamples(const TooN::Vector<3, double>& picked, const PrimitiveDetectionParameters& parameters,
                       const TriangleMesh& mesh, const FacingFilter& filter, bool wantInner, SampleList& inner,
                       SampleList& outer)
{
    if (wantInner)
        inner.clear();
    outer.clear();
    const double outerRadius = sampleRadius(parameters.outerSamples);
    checkSampleRadii(parameters, wantInner);

    MinimalStandardDraws draws;
    const double areaPerSample = parameters.meshSampleSpacing * parameters.meshSampleSpacing;
    double areaBudget = 0;
    for (std::size_t first = 0; first + 2 < mesh.indices.size(); first += 3) {
        TooN::Vector<3, double> corners[3];
        if (!triangleCorners(mesh, first, corners))
            continue;
        const TooN::Vector<3, double>& a = corners[0];
        const TooN::Vector<3, double> ab = corners[1] - a;
        const TooN::Vector<3, double> ac = corners[2] - a;
        const TooN::Vector<3, double> k = ab ^ (a - corners[2]);
        const double twiceArea = std::sqrt(k * k);
        // Slivers are left out before the division by twiceArea below, and add nothing to the area
        // budget.
        if (twiceArea / 2 < 0.1)
            continue;
        // k is the negated cross product of ab and ac, so the normal follows the counter-clockwise
        // winding.
        const TooN::Vector<3, double> normal = -k / twiceArea;
        if (filter.drops(normal))
            continue;
        // If the triangle's whole plane is farther from the pick than the outer radius, no point
        // on it can qualify.
        const double offPlane = (picked - a) * normal;
        if (offPlane * offPlane > outerRadius * outerRadius)
            continue;
        // Area left over carries into the next triangle, so samples fall
        // evenly over the accepted surface whatever its tessellation.
        areaBudget += twiceArea / 2;
        // With 100 area units per sample, two triangles of 60 give no sample, then one, and carry
        // 20 onwards.
        while (areaBudget >= areaPerSample) {
            double u1 = draws.next();
            double u2 = draws.next();
            // Folds the far half of the parallelogram back onto the triangle: (0.7, 0.6) becomes
            // (0.3, 0.4).
            if (u1 + u2 > 1) {
                u1 = 1 - u1;
                u2 = 1 - u2;
            }
            const TooN::Vector<3, double> q = a + u1 * ab + u2 * ac;
            const double squaredDistance = (q - picked) * (q - picked);
            if (squaredDistance <= outerRadius * outerRadius)
                appendWeightedSample(q, normal, squaredDistance, parameters, wantInner, inner, outer);
            // Charged even when the point fell outside the radius; otherwise the density near the
            // pick would rise.
            areaBudget -= areaPerSample;
        }
    }
    if (wantInner)
        shuffleSamples(inner);
    shuffleSamples(outer);
}

std::vector<std::uint64_t> makeSubsetSchedule(std::uint64_t n)
{
    const SampleSetParameters& set = primitiveDetectionParameters.outerSamples;
    const auto fraction = static_cast<std::uint64_t>(static_cast<float>(n) * set.subsetFraction);
    std::vector<std::uint64_t> schedule{std::max(fraction, set.minSubsetSize)};
    for (;;) {
        // The last entry is overwritten, not followed, by the final size. With a start of 50,
        // fourfold growth and a large maxSubsetSize, n = 1000 gives 50, 200, 1000. The test
        // against n comes first, so n wins when both limits lie below the grown size.
        const std::uint64_t grown = schedule.back() * set.subsetGrowth;
        if (n < grown) {
            schedule.back() = n;
            return schedule;
        }
        if (set.maxSubsetSize < grown) {
            schedule.back() = set.maxSubsetSize;
            return schedule;
        }
        schedule.push_back(grown);
    }
}

} // namespace PrimitiveDetection
