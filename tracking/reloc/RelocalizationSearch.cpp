/*
 * Finds the current camera among the stored frames through a chain of ever costlier tests.
 * relocalize takes the mutex and hands over to searchLocked, which scores the stored frames by 2D
 * image alignment, refines roughly the best fifth and gives up when the winner is poor or
 * ambiguous. The winner is then aligned in six degrees of freedom, checked with keypoints and,
 * when detections are passed, with tags. A failed step writes its code into the result and returns
 * -1, so later steps can rely on earlier ones. The score table links the ranking steps: it is
 * sorted in place, and its entries carry their frame index along.
 */
#include <TooN/Cholesky.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/kernels/DepthReprojection.h"
#include "imaging/kernels/KeypointSearch.h"
#include "imaging/kernels/WarpValidity.h"
#include "sensors/CameraHelper.h"
#include "scene/LevelUnprojectionMap.h"
#include "sensors/SensorProperties.h"
#include "imaging/kernels/MotionPredictionData.h"
#include "tracking/align/AlignmentEvaluation.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/NormalEquationBalancing.h"
#include "tracking/reloc/KeypointPresets.h"
#include "tracking/reloc/Relocalizer.h"

namespace {

// Both numbers only label internal error reports; kTagCameraLine is shared by the checks of the
// query's and the stored frame's tag.
constexpr int kQueryLevelLine = 512;
constexpr int kTagCameraLine = 871;

// One NaN or infinity in a parameter vector would spread through SIM3::exp into the whole pose, so
// vectors are tested here first.
bool finite7(const TooN::Vector<7, double>& v)
{
    for (int i = 0; i < 7; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Mean reprojection displacement of a depth image through a pose, relative
// to the image's mean side.
float normalisedDisplacement(const CVD::SubImage<unsigned short>& depth, BasicCameraHelper& helper,
                             const TooN::SIM3<double>& pose, int level, BufferAllocator* allocator)
{
    const float d = CVD::depthReprojectionError(depth, helper, pose, level, allocator, nullptr, nullptr);
    // Dividing by the mean side makes images of different size comparable: a displacement of 3.5
    // in a 20 x 15 image gives 3.5 / 17.5 = 0.2.
    return d / (0.5f * static_cast<float>(depth.size().x + depth.size().y));
}

// One slice of the scoring stage, from first up to but not including last. It borrows the owner,
// tracker, query and table, so these must outlive the run, and jobs running at the same time need
// different trackers and separate frame ranges.
class ScoringJob : public GSFunctional {
public:
    ScoringJob(Relocalizer& owner, CVD::EsmEuclidean& tracker, const CVD::Image<unsigned short>& query, int level,
               int first, int last, ZmssdScore* table)
        : owner(owner), tracker(tracker), query(query), level(level), first(first), last(last), table(table)
    {
    }
    void run() override { owner.scoreFrames(tracker, query, level, first, last, table, nullptr); }

private:
    Relocalizer& owner;
    CVD::EsmEuclidean& tracker;
    const CVD::Image<unsigned short>& query;
    int level;
    int first;
    int last;
    ZmssdScore* table;
};

// State of one keypoint across the verification rounds. The prediction and error are rewritten
// each round, while outlier is set once and not cleared, so a rejected keypoint stays out of later
// fits.
struct KeypointCheck {
    float predictedU = 0.0f;
    float predictedV = 0.0f;
    float depth = 0.0f;
    float squaredError = 0.0f;
    bool outlier = false;
};

// Takes the upper median for an even count: {1, 2, 3, 4} gives index 2 and so 3. The values must
// not be empty, and nth_element leaves them reordered.
float medianAt(std::vector<float>& values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}

} // namespace

int Relocalizer::relocalize(const SimpleImagePyramid<unsigned short>& intensity,
                            const std::array<CVD::Image<unsigned short>, 10>& depthLevels,
                            const CVD::Image<unsigned short>& fullDepth, unsigned short invalidKey, int level,
                            BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                            const FrameDepthStats& stats, int forcedIndex, const float* invalidFractions,
                            BufferAllocator* allocator, RelocalizationResult& result, ThreadPool* pool,
                            const TagDetectionMap* detections, void* /*debugOutput*/)
{
    result = RelocalizationResult();
    // Held for the whole search, so clear and storeAprilTagDetections wait until it ends.
    // searchLocked must not lock again, as std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex);
    return searchLocked(intensity, depthLevels, fullDepth, invalidKey, level, cameraHelper, sensorProperties, stats,
                        forcedIndex, invalidFractions, allocator, result, pool, detections);
}

int Relocalizer::searchLocked(const SimpleImagePyramid<unsigned short>& intensity,
                              const std::array<CVD::Image<unsigned short>, 10>& depthLevels,
                              const CVD::Image<unsigned short>& fullDepth, unsigned short invalidKey, int level,
                              BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                              const FrameDepthStats& stats, int forcedIndex, const float* invalidFractions,
                              BufferAllocator* allocator, RelocalizationResult& result, ThreadPool* pool,
                              const TagDetectionMap* detections)
{
    const GSGlobals& globals = GSGlobals::instance();
    // At most four parts, because each part needs its own entry of the four-element trackers
    // array.
    const int F = std::clamp(globals.fusionThreadCount(), 1, 4);
    const int W = std::max(1, globals.workerThreadCount());
    const int n = frameCount();

    // The caller must pass at least three fractions.
    if (invalidFractions[2] > 0.59f) {
        result.code = kRelocTooLittleDepth;
        return -1;
    }
    for (RelocFrame& f : frames) {
        if (detections == nullptr) {
            f.eligible = true;
        } else {
            // One shared tag id is enough. An empty but non-null map leaves every frame
            // ineligible, so the search then ends with kRelocNoUsableFrame.
            f.eligible = false;
            for (const auto& entry : *detections)
                if (f.tags.count(entry.first) != 0) {
                    f.eligible = true;
                    break;
                }
        }
    }
    // A forced index restricts the search to that frame; -1 lets every frame
    // take part again.
    for (int k = 0; k < n; ++k)
        frames[static_cast<std::size_t>(k)].allowed = forcedIndex < 0 || k == forcedIndex;
    // frameUsable reads the eligible and allowed flags, so this test has to follow both loops
    // above.
    bool any = false;
    for (int k = 0; k < n && !any; ++k)
        any = frameUsable(k);
    if (!any) {
        result.code = kRelocNoUsableFrame;
        return -1;
    }

    // Sized for kMaxFrames, the largest ring the constructor accepts. With all entries reset,
    // table[1] can be read even when the ring holds a single frame.
    std::array<ZmssdScore, kMaxFrames> table;
    for (ZmssdScore& entry : table)
        entry.reset();

    // hasLevel comes first because it guards the reads of the level. The depth level must match as
    // well, since queryDepth is allocated from the intensity's size.
    if (!intensity.hasLevel(level) || intensity.getImageAtLevel(level).size().x <= 0 ||
        depthLevels[static_cast<std::size_t>(level)].size() != intensity.getImageAtLevel(level).size())
        GS_RAISE_INTERNAL_ERROR("Relocalisation query level missing", kQueryLevelLine);
    const CVD::SubImage<unsigned short>& queryLevel = intensity.getImageAtLevel(level);
    const CVD::ImageRef querySize = queryLevel.size();
    // A private copy, because the smoothing works in place and the alignment rounds below read the
    // caller's pyramid again. Rows are copied one by one since a SubImage may have gaps between
    // its rows.
    CVD::Image<unsigned short> queryIntensity(querySize);
    for (int y = 0; y < querySize.y; ++y)
        std::copy_n(&queryLevel[CVD::ImageRef(0, y)], querySize.x, &queryIntensity[CVD::ImageRef(0, y)]);
    CVD::SubImage<unsigned short> queryIntensityView = queryIntensity;
    smoothIntensityImage(queryIntensityView, allocator);
    CVD::Image<unsigned short> queryDepth(querySize);
    CVD::SubImage<unsigned short> queryDepthView = queryDepth;
    // The filled depth goes into queryDepth; the caller's level keeps its holes, and the tag test
    // below reads that one.
    fillDepthHolesPushPull(depthLevels[static_cast<std::size_t>(level)], queryDepthView);

    // Cheap stage: 2D image alignment of every stored frame.
    if (F > 1 && pool != nullptr && n >= 4) {
        pool->checkOwnerThread();
        // With n >= 4 and F <= 4, per is at least 1. The last part takes the remainder: 10 frames
        // in 4 parts give 0-2, 2-4, 4-6 and 6-10, ends excluded.
        const int per = n / F;
        std::vector<std::unique_ptr<ScoringJob>> jobs;
        for (int part = 0; part < F; ++part) {
            const int first = part * per;
            const int last = part + 1 == F ? n : first + per;
            jobs.push_back(std::make_unique<ScoringJob>(*this, trackers[static_cast<std::size_t>(part)],
                                                        queryIntensity, level, first, last, table.data()));
        }
        for (int part = 0; part < F; ++part) {
            ScoringJob& job = *jobs[static_cast<std::size_t>(part)];
            // Without a free worker the part runs here.
            if (!pool->run(&job, false, part + 1 == F, false, false, 0))
                job.run();
        }
        // The jobs use queryIntensity and the table and are owned by the local vector, so they
        // must be done before this block ends and before the sort moves the entries.
        pool->waitForGroup(0, 0);
    } else {
        scoreFrames(trackers[0], queryIntensity, level, 0, n, table.data(), nullptr);
    }
    const auto byScore = [](const ZmssdScore& a, const ZmssdScore& b) { return a.score < b.score; };
    // Lowest score first. From here on a position says nothing about the frame; frameIndex does.
    std::sort(table.begin(), table.begin() + n, byScore);
    if (table[0].isEmpty()) {
        result.code = kRelocNoScoredFrame;
        return -1;
    }

    // Keeps a fifth of the frames but at least two, so the winner has a runner-up to be compared
    // with: 50 frames give 10, 7 frames give 2. For a ring of one frame, min(K, n) below limits
    // the count to 1.
    const int K = std::max(2, n / 5);
    // The rest is emptied so that scores of the cheap stage do not compete with refined ones in
    // the next sort.
    for (int k = K; k < n; ++k)
        table[static_cast<std::size_t>(k)].reset();
    refineCandidates(queryIntensityView, queryDepthView, invalidKey, cameraHelper, sensorProperties, stats, nullptr,
                     allocator, 0, std::min(K, n), table.data());
    std::sort(table.begin(), table.begin() + n, byScore);
    if (table[0].isEmpty()) {
        result.code = kRelocNoRefinedCandidate;
        return -1;
    }
    reorderCandidates(table.data(), 0, std::min(K, n), querySize.x * querySize.y, 0.63f);

    ZmssdScore& best = table[0];
    const int pixels = querySize.x * querySize.y;
    // Share of the query pixels that took part: 480 excluded of 1200 give 0.6, which is below 0.63
    // and rejects the candidate even when its score is good.
    const float valid = 1.0f - static_cast<float>(best.excludedCount) / static_cast<float>(pixels);
    if (best.score > 23.0 || valid < 0.63f) {
        result.code = kRelocPoorBestCandidate;
        result.bestScore = static_cast<float>(best.score);
        result.validFraction = valid;
        return -1;
    }

    const ZmssdScore& second = table[1];
    if (!second.isEmpty()) {
        RelocFrame& fb = frames[static_cast<std::size_t>(best.frameIndex)];
        RelocFrame& fs = frames[static_cast<std::size_t>(second.frameIndex)];
        // Motion from the best frame's camera to the second's. The inverse covers the way back, so
        // the depth images of both frames are tested.
        const TooN::SIM3<double> between = fs.pose * fb.pose.inverse();
        const int nearLevel = 5;
        float eb = -1.0f;
        float es = -1.0f;
        if (fb.pyramidsFiltered.depth.hasLevel(nearLevel) && fs.pyramidsFiltered.depth.hasLevel(nearLevel)) {
            eb = normalisedDisplacement(fb.pyramidsFiltered.depth.getImageAtLevel(nearLevel), *cameraHelper, between,
                                        nearLevel, allocator);
            es = normalisedDisplacement(fs.pyramidsFiltered.depth.getImageAtLevel(nearLevel), *cameraHelper,
                                        between.inverse(), nearLevel, allocator);
        }
        // Both values start at -1, so a missing level counts as not near. Displacements of 0.1 and
        // 0.3 average 0.2 and count as near.
        const bool nearEachOther = eb > 0.0f && es > 0.0f && (eb + es) / 2.0f < 0.23f;
        const auto fillPair = [&](int code) {
            result.code = code;
            result.bestScore = static_cast<float>(best.score);
            result.validFraction = valid;
            result.bestIndex = best.frameIndex;
            result.secondIndex = second.frameIndex;
        };
        // Scores of 8 and 10 give 0.8, too close to tell two places apart. When the two frames see
        // nearly the same view, close scores are expected and do no harm.
        if (best.score / second.score > 0.78 && !nearEachOther) {
            fillPair(kRelocAmbiguous);
            return -1;
        }
        const float bestExcluded = static_cast<float>(best.excludedCount) / static_cast<float>(pixels);
        const float secondExcluded = static_cast<float>(second.excludedCount) / static_cast<float>(pixels);
        // 300 against 200 excluded pixels give 1.5 and reject. If the second has none, the
        // quotient is infinite and rejects too; if neither has any, it is NaN and the comparison
        // is false.
        if (bestExcluded / secondExcluded > 1.4f) {
            fillPair(kRelocExcludedRatio);
            return -1;
        }
    }

    // Full six-degree-of-freedom alignment against the best frame.
    const int B = best.frameIndex;
    RelocFrame& frameB = frames[static_cast<std::size_t>(B)];
    // A copy, so that merging in the query's stats leaves the stored frame's own stats unchanged.
    FrameDepthStats combined = frameB.stats;
    rgbdAlign::maxStats(combined, stats);
    // With unusable start parameters the rounds are skipped, and the check after them reports
    // kRelocAlignmentFailed.
    bool updateFailed = !finite7(best.poseParameters);
    TooN::SIM3<double> A;
    if (!updateFailed)
        A = TooN::SIM3<double>::exp(best.poseParameters);
    AlignmentStatistics kept;
    MestimatorSettingsRelocalization schedule;
    constexpr int kRoundLevels[3] = {4, 3, 2};
    constexpr int kRoundIterations[3] = {4, 4, 2};
    const int roundParts[3] = {F, W, W};
    // Coarse to fine over levels 4, 3 and 2, whatever level the ranking used, so the query must
    // provide these levels. A carries over: each round starts from the pose the previous one
    // reached.
    for (int round = 0; round < 3 && !updateFailed; ++round) {
        const int l = kRoundLevels[round];
        const LevelUnprojectionMap map(*cameraHelper, l, allocator);
        const ReferenceLevel reference =
            queryReferenceLevel(intensity.getImageAtLevel(l), depthLevels[static_cast<std::size_t>(l)], map.view, l,
                                cameraHelper, sensorProperties, stats, invalidKey);
        MovingLevel moving;
        frameB.movingLevel(moving, l, round == 0, allocator, pool);
        AlignmentConfiguration configuration;
        // Six parameters cover rotation and translation; the scale, seventh parameter of a SIM3,
        // is not solved for.
        configuration.parameterCount = 6;
        configuration.startLevel = configuration.endLevel = configuration.outputLevel = l;
        configuration.mestimatorSettings = &schedule;
        configuration.parts = roundParts[round];
        configuration.minUsedFraction = 0.25f;
        configuration.markEdges = 0;  // edge marks are not available in the evaluation
        configuration.tilesX = configuration.tilesY = 2;
        for (int iteration = 0; iteration < kRoundIterations[round] && !updateFailed; ++iteration) {
            // The sums start from zero in each iteration because the equations hold only for the
            // current A.
            AlignmentSystem system;
            system.zeroSums();
            AlignmentStatistics statistics;
            rgbdAlign::AlignmentFunctional job(reference, moving, A, configuration, allocator, &statistics, &system,
                                               pool, nullptr, nullptr);
            job.run();
            // The photometric and geometric parts are brought into balance first, since the lines
            // below simply add them up.
            rgbdAlign::helpers::balanceNormalEquations(
                &system.photometricRhs, &system.photometricMatrix, &system.geometricRhs, &system.geometricMatrix,
                &system.geometricWeightSum, &statistics.photometricFactor, &statistics.geometricFactor,
                &statistics.appliedGeometricWeight, statistics.photometricUsed != 0,
                configuration.automaticBalance != 0, true, 6, configuration.fixedPhotometricWeight,
                configuration.fixedGeometricWeight, configuration.geometricMultiplier, configuration.photometricBoost,
                rgbdAlign::scoreWeight(combined), -1.0f, -1.0f);
            const TooN::Vector<7, double> rhs = system.photometricRhs + system.geometricRhs;
            const TooN::Vector<28, double> packed = system.photometricMatrix + system.geometricMatrix;
            const TooN::Vector<7, double> solution =
                rgbdAlign::solveAlignmentSystem(rgbdAlign::expandPackedMatrix(packed), rhs, 6);
            if (!rgbdAlign::isFiniteVector7(solution)) {
                updateFailed = true;
                break;
            }
            // The step multiplies from the left, so it acts after A. The statistics kept next were
            // measured before this step, and the residual tested below is therefore that of the
            // pose one step earlier.
            A = rgbdAlign::parameterUpdate(solution, 6) * A;
            kept = statistics;
        }
    }
    const double residual = kept.weightedGeometricError;
    best.secondScore = residual;
    best.poseParameters = A.ln();
    const float factor = sensorProperties != nullptr ? sensorProperties->auxiliaryFactor() : 1.0f;
    // Without sensor properties the factor is 1 and the limit 6.25; a factor of 2 raises it to 1.5
    // * 6.25 = 9.375.
    const double limit = ((factor - 1.0) * 0.5 + 1.0) * 6.25;
    if (updateFailed || residual > limit) {
        result.code = kRelocAlignmentFailed;
        result.alignmentResidual = static_cast<float>(residual);
        result.bestIndex = B;
        return -1;
    }

    // Keypoint verification: follow the stored frame's keypoints into the
    // current image and refine the pose on them.
    const auto failVerification = [&](int code) {
        result.code = code;
        result.alignmentResidual = static_cast<float>(residual);
        result.bestIndex = B;
        return -1;
    };
    // Extraction waits until a frame first gets this far; the keypoints then stay with the frame.
    if (!frameB.hasKeypoints())
        frameB.extractKeypoints(allocator, std::min(4, W), pool);
    std::vector<CVD::Keypt>& keypoints = frameB.keypoints;
    // Puts equal levels next to each other, coarsest first; the grouping loop below relies on it.
    std::stable_sort(keypoints.begin(), keypoints.end(),
                     [](const CVD::Keypt& a, const CVD::Keypt& b) { return a.level > b.level; });
    for (CVD::Keypt& k : keypoints) {
        // The keypoints live in the frame and may carry results of an earlier search. A negative x
        // or y marks a keypoint as not found, which the loops below test for.
        k.x = k.y = -1.0f;
        k.normalisedX = k.normalisedY = -1.0f;
        k.residual = 0.0f;
        k.rejected = 0;
        k.status = 0;
        k.brightnessOffset = 0;
    }
    // R runs the other way from A: it takes points of the stored frame into the current camera.
    TooN::SIM3<double> R = A.inverse();
    const BasicCamera& camera = *cameraHelper->camera;
    MotionPredictionData noMotion;
    // Each pass hands over one run of keypoints of equal level, because the search radius depends
    // on the level.
    for (std::size_t start = 0; start < keypoints.size();) {
        std::size_t end = start;
        while (end < keypoints.size() && keypoints[end].level == keypoints[start].level)
            ++end;
        const int l = keypoints[start].level;
        const int side = std::max(camera.size.x >> l, camera.size.y >> l);
        // A 640 x 480 camera gives radius 2 at level 1 (side 320), 1 at level 2 (160 is not above
        // 160) and 0 at level 3.
        const int radius = side > 160 ? 2 : side > 80 ? 1 : 0;
        // The identity supplies the bottom row 0 0 0 1. The scale goes into the rotation block, as
        // a 4 x 4 matrix has no separate place for it.
        TooN::Matrix<4, 4, double> pose4 = TooN::Identity;
        pose4.slice<0, 0, 3, 3>() = R.get_rotation().get_matrix() * R.get_scale();
        pose4.slice<0, 3, 3, 1>() = R.get_translation().as_col();
        CVD::findKeypointsParallel(&keypoints[start], static_cast<int>(end - start), radius, *cameraHelper, noMotion,
                                   pose4, frameB.pyramidsRaw.intensity, intensity, invalidKey, 0.92f, false,
                                   allocator, pool, &fullDepth);
        start = end;
    }

    std::vector<KeypointCheck> checks(keypoints.size());
    // Up to five rounds of projecting, rejecting and solving. A break keeps the R reached so far
    // and leaves the verdict to the checks after the loop.
    for (int round = 0; round < 5; ++round) {
        residualScratch.clear();
        for (std::size_t i = 0; i < keypoints.size(); ++i) {
            const CVD::Keypt& k = keypoints[i];
            if (!(k.x >= 0.0f && k.y >= 0.0f))
                continue;
            const TooN::Vector<3, double> p = R * TooN::makeVector<double>(k.X, k.Y, k.Z);
            KeypointCheck& c = checks[i];
            c.predictedU = static_cast<float>(p[0] / p[2]);
            c.predictedV = static_cast<float>(p[1] / p[2]);
            c.depth = static_cast<float>(p[2]);
            const float du = k.normalisedX - c.predictedU;
            const float dv = k.normalisedY - c.predictedV;
            c.squaredError = du * du + dv * dv;
            // Outliers of earlier rounds are pushed too, so the median covers all found keypoints.
            residualScratch.push_back(c.squaredError);
        }
        if (residualScratch.empty())
            break;
        const int found = static_cast<int>(residualScratch.size());
        // The errors are squared, so the root turns their median back into a distance in
        // normalised image coordinates.
        const float m = std::sqrt(medianAt(residualScratch));
        if (m > 0.04f)
            break;
        // Each keypoint gives two residuals, set against six pose parameters. The floor of 0.005
        // keeps a nearly perfect fit from shrinking tau towards zero and rejecting good keypoints.
        const double tau = std::max(robustScale(2.0 * found, 6.0, m, 1.8), 0.005);
        PackedSymmetric6 packed = TooN::Zeros;
        TooN::Vector<6, double> rhs = TooN::Zeros;
        int used = 0;
        for (std::size_t i = 0; i < keypoints.size(); ++i) {
            const CVD::Keypt& k = keypoints[i];
            if (!(k.x >= 0.0f && k.y >= 0.0f))
                continue;
            KeypointCheck& c = checks[i];
            if (c.squaredError > tau * tau)
                c.outlier = true;
            if (c.outlier)
                continue;
            addPointToPoseSystem({c.predictedU, c.predictedV, c.depth, k.normalisedX, k.normalisedY}, packed, rhs);
            ++used;
        }
        // Five keypoints give ten equations for the six unknowns.
        if (used < 5)
            break;
        TooN::Cholesky<6, double> cholesky(expandPacked6(packed));
        const TooN::Vector<6, double> x = cholesky.backsub(rhs);
        TooN::Vector<7, double> x7;
        x7.slice<0, 6>() = x;
        // The seventh component is the logarithm of the scale; 0 means a factor of 1, so the step
        // leaves the scale of R as it is.
        x7[6] = 0.0;
        if (!finite7(x7))
            break;
        R = TooN::SIM3<double>::exp(x7) * R;
    }

    std::vector<float> scores;
    // Takes keypoints that were found and not rejected in any round. None may be left, so the
    // empty test below has to come before medianAt.
    for (std::size_t i = 0; i < keypoints.size(); ++i)
        if (keypoints[i].x >= 0.0f && keypoints[i].y >= 0.0f && !checks[i].outlier)
            scores.push_back(keypoints[i].residual);
    // Residuals of 0.2, 0.3, 0.5 and 0.6 have the median 0.5 and fail against the default of 0.48.
    const float scoreLimit = sensorProperties != nullptr ? sensorProperties->keypointMaxResidual() : 0.48f;
    if (scores.empty() || medianAt(scores) > scoreLimit)
        return failVerification(kRelocVerificationFailed);

    const CVD::SubImage<unsigned short>& filledB = frameB.pyramidsFiltered.depth.getImageAtLevel(level);
    // R * A is the identity when the keypoints agree fully with the alignment, so d measures how
    // far they pulled the pose away from it.
    const float d = CVD::depthReprojectionError(filledB, *cameraHelper, R * A, level, allocator, nullptr, nullptr);
    result.reprojectionError = d;
    // A 40 x 30 level allows less than 30 / 20 = 1.5. The negated form also rejects a NaN.
    if (!(d > 0.0f && d < static_cast<float>(std::min(filledB.size().x, filledB.size().y)) / 20.0f))
        return failVerification(kRelocVerificationFailed);

    if (detections != nullptr) {
        // Q takes points of the current camera into the stored frame, where the tag positions are
        // compared.
        const TooN::SIM3<double> Q = R.inverse();
        double sum = 0.0;
        int count = 0;
        bool failed = false;
        for (const auto& [id, observations] : *detections) {
            if (observations.empty())
                continue;
            const TagObservation& o = observations.front();
            if (!o.camera)
                GS_RAISE_INTERNAL_ERROR("Tag observation without its camera", kTagCameraLine);
            // A tag the stored frame did not see is skipped, not failed; if no point is left in
            // the end, count == 0 fails the test.
            const auto stored = frameB.tags.find(id);
            if (stored == frameB.tags.end() || stored->second.empty())
                continue;
            const TagObservation& p = stored->second.front();
            if (!p.camera)
                GS_RAISE_INTERNAL_ERROR("Tag observation without its camera", kTagCameraLine);
            // Four corners, then the centre. A break leaves only this tag's loop, but failed stays
            // set, so one bad point decides the whole test.
            for (int k = 0; k < 5; ++k) {
                const TooN::Vector<3, float>& point = k < 4 ? o.corners[static_cast<std::size_t>(k)] : o.centre;
                float depth = point[2];
                // A depth below 10 counts as missing and is read from the depth level instead, at
                // the scaled position: x = 320 in an image 640 wide becomes 20 in a level 40 wide.
                if (depth < 10.0f) {
                    const float sx = point[0] * static_cast<float>(querySize.x) / static_cast<float>(o.imageSize.x);
                    const float sy = point[1] * static_cast<float>(querySize.y) / static_cast<float>(o.imageSize.y);
                    // The margin of 1.01 keeps the right and lower neighbours of the bilinear
                    // sample inside: at width 40, sx may reach 38.99, which lies between columns
                    // 38 and 39.
                    if (!(sx >= 0.0f && sy >= 0.0f && sx <= querySize.x - 1.01f && sy <= querySize.y - 1.01f)) {
                        failed = true;
                        break;
                    }
                    depth = static_cast<float>(
                        CVD::sampleDepthBilinear(depthLevels[static_cast<std::size_t>(level)], sx, sy));
                    // A hole in the depth under a tag corner is ordinary input:
                    // the tag cannot confirm the pose, so the test fails.
                    if (depth < 10.0f) {
                        failed = true;
                        break;
                    }
                }
                const TooN::Vector<2, float> ray =
                    o.camera->unprojectForSize(TooN::makeVector(point[0], point[1]), o.imageSize);
                const TooN::Vector<3, double> inQuery =
                    TooN::makeVector<double>(ray[0] * depth, ray[1] * depth, depth);
                const TooN::Vector<3, double> inStored = Q * inQuery;
                // A point on or behind the camera plane has no valid projection, and the division
                // by inStored[2] needs a positive depth.
                if (inStored[2] <= 0.0) {
                    failed = true;
                    break;
                }
                const TooN::Vector<2, float> projected = p.camera->projectForSize(
                    TooN::makeVector(static_cast<float>(inStored[0] / inStored[2]),
                                     static_cast<float>(inStored[1] / inStored[2])),
                    p.imageSize);
                const TooN::Vector<3, float>& target = k < 4 ? p.corners[static_cast<std::size_t>(k)] : p.centre;
                const double ex = projected[0] - target[0];
                const double ey = projected[1] - target[1];
                // Dividing by the root of the image area makes image sizes comparable: 5 pixels at
                // 640 x 480 are 5 / 554.3 = 0.009. The limit of 0.007 on the mean is about 3.9
                // pixels there.
                sum += std::sqrt((ex * ex + ey * ey) / (static_cast<double>(p.imageSize.x) * p.imageSize.y));
                ++count;
            }
        }
        // The small addend avoids zero divided by zero when no point was compared, and hardly
        // changes the mean otherwise.
        result.tagError = static_cast<float>(sum / (count + 0.0001));
        result.tagPointCount = count;
        if (failed || count == 0 || result.tagError > 0.007f) {
            result.code = kRelocTagTestFailed;
            result.alignmentResidual = static_cast<float>(residual);
            result.bestIndex = B;
            return -1;
        }
    }

    result.code = kRelocFound;
    result.alignmentResidual = static_cast<float>(residual);
    result.bestScore = static_cast<float>(best.score);
    result.validFraction = valid;
    // The caller gets the alignment's pose A; R served the checks only.
    result.pose = A;
    return B;
}
