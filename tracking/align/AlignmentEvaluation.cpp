#include "tracking/align/AlignmentEvaluation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/ImageRows.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/ResidualClassification.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "imaging/kernels/WarpValidity.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/CentralEstimation.h"
#include "tracking/align/ResidualPasses.h"
#include "tracking/align/TileBrightness.h"
#include "tracking/align/UsedResiduals.h"
#include "tracking/align/ViewWarp.h"

namespace rgbdAlign {

namespace {

constexpr short kInvalidResidual = 0x7FFF;
constexpr unsigned char kRejectKey = 1;

using Flags = TooN::Vector<2, unsigned char>;

// Keyed allocator slots of the evaluation's working images (the warp's
// buffers hold 0 to 6, 11, 12, 18 to 20, 22, 24 and 25).
constexpr int kPhotometricResidualSlot = 7;
constexpr int kDepthResidualSlot = 8;
constexpr int kNormalisedResidualSlot = 9;
constexpr int kEdgeWeightSlot = 13;
constexpr int kWarpedInverseDepthSlot = 14;
constexpr int kWarpedEdgeSlot = 15;

// Depth edges of the warped view: inverse-depth step k * 320 / side, depth
// steps from 25 mm, always from 400 mm (the key frames' own edge rule).
constexpr float kEdgeThresholdFactor = 0.025f;
constexpr unsigned kEdgeMinStep = 25;
constexpr unsigned kEdgeMaxStep = 400;
constexpr int kEdgeMaskChannel = 1;

// Pixels of the smallest level whose bands and kernel stripes go to workers.
// Below it (every tracking level, up to 212 x 120) a hand-off and the wait for
// it took longer than the stripe it carried: a whole frame-to-frame alignment
// ran in a third of the time on one thread, a tracking alignment in 85 %
// (measured on two cores).
constexpr int kSmallestHandedOffLevel = 1 << 15;

int workerThreads(ThreadPool* pool)
{
    if (pool == nullptr || ThreadPool::runEverythingOnCaller())
        return 1;
    return std::max<int>(1, pool->currentThreadLimit());
}

void photometricResidual(const CVD::SubImage<unsigned short>& reference, const CVD::SubImage<unsigned short>& key,
                         CVD::SubImage<short>& out)
{
    for (int y = 0; y < out.size().y; ++y) {
        const unsigned short* a = CVD::rowOf(reference, y);
        const unsigned short* b = CVD::rowOf(key, y);
        short* o = CVD::rowOf(out, y);
        for (int x = 0; x < out.size().x; ++x)
            o[x] = (a[x] == 0xFFFF || b[x] == 0xFFFF)
                       ? kInvalidResidual
                       : static_cast<short>(static_cast<int>(a[x]) - static_cast<int>(b[x]));
    }
}

void depthResidual(const CVD::SubImage<unsigned short>& warped, const CVD::SubImage<unsigned short>& sampled,
                   CVD::SubImage<short>& out)
{
    for (int y = 0; y < out.size().y; ++y) {
        const unsigned short* a = CVD::rowOf(warped, y);
        const unsigned short* b = CVD::rowOf(sampled, y);
        short* o = CVD::rowOf(out, y);
        for (int x = 0; x < out.size().x; ++x)
            o[x] = static_cast<short>(static_cast<std::uint16_t>(a[x] - b[x]));
    }
}

// The residual passes halve the gradients of the pixels they use; without
// them the same scale is restored here.
void halveUsedGradients(const CVD::SubImage<Flags>& masks, CVD::SubImage<TooN::Vector<2, short>>& gradients)
{
    for (int y = 0; y < gradients.size().y; ++y)
        for (int x = 0; x < gradients.size().x; ++x) {
            const CVD::ImageRef at(x, y);
            if (masks[at][1] == kRejectKey)
                continue;
            TooN::Vector<2, short>& g = gradients[at];
            g[0] = static_cast<short>(g[0] >> 1);
            g[1] = static_cast<short>(g[1] >> 1);
        }
}

// Marks the depth discontinuities of the warped view (the frame's depth as
// the key frame sees it) as rejected, with the key frames' edge thresholds.
void markWarpedDepthEdges(rgbdWarp::ResultBuffers& warp, BufferAllocator* scratch, std::uint8_t parts,
                          ThreadPool* pool)
{
    const CVD::ImageRef size = warp.warpedDepth.size();
    if (size.x < 3 || size.y < 2)
        return;
    CVD::ManagedImage<float> inverse(size, scratch, kWarpedInverseDepthSlot);
    CVD::ManagedImage<unsigned char> edges(size, scratch, kWarpedEdgeSlot);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef at(x, y);
            const unsigned short d = warp.warpedDepth[at];
            inverse[at] = d == 0 ? 0.0f : 1000.0f / static_cast<float>(d);
            edges[at] = 0;
        }
    const float threshold = 320.0f / static_cast<float>(std::max(size.x, size.y)) * kEdgeThresholdFactor;
    CVD::SubImage<unsigned char> edgeView = edges;
    CVD::markDepthEdges(inverse, warp.warpedDepth, kRejectKey, threshold, kEdgeMinStep, kEdgeMaxStep, edgeView, parts,
                        pool);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef at(x, y);
            if (edges[at] == kRejectKey)
                warp.masks[at][kEdgeMaskChannel] = kRejectKey;
        }
}

