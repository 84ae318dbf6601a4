// Frame analysis and relocalisation on the synthetic room at 640 x 480:
// preprocessDepthFrame of one frame (the engine's level-2 input, with and
// without a 2-worker pool) and one relocalize over a full ring of 25 stored
// frames. Yardstick: a plain copy of one 640 x 480 depth frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/DepthPreprocessing.h"
#include "tracking/reloc/Relocalizer.h"

namespace {

// The 640 x 480 frames are level 1 of a 1280 x 960 camera model, as the frame
// preparation builds them; the relocalisation level is then 40 x 30.
struct Frame {
    PyramidResources record;
    SimpleImagePyramid<unsigned short> grey;
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    CVD::Image<unsigned short> depth;
    TooN::SIM3<double> pose;
};

// Renders the even frames 0 to 50 once and keeps them ready for the benchmarks. Entries 0 to 24
// fill the relocaliser's ring and entry 25, which is frame 50, is the query; entry 0 also serves
// the copy and the preprocessing.
struct Room {
    Room()
    {
        synthetic::SyntheticSequenceOptions options;
        // The highest frame asked for below is 2 * 25 = 50, so 60 frames cover the loop.
        options.frames = 60;
        options.threads = 2;
        synthetic::SyntheticRenderer renderer(options);
        // The principal point is the centre of the pixel grid: (1280 - 1) / 2 = 639.5 and (960 -
        // 1) / 2 = 479.5.
        camera = std::make_shared<LinearCamera>(CVD::ImageRef(1280, 960),
                                                std::vector<float>{1050.0f, 1050.0f, 639.5f, 479.5f});
        helper = std::make_shared<LinearCameraHelper>(camera);
        sensor.reset(createSensorProperties(kSensorRealsenseD435).release());
        ThreadPool pool(2);
        for (int i = 0; i < 26; ++i) {
            auto f = std::make_unique<Frame>();
            f->colour = renderer.colourFrame(2 * i);
            f->depth = renderer.depthFrame(2 * i);
            CVD::buildGreyPyramidFromColour(f->record, f->colour, 1, &allocator, false, false, false);
            CVD::rebuildDepthPyramid(f->record, f->depth, 1, &allocator, nullptr, false, false, 2, &pool);
            f->grey.allocate(CVD::ImageRef(1280, 960), 1);
            for (int l = 1; l <= f->grey.lastLevel(); ++l) {
                CVD::SubImage<unsigned short>& to = f->grey.getImageAtLevel(l);
                // The copy below takes its length from the target, so a source level of another
                // size could be read past its end. Such a level is skipped and gets no grey values
                // here.
                if (f->record.greyLevels[l].size() != to.size())
                    continue;
                std::copy_n(f->record.greyLevels[l].data(), to.size().x * to.size().y, to.data());
            }
            // The path gives camera to world, while the stored pose is the inverse, world to
            // camera.
            const TooN::SE3<double> inverse = renderer.path().cameraToWorld(renderer.frameTime(2 * i)).inverse();
            f->pose.get_rotation() = inverse.get_rotation();
            // Only the translation changes with the unit: 0.5 on the renderer's path becomes 500
            // here, and the rotation stays as it is.
            f->pose.get_translation() = inverse.get_translation() * 1000.0;
            frames.push_back(std::move(f));
        }
    }

