// Dense RGB-D alignment of a synthetic 640 x 480 pair with the tracking
// driver's schedule (40 x 30 down to 160 x 120, iterations 2, 2, 2, the first
// iteration of the two coarse levels rotation only, 2, 4 and 8 bands, 6
// parameters, the tracking robust schedule), on pools of 1 and 2 workers,
// with its stages timed apart, the normal equations of one paired evaluation
// of the coarse solve's dense terms at 640 x 480, the residual passes of such
// an evaluation, and a plain pass over one frame as yardstick.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/align/CentralEstimation.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "tracking/align/PyramidAlignment.h"
#include "tracking/align/ResidualPasses.h"
#include "tracking/align/TileBrightness.h"
#include "tracking/align/UsedResiduals.h"
#include "tracking/align/ViewWarp.h"

namespace {

using namespace rgbdAlign;

// Times dense RGB-D alignment as a whole and in parts: the coarse-to-fine job, one evaluation, the
// warp, the paired normal equations and the residual passes, with a plain sum as yardstick. The
// job, the evaluation and the warp share one rendered pair, built on first use, whose
// configuration() supplies the schedule. The normal equations and residual passes run on 640 x 480
// images filled from seeded generators, so the input repeats from run to run. Inputs are prepared
// outside the timed loops, and a result of each run goes to DoNotOptimize so that the compiler
// keeps the work.
struct Frame {
    PyramidResources record;
    std::array<CVD::Image<unsigned char>, 10> weights;
};

// Holds two rendered frames and the pyramid sets made from them: frame 0 is the moving side and
// frame 3 the reference. Both sets keep raw pointers to the helper and the sensor owned here, so
// they are valid only while this object lives.
struct Pair {
    Pair()
    {
        synthetic::SyntheticSequenceOptions options;
        // The loop below takes frames 0 and 3, so four frames are the least that will do.
        options.frames = 4;
        options.threads = 2;
        synthetic::SyntheticRenderer renderer(options);
        camera = std::make_shared<LinearCamera>(CVD::ImageRef(1280, 960),
                                                std::vector<float>{1050.0f, 1050.0f, 639.5f, 479.5f});
        helper = std::make_unique<LinearCameraHelper>(camera);
        sensor = createSensorProperties(kSensorRealsenseD435);
        ThreadPool pool(2);
        for (int i = 0; i < 2; ++i) {
            Frame& f = frames[i];
            CVD::buildGreyPyramidFromColour(f.record, renderer.colourFrame(3 * i), 1, &allocator, false, false, false);
            CVD::rebuildDepthPyramid(f.record, renderer.depthFrame(3 * i), 1, &allocator, nullptr, false, false, 2,
                                     &pool);
            CVD::buildPyramids(f.record, &allocator, &pool);
            for (std::size_t l = 0; l < 10; ++l) {
                // The weights take their size from the grey levels, so they can be made only once
                // the pyramids are built. A level that is empty gets an empty weight image and the
                // loops over it do nothing.
                f.weights[l] = CVD::Image<unsigned char>(f.record.greyLevels[l].size());
                for (int y = 0; y < f.weights[l].size().y; ++y)
                    for (int x = 0; x < f.weights[l].size().x; ++x)
                        f.weights[l][CVD::ImageRef(x, y)] = 255;
            }
        }
        FrameDepthStats stats;
        // Both sides get the same fixed statistics, and the weighting depth below repeats the mean
        // depth of 2000.
        stats.score = 3000.0f;
        stats.meanDepth = 2000.0f;
        stats.meanIntensity = 128.0f;
        for (std::size_t l = 0; l < 10; ++l) {
            // The moving side brings gradients and masks along with its images; the reference side
            // is given just intensity, depth and weights.
            moving.depthLevels[l] = frames[0].record.depthLevels[l];
            moving.depthGradientLevels[l] = frames[0].record.depthGradientLevels[l];
            moving.maskLevels[l] = frames[0].record.flagLevels[l];
            moving.keyIntensityLevels[l] = frames[0].record.greyLevels[l];
            moving.intensityGradientLevels[l] = frames[0].record.greyGradientLevels[l];
            moving.weightLevels[l] = frames[0].weights[l];
            reference.intensityLevels[l] = frames[1].record.greyLevels[l];
            reference.depthLevels[l] = frames[1].record.depthLevels[l];
            reference.weightLevels[l] = frames[1].weights[l];
        }
        moving.cameraHelper = reference.cameraHelper = helper.get();
        moving.sensorProperties = reference.sensorProperties = sensor.get();
        moving.stats = reference.stats = stats;
        moving.weightingDepth = reference.weightingDepth = 2000.0f;
    }

