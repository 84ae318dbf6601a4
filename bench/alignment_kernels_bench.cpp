/*
 * Times two image reductions on random inputs of fixed size, and next to each a plain loop that
 * reads the same arrays. Inputs are generated before the timed loop, so the figures cover the pass
 * alone. Every benchmark reports bytes processed from the size of its inputs, which lets a
 * kernel's throughput be held against that of its plain read. The striped variant sends the plain
 * read through the thread pool, as a measure for the runs with several parts.
 */
#include <benchmark/benchmark.h>

#include <TooN/TooN.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/ThreadPool.h"
#include "imaging/Image.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/OuterProducts.h"
#include "imaging/kernels/ResidualStatistics.h"

// The per-pixel reductions of the dense pair term and the brightness-offset
// sums of the scene optimisation at 640 x 480 with 1, 2 and 4 parts, beside
// one plain read of their packed inputs as the yardstick of these
// memory-bound passes.

namespace {

using CVD::ImageRef;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Three degrees of freedom use records of 4 floats; 6 and 7 share records of 8. A row is thus 640
// * 4 = 2560 or 640 * 8 = 5120 floats long, the stride handed to the kernel.
int floatsPerRecord(int dof)
{
    return dof == 3 ? 4 : 8;
}

// One record per pixel with values between -1 and 1. The seed is fixed, so repeated runs work on
// the same numbers; the callers use different seeds for their two arrays.
std::vector<float> records(int dof, unsigned seed)
{
    std::vector<float> values(static_cast<std::size_t>(kWidth) * kHeight * floatsPerRecord(dof));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& v : values)
        v = u(rng);
    return values;
}

void outerProducts(benchmark::State& state)
{
    const int dof = static_cast<int>(state.range(0));
    const auto parts = static_cast<unsigned char>(state.range(1));
    const std::vector<float> first = records(dof, 1), second = records(dof, 2);
    // The pool has four threads whatever the number of parts, so that argument changes how the
    // work is cut and not the pool.
    ThreadPool pool(4);
    TooN::Matrix<7, 7, double> result;
    for (auto _ : state) {
        CVD::accumulateOuterProducts(first.data(), second.data(), ImageRef(kWidth, kHeight),
                                     kWidth * floatsPerRecord(dof), result, static_cast<CVD::PoseAlignDof>(dof), parts,
                                     &pool);
        benchmark::DoNotOptimize(result);
    }
    // Both arrays count: with 8-float records that is 2 * 2457600 * 4 = 19660800 bytes per
    // iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * first.size() * sizeof(float));
}

// The yardstick: one pass that reads both record arrays.
void readRecords(benchmark::State& state)
{
    const int dof = static_cast<int>(state.range(0));
    const std::vector<float> first = records(dof, 1), second = records(dof, 2);
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < first.size(); ++i)
            sum += first[i] + second[i];
        // Without a use of the sum the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * first.size() * sizeof(float));
}

struct OffsetInputs {
    CVD::Image<short> signedResiduals{ImageRef(kWidth, kHeight)};
    CVD::Image<short> absResiduals{ImageRef(kWidth, kHeight)};
    CVD::Image<CVD::FlagPixel> mask{ImageRef(kWidth, kHeight)};
    CVD::Image<unsigned char> mask2{ImageRef(kWidth, kHeight)};
    OffsetInputs()
    {
        std::mt19937 rng(4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const ImageRef p(x, y);
                // The remainder 0 to 510 is shifted to -255 to 255, the range of a difference of
                // two 8-bit values. The cast to int comes first, since subtracting from the
                // generator's unsigned result would wrap around.
                signedResiduals[p] = static_cast<short>(static_cast<int>(rng() % 511) - 255);
                absResiduals[p] = static_cast<short>(std::abs(signedResiduals[p]));
                // The first flag is set on about one pixel in 8, the second on about one in 16.
                mask[p] = TooN::makeVector<unsigned char>(rng() % 8 == 0, rng() % 16 == 0);
                mask2[p] = rng() % 8 == 0;
            }
    }
};

