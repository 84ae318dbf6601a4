/*
 * Scores stored frames against the current image and refines the best matches into poses.
 * scoreFrames fits each usable frame to the query with a small 2D motion and fills the table entry
 * of the same index. reorderCandidates swaps neighbouring entries by their excluded pixels, and
 * refineCandidates turns each image motion into a starting rotation and runs a photometric
 * alignment from it. Refinement finds its frame through frameIndex, so entries may change places
 * between the steps. Candidates that fail a check are reset to empty and stay in their slot.
 */
#include "tracking/reloc/CandidateRanking.h"

#include <TooN/se2.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/InternalError.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "scene/LevelUnprojectionMap.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/AlignmentEvaluation.h"
#include "tracking/align/AlignmentMath.h"
#include "scene/MestimatorSettings.h"
#include "tracking/reloc/ImageMotionRotation.h"
#include "tracking/reloc/Relocalizer.h"

namespace {

constexpr int kScoringLevelLine = 318;
constexpr int kRefineArgumentsLine = 402;
constexpr int kRefineAllocatorLine = 409;

// Tells whether b, the entry directly after a, should move ahead of it. With 1000 pixels and
// fraction 0.75, h is 0.25: exclusions of 270 for a and 230 for b lie on either side of it, so b
// moves up if its score is below 1.3 times a's. The second rule allows a score up to 2.2 times as
// high but wants a to exclude over 1.3 times as many pixels.
bool qualifiesForSwap(const ZmssdScore& a, const ZmssdScore& b, int pixels, float fraction)
{
    if (a.isEmpty() || b.isEmpty() || std::abs(a.frameIndex - b.frameIndex) > 2)
        return false;
    // For a zero a.score and a b.score that is not negative this is infinite or NaN; both rules
    // then fail and the perfect match keeps its place.
    const float g = static_cast<float>(b.score / a.score);
    const float h = 1.0f - fraction;
    const float ea = static_cast<float>(a.excludedCount) / static_cast<float>(pixels);
    const float eb = static_cast<float>(b.excludedCount) / static_cast<float>(pixels);
    if (g < 1.3f && ea > h && h > eb)
        return true;
    // The division is in floating point: no exclusions in b give infinity, which passes if a has
    // some, while 0 / 0 gives NaN and fails.
    return g < 2.2f && static_cast<float>(a.excludedCount) / static_cast<float>(b.excludedCount) > 1.3f;
}

} // namespace

ReferenceLevel queryReferenceLevel(const CVD::SubImage<unsigned short>& intensity,
                                   const CVD::SubImage<unsigned short>& depth,
                                   const CVD::SubImage<TooN::Vector<2, float>>& unprojectionMap, int level,
                                   BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                                   const FrameDepthStats& stats, unsigned short invalidKey)
{
    ReferenceLevel reference;
    reference.intensity = intensity;
    reference.depth = depth;
    reference.unprojectionMap = unprojectionMap;
    // The weights are looked up by the full camera size plus the level, not by the size of the
    // level image. The camera helper and its camera must therefore not be null.
    reference.weight = trackingWeightView(sensorProperties, cameraHelper->camera->size, level);
    reference.cameraHelper = cameraHelper;
    reference.invalidDepthCount = -1;
    reference.stats = stats;
    reference.weightingDepth = -1.0f;
    reference.sensorProperties = sensorProperties;
    reference.invalidDepthValue = invalidKey;
    reference.levelValue = -1;
    return reference;
}

bool scoredCandidateKept(const ZmssdScore& entry, CVD::ImageRef templateSize)
{
    const double sx = entry.shiftX;
    const double sy = entry.shiftY;
    // The rotation has no range limit below, so this is the only test that rejects a bad one.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(entry.rotation))
        return false;
    // For a 40 x 30 template this allows 1200 / 2.5 = 480 excluded pixels, and the shift may be at
    // most 30 / 3.1, about 9.7 pixels.
    const int excludedLimit = static_cast<int>(static_cast<float>(templateSize.x * templateSize.y) / 2.5f + 0.5f);
    return std::sqrt(sx * sx + sy * sy) <= std::min(templateSize.x, templateSize.y) / 3.1 && entry.score <= 27.0 &&
           entry.excludedCount <= excludedLimit;
}

