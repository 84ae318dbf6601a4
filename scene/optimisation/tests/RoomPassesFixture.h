/*
 * Builds a scene with a known depth error and runs the point refinement on it, so that a caller
 * can compare the refined depth with the saved one. The constructor prepares the images of the key
 * frames, saves the unspoilt depth and then raises a patch of it. After that, useNormalTest may be
 * called to switch the normal test on, and depthPasses runs three work items in turn and adds
 * their correction to the depth. The work items hold pointers to the fixture's settings, matrices,
 * solver and pool, so the fixture must outlive them.
 */
#pragma once

// Five key frames of the noise-free synthetic room at their true poses, made
// ready for the point passes; key frame 2 carries a 10 mm bump and is refined
// against the four others. Shared by the pass tests and the benchmark.

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/optimisation/PoSmoothingSolver.h"
#include "scene/optimisation/PointOptimisationSteps.h"
#include "scene/optimisation/QuincePointOptFunctional.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "scene/MestimatorSettings.h"

namespace point_pass_fixture {

using CVD::Image;
using CVD::ImageRef;
using namespace scene_optimisation;

inline constexpr ImageRef kBumpOrigin(140, 100);
inline constexpr int kBumpSize = 40;
inline constexpr unsigned short kBump = 10;

// Half-open on both axes: with origin (140, 100) and size 40, x runs from 140 to 179 and y from
// 100 to 139.
inline bool inBump(ImageRef p)
{
    return p.x >= kBumpOrigin.x && p.x < kBumpOrigin.x + kBumpSize && p.y >= kBumpOrigin.y &&
           p.y < kBumpOrigin.y + kBumpSize;
}

// The images are sized from the depth image, so that must be filled first. The colour image is
// read at the same coordinates and must cover at least that size.
inline void preparePostProcessing(Quince& q, int index)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthCorrection = Image<float>(size, 0.0f);
    images.invalidDepthMask = Image<unsigned char>(size, 0);
    images.colourCorrection = Image<TooN::Vector<3, short>>(size, TooN::makeVector<short>(0, 0, 0));
    images.colourLevellingWeight = Image<unsigned char>(size, 255);
    images.luminance = Image<unsigned short>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::Rgb<unsigned char> c = q.mColor[ImageRef(x, y)];
            // The sum is formed in int, so three bytes cannot overflow; the division truncates,
            // e.g. (10 + 20 + 25) / 3 gives 18.
            images.luminance[ImageRef(x, y)] = static_cast<unsigned short>((c.red + c.green + c.blue) / 3);
        }
    scene_optimisation::markPostProcessingDepthEdges(q);
    QuinceOptimizationState& state = q.optimizationState();
    state.optimisationIndex = index;
    state.fixed = q.mFixed;
}

// Five key frames of the noise-free room (320 x 240 at level 1), all at
// their true poses; key frame 2 is refined against the four others.
struct RoomPasses {
    Scene scene;
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool{2};
    // Declared before the configuration, which keeps its address.
    MestimatorSettings settings;
    AlignmentConfiguration configuration{.mestimatorSettings = &settings};
    KeyFrameImageViews views;
    std::mutex mutex;
    QuincePointOptFunctional::BrightnessMatrix U;
    QuincePointOptFunctional::BrightnessVector P;
    std::unique_ptr<PoSmoothingSolver> solver;
    Image<unsigned short> truth;
    Quince* key = nullptr;

    RoomPasses() : U(5, 5), P(5)
    {
        installKeyFrameWarp();
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 5;
        options.frameStep = 4;
        options.cameraSize = ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options);
        // Runs before the bump is added, so the depth edges are marked on the unspoilt depth.
        for (int i = 0; i < 5; ++i)
            preparePostProcessing(*scene.mQuinces[static_cast<std::size_t>(i)], i);
        key = scene.mQuinces[2];
        truth = Image<unsigned short>(key->mDepth.size());
        for (int y = 0; y < truth.size().y; ++y)
            for (int x = 0; x < truth.size().x; ++x) {
                const ImageRef p(x, y);
                truth[p] = key->mDepth[p];
                // Pixels without depth stay 0; a depth of 1500 becomes 1510 while truth keeps
                // 1500.
                if (inBump(p) && truth[p] != 0)
                    key->mDepth[p] = static_cast<unsigned short>(truth[p] + kBump);
            }
        QuinceOptimizationState& state = key->optimizationState();
        for (int i : {0, 1, 3, 4}) {
            state.pointNeighbours.push_back(scene.mQuinces[static_cast<std::size_t>(i)]);
            key->addOptimisationEdge(scene.mQuinces[static_cast<std::size_t>(i)], 1.0f);
        }
        state.neighbourBoxes.clear();
        // Sized from the neighbour list, so this has to follow the loop that adds the edges.
        resizeNeighbourBoxes(state.neighbourBoxes, static_cast<unsigned>(state.neighbours.size()));
        U = TooN::Zeros;
        P = TooN::Zeros;
        solver = std::make_unique<PoSmoothingSolver>(key->mDepth.size());
        configuration.endLevel = 1;
        configuration.normalThreshold = -1.0f;
        configuration.depthWeighting = 1;
        configuration.depthWeightCap = 0;
        configuration.weightImageMode = 1;
    }

    // The driver's normal test: normals of level 1 for every key frame.
    void useNormalTest()
    {
        for (Quince* q : scene.mQuinces)
            q->computeNormalPyramid(q->mSourceCameraHelper, 1, true, allocator, nullptr);
        configuration.normalThreshold = 0.25f;
    }

    // Colour items get null for the brightness system and the smoothing solver. Only the third
    // depth pass (index 2) gathers brightness statistics. The limits are kept as a pointer, so the
    // array must live until the item has run.
    QuincePointOptFunctional item(int pass, bool colour, const int* limits)
    {
        QuincePointOptFunctional f;
        f.keyFrame = key;
        f.passIndex = pass;
        f.colourMode = colour;
        f.brightnessStatistics = !colour && pass == 2;
        f.iterationLimits = limits;
        f.configuration = &configuration;
        f.neighbourViews = &views;
        f.mutex = &mutex;
        f.brightnessMatrix = colour ? nullptr : &U;
        f.brightnessRightHandSide = colour ? nullptr : &P;
        f.smoothingSolver = colour ? nullptr : solver.get();
        f.parallel = true;
        f.pool = &pool;
        f.allocator = &allocator;
        return f;
    }

    void depthPasses()
    {
        static const int limits[3] = {8, 8, 0};
        const int thresholds[3] = {28, 18, 1};
        for (int pass = 0; pass < 3; ++pass) {
            // The item points at this shared configuration, so the values must be set before
            // run().
            configuration.classifyDepthThreshold = thresholds[pass];
            configuration.skipResidualAnalysis = pass == 2 ? 1 : 0;
            QuincePointOptFunctional f = item(pass, false, limits);
            f.run();

        }
        // What the driver does afterwards: the rounded corrections join the
        // depth; pixels without depth stay without.
        for (int y = 0; y < truth.size().y; ++y)
            for (int x = 0; x < truth.size().x; ++x) {
                const ImageRef p(x, y);
                unsigned short& d = key->mDepth[p];
                // With depth 1510 and correction -9.7 the sum 1500.3 rounds to 1500. The clamp at
                // 0 keeps a negative sum out of the unsigned conversion; such a pixel then counts
                // as having no depth.
                if (d != 0)
                    d = static_cast<unsigned short>(
                        std::max(0.0f, std::round(d + key->mPostProcessingImages.depthCorrection[p])));
            }
    }
};

} // namespace point_pass_fixture
