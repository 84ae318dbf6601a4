/*
 * Adds the terms of the pose optimisation to one dense system of normal equations with six
 * unknowns per free key frame; a negative block index marks a pose that is held and gets no
 * equations. A sparse pair term gathers its points, lets an imaging kernel fill residuals and
 * blocks, and hands them to addPair for cost, scaling and summation. Control targets tie a single
 * key frame and write its diagonal block directly. The dense term calls an installed alignment
 * function and can lock a mutex around its writes; the other terms take no lock.
 */
#include "scene/OptimizationTerms.h"

#include <cmath>

#include "core/InternalError.h"
#include "imaging/kernels/PairConstraintTerms.h"
#include "imaging/kernels/WarpValidity.h"
#include "scene/KeyFrameNumerics.h"
#include "scene/Quince.h"
#include "scene/TagGeometry.h"
#include "sensors/BasicCamera.h"

namespace optimization_terms {
namespace {

// Equal indices leave no pair to solve for: the key frame is paired with itself, or both poses are
// held under the same negative index. The pair terms then return before touching cost or system.
bool sameBlock(const QuinceOptimizationState& a, const Quince& b) { return a.blockIndex == b.mOptimization.blockIndex; }

// row and column are scalar positions, not block numbers: block 2 starts at 12, so its element (1,
// 3) goes to row 13, column 15 of the row-major H. With transpose set, the block is read mirrored,
// which lets one cross block fill both halves of H.
void addBlock(NormalEquations& system, int row, int column, const TooN::Matrix<6, 6, float>& block, double w,
              bool transpose)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            system.H[static_cast<std::ptrdiff_t>(row + r) * system.stride + column + c] +=
                w * (transpose ? block(c, r) : block(r, c));
}

void addVector(NormalEquations& system, int row, const TooN::Vector<6, float>& v, double w)
{
    for (int r = 0; r < 6; ++r)
        system.g[row + r] += w * v[r];
}

// rescalePointJacobian works on a plain row-major array, so the block is copied out and back
// instead of relying on the matrix's own storage.
void rescale(double s, TooN::Matrix<6, 6, float>& block)
{
    float raw[36];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            raw[r * 6 + c] = block(r, c);
    rescalePointJacobian(s, raw);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            block(r, c) = raw[r * 6 + c];
}

// Translation entries 0 to 2 stay as they are. The rotation entries are divided once by s,
// matching the blocks, where rotation-rotation is divided by s twice.
void rescale(double s, TooN::Vector<6, float>& v)
{
    if (s == 1.0)
        return;
    for (int i = 3; i < 6; ++i)
        v[i] /= static_cast<float>(s);
}

// The common rules of every pair term: weighted cost, scale, and the blocks
// of the free sides.
void addPair(QuinceOptimizationState& a, const Quince& b, CVD::ConstraintBlocks blocks, const float* residual,
             int count, NormalEquations& system, double& cost, double s, double w)
{
    // Summed in double, since the residuals are floats. The cost is taken from the residuals as
    // the kernel gave them: s rescales the unknowns, not the error, so it must not enter here.
    double squared = 0.0;
    for (int i = 0; i < count; ++i)
        squared += static_cast<double>(residual[i]) * residual[i];
    cost += w * squared;
    // blocks is this function's own copy, so the caller's blocks keep their unscaled values. All
    // five parts need the same s, or the system would mix two units for the rotation unknowns.
    rescale(s, blocks.HAA);
    rescale(s, blocks.HBB);
    rescale(s, blocks.HAB);
    rescale(s, blocks.gA);
    rescale(s, blocks.gB);
    const int ia = a.blockIndex;
    const int ib = b.mOptimization.blockIndex;
    // A held side has no rows in the system, and its negative index would address memory before H
    // and g. The other side still gets its diagonal block and gradient.
    if (ia >= 0) {
        addBlock(system, 6 * ia, 6 * ia, blocks.HAA, w, false);
        addVector(system, 6 * ia, blocks.gA, w);
    }
    if (ib >= 0) {
        addBlock(system, 6 * ib, 6 * ib, blocks.HBB, w, false);
        addVector(system, 6 * ib, blocks.gB, w);
    }
    // The cross block exists only between two sets of unknowns. It is written at (a, b) and,
    // transposed, at (b, a), so H stays symmetric and a solver may read either half.
    if (ia >= 0 && ib >= 0) {
        addBlock(system, 6 * ia, 6 * ib, blocks.HAB, w, false);
        addBlock(system, 6 * ib, 6 * ia, blocks.HAB, w, true);
    }
}

void addFourPointTerm(QuinceOptimizationState& a, const Quince& b, const CVD::ConstraintRecord m[4],
                      const CVD::ConstraintRecord p[4], bool imagePlane, NormalEquations& system, double& cost,
                      double s, double w)
{
    CVD::ConstraintBlocks blocks;
    // The image-plane form yields two residuals per point, 8 in all; the spatial form yields
    // three, 12 in all. The array size and the count given to addPair must change together.
    if (imagePlane) {
        float residual[8];
        CVD::fourPointProjectionTerm(a.pose, b.mOptimization.pose, m, p, residual, blocks);
        addPair(a, b, blocks, residual, 8, system, cost, s, w);
    } else {
        float residual[12];
        CVD::fourPointTerm(a.pose, b.mOptimization.pose, m, p, residual, blocks);
        addPair(a, b, blocks, residual, 12, system, cost, s, w);
    }
}

// The kernels take four-component points; the fourth component is set to 0 for each point built
// here.
CVD::ConstraintRecord record(const TooN::Vector<3, float>& p) { return TooN::makeVector(p[0], p[1], p[2], 0.0f); }

} // namespace

