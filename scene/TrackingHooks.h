#pragma once

#include <functional>
#include <memory>

#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/KeyFrameImageViews.h"
#include "imaging/ImageRef.h"
#include "imaging/ManagedImage.h"
#include "scene/AlignmentViews.h"

class BasicCamera;
class MestimatorSettings;
class PyramidResources;
class Quince;
class ThreadPool;

// The key frame needs a few services that the tracking layer (which sits
// above scene/) provides: the warp of an RGB-D view into another camera
// model and the process-wide default M-estimator settings. Tracking installs
// them at start-up; a key frame that needs one before it is installed raises
// an internal error instead of inventing a result.
namespace scene_hooks {

// The images of one view to be warped.
struct RgbdViewImages {
    const CVD::SubImage<unsigned short>* intensity = nullptr;
    const CVD::SubImage<unsigned char>* weights = nullptr;
    const CVD::SubImage<unsigned short>* depth = nullptr;
    const CVD::SubImage<TooN::Vector<2, unsigned char>>* flags = nullptr;
};

// pose: source-to-destination; unprojection: the source level's ray map;
// destinationCamera: the model to draw into at destinationSize. The warp
// writes the image set's warped intensity (keyIntensity), weights
// (intensity, one row taller), depth, flag pairs (masks) and the flag image
// (outsideMask: 1 where no source pixel landed), all of destinationSize.
using WarpRgbdToView = std::function<void(const TooN::SIM3<double>& pose, const RgbdViewImages& source,
                                          const CVD::SubImage<unsigned short>& inverseDepthScale,
                                          const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                                          const BasicCamera& destinationCamera, CVD::ImageRef destinationSize,
                                          float argument, KeyFrameImageSet& target, int parts, ThreadPool* pool)>;

void setWarpRgbdToView(WarpRgbdToView warp);
// Raises an internal error when tracking has not installed the warp.
const WarpRgbdToView& warpRgbdToView();

// The backward warp of the scene optimisation's point passes: every
// key-frame pixel of the region with depth is carried through `pose` (key
// frame camera to neighbour camera), projected with the neighbour's camera
// and the neighbour's images are sampled there. Outputs lie on the key
// frame's grid in the image set: viewPoint (u, v, w: normalised position and
// inverse depth in the neighbour's camera), warpedDepth (predicted depth),
// depth (sampled depth), depthGradient, intensity (sampled weight), masks
// (pixel flags, component 1 = 1: unusable), flags (second value 1: outside
// the neighbour's image), keyIntensity (sampled luminance) and, in colour
// mode, colour. Depth and colour mode exclude each other.
struct KeyFrameWarpRequest {
    TooN::SIM3<double> pose;
    const KeyFrameImageViews* neighbour = nullptr;
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<TooN::Vector<2, float>> rays;
    const CVD::SubImage<NormalPixel>* keyNormals = nullptr;
    const CVD::SubImage<NormalPixel>* neighbourNormals = nullptr;
    const CVD::SubImage<TooN::Vector<2, unsigned char>>* keyFlags = nullptr;
    const BasicCamera* neighbourCamera = nullptr;
    CVD::ImageRef origin;
    CVD::ImageRef size;
    bool depthMode = true;
    bool colourMode = false;
    float normalThreshold = -1.0f;
};
using WarpKeyFrameToNeighbour = std::function<void(const KeyFrameWarpRequest& request, KeyFrameImageSet& target,
                                                   int& outsideCount, int& normalRejectCount, ThreadPool* pool,
                                                   int parts)>;

void setWarpKeyFrameToNeighbour(WarpKeyFrameToNeighbour warp);
// Raises an internal error when tracking has not installed the warp.
const WarpKeyFrameToNeighbour& warpKeyFrameToNeighbour();

void setDefaultMestimatorSettings(const MestimatorSettings* settings);
// Raises an internal error when tracking has not installed the defaults.
const MestimatorSettings& defaultMestimatorSettings();

// Rebuilds a key frame's derived images from its (rescaled or read-back)
// depth and colour: the frame pyramids of `work` from mDepth and mColor, then,
// when `preprocess`, the tracking engine's depth pre-processing on them, and
// Quince::buildDerivedImages unless the pre-processing leaves too little
// depth. Returns the fraction of pixels without usable depth (0 when not
// pre-processed). Owned by tracking, which builds the frame pyramids.
using RederiveKeyFrameImages = std::function<float(Quince& keyFrame, PyramidResources& work, bool preprocess,
                                                   float maxInvalidFraction)>;

void setRederiveKeyFrameImages(RederiveKeyFrameImages rederive);
// Raises an internal error when tracking has not installed it.
const RederiveKeyFrameImages& rederiveKeyFrameImages();

} // namespace scene_hooks