// Seven bytes per pixel: two for each residual image, two for the flag pair and one for the second
// mask, 307200 * 7 = 2150400 bytes in all. It must follow if an input is added or changes type.
constexpr std::int64_t kOffsetInputBytes = static_cast<std::int64_t>(kWidth) * kHeight * (2 + 2 + 2 + 1);

void offsetSums(benchmark::State& state)
{
    const OffsetInputs in;
    ThreadPool pool(4);
    double sumW = 0.0, sumWR = 0.0;
    for (auto _ : state) {
        CVD::robustOffsetSums(in.signedResiduals, in.absResiduals, in.mask, in.mask2, 1, 32767, 40.0f, sumW, sumWR,
                              static_cast<unsigned char>(state.range(0)), &pool);
        benchmark::DoNotOptimize(sumW);
        benchmark::DoNotOptimize(sumWR);
    }
    state.SetBytesProcessed(state.iterations() * kOffsetInputBytes);
}

void readOffsetInputs(benchmark::State& state)
{
    const OffsetInputs in;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const ImageRef p(x, y);
                sum += in.signedResiduals[p] + in.absResiduals[p] + in.mask[p][0] + in.mask[p][1] + in.mask2[p];
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kOffsetInputBytes);
}

// The striped yardstick: the same plain read, cut into stripes and handed to
// the pool like the kernels. Its parts-2 time against parts 1 is what this
// machine gives a two-stripe pass right now; on a loaded machine a stripe
// waits for a time slice and no kernel can beat that.
void readOffsetStripe(const CVD::SubImage<short>& signedResiduals, const CVD::SubImage<short>& absResiduals,
                      const CVD::SubImage<CVD::FlagPixel>& mask, const CVD::SubImage<unsigned char>& mask2,
                      std::int64_t& sum)
{
    // Summed in a local and written out once at the end, because the result slots of the stripes
    // lie side by side in one array and writing them per pixel would make the threads contend for
    // the same cache line.
    std::int64_t s = 0;
    for (int y = 0; y < signedResiduals.size().y; ++y)
        for (int x = 0; x < signedResiduals.size().x; ++x) {
            const ImageRef p(x, y);
            s += signedResiduals[p] + absResiduals[p] + mask[p][0] + mask[p][1] + mask2[p];
        }
    sum = s;
}

void readOffsetInputsStriped(benchmark::State& state)
{
    const OffsetInputs in;
    ThreadPool pool(4);
    const int parts = static_cast<int>(state.range(0));
    // One slot per stripe, indexed by the stripe's number, so the stripes need no lock. The number
    // of parts must not exceed 16; the registrations below go up to 4.
    std::int64_t sums[16] = {};
    for (auto _ : state) {
        CVD::frame::runInStripes(&readOffsetStripe, parts, pool, CVD::frame::cut(in.signedResiduals),
                                 CVD::frame::cut(in.absResiduals), CVD::frame::cut(in.mask),
                                 CVD::frame::cut(in.mask2),
                                 CVD::frame::perStripe([&sums](int k) -> std::int64_t& { return sums[k]; }));
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(state.iterations() * kOffsetInputBytes);
}

// All nine combinations of freedom and parts are run. Wall time is what counts here, since the CPU
// time of the calling thread would leave out work done on the pool's threads.
BENCHMARK(outerProducts)
    ->ArgNames({"dof", "parts"})
    ->ArgsProduct({{3, 6, 7}, {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// 7 degrees of freedom need no run of their own, as their records are as large as those for 6.
BENCHMARK(readRecords)->ArgNames({"dof"})->Args({3})->Args({6})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(offsetSums)->ArgNames({"parts"})->Args({1})->Args({2})->Args({4})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(readOffsetInputs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(readOffsetInputsStriped)->ArgNames({"parts"})->Args({1})->Args({2})->Args({4})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
