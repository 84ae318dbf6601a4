// Choosing the key frames a tracked frame is aligned against, once per frame:
// 100 key frames of a 640 x 480 camera along a walk, 2 workers. Yardstick in
// the same run: copying one 640 x 480 depth frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/globals/GSGlobals.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

// The camera, its helper and the sensor description are shared by all 100 key frames. Members are
// initialised in declaration order and helper is built from camera, so camera has to stay above
// it.
struct WalkScene {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    Scene scene;

    // Places the camera in world coordinates, then returns the inverse, a world-to-camera pose.
    // For i = 50 the camera stands at x = 3000 mm, turned by 0.5 rad. Key frames and tracked
    // frames both get their pose here, so they follow one convention.
    static TooN::SIM3<double> poseAt(int i)
    {
        // Along x, 60 mm apart, turning slowly about the vertical.
        TooN::SIM3<double> cameraToWorld(TooN::SO3<double>(TooN::makeVector(0.0, 0.01 * i, 0.0)),
                                         TooN::makeVector(60.0 * i, 0.0, 0.0), 1.0);
        return cameraToWorld.inverse();
    }

    WalkScene()
    {
        for (int i = 0; i < 100; ++i) {
            auto* q = new Quince(poseAt(i));
            q->mCamera = camera;
            q->mSourceCamera = camera;
            q->mSourceCameraHelper = helper;
            q->mSensorProperties = sensor;
            q->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(320, 240), 1500);
            q->mLevelBuilt[q->coarseLevel()] = true;
            // Links neighbours into a chain: the earlier key frame lists q, and q records the
            // earlier one in its set. This has to come before the push_back below, because back()
            // would then be q itself.
            if (i > 0) {
                scene.mQuinces.back()->mNeighbours.emplace_back(q, 1.0f);
                q->mNeighbourSet.insert(scene.mQuinces.back());
            }
            scene.mQuinces.push_back(q);
        }
    }
};

void BM_SelectTrackingQuinces(benchmark::State& state)
{
    GSGlobals::instance().mNumWorkerThreads = 2;
    WalkScene walk;
    ThreadPool pool(2);
    ThreadSafeBufferAllocator allocator;
    // The argument is the image width at 4:3, so 40 gives 40 x 30 and 80 gives 80 x 60.
    const CVD::ImageRef depthSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 3 / 4);
    CVD::Image<unsigned short> depth(depthSize, 1500);
    std::vector<Quince*> selected;
    Quince* reference = walk.scene.mQuinces[50];
    // The remainder runs through poses 40 to 59, x = 2400 to 3540 mm, then starts again at 40, so
    // key frame 50, the reference, lies inside the stretch.
    int frame = 0;
    for (auto _ : state) {
        // The camera walks up and down the middle of the scene.
        const TooN::SIM3<double> pose = WalkScene::poseAt(40 + (frame++ % 20));
        int hops = 0;
        bool secondUsable = false;
        benchmark::DoNotOptimize(walk.scene.selectTrackingQuinces(pose, *walk.helper, depth, *walk.sensor, reference,
                                                                  nullptr, selected, allocator, &pool, 2, &hops,
                                                                  &secondUsable));
    }
    GSGlobals::instance().mNumWorkerThreads = 1;
}
BENCHMARK(BM_SelectTrackingQuinces)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_YardstickCopyDepthFrame(benchmark::State& state)
{
    std::vector<unsigned short> from(640 * 480, 1500);
    std::vector<unsigned short> to(640 * 480);
    for (auto _ : state) {
        // Copies 640 * 480 * 2 = 614,400 bytes per iteration.
        std::memcpy(to.data(), from.data(), from.size() * sizeof(unsigned short));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_YardstickCopyDepthFrame)->Unit(benchmark::kMillisecond);

} // namespace
