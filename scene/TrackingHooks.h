#pragma once

#include <functional>
#include <memory>

#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/ManagedImage.h"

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
    const CVD::Image<unsigned short>* intensity = nullptr;
    const CVD::Image<unsigned char>* weights = nullptr;
    const CVD::Image<unsigned short>* depth = nullptr;
    const CVD::Image<TooN::Vector<2, unsigned char>>* flags = nullptr;
};

// Where a warp writes: images of the destination size. `warpFlags` is 1 where
// no source pixel landed.
struct RgbdWarpTarget {
    CVD::Image<unsigned short> intensity;
    CVD::Image<unsigned char> weights;
    CVD::Image<unsigned short> depth;
    CVD::Image<TooN::Vector<2, unsigned char>> flags;
    CVD::Image<unsigned char> warpFlags;
};

// pose: source-to-destination; unprojection: the source level's ray map;
// destinationCamera: the model to draw into at destinationSize.
using WarpRgbdToView = std::function<void(const TooN::SIM3<double>& pose, const RgbdViewImages& source,
                                          const CVD::Image<unsigned short>& inverseDepthScale,
                                          const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                                          const BasicCamera& destinationCamera, CVD::ImageRef destinationSize,
                                          float argument, RgbdWarpTarget& target, int parts, ThreadPool* pool)>;

void setWarpRgbdToView(WarpRgbdToView warp);
// Raises an internal error when tracking has not installed the warp.
const WarpRgbdToView& warpRgbdToView();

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
