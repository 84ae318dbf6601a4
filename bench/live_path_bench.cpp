// The live path of a scan at 640 x 480 as the capture view runs it, on the GL
// context's renderer (llvmpipe under Xvfb): the playback camera, unpaced,
// plays a synthetic 640 x 480 sequence made at set-up; its frames go through
// the RealSense post-grab processing; the capture renderer's render step runs
// the commands, grabs the frame, runs the engine's frame step with the live
// GPU fusion and draws the overlay into the view's framebuffer; glFinish ends
// each frame. Argument gpu=0 runs the same path without the overlay object:
// the engine's CPU-side step alone.
//
// Counters per frame: fps, renderCpuMs (CPU time of the render thread, which
// runs the engine's step and issues the GL work; the figure to hold against
// 11 ms) and trackedRenderCpuMs (the same over the tracked frames only),
// processCpuMs (every thread: pool workers, the camera's decoding and
// llvmpipe's rasteriser threads), processed and tracked shares, key frames at
// the end. The yardstick is a plain copy of one 640 x 480 colour-and-depth
// frame (5 bytes a pixel), measured in the same run.
//
// Needs a display. Run pinned: taskset -c 0,1 live_path_bench. A sequence
// folder named by ORBEX_BENCH_SEQUENCE is played instead of a fresh one.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/make_shared.hpp>

#include "FrameBenchSupport.h"
#include "capture/SensorCapture.h"
#include "capture/SensorSetUp.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/CameraDriverRegistry.h"
#include "gl/engineseam/EngineOverlayAdapter.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "testsupport/GlContext.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/LiveTracking.h"
#include "ui/capture/live/HvCapturingHandler.h"

namespace {

const QSize kViewSize(640, 480);
// The playback camera paces its frames at the sequence's recorded rate
// whatever the driver asks, so the sequence is recorded at 60 frames a
// second: a step that takes longer than 17 ms finds the next frame waiting,
// as with an unpaced camera, and skips the frames in between, as a live one
// would. Two seconds of camera motion.
constexpr int kSequenceFrames = 120;
constexpr double kSequenceRate = 60.0;
// Frames timed per scan: few enough that a scan at 15 frames a second or more
// ends before the camera loops back to the start of its path.
constexpr int kTimedFrames = 24;

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The folder the playback camera plays.
struct Sequence {
    std::filesystem::path folder;
    bool owned = false;

    Sequence()
    {
        if (const char* given = std::getenv("ORBEX_BENCH_SEQUENCE"); given != nullptr && *given != '\0') {
            folder = given;
            return;
        }
        folder = std::filesystem::temp_directory_path() / ("orbex-live-path-bench-" + std::to_string(getpid()));
        // The generator's default streams: 640 x 480 colour and depth seen
        // from one spot.
        synthetic::SyntheticSequenceOptions options;
        options.frames = kSequenceFrames;
        options.frameRate = kSequenceRate;
        options.noise = synthetic::NoiseLevel::Realistic;
        options.threads = 2;
        synthetic::generateSyntheticSequence(folder, options);
        owned = true;
    }
    ~Sequence()
    {
        if (owned)
            std::filesystem::remove_all(folder);
    }
};

// The process as the program sets it up: the engine context made on an
// engine thread with two workers, and a GL context current on this thread,
// which plays the render thread.
// Destroyed at exit, which removes a folder made here; the world below is
// never destroyed (its GL context and engine outlive every benchmark).
const Sequence& sequence()
{
    static const Sequence instance;
    return instance;
}

struct World {
    testsupport::OffscreenGlContext context;

    World()
    {
        sequence();
        cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
        std::thread engineThread([] { initialiseEngineAndLogHost(0, "bench", "live path bench", 2); });
        engineThread.join();
        if (!context.valid() || !setupEngineGl())
            throw std::runtime_error("no GL context for the live path");
        engine::installTrackingPartsMaker([] { return std::make_unique<engine::LiveTrackingParts>(); });
        installEngineSceneHelpers();
    }
};

World& world()
{
    static World* instance = new World();
    return *instance;
}

// What the live scanning item hands its renderer and takes back from it.
struct LiveView : HvCapturingHandler::DataProvider, HvCapturingHandler::RenderCallbacks {
    boost::shared_ptr<ApiSensor> sensor;
    std::vector<int> commands;
    TrackingStepOutput last;
    int lastEvents = 0;

