// The engine's access to the images of a captured frame: per-frame
// preparation of the pyramids, the high-resolution colour and grey images,
// and the conversions of the raw colour stream by its data-format code.
//
// Raw frames come from devices and are treated as hostile: every view checks
// the stored size against the stream's bytes (RawDriverFrame), and every byte
// copy checks the output size against the stream before copying anything.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

#include "capture/FrameRecords.h"
#include "core/BufferAllocator.h"
#include "core/GSFunctional.h"
#include "core/ThreadPool.h"
#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ColourConversions.h"
#include "imaging/FormatConversions.h"
#include "imaging/Histograms.h"
#include "imaging/ManagedImage.h"
#include "imaging/PushPullFill.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "platform/ThreadId.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorProperties.h"

namespace {

template <typename Image>
auto* rowOf(Image& image, int y)
{
    return image.data() + std::ptrdiff_t(y) * image.stride();
}

namespace lines {
constexpr int kPrepareWithoutRgbd = 1460;
constexpr int kRegisteredWithoutMap = 1488;
constexpr int kGreyFormat = 1505;
constexpr int kRgbFormat = 1531;
constexpr int kCopySize = 1547;
} // namespace lines

bool hasPixels(CVD::ImageRef size) { return size.x > 0 && size.y > 0; }

template <typename T>
void resizeOrEmpty(CVD::ThreadSafeImage<T>& image, CVD::ImageRef size)
{
    cameraDrivers::resizeThreadSafeImage(image, size);
    if (image.size().x > 0)
        std::memset(static_cast<void*>(image.data()), 0, sizeof(T) * std::size_t(image.size().x) * image.size().y);
}

// The coarse level's depth with its holes filled from coarser cells.
void fillCoarseDepth(PyramidResources& pyramids, int coarseLevel, BufferAllocator* allocator)
{
    const CVD::Image<unsigned short>& coarse = pyramids.depthLevels[std::size_t(coarseLevel)];
    const CVD::ImageRef size = coarse.size();
    if (!hasPixels(size)) {
        pyramids.depthImage = CVD::Image<unsigned short>();
        return;
    }
    CVD::ManagedImage<int> filled(size, allocator);
    CVD::ManagedImage<int> coarseStorage(size, allocator);
    CVD::ManagedImage<int> upsampleScratch(size, allocator);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            rowOf(filled, y)[x] = rowOf(coarse, y)[x];
    CVD::pushPullFill<int>(filled, 0, coarseStorage.data(), upsampleScratch, filled, 255, true);
    pyramids.depthImage.resize(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            rowOf(pyramids.depthImage, y)[x] = static_cast<unsigned short>(rowOf(filled, y)[x] & 0xFFFF);
}

void refuseUnlikeStream(CVD::ImageRef outSize, CVD::ImageRef streamSize)
{
    if (outSize != streamSize)
        GS_RAISE_INTERNAL_ERROR("Output image is not sized like the colour stream", lines::kCopySize);
}

// A piece of the preparation that reads and writes nothing the calling
// thread touches meanwhile, run on a worker of the pool. `onWorker` tells the
// piece it may not use the pool itself (only its owner drives it); `scratch`
// is the worker's own allocator there, as the caller's is not synchronised.
struct FramePrepWorkerJob : GSFunctional {
    std::function<void(BufferAllocator* scratch, bool onWorker)> work;

    void run() override { work(allocator, true); }
};

// Barrier group of the worker jobs: the calling thread's own stripes wait on
// group 0, which must not wait for a job as well.
constexpr std::uint8_t kFramePrepJobGroup = 1;

// Starts the job on a worker of `pool`; false when it ran here instead (no
// pool, not the pool's owner, or everything runs on the caller).
bool startFramePrepJob(FramePrepWorkerJob& job, ThreadPool* pool, BufferAllocator* allocator)
{
    job.wantsPool = false;
    job.wantsAllocator = true;
    const bool onWorker = pool != nullptr && !ThreadPool::runEverythingOnCaller() &&
                          pool->ownerThread() == platform::currentThreadId() &&
                          pool->run(&job, false, false, false, true, kFramePrepJobGroup);
    if (!onWorker)
        job.work(allocator, false);
    return onWorker;
}

// Runs `alongside` on the calling thread while the started job runs, then
// waits for the job. A job refers to the caller's frame: when `alongside`
// fails, the job ends before the failure unwinds the frame, and the failure
// of `alongside` is the one reported.
template <typename Alongside>
void runAlongsideFramePrepJob(bool jobOnWorker, ThreadPool* pool, Alongside&& alongside)
{
    try {
        alongside();
    } catch (...) {
        if (jobOnWorker) {
            try {
                pool->waitForGroup(-1, kFramePrepJobGroup);
            } catch (...) {
            }
        }
        throw;
    }
    if (jobOnWorker)
        pool->waitForGroup(-1, kFramePrepJobGroup);
}

int framePrepParts()
{
    return std::max(1, std::min(GSGlobals::instance().fusionThreadCount(), 4));
}

// The pool for the stripes of the pieces the calling thread runs, or null
// for one stripe here. With two workers or fewer the stripes share the
// processors of the job beside them (or of the calling thread): handing them
// over and waiting for them took longer than running them here (the depth
// levels took 1.2 ms striped and 0.3 ms in one stripe, the pyramids 0.8 ms
// and 0.3 ms, on two cores). Every kernel gives its serial result in
// stripes, so the bytes are the same either way.
ThreadPool* stripePool(ThreadPool* pool)
{
    constexpr int kFewestWorkersForStripes = 3;
    return pool != nullptr && pool->currentThreadLimit() >= kFewestWorkersForStripes ? pool : nullptr;
}

// The depth levels, clamped to the depth range, and the frame's mean depth.
// The levels are halved from the range-limited depth, as a key frame halves
// its own from the limited depth it keeps: halving depth beyond the range
// and cutting it off afterwards gave the frame other values than the key
// frame along the range's edge (a block of a surface that leaves the range
// kept a mean that reached past it).
void prepareFrameDepthLevels(ProcessedRGBDImage& frame, int maxDepth, int minDepth, int firstLevel,
                             PyramidResources& pyramids, BufferAllocator* allocator, ThreadPool* pool)
{
    if (!frame.mCorrectedDepth && !frame.mDepth)
        throw exceptions::DataNotAvailable();
    const int parts = pool != nullptr ? framePrepParts() : 1;
    const CVD::Image<unsigned short>& depth = frame.bestDepth();
    const bool limits = (maxDepth >= 1 && maxDepth <= 50000) || (minDepth >= 1 && minDepth <= 5000);
    if (!limits) {
        CVD::rebuildDepthPyramid(pyramids, depth, firstLevel, allocator, &frame.mMeanDepth, false, false, parts,
                                 pool);
        return;
    }
    CVD::ManagedImage<unsigned short> limited(depth.size(), allocator);
    CVD::SubImage<unsigned short> out = limited;
    CVD::clampDepthRangeCopy(depth, maxDepth, minDepth, out, static_cast<std::uint8_t>(parts), pool);
    CVD::rebuildDepthPyramid(pyramids, limited, firstLevel, allocator, &frame.mMeanDepth, false, false, parts, pool);
    CVD::clampDepthPyramid(pyramids, maxDepth, minDepth, parts, pool, &frame.mMeanDepth);
}

// The frame's full-resolution inverse depth and depth-edge mask. Both are per
// pixel (the edge stripes finish their seam rows), so the serial run on a
// worker gives the bytes of the striped one.
void markFrameDepthEdges(ProcessedRGBDImage& frame, const SensorProperties& sensor, unsigned char edgeMaskValue,
                         ThreadPool* pool)
{
    const CVD::Image<unsigned short>& depth = frame.bestDepth();
    const int parts = pool != nullptr ? framePrepParts() : 1;
    const DepthEdgeParameters edges = sensor.depthEdgeParameters(depth.size());
    // The inverse depth is written at every pixel; the edge mask only
    // where edges are, so it starts clear.
    cameraDrivers::resizeThreadSafeImage(frame.mInverseDepth, depth.size());
    resizeOrEmpty(frame.mDepthEdgeMask, depth.size());
    CVD::depthToInverseDepth(depth, frame.mInverseDepth, edges.inverseDepthFactor, static_cast<unsigned char>(parts),
                             pool);
    CVD::markDepthEdges(frame.mInverseDepth, depth, edgeMaskValue, edges.edgeThreshold,
                        static_cast<unsigned>(std::lround(edges.edgeMinStepMm)),
                        static_cast<unsigned>(std::lround(edges.edgeMaxStepMm)), frame.mDepthEdgeMask,
                        static_cast<unsigned char>(pool != nullptr ? 2 : 1), pool);
}

// No depth in this frame: nothing of an earlier frame's depth may pass for
// this one's.
void clearFrameDepthResults(ProcessedRGBDImage& frame, PyramidResources& pyramids)
{
    frame.mInverseDepth = nullptr;
    frame.mDepthEdgeMask = nullptr;
    frame.mMeanDepth = 0.0f;
    for (int level = 0; level < PyramidResources::kLevels; ++level) {
        pyramids.depthLevels[std::size_t(level)] = CVD::Image<unsigned short>();
        pyramids.depthGradientLevels[std::size_t(level)] = CVD::Image<PyramidResources::Gradient>();
        pyramids.flagLevels[std::size_t(level)] = CVD::Image<PyramidResources::Flags>();
        pyramids.packedDGMLevels[std::size_t(level)] = CVD::Image<PackedDGM>();
    }
    pyramids.inverseDepth = CVD::Image<float>();
    pyramids.depthImage = CVD::Image<unsigned short>();
}

} // namespace

int ProcessedRGBDImage::preparedFirstLevel(CVD::ImageRef frameSize)
{
    // Level 0 of the pyramids is twice the frame's size.
    const bool finerTrackingLevelIsTheFrame = pyramidLevelForSize(frameSize, kFineTrackingLevelSize) == 0;
    return finerTrackingLevelIsTheFrame ? 1 : kLevelEveryPreparedFrameHolds;
}

void ProcessedRGBDImage::prepare(const SensorProperties& sensor, int maxDepth, int minDepth,
                                 PyramidResources& pyramids, int coarseLevel, BufferAllocator* allocator,
                                 ThreadPool* pool, unsigned char edgeMaskValue)
{
    if (!mRgbd)
        GS_RAISE_INTERNAL_ERROR("Frame preparation without a post-grab image", lines::kPrepareWithoutRgbd);
    cameraDrivers::RGBDImage& rgbd = *mRgbd;
    const bool hasDepth = hasPixels(rgbd.mDepth.size());

    // The camera image is level 1 of every pyramid (see FramePyramids.h); the
    // pyramids start there on frames of about 320 x 240, one level coarser
    // on larger ones (preparedFirstLevel).
    pyramids.hasColour = !mColorUncalibrated;
    // The grey pyramid reads only the grey image and writes only the grey
    // levels: it is built on a worker while this thread builds the depth
    // levels.
    const CVD::SubImage<unsigned short> grey = rgbd.mGrey;
    const int firstLevel = preparedFirstLevel(grey.size());
    const bool equalise = sensor.equaliseIntensity();
    FramePrepWorkerJob greyJob;
    greyJob.work = [&pyramids, &grey, firstLevel, equalise](BufferAllocator* scratch, bool) {
        CVD::buildGreyPyramid(pyramids, grey, firstLevel, scratch, equalise, false, true);
    };
    const bool greyOnWorker = startFramePrepJob(greyJob, pool, allocator);
    runAlongsideFramePrepJob(greyOnWorker, pool, [&] {
        if (hasDepth)
            prepareFrameDepthLevels(*this, maxDepth, minDepth, firstLevel, pyramids, allocator,
                                    greyOnWorker ? stripePool(pool) : pool);
        else
            clearFrameDepthResults(*this, pyramids);
    });

    if (hasDepth && !pyramids.frameEdgesWanted) {
        // No edge mask or inverse depth of an earlier frame may pass for
        // this one's.
        mInverseDepth = nullptr;
        mDepthEdgeMask = nullptr;
        CVD::buildPyramids(pyramids, allocator, stripePool(pool), pyramids.firstDerivedLevel);
        fillCoarseDepth(pyramids, coarseLevel, allocator);
    } else if (hasDepth) {
        // The frame's own inverse depth and edge mask are read by nothing in
        // the pyramids: they are made on a worker meanwhile.
        FramePrepWorkerJob edgeJob;
        edgeJob.work = [this, &sensor, edgeMaskValue, pool](BufferAllocator*, bool onWorker) {
            markFrameDepthEdges(*this, sensor, edgeMaskValue, onWorker ? nullptr : pool);
        };
        const bool edgesOnWorker = startFramePrepJob(edgeJob, pool, allocator);
        runAlongsideFramePrepJob(edgesOnWorker, pool, [&] {
            CVD::buildPyramids(pyramids, allocator, edgesOnWorker ? stripePool(pool) : pool,
                               pyramids.firstDerivedLevel);
            fillCoarseDepth(pyramids, coarseLevel, allocator);
        });
    }

    if (pyramids.packedTexelsWanted) {
        const CVD::ImageRef colourSize = rgbd.mColor.size();
        // Packing is per texel: its stripes give the serial result.
        CVD::packPyramidTexels(pyramids, sensor, CVD::ImageRef(colourSize.x * 2, colourSize.y * 2), framePrepParts(),
                               pool);
    } else {
        // No texels of an earlier frame may pass for this one's.
        for (int level = 0; level < PyramidResources::kLevels; ++level) {
            pyramids.packedGGLevels[std::size_t(level)] = CVD::Image<PackedGG>();
            pyramids.packedDGMLevels[std::size_t(level)] = CVD::Image<PackedDGM>();
        }
    }
    ++mPrepareCount;
}

bool ProcessedRGBDImage::hasHighResColour() const
{
    if (!mRawFrame || !mRgbd || mColorStreamType != 2)
        return false;
    const CVD::ImageRef raw = mRawFrame->imageSize(2);
    const CVD::ImageRef colour = mRgbd->mColor.size();
    return raw.x > colour.x && raw.y > colour.y;
}

void ProcessedRGBDImage::convertColourToGrey(CVD::BasicImage<unsigned char>& out, int parts, ThreadPool* pool) const
{
    cameraDrivers::RawDriverFrame& raw = *mRawFrame;
    const int stream = mColorStreamType;
    const int format = raw.dataFormat(stream);
    switch (format) {
    case 0:
    case 2: {
        // The grey weights treat red and blue alike, so BGR needs no swap.
        CVD::BasicImage<CVD::Rgb<unsigned char>> source = raw.imageAsRgb(stream);
        CVD::convertRgbToGrey(source, out, parts, pool);
        return;
    }
    case 1:
    case 3: {
        CVD::BasicImage<CVD::Rgba<unsigned char>> source = raw.imageAsRgba(stream);
        CVD::convertRgbaToGrey(source, out, parts, pool);
        return;
    }
    case 10: {
        // Both luma bytes of each stored element, side by side.
        CVD::BasicImage<Yuv422Xn> source = raw.imageAsYuv422(stream);
        const int width = std::min(source.size().x, out.size().x / 2);
        const int height = std::min(source.size().y, out.size().y);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                rowOf(out, y)[2 * x] = rowOf(source, y)[x].y0;
                rowOf(out, y)[2 * x + 1] = rowOf(source, y)[x].y1;
            }
        return;
    }
    case 12: {
        CVD::BasicImage<unsigned char> source = raw.imageAsUchar(stream);
        refuseUnlikeStream(out.size(), source.size());
        for (int y = 0; y < source.size().y; ++y)
            std::memcpy(rowOf(out, y), rowOf(source, y), std::size_t(source.size().x));
        return;
    }
    case 14: {
        // 10-bit grey in 16-bit words: value >> 2, kept to its low byte.
        CVD::BasicImage<unsigned short> source = raw.imageAsUshort(stream);
        const int width = std::min(source.size().x, out.size().x);
        const int height = std::min(source.size().y, out.size().y);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rowOf(out, y)[x] = static_cast<unsigned char>((rowOf(source, y)[x] >> 2) & 0xFF);
        return;
    }
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Colour stream format has no grey conversion", lines::kGreyFormat,
                                       std::to_string(format));
    }
}

