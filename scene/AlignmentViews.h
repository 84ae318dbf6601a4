#pragma once

// Plain records that a frame and a key frame hand to the dense alignment, and
// the scratch images and sums the alignment fills. They live below the scene
// model so that key frames can fill them and the tracking code can read them
// without either side depending on the other. The records own nothing they
// point to: the images viewed must outlive every copy of the record.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/ManagedImage.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"
#include "imaging/pyramids/PyramidResources.h"

class BasicCameraHelper;
class SensorProperties;

// Per-level views (levels 0 to 9); a level without pixels is an empty view, a
// pyramid the record does not carry has all ten views empty.
template <typename T>
using PyramidLevelViews = std::array<CVD::SubImage<T>, 10>;

// Views of an owner's ten pyramid levels (an image without pixels gives an
// empty view).
template <typename T>
inline PyramidLevelViews<T> levelViews(const std::array<CVD::Image<T>, 10>& levels)
{
    PyramidLevelViews<T> views;
    for (std::size_t l = 0; l < levels.size(); ++l)
        views[l] = levels[l];
    return views;
}

template <typename T>
inline bool hasAnyLevel(const PyramidLevelViews<T>& levels)
{
    for (const CVD::SubImage<T>& level : levels)
        if (level.size().x > 0 && level.size().y > 0)
            return true;
    return false;
}

using NormalPixel = TooN::Vector<3, signed char>;  // each component = normal x 128

// A camera frame as the source of an alignment (the side that is warped).
struct ReferencePyramidSet {
    PyramidLevelViews<unsigned short> intensityLevels;  // 0..255, 0xFFFF = none
    PyramidLevelViews<unsigned short> depthLevels;      // millimetres, 0 = none
    PyramidLevelViews<unsigned char> weightLevels;
    const BasicCameraHelper* cameraHelper = nullptr;
    std::array<std::int32_t, 10> invalidDepthCounts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    FrameDepthStats stats;
    float weightingDepth = 0.0f;  // millimetres
    const SensorProperties* sensorProperties = nullptr;
    std::int32_t invalidDepthValue = 0xFFFF;  // carried into the level record
    // When present, intensity, depth and the 8-bit image are unpacked from these.
    PyramidLevelViews<PackedDGM> packedDepthLevels;
    PyramidLevelViews<PackedGG> packedIntensityLevels;
    PyramidLevelViews<NormalPixel> normalLevels;
    const std::array<std::int32_t, 10>* levelValues = nullptr;  // null = -1 at every level
    TooN::SIM3<double> pose;  // identity when built

    bool hasPackedLevels() const { return hasAnyLevel(packedDepthLevels); }
};

// A key frame as the target of an alignment (the side that is sampled).
struct MovingPyramidSet {
    const BasicCameraHelper* cameraHelper = nullptr;
    FrameDepthStats stats;
    float weightingDepth = 0.0f;  // millimetres
    const SensorProperties* sensorProperties = nullptr;  // required by the alignment
    std::int32_t invalidDepthValue = 0xFFFF;
    PyramidLevelViews<PackedDGM> packedDgmLevels;
    PyramidLevelViews<PackedGG> packedGgLevels;
    // Planes, used when the packed levels are absent.
    PyramidLevelViews<unsigned short> depthLevels;
    PyramidLevelViews<TooN::Vector<2, short>> depthGradientLevels;
    PyramidLevelViews<TooN::Vector<2, unsigned char>> maskLevels;
    PyramidLevelViews<unsigned short> keyIntensityLevels;
    PyramidLevelViews<TooN::Vector<2, short>> intensityGradientLevels;
    PyramidLevelViews<unsigned char> weightLevels;
    PyramidLevelViews<NormalPixel> normalLevels;

    bool hasPackedLevels() const { return hasAnyLevel(packedDgmLevels); }
};

// Normal equations of one alignment evaluation: right-hand sides and packed
// upper triangles (28 entries, rows starting at 0, 7, 13, 18, 22, 25, 27) of
// the photometric and the geometric terms.
struct AlignmentSystem {
    TooN::Vector<7, double> photometricRhs = TooN::Zeros;
    TooN::Vector<7, double> geometricRhs = TooN::Zeros;
    TooN::Vector<28, double> photometricMatrix = TooN::Zeros;
    TooN::Vector<28, double> geometricMatrix = TooN::Zeros;
    double geometricWeightSum = 0.0;
    float* rowBuffer = nullptr;  // width x height x 8 floats; null = the rows are not kept
    float* rowCopy = nullptr;    // optional copy of the photometric rows

    void zeroSums()
    {
        photometricRhs = TooN::Zeros;
        geometricRhs = TooN::Zeros;
        photometricMatrix = TooN::Zeros;
        geometricMatrix = TooN::Zeros;
        geometricWeightSum = 0.0;
    }
};

