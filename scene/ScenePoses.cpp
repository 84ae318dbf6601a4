// Pose bookkeeping around the pose-graph solve of the scene optimisation:
// applying a solved step, re-basing the scene on a key frame, the pose
// states with their corrections, and the linking of overlapping key frames.

#include <cmath>
#include <memory>
#include <string>

#include "core/InternalError.h"
#include "scene/EnvelopeLdlt.h"
#include "scene/PoseSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"

namespace {

TooN::SE3<double> rigidPart(const TooN::SIM3<double>& pose)
{
    return TooN::SE3<double>(pose.get_rotation(), pose.get_translation());
}

// The step of one key frame's block: translation first, then the rotation
// divided by the rotation scale; no change of scale.
TooN::SIM3<double> blockStep(const TooN::Vector<TooN::Dynamic, double>& x, int block, double rotationScale)
{
    // The seventh element, the logarithm of the scale, stays zero, so the exponential has scale 1.
    TooN::Vector<7, double> twist = TooN::Zeros;
    for (int k = 0; k < 3; ++k) {
        twist[k] = x[6 * block + k];
        twist[3 + k] = x[6 * block + 3 + k] / rotationScale;
    }
    return TooN::SIM3<double>::exp(twist);
}

bool allFinite(const TooN::Vector<TooN::Dynamic, double>& x)
{
    for (int i = 0; i < x.size(); ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

void setPoseAndInverse(Quince& quince, const TooN::SIM3<double>& pose)
{
    // The two poses are written together because readers such as rebaseToKeyFrame use mInversePose
    // without recomputing it.
    quince.setPose(pose);
    quince.setInversePose(pose.inverse());
}

} // namespace

// Solves the damped normal equations and moves each key frame that owns a block by its six entries
// of the solution. A singular system or a step that is not finite returns false before the first
// pose is touched.
bool Scene::applyPoseGraphStep(double damping, bool withoutDamping, const double* rotationScale,
                               TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>& normalMatrix,
                               const TooN::Vector<TooN::Dynamic, double>& rightHandSide, int dampedCount)
{
    const int n = normalMatrix.num_rows();
    if (normalMatrix.num_cols() != n || rightHandSide.size() != n)
        GS_RAISE_INTERNAL_ERROR("Pose step: normal equations of mismatched sizes", 760);
    // The damping goes into the caller's matrix itself, and only onto the first dampedCount
    // diagonal entries, so the matrix differs after the call.
    if (!withoutDamping)
        for (int i = 0; i < std::min(dampedCount, n); ++i)
            normalMatrix(i, i) += damping;
    const double scale = rotationScale != nullptr ? *rotationScale : 1.0;

    // TooN::Cholesky's L D L^T decomposition and step, computed only where
    // the sparse pose graph makes them nonzero (the same numbers, far
    // faster). The decomposition stops at the first zero pivot; its
    // back-substitution would then divide by zero, so such a system moves
    // nothing.
    const SymmetricSolve solve = solveSymmetricByEnvelope(normalMatrix, rightHandSide);
    if (solve.rank < n) {
        GS_WRITE_ERROR_REPORT("Pose step: normal equations singular after damping", 770);
        return false;
    }
    const TooN::Vector<TooN::Dynamic, double>& x = solve.x;
    // A zero scale is refused because blockStep divides the rotation entries by it.
    if (!allFinite(x) || scale == 0.0 || !std::isfinite(scale)) {
        GS_WRITE_ERROR_REPORT("Pose step: step not finite", 775);
        return false;
    }
    for (Quince* quince : mQuinces) {
        QuinceOptimizationState& state = quince->optimizationState();
        const int block = state.blockIndex;
        if (block < 0)
            continue;
        // Block b reads entries 6b to 6b + 5: with n = 12, block 1 ends at 11 and fits, while
        // block 2 would end at 17.
        if (6 * block + 5 >= n)
            GS_RAISE_INTERNAL_ERROR("Pose step: key frame block outside the normal equations", 782);
        // Multiplying from the left applies the step in the camera's coordinates, after the
        // scene-to-camera pose.
        state.pose = blockStep(x, block, scale) * state.pose;
        // Going through the matrix makes the rotation orthonormal again, since rounding would
        // otherwise build up over repeated steps.
        state.pose.get_rotation() = TooN::SO3<double>(state.pose.get_rotation().get_matrix());
        setPoseAndInverse(*quince, state.pose);
    }
    return true;
}

void Scene::rebaseToKeyFrame(int index, SceneAffineTransform* transform)
{
    // A negative index means there is no reference key frame: nothing to do.
    if (index < 0 || index >= static_cast<int>(mQuinces.size()))
        return;
    Quince& origin = *mQuinces[static_cast<std::size_t>(index)];
    const TooN::SIM3<double> originPose = origin.mPose;
    const TooN::SIM3<double> originInverse = origin.mInversePose;
    for (Quince* quince : mQuinces) {
        if (quince == &origin)
            continue;
        // The inverse leads from the new scene coordinates, which are the origin's camera
        // coordinates, to the old ones, and the old pose leads on to this camera. Relative poses
        // between key frames therefore stay the same.
        setPoseAndInverse(*quince, quince->mPose * originInverse);
        quince->optimizationState().previousPose = quince->mPose;
        quince->mReferenceFrame = false;
    }
    if (transform != nullptr) {
        // The caller's transform led into the old scene coordinates; composing it with the
        // origin's old pose, scale included, makes it lead into the new ones.
        const TooN::Matrix<3, 3, double> sR = originPose.get_scale() * originPose.get_rotation().get_matrix();
        transform->matrix = sR * transform->matrix;
        transform->translation = sR * transform->translation + originPose.get_translation();
    }
    const TooN::SIM3<double> identity;
    origin.setPose(identity);
    origin.setInversePose(identity);
    origin.optimizationState().previousPose = identity;
    origin.mReferenceFrame = true;
}

void Scene::fillPoseStates(std::vector<PoseState>& states) const
{
    states.resize(mQuinces.size());
    for (std::size_t k = 0; k < mQuinces.size(); ++k) {
        states[k].pose = rigidPart(mQuinces[k]->mPose);
        states[k].correction = TooN::SE3<double>();
        states[k].value = mQuinces[k]->mInvalidCount[5];
    }
}

// Applied from the left, the correction takes the pose saved by fillPoseStates to the present one.
// The states must be filled before the poses move, and no key frame may be added or removed in
// between.
void Scene::computePoseCorrections(std::vector<PoseState>& states) const
{
    if (states.size() != mQuinces.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Pose states do not match the key frames", 1250,
                                       std::to_string(states.size()) + " / " + std::to_string(mQuinces.size()));
    for (std::size_t k = 0; k < mQuinces.size(); ++k)
        states[k].correction = rigidPart(mQuinces[k]->mPose) * states[k].pose.inverse();
}

float PoseState::viewAlignment(const TooN::Vector<3, double>& v) const
{
    return static_cast<float>(v * pose.get_rotation().get_matrix().T()[2]);
}

float PoseState::distanceWeight(const TooN::Vector<3, double>& worldPoint) const
{
    // The weight falls with the square root of the distance from the camera: at 1250 it is 1 -
    // 35.36 / 70.71 = 0.5, and from 5000 on it is 0.
    static const double kRootOfDistanceScale = std::sqrt(5000.0);
    const TooN::Vector<3, double> q = pose * worldPoint;
    const double w = 1.0 - std::sqrt(std::sqrt(q * q)) / kRootOfDistanceScale;
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

KeyFrameGroup::KeyFrameGroup(const std::vector<std::int32_t>& indices, Scene& scene) : mIndices(indices)
{
    // The entries point to the scene's own key frames, in the order of the indices, so the group
    // is usable only while those exist.
    mKeyFrames.reserve(indices.size());
    for (const std::int32_t index : indices) {
        if (index < 0 || index >= static_cast<std::int32_t>(scene.mQuinces.size()))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame group index outside the scene", 1238, std::to_string(index));
        mKeyFrames.push_back(scene.mQuinces[static_cast<std::size_t>(index)]);
    }
}

void KeyFrameGroup::linkOverlappingKeyFrames(Scene&, BufferAllocator& allocator)
{
    std::vector<std::vector<std::pair<int, float>>> partners;
    std::vector<std::vector<float>> scores;
    buildOverlapNeighbourLists(mKeyFrames, partners, scores, allocator, kOverlapThreshold);
    for (std::size_t m = 0; m < partners.size(); ++m) {
        QuinceOptimizationState& state = mKeyFrames[m]->optimizationState();
        for (std::size_t p = 0; p < partners[m].size(); ++p) {
            // Partner numbers are positions within this group, not scene indices, and scores runs
            // parallel to partners. An edge already listed is not added again.
            Quince* partner = mKeyFrames[static_cast<std::size_t>(partners[m][p].first)];
            const bool listed = std::any_of(state.neighbours.begin(), state.neighbours.end(),
                                            [partner](const auto& edge) { return edge.first == partner; });
            if (!listed)
                mKeyFrames[m]->addOptimisationEdge(partner, scores[m][p]);
        }
    }
}

// Without all, only key frames whose relativePoses is empty are set up, which leaves poses already
// under optimisation alone. A key frame with no neighbours has nothing to put there and is set up
// again on each call.
void Scene::resetOptimizationPoses(bool all)
{
    for (Quince* quince : mQuinces) {
        QuinceOptimizationState& state = quince->optimizationState();
        if (!all && !state.relativePoses.empty())
            continue;
        state.pose = quince->mPose;
        state.referencePose = quince->mPose;
        state.neighbours = quince->mNeighbours;
        state.relativePoses.clear();
        // Partner n's camera into this camera: this scene-to-camera pose
        // after n's camera-to-scene pose.
        for (const auto& [partner, weight] : state.neighbours)
            state.relativePoses.emplace_back(partner, quince->mPose * partner->mPose.inverse());
    }
}