void ProcessedRGBDImage::convertColourToRgb(CVD::BasicImage<CVD::Rgb<unsigned char>>& out, int parts,
                                            ThreadPool* pool) const
{
    cameraDrivers::RawDriverFrame& raw = *mRawFrame;
    const int stream = mColorStreamType;
    const int format = raw.dataFormat(stream);
    const unsigned char byteParts = static_cast<unsigned char>(std::clamp(parts, 1, 255));
    switch (format) {
    case 0: {
        CVD::BasicImage<CVD::Rgb<unsigned char>> source = raw.imageAsRgb(stream);
        refuseUnlikeStream(out.size(), source.size());
        for (int y = 0; y < source.size().y; ++y)
            std::memcpy(static_cast<void*>(rowOf(out, y)), rowOf(source, y), std::size_t(source.size().x) * 3);
        return;
    }
    case 1: {
        CVD::BasicImage<CVD::Rgba<unsigned char>> source = raw.imageAsRgba(stream);
        CVD::convertRgbaToRgb(source, out, byteParts, pool);
        return;
    }
    case 2: {
        CVD::BasicImage<CVD::Rgb<unsigned char>> source = raw.imageAsRgb(stream);
        CVD::swapRedBlue(source, out, parts, pool);
        return;
    }
    case 3: {
        CVD::BasicImage<CVD::Bgrx<unsigned char>> source = raw.imageAsBgrx(stream);
        CVD::convertBgrxToRgb(source, out, parts, pool);
        return;
    }
    case 5: {
        CVD::BasicImage<int> source = raw.imageAsInt(stream);
        CVD::convertIntToRgb(source, out, byteParts, pool);
        return;
    }
    case 8: {
        CVD::BasicImage<unsigned short> source = raw.imageAsUshort(stream);
        CVD::convertRgb565ToRgb(source, out, byteParts, pool);
        return;
    }
    case 10: {
        CVD::BasicImage<Yuv422Xn> source = raw.imageAsYuv422(stream);
        CVD::convertYuv422ToRgb(source, out, byteParts, pool);
        return;
    }
    case 11: {
        CVD::BasicImage<unsigned char> source = raw.imageAsUchar(stream);
        CVD::convertNv21ToRgb(source, out, CVD::ImageRef(0, 0), byteParts, pool);
        return;
    }
    case 12: {
        CVD::BasicImage<unsigned char> source = raw.imageAsUchar(stream);
        CVD::convertGreyToRgb(source, out, byteParts, pool);
        return;
    }
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Colour stream format has no colour conversion", lines::kRgbFormat,
                                       std::to_string(format));
    }
}

