// Building a key frame's derived images from a prepared frame. The order of
// the steps matters: later ones read what earlier ones wrote.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/HalfSampling.h"
#include "imaging/ImageCopies.h"
#include "imaging/ImageGradients.h"
#include "imaging/ImageRows.h"
#include "imaging/KeyedHalfSampling.h"
#include "imaging/ManagedImage.h"
#include "imaging/PushPullFill.h"
#include "imaging/Resampling.h"
#include "imaging/geometry/UnprojectionMaps.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/OcclusionGradients.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/WeightImages.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/TrackingHooks.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "sensors/WeightImageFunction.h"

namespace {

using Flags = TooN::Vector<2, unsigned char>;
using Gradient = TooN::Vector<2, short>;

template <typename T>
bool hasPixels(const CVD::Image<T>* image)
{
    return image != nullptr && image->size().x > 0 && image->size().y > 0;
}

CVD::ImageRef shifted(CVD::ImageRef size, int level) { return CVD::ImageRef(size.x >> level, size.y >> level); }

CVD::ImageRef halfOf(CVD::ImageRef size) { return shifted(size, 1); }

long pixelCount(CVD::ImageRef size) { return static_cast<long>(size.x) * size.y; }

// Scratch images of key-frame creation come from the caller's allocator
// under fixed keys, so that a key frame built after another reuses the same
// memory instead of fresh heap pages.
enum ScratchKey : int {
    kScratchFilledDepth = 40,
    kScratchValidity,
    kScratchFilledIntensity,
    kScratchUnusedMask,
    kScratchInverse,
    kScratchOcclusionMask,
    kScratchFlags,
    kScratchInvalid,
    kScratchEdges,
    kScratchWeights,
    kScratchScale,
    kScratchEdgesHere,
    kScratchFilledLevel,
    kScratchWide,
    kScratchPushPull,
    kScratchPushPullFilled,
    kScratchFocusWeights,
    kScratchFocusDepth,
    kScratchRepairInverse,
};

template <typename T>
CVD::ManagedImage<T> scratch(BufferAllocator& allocator, CVD::ImageRef size, ScratchKey key)
{
    return CVD::ManagedImage<T>(size, &allocator, key);
}

template <typename T>
CVD::ManagedImage<T> scratch(BufferAllocator& allocator, CVD::ImageRef size, ScratchKey key, const T& value)
{
    CVD::ManagedImage<T> image(size, &allocator, key);
    std::fill_n(image.data(), static_cast<std::size_t>(pixelCount(size)), value);
    return image;
}

template <typename T, typename F>
void forEachPixel(CVD::SubImage<T>& image, F&& f)
{
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            f(image[CVD::ImageRef(x, y)], CVD::ImageRef(x, y));
}

// Row-wise copy over the overlap of the two images.
template <typename T>
void copyOverlap(const CVD::SubImage<T>& source, CVD::SubImage<T>& destination)
{
    const int w = std::min(source.size().x, destination.size().x);
    const int h = std::min(source.size().y, destination.size().y);
    for (int y = 0; y < h; ++y)
        std::copy_n(source.data() + static_cast<std::ptrdiff_t>(y) * source.stride(), w,
                    destination.data() + static_cast<std::ptrdiff_t>(y) * destination.stride());
}
template <typename T>
void copyOverlap(const CVD::Image<T>& source, CVD::Image<T>& destination)
{
    CVD::SubImage<T> out(destination.data(), destination.size(), destination.stride());
    copyOverlap(static_cast<const CVD::SubImage<T>&>(source), out);
}

// 1 where the depth is missing, 0 elsewhere; the images have one size.
void markMissingDepth(const CVD::SubImage<unsigned short>& depth, CVD::SubImage<unsigned char>& missing)
{
    for (int y = 0; y < depth.size().y; ++y) {
        const unsigned short* d = CVD::rowOf(depth, y);
        unsigned char* m = CVD::rowOf(missing, y);
        for (int x = 0; x < depth.size().x; ++x)
            m[x] = d[x] == 0 ? 1 : 0;
    }
}

// The finest level's flags in one pass: depth edges in component 0, missing
// depth in component 1; the images have one size.
void combineLevelFlags(const CVD::SubImage<unsigned char>& edges, const CVD::SubImage<unsigned char>& missing,
                       CVD::SubImage<Flags>& flags)
{
    for (int y = 0; y < flags.size().y; ++y) {
        const unsigned char* e = CVD::rowOf(edges, y);
        const unsigned char* m = CVD::rowOf(missing, y);
        Flags* f = CVD::rowOf(flags, y);
        for (int x = 0; x < flags.size().x; ++x) {
            f[x][0] = e[x];
            f[x][1] = m[x];
        }
    }
}

// A coarser pixel is an edge where at least two of the four finer pixels it
// covers carry an edge mark (component 0 of the finer flags).
void halveEdgeMarks(const CVD::SubImage<Flags>& finer, CVD::SubImage<unsigned char>& coarser)
{
    for (int y = 0; y < coarser.size().y; ++y) {
        const Flags* top = CVD::rowOf(finer, 2 * y);
        const Flags* bottom = CVD::rowOf(finer, 2 * y + 1);
        unsigned char* out = CVD::rowOf(coarser, y);
        for (int x = 0; x < coarser.size().x; ++x) {
            const int n = top[2 * x][0] + top[2 * x + 1][0] + bottom[2 * x][0] + bottom[2 * x + 1][0];
            out[x] = n >= 2 ? 1 : 0;
        }
    }
}

int countZeros(const CVD::Image<unsigned short>& image)
{
    int count = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            count += image[CVD::ImageRef(x, y)] == 0 ? 1 : 0;
    return count;
}

CVD::ClampedDiscontinuityParams clampedParams(CVD::ImageRef size)
{
    return {1000.0f, (320.0f / static_cast<float>(std::max(size.x, size.y))) * 0.025f, 20.0f, 400.0f};
}

float discontinuityThreshold(CVD::ImageRef size) { return (320.0f / static_cast<float>(std::max(size.x, size.y))) * 0.025f; }

int fusionParts()
{
    return std::max(1, GSGlobals::instance().fusionThreadCount());
}

// Depth gradients of one level from its hole-filled depth; component 1 of
// the flags also takes the gradient's validity mask.
void depthLevelGradients(Quince& q, int level, int parts, ThreadPool* pool, BufferAllocator& allocator)
{
    const CVD::ImageRef size = q.mDepthPyramid[level].size();
    // The hole filling writes every pixel of an image of its source's size.
    auto filled = scratch<unsigned short>(allocator, size, kScratchFilledDepth);
    CVD::fillDepthHoles3x3(q.mDepthPyramid[level], 0, 50000, filled, static_cast<unsigned char>(parts), pool);
    auto validity = scratch<unsigned char>(allocator, size, kScratchValidity, 0);
    CVD::computeDepthGradients(filled, q.mDepthGradientPyramid[level], 0, validity, CVD::ImageRef(), parts, pool);
    CVD::markSecondComponent(q.mMaskPyramid[level], validity, 1);
}

// Intensity gradients of one level from its hole-filled intensity.
void intensityLevelGradients(Quince& q, int level, BufferAllocator& allocator)
{
    const CVD::ImageRef size = q.mDepthPyramid[level].size();
    auto filledIntensity = q.mIntensityPyramid[level].size() == size
                               ? scratch<unsigned short>(allocator, size, kScratchFilledIntensity)
                               : scratch<unsigned short>(allocator, size, kScratchFilledIntensity, 0xFFFF);
    CVD::fillDepthHoles3x3(q.mIntensityPyramid[level], 0xFFFF, 9999999, filledIntensity, 1, nullptr);
    auto unused = scratch<unsigned char>(allocator, size, kScratchUnusedMask, 0);
    CVD::computeDepthGradients(filledIntensity, q.mIntensityGradientPyramid[level], 0xFFFF, unused, CVD::ImageRef(),
                               1, nullptr);
}

// The scratch allocator slot of the calling thread that the work beside it
// draws from; no other work of that thread uses it.
constexpr int kSideChainAllocatorSlot = 8;

// A work item running a function the caller keeps alive until the group wait.
class SideChainItem : public GSFunctional {
public:
    explicit SideChainItem(const std::function<void()>& chain) : chain(chain)
    {
        wantsPool = false;
        wantsAllocator = false;
    }
    void run() override { chain(); }

private:
    const std::function<void()>& chain;
};

// Runs `aside` on a worker of the pool while `here` runs on the calling
// thread, and returns when both have run; without a pool or a free worker
// they run here one after the other. The two must not write what the other
// reads.
void runSideBySide(ThreadPool* pool, const std::function<void()>& aside, const std::function<void()>& here)
{
    if (pool == nullptr) {
        aside();
        here();
        return;
    }
    constexpr std::uint8_t kGroup = 1;
    SideChainItem item(aside);
    std::exception_ptr failure;
    try {
        if (!pool->run(&item, false, false, false, false, kGroup))
            item.run();
        here();
    } catch (...) {
        failure = std::current_exception();
    }
    // The item works on the caller's images: wait for it whatever happened.
    try {
        pool->waitForGroup(-1, kGroup);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Recomputes gradients so that none spans a masked neighbour or an
// inverse-depth step (occlusion boundary).
void repairLevelGradients(Quince& q, int level, int parts, ThreadPool* pool, BufferAllocator& allocator)
{
    const CVD::ImageRef size = q.mDepthPyramid[level].size();
    auto inverse = scratch<float>(allocator, size, kScratchRepairInverse);
    CVD::depthToInverseDepth(q.mDepthPyramid[level], inverse, 1000.0f, static_cast<unsigned char>(parts), pool);
    auto mask = scratch<unsigned char>(allocator, size, kScratchOcclusionMask, 0);
    CVD::repairOcclusionGradients(q.mDepthPyramid[level], inverse, 1, 1, mask, q.mMaskPyramid[level],
                                  q.mIntensityGradientPyramid[level], q.mDepthGradientPyramid[level]);
}

void resizeLevel(Quince& q, int level, CVD::ImageRef size)
{
    q.mDepthPyramid[level].resize(size);
    q.mIntensityPyramid[level].resize(size);
    q.mDepthGradientPyramid[level].resize(size);
    q.mIntensityGradientPyramid[level].resize(size);
    q.mMaskPyramid[level].resize(size);
    q.mWeightPyramid[level].resize(size);
    q.mPackedDgm[level].resize(size);
    q.mPackedGg[level].resize(size);
}

void recordInvalid(Quince& q, int level)
{
    const CVD::ImageRef size = q.mDepthPyramid[level].size();
    q.mInvalidCount[level] = countZeros(q.mDepthPyramid[level]);
    q.mInvalidFraction[level] =
        static_cast<float>(q.mInvalidCount[level]) / static_cast<float>(pixelCount(size));
}

// The AR-level depth: the depth of record halved (discontinuity-clamped)
// until it reaches the wanted size.
void buildArDepth(Quince& q, const CVD::Image<unsigned short>& record, CVD::ImageRef wanted)
{
    if (record.size().x < wanted.x || record.size().y < wanted.y)
        GS_RAISE_INTERNAL_ERROR("Depth of record smaller than the AR level", 131);
    q.mArDepth.resize(wanted);
    if (record.size() == wanted) {
        copyOverlap(record, q.mArDepth);
        return;
    }
    const CVD::ClampedDiscontinuityParams base = clampedParams(record.size());
    CVD::Image<unsigned short> current = record;
    for (int k = 0; current.size() != wanted; ++k) {
        const CVD::ImageRef next = halfOf(current.size());
        if (next.x < wanted.x || next.y < wanted.y)
            GS_RAISE_INTERNAL_ERROR("AR-level halving would go below the AR size", 143);
        CVD::Image<unsigned short> half(next);
        CVD::halfSampleDiscontinuityClamped(current, base.atLevel(k), 0, half, CVD::ImageRef(), 1, nullptr);
        current = half;
    }
    copyOverlap(current, q.mArDepth);
}

// Intensity and weights of the coarser levels and the intensity gradients of
// every level from the finest level's planes. Touches nothing the depth side
// writes, so that the two can run at the same time; serial, because it runs
// on a worker of the pool.
void buildIntensityLevels(Quince& q, int first, int last, BufferAllocator& allocator)
{
    for (int g = first; g <= last; ++g) {
        if (g > first) {
            std::memset(static_cast<void*>(q.mWeightPyramid[g].data()), 0,
                        static_cast<std::size_t>(q.mWeightPyramid[g].stride()) * q.mWeightPyramid[g].size().y);
            CVD::halfSampleWithKey<unsigned char>(q.mWeightPyramid[g - 1], 0, q.mWeightPyramid[g], 0);
            CVD::halfSampleDepth(q.mIntensityPyramid[g - 1], 0xFFFF, 9999999, q.mIntensityPyramid[g]);
        }
        intensityLevelGradients(q, g, allocator);
    }
}

// Mean depth of a level over its pixels with depth.
float meanValidDepth(const Quince& q, int level)
{
    const CVD::Image<unsigned short>& depth = q.mDepthPyramid[level];
    const int valid = static_cast<int>(pixelCount(depth.size())) - q.mInvalidCount[level];
    double sum = 0.0;
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x)
            sum += depth[CVD::ImageRef(x, y)];
    return valid > 0 ? static_cast<float>(sum / valid) : 0.0f;
}

// Depth, flags and depth gradients of every level from the finest level's
// depth and flags, with the invalid counts. Serial, because it runs beside
// the intensity side, which has the pool's worker. The flags' border step
// waits for the gradient repair.
//
// The coarser depth levels are halved by the rule, and with the thresholds,
// that make a frame's own depth levels from the same finest level: the
// tracker aligns frames against key frames level by level, so a key-frame
// level that averaged its blocks otherwise (a rounded mean against the
// frames' truncated one) would stand a fraction of a millimetre farther per
// level than the frame's view of the same surface, and pull a still camera
// along its axis.
void buildDepthLevels(Quince& q, int first, int last, int fillLimit, BufferAllocator& allocator)
{
    forEachPixel(q.mDepthPyramid[first], [&](unsigned short& d, CVD::ImageRef p) {
        if (q.mMaskPyramid[first][p][1] == 1)
            d = 0;
    });
    depthLevelGradients(q, first, 1, nullptr, allocator);
    recordInvalid(q, first);

    const CVD::ClampedDiscontinuityParams clamp = clampedParams(q.mDepthPyramid[first].size());
    for (int g = first + 1; g <= last; ++g) {
        const CVD::ImageRef size = q.mDepthPyramid[g].size();
        CVD::halfSampleDiscontinuityClamped(q.mDepthPyramid[g - 1], clamp.atLevel(g - first), 0, q.mDepthPyramid[g],
                                            CVD::ImageRef(), 1, nullptr);
        auto edgesHere = scratch<unsigned char>(allocator, size, kScratchEdgesHere);
        halveEdgeMarks(q.mMaskPyramid[g - 1], edgesHere);
        if (pixelCount(size) < 4000 && q.mInvalidFraction[g - 1] < 0.4f) {
            auto filled = scratch<unsigned short>(allocator, size, kScratchFilledLevel);
            CVD::fillDepthHoles3x3(q.mDepthPyramid[g], 0, fillLimit, filled);
            copyOverlap(filled, q.mDepthPyramid[g]);
        }
        forEachPixel(q.mMaskPyramid[g], [&](Flags& f, CVD::ImageRef p) {
            f[0] = edgesHere[p];
            f[1] = q.mDepthPyramid[g][p] == 0 ? 1 : 0;
        });
        depthLevelGradients(q, g, 1, nullptr, allocator);
        recordInvalid(q, g);
        if (g == 5) {
            q.mMeanDepth = meanValidDepth(q, 5);
            q.mScore.meanDepth = q.mMeanDepth;
        }
    }
}

// The gradient repair of the finest and the larger coarser levels, each
// followed by the border step of its flags, which the repair must not see
// and the coarser level's edge marks have already been read without.
void repairAllLevels(Quince& q, int first, int last, int parts, ThreadPool* pool, BufferAllocator& allocator)
{
    for (int g = first; g <= last; ++g) {
        if (g == first || pixelCount(q.mDepthPyramid[g].size()) > 4000)
            repairLevelGradients(q, g, parts, pool, allocator);
        if (g < last)
            CVD::orInnerFlagsIntoBorder(q.mMaskPyramid[g], q.mMaskPyramid[g]);
    }
}

} // namespace

void Quince::setWeightPyramid(const CVD::Image<unsigned char>& weights, int level, int topLevel, bool release)
{
    if (level >= 2 || level < 0 || topLevel > 8)
        GS_RAISE_INTERNAL_ERROR("Weight pyramid levels out of range", 354);
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Weight pyramid needs the key frame's camera", 356);
    mWeightPyramid[level].resize(shifted(mCamera->size, level));
    CVD::resampleNearest<unsigned char>(weights, mWeightPyramid[level]);
    for (int l = level + 1; l <= topLevel; ++l) {
        mWeightPyramid[l].resize(halfOf(mWeightPyramid[l - 1].size()));
        CVD::halfSampleWithKey<unsigned char>(mWeightPyramid[l - 1], 0, mWeightPyramid[l], 0);
    }
    if (mWeightPyramid[1].size().x > 0) {
        mWeightImage.resize(mWeightPyramid[1].size());
        copyOverlap(mWeightPyramid[1], mWeightImage);
    }
    for (int l = 0; l < level; ++l)
        mWeightPyramid[l].assignShared(nullptr);
    for (int l = 0; l < kQuinceLevels; ++l) {
        const CVD::ImageRef size = mWeightPyramid[l].size();
        if (size.x == 0 || size.y == 0 || mPackedGg[l].size().x == 0 || mPackedGg[l].size().y == 0)
            continue;
        const int w = std::min(size.x, mPackedGg[l].size().x);
        const int h = std::min(size.y, mPackedGg[l].size().y);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mPackedGg[l][CVD::ImageRef(x, y)].weight = mWeightPyramid[l][CVD::ImageRef(x, y)];
        if (release && mIntensityPyramid[l].size().x == 0 && mIntensityGradientPyramid[l].size().x == 0)
            mWeightPyramid[l].assignShared(nullptr);
    }
}

void Quince::buildDerivedImages(const DerivedImageInputs& in, const TooN::SIM3<double>& pose,
                                std::shared_ptr<BasicCamera> camera,
                                std::shared_ptr<BasicCameraHelper> sourceCameraHelper,
                                std::shared_ptr<BasicCamera> sourceCamera, const KeyFrameScore& score,
                                BufferAllocator& allocator, std::shared_ptr<SensorProperties> sensorProperties,
                                ThreadPool* pool, const std::string* id)
{
    // 1. pose and identity
    mPose = pose;
    mInversePose = pose.inverse();
    if (id != nullptr && id != &mId)
        mId = *id;
    mScore = score;

    // 2. cameras
    if (!camera || !sourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame needs its cameras", 393);
    double intrinsicsDifference = 0.0;
    for (int k = 0; k < 9; ++k) {
        const double d = camera->levelIntrinsics[0][k] - sourceCamera->levelIntrinsics[0][k];
        intrinsicsDifference += d * d;
    }
    const bool camerasDiffer = intrinsicsDifference >= 0.001;
    mCamera = camera;
    mSourceCameraHelper = sourceCameraHelper;
    mSourceCamera = sourceCamera;
    if (sensorProperties)
        mSensorProperties = sensorProperties;
    if (!mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties", 406);

    // 3. AR level and the sensor fill limit
    const CVD::ImageRef sourceSize = mSourceCamera->size;
    mArLevel = static_cast<std::uint8_t>(pyramidLevelForSize(sourceSize, CVD::ImageRef(80, 60)));
    const int fillLimit = static_cast<int>(static_cast<float>(mSensorProperties->maxDepthMm()) * 0.24f + 0.5f);
    const int parts = fusionParts();

    // 4. statistics reset (the levels built here record theirs again)
    const bool finestOnly = in.finestLevelOnly;
    if (!finestOnly) {
        mInvalidFraction.fill(1.0f);
        mInvalidCount.fill(0);
    }

    // 5. level range and size checks
    const int levels = std::min(in.levelCount, kQuinceLevels);
    int first = -1;
    int last = -1;
    for (int l = 0; l < levels; ++l) {
        if (hasPixels(&in.intensity[l])) {
            if (first < 0)
                first = l;
            last = l;
        }
    }
    if (first < 0)
        GS_RAISE_INTERNAL_ERROR("No intensity level with pixels", 430);
    const CVD::ImageRef firstSize = in.intensity[first].size();
    if (pixelCount(firstSize) <= 20 || pixelCount(firstSize) > 10000000)
        GS_RAISE_INTERNAL_ERROR("First intensity level has an unusable size", 433);
    if (in.depth[first].size() != firstSize || firstSize != shifted(sourceSize, first))
        GS_RAISE_INTERNAL_ERROR("First depth level does not match the intensity and the camera", 435);
    const CVD::Image<unsigned short>& record = hasPixels(in.depthOfRecord) ? *in.depthOfRecord : mDepth;
    const CVD::ImageRef half = halfOf(sourceSize);
    if (record.size() != half || (in.weightImage != nullptr && in.weightImage->size() != half) ||
        (in.colour != nullptr && in.colour->size() != half))
        GS_RAISE_INTERNAL_ERROR("Depth of record, weights or colour not at half the camera size", 440);
    // The border step of the coarser levels needs 4 rows and columns.
    for (int g = first; g < last; ++g) {
        const CVD::ImageRef size = shifted(firstSize, g - first);
        if (size.x < 4 || size.y < 4)
            GS_RAISE_INTERNAL_ERROR("Pyramid level too small for a coarser level", 445);
    }
    if (finestOnly && (first == last || !hasPixels(&mPackedDgm[first + 1]) || !hasPixels(&mPackedGg[first + 1])))
        GS_RAISE_INTERNAL_ERROR("The finest level alone needs the coarser levels held", __LINE__);
    // A weight image given would be stored into every level's texels.
    if (finestOnly && in.weightImage != nullptr)
        GS_RAISE_INTERNAL_ERROR("The finest level alone takes the sensor's weights", __LINE__);
    // The levels built here.
    const int lastBuilt = finestOnly ? first : last;

    // 6. AR-level depth
    if (!finestOnly)
        buildArDepth(*this, record, shifted(sourceSize, mArLevel));

    // 7. weight source
    const CVD::Image<unsigned char>* weightSource = nullptr;
    if (in.weightImage != nullptr && pixelCount(in.weightImage->size()) > 100) {
        setWeightPyramid(*in.weightImage, 1, 5, true);
        weightSource = in.weightImage;
    } else {
        weightSource = mSensorProperties->getTrackingWeightImage(sourceSize, first);
        if (weightSource == nullptr)
            GS_RAISE_INTERNAL_ERROR("Sensor gives no tracking weights", 459);
    }

    // 8. the finest level
    const bool wasEmpty = mDepthPyramid[first].size().x == 0;
    const CVD::ImageRef levelSize = shifted(mCamera->size, first);
    resizeLevel(*this, first, levelSize);
    const CVD::Image<unsigned short>& depthIn = in.depth[first];
    auto inverse = scratch<float>(allocator, firstSize, kScratchInverse);
    CVD::depthToInverseDepth(depthIn, inverse, 1000.0f, 1, nullptr);
    auto invalid = scratch<unsigned char>(allocator, firstSize, kScratchInvalid);
    markMissingDepth(depthIn, invalid);
    auto edges = scratch<unsigned char>(allocator, firstSize, kScratchEdges, 0);
    CVD::markDepthEdgesMasked(inverse, depthIn, invalid, 1, discontinuityThreshold(firstSize), 25, 400, edges, false,
                              static_cast<unsigned char>(parts), pool);
    auto flags = scratch<Flags>(allocator, firstSize, kScratchFlags);
    combineLevelFlags(edges, invalid, flags);
    auto weights = scratch<unsigned char>(allocator, firstSize, kScratchWeights);
    CVD::resampleNearest<unsigned char>(*weightSource, weights);

    if (!camerasDiffer) {
        copyOverlap(flags, mMaskPyramid[first]);
        copyOverlap(in.intensity[first], mIntensityPyramid[first]);
        copyOverlap(weights, mWeightPyramid[first]);
        copyOverlap(depthIn, mDepthPyramid[first]);
    } else {
        // Redraw the frame in the key frame's camera model.
        const scene_hooks::WarpRgbdToView& warp = scene_hooks::warpRgbdToView();
        if (!mSourceCameraHelper)
            GS_RAISE_INTERNAL_ERROR("Warp needs the source camera helper", 489);
        LevelUnprojectionMap map(*mSourceCameraHelper, first, &allocator);
        scene_hooks::RgbdViewImages source{&in.intensity[first], &weights, &depthIn, &flags};
        auto scale = scratch<unsigned short>(allocator, firstSize, kScratchScale, 1000);
        // The warp writes into scratch images of the allocator's fixed keys.
        KeyFrameImageSet target(&allocator, levelSize, false, false);
        target.outsideMask.zero();
        warp(TooN::SIM3<double>(), source, scale, map.view, *mSourceCamera, levelSize, -1.0f, target, parts, pool);
        copyOverlap(target.masks, mMaskPyramid[first]);
        copyOverlap(target.keyIntensity, mIntensityPyramid[first]);
        copyOverlap(target.intensity, mWeightPyramid[first]);
        copyOverlap(target.depth, mDepthPyramid[first]);
        forEachPixel(mIntensityPyramid[first], [&](unsigned short& v, CVD::ImageRef p) {
            if (target.outsideMask[p] == 1) {
                v = 0xFFFF;
                mWeightPyramid[first][p] = 0;
            }
        });
    }
    if (first > 1 && !finestOnly)
        mInvalidCount[1] = countZeros(record);

    // 9. coarser levels: the intensity side on a worker while the depth side
    // runs here; the gradient repair reads both.
    for (int g = first + 1; g <= lastBuilt; ++g)
        resizeLevel(*this, g, halfOf(mDepthPyramid[g - 1].size()));
    BufferAllocator& sideAllocator =
        pool != nullptr ? *GSGlobals::instance().threadBufferAllocator(kSideChainAllocatorSlot) : allocator;
    runSideBySide(
        pool, [&] { buildIntensityLevels(*this, first, lastBuilt, sideAllocator); },
        [&] { buildDepthLevels(*this, first, lastBuilt, fillLimit, allocator); });
    repairAllLevels(*this, first, lastBuilt, parts, pool, allocator);
    // The border step that precedes each coarser level; the coarser levels
    // held were made from the flags before it.
    if (finestOnly)
        CVD::orInnerFlagsIntoBorder(mMaskPyramid[first], mMaskPyramid[first]);
    for (int g = first; g <= lastBuilt; ++g)
        mLevelBuilt[g] = true;

    // 10. coarse depth
    const int coarse = pyramidLevelForSize(sourceSize, CVD::ImageRef(40, 30));
    if (!finestOnly && coarse >= 0 && coarse < kQuinceLevels && mDepthPyramid[coarse].size().x > 0) {
        const CVD::ImageRef size = mDepthPyramid[coarse].size();
        auto wide = scratch<int>(allocator, size, kScratchWide);
        forEachPixel(wide, [&](int& v, CVD::ImageRef p) { v = mDepthPyramid[coarse][p]; });
        std::vector<int> storage(static_cast<std::size_t>(pixelCount(size)) + 64);
        auto upsample = scratch<int>(allocator, size, kScratchPushPull);
        auto filled = scratch<int>(allocator, size, kScratchPushPullFilled);
        CVD::pushPullFill<int>(wide, 0, storage.data(), upsample, filled, 255, true);
        mCoarseDepth.resize(size);
        forEachPixel(mCoarseDepth,
                     [&](unsigned short& v, CVD::ImageRef p) { v = static_cast<unsigned short>(filled[p] & 0xFFFF); });
        mCoarseDepthHalf.resize(halfOf(size));
        CVD::halfSampleDepth(mCoarseDepth, 0, 10000, mCoarseDepthHalf);
    }

    // 11. packing; a new key frame keeps only the packed form
    if (finestOnly)
        buildPackedLevel(first, parts, pool);
    else
        buildPackedPyramids(parts, pool);
    if (wasEmpty)
        releaseAllPyramidLevels();

    // 12. focus depth
    const int focusLevel = pyramidLevelForSize(mCamera->size, CVD::ImageRef(40, 30));
    if (!finestOnly && focusLevel >= 0 && focusLevel < kQuinceLevels && mPackedDgm[focusLevel].size().x > 0) {
        const CVD::ImageRef size = mPackedDgm[focusLevel].size();
        RadialWeightFunctionFocusDepth function(size);
        auto focusWeights = scratch<unsigned char>(allocator, size, kScratchFocusWeights);
        CVD::renderWeightImage(function, focusWeights, CVD::ImageRef(), 1, nullptr);
        auto focusDepth = scratch<unsigned short>(allocator, size, kScratchFocusDepth);
        CVD::extractPackedDepth(mPackedDgm[focusLevel], focusDepth);
        mFocusDepth = CVD::weightedMeanDepth(focusDepth, focusWeights);
    }

    // 13. depth and colour of record
    if (hasPixels(in.depthOfRecord) && !finestOnly) {
        mDepth = CVD::Image<unsigned short>(in.depthOfRecord->size());
        copyOverlap(*in.depthOfRecord, mDepth);
    }
    if (in.colour != nullptr && !finestOnly) {
        mColor.resize(in.colour->size());
        copyOverlap(*in.colour, mColor);
    }

    // 14.
    mArMeshDirty = true;
    mNeedsRedraw = true;
}
