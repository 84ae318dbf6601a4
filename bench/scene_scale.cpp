// scene_scale [--sizes 100,500,2000] [--folder DIR] [--render-up-to 100]
//
// What each step costs as a scan grows. For each size it builds a scene of
// that many key frames of a 640 x 480 camera (the scene builder's noise-free
// room, key frames along its camera path) and measures, in one run: process
// memory per key frame; saving (time, file size) beside the yardstick of
// writing the same bytes with one write call; loading (time, peak memory);
// PLY, E57 and multi-file PLY exports (time, peak memory above the scene's
// own); the key frames' GL objects and one 1280 x 720 points frame of the
// scene view (up to --render-up-to key frames); on the loaded scan, the
// key-frame choice of a tracked frame; and the engine's per-frame tracking
// step against a scene of that size (the step measured on a synthetic walk,
// its key-frame choice, the one part that reads the whole scene, swapped for
// the choice on the scene). It prints one row per figure with a column per
// size and the growth factor from the first size to the last. Run it pinned
// to two cores under an X display (loading uploads depth): taskset -c 0,1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <GL/glew.h>

#include "core/NumberText.h"
#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "render/SceneRendererOSX.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneExport.h"
#include "scene/io/SceneSerialization.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/SensorProperties.h"
#include "testsupport/GlContext.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kernel's count of the process's resident memory ("VmRSS") or its peak
// since the last reset ("VmHWM"), in bytes.
double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) {
            double kilobytes = 0.0;
            NumberText::readLeading(std::string_view(line).substr(std::string(field).size()), kilobytes);
            return kilobytes * 1024.0;
        }
    return 0.0;
}

// Runs `work` and returns its wall time and how far the resident memory rose
// above where it stood before (the peak is reset first).
std::pair<double, double> timedWithPeak(const std::function<void()>& work)
{
    // Freed memory still resident would hide a peak: hand it back first.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusBytes("VmRSS:");
    const auto start = Clock::now();
    work();
    const double seconds = secondsSince(start);
    return {seconds, std::max(0.0, statusBytes("VmHWM:") - before)};
}

void writeWithOneCall(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

constexpr double kMiB = 1024.0 * 1024.0;

// Rows of the table: a figure per size, in the order first measured.
class Table {
public:
    void put(const std::string& row, std::size_t column, double value)
    {
        if (std::find(order_.begin(), order_.end(), row) == order_.end())
            order_.push_back(row);
        auto& values = rows_[row];
        values.resize(std::max(values.size(), column + 1), -1.0);
        values[column] = value;
    }

    // The figure of a row and column, negative when there is none.
    double value(const std::string& row, std::size_t column) const
    {
        const auto found = rows_.find(row);
        return found == rows_.end() || column >= found->second.size() ? -1.0 : found->second[column];
    }

    void print(const std::vector<int>& sizes) const
    {
        std::printf("%-46s", "figure \\ key frames");
        for (int size : sizes)
            std::printf("%14d", size);
        std::printf("%10s\n", "growth");
        for (const std::string& row : order_) {
            const std::vector<double>& values = rows_.at(row);
            std::printf("%-46s", row.c_str());
            for (std::size_t i = 0; i < sizes.size(); ++i)
                std::printf("%14s", i < values.size() && values[i] >= 0 ? NumberText::fixed(values[i], 3).c_str() : "-");
            if (values.size() == sizes.size() && values.front() > 0 && values.back() >= 0)
                std::printf("%10s", NumberText::fixed(values.back() / values.front(), 2).c_str());
            std::printf("\n");
        }
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> rows_;
};

// One 1280 x 720 frame of the scene view in points mode, the scene in view
// from behind its first key frame. With a software rasteriser the key frames'
// GL objects live in process memory: its growth when they are made is their
// size.
void measureRendering(Scene& scene, std::size_t column, Table& table)
{
    const CVD::ImageRef view(1280, 720);
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, view.x, view.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, textures[1], 0);
    {
        SceneDrawSource source;
        source.scene = &scene;
        const SceneRenderTarget target{view.x, view.y, textures[0], textures[1]};
        SceneRendererOSX renderer;
        renderer.initGL(view);
        renderer.setFieldOfView(60.0f);
        const TooN::SIM3<double>& first = scene.mQuinces[0]->mPose;
        const TooN::SE3<double> back(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 500.0));
        renderer.setViewPose(back * TooN::SE3<double>(first.get_rotation(), first.get_translation()), 1500.0);
        SceneRenderSettings settings;
        settings.keepGpuBuffers = true;
        const auto render = [&] {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            renderer.renderToAttachments(source, target, settings);
            glFinish();
        };
        malloc_trim(0);
        const double before = statusBytes("VmRSS:");
        render();
        table.put("GL objects per key frame (MiB)", column,
                  std::max(0.0, statusBytes("VmRSS:") - before) / double(scene.mQuinces.size()) / kMiB);
        constexpr int kFrames = 2;
        const auto start = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            render();
        table.put("view frame, points (ms)", column, secondsSince(start) * 1000.0 / kFrames);
    }
    for (Quince* q : scene.mQuinces)
        q->releaseAllGpuObjects();
    // The renderer's shader programs are queued with the globals; delete
    // them while this context is current.
    GSGlobals::instance().flushGlDeletionsB();
    flushGlObjectDeletions();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, textures);
}