CVD::CountOcclusionsConfig occlusionCountConfig(const AlignmentConfiguration& c, const ReferenceLevel& reference)
{
    const int numerator =
        reference.sensorProperties != nullptr ? reference.sensorProperties->occlusionWeightNumerator() : -1;
    CVD::CountOcclusionsConfig config;
    config.minResidual = c.occlusionThreshold;
    config.key = 1;
    config.skipChannel0 = true;
    config.negate = true;
    config.weighted = numerator > 0;
    config.squared = false;
    config.weightNumerator = static_cast<float>(numerator);
    config.weightCap = 1.5f;
    return config;
}

} // namespace

TileGrid tileGrid(int tilesX, int tilesY, CVD::ImageRef size)
{
    TileGrid grid{tilesX, tilesY};
    if (tilesX < 1 || tilesY < 1) {
        const int pixels = size.x * size.y;
        grid = pixels <= 1500 ? TileGrid{10, 10} : pixels <= 5000 ? TileGrid{16, 12} : TileGrid{20, 20};
    }
    if (size.x % grid.x != 0)
        ++grid.x;
    if (size.y % grid.y != 0)
        ++grid.y;
    // A level smaller than its grid would get tiles of no pixels.
    grid.x = std::max(1, std::min(grid.x, size.x));
    grid.y = std::max(1, std::min(grid.y, size.y));
    return grid;
}

AlignmentFunctional::AlignmentFunctional(const ReferenceLevel& reference, const MovingLevel& moving,
                                         const TooN::SIM3<double>& pose, const AlignmentConfiguration& configuration,
                                         BufferAllocator* fallbackAllocator, AlignmentStatistics* statistics,
                                         AlignmentSystem* system, ThreadPool* nestedPool,
                                         CVD::SubImage<int>* residualOutput,
                                         CVD::SubImage<unsigned char>* weightOutput)
    : reference(reference), moving(moving), pose(pose), configuration(configuration),
      fallbackAllocator(fallbackAllocator), statistics(statistics), system(system), residualOutput(residualOutput),
      weightOutput(weightOutput)
{
    this->pool = nestedPool;
}

