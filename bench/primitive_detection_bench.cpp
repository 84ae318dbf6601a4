// Plane and cylinder detection on a scan of 60 key frames of 640 x 480 (the
// builder's room): preparing the detector, a plane picked on a wall, a
// cylinder picked on the pillar, and the per-key-frame plane search over all
// key frames. Targets on two cores: a wall under 0.5 s, the pillar under
// 1.5 s, the search over all key frames under 0.5 s.
// Run pinned: taskset -c 0,1 build/bench/primitive_detection_bench, or with
// Open3D's plane segmentation on the wall's samples beside it:
// bench/run_primitive_detection_bench.sh

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/globals/GSGlobals.h"
#include "imaging/pyramids/PyramidResources.h"
#include "measure/primitives/InitialEstimates.h"
#include "measure/primitives/KeyFrameSamples.h"
#include "measure/primitives/PrimitiveRefit.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/TarnOperator.h"

namespace {

using PrimitiveDetection::PrimitiveDetector;

// The far wall, x = 2.5 m, seen from the room's middle.
const TooN::Vector<3, double> kOnTheWall = TooN::makeVector(2500.0, -600.0, 1800.0);

// For the yardstick script: the points the wall detection samples around its
// pick, as little-endian float triples (mm), into the file the environment
// names.
PrimitiveDetection::SampleList wallSamples(const PrimitiveDetector& detector)
{
    PrimitiveDetection::SampleList inner, outer;
    PrimitiveDetection::gatherKeyFrameSamples(kOnTheWall, primitiveDetectionParameters, detector.keyFrames(),
                                              PrimitiveDetection::FacingFilter{}, false, inner, outer);
    return outer;
}

void writeWallSamples(const PrimitiveDetector& detector)
{
    const char* path = std::getenv("ORBEX_PRIMITIVE_POINTS");
    if (path == nullptr || *path == 0)
        return;
    const PrimitiveDetection::SampleList outer = wallSamples(detector);
    std::vector<float> xyz;
    for (const PrimitiveDetection::PrimitiveSample& sample : outer)
        for (int i = 0; i < 3; ++i)
            xyz.push_back(static_cast<float>(sample.point[i]));
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(xyz.data(), sizeof(float), xyz.size(), file) != xyz.size())
        std::fprintf(stderr, "Could not write the wall samples to %s\n", path);
    if (file != nullptr)
        std::fclose(file);
}

// One scan for the whole run: building and re-deriving 60 key frames takes
// longer than any of the measured operations.
struct RoomScan {
    RoomScan()
    {
        GSGlobals::instance().initialise();
        engine = std::make_unique<TarnOperator>();
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 60;
        // A path that also turns to the pillar.
        options.frameStep = 6;
        options.seed = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(engine->sceneModel(), options);
        PyramidResources work;
        for (Quince* keyFrame : engine->sceneModel().mQuinces)
            engine::rederiveKeyFrameImages(*keyFrame, work, false, 0.955f);
        detector.prepare(*engine, true, true);
        PrimitiveDetector::setDetectionTolerance(0.75f);
        writeWallSamples(detector);
    }
    std::unique_ptr<TarnOperator> engine;
    PrimitiveDetector detector;
};

RoomScan& scan()
{
    static RoomScan room;
    return room;
}

// Each detector releases the key frames' pyramids when it goes, so every
// round prepares from packed key frames, as after a scan.
void BM_Prepare(benchmark::State& state)
{
    RoomScan& room = scan();
    for (auto _ : state) {
        PrimitiveDetector detector;
        detector.prepare(*room.engine, true, true);
        benchmark::DoNotOptimize(detector.keyFrameNeighbours().data());
    }
    room.detector.prepare(*room.engine, true, true);
    PrimitiveDetector::setDetectionTolerance(0.75f);
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

void BM_DetectPlaneOnAWall(benchmark::State& state)
{
    RoomScan& room = scan();
    for (auto _ : state) {
        DetectedPlane plane;
        PrimitiveDetectionResult mesh;
        float size = 0;
        room.detector.detectPlane(plane, mesh, size, kOnTheWall, TooN::makeVector(1.0, 0.0, 0.0));
        if (!plane.valid)
            state.SkipWithError("no wall found");
    }
}
BENCHMARK(BM_DetectPlaneOnAWall)->Unit(benchmark::kMillisecond);

// The plane fit alone (initial estimate and refit) on the wall's samples,
// the part that compares with a plane segmentation of the same points.
void BM_FitPlaneToWallSamples(benchmark::State& state)
{
    RoomScan& room = scan();
    const PrimitiveDetection::SampleList samples = wallSamples(room.detector);
    for (auto _ : state) {
        PlaneParameters plane = PrimitiveDetection::estimateInitialPlane(samples);
        if (!plane.valid || !PrimitiveDetection::refitPrimitive(plane, samples))
            state.SkipWithError("no wall fitted");
        benchmark::DoNotOptimize(plane.normal);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_FitPlaneToWallSamples)->Unit(benchmark::kMillisecond);

void BM_DetectCylinderOnThePillar(benchmark::State& state)
{
    RoomScan& room = scan();
    const TooN::Vector<3, double> picked = TooN::makeVector(-63.0, 1364.0, 1300.0);
    for (auto _ : state) {
        DetectedCylinder cylinder;
        PrimitiveDetectionResult mesh;
        float size = 0;
        room.detector.detectCylinder(cylinder, mesh, size, picked);
        if (!cylinder.valid)
            state.SkipWithError("no pillar found");
    }
}
BENCHMARK(BM_DetectCylinderOnThePillar)->Unit(benchmark::kMillisecond);

void BM_PlanesOfAllKeyFrames(benchmark::State& state)
{
    RoomScan& room = scan();
    const int count = static_cast<int>(room.detector.keyFrames().size());
    for (auto _ : state) {
        std::vector<PlaneParameters> planes;
        for (int k = 0; k < count; ++k)
            room.detector.detectPlanesInKeyFrame(planes, k);
        benchmark::DoNotOptimize(planes.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlanesOfAllKeyFrames)->Unit(benchmark::kMillisecond);

} // namespace
