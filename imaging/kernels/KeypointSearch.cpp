/*
 * Tracks key points from a reference image pyramid into a current one by prediction,
 * coarse-to-fine patch alignment and a final residual test. findKeypointsParallel deals the key
 * points into lists and runs findKeypoints on each, inline or on the pool. findKeypoints first
 * calls predictKeypoints, then at each level warps a reference patch with the function for the key
 * point's kind and shifts the position with esmTranslationStep. All state travels in the Keypt
 * itself: a negative x or y means lost, and later stages skip it. Positions stay in pixels of the
 * key point's own level between stages.
 */
#include "imaging/kernels/KeypointSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/PatchTransforms.h"
#include "imaging/kernels/PoseFloat.h"
#include "imaging/kernels/ChessCorner.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "imaging/kernels/MotionPredictionData.h"

namespace CVD {

namespace {

constexpr int kPatchSide = 8;
constexpr int kPatchPixels = kPatchSide * kPatchSide;
// Upper bound on parallel lists; the scratch array in findKeypointsParallel is written out with
// exactly this many entries.
constexpr int kMaxLists = 4;
constexpr int kStepsPerLevel = 2;
// Keeps a predicted position strictly below the last pixel centre: with 640 columns x may reach
// about 638.9999.
constexpr float kEdgeMargin = 1.0001f;
// Smaller depths, including the 0 used for positions outside the depth image, count as no depth.
constexpr unsigned short kNearestDepth = 20;
// 80 * 0.2 % allows a deviation of 16 % of the measured depth.
constexpr float kMaxRelativeDepthError = 80.0f; // in units of 0.2 %
// Gives 16384 values per list, of which Scratch occupies the first 384.
constexpr int kScratchSide = 128;

using Vec2f = TooN::Vector<2, float>;
using Vec3d = TooN::Vector<3, double>;
using Gradient = TooN::Vector<2, short>;

TooN::Matrix<3, 3, double> rotationOf(const TooN::Matrix<4, 4, double>& pose)
{
    return pose.slice<0, 0, 3, 3>();
}

Vec3d translationOf(const TooN::Matrix<4, 4, double>& pose)
{
    return TooN::makeVector(pose[0][3], pose[1][3], pose[2][3]);
}

// Marks the key point as lost through the negative position and drops its brightness offset, so
// that a later search does not start from a stale one.
void lose(Keypt& q)
{
    q.brightnessOffset = 0;
    q.x = -1.0f;
    q.y = -1.0f;
    q.repredicted = 1;
}

// (p + 0.5) 2^(from - to) - 0.5 per axis.
Vec2f atLevel(float x, float y, int from, int to)
{
    float u = x, v = y;
    // The shift is positive towards coarser levels: from level 0 to 1, x = 20.5 becomes 21 * 0.5 -
    // 0.5 = 10.
    convertLevelPosition(x, y, to - from, u, v);
    return TooN::makeVector(u, v);
}

Vec2f projectAtLevel(const BasicCamera& camera, const Vec3d& P, int level)
{
    float u = 0.0f, v = 0.0f;
    // Only the ratios x/z and y/z enter, so a ray of any positive length projects to the same
    // pixel as a point on it.
    camera.projectXYAtLevel(static_cast<float>(P[0]) / static_cast<float>(P[2]),
                            static_cast<float>(P[1]) / static_cast<float>(P[2]), static_cast<std::uint8_t>(level), u,
                            v);
    return TooN::makeVector(u, v);
}

// Warps with A = J^-1, J having columns q1 - q0 and q2 - q0: from current
// pixel offsets back to reference pixel offsets around the reference centre.
bool warpWithColumns(const Keypt& keypoint, const SubImage<unsigned short>& source, unsigned short invalidValue,
                     int level, const Vec2f& q0, const Vec2f& q1, const Vec2f& q2, SubImage<unsigned short>& patch)
{
    // The shift by level - keypoint.level below needs a non-negative count.
    if (level < keypoint.level)
        GS_RAISE_INTERNAL_ERROR("Reference patch warp below the key point's own level",
                                keypoint_lines::kLevelBelowOwn);
    const Vec2f a = q1 - q0, b = q2 - q0;
    const float det = a[0] * b[1] - b[0] * a[1];
    // The negated comparison catches a zero and a NaN determinant, the second test an infinite
    // one. A negative determinant, a mirrored view, is accepted.
    if (!(std::fabs(det) > 0.0f) || !std::isfinite(det))
        return false;
    // If one reference pixel spans two current pixels, a = (2, 0) and b = (0, 2), then det = 4 and
    // A is 0.5 times the identity: neighbouring patch pixels lie half a reference pixel apart.
    const TooN::Matrix<2, 2, float> A = TooN::Data(b[1] / det, -b[0] / det, -a[1] / det, a[0] / det);
    const float scale = 1.0f / static_cast<float>(1 << (level - keypoint.level));
    // Moves the reference pixel to the coarser level by its centre: 21 one level up becomes 21.5 *
    // 0.5 - 0.5 = 10.25.
    const Vec2f centre = TooN::makeVector((static_cast<float>(keypoint.referencePixel.x) + 0.5f) * scale - 0.5f,
                                          (static_cast<float>(keypoint.referencePixel.y) + 0.5f) * scale - 0.5f);
    const int outside =
        warpPatchAffine(source, A, centre, ImageRef(patch.size().x >> 1, patch.size().y >> 1), patch, invalidValue);
    // One sample outside the source or one invalid pixel spoils the whole patch, since the
    // alignment sums run over all 64 pixels without a mask.
    return outside == 0 && hasNoPixelEqualTo(patch, invalidValue);
}

// Lays the four work images over one caller-provided area, in units of unsigned short: patches at
// 0 and 64, gradients, two values per pixel, at 128 and 256, end at 384. It holds one key point at
// a time and is overwritten for the next, so concurrent searches need separate areas.
struct Scratch {
    BasicImage<unsigned short> referencePatch;
    BasicImage<unsigned short> currentPatch;
    BasicImage<Gradient> referenceGradients;
    BasicImage<Gradient> currentGradients;