void AlignmentFunctional::alsoBuildMode(std::int32_t mode, AlignmentSystem* second, helpers::RowCrossProducts* cross)
{
    if (second == nullptr || cross == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment second system without its outputs", __LINE__);
    secondMode = mode;
    secondSystem = second;
    secondCross = cross;
}

void AlignmentFunctional::run()
{
    const AlignmentConfiguration& c = configuration;
    AlignmentStatistics& s = *statistics;
    BufferAllocator* scratch = allocator != nullptr ? allocator : fallbackAllocator;
    std::array<int, CVD::kResidualHistogramEntries> histogram{};
    const int p = c.parameterCount == 3 ? 3 : c.parameterCount == 6 ? 6 : 7;
    const float rejectionLimit = c.relaxedRejection ? 0.89f : c.maxRejectedFraction;
    s.appliedGeometricWeight = 1.0f;

    const bool photometricOn = !c.disablePhotometric &&
                               (c.photometricOnly || (brightnessInRange(reference.stats) && brightnessInRange(moving.stats)));
    if (c.updateMode == 2 || c.updateMode == 3 || c.updateMode == 5)
        GS_RAISE_INTERNAL_ERROR("Alignment update mode not supported", __LINE__);
    if (c.normalThreshold >= 0.0f && reference.normals.data() == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment normal test without reference normals", __LINE__);
    if (c.disablePhotometric && c.photometricOnly)
        GS_RAISE_INTERNAL_ERROR("Alignment photometric term both disabled and alone", __LINE__);
    if (scratch == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment evaluation without a scratch allocator", __LINE__);
    if (moving.cameraHelper == nullptr || moving.cameraHelper->camera == nullptr || moving.sensorProperties == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment evaluation without the key frame's camera or sensor", __LINE__);

    s.failed = 0;
    const CVD::ImageRef size = reference.depth.size();
    s.width = size.x;
    s.height = size.y;
    const int pixels = size.x * size.y;
    const BasicCamera& keyCamera = *moving.cameraHelper->camera;
    const int keyLevel = pyramidLevelForSize(keyCamera.size, moving.size());
    int invalid = reference.invalidDepthCount;
    if (invalid < 0) {
        invalid = 0;
        for (int y = 0; y < size.y; ++y) {
            const unsigned short* row = CVD::rowOf(reference.depth, y);
            for (int x = 0; x < size.x; ++x)
                invalid += row[x] == 0;
        }
    }
    if (c.normalThreshold >= 0.0f && moving.normals.data() == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment normal test without key-frame normals", __LINE__);

    const TileGrid grid = tileGrid(c.tilesX, c.tilesY, size);
    const int threads = workerThreads(pool);
    const int accumulationParts = pixels >= 500 ? std::min(c.parts & 0xFF, threads) : std::min(c.parts & 0xFF, 1);
    const int kernelParts =
        pixels >= 1000 ? std::min(c.parts & 0xFF, std::min(threads, 4)) : std::min(c.parts & 0xFF, 1);
    const TooN::Vector<4, float> keyIntrinsics = keyCamera.intrinsicsAtLevel(static_cast<std::uint8_t>(keyLevel));
    if (c.customWeightingDepth && !(reference.weightingDepth > 0.0f && moving.weightingDepth > 0.0f))
        GS_RAISE_INTERNAL_ERROR("Alignment needs positive weighting depths on both levels", __LINE__);

    // On a small level every band and stripe runs here, in the same bands and
    // stripes: handing them to workers costs more than the work itself.
    const bool handsOff = pixels >= kSmallestHandedOffLevel;
    bandLimit = handsOff ? c.bandThreadLimit : 1;
    const std::uint8_t f = handsOff ? static_cast<std::uint8_t>(std::max(1, kernelParts)) : 1;
    // Run serially, the residuals, their normalisation, the occlusion count,
    // the robust cutoff, its flags, the tile means and the root mean squares
    // take two walks over the rows instead of nine passes over the level,
    // wherever nothing between them changes the flags the walks read (the
    // classification and the reprojection test do), no stripes split the
    // sums and no optional output is asked for.
    const bool fusedPasses = !CVD::runsInParallel(f, pool) && !c.skipResidualAnalysis && !c.weightedDepthResidual &&
                             c.depthResidualMode < 1 && c.classifyDepthThreshold <= 0 && c.depthWeightCap <= 0 &&
                             residualOutput == nullptr && weightOutput == nullptr;
    // Every working image comes from the scratch allocator under its own key
    // and goes back in reverse order (locals are destroyed in reverse). The
    // warp covers the whole grid; the depth residuals are written on every
    // path, the photometric ones whenever the term is on, the normalised ones
    // by the fused walks: those images are not cleared first.
    rgbdWarp::ResultBuffers warp(scratch, size, false, c.normalThreshold >= 0.0f, true);
    CVD::ManagedImage<short> photometric(size, scratch, kPhotometricResidualSlot,
                                         CVD::fillUnlessWrittenInFull(photometricOn));
    CVD::ManagedImage<short> residual(size, scratch, kDepthResidualSlot, CVD::ImageFill::WrittenBeforeRead);
    CVD::ManagedImage<short> normalised(size, scratch, kNormalisedResidualSlot,
                                        CVD::fillUnlessWrittenInFull(fusedPasses));
    CVD::ManagedImage<float> edgeWeight(c.edgeMode == 2 ? size : CVD::ImageRef(0, 0), scratch, kEdgeWeightSlot);

    // 10.1: warp the frame into the key frame.
    int outsideCount = 0, normalRejects = 0;
    const CVD::SubImage<NormalPixel> sourceNormals = reference.normals, targetNormals = moving.normals;
    const bool withNormals = c.normalThreshold >= 0.0f;
    const std::uint8_t warpParts = static_cast<std::uint8_t>(std::max(1, accumulationParts));
    if (moving.isPacked()) {
        const rgbdWarp::PackedReadImages target{moving.packedDgm, moving.packedGg, moving.packedDgm.size(),
                                                moving.packedDgm.stride()};
        warpRgbdToViewPacked(pose, target, reference.depth, reference.unprojectionMap,
                             withNormals ? &sourceNormals : nullptr, withNormals ? &targetNormals : nullptr, nullptr,
                             keyCamera, size, c.normalThreshold, false, warp, outsideCount, normalRejects, pool,
                             warpParts, bandLimit);
    } else {
        rgbdWarp::ReadImages target;
        target.keyIntensity = moving.keyIntensity;
        target.intensity = moving.weight;
        target.depth = moving.depth;
        target.intensityGradient = moving.intensityGradient;
        target.depthGradient = moving.depthGradient;
        target.masks = moving.masks;
        target.size = moving.depth.size();
        target.stride = moving.depth.stride();
        warpRgbdToView(pose, target, reference.depth, reference.unprojectionMap,
                       withNormals ? &sourceNormals : nullptr, withNormals ? &targetNormals : nullptr, nullptr,
                       keyCamera, CVD::ImageRef(0, 0), size, true, false, c.normalThreshold, false, warp, outsideCount,
                       normalRejects, pool, warpParts, bandLimit);
    }
    s.outsideFraction = static_cast<float>(outsideCount) / static_cast<float>(pixels);

    // Depth edges of the warped view: there the key frame is sampled across
    // a discontinuity, mixing foreground and background depth.
    if (c.markEdges)
        markWarpedDepthEdges(warp, scratch, f, pool);
    if (c.edgeMode == 2)
        CVD::viewpointChangeWeights(warp.masks, reference.depth, reference.unprojectionMap, warp.viewPoint, pose,
                                    kRejectKey, edgeWeight, f, pool);

    if (fusedPasses) {
        s.limitA = static_cast<float>(c.mestimatorSettings->mLimitA);
        WarpedResidualImages warped{reference.intensity, warp.keyIntensity, warp.warpedDepth, warp.depth, warp.masks,
                                    photometricOn ? CVD::SubImage<short>(photometric) : CVD::SubImage<short>(),
                                    residual, normalised};
        CVD::CountOcclusionsConfig occlusionConfig;
        if (c.occlusionThreshold > 0)
            occlusionConfig = occlusionCountConfig(c, reference);
        WarpedResidualCounts counts;
        counts.histogram = histogram.data();
        warpedResidualPass(warped, kRejectKey, kInvalidResidual, c.occlusionThreshold > 0 ? &occlusionConfig : nullptr,
                           counts);
        float rms = 0.0f, median = 0.0f;
        const MestimatorSettings& m = *c.mestimatorSettings;
        const float cutoff = CVD::residualScaleOfCounts(
            histogram.data(), counts.counted, counts.squares, p, static_cast<short>(m.mMinCutoff),
            static_cast<short>(m.mMaxCutoff), static_cast<float>(m.mCutoffFactor), false, &rms, &median);
        s.cutoff = cutoff;
        s.medianResidual = median;
        int newlyFlagged = 0;
        UsedResidualImages used{warp.masks, photometricOn ? CVD::SubImage<short>(photometric) : CVD::SubImage<short>(),
                                normalised, warp.intensityGradient, warp.depthGradient};
        const TileSources tileSources{reference.intensity, warp.keyIntensity, grid};
        ResidualRms photometricRms, geometricRms;
        flagAndFinishUsedResiduals(used, static_cast<short>(static_cast<int>(cutoff + 0.5f)), kRejectKey,
                                   newlyFlagged, photometricOn && c.tileBrightnessCompensation ? &tileSources : nullptr,
                                   kRejectKey, kInvalidResidual, photometricRms, geometricRms);
        s.cutoffFlaggedFraction = static_cast<float>(newlyFlagged) / static_cast<float>(pixels);
        finishEvaluation(photometric, residual, warp, edgeWeight, keyIntrinsics, p, photometricOn, accumulationParts,
                         photometricRms, geometricRms, counts.occluded, invalid, rejectionLimit);
        return;
    }

    // 10.5 to 10.7: residuals.
    if (photometricOn)
        photometricResidual(reference.intensity, warp.keyIntensity, photometric);
    depthResidual(warp.warpedDepth, warp.depth, residual);
    if (c.skipResidualAnalysis) {
        // Without the analysis nothing is flagged or rejected here: the
        // caller's own masks decide which pixels enter the equations.
        s.photometricUsed = photometricOn ? 1 : 0;
        halveUsedGradients(warp.masks, warp.intensityGradient);
        halveUsedGradients(warp.masks, warp.depthGradient);
        buildNormalEquations(photometric, residual, warp, edgeWeight, keyIntrinsics, p, photometricOn,
                             accumulationParts);
        return;
    }
    s.limitA = static_cast<float>(c.mestimatorSettings->mLimitA);
    if (c.weightedDepthResidual)
        CVD::weightedResidualLevel(warp.depth, warp.depthGradient, residual, warp.masks, normalised, kRejectKey,
                                   keyIntrinsics[0], c.depthResidualMode, nullptr, 0, CVD::ImageRef(0, 0), f, pool);
    else if (c.depthResidualMode >= 1)
        CVD::depthScaledResidual(warp.depth, residual, warp.masks, normalised, kRejectKey, c.depthResidualMode,
                                 nullptr, 0, CVD::ImageRef(0, 0), f, pool);
    else
        CVD::depthNormalisedResidual(warp.depth, residual, warp.masks, normalised, kRejectKey, f, pool);

    // 10.8: classification of residual pixels: points behind the key
    // frame's surface by more than the threshold (hidden in the key frame).
    if (c.classifyDepthThreshold > 0) {
        int classified = 0;
        CVD::classifyResidualPixels(normalised, residual, warp.masks, c.classifyDepthThreshold, kRejectKey, false,
                                    false, classified, f, pool);
    }

    // 10.9: occlusions.
    int occluded = 0;
    if (c.occlusionThreshold > 0) {
        const CVD::CountOcclusionsConfig config = occlusionCountConfig(c, reference);
        CVD::countOcclusions(normalised, residual, warp.depth, warp.masks, config, occluded, f, pool);
    }

    // 10.10: the key frame's surface carried back into the frame must agree
    // with the frame's own depth.
    if (c.depthWeightCap > 0) {
        if (reference.cameraHelper == nullptr || reference.cameraHelper->camera == nullptr)
            GS_RAISE_INTERNAL_ERROR("Alignment reprojection test without the frame's camera", __LINE__);
        CVD::rejectInconsistentDepth(warp.viewPoint, warp.depth, reference.depth, *reference.cameraHelper->camera,
                                     pose.inverse(), warp.masks, c.depthWeightCap, c.depthWeightCap / 2, kRejectKey,
                                     f, pool);
    }

    // 10.11 and 10.12: robust cutoff and outlier flags.
    float rms = 0.0f, median = 0.0f;
    const MestimatorSettings& m = *c.mestimatorSettings;
    const float cutoff = CVD::estimateResidualScale(
        normalised, warp.masks, kRejectKey, 1, kInvalidResidual, histogram.data(), p,
        static_cast<short>(m.mMinCutoff), static_cast<short>(m.mMaxCutoff), static_cast<float>(m.mCutoffFactor),
        false, &rms, &median);
    s.cutoff = cutoff;
    s.medianResidual = median;
    int newlyFlagged = 0;
    CVD::thresholdResidualFlags(normalised, static_cast<short>(static_cast<int>(cutoff + 0.5f)), warp.masks,
                                kRejectKey, 1, newlyFlagged,
                                size.x < 71 ? 1 : static_cast<unsigned char>(std::min<int>(f, 2)), pool);
    s.cutoffFlaggedFraction = static_cast<float>(newlyFlagged) / static_cast<float>(pixels);

    // 10.13: tile brightness means, taken out of the residuals with 10.15.
    std::optional<TileMeans> tiles;
    if (photometricOn && c.tileBrightnessCompensation)
        tiles = tileBrightnessMeans(reference.intensity, warp.keyIntensity, warp.masks, grid, kRejectKey, size);

    // 10.14: optional outputs.
    if (residualOutput != nullptr) {
        const CVD::ImageRef overlap(std::min(size.x, residualOutput->size().x), std::min(size.y, residualOutput->size().y));
        for (int y = 0; y < overlap.y; ++y)
            for (int x = 0; x < overlap.x; ++x) {
                const CVD::ImageRef at(x, y);
                (*residualOutput)[at] = warp.masks[at][1] == kRejectKey ? c.rejectedMarker : residual[at];
            }
    }
    if (weightOutput != nullptr) {
        const CVD::ImageRef overlap(std::min(size.x, weightOutput->size().x), std::min(size.y, weightOutput->size().y));
        for (int y = 0; y < overlap.y; ++y)
            for (int x = 0; x < overlap.x; ++x) {
                const CVD::ImageRef at(x, y);
                (*weightOutput)[at] = warp.masks[at][1] == kRejectKey ? 0 : warp.intensity[at];
            }
    }

    // 10.15: root mean squares; the gradients of used pixels are halved. The
    // outputs above read neither the photometric residuals nor the gradients.
    // One band: at the tracking levels (at most 160 x 120) handing half the
    // rows to a second worker cost more than it saved (measured).
    UsedResidualImages used{warp.masks, photometricOn ? CVD::SubImage<short>(photometric) : CVD::SubImage<short>(),
                            normalised, warp.intensityGradient, warp.depthGradient};
    ResidualRms photometricRms, geometricRms;
    finishUsedResiduals(used, tiles ? &*tiles : nullptr, kRejectKey, kInvalidResidual, photometricRms, geometricRms,
                        1, pool, bandLimit);
    finishEvaluation(photometric, residual, warp, edgeWeight, keyIntrinsics, p, photometricOn, accumulationParts,
                     photometricRms, geometricRms, occluded, invalid, rejectionLimit);
}

void AlignmentFunctional::finishEvaluation(const CVD::SubImage<short>& photometric,
                                           const CVD::SubImage<short>& residual, rgbdWarp::ResultBuffers& warp,
                                           const CVD::SubImage<float>& edgeWeight,
                                           const TooN::Vector<4, float>& keyIntrinsics, int p, bool photometricOn,
                                           int accumulationParts, const ResidualRms& photometricRms,
                                           const ResidualRms& geometricRms, int occluded, int invalid,
                                           float rejectionLimit)
{
    const AlignmentConfiguration& c = configuration;
    AlignmentStatistics& s = *statistics;
    const CVD::ImageRef size = reference.depth.size();
    const int pixels = size.x * size.y;
    if (photometricOn) {
        s.photometricSkipped = photometricRms.skipped;
        s.photometricError = photometricRms.rms;
    } else {
        // Nothing wrote a photometric residual: no error to report from it.
        s.photometricError = 1e8f;
        s.photometricSkipped = pixels;
    }
    const int skipped = geometricRms.skipped;
    s.geometricError = geometricRms.rms;

    // 10.16 to 10.18: statistics and rejection.
    s.weightedGeometricError = s.geometricError > 8000.0f
                                   ? 1e8f
                                   : moving.sensorProperties->depthWeight(moving.stats.meanDepth) * s.geometricError;
    int valid = pixels - invalid;
    if (valid == 0)
        valid = 1;
    s.occludedFraction = std::min(1.0f, static_cast<float>(occluded) / static_cast<float>(valid));
    s.rejectedFraction = static_cast<float>(skipped - invalid) / static_cast<float>(valid);
    s.usedFraction = static_cast<float>(pixels - skipped) / static_cast<float>(pixels);
    s.occludedCount = occluded;
    s.validDepthCount = valid;
    s.photometricUsed = photometricOn ? 1 : 0;
    if (s.rejectedFraction > rejectionLimit || skipped == pixels || s.usedFraction < c.minUsedFraction) {
        s.failed = 1;
        return;
    }

    buildNormalEquations(photometric, residual, warp, edgeWeight, keyIntrinsics, p, photometricOn,
                         accumulationParts);
}

void AlignmentFunctional::buildNormalEquations(const CVD::SubImage<short>& photometric,
                                               const CVD::SubImage<short>& residual, rgbdWarp::ResultBuffers& warp,
                                               const CVD::SubImage<float>& edgeWeight,
                                               const TooN::Vector<4, float>& keyIntrinsics, int p, bool photometricOn,
                                               int accumulationParts)
{
    const AlignmentConfiguration& c = configuration;
    const CVD::ImageRef size = reference.depth.size();
    // 11: normal equations.
    helpers::CentralEstimationParameters params;
    params.points = warp.viewPoint;
    params.photometricResidual = photometric;
    params.geometricResidual = residual;
    params.intensityGradient = warp.intensityGradient;
    params.depthGradient = warp.depthGradient;
    params.flags = warp.masks;
    params.weightA = warp.intensity;
    params.edgeWeight = edgeWeight;
    params.unprojectionMap = reference.unprojectionMap;
    params.depth = reference.depth;
    params.weightB = reference.weight;
    params.skipValue = 1;
    params.imageSize = moving.size();
    for (int i = 0; i < 4; ++i)
        params.levelCamera[i] = keyIntrinsics[i];
    params.photometricWeight = c.photometricWeight < 0.0f ? 1.0f : c.photometricWeight;
    params.geometricWeight = c.geometricWeight < 0.0f ? 1.0f : c.geometricWeight;
    params.depthWeighting = c.depthWeighting != 0;
    params.customWeightingDepth = c.customWeightingDepth != 0;
    params.useImageDepthForWeighting = c.useImageDepthForWeighting != 0;
    params.photometricWeightingDepth = reference.weightingDepth;
    params.geometricWeightingDepth = moving.weightingDepth;
    params.edgeMode = c.edgeMode;
    params.photometricEnabled = photometricOn;
    params.jacobianMode = c.updateMode;
    params.pose = &pose;
    params.parameterCount = p;
    params.photometricSkipComponent = 0;
    params.maxPhotometricResidual = 200;
    params.huberThreshold = c.huberThreshold;
    params.weightImageMode = c.weightImageMode;
    // Without the caller's buffer the rows are not kept (built row by row).
    params.rowBuffer = system->rowBuffer;
    params.rowCopy = system->rowCopy;
    params.sensorProperties = moving.sensorProperties;
    params.distortionHelper = dynamic_cast<const TarnCameraHelper*>(moving.cameraHelper);
    if (secondSystem != nullptr) {
        if (params.rowBuffer != nullptr || params.rowCopy != nullptr || p != 6)
            GS_RAISE_INTERNAL_ERROR("Alignment second system needs 6 parameters and no row buffers", __LINE__);
        helpers::NormalEquationSums first, second;
        helpers::computeCentralEstimationPair(params, secondMode, first, second, *secondCross, size);
        const auto store = [](AlignmentSystem& out, const helpers::NormalEquationSums& sums) {
            out.photometricRhs = sums.photometricRhs;
            out.photometricMatrix = sums.photometricMatrix;
            out.geometricRhs = sums.geometricRhs;
            out.geometricMatrix = sums.geometricMatrix;
            out.geometricWeightSum = sums.weightSum;
        };
        store(*system, first);
        store(*secondSystem, second);
        return;
    }
    helpers::computeCentralEstimation(params, &system->photometricRhs, &system->photometricMatrix,
                                      &system->geometricRhs, &system->geometricMatrix, &system->geometricWeightSum,
                                      static_cast<std::uint8_t>(std::max(1, accumulationParts)), pool, size,
                                      CVD::ImageRef(0, 0), false, bandLimit);
}

} // namespace rgbdAlign