// A single residual for the whole pair: only the distance between the two points is constrained,
// not their relative direction. The scale-bar and target-pair terms end here too, so its
// same-block check serves them as well.
void addPointDistanceTerm(QuinceOptimizationState& a, const Quince& b, const TooN::Vector<3, float>& pointA,
                          const TooN::Vector<3, float>& pointB, double distance, NormalEquations& system, double& cost,
                          double s, double w)
{
    if (sameBlock(a, b))
        return;
    CVD::ConstraintBlocks blocks;
    float residual = 0.0f;
    CVD::pointDistanceTerm(a.pose, b.mOptimization.pose, distance, pointA, pointB, residual, blocks);
    addPair(a, b, blocks, &residual, 1, system, cost, s, w);
}

void addScaleBarTagTerm(QuinceOptimizationState& a, const Quince& b, const ScanningAprilTag& tagA,
                        const ScanningAprilTag& tagB, double distance, NormalEquations& system, double& cost, double s,
                        double w)
{
    if (!tagA.valid || !tagB.valid)
        return;
    addPointDistanceTerm(a, b, effectiveCentre(tagA), effectiveCentre(tagB), distance, system, cost, s, w);
}

void addTargetPairTerm(QuinceOptimizationState& a, const Quince& b, const TargetObservation& oa,
                       const TargetObservation& ob, double distance, NormalEquations& system, double& cost, double s,
                       double w)
{
    addPointDistanceTerm(a, b, TooN::makeVector(oa.X, oa.Y, oa.Z), TooN::makeVector(ob.X, ob.Y, ob.Z), distance,
                         system, cost, s, w);
}

// An observation with a nonzero mark on either side drops the pair. The one point pair is repeated
// four times so that it can use the four-point kernels and their image-plane form.
void addTargetObservationPairTerm(QuinceOptimizationState& a, const Quince& b, const TargetObservation& oa,
                                  const TargetObservation& ob, bool imagePlane, NormalEquations& system, double& cost,
                                  double s, double w)
{
    if (oa.mark != 0 || ob.mark != 0 || sameBlock(a, b))
        return;
    CVD::ConstraintRecord m[4], p[4];
    for (int k = 0; k < 4; ++k) {
        m[k] = record(TooN::makeVector(oa.X, oa.Y, oa.Z));
        p[k] = record(TooN::makeVector(ob.X, ob.Y, ob.Z));
    }
    // Four copies of one pair: a quarter weight makes it count as one.
    addFourPointTerm(a, b, m, p, imagePlane, system, cost, s, w * 0.25);
}

