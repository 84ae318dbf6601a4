// The scene optimisation's point passes: the depth and colour work items of
// one key frame against four neighbours (320 x 240), the pair accumulation
// kernels on one and two stripes (two should be at least 1.6 times faster
// on two cores), and the smoothing solver against Eigen's conjugate
// gradients on the same system and iteration count.

#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include "scene/optimisation/PairTermKernels.h"
#include "scene/optimisation/PoSmoothingSolver.h"
#include "scene/optimisation/tests/RoomPassesFixture.h"

namespace {

using namespace point_pass_fixture;

void BM_DepthWorkItem(benchmark::State& state)
{
    // Built once outside the loop, so setting up the scene is not timed.
    RoomPasses room;
    static const int limits[3] = {8, 8, 0};
    room.configuration.classifyDepthThreshold = 28;
    for (auto _ : state) {
        // Clears the correction image so that a pass does not start from what the previous one
        // left there. The clearing and the construction of the work item are both timed.
        room.key->mPostProcessingImages.depthCorrection.zero();
        QuincePointOptFunctional f = room.item(1, false, limits);
        f.run();
    }
}
BENCHMARK(BM_DepthWorkItem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourWorkItem(benchmark::State& state)
{
    RoomPasses room;
    for (auto _ : state) {
        QuincePointOptFunctional f = room.item(0, true, nullptr);
        f.run();
    }
}
BENCHMARK(BM_ColourWorkItem)->Unit(benchmark::kMillisecond)->UseRealTime();

// Synthetic pair images of 320 x 240 with every pixel in use.
struct KernelInputs {
    static constexpr ImageRef kSize{320, 240};
    Image<TooN::Vector<3, float>> warped{kSize};
    Image<TooN::Vector<2, float>> rays{kSize};
    Image<short> residual{kSize};
    Image<TooN::Vector<2, short>> gradients{kSize};
    Image<TooN::Vector<2, unsigned char>> flags{kSize, TooN::makeVector<unsigned char>(0, 0)};
    Image<unsigned char> confidence{kSize, 200};
    // Zeroed only at construction; the benchmark passes both to the kernel again and again without
    // clearing them.
    Image<float> H{kSize, 0.0f}, b{kSize, 0.0f};
    TooN::SIM3<double> relative;
    PoEstimationParameters p;

    KernelInputs()
    {
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x) {
                const ImageRef q(x, y);
                warped[q] = TooN::makeVector(0.002f * x - 0.3f, 0.002f * y - 0.2f, 1.0f / (900.0f + x));
                rays[q] = TooN::makeVector(0.002f * x - 0.32f, 0.002f * y - 0.24f);
                // Spreads the residuals over -10 to 10: pixel (0, 0) gets -10 and pixel (1, 1)
                // gets 20 - 10 = 10. The gradients below cover -4 to 4 and -3 to 3, zeros
                // included.
                residual[q] = static_cast<short>((x * 13 + y * 7) % 21 - 10);
                gradients[q] = TooN::makeVector<short>(static_cast<short>(x % 9 - 4), static_cast<short>(y % 7 - 3));
            }
        // A rotation of about 0.037 radians, or 2.1 degrees; translation and scale keep their
        // defaults.
        relative.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.02, 0.01, -0.03));
        p.warpedCoordinates = warped;
        p.unprojection = rays;
        p.depthResidual = residual;
        p.depthGradients = gradients;
        p.flags = flags;
        p.confidence = confidence;
        p.neighbourSize = kSize;
        // 159.5 and 119.5 are the centre of the 320 x 240 pixel grid, (320 - 1) / 2 and (240 - 1)
        // / 2.
        p.neighbourCamera = {262.5f, 262.5f, 159.5f, 119.5f, 0.0f};
        // Points into this very object, so a copied KernelInputs would still refer to the relative
        // of the original.
        p.relativePose = &relative;
        p.depthRatioWeighting = 1;
    }
};

void BM_DepthTermStripes(benchmark::State& state)
{
    KernelInputs in;
    // Two threads for both arguments, so the variants differ only in the stripe count.
    ThreadPool pool(2);
    const auto stripes = static_cast<unsigned char>(state.range(0));
    for (auto _ : state)
        accumulateDepthTerms(in.p, in.H, in.b, stripes, &pool, KernelInputs::kSize, ImageRef(0, 0));
}
// Wall-clock time is used because the main thread's CPU time would leave out work done on the
// pool's threads.
BENCHMARK(BM_DepthTermStripes)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A grid problem in which wx ties a pixel to its right neighbour and wy to the one below; both are
// 0 where that neighbour would lie outside.
struct SmoothingSystem {
    static constexpr ImageRef kSize{320, 240};
    Image<float> x{kSize}, H{kSize}, wx{kSize}, wy{kSize};

