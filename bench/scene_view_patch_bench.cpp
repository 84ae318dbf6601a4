// A pick's patch request in the scene view at 1280 x 720: a 16 x 16 depth
// patch and a 128 x 128 colour patch cut from the renderer's read-backs and
// delivered, against a memcpy of the same bytes. Patch requests come at
// pointer-move rate, so a steady patch size must not allocate: the benchmark
// counts heap allocations per request.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include "render/SceneRenderer.h"
#include "render/tests/ReadBackOnlyRenderer.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

std::atomic<long> heapAllocations{0};

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kDepthSide = 16, kColorSide = 128;
constexpr std::size_t kPatchBytes =
    kDepthSide * kDepthSide * sizeof(unsigned short) + kColorSide * kColorSide * sizeof(CVD::Rgba<unsigned char>);

void ensurePatchBenchApplication()
{
    static int argc = 1;
    static char name[] = "scene_view_patch_bench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

boost::shared_ptr<rendertest::ReadBackOnlyRenderer> makeFilledRenderer()
{
    auto renderer = boost::make_shared<rendertest::ReadBackOnlyRenderer>();
    renderer->setViewSize(CVD::ImageRef(kWidth, kHeight));
    renderer->setFieldOfView(60.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            renderer->readBackDepthImage()[CVD::ImageRef(x, y)] = static_cast<unsigned short>(800 + (x ^ y) % 400);
            renderer->readBackColorImage()[CVD::ImageRef(x, y)] =
                CVD::Rgba<unsigned char>(x & 255, y & 255, 90, (x % 7) == 0 ? 0 : 255);
        }
    return renderer;
}

void BM_DepthAndColourPatchRequest(benchmark::State& state)
{
    ensurePatchBenchApplication();
    HvSceneViewItem item;
    item.setSize(QSizeF(kWidth, kHeight));
    item.useSceneRenderer(makeFilledRenderer());
    const QPoint centre(kWidth / 2, kHeight / 2);
    // The first request sizes the buffers; from then on the size is steady.
    item.requestDepthPatch(centre - QPoint(kDepthSide / 2, kDepthSide / 2), QSize(kDepthSide, kDepthSide));
    item.requestColorPatch(centre - QPoint(kColorSide / 2, kColorSide / 2), QSize(kColorSide, kColorSide));
    const long before = heapAllocations.load();
    int step = 0;
    for (auto _ : state) {
        const QPoint at = centre + QPoint(step % 64, step % 32);
        item.requestDepthPatch(at - QPoint(kDepthSide / 2, kDepthSide / 2), QSize(kDepthSide, kDepthSide));
        item.requestColorPatch(at - QPoint(kColorSide / 2, kColorSide / 2), QSize(kColorSide, kColorSide));
        benchmark::DoNotOptimize(HvSceneViewItem::colorPatchBuffer().data());
        ++step;
    }
    state.counters["allocations_per_request"] =
        benchmark::Counter(double(heapAllocations.load() - before) / double(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPatchBytes));
}

// The yardstick: one memcpy of as many bytes as both patches hold.
void BM_MemcpyOfThePatchBytes(benchmark::State& state)
{
    std::vector<unsigned char> source(kPatchBytes, 7), target(kPatchBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kPatchBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPatchBytes));
}

} // namespace

// Counts every heap allocation of the process (pixel buffers are aligned ones).
void* operator new(std::size_t bytes)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (bytes + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (bytes + a - 1) / a * a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

BENCHMARK(BM_MemcpyOfThePatchBytes);
BENCHMARK(BM_DepthAndColourPatchRequest);
