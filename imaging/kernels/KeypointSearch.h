#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "imaging/kernels/Keypoints.h"
#include "imaging/kernels/PatchTransforms.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

class BasicCamera;
class BasicCameraHelper;
class BufferAllocator;
class ThreadPool;
struct MotionPredictionData;

// Finding key points of a reference image in the current frame: predict the
// position (2D motion or geometry), warp the reference patch into the current
// geometry, and refine coarse to fine with translation-only ESM steps on
// 8 x 8 patches. Key points that cannot be followed get x = y = -1.

namespace CVD {

using GreyPyramid = SimpleImagePyramid<unsigned short>;

struct FindKeypointsParameters {
    int outputLevel = 1;
    int finestLevel = 0;
    int levelCount = 1;
};

// Splits the key points over up to four lists (key point i to list i mod n,
// n = min(4, worker count)) and searches them in parallel, the last list on
// the calling thread. The lists belong to the call, so two searches may run
// at once. A count of 0 returns at once. Without a pool the lists run one
// after the other here.
void findKeypointsParallel(Keypt* keypoints, int count, int extraLevels, const BasicCameraHelper& helper,
                           const MotionPredictionData& motion, const TooN::Matrix<4, 4, double>& pose,
                           const GreyPyramid& referencePyramid, const GreyPyramid& currentPyramid,
                           unsigned short invalidValue, float maxResidual, bool use3D, BufferAllocator* allocator,
                           ThreadPool* pool, const SubImage<unsigned short>* depth);

// The search of one list; scratch holds at least 4 x 64 unsigned shorts
// (two patches and two gradient patches).
void findKeypoints(std::vector<Keypt*>& list, const TooN::Matrix<4, 4, double>& pose,
                   const MotionPredictionData& motion, const FindKeypointsParameters& parameters,
                   const BasicCamera& camera, float maxResidual, bool use3D, const GreyPyramid& referencePyramid,
                   const GreyPyramid& currentPyramid, unsigned short invalidValue, unsigned short* scratch,
                   const SubImage<unsigned short>* depth);

// Predicted positions at `level` (every key point must have that level):
// by the 2D motion for key points still followed (unless use3D), else from
// the geometry; then the bounds and, for kind 3 with depth, the depth test.
void predictKeypoints(std::vector<Keypt*>& list, const TooN::Matrix<4, 4, double>& pose, const Transform2D& motion,
                      const BasicCamera& camera, int level, ImageRef levelSize, bool use3D,
                      const SubImage<unsigned short>* depth, int outputLevel);

// One translation step of the 8 x 8 patch: updates the key point's
// brightness offset (rounded half away from zero) and returns the shift
// (dx, dy) to subtract; false when the patch lacks texture in one direction.
bool esmTranslationStep(const SubImage<unsigned short>& referencePatch, const SubImage<unsigned short>& currentPatch,
                        const SubImage<TooN::Vector<2, short>>& referenceGradients,
                        const SubImage<TooN::Vector<2, short>>& currentGradients, Keypt& keypoint, float& dx,
                        float& dy, float& meanSquaredResidual);

// The reference patch of a key point at `level` of the reference pyramid,
// warped into the current frame's geometry. True when complete.
bool warpReferencePatchPoint(const Keypt& keypoint, const SubImage<unsigned short>& source,
                             unsigned short invalidValue, const TooN::Matrix<4, 4, double>& pose,
                             const BasicCamera& camera, int level, float stepX, float stepY,
                             SubImage<unsigned short>& patch);
bool warpReferencePatchRay(const Keypt& keypoint, const SubImage<unsigned short>& source, unsigned short invalidValue,
                           const TooN::Matrix<3, 3, double>& rotation, const BasicCamera& camera, int level,
                           float stepX, float stepY, SubImage<unsigned short>& patch);
bool warpReferencePatchPlanar(const Keypt& keypoint, const SubImage<unsigned short>& source,
                              unsigned short invalidValue, const TooN::Matrix<3, 3, double>& rotation, int level,
                              SubImage<unsigned short>& patch);

} // namespace CVD
