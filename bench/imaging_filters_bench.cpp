#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "imaging/BoxFilter.h"
#include "imaging/ColourResizing.h"
#include "imaging/Image.h"
#include "imaging/MaskedBoxFilter.h"
#include "imaging/PushPullFill.h"

// The smoothing and hole-filling steps that run per frame on VGA depth, and
// the thumbnail resize of a photograph. The filters' cost must not grow with
// the window (running sums).

namespace {

const CVD::ImageRef kVga(640, 480);

CVD::Image<float> depthWithHoles()
{
    std::mt19937 rng(1);
    CVD::Image<float> image(kVga);
    for (int i = 0; i < kVga.x * kVga.y; ++i)
        image.data()[i] = rng() % 10 < 3 ? 0.0f : 1000.0f + static_cast<float>(rng() % 50);
    return image;
}

void boxFilterFloat(benchmark::State& state)
{
    CVD::Image<float> image = depthWithHoles();
    const auto window = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        CVD::boxFilter<float>(image, window, true, true, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(boxFilterFloat)->Arg(3)->Arg(15)->Unit(benchmark::kMicrosecond);

// The int and double filters of the calibration images, on the same values.
template <typename T>
void boxFilterOf(benchmark::State& state)
{
    const CVD::Image<float> depth = depthWithHoles();
    CVD::Image<T> image(kVga);
    for (int i = 0; i < kVga.x * kVga.y; ++i)
        image.data()[i] = static_cast<T>(depth.data()[i]);
    const auto window = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        CVD::boxFilter<T>(image, window, true, false, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(boxFilterOf<int>)->Arg(3)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(boxFilterOf<double>)->Arg(3)->Arg(15)->Unit(benchmark::kMicrosecond);

void maskedBoxFilterFloat(benchmark::State& state)
{
    CVD::Image<float> image = depthWithHoles();
    CVD::Image<unsigned char> mask(kVga, 0);
    for (int i = 0; i < kVga.x * kVga.y; ++i)
        mask.data()[i] = image.data()[i] == 0.0f ? 1 : 0;
    for (auto _ : state) {
        CVD::maskedBoxFilter<float>(image, 5, mask, 1, nullptr, true);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(maskedBoxFilterFloat)->Unit(benchmark::kMicrosecond);

void pushPullFillFloat(benchmark::State& state)
{
    const CVD::Image<float> source = depthWithHoles();
    CVD::Image<float> destination(kVga);
    CVD::Image<float> scratch(kVga);
    CVD::Image<float> storage(kVga);
    for (auto _ : state) {
        CVD::pushPullFill<float>(source, 0.0f, 10.0f, storage.data(), scratch, destination, 255, true);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(pushPullFillFloat)->Unit(benchmark::kMicrosecond);

void thumbnailOfAPhotograph(benchmark::State& state)
{
    std::mt19937 rng(2);
    CVD::Image<CVD::Rgb<unsigned char>> photo(CVD::ImageRef(4000, 3000));
    for (int i = 0; i < 4000 * 3000; ++i)
        photo.data()[i] = CVD::Rgb<unsigned char>(rng(), rng(), rng());
    CVD::Image<CVD::Rgb<unsigned char>> thumbnail(CVD::ImageRef(192, 144));
    for (auto _ : state) {
        CVD::resizeRgb(photo, thumbnail, false, 1, nullptr);
        benchmark::DoNotOptimize(thumbnail.data());
    }
}
BENCHMARK(thumbnailOfAPhotograph)->Unit(benchmark::kMillisecond);

} // namespace