    // Builds the schedule anew on each call, so a caller may change its copy, as the single
    // evaluation does with parts. The per-level arrays are passed by address, so this object has
    // to outlive the configuration.
    AlignmentConfiguration configuration() const
    {
        AlignmentConfiguration c;
        c.iterationsPerLevel = iterations;
        c.rotationOnlyIterations = rotationOnly;
        c.partsPerLevel = parts;
        c.parameterCount = 6;
        // The levels run from coarse to fine: 5 is 40 x 30, 4 is 80 x 60 and 3 is 160 x 120. That
        // makes three levels, and the per-level arrays need one entry for each.
        c.startLevel = 5;
        c.endLevel = 3;
        c.outputLevel = 3;
        c.mestimatorSettings = &defaultMestimatorSettingsTrack;
        // The driver's switches: depth edges marked, no depth weighting, no
        // photometric term at the finest level, fading by the depth error.
        c.markEdges = 1;
        c.depthWeighting = 0;
        c.disablePhotometricPerLevel = photometricOff;
        c.fadeByGeometricError = 1;
        c.maxRejectedFraction = 0.83f;
        return c;
    }

    // The four arrays are indexed in the order the levels are visited, not by level number. Entry
    // 0 belongs to level 5 and entry 2 to level 3, which therefore has two iterations, none of
    // them rotation only, eight parts and no photometric term.
    std::uint8_t photometricOff[3] = {0, 0, 1};
    int iterations[3] = {2, 2, 2};
    int rotationOnly[3] = {1, 1, 0};
    int parts[3] = {2, 4, 8};
    // Declared ahead of the frames, so it is destroyed after the pyramids that were built with it.
    PerThreadStackBufferAllocator allocator;
    std::shared_ptr<LinearCamera> camera;
    std::unique_ptr<LinearCameraHelper> helper;
    std::unique_ptr<SensorProperties> sensor;
    std::array<Frame, 2> frames;
    MovingPyramidSet moving;
    ReferencePyramidSet reference;
};

Pair& pair()
{
    // Built once and never moved, which keeps the addresses handed out by configuration() valid
    // for all benchmarks.
    static Pair instance;
    return instance;
}

void BM_SingleAlignmentJob(benchmark::State& state)
{
    Pair& p = pair();
    ThreadPool pool(static_cast<std::uint8_t>(state.range(0)));
    PerThreadStackBufferAllocator allocator;
    for (auto _ : state) {
        AlignmentResult result;
        // Each run starts from the identity pose, so the runs do equal work. The configuration is
        // a temporary that lives to the end of the full expression, so run() has to be called in
        // this same statement.
        SingleAlignmentFunctional(p.moving, p.reference, TooN::SIM3<double>(), p.configuration(), &allocator, &result,
                                  &pool)
            .run();
        benchmark::DoNotOptimize(result.pose);
    }
}
// Part of the work is done on pool threads, which the CPU time of the calling thread leaves out.
// Wall-clock time is what makes the runs with 1 and 2 workers comparable.
BENCHMARK(BM_SingleAlignmentJob)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pair's level 3 (160 x 120), the finest level of the schedule; built in
// place, since the reference level keeps a view of the ray image.
struct Levels160x120 {
    explicit Levels160x120(Pair& p)
        : rays(CVD::ImageRef(160, 120)),
          rayView(rays),
          reference(buildReferenceLevel(p.reference, 3, &rayView, nullptr, nullptr, nullptr)),
          moving(buildMovingLevel(p.moving, 3))
    {
    }
    // A copy would hold a reference level that still views the ray image of the original, so
    // copying is ruled out.
    Levels160x120(const Levels160x120&) = delete;
    Levels160x120& operator=(const Levels160x120&) = delete;