    void updateRenderData() override
    {
        renderData.sensor = sensor;
        renderData.size = kViewSize;
        renderData.commands = std::move(commands);
        commands.clear();
    }
    void onFrameStart() override {}
    void onCapturedFrame(const TrackingStepOutput& output, int events) override
    {
        last = output;
        lastEvents = events;
    }
};

// One scan from the sequence's first frame: a started camera, the renderer
// with its view framebuffer, the scan started as the scan button does.
class Scan {
public:
    explicit Scan(bool withOverlay)
    {
        if (withOverlay)
            HvCapturingHandler::setOverlayMaker([](QSize size) {
                return makeEngineOverlayAndFusion(CVD::ImageRef(size.width(), size.height()));
            });
        else
            HvCapturingHandler::setOverlayMaker({});
        cameraDrivers::RealsenseParams params;
        params.recordingPath = sequence().folder.string();
        params.colorSize = {kViewSize.width(), kViewSize.height()};
        params.depthSize = {kViewSize.width(), kViewSize.height()};
        view_.sensor = boost::make_shared<ApiSensor>();
        setUpRealsenseDriver(*view_.sensor, params, nullptr, {});
        if (!view_.sensor->startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()))
            throw std::runtime_error("the playback camera did not start");
        makeFramebuffer();
        renderer_ = std::make_unique<HvCapturingHandler>(true, std::nullopt);
        renderer_->setFramebufferName(framebuffer_);
        frame();
        view_.commands = {CaptureCommandCode::StartTracking, CaptureCommandCode::EnableFrameProcessing};
        frame();
    }
    ~Scan()
    {
        renderer_.reset();
        view_.sensor->stop();
        view_.sensor.reset();
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_);
    }

    void frame()
    {
        renderer_->synchronizeFrom(nullptr, &view_, &view_);
        renderer_->render();
        glFinish();
    }
    const LiveView& view() const { return view_; }

private:
    void makeFramebuffer()
    {
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kViewSize.width(), kViewSize.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    LiveView view_;
    GLuint colour_ = 0;
    GLuint framebuffer_ = 0;
    std::unique_ptr<HvCapturingHandler> renderer_;
};

void BM_LivePath640(benchmark::State& state)
{
    world();
    Scan scan(state.range(0) != 0);
    int processed = 0;
    int tracked = 0;
    double trackedCpu = 0.0;
    const double renderCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        const double before = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        scan.frame();
        const TrackingStepOutput& out = scan.view().last;
        processed += (scan.view().lastEvents & CaptureEvent::NoFrameProcessed) == 0 ? 1 : 0;
        if (out.status == 1 || out.status == 2) {
            ++tracked;
            trackedCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - before;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["renderCpuMs"] = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - renderCpu) / frames;
    // The render thread's CPU time of the frames the engine tracked (the
    // others relocalise, a different step).
    state.counters["trackedRenderCpuMs"] = tracked > 0 ? trackedCpu / tracked : 0.0;
    state.counters["processCpuMs"] = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processCpu) / frames;
    state.counters["processed"] = processed / frames;
    state.counters["tracked"] = tracked / frames;
    state.counters["keyFrames"] = scan.view().last.numQuinces;
}
BENCHMARK(BM_LivePath640)
    ->ArgName("gpu")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kTimedFrames)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Yardstick: a plain copy of one frame's colour and depth.
BENCHMARK(frame_bench::copyInput)
    ->Name("BM_CopyFrame640")
    ->ArgNames({"w", "h", "bytesPerPixel"})
    ->Args({640, 480, 5})
    ->Unit(benchmark::kMicrosecond);

} // namespace