// The key-frame choice of a frame seen from the key frame in the middle of
// the scene (at the coarse depth size the step passes), in milliseconds.
double keyFrameChoiceMilliseconds(Scene& scene, BufferAllocator& allocator, ThreadPool& pool)
{
    Quince* middle = scene.mQuinces[scene.mQuinces.size() / 2];
    const std::shared_ptr<BasicCameraHelper> helper = middle->mSourceCameraHelper;
    if (!helper || !middle->mSensorProperties)
        throw std::runtime_error("a key frame without its camera or sensor");
    const CVD::Image<unsigned short> depth(CVD::ImageRef(160, 120), 1500);
    std::vector<Quince*> selected;
    constexpr int kRepeats = 20;
    const auto start = Clock::now();
    for (int r = 0; r < kRepeats; ++r) {
        int hops = 0;
        bool secondUsable = false;
        scene.selectTrackingQuinces(middle->mPose, *helper, depth, *middle->mSensorProperties, middle, nullptr,
                                    selected, allocator, &pool, 2, &hops, &secondUsable);
    }
    return secondsSince(start) * 1000.0 / kRepeats;
}

const std::string kChoiceRow = "key-frame choice (ms)";
const std::string kStepRow = "tracking step, scene this size (ms)";

// The engine's whole per-frame step in tracking mode (640 x 480, two
// workers, realistic noise) over a synthetic walk, with the key frames the
// walk itself makes, and the key-frame choice on that scan measured as for
// the scenes. Of everything the step does, only the key-frame choice reads
// the whole scene: it aligns against at most two key frames, and the
// relocaliser's per-frame work fills its own ring of recent frames without
// looking at the scene. Replaces the process's engine globals, so it runs
// after the scenes are measured.
struct OwnScanStep {
    double stepMs = 0.0;
    double choiceMs = 0.0;
    int keyFrames = 0;
};

OwnScanStep measureStepOnOwnScan()
{
    synthetic::SyntheticSequenceOptions options;
    options.frames = 64;
    options.noise = synthetic::NoiseLevel::Realistic;
    options.threads = 2;
    const synthetic::SyntheticRenderer renderer(options);
    std::vector<ProcessedRGBDImage> frames;
    for (int i = 0; i < options.frames; ++i)
        frames.push_back(engine::processedFrame(renderer.colourFrame(i), renderer.depthFrame(i)));
    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f), 2);
    std::vector<double> stepMs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Scene& scene = rig.engine().sceneModel();
        const std::size_t before = scene.mQuinces.size();
        const auto start = Clock::now();
        rig.step(std::move(frames[i]));
        // Frames that made a key frame (and the first) measure key-frame
        // creation, not the step.
        if (i > 0 && scene.mQuinces.size() == before)
            stepMs.push_back(secondsSince(start) * 1000.0);
    }
    if (stepMs.empty())
        throw std::runtime_error("the walk made a key frame at every frame");
    std::sort(stepMs.begin(), stepMs.end());
    OwnScanStep result;
    result.stepMs = stepMs[stepMs.size() / 2];
    Scene& scene = rig.engine().sceneModel();
    result.keyFrames = int(scene.mQuinces.size());
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool(2);
    result.choiceMs = keyFrameChoiceMilliseconds(scene, allocator, pool);
    return result;
}

// The step against a scene of each size: the measured step with the choice
// on its own scan swapped for the choice on the scene.
void putStepRows(const OwnScanStep& own, std::size_t columns, Table& table)
{
    std::cerr << "scene_scale: tracking step " << own.stepMs << " ms (median) with " << own.keyFrames
              << " key frames of its own, their choice " << own.choiceMs << " ms" << std::endl;
    for (std::size_t column = 0; column < columns; ++column) {
        const double choice = table.value(kChoiceRow, column);
        if (choice >= 0)
            table.put(kStepRow, column, own.stepMs - own.choiceMs + choice);
    }
}