    // Members are initialised in the order they are declared here. The rays must exist before
    // their view, and the view before the reference level that is built with it.
    CVD::Image<TooN::Vector<2, float>> rays;
    CVD::SubImage<TooN::Vector<2, float>> rayView;
    const ReferenceLevel reference;
    const MovingLevel moving;
};

// One evaluation at the finest level of the schedule (160 x 120).
void BM_EvaluationAt160x120(benchmark::State& state)
{
    Pair& p = pair();
    ThreadPool pool(static_cast<std::uint8_t>(state.range(0)));
    PerThreadStackBufferAllocator allocator;
    const Levels160x120 levels(p);
    const ReferenceLevel& reference = levels.reference;
    const MovingLevel& moving = levels.moving;
    AlignmentConfiguration c = p.configuration();
    // One evaluation runs without the loop over levels, so the number of parts is set directly, to
    // the value the schedule has for this level.
    c.parts = 8;
    for (auto _ : state) {
        // Statistics and system are new for each run, so nothing carries over from the evaluation
        // before.
        AlignmentStatistics statistics;
        AlignmentSystem system;
        AlignmentFunctional(reference, moving, TooN::SIM3<double>(), c, &allocator, &statistics, &system, &pool,
                            nullptr, nullptr)
            .run();
        benchmark::DoNotOptimize(system.geometricRhs);
    }
}
BENCHMARK(BM_EvaluationAt160x120)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The warp alone at 160 x 120.
void BM_WarpAt160x120(benchmark::State& state)
{
    Pair& p = pair();
    ThreadPool pool(static_cast<std::uint8_t>(state.range(0)));
    PerThreadStackBufferAllocator allocator;
    const Levels160x120 levels(p);
    const ReferenceLevel& reference = levels.reference;
    const MovingLevel& moving = levels.moving;
    rgbdWarp::ReadImages target;
    target.keyIntensity = moving.keyIntensity;
    target.intensity = moving.weight;
    target.depth = moving.depth;
    target.intensityGradient = moving.intensityGradient;
    target.depthGradient = moving.depthGradient;
    target.masks = moving.masks;
    // Size and stride are given once for the whole set and come from the depth image, so the other
    // images must have the same layout.
    target.size = moving.depth.size();
    target.stride = moving.depth.stride();
    // The result buffers are made once outside the loop and reused, so their allocation is not
    // part of the measured time.
    rgbdWarp::ResultBuffers results(&allocator, CVD::ImageRef(160, 120), false, false);
    for (auto _ : state) {
        int outside = 0, rejects = 0;
        // The identity pose and the region from (0, 0) to (160, 120) make the warp cover the full
        // level. The last argument sets as many bands as the pool has workers.
        warpRgbdToView(TooN::SIM3<double>(), target, reference.depth, reference.unprojectionMap, nullptr, nullptr,
                       nullptr, *p.camera, CVD::ImageRef(0, 0), CVD::ImageRef(160, 120), true, false, -1.0f, false,
                       results, outside, rejects, &pool, static_cast<std::uint8_t>(state.range(0)));
        benchmark::DoNotOptimize(outside);
    }
}
BENCHMARK(BM_WarpAt160x120)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The normal equations of one paired evaluation (Jacobian modes 0 and 4 and
// their cross products) at 640 x 480, as the dense pair terms of the coarse
// solve build them at level 1: plain weights, edge damping, the photometric
// term on, two thirds of the pixels used in patches, the rest flagged.
struct PairedLevel640x480 {
    static constexpr int kWidth = 640, kHeight = 480;
    PairedLevel640x480()
        : size(kWidth, kHeight), points(size), photometric(size), geometric(size), intensityGradient(size),
          depthGradient(size), flags(size), rays(size), depth(size), sensor(createSensorProperties(kSensorRealsenseD435))
    {
        // A fixed seed gives the same images in each process with the same standard library. The
        // images share one generator, so adding or removing a draw changes the values that follow
        // it.
        std::mt19937 rng(7);
        // The third component of a point is an inverse depth: the range from 1/3000 to 1/600
        // stands for depths between 600 and 3000.
        std::uniform_real_distribution<float> n(-0.4f, 0.4f), z(1.0f / 3000.0f, 1.0f / 600.0f);
        std::uniform_int_distribution<int> r(-60, 60), edge(0, 9), wide(-300, 300);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const CVD::ImageRef at(x, y);
                // Overlap in blocks of 16 x 16 pixels: about two thirds used.
                const bool used = ((x / 16) * 7 + (y / 16) * 3) % 3 != 0;
                points[at] = TooN::makeVector(n(rng), n(rng), z(rng));
                // About one residual in ten comes from the wide range of -300 to 300 and acts as
                // an outlier; the others stay within -60 to 60.
                photometric[at] = static_cast<short>(edge(rng) == 0 ? wide(rng) : r(rng));
                geometric[at] = static_cast<short>(r(rng));
                intensityGradient[at] = TooN::makeVector<short>(r(rng), r(rng));
                depthGradient[at] = TooN::makeVector<short>(r(rng), r(rng));
                // Channel 0 marks an edge, for about one pixel in ten, and a nonzero channel 1
                // takes the pixel out of use. The two are set independently, so a pixel can carry
                // both.
                flags[at] = TooN::makeVector<unsigned char>(edge(rng) == 0, used ? 0 : 1);
                rays[at] = TooN::makeVector(n(rng), n(rng));
                // The sum x + y is at most 639 + 479 = 1118, so the depths run from 800 to 1918
                // and the modulo never wraps at this size.
                depth[at] = static_cast<unsigned short>(800 + (x + y) % 2000);
            }
        p.points = points;
        p.photometricResidual = photometric;
        p.geometricResidual = geometric;
        p.intensityGradient = intensityGradient;
        p.depthGradient = depthGradient;
        p.flags = flags;
        p.unprojectionMap = rays;
        p.depth = depth;
        p.imageSize = size;
        // Half of the 1050 that the 1280 x 960 camera of the rendered pair has, as fits an image
        // of half the width.
        p.levelCamera[0] = 525.0f;
        p.photometricEnabled = true;
        p.edgeMode = 1;
        p.jacobianMode = 0;
        p.parameterCount = 6;
        // The parameters point to the pose and the sensor of this same object, so it must stay
        // where it was built. The benchmark keeps it as a static for that reason too.
        p.pose = &pose;
        p.sensorProperties = sensor.get();
    }

    CVD::ImageRef size;
    CVD::Image<TooN::Vector<3, float>> points;
    CVD::Image<short> photometric, geometric;
    CVD::Image<helpers::Gradient> intensityGradient, depthGradient;
    CVD::Image<helpers::Flags> flags;
    CVD::Image<TooN::Vector<2, float>> rays;
    CVD::Image<unsigned short> depth;
    std::unique_ptr<SensorProperties> sensor;
    // The last coefficient is the logarithm of the scale, so zero gives a scale of one and the
    // pose is a plain rigid motion.
    TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
    helpers::CentralEstimationParameters p;
};

void BM_PairedNormalEquations640x480(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; as
    // a static, the level is filled only the first time.
    static const PairedLevel640x480 level;
    helpers::NormalEquationSums first, second;
    helpers::RowCrossProducts cross;
    for (auto _ : state) {
        // The first set of sums belongs to the mode in the parameters, 0, and the second to the
        // mode passed here, 4; the cross products couple the two.
        helpers::computeCentralEstimationPair(level.p, 4, first, second, cross, level.size);
        benchmark::DoNotOptimize(cross.geometric[0][0]);
    }
}
BENCHMARK(BM_PairedNormalEquations640x480)->Unit(benchmark::kMicrosecond);

// The passes of one dense pair evaluation at 640 x 480 between the warp and
// the normal equations (residuals, normalisation, occlusion count, robust
// cutoff and its flags, tile means, root mean squares): the serial kernels
// one after the other, and the two walks over the rows that replace them. A
// warped view of two overlapping key frames: blocks of 16 x 16 pixels
// outside the overlap, the rest with noisy depth and intensity.
struct WarpedLevel640x480 {
    static constexpr int kWidth = 640, kHeight = 480;
    // Marks a pixel without a photometric residual. It is the largest short, far from real
    // differences here, which stay within -40 to 40.
    static constexpr short kInvalid = 0x7FFF;
    static constexpr unsigned char kReject = 1;
    WarpedLevel640x480()
        : size(kWidth, kHeight), referenceIntensity(size), keyIntensity(size), warpedDepth(size), depth(size),
          masks(size), photometric(size), residual(size), normalised(size), intensityGradient(size),
          depthGradient(size)
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> grey(200, 3800), noise(-40, 40), step(-60, 60), edge(0, 19);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const CVD::ImageRef at(x, y);
                // The term with y is a multiple of three, so the outcome depends on x alone.
                // Columns 0 to 15 give 0 and lie outside, 16 to 47 give 1 and 2 and are used, and
                // 48 to 63 give 0 again. Of the 40 block columns 26 are used, or 65 percent.
                const bool used = ((x / 16) * 7 + (y / 16) * 3) % 3 != 0;
                const int g = grey(rng);
                referenceIntensity[at] = static_cast<unsigned short>(g);
                // Grey values of 200 to 3800 with noise of up to 40 stay between 160 and 3840, so
                // a used pixel can never meet 0xFFFF, which stands for no value.
                keyIntensity[at] = used ? static_cast<unsigned short>(g + noise(rng)) : 0xFFFF;
                // Here the modulo does wrap: x + 3 * y reaches 639 + 1437 = 2076, which gives 876.
                // Depths stay within 800 to 2799, and with the step added the warped depth stays
                // within 740 to 2859, so neither leaves the range of an unsigned short.
                const int d = 800 + (x + 3 * y) % 2000;
                depth[at] = used ? static_cast<unsigned short>(d) : 0;
                warpedDepth[at] = static_cast<unsigned short>(d + step(rng));
                masks[at] = TooN::makeVector<unsigned char>(edge(rng) == 0, used ? 0 : kReject);
                intensityGradient[at] = TooN::makeVector<short>(static_cast<short>(noise(rng)), 3);
                depthGradient[at] = TooN::makeVector<short>(static_cast<short>(noise(rng)), -3);
            }
        // Both residual benchmarks take their occlusion settings from here, so they count by the
        // same rule.
        occlusions.minResidual = 20;
        occlusions.skipChannel0 = true;
        occlusions.negate = true;
        occlusions.weighted = true;
        occlusions.weightNumerator = 700.0f;
        occlusions.weightCap = 1.5f;
    }

    // Flags set by one run stay set in the next and the gradients keep
    // halving: every run does the same work.
    CVD::ImageRef size;
    CVD::Image<unsigned short> referenceIntensity, keyIntensity, warpedDepth, depth;
    CVD::Image<TooN::Vector<2, unsigned char>> masks;
    CVD::Image<short> photometric, residual, normalised;
    CVD::Image<TooN::Vector<2, short>> intensityGradient, depthGradient;
    CVD::CountOcclusionsConfig occlusions;
    std::array<int, CVD::kResidualHistogramEntries> histogram{};
};

