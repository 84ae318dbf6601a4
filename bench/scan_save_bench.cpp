// Saving a scan, per key frame, against a plain write of the same file's
// bytes made in the same run (the yardstick): 20 key frames of a 640 x 480
// room scan with a real sensor's noise (ORBEX_BENCH_SMOOTH=1: without noise,
// where deflate finds far more to take). Every time is per key frame and
// also given as a ratio to the yardstick (vs_plain_write).
//
//   BM_YardstickPlainWrite   the saved file's bytes in one write and sync
//   BM_SaveScan              serializeScene to a file, crash-safe, as the
//                            program saves
//   BM_EncodeKeyFrameBlocks  the key-frame blocks as the writer encodes them
//                            (two threads), images included
//   BM_EncodeImages/...      the key frames' PNG images alone, on two
//                            threads, each way side by side: the writer's
//                            former encoder (zlib level 6, all five filters
//                            tried on every row), libdeflate at a level with
//                            the same trial, and libdeflate at a level with
//                            the writer's filters (Paeth for colour and
//                            depth, Sub for 8-bit grey). Each reports its
//                            bytes per key frame and its size relative to
//                            the former encoder's, of all images
//                            (size_vs_former) and of colour and depth alone
//                            (colour_depth_vs_former), which a scan holds
//                            before it is optimised.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <lodepng.h>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/io/ByteOrder.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/KeyFrameBlock.h"
#include "scene/io/SceneSerialization.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeyFrames = 20;
constexpr int kThreads = 2;

struct SavedScan {
    Scene scene;
    std::vector<Quince*> keyFrames;
    std::vector<KeyFrameRecord> records;
    fs::path folder;

    SavedScan()
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = kKeyFrames;
        options.frameStep = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        options.noise =
            std::getenv("ORBEX_BENCH_SMOOTH") ? synthetic::NoiseLevel::None : synthetic::NoiseLevel::Realistic;
        testsupport::buildSyntheticScene(scene, options);
        keyFrames = scene.mQuinces;
        records.resize(keyFrames.size());
        for (std::size_t i = 0; i < keyFrames.size(); ++i)
            if (!keyFrames[i]->serialize(records[i], keyFrames, false, false))
                throw std::runtime_error("key frame could not be prepared");
        folder = fs::temp_directory_path() / ("scan_save_bench." + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~SavedScan() { fs::remove_all(folder); }
};

SavedScan& savedScan()
{
    static SavedScan scan;
    return scan;
}

using Clock = std::chrono::steady_clock;

// The yardstick's time per key frame, from its latest run.
double plainWriteMs = 0.0;

// Times `work` for each iteration and reports it per key frame.
template <typename Work>
void timePerKeyFrame(benchmark::State& state, Work work)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double ms = seconds * 1000.0 / (double(state.iterations()) * kKeyFrames);
    state.counters["ms_per_key_frame"] = ms;
    if (plainWriteMs > 0.0)
        state.counters["vs_plain_write"] = ms / plainWriteMs;
}

std::string savedFile()
{
    SavedScan& scan = savedScan();
    const std::string path = (scan.folder / "scan.hv").string();
    if (!fs::exists(path))
        serializeScene(scan.scene, nullptr, path, SerializeHv);
    return path;
}