// Returns true only when the term was added. The two sides are treated differently: the tag must
// exist in b, or an internal error is raised, while a tag that is absent in a, or invalid on
// either side, just gives false.
bool addAprilTagCornerTerm(QuinceOptimizationState& a, const Quince& b, int tagId, bool imagePlane, bool centroid,
                           bool refined, NormalEquations& system, double& cost, double s, double w)
{
    if (sameBlock(a, b))
        return false;
    // refined selects the map for both key frames, so refined corners are never paired with
    // scanned ones.
    const auto& mapB = refined ? b.mRefinedAprilTags : b.mScanningAprilTags;
    const auto foundB = mapB.find(tagId);
    if (foundB == mapB.end())
        GS_RAISE_INTERNAL_ERROR_DETAIL("AprilTag missing in the partner key frame", 187, std::to_string(tagId));
    const auto& mapA = refined ? a.owner->mRefinedAprilTags : a.owner->mScanningAprilTags;
    const auto foundA = mapA.find(tagId);
    if (foundA == mapA.end())
        return false;
    const ScanningAprilTag& tagA = foundA->second;
    const ScanningAprilTag& tagB = foundB->second;
    if (!tagA.valid || !tagB.valid)
        return false;
    CVD::ConstraintRecord m[4], p[4];
    const auto mean = [](const ScanningAprilTag& tag) {
        TooN::Vector<3, float> c = TooN::Zeros;
        for (const auto& corner : tag.corners)
            c += TooN::makeVector(corner[0], corner[1], corner[2]);
        return TooN::Vector<3, float>(c / 4.0f);
    };
    // Corner k of one tag is paired with corner k of the other, so both lists must hold the
    // corners in the same order. With centroid set, the four entries all repeat the tag's mean
    // corner.
    for (int k = 0; k < 4; ++k) {
        const auto& ca = tagA.corners[k];
        const auto& cb = tagB.corners[k];
        m[k] = centroid ? record(mean(tagA)) : record(TooN::makeVector(ca[0], ca[1], ca[2]));
        p[k] = centroid ? record(mean(tagB)) : record(TooN::makeVector(cb[0], cb[1], cb[2]));
    }
    addFourPointTerm(a, b, m, p, imagePlane, system, cost, s, w);
    return true;
}

bool addAprilTagRecordTerm(QuinceOptimizationState& a, const Quince& b, int tagId, NormalEquations& system,
                           double& cost, double s, double w)
{
    if (sameBlock(a, b))
        return false;
    // Here a record missing on either side is an ordinary outcome and gives false, unlike the
    // corner term, which insists on the partner's tag.
    const auto foundA = a.owner->mAprilTagPoseRecords.find(tagId);
    const auto foundB = b.mAprilTagPoseRecords.find(tagId);
    if (foundA == a.owner->mAprilTagPoseRecords.end() || foundB == b.mAprilTagPoseRecords.end())
        return false;
    CVD::ConstraintRecord m[4], p[4];
    for (std::size_t k = 0; k < 4; ++k) {
        m[k] = record(foundA->second.corners[k]);
        p[k] = record(foundB->second.corners[k]);
    }
    addFourPointTerm(a, b, m, p, false, system, cost, s, w);
    return true;
}

void addDirectionPairTerm(QuinceOptimizationState& a, Quince& b, int index, NormalEquations& system, double& cost,
                          double s, double w)
{
    if (sameBlock(a, b))
        return;
    const TooN::Vector<3, float> da = a.owner->directionVector(index);
    const TooN::Vector<3, float> db = b.directionVector(index);
    CVD::ConstraintBlocks blocks;
    float residual[3];
    CVD::directionTerm(a.pose, b.mOptimization.pose, da, db, residual, blocks);
    addPair(a, b, blocks, residual, 3, system, cost, s, w);
}

namespace {

// Turns a position given as a fraction of the image size into a 3D point in the key frame's
// camera. Returns false, leaving point untouched, without a source camera or where the sampled
// depth is 0.
bool pixelPoint(const Quince& q, const TooN::Vector<2, float>& position, TooN::Vector<3, float>& point)
{
    if (!q.mSourceCamera)
        return false;
    // The half-pixel shift puts integer coordinates at pixel centres: at width 320, position 0.5
    // gives 159.5, midway between pixels 159 and 160.
    const float x = position[0] * q.mDepth.size().x - 0.5f;
    const float y = position[1] * q.mDepth.size().y - 0.5f;
    const int depth = CVD::sampleDepthBilinear(q.mDepth, x, y);
    if (depth == 0)
        return false;
    float rx = 0, ry = 0;
    q.mSourceCamera->unprojectXYAtLevel(x, y, 1, rx, ry);
    // The ray has z = 1, so multiplying by the depth makes the point's z equal to that depth;
    // depth is measured along the optical axis, not along the ray.
    point = TooN::makeVector(rx, ry, 1.0f) * static_cast<float>(depth);
    return true;
}

} // namespace