    SmoothingSystem()
    {
        for (int r = 0; r < kSize.y; ++r)
            for (int c = 0; c < kSize.x; ++c) {
                const ImageRef p(c, r);
                x[p] = static_cast<float>(std::sin(0.05 * c) * std::cos(0.07 * r) * 3.0 + ((c * 7 + r * 3) % 11) * 0.1);
                // Zero on every fourth diagonal, otherwise 0.01 to 0.05; pixel (1, 0) gets 0.01 *
                // 2 = 0.02.
                H[p] = (c + r) % 4 == 0 ? 0.0f : 0.01f * static_cast<float>(1 + (c + 2 * r) % 5);
                wx[p] = c + 1 < kSize.x ? 0.0005f : 0.0f;
                wy[p] = r + 1 < kSize.y ? 0.0005f : 0.0f;
            }
    }
};

void BM_SmoothingSolver(benchmark::State& state)
{
    SmoothingSystem s;
    PoSmoothingSolver solver(SmoothingSystem::kSize);
    ThreadPool pool(2);
    const auto threads = static_cast<unsigned char>(state.range(0));
    Image<float> x(SmoothingSystem::kSize);
    for (auto _ : state) {
        // The solver writes its result into x, so the start values are restored before each pass,
        // outside the measured time.
        state.PauseTiming();
        for (int r = 0; r < SmoothingSystem::kSize.y; ++r)
            for (int c = 0; c < SmoothingSystem::kSize.x; ++c)
                x[ImageRef(c, r)] = s.x[ImageRef(c, r)];
        state.ResumeTiming();
        // A tolerance of 0 runs the full 60 iterations, as Eigen does below.
        solver.solve(x, s.H, s.wx, s.wy, SmoothingSystem::kSize, 60, 0.0, threads, &pool);
    }
}
BENCHMARK(BM_SmoothingSolver)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Solves (H + L) d = -L x, where L is the matrix of the neighbour weights and d the correction to
// x. Assembly and compute run before the loop, so only the iterations are timed.
void BM_EigenConjugateGradient(benchmark::State& state)
{
    SmoothingSystem s;
    const ImageRef size = SmoothingSystem::kSize;
    const int n = size.x * size.y;
    const auto index = [&](int c, int r) { return r * size.x + c; };
    std::vector<Eigen::Triplet<float>> entries;
    Eigen::VectorXf xs(n);
    for (int r = 0; r < size.y; ++r)
        for (int c = 0; c < size.x; ++c) {
            const int i = index(c, r);
            xs[i] = s.x[ImageRef(c, r)];
            entries.emplace_back(i, i, s.H[ImageRef(c, r)]);
            const auto edge = [&](int j, float w) {
                // Repeated positions are summed by setFromTriplets, so an inner pixel ends with H
                // + 4 * 0.0005 on its diagonal.
                entries.emplace_back(i, i, w);
                entries.emplace_back(j, j, w);
                entries.emplace_back(i, j, -w);
                entries.emplace_back(j, i, -w);
            };
            if (c + 1 < size.x)
                edge(index(c + 1, r), s.wx[ImageRef(c, r)]);
            if (r + 1 < size.y)
                edge(index(c, r + 1), s.wy[ImageRef(c, r)]);
        }
    Eigen::SparseMatrix<float> L(n, n), A(n, n);
    A.setFromTriplets(entries.begin(), entries.end());
    Eigen::VectorXf h(n);
    for (int i = 0; i < n; ++i)
        h[i] = s.H[ImageRef(i % size.x, i / size.x)];
    L = A;
    for (int i = 0; i < n; ++i)
        L.coeffRef(i, i) -= h[i];
    const Eigen::VectorXf rhs = -(L * xs);
    // Both triangles are stored, so the product can use the full matrix.
    Eigen::ConjugateGradient<Eigen::SparseMatrix<float>, Eigen::Lower | Eigen::Upper> cg;
    cg.setMaxIterations(60);
    cg.setTolerance(0.0f);
    cg.compute(A);
    for (auto _ : state) {
        // Starts from a zero vector each time, so the passes are identical; allocating d is part
        // of the time.
        Eigen::VectorXf d = cg.solve(rhs);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_EigenConjugateGradient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
