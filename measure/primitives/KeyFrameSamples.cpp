/*
 * Turns the depth pixels near a picked point into oriented world-space samples for plane and
 * cylinder fitting. Each key frame that may see the pick adds its pixels to eight shared lists,
 * one per octant around the pick. Once all key frames are in, each list is thinned over a voxel
 * grid and handed on to the weighted inner and outer lists. Thinning has to wait until then,
 * because a voxel may hold samples of several key frames and keeps just one of them.
 */
#include "measure/primitives/KeyFrameSamples.h"

#include <array>
#include <cmath>

#include <TooN/sim3.h>

#include "measure/primitives/KeyFrameLevel.h"
#include "scene/Quince.h"

namespace PrimitiveDetection {

namespace {

// A sample while gathering: its weight field holds the squared distance
// (single precision, camera frame) from the picked point.
using OctantLists = std::array<SampleList, 8>;

// Each axis sets one bit: a point above the pick in x and z but not in y lands in octant 1 + 4 =
// 5. A coordinate equal to the pick's counts as below, and thinIntoLists reads the same bits to
// place each octant's grid.
int octantOf(const TooN::Vector<3, double>& p, const TooN::Vector<3, double>& picked)
{
    return (p[0] > picked[0] ? 1 : 0) + (p[1] > picked[1] ? 2 : 0) + (p[2] > picked[2] ? 4 : 0);
}

void gatherFromKeyFrame(Quince& keyFrame, const TooN::Vector<3, double>& picked,
                        const PrimitiveDetectionParameters& parameters, const FacingFilter& filter,
                        OctantLists& octants)
{
    const float outerRadius = static_cast<float>(sampleRadius(parameters.outerSamples));
    const TooN::SIM3<double>& worldToCamera = keyFrame.mPose;
    const TooN::SIM3<double> cameraToWorld = worldToCamera.inverse();
    const TooN::Matrix<3, 3, double> normalToWorld = cameraToWorld.get_rotation().get_matrix();
    const TooN::Vector<3, double> pickedInCamera = worldToCamera * picked;
    const TooN::Vector<3, float> sc =
        TooN::makeVector<float>(static_cast<float>(pickedInCamera[0]), static_cast<float>(pickedInCamera[1]),
                                static_cast<float>(pickedInCamera[2]));

    const KeyFrameLevel images(keyFrame, parameters.pyramidLevel);
    for (int y = 0; y < images.depth.size().y; ++y) {
        for (int x = 0; x < images.depth.size().x; ++x) {
            const CVD::ImageRef pixel(x, y);
            const unsigned short d = images.depth[pixel];
            if (d < parameters.minDepth)
                continue;
            const TooN::Vector<3, float> pc = images.cameraPoint(pixel, d);
            const TooN::Vector<3, float> offset = pc - sc;
            const float e = offset * offset;
            if (e > outerRadius * outerRadius)
                continue;
            const TooN::Vector<3, float> n = images.measuredNormal(pixel);
            const float lengthSquared = n * n;
            if (lengthSquared < kMinNormalLengthSquared)
                continue;
            // Only the rotation is applied, so a scaled pose does not change the normal's length,
            // and dividing by the root gives the facing filter a unit vector.
            const TooN::Vector<3, double> normal =
                normalToWorld * TooN::makeVector<double>(n[0], n[1], n[2]) / std::sqrt(static_cast<double>(lengthSquared));
            if (filter.drops(normal))
                continue;
            const TooN::Vector<3, double> p = cameraToWorld * TooN::makeVector<double>(pc[0], pc[1], pc[2]);
            octants[octantOf(p, picked)].push_back({p, normal, e});
        }
    }
}

// Keeps one randomly chosen sample per voxel of each octant: each octant's
// grid starts at the picked point on the axes where the octant lies above it
// and at the pick minus the outer radius elsewhere.
void thinIntoLists(OctantLists& octants, const TooN::Vector<3, double>& picked,
                   const PrimitiveDetectionParameters& parameters, bool wantInner, SampleList& inner,
                   SampleList& outer)
{
    const double outerRadius = sampleRadius(parameters.outerSamples);
    const double voxel = parameters.outerSamples.voxelSize;
    // The extra cell takes points at the far edge: with radius 50 and voxel 5, offsets run from 0
    // to 50, and offset 50 needs cell 10, hence 11 cells per axis.
    const auto cellsPerAxis = static_cast<std::int64_t>(std::floor(outerRadius / voxel)) + 1;
    std::vector<bool> taken(static_cast<std::size_t>(cellsPerAxis * cellsPerAxis * cellsPerAxis));
    for (int o = 0; o < 8; ++o) {
        // One grid serves all octants in turn, so marks left by the previous octant must go first.
        std::fill(taken.begin(), taken.end(), false);
        // The first sample to reach a voxel keeps it, so this shuffle is what makes the choice
        // random instead of favouring the first key frame and the top image rows.
        shuffleSamples(octants[o]);
        TooN::Vector<3, double> origin;
        for (int axis = 0; axis < 3; ++axis)
            origin[axis] = (o >> axis) & 1 ? picked[axis] : picked[axis] - outerRadius;
        for (const PrimitiveSample& sample : octants[o]) {
            std::int64_t index = 0;
            bool inside = true;
            for (int axis = 2; axis >= 0; --axis) {
                const auto c = static_cast<std::int64_t>((sample.point[axis] - origin[axis]) / voxel);
                // A scaled key-frame pose can put a point just past the
                // radius in world units; it has no voxel.
                inside = inside && c >= 0 && c < cellsPerAxis;
                // Running from z down to x makes x the fastest index: with 11 cells per axis, cell
                // (2, 3, 4) becomes (4 * 11 + 3) * 11 + 2 = 519.
                index = index * cellsPerAxis + c;
            }
            if (!inside || taken[static_cast<std::size_t>(index)])
                continue;
            taken[static_cast<std::size_t>(index)] = true;
            appendWeightedSample(sample.point, sample.normal, sample.weight, parameters, wantInner, inner, outer);
        }
    }
}

} // namespace

void gatherKeyFrameSamples(const TooN::Vector<3, double>& picked, const PrimitiveDetectionParameters& parameters,
                           const std::vector<Quince*>& keyFrames, const FacingFilter& filter, bool wantInner,
                           SampleList& inner, SampleList& outer)
{
    if (wantInner)
        inner.clear();
    outer.clear();
    OctantLists octants;
    for (SampleList& octant : octants)
        octant.reserve(25000);
    checkSampleRadii(parameters, wantInner);

    const double outerRadius = sampleRadius(parameters.outerSamples);
    TooN::SIM3<double> cubeToWorld;
    cubeToWorld.get_translation() = picked - TooN::makeVector(1.0, 1.0, 1.0) * (outerRadius / 2);
    const auto edge = static_cast<float>(outerRadius);
    for (Quince* keyFrame : keyFrames) {
        if (!keyFrame->frustumIntersectsBox(cubeToWorld, edge, edge, edge))
            continue;
        gatherFromKeyFrame(*keyFrame, picked, parameters, filter, octants);
    }
    thinIntoLists(octants, picked, parameters, wantInner, inner, outer);
    // Thinning appends octant after octant. Without another shuffle the estimators, whose first
    // draws take samples in order, would start with points from one side of the pick.
    if (wantInner)
        shuffleSamples(inner);
    shuffleSamples(outer);
}

} // namespace PrimitiveDetection