void measureSize(int keyFrames, int renderUpTo, std::size_t column, const fs::path& folder, Table& table)
{
    Scene scene;
    malloc_trim(0);
    const double beforeBuild = statusBytes("VmRSS:");
    std::cerr << "scene_scale: building " << keyFrames << " key frames" << std::endl;
    testsupport::buildSyntheticScene(scene, {keyFrames, 3, CVD::ImageRef(640, 480), 1});
    const double sceneBytes = statusBytes("VmRSS:") - beforeBuild;
    table.put("memory per key frame (MiB)", column, sceneBytes / keyFrames / kMiB);

    const std::string scanPath = (folder / "scan.hv").string();
    const auto [saveSeconds, savePeak] = timedWithPeak([&] { serializeScene(scene, nullptr, scanPath, SerializeHv); });
    const double fileBytes = double(fs::file_size(scanPath));
    table.put("save (ms per key frame)", column, saveSeconds * 1000.0 / keyFrames);
    table.put("save peak above scene (MiB)", column, savePeak / kMiB);
    table.put("file size per key frame (MiB)", column, fileBytes / keyFrames / kMiB);
    {
        const std::string bytes = readAll(scanPath);
        const auto start = Clock::now();
        writeWithOneCall((folder / "yardstick.bin").string(), bytes);
        table.put("yardstick one write (ms per kf)", column, secondsSince(start) * 1000.0 / keyFrames);
        fs::remove(folder / "yardstick.bin");
    }

    const auto exportRow = [&](const std::string& name, const std::string& file, TarnSerializationFormat format,
                               const SceneExportSettings& settings) {
        const auto [seconds, peak] = timedWithPeak([&] { exportScene(scene, (folder / file).string(), format, settings); });
        table.put(name + " (ms per key frame)", column, seconds * 1000.0 / keyFrames);
        table.put(name + " peak above scene (MiB)", column, peak / kMiB);
    };
    exportRow("PLY export", "scan.ply", SerializePly, {});
    exportRow("E57 export", "scan.e57", SerializeE57, {});
    SceneExportSettings multi;
    multi.multiFile = true;
    exportRow("multi-file PLY export", "frames.ply", SerializePly, multi);
    fs::remove_all(folder / "frames");

    if (keyFrames <= renderUpTo)
        measureRendering(scene, column, table);

    Scene loaded;
    CameraHelperCache helpers;
    const auto [loadSeconds, loadPeak] = timedWithPeak([&] {
        std::ifstream in(scanPath, std::ios::binary);
        bool processed = false;
        if (!deserializeScene(in, loaded, helpers, nullptr, nullptr, nullptr, &processed, nullptr, nullptr, -1))
            throw std::runtime_error("the saved scan did not load: " + lastSceneReadError());
    });
    table.put("load (ms per key frame)", column, loadSeconds * 1000.0 / keyFrames);
    table.put("load peak / scene memory", column, loadPeak / std::max(1.0, sceneBytes));
    {
        // On the scan as opened: the key-frame choice of a frame in the
        // middle of the walk.
        ThreadPool pool(2);
        ThreadSafeBufferAllocator allocator;
        // A loaded key frame gets its pyramids from the engine when tracking
        // resumes; the choice reads only the camera and view geometry at the
        // coarse level, as in the key-frame choice benchmark.
        for (Quince* q : loaded.mQuinces)
            q->mLevelBuilt[q->coarseLevel()] = true;
        table.put(kChoiceRow, column, keyFrameChoiceMilliseconds(loaded, allocator, pool));
    }

    fs::remove(scanPath);
}

std::vector<int> parseSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const int size = std::stoi(item);
        if (size < 2)
            throw std::runtime_error("a scene needs at least 2 key frames");
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {100, 500, 2000};
    fs::path folder = fs::temp_directory_path() / "orbex-scene-scale";
    // A software rasteriser keeps about 10 MiB of GL objects per key frame in
    // process memory and draws every point: larger scenes are not drawn.
    int renderUpTo = 100;
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string arg = argv[i];
            if (arg == "--sizes")
                sizes = parseSizes(argv[i + 1]);
            else if (arg == "--folder")
                folder = argv[i + 1];
            else if (arg == "--render-up-to")
                renderUpTo = std::stoi(argv[i + 1]);
            else
                throw std::runtime_error("unknown option " + arg);
        }
        if (argc % 2 == 0)
            throw std::runtime_error("usage: scene_scale [--sizes 100,500,2000] [--folder DIR] [--render-up-to N]");
        GSGlobals::instance().mNumWorkerThreads = 2;
        fs::create_directories(folder);
        testsupport::OffscreenGlContext context;
        if (!context.valid())
            throw std::runtime_error("no GL context (is an X display set?)");
        GpuCapabilities::instance().probe();
        ThreadPool pool(2);
        GSGlobals::instance().registerThreadPool(&pool);
        Table table;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            measureSize(sizes[i], renderUpTo, i, folder, table);
            flushGlObjectDeletions();
        }
        std::cerr << "scene_scale: tracking a synthetic walk" << std::endl;
        putStepRows(measureStepOnOwnScan(), sizes.size(), table);
        table.print(sizes);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "scene_scale: " << e.what() << std::endl;
        return 1;
    }
}