void addPixelPairTerm(QuinceOptimizationState& a, const Quince& b, const TooN::Vector<2, float>& positionA,
                      const TooN::Vector<2, float>& positionB, NormalEquations& system, double& cost, double s,
                      double w)
{
    if (sameBlock(a, b))
        return;
    TooN::Vector<3, float> pa, pb;
    if (!pixelPoint(*a.owner, positionA, pa) || !pixelPoint(b, positionB, pb))
        return;
    CVD::ConstraintBlocks blocks;
    float residual[3];
    CVD::pointCorrespondenceTerm(a.pose, b.mOptimization.pose, pa, pb, residual, blocks);
    addPair(a, b, blocks, residual, 3, system, cost, s, w);
}

void computeQuincePairResidual(QuinceOptimizationState& a, const Quince& b, const TooN::SIM3<double>& measured,
                               float axisLength, NormalEquations& system, double& cost, double s, double w)
{
    if (sameBlock(a, b))
        return;
    CVD::ConstraintBlocks blocks;
    float residual[12];
    CVD::relativePoseTerm(a.pose, b.mOptimization.pose, measured, axisLength, residual, blocks);
    addPair(a, b, blocks, residual, 12, system, cost, s, w);
}

// The targets are fixed points, not unknowns, so only the diagonal block and gradient of this key
// frame change, and a held key frame has nothing to add. cost may be null when only the equations
// are wanted.
void addControlTargetTerms(QuinceOptimizationState& a, const TooN::SIM3<double>& controlTransform,
                           const std::vector<ControlTarget>& targets, double weight, NormalEquations& system,
                           double* cost, double s)
{
    if (a.blockIndex < 0)
        return;
    const int base = 6 * a.blockIndex;
    for (const TargetObservation& o : a.owner->mTargetObservations) {
        const int target = o.cornerIndex;
        // cornerIndex comes with the observation and is checked against both ends of the list
        // before it is used as an index. Targets that are not surveyed have no position to pull
        // towards.
        if (target < 0 || target >= static_cast<int>(targets.size()) || !targets[target].surveyed)
            continue;
        // Only the rotation and translation of the control transform are applied. The key frame's
        // pose then takes the point into camera coordinates, this time with its scale, to be
        // compared with the observed X, Y, Z.
        const TooN::Vector<3, double> moved =
            controlTransform.get_rotation() * targets[target].position + controlTransform.get_translation();
        const TooN::Vector<3, double> q =
            a.pose.get_scale() * (a.pose.get_rotation() * moved) + a.pose.get_translation();
        double k = weight;
        // The farther limit has to be tested first, or the 0.5 branch would catch those
        // observations too. A weight of 2 becomes 1 at Z = 2000 and 0.2 at Z = 3000; exactly 1800
        // keeps the full weight.
        if (o.Z > 2590.0f)
            k *= 0.1;
        else if (o.Z > 1800.0f)
            k *= 0.5;
        const TooN::Vector<3, double> r = TooN::makeVector<double>(o.X, o.Y, o.Z) - q;
        if (cost != nullptr)
            *cost += r * r;
        // J is the derivative of q, not of r: identity for translation and the cross product of a
        // small rotation with q for the rest. As r is observed minus predicted, adding J^T r to g
        // makes the solution of H x = g move q towards the observation. Dividing the rotation
        // columns by s here replaces the later rescaling: J^T J gets 1 / s in the mixed blocks and
        // 1 / (s * s) in the rotation block.
        TooN::Matrix<3, 6, double> J = TooN::Zeros;
        J.slice<0, 0, 3, 3>() = TooN::Identity;
        J(0, 4) = q[2] / s;
        J(0, 5) = -q[1] / s;
        J(1, 3) = -q[2] / s;
        J(1, 5) = q[0] / s;
        J(2, 3) = q[1] / s;
        J(2, 4) = -q[0] / s;
        const TooN::Matrix<6, 6, double> JtJ = J.T() * J;
        const TooN::Vector<6, double> Jtr = J.T() * r;
        for (int i = 0; i < 6; ++i) {
            system.g[base + i] += k * Jtr[i];
            for (int j = 0; j < 6; ++j)
                system.H[static_cast<std::ptrdiff_t>(base + i) * system.stride + base + j] += k * JtJ(i, j);
        }
    }
}