void reorderCandidates(ZmssdScore* table, int first, int count, int queryPixels, float fraction)
{
    // Returns before table[first] is read, so a count of 0 needs no valid entry.
    if (count <= 1)
        return;
    // Every swap moves the larger excluded count behind the smaller, so the
    // passes end; the bound only guards against a table that is not ordered
    // by that rule at all.
    for (int passes = 0; passes < count * count + 1 && !table[first].isEmpty() && first < 128; ++passes) {
        bool swapped = false;
        // Stops one short of the end because each step also looks at j + 1; entries outside the
        // range are never touched.
        for (int j = first; j + 1 < first + count; ++j) {
            if (qualifiesForSwap(table[j], table[j + 1], queryPixels, fraction)) {
                std::swap(table[j], table[j + 1]);
                swapped = true;
                // A swap gives both entries new neighbours, so the next pass starts again from the
                // front.
                break;
            }
        }
        if (!swapped)
            return;
    }
}

// Handles frames first up to, but not including, last, and writes only their own table slots. The
// tracker is changed throughout, so calls running at the same time would each need their own.
void Relocalizer::scoreFrames(CVD::EsmEuclidean& tracker, const CVD::Image<unsigned short>& query, int level,
                              int first, int last, ZmssdScore* table, CVD::SubImage<unsigned char>* debug)
{
    tracker.setCurrent16(query);
    tracker.brightnessMode = 1;
    CVD::Image<unsigned short> templateImage;
    for (int k = first; k < last; ++k) {
        // The slot is left as it was, so the caller has to hand in a table whose entries start out
        // empty.
        if (!frameUsable(k))
            continue;
        RelocFrame& f = frames[static_cast<std::size_t>(k)];
        if (!f.pyramidsFiltered.intensity.hasLevel(level))
            GS_RAISE_INTERNAL_ERROR("SimpleImagePyramid::getImageAtLevel()", kScoringLevelLine);
        const CVD::SubImage<unsigned short>& stored = f.pyramidsFiltered.intensity.getImageAtLevel(level);
        const CVD::ImageRef size = stored.size();
        if (templateImage.size() != size)
            templateImage.resize(size);
        // Copied row by row, because a sub-image's rows need not lie next to each other in memory.
        for (int y = 0; y < size.y; ++y)
            std::copy_n(&stored[CVD::ImageRef(0, y)], size.x, &templateImage[CVD::ImageRef(0, y)]);
        tracker.setTemplate16(templateImage);

        // Puts the origin at the template centre, so that the rotation turns about the middle.
        // rotationFromImageMotion takes its points relative to the same half sizes, and the two
        // must stay in step.
        CVD::EsmMatrix H = TooN::Identity;
        H(0, 2) = static_cast<float>(size.x / 2);
        H(1, 2) = static_cast<float>(size.y / 2);
        int brightness = 0;
        double sx = 0.0, sy = 0.0, sr = 0.0;
        // Runs five steps without an early exit. H and the brightness offset carry over from step
        // to step, while the shift and rotation are plain sums of the increments.
        for (int step = 0; step < 5; ++step) {
            const CVD::EsmMatrix M = tracker.iterate(H, brightness, 20.0f);
            H = H * M;
            brightness += tracker.brightnessIncrement;
            sx += tracker.lastIncrement[0];
            sy += tracker.lastIncrement[1];
            sr += tracker.lastIncrement[2];
        }
        // Only frame 0 is drawn, clipped to the smaller of the two images. The low byte alone is
        // kept, so a value of 300 shows as 44.
        if (k == 0 && debug != nullptr)
            for (int y = 0; y < std::min(size.y, debug->size().y); ++y)
                for (int x = 0; x < std::min(size.x, debug->size().x); ++x)
                    (*debug)[CVD::ImageRef(x, y)] =
                        static_cast<unsigned char>(tracker.warped[CVD::ImageRef(x, y)] & 0xFF);

        ZmssdScore& entry = table[k];
        entry.score = tracker.residualRms;
        entry.excludedCount = tracker.rejectedCount;
        entry.frameIndex = k;
        entry.shiftX = sx;
        entry.shiftY = sy;
        entry.rotation = sr;
        // The reset keeps excludedCount, so an empty entry may still carry a count; isEmpty looks
        // at frameIndex alone.
        if (!scoredCandidateKept(entry, size))
            entry.reset();
    }
}