namespace {

bool takenDirectly(const ProcessedRGBDImage& frame)
{
    return frame.mColorUncalibrated && (!frame.mRgbd || frame.mRgbd->mMapSourceSize[0] == 0);
}

bool hasUsableMap(const ProcessedRGBDImage& frame)
{
    return frame.mRgbd && frame.mRgbd->mMapSourceSize[0] >= 1 && frame.mRgbd->mRegistrationMap.size().x >= 1 &&
           frame.mRgbd->mRegistrationMap.size().y >= 1;
}

const cameraDrivers::RGBDImage& checkedRegistration(const ProcessedRGBDImage& frame)
{
    if (!hasUsableMap(frame))
        GS_RAISE_INTERNAL_ERROR("High-resolution image without a usable registration map",
                                lines::kRegisteredWithoutMap);
    return *frame.mRgbd;
}

} // namespace

bool ProcessedRGBDImage::highResRegistrationUsable() const
{
    return takenDirectly(*this) || hasUsableMap(*this);
}

bool ProcessedRGBDImage::getHighResColourImage(CVD::Image<CVD::Rgb<unsigned char>>& out, int parts,
                                               ThreadPool* pool) const
{
    if (!hasHighResColour())
        return false;
    const CVD::ImageRef streamSize = mRawFrame->imageSize(mColorStreamType);
    if (takenDirectly(*this)) {
        CVD::Image<CVD::Rgb<unsigned char>> converted = out;
        converted.resize(streamSize);
        convertColourToRgb(converted, parts, pool);
        out = converted;
        return true;
    }
    const cameraDrivers::RGBDImage& rgbd = checkedRegistration(*this);
    CVD::Image<CVD::Rgb<unsigned char>> converted(streamSize);
    convertColourToRgb(converted, parts, pool);
    out.resize(fitSizeToAspect(rgbd.mGrey.size(), streamSize));
    remapThroughRegistration(rgbd.mRegistrationMap, rgbd.mMapSourceSize[0], converted,
                             CVD::Rgb<unsigned char>(245, 59, 229), out);
    return true;
}

