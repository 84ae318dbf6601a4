#include "tracking/reloc/RelocFrame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/InternalError.h"
#include "imaging/MaskedBoxFilter.h"
#include "imaging/PushPullFill.h"
#include "sensors/CameraHelper.h"

namespace {

// Report lines of the frame store's refusals.
constexpr int kStoreLevelLine = 61;
constexpr int kStoreGreyLine = 72;
constexpr int kStoreLevelMissingLine = 97;

bool hasPixels(CVD::ImageRef size) { return size.x > 0 && size.y > 0; }

template <typename T>
bool pyramidHasImages(const SimpleImagePyramid<T>& pyramid)
{
    return pyramid.data() != nullptr && hasPixels(pyramid.size());
}

template <typename T>
bool pyramidHolds(const SimpleImagePyramid<T>& pyramid, int level)
{
    return pyramid.hasLevel(level) && hasPixels(pyramid.getImageAtLevel(level).size());
}

template <typename T>
void copyInto(const CVD::SubImage<T>& from, CVD::SubImage<T>& to)
{
    for (int y = 0; y < to.size().y; ++y)
        std::copy_n(&from[CVD::ImageRef(0, y)], to.size().x, &to[CVD::ImageRef(0, y)]);
}

template <typename T>
void resetPyramid(SimpleImagePyramid<T>& pyramid)
{
    pyramid.~SimpleImagePyramid<T>();
    new (&pyramid) SimpleImagePyramid<T>();
}

} // namespace

void RelocPyramidSet::allocate(CVD::ImageRef size, int first)
{
    intensity.allocate(size, first);
    depth.allocate(size, first);
}

bool RelocPyramidSet::hasImages() const { return pyramidHasImages(intensity) && pyramidHasImages(depth); }

bool RelocPyramidSet::hasLevel(int level) const
{
    return hasImages() && pyramidHolds(intensity, level) && pyramidHolds(depth, level);
}

bool RelocPyramidSet::hasDerived() const
{
    return pyramidHasImages(intensityGradients) && pyramidHasImages(depthGradients) && pyramidHasImages(flags);
}

void RelocPyramidSet::releaseDerived()
{
    resetPyramid(intensityGradients);
    resetPyramid(depthGradients);
    resetPyramid(flags);
}

RelocFrame::RelocFrame() { keypoints.reserve(300); }

void RelocFrame::reset()
{
    level = 0;
    cameraHelper.reset();
    pose = TooN::SIM3<double>();
    sensorProperties.reset();
    stats = FrameDepthStats();
    weightingDepth = -1.0f;
    meanSmoothedIntensity = 0.0f;
    for (RelocPyramidSet* set : {&pyramidsRaw, &pyramidsFiltered}) {
        resetPyramid(set->intensity);
        resetPyramid(set->depth);
        set->releaseDerived();
    }
    resetPyramid(detectionPyramid);
    keypoints.clear();
    tags.clear();
    tagsPending.clear();
    motionRotation = TooN::Identity;
    invalidValue = 0xFFFF;
    valid = false;
    eligible = false;
    allowed = true;
    colour = CVD::Image<CVD::Rgba<unsigned char>>();
}

bool RelocFrame::isComplete() const
{
    return cameraHelper && sensorProperties && pyramidsRaw.hasImages() && pyramidsFiltered.hasImages();
}

void smoothIntensityImage(CVD::SubImage<unsigned short>& image, BufferAllocator* /*allocator*/)
{
    const CVD::ImageRef size = image.size();
    if (!hasPixels(size))
        return;
    CVD::Image<unsigned char> mask(size);
    CVD::Image<float> values(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef p(x, y);
            mask[p] = image[p] == 0xFFFF ? 255 : 0;
            values[p] = static_cast<float>(image[p]);
        }
    for (int pass = 0; pass < 3; ++pass)
        CVD::maskedBoxFilter<float>(values, 3, mask, 255, nullptr, true);
    constexpr float kInverse729 = 0.0013717421f;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef p(x, y);
            if (mask[p] == 255) {
                image[p] = 0xFFFF;
                continue;
            }
            const float v = std::min(values[p] * kInverse729, 255.0f) + 0.5f;
            image[p] = static_cast<unsigned short>(std::max(v, 0.0f));
        }
}

void fillDepthHolesPushPull(const CVD::SubImage<unsigned short>& source, CVD::SubImage<unsigned short>& destination)
{
    const CVD::ImageRef size = source.size();
    CVD::Image<int> wide(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            wide[CVD::ImageRef(x, y)] = source[CVD::ImageRef(x, y)];
    // Room for every coarser level: a third of the pixels plus a row per level.
    std::vector<int> coarse(static_cast<std::size_t>(size.x) * size.y / 2 + 64 * (size.x + size.y) + 64);
    CVD::Image<int> upsample(size);
    CVD::Image<int> filled(size);
    CVD::pushPullFill<int>(wide, 0, coarse.data(), upsample, filled, 255, true);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const int v = filled[CVD::ImageRef(x, y)];
            destination[CVD::ImageRef(x, y)] = static_cast<unsigned short>(std::clamp(v, 0, 0xFFFF));
        }
}