    explicit Scratch(unsigned short* area)
        : referencePatch(area, ImageRef(kPatchSide, kPatchSide)),
          currentPatch(area + kPatchPixels, ImageRef(kPatchSide, kPatchSide)),
          referenceGradients(reinterpret_cast<Gradient*>(area + 2 * kPatchPixels), ImageRef(kPatchSide, kPatchSide)),
          currentGradients(reinterpret_cast<Gradient*>(area + 4 * kPatchPixels), ImageRef(kPatchSide, kPatchSide))
    {
    }
};

// The 2D motion as a rigid motion of finest-level pixels; the identity
// without a motion input.
Transform2D motionAtLevel(const MotionPredictionData& motion, int finestLevel)
{
    // The product is formed in 64 bits to avoid overflow. The extra test on x catches two negative
    // sizes, whose product would be positive.
    if (static_cast<std::int64_t>(motion.size.x) * motion.size.y <= 0 || motion.size.x <= 0)
        return Transform2D{};
    Homography2D H = TooN::Identity;
    if (motion.centred) {
        H = centreTransform2D(motion.transform, motion.size);
    } else {
        H.slice<0, 0, 2, 2>() = motion.transform.M;
        H[0][2] = motion.transform.t[0];
        H[1][2] = motion.transform.t[1];
    }
    // The motion is made rigid in its own level's pixels, then packed into a homography for
    // rescaling to the finest level. The result is made rigid once more to return to the M and t
    // form.
    const Transform2D rigid = orthonormaliseTransform2D(H);
    Homography2D R = TooN::Identity;
    R.slice<0, 0, 2, 2>() = rigid.M;
    R[0][2] = rigid.t[0];
    R[1][2] = rigid.t[1];
    return orthonormaliseTransform2D(rescaleTransform2D(R, motion.level, finestLevel));
}

// One level's refinement of one key point; false when it was lost.
bool refineAtLevel(Keypt& q, int level, const GreyPyramid& currentPyramid, unsigned short invalidValue,
                   Scratch& scratch)
{
    // d is 0 at the key point's own level, the last and finest one, where a failure loses the key
    // point. At coarser levels (d > 0) a failure just ends or skips the refinement, and the
    // position reached so far goes on to the next level.
    const int d = level - q.level;
    Vec2f p = d == 0 ? TooN::makeVector(q.x, q.y) : atLevel(q.x, q.y, q.level, level);
    const SubImage<unsigned short>& current = currentPyramid.getImageAtLevel(level);
    for (int step = 0; step < kStepsPerLevel; ++step) {
        // The sampler takes 16.16 fixed-point positions: p[0] = 10.5 is passed as 688128. The
        // current patch is resampled for each step because p has moved.
        const bool sampled = sampleDepthPatch(current, invalidValue, kernels::roundHalfAway(p[0] * 65536.0f),
                                              kernels::roundHalfAway(p[1] * 65536.0f), scratch.currentPatch);
        if (!sampled || !hasNoPixelEqualTo(scratch.currentPatch, invalidValue)) {
            if (d == 0)
                return false;
            break;
        }
        computeCentralDepthDifferences(scratch.currentPatch, scratch.currentGradients);
        float dx = 0.0f, dy = 0.0f;
        // q.residual is overwritten by each step that gets past the gradient test, so after the
        // finest level it comes from the last step there. It describes the patch before that
        // step's shift is applied.
        if (esmTranslationStep(scratch.referencePatch, scratch.currentPatch, scratch.referenceGradients,
                               scratch.currentGradients, q, dx, dy, q.residual)) {
            // The step measures how far p lies beyond the match, hence the subtraction.
            p[0] -= dx;
            p[1] -= dy;
        } else if (d == 0) {
            return false;
        }
    }
    // Back to own-level pixels, the form in which the next level and the residual test expect the
    // position.
    const Vec2f own = d == 0 ? p : atLevel(p[0], p[1], level, q.level);
    q.x = own[0];
    q.y = own[1];
    return true;
}

} // namespace

// Solves the 2x2 normal equations for the shift that best explains the difference between the
// patches, using the gradients of both. Expects 8x8 images. On false, dx and dy are untouched; the
// brightness offset and the residual may already be updated.
bool esmTranslationStep(const SubImage<unsigned short>& referencePatch, const SubImage<unsigned short>& currentPatch,
                        const SubImage<Gradient>& referenceGradients, const SubImage<Gradient>& currentGradients,
                        Keypt& keypoint, float& dx, float& dy, float& meanSquaredResidual)
{
    std::int32_t sxx = 0, syy = 0, sxy = 0, bx = 0, by = 0, sumE = 0, sumR = 0;
    for (int i = 0; i < kPatchSide; ++i) {
        for (int j = 0; j < kPatchSide; ++j) {
            const ImageRef p(j, i);
            // The shift rounds towards minus infinity: a gradient sum of -1 gives -1, a sum of 3
            // gives 0.
            const int gx = (referenceGradients[p][0] + currentGradients[p][0]) >> 2;
            const int gy = (referenceGradients[p][1] + currentGradients[p][1]) >> 2;
            const int e = static_cast<int>(currentPatch[p]) - static_cast<int>(referencePatch[p]);
            // Uses the offset found by the previous step, so a uniform brightness change does not
            // pull on the position once it is known.
            const int shifted = e - keypoint.brightnessOffset;
            sxx += gx * gx;
            syy += gy * gy;
            sxy += gx * gy;
            bx += shifted * gx;
            by += shifted * gy;
            // Sums the raw difference, so the new offset replaces the old one instead of adding to
            // it.
            sumE += e;
            sumR += shifted * shifted;
        }
    }
    // Without gradient along one axis the shift on that axis is undetermined.
    if (sxx == 0 || syy == 0)
        return false;
    // Half away from zero, so that a uniform -10 reads as -10 like +10 as +10.
    keypoint.brightnessOffset = static_cast<std::int32_t>(std::lround(static_cast<double>(sumE) / kPatchPixels));
    meanSquaredResidual = static_cast<float>(sumR) / static_cast<float>(kPatchPixels);
    // Raising the diagonal keeps a straight edge solvable: with sxx = syy = sxy = 2500 the plain
    // determinant is 0, the damped one 2517 * 2517 - 2500 * 2500 = 85289. The cast truncates, so
    // sums below 143 are not raised at all, and a weak edge still ends at the determinant test.
    const auto dampedXX = static_cast<std::int64_t>(sxx * 1.007);
    const auto dampedYY = static_cast<std::int64_t>(syy * 1.007);
    const auto det = static_cast<float>(dampedXX * dampedYY - static_cast<std::int64_t>(sxy) * sxy);
    if (det <= 0.0f)
        return false;
    // Cramer's rule. The products are taken in float because they could exceed 32 bits.
    dx = (static_cast<float>(bx) * static_cast<float>(dampedYY) - static_cast<float>(by) * static_cast<float>(sxy)) / det;
    dy = (static_cast<float>(by) * static_cast<float>(dampedXX) - static_cast<float>(bx) * static_cast<float>(sxy)) / det;
    return true;
}

// Builds the warp from a point and two neighbours at the same depth, which treats the surface as a
// plane facing the reference camera. The steps are one pixel wide at unit depth, hence the factor
// Z: a step of 0.002 at Z = 2000 moves the neighbour by 4.
bool warpReferencePatchPoint(const Keypt& keypoint, const SubImage<unsigned short>& source,
                             unsigned short invalidValue, const TooN::Matrix<4, 4, double>& pose,
                             const BasicCamera& camera, int level, float stepX, float stepY,
                             SubImage<unsigned short>& patch)
{
    const TooN::Matrix<3, 3, double> R = rotationOf(pose);
    const Vec3d T = translationOf(pose);
    const Vec3d P = TooN::makeVector<double>(keypoint.X, keypoint.Y, keypoint.Z);
    const Vec3d right = TooN::makeVector<double>(keypoint.X + stepX * keypoint.Z, keypoint.Y, keypoint.Z);
    const Vec3d down = TooN::makeVector<double>(keypoint.X, keypoint.Y + stepY * keypoint.Z, keypoint.Z);
    return warpWithColumns(keypoint, source, invalidValue, level, projectAtLevel(camera, R * P + T, level),
                           projectAtLevel(camera, R * right + T, level), projectAtLevel(camera, R * down + T, level),
                           patch);
}

// Rays turn with the rotation alone; no translation enters. The steps are added without a factor
// Z, so they span one pixel for rays with Z = 1.
bool warpReferencePatchRay(const Keypt& keypoint, const SubImage<unsigned short>& source, unsigned short invalidValue,
                           const TooN::Matrix<3, 3, double>& rotation, const BasicCamera& camera, int level,
                           float stepX, float stepY, SubImage<unsigned short>& patch)
{
    const Vec3d P = TooN::makeVector<double>(keypoint.X, keypoint.Y, keypoint.Z);
    const Vec3d right = TooN::makeVector<double>(keypoint.X + stepX, keypoint.Y, keypoint.Z);
    const Vec3d down = TooN::makeVector<double>(keypoint.X, keypoint.Y + stepY, keypoint.Z);
    return warpWithColumns(keypoint, source, invalidValue, level, projectAtLevel(camera, rotation * P, level),
                           projectAtLevel(camera, rotation * right, level), projectAtLevel(camera, rotation * down, level),
                           patch);
}

// Here the matrix maps straight to pixel positions, without a camera. Neighbours are therefore a
// whole unit away, and level matters only for the patch centre.
bool warpReferencePatchPlanar(const Keypt& keypoint, const SubImage<unsigned short>& source,
                              unsigned short invalidValue, const TooN::Matrix<3, 3, double>& rotation, int level,
                              SubImage<unsigned short>& patch)
{
    const auto planar = [&rotation](double x, double y, double z) {
        const Vec3d P = rotation * TooN::makeVector(x, y, z);
        return TooN::makeVector(static_cast<float>(P[0] / P[2]), static_cast<float>(P[1] / P[2]));
    };
    return warpWithColumns(keypoint, source, invalidValue, level, planar(keypoint.X, keypoint.Y, keypoint.Z),
                           planar(keypoint.X + 1.0, keypoint.Y, keypoint.Z),
                           planar(keypoint.X, keypoint.Y + 1.0, keypoint.Z), patch);
}

// Sets the start position of each key point, or -1 if it cannot be searched. A key point with
// status 0 and a valid position follows the 2D motion unless use3D is set; all others are
// projected from their stored geometry and flagged as repredicted. The motion must be given in
// pixels of the given level.
void predictKeypoints(std::vector<Keypt*>& list, const TooN::Matrix<4, 4, double>& pose, const Transform2D& motion,
                      const BasicCamera& camera, int level, ImageRef levelSize, bool use3D,
                      const SubImage<unsigned short>* depth, int outputLevel)
{
    const TooN::Matrix<3, 3, double> R = rotationOf(pose);
    const Vec3d T = translationOf(pose);
    for (Keypt* keypoint : list) {
        Keypt& q = *keypoint;
        q.repredicted = 0;
        q.rejected = 0;
        if (q.level != level)
            GS_RAISE_INTERNAL_ERROR("predictKeypoints: key points of different levels in one search",
                                    keypoint_lines::kLevelMismatch);
        bool fromGeometry = true;
        if (q.status != 0) {
            q.brightnessOffset = 0;
            q.x = q.y = -1.0f;
        } else if (q.x >= 0.0f && q.y >= 0.0f && !use3D) {
            const Vec2f moved = motion.M * TooN::makeVector(q.x, q.y) + motion.t;
            q.x = moved[0];
            q.y = moved[1];
            fromGeometry = false;
        }
        if (fromGeometry) {
            const Vec3d G = TooN::makeVector<double>(q.X, q.Y, q.Z);
            // Only real points feel the translation; for the other kinds the matrix part is
            // applied alone.
            const Vec3d P = q.kind == keypoint_kind::kPoint ? Vec3d(R * G + T) : Vec3d(R * G);
            if (q.kind == keypoint_kind::kPoint || q.kind == keypoint_kind::kRay) {
                const Vec2f p = projectAtLevel(camera, P, level);
                q.x = p[0];
                q.y = p[1];
            } else {
                q.x = static_cast<float>(P[0] / P[2]);
                q.y = static_cast<float>(P[1] / P[2]);
            }
            q.repredicted = 1;
        }
        // Stored before the tests below, so the prediction stays readable even when the key point
        // is dropped for leaving the image or for its depth.
        q.predictedX = q.x;
        q.predictedY = q.y;
        // Phrased as a negated conjunction so that NaN coordinates fail too.
        if (!(q.x >= 0.0f && q.y >= 0.0f && q.x <= static_cast<float>(levelSize.x) - kEdgeMargin &&
              q.y <= static_cast<float>(levelSize.y) - kEdgeMargin)) {
            q.brightnessOffset = 0;
            q.x = q.y = -1.0f;
            continue;
        }
        if (q.kind != keypoint_kind::kPoint || depth == nullptr)
            continue;
        float u = 0.0f, v = 0.0f;
        // The depth image belongs to the output level, so the position is converted before the
        // lookup.
        convertLevelPosition(q.x, q.y, outputLevel - level, u, v);
        const ImageRef at(static_cast<int>(u + 0.5f), static_cast<int>(v + 0.5f));
        // A position beyond the depth image has no depth to agree with.
        const bool inside = at.x >= 0 && at.y >= 0 && at.x < depth->size().x && at.y < depth->size().y;
        const unsigned short z = inside ? (*depth)[at] : 0;
        if (z < kNearestDepth) {
            q.x = q.y = -1.0f;
            continue;
        }
        // Third row of the pose: the point's depth as seen from the current view.
        const auto zp = static_cast<float>(R[2][0] * q.X + R[2][1] * q.Y + R[2][2] * q.Z + T[2]);
        const float zf = z;
        // With 1000 measured and 1170 predicted, 170 * 500 / 1000 = 85 exceeds 80 and the point is
        // dropped as hidden or wrong; 1150 gives 75 and stays.
        if (std::fabs(zf - zp) * 500.0f / zf > kMaxRelativeDepthError)
            q.x = q.y = -1.0f;
    }
}

void findKeypoints(std::vector<Keypt*>& list, const TooN::Matrix<4, 4, double>& pose,
                   const MotionPredictionData& motion, const FindKeypointsParameters& parameters,
                   const BasicCamera& camera, float maxResidual, bool use3D, const GreyPyramid& referencePyramid,
                   const GreyPyramid& currentPyramid, unsigned short invalidValue, unsigned short* scratchArea,
                   const SubImage<unsigned short>* depth)
{
    const int finest = parameters.finestLevel;
    const Transform2D G = motionAtLevel(motion, finest);
    const ImageRef base = referencePyramid.size();
    predictKeypoints(list, pose, G, camera, finest, ImageRef(base.x >> finest, base.y >> finest), use3D, depth,
                     parameters.outputLevel);
    Scratch scratch(scratchArea);
    const TooN::Matrix<3, 3, double> R = rotationOf(pose);
    // Coarse to fine: finestLevel 1 with three levels visits 3, 2, 1. Large shifts are absorbed
    // where pixels are big, and the finest level has the last word.
    for (int level = finest + parameters.levelCount - 1; level >= finest; --level) {
        const Vec2f c = TooN::makeVector(static_cast<float>(camera.size.x >> level) * 0.5f,
                                         static_cast<float>(camera.size.y >> level) * 0.5f);
        const auto lvl = static_cast<std::uint8_t>(level);
        // Measures at the image centre how far one pixel of this level reaches in normalised
        // coordinates. The lengths serve as neighbour steps for the warps and are recomputed
        // because they grow with the level.
        const Vec2f c0 = camera.unprojectAtLevel(c, lvl);
        const Vec2f cx = camera.unprojectAtLevel(c + TooN::makeVector(1.0f, 0.0f), lvl) - c0;
        const Vec2f cy = camera.unprojectAtLevel(c + TooN::makeVector(0.0f, 1.0f), lvl) - c0;
        const float stepX = std::sqrt(cx * cx), stepY = std::sqrt(cy * cy);
        for (Keypt* keypoint : list) {
            Keypt& q = *keypoint;
            if (!(q.x >= 0.0f && q.y >= 0.0f))
                continue;
            const SubImage<unsigned short>& reference = referencePyramid.getImageAtLevel(level);
            bool complete;
            if (q.kind == keypoint_kind::kPoint)
                complete = warpReferencePatchPoint(q, reference, invalidValue, pose, camera, level, stepX, stepY,
                                                   scratch.referencePatch);
            else if (q.kind == keypoint_kind::kRay)
                complete = warpReferencePatchRay(q, reference, invalidValue, R, camera, level, stepX, stepY,
                                                 scratch.referencePatch);
            else
                complete = warpReferencePatchPlanar(q, reference, invalidValue, R, level, scratch.referencePatch);
            // Unlike a failed current patch, an incomplete reference patch loses the key point at
            // coarse levels too.
            if (!complete) {
                lose(q);
                continue;
            }
            computeCentralDepthDifferences(scratch.referencePatch, scratch.referenceGradients);
            if (!refineAtLevel(q, level, currentPyramid, invalidValue, scratch))
                lose(q);
        }
    }
    for (Keypt* keypoint : list) {
        Keypt& q = *keypoint;
        if (!(q.x >= 0.0f && q.y >= 0.0f))
            continue;
        // A patch without variance cannot be judged: reject rather than pass
        // an infinite or undefined residual.
        q.residual = q.variance > 0.0f ? std::sqrt(q.residual / q.variance) : NAN;
        if (!std::isfinite(q.residual) || q.residual > maxResidual) {
            q.x = q.y = -1.0f;
            // Separates a poor match from a key point that lose() gave up, which is marked
            // repredicted instead.
            q.rejected = 1;
            continue;
        }
        const Vec2f out = atLevel(q.x, q.y, q.level, parameters.outputLevel);
        // Only survivors get new normalised coordinates; the others keep their earlier values.
        camera.unprojectXYAtLevel(out[0], out[1], static_cast<std::uint8_t>(parameters.outputLevel), q.normalisedX,
                                  q.normalisedY);
    }
}

void findKeypointsParallel(Keypt* keypoints, int count, int extraLevels, const BasicCameraHelper& helper,
                           const MotionPredictionData& motion, const TooN::Matrix<4, 4, double>& pose,
                           const GreyPyramid& referencePyramid, const GreyPyramid& currentPyramid,
                           unsigned short invalidValue, float maxResidual, bool use3D, BufferAllocator* allocator,
                           ThreadPool* pool, const SubImage<unsigned short>* depth)
{
    if (count <= 0)
        return;
    const int n = std::max(1, std::min(kMaxLists, GSGlobals::instance().workerThreadCount()));
    std::array<std::vector<Keypt*>, kMaxLists> lists;
    // Dealt in turn, so list lengths differ by at most one. Each key point is in exactly one list,
    // so no two searches write to the same Keypt.
    for (int i = 0; i < count; ++i)
        lists[static_cast<std::size_t>(i % n)].push_back(keypoints + i);
    // The first key point's level stands for the whole call; predictKeypoints raises an error if
    // another one differs.
    const FindKeypointsParameters parameters{1, keypoints[0].level, extraLevels + 1};
    const BasicCamera& camera = *helper.camera;
    std::array<ManagedImage<unsigned short>, kMaxLists> scratch{
        ManagedImage<unsigned short>(allocator), ManagedImage<unsigned short>(allocator),
        ManagedImage<unsigned short>(allocator), ManagedImage<unsigned short>(allocator)};
    for (int k = 0; k < n; ++k) {
        scratch[static_cast<std::size_t>(k)] =
            ManagedImage<unsigned short>(ImageRef(kScratchSide, kScratchSide), allocator);
        scratch[static_cast<std::size_t>(k)].zero();
    }
    // With fewer key points than lists the rest stay empty and are not started: 2 key points and n
    // = 4 use two.
    const int used = count < n ? count : n;
    if (pool == nullptr || used < 2) {
        for (int k = 0; k < used; ++k)
            findKeypoints(lists[static_cast<std::size_t>(k)], pose, motion, parameters, camera, maxResidual, use3D,
                          referencePyramid, currentPyramid, invalidValue, scratch[static_cast<std::size_t>(k)].data(),
                          depth);
        return;
    }
    pool->checkOwnerThread();
    // Checked before anything is queued, so a shortage shows up before work has started.
    frame::detail::checkFreeSlots(*pool, used);
    try {
        for (int k = 0; k < used; ++k) {
            GSFunctional* item = newPooledDelegate(
                pool->objectPoolSet(), &findKeypoints, lists[static_cast<std::size_t>(k)], pose, motion, parameters,
                camera, maxResidual, use3D, referencePyramid, currentPyramid, invalidValue,
                scratch[static_cast<std::size_t>(k)].data(), depth);
            frame::detail::startStripeItem(*pool, item, k == used - 1);
        }
    } catch (...) {
        // Items already started may still use the scratch images, which unwinding destroys, so
        // they are dealt with before the rethrow.
        frame::detail::drainAfterFailure(*pool);
        throw;
    }
    // The scratch images live in this function, so it must not return before the items are done.
    pool->waitForGroup(-1, 0);
}

} // namespace CVD
