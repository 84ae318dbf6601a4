#pragma once

// Backward warp of one RGB-D view into another through a similarity: every
// source pixel with depth is carried through the pose, projected with the
// target camera at the pyramid level that matches the target images, and the
// target's images are sampled there (16-bit fixed-point bilinear weights).
// All outputs lie on the source grid, in rgbdWarp::ResultBuffers.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstdint>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"
#include "scene/AlignmentViews.h"

class BasicCamera;
class ThreadPool;

namespace rgbdWarp {

using Gradient = TooN::Vector<2, short>;
using MaskPair = TooN::Vector<2, unsigned char>;

// The missing-colour key, in the target colour image and in the output.
inline constexpr unsigned char kColourKey[3] = {245, 59, 229};

// The target view as separate images sharing one size and one row stride.
struct ReadImages {
    CVD::SubImage<unsigned short> keyIntensity;    // 0..255, 65535 = none
    CVD::SubImage<unsigned short> extraIntensity;  // optional: null pixels = absent
    CVD::SubImage<unsigned char> intensity;
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<Gradient> intensityGradient;
    CVD::SubImage<Gradient> depthGradient;
    CVD::SubImage<MaskPair> masks;
    CVD::SubImage<CVD::Rgb<unsigned char>> colour;
    CVD::ImageRef size;
    int stride = 0;
};

// The same target as a key frame's two packed texel images.
struct PackedReadImages {
    CVD::SubImage<PackedDGM> dgm;
    CVD::SubImage<PackedGG> gg;
    CVD::ImageRef size;
    int stride = 0;
};

// The source side and the options of one call.
struct BackwarpHelpers {
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<TooN::Vector<2, float>> rays;
    const CVD::SubImage<NormalPixel>* sourceNormals = nullptr;
    const CVD::SubImage<NormalPixel>* targetNormals = nullptr;
    const CVD::SubImage<MaskPair>* sourceMasks = nullptr;
    const BasicCamera* camera = nullptr;
    bool fullOutputs = false;
    bool colourOutput = false;
    float normalThreshold = -1.0f;
    bool maskOutside = false;
};

// How the passes of a stripe run (carrying the source points into the
// target, sampling the target's images and normals, the normal test): four
// or eight pixels at a time and on the processor's vector paths, or strictly
// pixel by pixel on the portable path. Both give the same outputs to the bit.
enum class ProjectionForm { Fastest, PixelByPixel };

void warpStripe(const TooN::SIM3<double>& pose, const ReadImages& target, const BackwarpHelpers& backwarp,
                CVD::ImageRef stripeSize, ResultBuffers& results, int& outsideCount, int& normalRejectCount,
                CVD::ImageRef stripeOrigin, ProjectionForm form = ProjectionForm::Fastest);
void warpStripePacked(const TooN::SIM3<double>& pose, const PackedReadImages& target,
                      const BackwarpHelpers& backwarp, CVD::ImageRef stripeSize, ResultBuffers& results,
                      int& outsideCount, int& normalRejectCount, CVD::ImageRef stripeOrigin,
                      ProjectionForm form = ProjectionForm::Fastest);

} // namespace rgbdWarp

// Warps the source region at `origin` of extent `size`, in nParts stripes on
// at most threadLimit threads at once when that is positive. Asking for both
// full and colour outputs is an internal error. A part count of 0 counts as 1.
void warpRgbdToView(const TooN::SIM3<double>& pose, const rgbdWarp::ReadImages& target,
                    const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<TooN::Vector<2, float>>& rays,
                    const CVD::SubImage<NormalPixel>* sourceNormals, const CVD::SubImage<NormalPixel>* targetNormals,
                    const CVD::SubImage<rgbdWarp::MaskPair>* sourceMasks, const BasicCamera& camera,
                    CVD::ImageRef origin, CVD::ImageRef size, bool fullOutputs, bool colourOutput,
                    float normalThreshold, bool maskOutside, rgbdWarp::ResultBuffers& results, int& outsideCount,
                    int& normalRejectCount, ThreadPool* pool, std::uint8_t nParts, int threadLimit = 0);

// The same from packed texels over the region from (0, 0); always full
// outputs, never colour.
void warpRgbdToViewPacked(const TooN::SIM3<double>& pose, const rgbdWarp::PackedReadImages& target,
                          const CVD::SubImage<unsigned short>& depth,
                          const CVD::SubImage<TooN::Vector<2, float>>& rays,
                          const CVD::SubImage<NormalPixel>* sourceNormals,
                          const CVD::SubImage<NormalPixel>* targetNormals,
                          const CVD::SubImage<rgbdWarp::MaskPair>* sourceMasks, const BasicCamera& camera,
                          CVD::ImageRef size, float normalThreshold, bool maskOutside,
                          rgbdWarp::ResultBuffers& results, int& outsideCount, int& normalRejectCount,
                          ThreadPool* pool, std::uint8_t nParts, int threadLimit = 0);