bool ProcessedRGBDImage::getHighResGreyImage(CVD::Image<unsigned short>& out, int parts, ThreadPool* pool) const
{
    if (!hasHighResColour())
        return false;
    const CVD::ImageRef streamSize = mRawFrame->imageSize(mColorStreamType);
    const bool direct = takenDirectly(*this);
    const cameraDrivers::RGBDImage* rgbd = direct ? nullptr : &checkedRegistration(*this);
    CVD::Image<unsigned char> grey(streamSize);
    convertColourToGrey(grey, parts, pool);
    if (direct) {
        out.resize(streamSize);
        for (int y = 0; y < streamSize.y; ++y)
            for (int x = 0; x < streamSize.x; ++x)
                rowOf(out, y)[x] = rowOf(grey, y)[x];
        return true;
    }
    out.resize(fitSizeToAspect(rgbd->mGrey.size(), streamSize));
    remapThroughRegistration(rgbd->mRegistrationMap, rgbd->mMapSourceSize[0], grey, 0xFFFF, out);
    return true;
}

CVD::ImageRef fitSizeToAspect(CVD::ImageRef reference, CVD::ImageRef target)
{
    const float referenceAspect = float(reference.x) / float(reference.y);
    const float targetAspect = float(target.x) / float(target.y);
    if (std::fabs(referenceAspect - targetAspect) < 0.00001f)
        return target;
    const int g = std::gcd(reference.x, reference.y);
    const CVD::ImageRef step(16 * reference.x / g, 16 * reference.y / g);
    const std::int64_t wanted = std::int64_t(target.x) * target.y;
    const auto difference = [wanted](CVD::ImageRef size) {
        return std::llabs(std::int64_t(size.x) * size.y - wanted);
    };
    CVD::ImageRef best = reference;
    std::int64_t bestDifference = difference(reference);
    const int direction = std::int64_t(reference.x) * reference.y < wanted ? 1 : -1;
    if (bestDifference == 0)
        return reference;
    CVD::ImageRef size = reference;
    for (;;) {
        size = CVD::ImageRef(size.x + direction * step.x, size.y + direction * step.y);
        if (size.x <= 0 || size.y <= 0)
            break;
        const std::int64_t d = difference(size);
        if (d >= bestDifference)
            break;
        best = size;
        bestDifference = d;
    }
    return best;
}