namespace {
// Guards only the installed function. The mutex passed to the dense term is a separate one that
// protects the system being summed.
std::mutex gFunctionalMutex;
SingleAlignmentFunctional gFunctional;

// Returns a copy, so the lock is released before the long alignment runs and a replacement
// installed meanwhile cannot pull the function away from a running call.
SingleAlignmentFunctional functional()
{
    std::lock_guard lock(gFunctionalMutex);
    if (!gFunctional)
        GS_RAISE_INTERNAL_ERROR("Dense alignment not installed by the tracking layer", 312);
    return gFunctional;
}

void rescale(double s, TooN::Matrix<6, 6, double>& H, TooN::Vector<6, double>* g)
{
    // The double rescaler expects rows of seven, hence the stride of 7 with column 6 left at zero.
    // A cross block has no gradient; rhs is then a zero dummy that is not copied back.
    double raw[42] = {};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            raw[r * 7 + c] = H(r, c);
    double rhs[6] = {};
    if (g != nullptr)
        for (int i = 0; i < 6; ++i)
            rhs[i] = (*g)[i];
    rescalePointJacobianAndResidual(s, raw, rhs);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            H(r, c) = raw[r * 7 + c];
    if (g != nullptr)
        for (int i = 0; i < 6; ++i)
            (*g)[i] = rhs[i];
}

// Copying and rescaling happen before the lock is taken, so threads sharing a system wait only for
// the additions. They must all pass the same mutex; with null, the caller has to be the sole
// writer.
void addDiagonal(NormalEquations& system, int block, const DenseAlignmentPass& pass, double s, std::mutex* mutex)
{
    TooN::Matrix<6, 6, double> H = pass.H;
    TooN::Vector<6, double> g = pass.g;
    rescale(s, H, &g);
    std::unique_lock<std::mutex> lock;
    if (mutex != nullptr)
        lock = std::unique_lock<std::mutex>(*mutex);
    for (int r = 0; r < 6; ++r) {
        system.g[6 * block + r] += g[r];
        for (int c = 0; c < 6; ++c)
            system.H[static_cast<std::ptrdiff_t>(6 * block + r) * system.stride + 6 * block + c] += H(r, c);
    }
}

// Sums the outer products of the two passes' per-pixel derivatives. Entry i must be the same pixel
// in both lists; pixels beyond the shorter list are ignored, as is the seventh component of each
// row.
TooN::Matrix<6, 6, double> crossOf(const std::vector<TooN::Vector<7, float>>& first,
                                   const std::vector<TooN::Vector<7, float>>& second)
{
    // Plain accumulators the compiler keeps in registers; each one still sums
    // its products in pixel order, so the sums are those of the matrix form.
    double sum[6][6] = {};
    const std::size_t n = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Pixels the alignment did not use have all-zero rows: most of them
        // where two key frames overlap little.
        const TooN::Vector<7, float>& a = first[i];
        if (a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f && a[3] == 0.0f && a[4] == 0.0f && a[5] == 0.0f)
            continue;
        double b[6];
        for (int c = 0; c < 6; ++c)
            b[c] = second[i][c];
        for (int r = 0; r < 6; ++r) {
            const double ar = a[r];
            for (int c = 0; c < 6; ++c)
                sum[r][c] += ar * b[c];
        }
    }
    TooN::Matrix<6, 6, double> cross;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            cross(r, c) = sum[r][c];
    return cross;
}

} // namespace

// Installing an empty function uninstalls the current one: hasSingleAlignmentFunctional() then
// gives false and the next dense term that needs it raises an internal error.
void setSingleAlignmentFunctional(SingleAlignmentFunctional f)
{
    std::lock_guard lock(gFunctionalMutex);
    gFunctional = std::move(f);
}

bool hasSingleAlignmentFunctional()
{
    std::lock_guard lock(gFunctionalMutex);
    return static_cast<bool>(gFunctional);
}

