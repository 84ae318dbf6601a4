#pragma once

// Rebuilding a key frame's CPU images after its depth changed on the GPU
// (cropping, the quality filter) or was rescaled: the frame pyramids from its
// depth and colour, optionally the frame analysis, then the key frame's
// derived images, as when it was made from a live frame.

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
int rederiveKeyFramesWithoutPyramids(Scene& scene, PyramidResources& work);

// Installs rederiveKeyFrameImages as the key frame's re-derivation.
void installKeyFrameRederivation();

} // namespace engine