void Relocalizer::refineCandidates(const CVD::SubImage<unsigned short>& queryIntensity,
                                   const CVD::SubImage<unsigned short>& queryDepth, unsigned short invalidKey,
                                   BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                                   const FrameDepthStats& stats, ThreadPool* pool, BufferAllocator* allocator,
                                   int first, int count, ZmssdScore* table)
{
    // Exactly one of the two must be given: either the caller's own allocator or a pool from which
    // the current one is taken.
    if ((allocator != nullptr && pool != nullptr) || (allocator == nullptr && pool == nullptr))
        GS_RAISE_INTERNAL_ERROR("Candidate refinement needs a pool or an allocator", kRefineArgumentsLine);
    BufferAllocator* scratch = allocator;
    if (scratch == nullptr) {
        scratch = pool->currentBufferAllocator();
        if (scratch == nullptr)
            GS_RAISE_INTERNAL_ERROR("Candidate refinement without a scratch allocator", kRefineAllocatorLine);
    }
    const BasicCamera& camera = *cameraHelper->camera;
    const int level = pyramidLevelForSize(camera.size, queryIntensity.size());

    MestimatorSettingsRelocalization schedule;
    schedule.mCutoffFactor = 5.0;
    schedule.mMinCutoff = 180;
    schedule.mMaxCutoff = 255;
    AlignmentConfiguration configuration;
    // Must agree with the 3 passed to the solver and to the pose update below; the pose itself has
    // seven parameters.
    configuration.parameterCount = 3;
    configuration.startLevel = configuration.endLevel = configuration.outputLevel = level;
    // The configuration keeps a pointer, so the schedule has to outlive every alignment in this
    // function.
    configuration.mestimatorSettings = &schedule;
    configuration.parts = 1;
    configuration.minUsedFraction = 0.14f;
    configuration.markEdges = 0;  // edge marks are not available in the evaluation
    configuration.tilesX = configuration.tilesY = 2;
    configuration.photometricOnly = 1;
    configuration.depthResidualMode = 1000;

    // Built once, as the query side is the same for all candidates. The reference uses this map's
    // view, so the map must live until the loop ends.
    const LevelUnprojectionMap map(*cameraHelper, level, scratch);
    const ReferenceLevel reference = queryReferenceLevel(queryIntensity, queryDepth, map.view, level, cameraHelper,
                                                         sensorProperties, stats, invalidKey);

    for (int i = first; i < first + count; ++i) {
        ZmssdScore& entry = table[i];
        // Usability is asked again here, so a frame that has become unusable since scoring loses
        // its entry.
        if (entry.isEmpty() || !frameUsable(entry.frameIndex)) {
            entry.reset();
            continue;
        }
        RelocFrame& f = frames[static_cast<std::size_t>(entry.frameIndex)];
        const TooN::SE2<float> motion = TooN::SE2<float>::exp(
            TooN::makeVector(static_cast<float>(entry.shiftX), static_cast<float>(entry.shiftY),
                             static_cast<float>(entry.rotation)));
        // The image motion carries the stored view into the query view; the
        // alignment's pose carries query points into the stored camera.
        const TooN::Matrix<3, 3, double> turn = rotationFromImageMotion(motion, level, queryIntensity.size(), camera);
        // Starts with no translation and a scale of 1; only the rotation is taken from the image
        // motion.
        TooN::SIM3<double> pose;
        pose.get_rotation() = TooN::SO3<double>(turn).inverse();

        MovingLevel moving;
        f.movingLevel(moving, level, true, scratch, nullptr);
        AlignmentStatistics statistics;
        for (int iteration = 0; iteration < 5; ++iteration) {
            AlignmentSystem system;
            // Each iteration needs empty sums, otherwise the equations of earlier poses would be
            // added to the new ones.
            system.zeroSums();
            statistics = AlignmentStatistics();
            rgbdAlign::AlignmentFunctional job(reference, moving, pose, configuration, scratch, &statistics, &system,
                                               nullptr, nullptr, nullptr);
            job.run();
            const TooN::Matrix<7, 7, double> matrix = rgbdAlign::expandPackedMatrix(system.photometricMatrix);
            const TooN::Vector<7, double> solution = rgbdAlign::solveAlignmentSystem(matrix, system.photometricRhs, 3);
            // The update follows the evaluation, so after the loop the statistics describe the
            // pose before the fifth update, while the stored parameters include it.
            pose = rgbdAlign::parameterUpdate(solution, 3) * pose;
        }
        // Replaces the score from scoreFrames; the limits of scoredCandidateKept are not applied
        // to the new value.
        entry.score = statistics.photometricError;
        entry.excludedCount = statistics.photometricSkipped;
        entry.poseParameters = pose.ln();
        // A failed solve can leave NaN or infinity in the pose, and one such component is enough
        // to drop the candidate.
        bool finite = true;
        for (int k = 0; k < 7; ++k)
            finite = finite && std::isfinite(entry.poseParameters[k]);
        if (!finite)
            entry.reset();
    }
}
