#pragma once

// Rebuilding a key frame's CPU images after its depth changed on the GPU
// (cropping, the quality filter) or was rescaled: the frame pyramids from its
// depth and colour, optionally the frame analysis, then the key frame's
// derived images, as when it was made from a live frame.

#include <cstddef>
#include <vector>

class PyramidResources;
class Quince;
class Scene;

namespace engine {

// keyFrame.mDepth holds the new depth at the camera image's size (level 1 of
// the pyramids), mColor the colour of that size (or, without colour, the key
// frame's own level-1 intensity is used). With `preprocess`, the depth
// analysis runs first and the derived images are kept as they are when more
// than maxInvalidFraction of the depth is missing; returns the analysis's
// share of missing depth then, else 0. Runs on the calling thread.
float rederiveKeyFrameImages(Quince& keyFrame, PyramidResources& work, bool preprocess, float maxInvalidFraction);

// rederiveKeyFrameImages without the pre-processing, into a workspace that
// nothing reads afterwards: the key frame's images are the same to the bit,
// but `work` is left without the frame pyramids' own gradients, flags and
// packed texels, which they are not made from (about half the work).
void rederiveKeyFrameImagesInOwnWorkspace(Quince& keyFrame, PyramidResources& work);

// The camera-size level (level 1) alone, for a key frame that holds its
// coarser levels and gave that one back (releaseLevelImages), with its depth
// and colour unchanged since its images were derived: the level comes out
// the same to the bit as rederiveKeyFrameImagesInOwnWorkspace makes it, and
// nothing else of the key frame changes. About three quarters of the work.
void deriveCameraSizeLevel(Quince& keyFrame, PyramidResources& work);

// Whether rederiveKeyFrameImages has what it needs besides the depth: the
// cameras, the sensor and a grey image of the depth's size.
bool keyFrameImagesDerivable(const Quince& keyFrame);

// Key frames of a scan read from its file keep only their working depth (and
// colour): no pyramid levels and no packed pyramids, which the dense
// alignment of the scene optimisation works on; key frames made during
// tracking keep them from where the frames' pyramids start: half the camera
// image's size, or the camera image's size on frames of about 320 x 240
// (ProcessedRGBDImage::preparedFirstLevel). Derives the images of every key
// frame that keeps depth but no packed pyramid at the camera image's size,
// its depth left as it is (one without colour, cameras
// or sensor is logged and passed over); a key frame without a frame analysis
// (read from a scan file, which keeps none) gets its analysis and score too,
// as a live key frame has them from its frame. Returns how many were derived.
// With `levelOneGivenBack`, a derived key frame that tracking made without
// its camera-size level (trackingLeavesOutLevelOne) gives back that level's
// mask right after its derivation, and the packed level too unless it is
// among the first such key frames, in the scene's order, whose packed level
// 1 fits within keepLevelOneBytes together; the indices of those that gave
// it back are added to *levelOneGivenBack. So the derivations never hold
// more of that level at once than the budget and the key frames at hand.
int rederiveKeyFramesWithoutPyramids(Scene& scene, PyramidResources& work,
                                     std::vector<int>* levelOneGivenBack = nullptr, std::size_t keepLevelOneBytes = 0);

// Whether tracking leaves the key frame's camera-size level (level 1) out:
// key frames made from frames larger than about 320 x 240 hold their
// pyramids from level 2 on (ProcessedRGBDImage::preparedFirstLevel).
bool trackingLeavesOutLevelOne(const Quince& keyFrame);

// Gives back the packed level 1 of every key frame that holds it although
// tracking leaves it out, when it can be derived again
// (keyFrameImagesDerivable): the key frame then holds what tracking made it
// with, and whoever reads level 1 next derives it again
// (rederiveKeyFramesWithoutPyramids, or the dense terms' derivation on
// demand), to the same bytes. Key frames keep the packed level, in the
// scene's order, as long as what they keep of it (packedLevelOneBytes)
// comes to no more than keepBytes together; they give back its mask, which
// only the level's derivation and packing read. Returns the scene indices
// of those that gave back the packed level.
std::vector<int> releaseLevelOneTrackingLeavesOut(Scene& scene, std::size_t keepBytes = 0);

// The bytes of the key frame's packed level 1 (depth, grey and gradients).
std::size_t packedLevelOneBytes(const Quince& keyFrame);

// Installs rederiveKeyFrameImages as the key frame's re-derivation.
void installKeyFrameRederivation();

} // namespace engine