namespace {

void convertColour(const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                   CVD::Image<CVD::Rgba<unsigned char>>& out)
{
    if (out.size() != colour.size())
        out.resize(colour.size());
    for (int y = 0; y < colour.size().y; ++y)
        for (int x = 0; x < colour.size().x; ++x) {
            const CVD::ImageRef p(x, y);
            const CVD::Rgb<unsigned char> c = colour[p];
            out[p] = c == kRelocKeyColour ? CVD::Rgba<unsigned char>(0, 0, 0, 0)
                                          : CVD::Rgba<unsigned char>(c.red, c.green, c.blue, 255);
        }
}

// Every level the store copies must be present before the slot is touched.
void checkStoreInputs(const SimpleImagePyramid<unsigned short>& grey,
                      const std::array<CVD::Image<unsigned short>, 10>& depthLevels, int level)
{
    if (level > 10 || level < 2)
        GS_RAISE_INTERNAL_ERROR("Relocalisation level out of range", kStoreLevelLine);
    const int top = level + 1;
    if (top >= 10 || !pyramidHolds(grey, level))
        GS_RAISE_INTERNAL_ERROR("Grey pyramid lacks the relocalisation level", kStoreGreyLine);
    const CVD::ImageRef expected(grey.size().x >> level, grey.size().y >> level);
    if (depthLevels[level].size() != expected || grey.getImageAtLevel(level).size() != expected)
        GS_RAISE_INTERNAL_ERROR("Grey and depth level sizes differ", kStoreGreyLine);
    for (int i = 2; i <= top; ++i) {
        if (!pyramidHolds(grey, i) || !hasPixels(depthLevels[i].size()) ||
            depthLevels[i].size() != grey.getImageAtLevel(i).size())
            GS_RAISE_INTERNAL_ERROR("Frame lacks a stored level", kStoreLevelMissingLine);
    }
}

} // namespace

void storeRelocFrame(RelocFrame& frame, const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                     const SimpleImagePyramid<unsigned short>& grey,
                     const std::array<CVD::Image<unsigned short>, 10>& depthLevels, int /*invalidKey*/, int level,
                     const std::shared_ptr<BasicCameraHelper>& cameraHelper,
                     const std::shared_ptr<SensorProperties>& sensorProperties, const TooN::SIM3<double>& pose,
                     const FrameDepthStats& stats, BufferAllocator* allocator, float score, int /*parts*/,
                     ThreadPool* /*pool*/)
{
    checkStoreInputs(grey, depthLevels, level);
    if (!cameraHelper || !cameraHelper->camera)
        GS_RAISE_INTERNAL_ERROR("Frame store without a camera", kStoreLevelLine);
    const CVD::ImageRef cameraSize = cameraHelper->camera->size;
    const int top = level + 1;

    convertColour(colour, frame.colour);
    frame.level = level;
    frame.cameraHelper = cameraHelper;
    frame.pose = pose;
    frame.sensorProperties = sensorProperties;
    frame.stats = stats;
    frame.weightingDepth = score;
    frame.motionRotation = TooN::Identity;
    frame.valid = true;
    frame.invalidValue = 0xFFFF;

    for (RelocPyramidSet* set : {&frame.pyramidsRaw, &frame.pyramidsFiltered}) {
        if (!set->hasImages() || !set->hasLevel(2) || !set->hasLevel(top) || set->intensity.size() != cameraSize ||
            set->intensity.firstLevel() != 2) {
            frame.pyramidsRaw.allocate(cameraSize, 2);
            frame.pyramidsFiltered.allocate(cameraSize, 2);
            break;
        }
    }

    for (int i = 2; i <= top; ++i) {
        const CVD::SubImage<unsigned short>& greyLevel = grey.getImageAtLevel(i);
        CVD::SubImage<unsigned short>& rawGrey = frame.pyramidsRaw.intensity.getImageAtLevel(i);
        CVD::SubImage<unsigned short>& rawDepth = frame.pyramidsRaw.depth.getImageAtLevel(i);
        CVD::SubImage<unsigned short>& smoothGrey = frame.pyramidsFiltered.intensity.getImageAtLevel(i);
        CVD::SubImage<unsigned short>& filledDepth = frame.pyramidsFiltered.depth.getImageAtLevel(i);
        if (rawGrey.size() != greyLevel.size())
            GS_RAISE_INTERNAL_ERROR("Frame lacks a stored level", kStoreLevelMissingLine);
        copyInto(greyLevel, rawGrey);
        copyInto<unsigned short>(depthLevels[i], rawDepth);
        copyInto(greyLevel, smoothGrey);
        smoothIntensityImage(smoothGrey, allocator);
        fillDepthHolesPushPull(depthLevels[i], filledDepth);
    }

    const CVD::SubImage<unsigned short>& top2 = frame.pyramidsFiltered.intensity.getImageAtLevel(level);
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (int y = 0; y < top2.size().y; ++y)
        for (int x = 0; x < top2.size().x; ++x) {
            const unsigned short v = top2[CVD::ImageRef(x, y)];
            if (v != 0xFFFF) {
                sum += v;
                ++count;
            }
        }
    frame.meanSmoothedIntensity = count > 0 ? static_cast<float>(static_cast<double>(sum) / count) : 0.0f;

    frame.pyramidsRaw.releaseDerived();
    frame.pyramidsFiltered.releaseDerived();
    frame.keypoints.clear();
    frame.tags.clear();
    frame.tagsPending.clear();
}
