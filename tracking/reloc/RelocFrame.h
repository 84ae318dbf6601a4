#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/kernels/Keypoints.h"
#include "imaging/pyramids/PyramidResources.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "scene/tags/TagObservation.h"

class BasicCameraHelper;
class BufferAllocator;
class SensorProperties;
class ThreadPool;
struct MovingLevel;

// The images of one stored frame at a few coarse levels: intensity and depth,
// and the gradients and flags derived from them on first use.
struct RelocPyramidSet {
    SimpleImagePyramid<unsigned short> intensity;  // 65535 = invalid
    SimpleImagePyramid<unsigned short> depth;      // millimetres, 0 or 65535 = invalid
    SimpleImagePyramid<TooN::Vector<2, short>> intensityGradients;
    SimpleImagePyramid<TooN::Vector<2, short>> depthGradients;
    SimpleImagePyramid<TooN::Vector<2, unsigned char>> flags;  // 0: depth edge, 1: excluded

    // Intensity and depth for the base size from `first` down.
    void allocate(CVD::ImageRef size, int first);
    bool hasImages() const;
    bool hasLevel(int level) const;
    bool hasDerived() const;
    // Frees the three derived pyramids; the next use builds them again.
    void releaseDerived();
};

// One frame of the relocaliser's ring.
struct RelocFrame {
    using TagMap = std::map<int, std::vector<TagObservation>>;

    RelocFrame();
    // Back to the state of a fresh slot (images freed, nothing stored).
    void reset();

    int level = 0;  // the relocalisation level the frame was stored for
    std::shared_ptr<BasicCameraHelper> cameraHelper;
    TooN::SIM3<double> pose;
    std::shared_ptr<SensorProperties> sensorProperties;
    FrameDepthStats stats;
    float weightingDepth = -1.0f;  // none
    float meanSmoothedIntensity = 0.0f;
    RelocPyramidSet pyramidsRaw;
    RelocPyramidSet pyramidsFiltered;
    SimpleImagePyramid<unsigned short> detectionPyramid;  // only for keypoint detector type 1
    std::vector<CVD::Keypt> keypoints;
    TagMap tags;
    TagMap tagsPending;  // the second detection list, emptied with the first
    TooN::Matrix<3, 3, double> motionRotation = TooN::Identity;
    unsigned short invalidValue = 0xFFFF;
    bool valid = false;
    bool eligible = false;
    bool allowed = true;
    CVD::Image<CVD::Rgba<unsigned char>> colour;

    bool isComplete() const;
    bool hasKeypoints() const { return !keypoints.empty(); }

    // The moving side of an alignment at `level`, from the filtered or the raw
    // set; builds that set's derived pyramids on first use.
    MovingLevel& movingLevel(MovingLevel& out, int level, bool useFiltered, BufferAllocator* allocator,
                             ThreadPool* pool);
    // Detector type 3 from the first raw intensity level to min(first + 3, 4).
    void extractKeypoints(BufferAllocator* allocator, int threads, ThreadPool* pool);
    void detectKeypoints(int type, int first, int last, std::vector<CVD::Keypt>& out, BufferAllocator* allocator,
                         int threads, ThreadPool* pool);
};

// Smooths a 16-bit intensity image in place: three masked 3 x 3 box sums over
// floats with the invalid (65535) pixels masked, scaled back, capped at 255
// and rounded; invalid pixels stay invalid. Query and stored images both go
// through it so that they compare alike.
void smoothIntensityImage(CVD::SubImage<unsigned short>& image, BufferAllocator* allocator);

// destination = source with its zero pixels filled by push-pull (all levels,
// smoothed). Sizes must match.
void fillDepthHolesPushPull(const CVD::SubImage<unsigned short>& source, CVD::SubImage<unsigned short>& destination);

// The sensor's tracking weight image for a camera size at a level, as a view
// (empty without a sensor or an image).
CVD::SubImage<unsigned char> trackingWeightView(const SensorProperties* sensor, CVD::ImageRef cameraSize, int level);

// The key colour of registered colour images without data.
inline constexpr CVD::Rgb<unsigned char> kRelocKeyColour{245, 59, 229};

// Writes one frame into a ring slot: captured and prepared intensity and depth
// levels 2 to level + 1, its colour (key colour transparent), pose, camera,
// sensor and statistics. The level above the relocalisation level is kept
// because the search compares candidates on it. Every input is checked before
// the slot is touched, so a refused store keeps the slot as it was.
void storeRelocFrame(RelocFrame& frame, const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                     const SimpleImagePyramid<unsigned short>& grey,
                     const std::array<CVD::Image<unsigned short>, 10>& depthLevels, int invalidKey, int level,
                     const std::shared_ptr<BasicCameraHelper>& cameraHelper,
                     const std::shared_ptr<SensorProperties>& sensorProperties, const TooN::SIM3<double>& pose,
                     const FrameDepthStats& stats, BufferAllocator* allocator, float score, int parts,
                     ThreadPool* pool);