void BM_YardstickPlainWrite(benchmark::State& state)
{
    std::ifstream in(savedFile(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string path = (savedScan().folder / "plain.bin").string();
    bool written = true;
    timePerKeyFrame(state, [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        written = written && fd >= 0 &&
                  ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    });
    if (!written)
        state.SkipWithError("cannot write the yardstick file");
    plainWriteMs = state.counters["ms_per_key_frame"];
}
BENCHMARK(BM_YardstickPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveScan(benchmark::State& state)
{
    SavedScan& scan = savedScan();
    const std::string path = savedFile();
    timePerKeyFrame(state, [&] { serializeScene(scan.scene, nullptr, path, SerializeHv); });
    state.counters["file_bytes_per_key_frame"] = double(fs::file_size(path)) / kKeyFrames;
}
BENCHMARK(BM_SaveScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs work(i) for every key frame on kThreads threads, as the writer shares
// its blocks out.
template <typename Work>
void forEachKeyFrameOnThreads(std::size_t count, Work work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < kThreads; ++t)
        helpers.emplace_back(run);
    run();
    for (auto& helper : helpers)
        helper.join();
}

void BM_EncodeKeyFrameBlocks(benchmark::State& state)
{
    SavedScan& scan = savedScan();
    std::vector<std::vector<std::uint8_t>> blocks(scan.records.size());
    timePerKeyFrame(state, [&] {
        forEachKeyFrameOnThreads(blocks.size(),
                                 [&](std::size_t i) { blocks[i] = encodeKeyFrameBlock(scan.records[i], 0); });
    });
}
BENCHMARK(BM_EncodeKeyFrameBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the images alone, each way

struct Way {
    bool zlib;
    int level;
    LodePNGFilterStrategy colourFilter, depthFilter, greyFilter;
};

unsigned deflateWithZlib(unsigned char** out, std::size_t* outSize, const unsigned char* in, std::size_t inSize,
                         const LodePNGCompressSettings* settings)
{
    const int level = static_cast<const Way*>(settings->custom_context)->level;
    uLongf capacity = compressBound(static_cast<uLong>(inSize));
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (compress2(buffer, &capacity, in, static_cast<uLong>(inSize), level) != Z_OK)
        return 111;
    *out = buffer;
    *outSize = capacity;
    return 0;
}

unsigned deflateWithLibdeflate(unsigned char** out, std::size_t* outSize, const unsigned char* in,
                               std::size_t inSize, const LodePNGCompressSettings* settings)
{
    const int level = static_cast<const Way*>(settings->custom_context)->level;
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        nullptr, libdeflate_free_compressor);
    thread_local int compressorLevel = -1;
    if (compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = level;
    }
    const std::size_t capacity = libdeflate_zlib_compress_bound(compressor.get(), inSize);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    *outSize = libdeflate_zlib_compress(compressor.get(), in, inSize, buffer, capacity);
    *out = buffer;
    return *outSize == 0 ? 111 : 0;
}

// The writer's former encoder: zlib's default level, every filter tried.
constexpr Way kFormerWay{true, 6, LFS_MINSUM, LFS_MINSUM, LFS_MINSUM};

std::size_t encodePng(const Way& way, LodePNGFilterStrategy filter, const unsigned char* pixels, CVD::ImageRef size,
                      LodePNGColorType type, unsigned depth, bool autoConvert)
{
    lodepng::State png;
    png.info_raw.colortype = type;
    png.info_raw.bitdepth = depth;
    png.info_png.color.colortype = type;
    png.info_png.color.bitdepth = depth;
    png.encoder.auto_convert = autoConvert ? 1 : 0;
    png.encoder.zlibsettings.custom_zlib = way.zlib ? deflateWithZlib : deflateWithLibdeflate;
    png.encoder.zlibsettings.custom_context = &way;
    png.encoder.filter_strategy = filter;
    std::vector<unsigned char> encoded;
    if (lodepng::encode(encoded, pixels, unsigned(size.x), unsigned(size.y), png) != 0)
        throw std::runtime_error("encoding failed");
    return encoded.size();
}

template <typename T>
std::vector<unsigned char> denseBytes(const CVD::Image<T>& image)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(image.data());
    return {begin, begin + std::size_t(image.size().x) * image.size().y * sizeof(T)};
}

// The bytes of a record's images, as the writer stores them: colour and
// depth, which every key frame has, and the 8-bit weights, which a scan has
// only once optimised (the synthetic ones are patterns, not fused weights).
struct ImageBytes {
    std::size_t colourAndDepth = 0;
    std::size_t weights = 0;
    std::size_t total() const { return colourAndDepth + weights; }
    void add(const ImageBytes& other)
    {
        colourAndDepth += other.colourAndDepth;
        weights += other.weights;
    }
};

ImageBytes encodeRecordImages(const Way& way, const KeyFrameRecord& r)
{
    ImageBytes bytes;
    bytes.colourAndDepth +=
        encodePng(way, way.colourFilter, denseBytes(r.color).data(), r.color.size(), LCT_RGB, 8, true);
    std::vector<unsigned char> depth = denseBytes(r.depth);
    CVD::io_detail::reverseSampleBytes(depth.data(), depth.size(), 2);
    bytes.colourAndDepth += encodePng(way, way.depthFilter, depth.data(), r.depth.size(), LCT_GREY, 16, false);
    for (const auto* grey : {&r.weights, &r.sensorWeights})
        if (grey->size().x > 0)
            bytes.weights += encodePng(way, way.greyFilter, denseBytes(*grey).data(), grey->size(), LCT_GREY, 8, false);
    return bytes;
}

ImageBytes imageBytes(const Way& way)
{
    ImageBytes total;
    for (const auto& r : savedScan().records)
        total.add(encodeRecordImages(way, r));
    return total;
}

// Arguments: former (1: zlib, 0: libdeflate), level, writerFilters (1: the
// writer's filters, Paeth for colour and depth and Sub for 8-bit grey; 0:
// the trial on every row).
void BM_EncodeImages(benchmark::State& state)
{
    const bool writerFilters = state.range(2) != 0;
    const LodePNGFilterStrategy colourAndDepth = writerFilters ? LFS_FOUR : LFS_MINSUM;
    const Way way{state.range(0) != 0, int(state.range(1)), colourAndDepth, colourAndDepth,
                  writerFilters ? LFS_ONE : LFS_MINSUM};
    SavedScan& scan = savedScan();
    timePerKeyFrame(state, [&] {
        forEachKeyFrameOnThreads(scan.records.size(), [&](std::size_t i) {
            benchmark::DoNotOptimize(encodeRecordImages(way, scan.records[i]));
        });
    });
    const ImageBytes bytes = imageBytes(way);
    static const ImageBytes former = imageBytes(kFormerWay);
    state.counters["image_bytes_per_key_frame"] = double(bytes.total()) / kKeyFrames;
    state.counters["size_vs_former"] = double(bytes.total()) / double(former.total());
    state.counters["colour_depth_vs_former"] = double(bytes.colourAndDepth) / double(former.colourAndDepth);
}
BENCHMARK(BM_EncodeImages)
    ->ArgNames({"former", "level", "writerFilters"})
    ->Args({1, 6, 0})
    ->Args({0, 6, 0})
    ->Args({0, 6, 1})
    ->Args({0, 5, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
