#include "tracking/align/DenseAlignmentPass.h"

#include <cstdint>
#include <vector>

#include "core/InternalError.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/AlignmentRecords.h"
#include "scene/TrackingHooks.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/CentralEstimation.h"
#include "scene/MestimatorSettings.h"
#include "tracking/align/PyramidAlignment.h"

namespace {

// A pair of key frames may overlap little: most pixels may be rejected or
// unused without the evaluation being refused.
constexpr float kDenseMaxRejectedFraction = 0.98f;
constexpr float kDenseMinUsedFraction = 0.03f;
constexpr int kDenseRowFloats = 8;

CVD::ImageRef denseTargetLevelSize(const AlignmentTargetView& target, int level)
{
    const std::size_t l = static_cast<std::size_t>(level);
    return target.hasPackedLevels() ? target.packedDepthLevels[l].size() : target.depthLevels[l].size();
}

// Depth pixels are weighed as tracking weighs them (two key frames of one
// scan, one sensor): no depth-dependent row weight, and pixels on the key
// frame's depth edges damped by their depth gradient. With the alignment's
// defaults a few near pixels carry the geometric system (the rows grow with
// the inverse square of the depth, capped) and edge pixels with their huge,
// interpolated gradients pull it sideways: a pair of noise-free key frames
// then does not stay at its true relative pose (mm off at levels 3 and 2).
constexpr std::uint8_t kDenseDepthWeighting = 0;
constexpr int kDenseEdgeMode = 1;

// One evaluation at `level` only (one iteration): the system the job keeps is
// the one evaluated at the start pose, which is what a Gauss-Newton step of
// the pose graph needs.
AlignmentConfiguration denseTermConfiguration(int mode, int level, const float* keptFromFirst,
                                              const MestimatorSettings& settings)
{
    static const int kOneIteration[1] = {1};
    static const int kNoRotationOnly[1] = {0};
    static const int kOnePart[1] = {1};
    AlignmentConfiguration c{.mestimatorSettings = &settings};
    c.iterationsPerLevel = kOneIteration;
    c.rotationOnlyIterations = kNoRotationOnly;
    c.partsPerLevel = kOnePart;
    c.startLevel = level;
    c.endLevel = level;
    c.outputLevel = level;
    c.updateMode = mode;
    c.parameterCount = 6;
    c.maxRejectedFraction = kDenseMaxRejectedFraction;
    c.minUsedFraction = kDenseMinUsedFraction;
    c.depthWeighting = kDenseDepthWeighting;
    c.edgeMode = kDenseEdgeMode;
    if (keptFromFirst != nullptr) {
        c.fixedPhotometricWeight = keptFromFirst[0];
        c.fixedGeometricWeight = keptFromFirst[1];
    }
    return c;
}

float* denseRowBuffer(std::vector<float>& buffer, std::size_t floats)
{
    if (buffer.size() < floats)
        buffer.resize(floats);
    return buffer.data();
}

std::vector<TooN::Vector<7, float>> denseRowsOf(const float* buffer, std::size_t floats)
{
    std::vector<TooN::Vector<7, float>> rows(floats / kDenseRowFloats);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int k = 0; k < 7; ++k)
            rows[i][k] = buffer[i * kDenseRowFloats + static_cast<std::size_t>(k)];
    return rows;
}

} // namespace

