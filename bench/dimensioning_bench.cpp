// Box dimensioning and fill volume at scan size: the floor pick and the box
// selection over 60 key frames of the table-top scene at 640 x 480, and a
// fill-volume height change over a 1920 x 1080 view beside one plain pass
// summing the same rectangle, the yardstick of the change's overhead.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "measure/dimensioning/BoxDimensioning.h"
#include "measure/fillvolume/FillVolumeMeasurement.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

struct TableTop {
    Scene scene;
    CameraHelperCache helpers;
    std::vector<TooN::Vector<3, float>> patch;

    TableTop()
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 60;
        options.frameStep = 5;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options, CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f),
                                         synthetic::SceneKind::TableTop);
        const std::shared_ptr<BasicCameraHelper> helper = scene.mQuinces.front()->mSourceCameraHelper;
        helpers.cameras.push_back(helper->camera);
        helpers.helpers.push_back(helper);
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                patch.push_back(TooN::makeVector(450.0f + 10.0f * i, -300.0f + 10.0f * j, 720.0f));
    }

    int pick(DimensioningEngine& engine)
    {
        return dimensioning::pickFloorPlane(engine, patch, scene.mQuinces, helpers,
                                            TooN::makeVector(450.0f, -300.0f, 720.0f));
    }
};

TableTop& tableTop()
{
    static TableTop fixture;
    return fixture;
}

const std::array<dimensioning::SelectionPlane, 4> kAroundTheBox = {
    TooN::makeVector(1.0f, 0.0f, 0.0f, 340.0f), TooN::makeVector(-1.0f, 0.0f, 0.0f, -10.0f),
    TooN::makeVector(0.0f, 1.0f, 0.0f, 240.0f), TooN::makeVector(0.0f, -1.0f, 0.0f, 90.0f)};

void BM_PickFloorPlane(benchmark::State& state)
{
    TableTop& fixture = tableTop();
    DimensioningEngine engine;
    engine.setParameters(25.0f, 0.85f, true, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.pick(engine));
}
BENCHMARK(BM_PickFloorPlane)->Unit(benchmark::kMillisecond);

void BM_PlaneFrustumSelection(benchmark::State& state)
{
    TableTop& fixture = tableTop();
    DimensioningEngine engine;
    engine.setParameters(25.0f, 0.85f, true, 3);
    fixture.pick(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(dimensioning::planeFrustumSelection(engine, kAroundTheBox));
}
BENCHMARK(BM_PlaneFrustumSelection)->Unit(benchmark::kMillisecond);

// An orthographic 1920 x 1080 view (1 mm pixels) of a floor at 1000 mm, the
// outline covering all but a 10-pixel margin.
struct WideView {
    FillVolume volume;

    WideView()
    {
        const CVD::ImageRef size(1920, 1080);
        const CVD::Image<unsigned short> depth(size, 1000);
        const fillvolume::ViewBounds bounds = {-960.0, 960.0, -540.0, 540.0, 0.0, 5000.0};
        const std::vector<FillVolume::Point> outline = {
            {-950, -530, 990}, {950, -530, 990}, {950, 530, 990}, {-950, 530, 990}};
        fillvolume::findPlaneAndTriangulate(volume, outline, TooN::SE3<double>(), bounds, size, depth);
    }
};

void BM_FillVolumeChangeHeight(benchmark::State& state)
{
    WideView view;
    float height = 0.0f;
    for (auto _ : state) {
        fillvolume::changeHeight(view.volume, height);
        height = height > 50.0f ? 0.0f : height + 1.0f;
        benchmark::DoNotOptimize(view.volume.volumeMm3);
    }
}
BENCHMARK(BM_FillVolumeChangeHeight)->Unit(benchmark::kMillisecond);

void BM_PlainRectangleSum(benchmark::State& state)
{
    WideView view;
    const CVD::Image<unsigned short>& depth = view.volume.depthRegion;
    const CVD::Image<unsigned char>& mask = view.volume.mask;
    for (auto _ : state) {
        double sum = 0.0;
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                const CVD::ImageRef at(x, y);
                if (mask[at] != 0)
                    sum += depth[at];
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainRectangleSum)->Unit(benchmark::kMillisecond);

} // namespace
