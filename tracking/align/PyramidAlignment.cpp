/*
 * Refines the pose between reference views and a moving view by walking an image pyramid from a
 * coarse start level down to a finer end level. At each level the pyramid sets are turned into
 * level records, and each iteration evaluates the normal equations at the current pose, balances
 * and solves them, and composes the resulting update onto that pose. One job handles a single
 * reference, optionally with a second result in mode 4 from the same evaluation; the other sums
 * the systems of several references that share one update. Both report through an AlignmentResult,
 * where status 1 marks a failed evaluation and status 2 unusable input or an unusable step.
 */
#include "tracking/align/PyramidAlignment.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/WarpValidity.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/NormalEquationBalancing.h"

namespace rgbdAlign {

namespace {

bool hasPixels(CVD::ImageRef size)
{
    return size.x > 0 && size.y > 0;
}

// Every step-th row of an image from row `first` on: a view of the same
// pixels, so every kept pixel keeps its own point, grey and depth.
template <typename T>
CVD::SubImage<T> everyStepRow(const CVD::SubImage<T>& image, int step, int first)
{
    // An absent image stays absent, so optional images such as the normals can go through here
    // unchecked. An image too short to have row `first` is returned whole, which keeps it from
    // becoming empty.
    if (image.data() == nullptr || image.size().y <= first)
        return image;
    // The row count rounds up so that the last partial step still gives its row. With 10 rows,
    // step 4 and first 2, the rows are 2 and 6: (10 - 2 + 3) / 4 = 2. From first 0 they are 0, 4
    // and 8: 13 / 4 = 3. The larger stride does the skipping, and no pixel is copied.
    return CVD::SubImage<T>(const_cast<T*>(image.data()) + static_cast<std::ptrdiff_t>(first) * image.stride(),
                            CVD::ImageRef(image.size().x, (image.size().y - first + step - 1) / step),
                            step * image.stride());
}

// The rows of the warped frame that iteration `iteration` at `level`
// evaluates (see endLevelRowStep). The level's own unprojection map goes with
// them, so the points are those of the full level; the invalid depth is
// counted anew over the rows kept.
ReferenceLevel rowsOfIteration(const AlignmentConfiguration& c, const ReferenceLevel& all, int level, int iteration)
{
    const int step = c.endLevelRowStep;
    // Coarser levels keep their full rows; only the end level is thinned.
    if (step <= 1 || level != c.endLevel)
        return all;
    // Odd iterations start half a step lower, so successive iterations see different rows. With
    // step 4 the even ones take rows 0, 4, 8 and the odd ones 2, 6, 10; with step 2 the two
    // together cover the whole image.
    const int first = (iteration % 2) * (step / 2);
    // The images below are read together pixel by pixel, so they must be thinned with the same
    // step and first row. An image added to ReferenceLevel that has one entry per pixel needs its
    // line here too.
    ReferenceLevel rows = all;
    rows.intensity = everyStepRow(all.intensity, step, first);
    rows.depth = everyStepRow(all.depth, step, first);
    rows.unprojectionMap = everyStepRow(all.unprojectionMap, step, first);
    rows.weight = everyStepRow(all.weight, step, first);
    rows.normals = everyStepRow(all.normals, step, first);
    rows.invalidDepthCount = -1;
    return rows;
}

// Per-level scratch of a reference level and the level record over it. The
// images come from the job's scratch allocator and exist only where needed:
// the unpacked planes of packed levels, the unprojection map of a helper that
// keeps none. They go back in reverse order when the level ends.
struct ReferenceScratch {
    // The declaration order is the order of taking from the allocator, and the destructor releases
    // in the opposite order. Keep the two in step when adding an image.
    CVD::ManagedImage<TooN::Vector<2, float>> unprojection;
    CVD::ManagedImage<unsigned short> intensity, depth;
    CVD::ManagedImage<unsigned char> bytes;
    ReferenceLevel level;

    ReferenceScratch(BufferAllocator* allocator, const ReferencePyramidSet& set, int levelIndex)
        : unprojection(set.cameraHelper->hasLevelMap(levelIndex) ? CVD::ImageRef(0, 0)
                                                                 : levelSize(*set.cameraHelper, levelIndex),
                       allocator),
          intensity(packedSize(set, levelIndex), allocator),
          depth(packedSize(set, levelIndex), allocator),
          bytes(packedSize(set, levelIndex), allocator)
    {
        // These views only carry the scratch memory into buildReferenceLevel. The level record
        // keeps its own views of the same pixels, so it is usable only while this object lives.
        CVD::SubImage<TooN::Vector<2, float>> u = unprojection;
        CVD::SubImage<unsigned short> i = intensity, d = depth;
        CVD::SubImage<unsigned char> b = bytes;
        level = buildReferenceLevel(set, levelIndex, &u, &i, &d, &b);
    }
    ~ReferenceScratch()
    {
        bytes.release();
        depth.release();
        intensity.release();
        unprojection.release();
    }
    // A copy would hold a level record that still points into the images of the source object, so
    // copying is ruled out.
    ReferenceScratch(const ReferenceScratch&) = delete;
    ReferenceScratch& operator=(const ReferenceScratch&) = delete;