    // Members are destroyed in reverse order, so the frames, whose pyramids were built with this
    // allocator, go before it does.
    PerThreadStackBufferAllocator allocator;
    std::shared_ptr<LinearCamera> camera;
    std::shared_ptr<BasicCameraHelper> helper;
    std::shared_ptr<SensorProperties> sensor;
    std::vector<std::unique_ptr<Frame>> frames;
};

Room& room()
{
    // Built by the first benchmark that asks for it. The benchmarks call room() ahead of their
    // timed loops, so the rendering is not measured.
    static Room instance;
    return instance;
}

void BM_CopyDepthFrame(benchmark::State& state)
{
    const CVD::Image<unsigned short>& depth = room().frames[0]->depth;
    CVD::Image<unsigned short> copy(depth.size());
    for (auto _ : state) {
        // 640 x 480 is 307,200 values of two bytes, so one run moves 614,400 bytes.
        std::copy_n(depth.data(), depth.size().x * depth.size().y, copy.data());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyDepthFrame)->Unit(benchmark::kMillisecond);

// Argument: 0 no pool, 2 a pool of 2 with 2 bands.
void BM_PreprocessDepthFrame(benchmark::State& state)
{
    Room& r = room();
    const Frame& f = *r.frames[0];
    const int workers = static_cast<int>(state.range(0));
    // With argument 0 the pool stays null, and the max() in the call below still asks for one band
    // instead of none.
    std::unique_ptr<ThreadPool> pool = workers > 0 ? std::make_unique<ThreadPool>(workers) : nullptr;
    SimpleImagePyramid<unsigned short> pyramid;
    FrameDepthStats stats;
    const unsigned char notEqualised = 0;
    for (auto _ : state) {
        // The inputs are level 2 of the frame, 320 x 240, since the 640 x 480 image is level 1.
        preprocessDepthFrame(f.record.greyLevels[2], f.record.depthLevels[2], f.record.invalidFraction[2], 2000.0f,
                             DepthPreprocessingParams(), *r.helper, 2, 6, pool.get(),
                             static_cast<std::uint8_t>(std::max(workers, 1)), &r.allocator, stats, r.sensor.get(),
                             nullptr, -1, &notEqualised, &pyramid);
        benchmark::DoNotOptimize(stats.score);
    }
}
BENCHMARK(BM_PreprocessDepthFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// One search over a full ring of 25 frames (even frames 0 .. 48) for frame 50.
void BM_RelocalizeFullRing(benchmark::State& state)
{
    Room& r = room();
    // Stored frames and query must use the same level, so it is worked out once from the camera
    // size.
    const int level = Relocalizer::levelForRelocalisation(r.camera->size);
    Relocalizer reloc(25);
    for (int i = 0; i < 25; ++i) {
        const Frame& f = *r.frames[static_cast<std::size_t>(i)];
        FrameDepthStats stats;
        // Fixed statistics stand for measured ones and are the same for the stored frames and the
        // query, so they do not favour any of the frames.
        stats.score = 3000.0f;
        stats.meanIntensity = 128.0f;
        storeRelocFrame(reloc.currentFrame(), f.colour, f.grey, f.record.depthLevels, -1, level, r.helper, r.sensor,
                        f.pose, stats, &r.allocator, -1.0f, 1, nullptr);
        // The store writes into the current slot, so the ring moves on only afterwards. After 25
        // rounds each slot has been filled once.
        reloc.advance();
    }
    // Two cores: two fusion threads split the scoring, the alignment rounds
    // use two parts.
    GSGlobals::instance().mNumWorkerThreads = 2;
    ThreadPool pool(2);
    // Frame 50 is not in the ring; its nearest stored neighbour in time is frame 48.
    const Frame& query = *r.frames[25];
    FrameDepthStats stats;
    stats.score = 3000.0f;
    stats.meanIntensity = 128.0f;
    int found = -1;
    for (auto _ : state) {
        // A new result for each run, so that no search starts from what the last one left.
        RelocalizationResult result;
        found = reloc.relocalize(query.grey, query.record.depthLevels, query.depth, 65535, level, r.helper.get(),
                                 r.sensor.get(), stats, -1, query.record.invalidFraction.data(), &r.allocator,
                                 result, &pool, nullptr);
        benchmark::DoNotOptimize(result.code);
    }
    // Reports what the last search returned, so a change in the outcome shows up beside the time.
    state.counters["found"] = found;
}
BENCHMARK(BM_RelocalizeFullRing)->Unit(benchmark::kMillisecond);

} // namespace