namespace {

template <typename Pixel, typename Sample>
void remapImpl(const CVD::BasicImage<cameraDrivers::RGBDImage::MapPixel>& map, int referenceWidth,
               const CVD::BasicImage<Pixel>& source, CVD::BasicImage<Sample>& out, Sample fill,
               Sample (*blend)(const Pixel*, const Pixel*, const Pixel*, const Pixel*, float, float))
{
    const CVD::ImageRef mapSize = map.size();
    const CVD::ImageRef outSize = out.size();
    const float rescale = float(source.size().x) / float(referenceWidth);
    const float sx = float(mapSize.x) / float(outSize.x);
    const float sy = float(mapSize.y) / float(outSize.y);
    for (int y = 0; y < outSize.y; ++y) {
        // Output pixel centres on the map's pixel grid.
        const float my = std::clamp((float(y) + 0.5f) * sy - 0.5f, 0.0f, float(mapSize.y - 1));
        const int my0 = std::min(int(my), mapSize.y - 1);
        const int my1 = std::min(my0 + 1, mapSize.y - 1);
        const float fy = my - float(my0);
        for (int x = 0; x < outSize.x; ++x) {
            const float mx = std::clamp((float(x) + 0.5f) * sx - 0.5f, 0.0f, float(mapSize.x - 1));
            const int mx0 = std::min(int(mx), mapSize.x - 1);
            const int mx1 = std::min(mx0 + 1, mapSize.x - 1);
            const float fx = mx - float(mx0);
            float coordinate[2];
            for (int c = 0; c < 2; ++c) {
                const float top = rowOf(map, my0)[mx0][c] * (1 - fx) + rowOf(map, my0)[mx1][c] * fx;
                const float bottom = rowOf(map, my1)[mx0][c] * (1 - fx) + rowOf(map, my1)[mx1][c] * fx;
                coordinate[c] = (top * (1 - fy) + bottom * fy) * rescale;
            }
            const float u = coordinate[0];
            const float v = coordinate[1];
            if (!(u >= 0.0f && v >= 0.0f && u <= float(source.size().x - 1) && v <= float(source.size().y - 1))) {
                rowOf(out, y)[x] = fill;
                continue;
            }
            const int u0 = std::min(int(u), source.size().x - 1);
            const int v0 = std::min(int(v), source.size().y - 1);
            const int u1 = std::min(u0 + 1, source.size().x - 1);
            const int v1 = std::min(v0 + 1, source.size().y - 1);
            rowOf(out, y)[x] = blend(&rowOf(source, v0)[u0], &rowOf(source, v0)[u1], &rowOf(source, v1)[u0], &rowOf(source, v1)[u1], u - float(u0),
                              v - float(v0));
        }
    }
}

float bilinear(float a, float b, float c, float d, float fx, float fy)
{
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

unsigned short blendGrey(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                         const unsigned char* d, float fx, float fy)
{
    return static_cast<unsigned short>(bilinear(*a, *b, *c, *d, fx, fy) + 0.5f);
}

CVD::Rgb<unsigned char> blendRgb(const CVD::Rgb<unsigned char>* a, const CVD::Rgb<unsigned char>* b,
                                 const CVD::Rgb<unsigned char>* c, const CVD::Rgb<unsigned char>* d, float fx,
                                 float fy)
{
    const auto channel = [&](auto member) {
        return static_cast<unsigned char>(bilinear(a->*member, b->*member, c->*member, d->*member, fx, fy) + 0.5f);
    };
    return CVD::Rgb<unsigned char>(channel(&CVD::Rgb<unsigned char>::red), channel(&CVD::Rgb<unsigned char>::green),
                                   channel(&CVD::Rgb<unsigned char>::blue));
}

} // namespace

void remapThroughRegistration(const CVD::BasicImage<cameraDrivers::RGBDImage::MapPixel>& map, int referenceWidth,
                              const CVD::BasicImage<unsigned char>& source, unsigned short fill,
                              CVD::BasicImage<unsigned short>& out)
{
    remapImpl<unsigned char, unsigned short>(map, referenceWidth, source, out, fill, &blendGrey);
}

void remapThroughRegistration(const CVD::BasicImage<cameraDrivers::RGBDImage::MapPixel>& map, int referenceWidth,
                              const CVD::BasicImage<CVD::Rgb<unsigned char>>& source, CVD::Rgb<unsigned char> fill,
                              CVD::BasicImage<CVD::Rgb<unsigned char>>& out)
{
    remapImpl<CVD::Rgb<unsigned char>, CVD::Rgb<unsigned char>>(map, referenceWidth, source, out, fill, &blendRgb);
}