void BM_ResidualPassesSerial640x480(benchmark::State& state)
{
    // Not const, because the passes write residuals, flags and gradients into it. The benchmark of
    // the two walks has a static of its own, so neither works on images the other has changed.
    static WarpedLevel640x480 level;
    WarpedLevel640x480& l = level;
    const TileGrid grid = tileGrid(0, 0, l.size);
    // The kernels as they were before the walks: none of them had a vector path.
    const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
    for (auto _ : state) {
        for (int y = 0; y < l.size.y; ++y)
            for (int x = 0; x < l.size.x; ++x) {
                const CVD::ImageRef at(x, y);
                const unsigned short a = l.referenceIntensity[at], b = l.keyIntensity[at];
                // The marker is tested on both sides before subtracting; otherwise a missing value
                // would pass for a huge difference.
                l.photometric[at] = (a == 0xFFFF || b == 0xFFFF) ? l.kInvalid : static_cast<short>(a - b);
            }
        for (int y = 0; y < l.size.y; ++y)
            for (int x = 0; x < l.size.x; ++x) {
                const CVD::ImageRef at(x, y);
                // The difference is taken modulo 65536 and then read as signed: 1000 - 1040
                // becomes 65496 and then -40. Outside the overlap the depth is 0 and the result is
                // just the warped depth, but those pixels carry the reject flag.
                l.residual[at] = static_cast<short>(static_cast<std::uint16_t>(l.warpedDepth[at] - l.depth[at]));
            }
        CVD::SubImage<short> normalised = l.normalised;
        // The normalised residual is made first because the occlusion count, the scale estimate
        // and the threshold all read it.
        CVD::depthNormalisedResidual(l.depth, l.residual, l.masks, normalised, l.kReject, 1, nullptr);
        int occluded = 0;
        CVD::countOcclusions(l.normalised, l.residual, l.depth, l.masks, l.occlusions, occluded, 1, nullptr);
        float rms = 0.0f, median = 0.0f;
        // The cutoff comes from the residuals of the whole image, so no pixel can be flagged
        // against it until this pass has ended.
        const float cutoff = CVD::estimateResidualScale(l.normalised, l.masks, l.kReject, 1, l.kInvalid,
                                                        l.histogram.data(), 6, 40, 159, 3.8f, false, &rms, &median);
        int flagged = 0;
        CVD::SubImage<TooN::Vector<2, unsigned char>> masks = l.masks;
        // Adding 0.5 before the cast rounds a positive cutoff to the nearest integer, so 12.6
        // becomes 13.
        CVD::thresholdResidualFlags(l.normalised, static_cast<short>(static_cast<int>(cutoff + 0.5f)), masks, l.kReject,
                                    1, flagged, 1, nullptr);
        // The means read the masks, so they follow the threshold pass, which may have added flags
        // to them.
        const TileMeans tiles = tileBrightnessMeans(l.referenceIntensity, l.keyIntensity, l.masks, grid, l.kReject,
                                                    l.size);
        UsedResidualImages used{l.masks, l.photometric, l.normalised, l.intensityGradient, l.depthGradient};
        ResidualRms photometricRms, geometricRms;
        // Comes last, since it needs the final flags and the tile means, and it alters the
        // gradients in place.
        finishUsedResiduals(used, &tiles, l.kReject, l.kInvalid, photometricRms, geometricRms, 1, nullptr, 1);
        benchmark::DoNotOptimize(geometricRms.rms);
        benchmark::DoNotOptimize(occluded);
    }
}
BENCHMARK(BM_ResidualPassesSerial640x480)->Unit(benchmark::kMicrosecond);