namespace rgbdWarp {

// The images a view warp writes, all on the source grid, taken from one
// allocator under fixed keys and handed back in reverse order. A warp of the
// whole grid writes every pixel of the warped depth, the sampled intensity
// and the sampled depth: `wholeGridWarp` leaves them uncleared (the other
// images are written only on some paths or rows, or not at all).
struct ResultBuffers {
    ResultBuffers(BufferAllocator* allocator, CVD::ImageRef size, bool withColour, bool withNormals,
                  bool wholeGridWarp = false)
        : targetCoordinates(size, allocator, 12),
          sampleTaps(size, allocator, 18),
          flags(size, allocator, 19),
          viewPoint(size, allocator, 0),
          warpedDepth(size, allocator, 1, CVD::fillUnlessWrittenInFull(wholeGridWarp)),
          keyIntensity(size, allocator, 2, CVD::fillUnlessWrittenInFull(wholeGridWarp)),
          extraIntensity(size, allocator, 20),
          intensity(CVD::ImageRef(size.x, size.y + 1), allocator, 3),
          depth(size, allocator, 4, CVD::fillUnlessWrittenInFull(wholeGridWarp)),
          intensityGradient(size, allocator, 5),
          depthGradient(size, allocator, 6),
          masks(size, allocator, 11),
          outsideMask(CVD::ImageRef(size.x, size.y + 1), allocator, 25),
          colour(allocator),
          targetNormals(allocator)
    {
        if (withColour)
            colour = CVD::ManagedImage<CVD::Rgb<unsigned char>>(size, allocator, 22);
        if (withNormals)
            targetNormals = CVD::ManagedImage<NormalPixel>(size, allocator, 24);
    }
    ResultBuffers(const ResultBuffers&) = delete;
    ResultBuffers& operator=(const ResultBuffers&) = delete;
    ~ResultBuffers()
    {
        // Stack allocators take buffers back only in reverse order of taking.
        targetNormals.release();
        colour.release();
        outsideMask.release();
        masks.release();
        depthGradient.release();
        intensityGradient.release();
        depth.release();
        intensity.release();
        extraIntensity.release();
        keyIntensity.release();
        warpedDepth.release();
        viewPoint.release();
        flags.release();
        sampleTaps.release();
        targetCoordinates.release();
    }

    CVD::ManagedImage<TooN::Vector<2, float>> targetCoordinates;
    CVD::ManagedImage<TooN::Vector<3, unsigned int>> sampleTaps;
    CVD::ManagedImage<TooN::Vector<2, unsigned int>> flags;
    CVD::ManagedImage<TooN::Vector<3, float>> viewPoint;
    CVD::ManagedImage<unsigned short> warpedDepth;
    CVD::ManagedImage<unsigned short> keyIntensity;
    CVD::ManagedImage<unsigned short> extraIntensity;
    CVD::ManagedImage<unsigned char> intensity;  // one row taller than the grid
    CVD::ManagedImage<unsigned short> depth;
    CVD::ManagedImage<TooN::Vector<2, short>> intensityGradient;
    CVD::ManagedImage<TooN::Vector<2, short>> depthGradient;
    CVD::ManagedImage<TooN::Vector<2, unsigned char>> masks;
    CVD::ManagedImage<unsigned char> outsideMask;  // one row taller than the grid
    CVD::ManagedImage<CVD::Rgb<unsigned char>> colour;
    CVD::ManagedImage<NormalPixel> targetNormals;
};

} // namespace rgbdWarp

// The names the key-frame side uses for the same records.
using AlignmentTargetView = ReferencePyramidSet;
using AlignmentReferenceView = MovingPyramidSet;
using KeyFrameImageSet = rgbdWarp::ResultBuffers;
using AlignmentAccumulator = AlignmentSystem;
using AlignmentFrameView = ReferencePyramidSet;

// Describe the first (second) set of a prepared frame's pyramids as the frame
// side of an alignment: grey and depth level views, the per-level
// invalid-depth counts, the frame's analysis figures, its focus depth as the
// weighting depth and the camera helper. No weight, packed or normal levels;
// invalid value 0xFFFF; identity pose. The view borrows the record's images
// and the helper: both must outlive it.
AlignmentFrameView& makeAlignmentView(AlignmentFrameView& view, const PyramidResources& pyramids,
                                      const BasicCameraHelper* camera);
AlignmentFrameView& makeAlignmentView2(AlignmentFrameView& view, const PyramidResources& pyramids,
                                       const BasicCameraHelper* camera);

// Describe the first set of a prepared frame's pyramids as the sampled side of
// the engine's frame-to-frame alignment (the previous frame stands in for a key frame): grey, depth, depth-gradient, flag and
// grey-gradient level views, the frame's analysis figures, its focus depth as
// the weighting depth, the camera helper and the sensor properties; grey
// invalid value 0xFFFF, every other field empty. Borrows like
// makeAlignmentView.
MovingPyramidSet& makeFrameView(MovingPyramidSet& view, const PyramidResources& pyramids,
                                const BasicCameraHelper* camera, const SensorProperties* sensor);