    static CVD::ImageRef packedSize(const ReferencePyramidSet& set, int levelIndex)
    {
        // The four scratch images follow the packed depth level's size. For plane levels the size
        // is 0 x 0, because the level record then points straight at the pyramid's own planes.
        return set.hasPackedLevels() ? set.packedDepthLevels[static_cast<std::size_t>(levelIndex)].size()
                                     : CVD::ImageRef(0, 0);
    }
};

// The scratch of several references, given back in reverse order of taking.
class ReferenceScratchList {
public:
    ReferenceScratchList() = default;
    ReferenceScratchList(const ReferenceScratchList&) = delete;
    ReferenceScratchList& operator=(const ReferenceScratchList&) = delete;
    // Elements are popped one by one because std::vector does not promise the order in which its
    // own destructor destroys them, and the allocator is to get the images back last taken first.
    ~ReferenceScratchList()
    {
        while (!items.empty())
            items.pop_back();
    }
    ReferenceLevel& add(BufferAllocator* allocator, const ReferencePyramidSet& set, int levelIndex)
    {
        // Each scratch sits behind its own pointer, so a reference returned earlier stays valid
        // when the vector grows.
        items.push_back(std::make_unique<ReferenceScratch>(allocator, set, levelIndex));
        return items.back()->level;
    }

private:
    std::vector<std::unique_ptr<ReferenceScratch>> items;
};

// The balancing, solve and checks shared by both jobs. False when the step
// is unusable (non-finite increment or update).
struct Step {
    TooN::Vector<7, double> increment;
    TooN::SIM3<double> update;
};

// Scales `system` in place, so the caller's later copy of it into the result holds the balanced
// equations and not the raw ones. `photometricUsed` acts as the balancing switch: when no
// photometric term was used, that system is multiplied by 0. An empty return tells the caller to
// fail the run and leave its pose as it was.
std::optional<Step> balanceAndSolve(AlignmentSystem& system, AlignmentStatistics& statistics,
                                    const AlignmentConfiguration& c, bool photometricUsed, int parameterCount,
                                    float geometricWeight, float fadeValue, float fadeLimit)
{
    statistics.photometricFactor = 1.0f;
    statistics.geometricFactor = 1.0f;
    helpers::balanceNormalEquations(&system.photometricRhs, &system.photometricMatrix, &system.geometricRhs,
                                    &system.geometricMatrix, &system.geometricWeightSum, &statistics.photometricFactor,
                                    &statistics.geometricFactor, &statistics.appliedGeometricWeight, photometricUsed,
                                    c.automaticBalance != 0, c.applyGeometricWeight != 0, parameterCount,
                                    c.fixedPhotometricWeight, c.fixedGeometricWeight, c.geometricMultiplier,
                                    c.photometricBoost, geometricWeight, fadeValue, fadeLimit);
    TooN::Vector<28, double> matrix = system.photometricMatrix;
    TooN::Vector<7, double> rhs = system.photometricRhs;
    // With the photometric term alone, the geometric system is still scaled and reported but does
    // not enter the solve.
    if (!c.photometricOnly) {
        matrix += system.geometricMatrix;
        rhs += system.geometricRhs;
    }
    Step step;
    step.increment = solveAlignmentSystem(expandPackedMatrix(matrix), rhs, parameterCount);
    step.update = parameterUpdate(step.increment, parameterCount);
    // The update is tested as well as the increment, because a finite increment can still overflow
    // in the exponential of its scale or rotation part.
    if (!isFiniteVector7(step.increment) || !isFinitePose(step.update))
        return std::nullopt;
    return step;
}

void checkConfiguration(const AlignmentConfiguration& c)
{
    // A negative weight means "not fixed", so the two must be given together or not at all. A
    // single fixed weight would fall through to the automatic path without notice.
    if ((c.fixedPhotometricWeight < 0.0f) != (c.fixedGeometricWeight < 0.0f))
        GS_RAISE_INTERNAL_ERROR("Alignment fixed weights of opposite signs", __LINE__);
    if (c.iterationsPerLevel == nullptr || c.rotationOnlyIterations == nullptr || c.partsPerLevel == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment configuration without per-level tables", __LINE__);
    // Levels are counted down from start to end, so the start must not be below the end. Equal
    // values are allowed and give a single level.
    if (c.startLevel < c.endLevel || c.endLevel < 0 || c.startLevel > 9)
        GS_RAISE_INTERNAL_ERROR("Alignment configuration with a bad level range", __LINE__);
    if (c.endLevelRowStep < 1)
        GS_RAISE_INTERNAL_ERROR("Alignment configuration with a row step below 1", __LINE__);
}

// Mode 4 composes updates onto the inverse pose; modes 0 and 1 share the path that composes them
// onto the pose itself.
void checkUpdateMode(int mode)
{
    if (mode != 0 && mode != 1 && mode != 4)
        GS_RAISE_INTERNAL_ERROR("Alignment update mode not supported", __LINE__);
}

// Vector A belongs to updates applied on the left of the pose, vector B to updates on the left of
// its inverse. The side the mode worked on gets the plain sum of its increments. The other side
// gets the logarithm of the net motion between start and final pose, which is zero when the pose
// did not move.
void finishVectors(AlignmentResult& result, const AlignmentConfiguration& c, const TooN::SIM3<double>& start,
                   const TooN::Vector<7, double>& sumA, const TooN::Vector<7, double>& sumB)
{
    if (c.updateMode == 4) {
        result.vectorB = sumB;
        result.vectorA = (result.pose * start.inverse()).ln();
    } else {
        result.vectorA = sumA;
        result.vectorB = (result.pose.inverse() * start).ln();
    }
}

// `k` counts levels from the start of the run and indexes the per-level tables, while `level` is
// the pyramid level. With a start level of 3, level 3 has k = 0 and level 1 has k = 2. The result
// is a copy for one iteration, so the run's own configuration stays unchanged.
AlignmentConfiguration levelConfiguration(const AlignmentConfiguration& c, int k, int level, int iteration,
                                          int iterations, bool photometricOff)
{
    AlignmentConfiguration local = c;
    local.parts = c.parts;
    local.disablePhotometric = photometricOff ? 1 : 0;
    local.edgeMode = c.edgeModePerLevel != nullptr ? c.edgeModePerLevel[k] : c.edgeMode;
    // The value for this level is already in edgeMode; clearing the table leaves one source for
    // it. The depth threshold below is handled the same way.
    local.edgeModePerLevel = nullptr;
    // The occlusion threshold is passed on only in the final iteration of the end level and is 0
    // before that. A caller that may stop early passes iteration + 1 as the count, which makes
    // each end-level iteration pass this test.
    const bool lastOfRun = level == c.endLevel && iteration == iterations - 1;
    local.occlusionThreshold = lastOfRun ? c.occlusionThreshold : 0;
    local.classifyDepthThreshold =
        c.classifyDepthThresholdPerLevel != nullptr ? c.classifyDepthThresholdPerLevel[k] : c.classifyDepthThreshold;
    local.classifyDepthThresholdPerLevel = nullptr;
    // The first iterations of a level may solve 3 parameters only. With a table entry of 2,
    // iterations 0 and 1 use 3 and iteration 2 goes over to the configured count.
    local.parameterCount = iteration < c.rotationOnlyIterations[k] ? 3 : c.parameterCount;
    if (local.disablePhotometric && local.photometricOnly)
        local.photometricOnly = 0;  // checked by the caller; never both in one evaluation
    return local;
}

// A copy of the second reference's depth without the pixels that the first
// reference also sees: each point carried into the first view that agrees
// with its depth there is cleared.
CVD::Image<unsigned short> withoutSharedDepth(const ReferenceLevel& second, const ReferenceLevel& first,
                                              const BasicCamera& firstCamera,
                                              const TooN::SIM3<double>& secondToFirst, int parts, ThreadPool* pool)
{
    constexpr int kAgreementDepth = 2000;
    constexpr float kAgreementThreshold = 20.0f;
    constexpr unsigned char kShared = 1;
    const CVD::ImageRef size = second.depth.size();
    // The first view's depth is copied pixel by pixel into an image of its own, because the
    // level's depth may be a view with a wider stride. The second depth is copied too, so the
    // pyramid it came from is not altered.
    CVD::Image<unsigned short> firstDepth(first.depth.size());
    CVD::Image<unsigned short> copy(size);
    CVD::Image<unsigned char> shared(size);
    for (int y = 0; y < first.depth.size().y; ++y)
        for (int x = 0; x < first.depth.size().x; ++x)
            firstDepth[CVD::ImageRef(x, y)] = first.depth[CVD::ImageRef(x, y)];
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            copy[CVD::ImageRef(x, y)] = second.depth[CVD::ImageRef(x, y)];
    const int pixels = size.x * size.y;
    // One part when work must stay on the caller, when there is no pool, or for up to 10000
    // pixels; otherwise at most two. A 100 x 100 level runs in one part, and a 320 x 240 level
    // with 4 parts asked for runs in two.
    const auto n = static_cast<unsigned char>(
        ThreadPool::runEverythingOnCaller() || pool == nullptr ? 1 : pixels <= 10000 ? 1 : std::clamp(parts, 1, 2));
    CVD::SubImage<unsigned char> sharedView = shared;
    // Marking and clearing are two passes: the first reads the second view's original depth and
    // writes only the mask, the second sets the marked pixels of the copy to 0.
    CVD::markDepthAgreement(second.unprojectionMap, second.depth, secondToFirst, firstDepth, kAgreementDepth,
                            kAgreementThreshold, kShared, firstCamera, sharedView, n, pool);
    CVD::SubImage<unsigned short> copyView = copy;
    CVD::setWhereEqual<unsigned char, unsigned short>(shared, kShared, copyView, 0, n, pool);
    return copy;
}

// A step that moved the pose by less than `limit` in translation (the pose's
// units) and in rotation (thousandths of a radian).
bool isSettledStep(const TooN::Vector<7, double>& increment, float limit)
{
    // Entries 0 to 2 are the translation and 3 to 5 the rotation in radians; the seventh entry is
    // not looked at. With a limit of 0.5, a rotation of 0.0004 counts as 0.4 and passes, while
    // 0.0006 counts as 0.6 and does not.
    return TooN::norm(increment.slice<0, 3>()) < limit && 1000.0 * TooN::norm(increment.slice<3, 3>()) < limit;
}

// Maps any count other than 3 and 6 to 7, so the balancing, which raises an error for other
// counts, gets one it accepts.
int effectiveCount(int parameterCount)
{
    return parameterCount == 3 ? 3 : parameterCount == 6 ? 6 : 7;
}

} // namespace

// The shift rounds down: 640 x 480 at level 2 is 160 x 120, and a side of 75 at level 1 is 37. A
// small image at a high level can reach 0, which the runs test for before they use the level.
CVD::ImageRef levelSize(const BasicCameraHelper& helper, int level)
{
    const CVD::ImageRef full = helper.camera->size;
    return CVD::ImageRef(full.x >> level, full.y >> level);
}

// Packed levels are unpacked into the caller's scratch, while plane levels are only pointed at.
// Either way the record owns no pixels, so the pyramid set and the scratch must outlive it.
ReferenceLevel buildReferenceLevel(const ReferencePyramidSet& set, int level,
                                   CVD::SubImage<TooN::Vector<2, float>>* unprojection,
                                   CVD::SubImage<unsigned short>* intensityScratch,
                                   CVD::SubImage<unsigned short>* depthScratch,
                                   CVD::SubImage<unsigned char>* byteScratch)
{
    const std::size_t l = static_cast<std::size_t>(level);
    ReferenceLevel out;
    if (set.hasPackedLevels()) {
        const CVD::SubImage<PackedDGM>& dgm = set.packedDepthLevels[l];
        const CVD::SubImage<PackedGG>& gg = set.packedIntensityLevels[l];
        // The sizes are checked before unpacking because the extraction writes into these images.
        // The packed intensity level must match too, since its pixels are paired with those of the
        // depth level.
        if (intensityScratch == nullptr || depthScratch == nullptr || byteScratch == nullptr ||
            intensityScratch->size() != dgm.size() || depthScratch->size() != dgm.size() ||
            byteScratch->size() != dgm.size() || gg.size() != dgm.size())
            GS_RAISE_INTERNAL_ERROR("Alignment scratch images do not fit the packed level", __LINE__);
        // The intensity and the weights' low byte in one pass over the texels.
        CVD::extractPackedGreyAndWeight(gg, *intensityScratch, *byteScratch);
        CVD::extractPackedDepth(dgm, *depthScratch);
        out.intensity = *intensityScratch;
        out.depth = *depthScratch;
        out.weight = *byteScratch;
    } else {
        out.intensity = set.intensityLevels[l];
        out.depth = set.depthLevels[l];
        out.weight = set.weightLevels[l];
    }
    const BasicCameraHelper& helper = *set.cameraHelper;
    // A map kept by the helper is used directly. Otherwise it is computed into the scratch, which
    // must then have exactly the level's size; a caller may pass null only when the helper has the
    // map.
    if (helper.hasLevelMap(level)) {
        out.unprojectionMap = helper.unprojectionMap(level);
    } else {
        if (unprojection == nullptr || unprojection->size() != levelSize(helper, level))
            GS_RAISE_INTERNAL_ERROR("Alignment unprojection scratch does not fit the level", __LINE__);
        helper.fillLevelNormalisedCoordinates(level, *unprojection);
        out.unprojectionMap = *unprojection;
    }
    out.cameraHelper = set.cameraHelper;
    out.invalidDepthCount = set.invalidDepthCounts[l];
    out.stats = set.stats;
    out.weightingDepth = set.weightingDepth;
    out.sensorProperties = set.sensorProperties;
    out.invalidDepthValue = set.invalidDepthValue;
    out.normals = set.normalLevels[l];
    // Without a table the level value is -1.
    out.levelValue = set.levelValues != nullptr ? (*set.levelValues)[l] : -1;
    return out;
}

// Fills either the packed images or the separate planes, never both. Unlike the reference side
// nothing is unpacked here, so no scratch is needed and the record points into the moving pyramid.
MovingLevel buildMovingLevel(const MovingPyramidSet& set, int level)
{
    const std::size_t l = static_cast<std::size_t>(level);
    MovingLevel out;
    out.cameraHelper = set.cameraHelper;
    out.stats = set.stats;
    out.weightingDepth = set.weightingDepth;
    out.sensorProperties = set.sensorProperties;
    out.invalidDepthValue = set.invalidDepthValue;
    if (set.hasPackedLevels()) {
        out.packedDgm = set.packedDgmLevels[l];
        out.packedGg = set.packedGgLevels[l];
    } else {
        out.depth = set.depthLevels[l];
        out.depthGradient = set.depthGradientLevels[l];
        out.masks = set.maskLevels[l];
        out.keyIntensity = set.keyIntensityLevels[l];
        out.intensityGradient = set.intensityGradientLevels[l];
        out.weight = set.weightLevels[l];
    }
    out.normals = set.normalLevels[l];
    return out;
}

SingleAlignmentFunctional::SingleAlignmentFunctional(const MovingPyramidSet& moving,
                                                     const ReferencePyramidSet& reference,
                                                     const TooN::SIM3<double>& startPose,
                                                     const AlignmentConfiguration& configuration,
                                                     BufferAllocator* allocator, AlignmentResult* result,
                                                     ThreadPool* pool, float* rowBuffer, float* rowCopy,
                                                     CVD::SubImage<int>* residualImage,
                                                     CVD::SubImage<unsigned char>* weightImage)
    : moving(moving), reference(reference), startPose(startPose), configuration(configuration), scratch(allocator),
      result(result), rowBuffer(rowBuffer), rowCopy(rowCopy), residualImage(residualImage), weightImage(weightImage)
{
    this->pool = pool;
}

// Call this before run(), which looks at the second result once at its start. It takes both
// outputs or raises an error, so run() can test the result pointer alone.
void SingleAlignmentFunctional::alsoRunModeFour(AlignmentResult* second, helpers::RowCrossProducts* cross)
{
    if (second == nullptr || cross == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment second pass without its outputs", __LINE__);
    // One band: with a pool the single passes would sum their rows in bands.
    if (pool != nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment pair on a thread pool", __LINE__);
    secondResult = second;
    secondCross = cross;
}

// Failures in the data end the loops but still pass through the code that writes the pose, so the
// result holds the last usable estimate; misuse of the configuration raises an error instead. The
// second result, when asked for, is finished on each normal way out.
void SingleAlignmentFunctional::run()
{
    const AlignmentConfiguration& c = configuration;
    AlignmentResult& r = *result;
    r.inversePose = startPose.inverse();
    r.statistics.appliedGeometricWeight = 1.0f;
    r.resultFlag = c.resultFlag;
    r.statistics.resultFlag = c.resultFlag;
    // V is the pose and W its inverse. One of them takes the update, depending on the mode, and
    // the other is recomputed from it at once, so the two describe the same motion at every
    // evaluation.
    TooN::SIM3<double> V = startPose, W = startPose.inverse();
    TooN::Vector<7, double> sumA = TooN::Zeros, sumB = TooN::Zeros;
    // One geometric weight is computed from the combined depth statistics of both views and serves
    // the whole run, so it does not change between levels or iterations.
    FrameDepthStats combined = moving.stats;
    maxStats(combined, reference.stats);
    const float geometricWeight = scoreWeight(combined);

    checkConfiguration(c);
    // The second pass of a pair: the job in mode 4 from the same start, kept
    // here as that job keeps it.
    AlignmentResult* const r2 = secondResult;
    TooN::SIM3<double> V2 = startPose, W2 = startPose.inverse();
    TooN::Vector<7, double> sumB2 = TooN::Zeros;
    if (r2 != nullptr) {
        // Both passes can share an evaluation only while they stand at the same pose, which holds
        // for the first iteration alone. Hence one level with one iteration; after that step the
        // two modes would have moved to different poses.
        if (c.startLevel != c.endLevel || c.iterationsPerLevel[0] != 1 || c.updateMode != 0 ||
            effectiveCount(c.parameterCount) != 6 || rowBuffer != nullptr || rowCopy != nullptr)
            GS_RAISE_INTERNAL_ERROR("Alignment pair needs one evaluation of 6 parameters in mode 0", __LINE__);
        *r2 = AlignmentResult();
        r2->inversePose = W2;
        r2->statistics.appliedGeometricWeight = 1.0f;
        r2->resultFlag = c.resultFlag;
        r2->statistics.resultFlag = c.resultFlag;
    }
    // Set once an evaluation has run. From then on the second result has statistics of its own,
    // and finishSecond must not overwrite them with those of the first.
    bool evaluated = false;
    const auto finishSecond = [&] {
        if (r2 == nullptr)
            return;
        if (!evaluated) {
            // Refused before any evaluation: for a reason both jobs share.
            r2->statistics.failed = r.statistics.failed;
            r2->statistics.status = r.statistics.status;
        }
        r2->inversePose = W2;
        r2->pose = V2;
        // Only the update mode differs in this copy; it makes finishVectors treat the sum as
        // increments on the inverse pose.
        AlignmentConfiguration c2 = c;
        c2.updateMode = 4;
        finishVectors(*r2, c2, startPose, TooN::Zeros, sumB2);
    };
    if (moving.sensorProperties == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment key frame without sensor properties", __LINE__);
    if (reference.cameraHelper == nullptr || moving.cameraHelper == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment view without a camera helper", __LINE__);

    bool dropPhotometric = false;
    // With the photometric term alone there is nothing to fall back on, so a moving view with its
    // brightness out of range fails the run. Otherwise a bad brightness in either view only
    // switches the photometric term off, and the geometric term carries on.
    if (c.photometricOnly) {
        if (!brightnessInRange(moving.stats)) {
            r.statistics.failed = 1;
            r.statistics.status = 2;
            finishSecond();
            return;
        }
    } else {
        dropPhotometric = !brightnessInRange(moving.stats) || !brightnessInRange(reference.stats);
    }

    // `k` advances even for a level that is skipped for having no iterations, so the per-level
    // tables keep their entry for it.
    for (int level = c.startLevel, k = 0; level >= c.endLevel && !r.statistics.failed; --level, ++k) {
        const int iterations = c.iterationsPerLevel[k];
        if (iterations == 0)
            continue;
        checkUpdateMode(c.updateMode);
        r.statistics.failed = 0;
        r.statistics.status = 0;
        const MovingLevel movingLevel = buildMovingLevel(moving, level);
        const CVD::ImageRef referenceSize = levelSize(*reference.cameraHelper, level);
        const bool referenceEmpty = reference.hasPackedLevels()
                                        ? !hasPixels(reference.packedDepthLevels[static_cast<std::size_t>(level)].size())
                                        : !hasPixels(reference.depthLevels[static_cast<std::size_t>(level)].size());
        // A level without pixels in either view ends the run with status 2; a pose reached at the
        // coarser levels is still written to the result.
        if (!hasPixels(movingLevel.size()) || !hasPixels(referenceSize) || referenceEmpty) {
            r.statistics.failed = 1;
            r.statistics.status = 2;
            break;
        }
        // Lives for the whole level, because the record used by its iterations points into these
        // images.
        const ReferenceScratch referenceScratch(scratch, reference, level);
        const ReferenceLevel& referenceLevel = referenceScratch.level;
        // A negative normal threshold turns the normal test off, and only then may the normal
        // images be absent.
        if (c.normalThreshold >= 0.0f &&
            (referenceLevel.normals.data() == nullptr || movingLevel.normals.data() == nullptr))
            GS_RAISE_INTERNAL_ERROR("Alignment normal test without normal images", __LINE__);
        const bool perLevelOff = c.disablePhotometricPerLevel != nullptr && c.disablePhotometricPerLevel[k] != 0;
        // With relaxed rejection the coarser levels run on geometry alone, and the photometric
        // term joins at the end level. Together with photometricOnly that would leave no term at
        // all, which raises an error inside the loop.
        const bool photometricOff = perLevelOff || dropPhotometric || c.disablePhotometric ||
                                    (c.relaxedRejection && level != c.endLevel);

        // Where the end level may stop once a step is settled, every one of
        // its iterations is evaluated as the run's last: the one it stops
        // after leaves the statistics and images that the last leaves.
        const bool mayStop = level == c.endLevel && c.endLevelSettledStep > 0.0f && iterations > 1;
        for (int i = 0; i < iterations; ++i) {
            // A new system per iteration, so that sums from the previous pose do not leak into
            // this one.
            AlignmentSystem system;
            system.rowBuffer = rowBuffer;  // null: the rows are not kept
            system.rowCopy = rowCopy;
            AlignmentConfiguration local =
                levelConfiguration(c, k, level, i, mayStop ? i + 1 : iterations, photometricOff);
            // Only the low byte of the table entry is the number of parts: an entry of 0x104 gives
            // 4.
            local.parts = ThreadPool::runEverythingOnCaller() ? 1 : (c.partsPerLevel[k] & 0xFF);
            if (c.photometricOnly && photometricOff)
                GS_RAISE_INTERNAL_ERROR("Alignment photometric term both disabled and alone", __LINE__);
            // Where the level may stop early, the images are written in each iteration, since it
            // is not known beforehand which one will be the last.
            const bool outputs = level == c.outputLevel && (i == iterations - 1 || mayStop);
            const bool lastOfRun = level == c.endLevel && (i == iterations - 1 || mayStop);
            const ReferenceLevel rows = rowsOfIteration(c, referenceLevel, level, i);
            AlignmentFunctional evaluation(rows, movingLevel, V, local, scratch, &r.statistics, &system,
                                           pool, outputs ? residualImage : nullptr, lastOfRun ? weightImage : nullptr);
            AlignmentSystem secondSystem;
            // The second system must be registered before the evaluation runs, as both are filled
            // in the same pass over the pixels.
            if (r2 != nullptr)
                evaluation.alsoBuildMode(4, &secondSystem, secondCross);
            evaluation.run();
            evaluated = true;
            if (r2 != nullptr) {
                // Up to here both jobs do the same: the evaluation does not
                // depend on the update mode or on the fixed weights.
                r2->statistics = r.statistics;
                if (r2->statistics.failed)
                    r2->statistics.status = 1;
            }
            if (r.statistics.failed) {
                r.statistics.status = 1;
                break;
            }
            // A negative value switches the fade off, because balanceNormalEquations fades only
            // for values above 0.
            const float fade = c.fadeByGeometricError ? r.statistics.weightedGeometricError : -1.0f;
            const std::optional<Step> step =
                balanceAndSolve(system, r.statistics, local, r.statistics.photometricUsed != 0,
                                effectiveCount(local.parameterCount), geometricWeight, fade,
                                moving.sensorProperties->referenceRatio());
            // This block must follow the first solve, which sets the factors it reads. It also
            // comes before the test of the first step, so the second result gets its own step even
            // when the first one is unusable.
            if (r2 != nullptr) {
                AlignmentConfiguration c2 = c;
                c2.updateMode = 4;
                // The factors just applied to the first system become fixed weights for the
                // second, so both are weighted alike. If a ratio of 20 was found and both systems
                // were then halved, the factors are 10 and 0.5. Fixed weights of 0 or more make
                // the balancing return early, so the automatic ratio, the geometric weight and the
                // fade are not applied a second time.
                c2.fixedPhotometricWeight = r.statistics.photometricFactor;
                c2.fixedGeometricWeight = r.statistics.geometricFactor;
                checkConfiguration(c2);
                AlignmentConfiguration local2 = levelConfiguration(c2, k, level, i, iterations, photometricOff);
                local2.parts = local.parts;
                const float fade2 = c2.fadeByGeometricError ? r2->statistics.weightedGeometricError : -1.0f;
                const std::optional<Step> step2 =
                    balanceAndSolve(secondSystem, r2->statistics, local2, r2->statistics.photometricUsed != 0,
                                    effectiveCount(local2.parameterCount), geometricWeight, fade2,
                                    moving.sensorProperties->referenceRatio());
                // A failure here concerns the second result alone; the first goes on with its own
                // step.
                if (!step2) {
                    r2->statistics.failed = 1;
                    r2->statistics.status = 2;
                } else {
                    // In mode 4 the update goes on the left of the inverse pose, and the pose
                    // follows by inversion.
                    W2 = step2->update * W2;
                    V2 = W2.inverse();
                    sumB2 += step2->increment;
                    copySystem(r2->system, secondSystem);
                    r2->system.rowBuffer = nullptr;
                }
            }
            // Leaves before the pose, the sums and the stored system are touched, so they stay
            // those of the last usable step.
            if (!step) {
                r.statistics.failed = 1;
                r.statistics.status = 2;
                break;
            }
            if (c.updateMode == 4) {
                W = step->update * W;
                V = W.inverse();
                sumB += step->increment;
            } else {
                V = step->update * V;
                W = V.inverse();
                sumA += step->increment;
            }
            // Stores the balanced system of the latest accepted step; later iterations overwrite
            // it.
            copySystem(r.system, system);
            r.system.rowBuffer = rowBuffer;  // the level's own rows do not outlive it
            // Tested after the update, so the small step itself is still applied. Only the end
            // level can stop this way, and leaving its loop ends the run.
            if (mayStop && isSettledStep(step->increment, c.endLevelSettledStep))
                break;
        }
    }
    r.inversePose = W;
    r.pose = V;
    finishVectors(r, c, startPose, sumA, sumB);
    finishSecond();
}

MultiAlignmentFunctional::MultiAlignmentFunctional(std::vector<ReferencePyramidSet>* references,
                                                   const MovingPyramidSet& moving,
                                                   const std::vector<TooN::SIM3<double>>* startPoses,
                                                   const AlignmentConfiguration& configuration, int twoViewMode,
                                                   BufferAllocator* allocator, AlignmentResult* result,
                                                   CVD::SubImage<unsigned char>* weightImage, ThreadPool* pool)
    : references(references), moving(moving), startPoses(startPoses), configuration(configuration),
      twoViewMode(twoViewMode), scratch(allocator), result(result), weightImage(weightImage)
{
    this->pool = pool;
}

// Sums the systems of several references into one and solves for a single update that moves them
// all. The poses live in the caller's reference sets, which are first overwritten with the start
// poses and then changed in place, so on return they hold the refined poses of the other
// references too.
void MultiAlignmentFunctional::run()
{
    const AlignmentConfiguration& c = configuration;
    AlignmentResult& r = *result;
    std::vector<ReferencePyramidSet>& refs = *references;
    if (refs.empty() || startPoses == nullptr || startPoses->size() != refs.size())
        GS_RAISE_INTERNAL_ERROR("Alignment needs one start pose per reference", __LINE__);
    FrameDepthStats combined = moving.stats;
    for (std::size_t l = 0; l < refs.size(); ++l) {
        refs[l].pose = (*startPoses)[l];
        maxStats(combined, refs[l].stats);
    }
    const float geometricWeight = scoreWeight(combined);
    // Kept as a copy because refs[0].pose moves with each step, and the final vectors need the
    // start.
    const TooN::SIM3<double> firstStart = refs[0].pose;
    r.inversePose = firstStart.inverse();
    r.statistics.appliedGeometricWeight = 1.0f;
    r.resultFlag = c.resultFlag;
    r.statistics.resultFlag = c.resultFlag;
    TooN::Vector<7, double> sumA = TooN::Zeros, sumB = TooN::Zeros;

    checkConfiguration(c);
    if (c.disablePhotometric && c.photometricOnly)
        GS_RAISE_INTERNAL_ERROR("Alignment photometric term both disabled and alone", __LINE__);
    if (twoViewMode != 0 && refs.size() != 2)
        GS_RAISE_INTERNAL_ERROR("Two-view alignment needs exactly two references", __LINE__);
    if (moving.sensorProperties == nullptr)
        GS_RAISE_INTERNAL_ERROR("Alignment key frame without sensor properties", __LINE__);

    // The second reference as the first one sees it, formed once.
    const TooN::SIM3<double> secondToFirst = refs[0].pose.inverse() * (refs.size() > 1 ? refs[1].pose : refs[0].pose);
    const bool movingDark = !brightnessInRange(moving.stats);
    if (c.photometricOnly && movingDark) {
        r.statistics.failed = 1;
        r.statistics.status = 2;
        return;
    }

    for (int level = c.startLevel, k = 0; level >= c.endLevel && !r.statistics.failed; --level, ++k) {
        const int iterations = c.iterationsPerLevel[k];
        if (iterations == 0)
            continue;
        checkUpdateMode(c.updateMode);
        r.statistics.failed = 0;
        r.statistics.status = 0;
        const MovingLevel movingLevel = buildMovingLevel(moving, level);
        if (!hasPixels(movingLevel.size())) {
            r.statistics.failed = 1;
            r.statistics.status = 2;
            break;
        }
        // Declared outside the iteration loop because the records in `levels` are copies whose
        // views still point into these scratch images.
        ReferenceScratchList scratchImages;
        std::vector<ReferenceLevel> levels;
        for (std::size_t l = 0; l < refs.size(); ++l) {
            const bool empty = refs[l].hasPackedLevels()
                                   ? !hasPixels(refs[l].packedDepthLevels[static_cast<std::size_t>(level)].size())
                                   : !hasPixels(refs[l].depthLevels[static_cast<std::size_t>(level)].size());
            // One reference without pixels at this level fails the whole job, not just its own
            // share.
            if (empty) {
                r.statistics.failed = 1;
                r.statistics.status = 2;
                break;
            }
            levels.push_back(scratchImages.add(scratch, refs[l], level));
            if (c.normalThreshold >= 0.0f && levels.back().normals.data() == nullptr)
                GS_RAISE_INTERNAL_ERROR("Alignment normal test without reference normals", __LINE__);
        }
        // The break inside the loop above only leaves the walk over the references; this one
        // leaves the level loop.
        if (r.statistics.failed)
            break;
        // Two views: what the first reference already sees leaves the second.
        CVD::Image<unsigned short> unsharedDepth;
        if (twoViewMode != 0) {
            unsharedDepth = withoutSharedDepth(levels[1], levels[0], *refs[0].cameraHelper->camera, secondToFirst,
                                               c.partsPerLevel[k] & 0xFF, pool);
            // The record gets a view of a local image, which therefore has to live until the
            // level's iterations are done. The number of invalid depths has changed with the
            // cleared pixels, so the stored count is reset as well.
            levels[1].depth = unsharedDepth;
            levels[1].invalidDepthCount = -1;
        }
        const bool perLevelOff = c.disablePhotometricPerLevel != nullptr && c.disablePhotometricPerLevel[k] != 0;

        for (int i = 0; i < iterations; ++i) {
            // Collects the sum over the references for this iteration; balancing and solving
            // happen once, on the sum.
            AlignmentSystem total;
            bool photometricUsed = false;
            double usedWeight = 0.0, weightedTotal = 0.0;
            int parameterCount = 7;
            AlignmentConfiguration firstLocal;
            for (std::size_t l = 0; l < refs.size(); ++l) {
                // Decided for each reference, so one with its brightness out of range adds
                // geometry only while the others keep their photometric part. When the photometric
                // term is the only one, a reference's brightness is not tested here.
                const bool photometricOff = perLevelOff || movingDark || c.disablePhotometric ||
                                            (!c.photometricOnly && !brightnessInRange(refs[l].stats)) ||
                                            (c.relaxedRejection && level != c.endLevel);
                AlignmentConfiguration local = levelConfiguration(c, k, level, i, iterations, photometricOff);
                local.parts = ThreadPool::runEverythingOnCaller() ? 1 : (c.partsPerLevel[k] & 0xFF);
                if (twoViewMode != 0 && l == 1) {
                    // Only the first reference may reject the step.
                    local.maxRejectedFraction = 0.9999f;
                    local.minUsedFraction = 0.0001f;
                }
                if (l == 0)
                    firstLocal = local;
                parameterCount = effectiveCount(local.parameterCount);
                // The first reference writes straight into the result's statistics. The others
                // work on a copy, so their numbers feed the sums below but are not reported.
                AlignmentStatistics own = r.statistics;
                AlignmentStatistics& statistics = l == 0 ? r.statistics : own;
                AlignmentSystem part;
                part.rowBuffer = nullptr;  // the rows are not kept
                const bool lastOfRun = level == c.endLevel && i == iterations - 1;
                const ReferenceLevel rows = rowsOfIteration(c, levels[l], level, i);
                AlignmentFunctional evaluation(rows, movingLevel, refs[l].pose, local, scratch, &statistics,
                                               &part, pool, nullptr, (lastOfRun && l == 0) ? weightImage : nullptr);
                evaluation.run();
                // Only a failure of the first reference ends the step. A later one that fails is
                // left out of the mean error below, and the loop goes on.
                if (l == 0 && statistics.failed)
                    break;
                addSystem(total, part);
                photometricUsed = photometricUsed || statistics.photometricUsed != 0;
                // Collects a mean error weighted by the fraction of pixels used; errors above 100
                // are left out so that one bad reference cannot dominate the fade.
                if (!statistics.failed && statistics.weightedGeometricError <= 100.0f) {
                    usedWeight += statistics.usedFraction;
                    weightedTotal += static_cast<double>(statistics.weightedGeometricError) * statistics.usedFraction;
                }
            }
            if (r.statistics.failed) {
                r.statistics.status = 1;
                break;
            }
            // The 0.01 keeps the division defined when no reference counted; the mean is then 0,
            // which means no fade. Errors of 1.0 and 2.0 with used fractions 0.6 and 0.3 give 1.2
            // / 0.91, about 1.32.
            const float fade = c.fadeByGeometricError ? static_cast<float>(weightedTotal / (usedWeight + 0.01)) : -1.0f;
            // The first reference's configuration stands for the whole sum, because the second may
            // carry loosened rejection limits. The photometric system is kept if at least one
            // reference used it.
            const std::optional<Step> step =
                balanceAndSolve(total, r.statistics, firstLocal, photometricUsed, parameterCount, geometricWeight,
                                fade, moving.sensorProperties->referenceRatio());
            if (!step) {
                r.statistics.failed = 1;
                r.statistics.status = 2;
                break;
            }
            // The same update is applied to each reference. In modes 0 and 1 it stands on the left
            // of every pose and cancels in inverse(first) * second, so the relative pose used for
            // the shared depth stays as it was formed.
            for (ReferencePyramidSet& ref : refs) {
                if (c.updateMode == 4)
                    ref.pose = (step->update * ref.pose.inverse()).inverse();
                else
                    ref.pose = step->update * ref.pose;
            }
            if (c.updateMode == 4)
                sumB += step->increment;
            else
                sumA += step->increment;
            // What is stored is the balanced sum over the references, not the system of the first
            // one.
            copySystem(r.system, total);
            r.system.rowBuffer = nullptr;
        }
    }
    // The reported pose and vectors are those of the first reference.
    r.pose = refs[0].pose;
    r.inversePose = r.pose.inverse();
    finishVectors(r, c, firstStart, sumA, sumB);
}

} // namespace rgbdAlign