void BM_ResidualPassesInTwoWalks640x480(benchmark::State& state)
{
    static WarpedLevel640x480 level;
    WarpedLevel640x480& l = level;
    const TileGrid grid = tileGrid(0, 0, l.size);
    for (auto _ : state) {
        WarpedResidualImages images{l.referenceIntensity, l.keyIntensity, l.warpedDepth, l.depth, l.masks,
                                    l.photometric,        l.residual,     l.normalised};
        WarpedResidualCounts counts;
        // The pass counts into the level's histogram through this pointer, and the scale estimate
        // below reads the same array.
        counts.histogram = l.histogram.data();
        // The first walk takes over what the serial version does in separate passes up to the
        // histogram: both residuals, the normalisation and the occlusion count.
        warpedResidualPass(images, l.kReject, l.kInvalid, &l.occlusions, counts);
        float rms = 0.0f, median = 0.0f;
        // Works from the counts alone and does not visit the pixels again. It needs the histogram
        // of the full image, which is why the work splits into two walks at this point and not
        // one.
        const float cutoff = CVD::residualScaleOfCounts(l.histogram.data(), counts.counted, counts.squares, 6, 40,
                                                        159, 3.8f, false, &rms, &median);
        int flagged = 0;
        UsedResidualImages used{l.masks, l.photometric, l.normalised, l.intensityGradient, l.depthGradient};
        // The second walk gets the intensities and the grid instead of finished means, because the
        // means depend on flags that this same walk sets.
        const TileSources sources{l.referenceIntensity, l.keyIntensity, grid};
        ResidualRms photometricRms, geometricRms;
        // Flags pixels by the rounded cutoff, forms the tile means and finishes the residuals, the
        // work of the last three serial passes. The reject flag is passed twice, once for the
        // flagging and once for the finishing.
        flagAndFinishUsedResiduals(used, static_cast<short>(static_cast<int>(cutoff + 0.5f)), l.kReject, flagged,
                                   &sources, l.kReject, l.kInvalid, photometricRms, geometricRms);
        benchmark::DoNotOptimize(geometricRms.rms);
        benchmark::DoNotOptimize(counts.occluded);
    }
}
BENCHMARK(BM_ResidualPassesInTwoWalks640x480)->Unit(benchmark::kMicrosecond);

// Yardstick: one pass summing a 640 x 480 float image.
void BM_YardstickSum640x480(benchmark::State& state)
{
    // The image has 307,200 values of 1.5, which add up to 460,800; a float holds that sum and
    // each step towards it exactly.
    std::vector<float> image(640 * 480, 1.5f);
    for (auto _ : state) {
        // std::accumulate adds in order from the first value to the last, so this is one
        // sequential pass over the memory.
        float sum = std::accumulate(image.begin(), image.end(), 0.0f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_YardstickSum640x480)->Unit(benchmark::kMicrosecond);

} // namespace