namespace rgbdAlign {

optimization_terms::DenseAlignmentPass denseAlignmentPass(const AlignmentReferenceView& reference,
                                                          const AlignmentTargetView& target,
                                                          const TooN::SIM3<double>& start, int mode, int level,
                                                          const float* keptFromFirst,
                                                          const MestimatorSettings& settings, TrackerState& state,
                                                          std::optional<optimization_terms::DenseAlignmentPass>* second)
{
    if (mode != 0 && mode != 4)
        GS_RAISE_INTERNAL_ERROR("Dense term: alignment mode must be 0 or 4", 412);
    if (level < 0 || level > 9)
        GS_RAISE_INTERNAL_ERROR("Dense term: pyramid level outside 0 to 9", 414);
    if (second != nullptr)
        second->reset();
    optimization_terms::DenseAlignmentPass pass;
    const CVD::ImageRef size = denseTargetLevelSize(target, level);
    if (size.x <= 0 || size.y <= 0)
        return pass;
    // A's pass with B's to follow: one evaluation serves both (they warp the
    // same views from the same start pose and differ only in the Jacobian of
    // their rows and in the balance), and the cross products of their rows
    // are taken image row by image row, so that no row is kept.
    const bool paired = mode == 0 && second != nullptr;
    const std::size_t floats =
        static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * kDenseRowFloats;
    // The evaluation writes every pixel's row (zero where unused) before the
    // rows are read, so the buffers of this thread's earlier passes serve
    // again as they are: a pass allocates only while they grow.
    // B's pass without A's factors is that of a pair whose A is held: no
    // cross term reads its rows, so the evaluation keeps none.
    const bool rowsRead = !paired && (mode == 0 || keptFromFirst != nullptr);
    thread_local std::vector<float> geometricRowBuffer, photometricRowBuffer;
    float* const geometricRows = rowsRead ? denseRowBuffer(geometricRowBuffer, floats) : nullptr;
    float* const photometricRows = rowsRead ? denseRowBuffer(photometricRowBuffer, floats) : nullptr;

    // The alignment takes its scratch under fixed keys: passes running at
    // once on several threads need an allocator each.
    thread_local ThreadSafeBufferAllocator scratch;
    AlignmentResult result, secondResult;
    helpers::RowCrossProducts cross;
    rgbdAlign::SingleAlignmentFunctional job(reference, target, start,
                                             denseTermConfiguration(mode, level, keptFromFirst, settings),
                                             &scratch, &result, nullptr,
                                             geometricRows, photometricRows);
    if (paired)
        job.alsoRunModeFour(&secondResult, &cross);
    job.run();

    const auto fill = [](optimization_terms::DenseAlignmentPass& out, const AlignmentResult& r, TrackerState& st) {
        const AlignmentStatistics& s = r.statistics;
        st.accumulator = r.system;
        st.accumulator.rowBuffer = nullptr;
        st.accumulator.rowCopy = nullptr;
        st.poseA = r.pose;
        st.poseB = r.inversePose;
        out.ok = s.failed == 0 && s.status == 0;
        out.residual = s.weightedGeometricError;
        out.usedFraction = s.usedFraction;
        out.secondOutput = s.geometricError;
        if (!out.ok)
            return;
        const TooN::Matrix<7, 7, double> H =
            rgbdAlign::expandPackedMatrix(r.system.photometricMatrix + r.system.geometricMatrix);
        const TooN::Vector<7, double> g = r.system.photometricRhs + r.system.geometricRhs;
        out.H = H.slice<0, 0, 6, 6>();
        out.g = g.slice<0, 6>();
        out.kept[0] = s.photometricFactor;
        out.kept[1] = s.geometricFactor;
    };
    fill(pass, result, state);
    if (!pass.ok)
        return pass;
    if (paired) {
        // B's pass is made only after a successful first pass, and the state
        // is left as after it.
        optimization_terms::DenseAlignmentPass& made = second->emplace();
        fill(made, secondResult, state);
        made.hasCross = true;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                made.cross[0](r, c) = cross.photometric[r][c];
                made.cross[1](r, c) = cross.geometric[r][c];
            }
    }
    // The evaluation builds the photometric rows first (kept in the copy) and
    // then the geometric rows over the same buffer.
    if (rowsRead) {
        pass.derivatives[0] = denseRowsOf(photometricRows, floats);
        pass.derivatives[1] = denseRowsOf(geometricRows, floats);
    }
    return pass;
}

} // namespace rgbdAlign

void installDenseAlignmentTerm()
{
    // The dense terms take the process-wide default robust schedule.
    scene_hooks::setDefaultMestimatorSettings(&defaultMestimatorSettings);
    optimization_terms::setSingleAlignmentFunctional(&rgbdAlign::denseAlignmentPass);
}

void removeDenseAlignmentTerm() { optimization_terms::setSingleAlignmentFunctional({}); }