void addDenseAlignmentTerm(QuinceOptimizationState& a, Quince& b, int level, const MestimatorSettings& settings,
                           bool skip, double s, NormalEquations& system, DenseTermOutputs& outputs, std::mutex* mutex)
{
    // Reset before the early return, so a skipped pair reports default outputs and not those of
    // the pair before it.
    outputs = DenseTermOutputs{};
    if (skip || sameBlock(a, b))
        return;
    const SingleAlignmentFunctional align = functional();
    Quince& owner = *a.owner;
    const AlignmentReferenceView reference = owner.alignmentReference();
    const AlignmentTargetView target = b.alignmentTarget();
    const TooN::SIM3<double> start = owner.mPose * b.mOptimization.pose.inverse();
    const bool aFree = a.blockIndex >= 0;
    const bool bFree = b.mOptimization.blockIndex >= 0;

    DenseAlignmentPass first;
    std::optional<DenseAlignmentPass> madeWithFirst;
    bool firstFailed = false;
    // The first pass provides a's diagonal block. If b is free as well, the alignment function may
    // deliver b's pass in the same call through madeWithFirst, which saves the second run.
    if (aFree) {
        first = align(reference, target, start, 0, level, nullptr, settings, owner.mTrackerState,
                      bFree ? &madeWithFirst : nullptr);
        // A pass that reports failure or a residual above 112 adds nothing. When a is free and its
        // pass fails, b's pass is not used either, so the pair leaves the system unchanged.
        firstFailed = !first.ok || first.residual > 112.0;
        if (!firstFailed) {
            addDiagonal(system, a.blockIndex, first, s, mutex);
            outputs.second = first.secondOutput;
        }
    }
    DenseAlignmentPass second;
    bool secondOk = false;
    // If only the second pass fails, a's diagonal block is already in the system and stays there;
    // just b's block and the cross blocks are left out.
    if (bFree && (!firstFailed || !aFree)) {
        // A separate second run gets the values kept by the first when a is free, and null when a
        // is held, because no first pass was made then.
        second = madeWithFirst ? std::move(*madeWithFirst)
                               : align(reference, target, start, 4, level, aFree ? first.kept : nullptr, settings,
                                       owner.mTrackerState, nullptr);
        secondOk = second.ok && second.residual <= 112.0;
        if (secondOk) {
            addDiagonal(system, b.mOptimization.blockIndex, second, s, mutex);
            if (!aFree)
                outputs.second = second.secondOutput;
        }
    }
    // The cross block couples both poses, so it needs both passes accepted. It is the sum of two
    // parts, each multiplied by the first pass's kept value, taken from the second pass if it
    // already formed them, else from the per-pixel derivatives.
    if (aFree && bFree && !firstFailed && secondOk) {
        TooN::Matrix<6, 6, double> cross;
        if (second.hasCross)
            cross = second.cross[0] * first.kept[0] + second.cross[1] * first.kept[1];
        else
            cross = crossOf(first.derivatives[0], second.derivatives[0]) * first.kept[0] +
                    crossOf(first.derivatives[1], second.derivatives[1]) * first.kept[1];
        rescale(s, cross, nullptr);
        std::unique_lock<std::mutex> lock;
        if (mutex != nullptr)
            lock = std::unique_lock<std::mutex>(*mutex);
        const int ia = 6 * a.blockIndex;
        const int ib = 6 * b.mOptimization.blockIndex;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                // The value for (a, r) and (b, c) is also stored at the mirrored place, which
                // keeps H symmetric; both writes stay under one lock.
                system.H[static_cast<std::ptrdiff_t>(ia + r) * system.stride + ib + c] += cross(r, c);
                system.H[static_cast<std::ptrdiff_t>(ib + c) * system.stride + ia + r] += cross(r, c);
            }
    }
    // The report follows a's pass when a is free, else b's. It asks only for ok and more than 5 %
    // used pixels, so a pass rejected for its residual is still reported: a fraction of 0.5 with
    // residual 120 gives 60.
    const DenseAlignmentPass& last = aFree ? first : second;
    if (last.ok && last.usedFraction > 0.05)
        outputs.areaWeightedResidual += last.usedFraction * last.residual;
}

} // namespace optimization_terms
