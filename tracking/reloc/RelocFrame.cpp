/*
 * Keeps frames for relocalisation: intensity and depth levels are stored twice, as captured and as
 * smoothed and filled, and gradients, flags and keypoints are derived from them later.
 * storeRelocFrame fills a slot and drops its derived pyramids, and movingLevel builds them again
 * for a whole set when it finds them missing. Edge flags pass from the finest stored level to the
 * coarser ones, so levels are built in ascending order. movingLevel and detectKeypoints refuse a
 * slot without images or a camera helper.
 */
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

// Goes row by row, so the two images may have different strides. The extent is that of the
// destination, so the source must be at least as large.
template <typename T>
void copyInto(const CVD::SubImage<T>& from, CVD::SubImage<T>& to)
{
    for (int y = 0; y < to.size().y; ++y)
        std::copy_n(&from[CVD::ImageRef(0, y)], to.size().x, &to[CVD::ImageRef(0, y)]);
}

template <typename T>
void resetPyramid(SimpleImagePyramid<T>& pyramid)
{
    // Destroying and rebuilding in place frees the images while the pyramid object keeps its
    // address. References to its old level images are invalid afterwards.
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

// Unlike a new store, this also empties detectionPyramid and puts eligible and allowed back to
// their defaults. The keypoint vector keeps its reserved capacity.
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
    // Each pass sums nine values without dividing, so three passes scale by 9 * 9 * 9 = 729. Away
    // from borders and masked pixels, a flat area of 100 becomes 900, 8100 and 72900, and the
    // factor below brings it back to 100.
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
            // Adding 0.5 before the cut to an integer rounds to nearest: 99.6 is stored as 100.
            // The cap comes first, so no valid pixel can turn into the 65535 marker.
            const float v = std::min(values[p] * kInverse729, 255.0f) + 0.5f;
            image[p] = static_cast<unsigned short>(std::max(v, 0.0f));
        }
}

void fillDepthHolesPushPull(const CVD::SubImage<unsigned short>& source, CVD::SubImage<unsigned short>& destination)
{
    const CVD::ImageRef size = source.size();
    // The fill works on int images, so the depths are widened first and clamped back into 16 bits
    // at the end.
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

// Alpha separates missing colour from real black: the key colour gives 0, 0, 0, 0 and a black
// pixel 0, 0, 0, 255.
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
    // The levels that pass both tests are 2 to 8: 9 and 10 get through this one but fail the next,
    // because level + 1 must index one of the ten depth images.
    if (level > 10 || level < 2)
        GS_RAISE_INTERNAL_ERROR("Relocalisation level out of range", kStoreLevelLine);
    const int top = level + 1;
    if (top >= 10 || !pyramidHolds(grey, level))
        GS_RAISE_INTERNAL_ERROR("Grey pyramid lacks the relocalisation level", kStoreGreyLine);
    // Each level halves the size, rounded down: a 640 x 480 base gives 80 x 60 at level 3.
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

    // Memory of an earlier frame is reused when both sets fit in size, first level and needed
    // levels. If one does not, both are allocated anew so that their layouts stay equal, and the
    // loop ends.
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
        // The raw set takes both images unchanged; the filtered set takes the smoothed intensity
        // and the filled depth. Smoothing works in place, so the grey level is copied first.
        copyInto(greyLevel, rawGrey);
        copyInto<unsigned short>(depthLevels[i], rawDepth);
        copyInto(greyLevel, smoothGrey);
        smoothIntensityImage(smoothGrey, allocator);
        fillDepthHolesPushPull(depthLevels[i], filledDepth);
    }

    // This is the relocalisation level itself, not the extra level above it.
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
    // Invalid pixels count neither in the sum nor in the divisor: 10, 20 and 65535 give 30 / 2 =
    // 15. An image without valid pixels gives 0 instead of a division by zero.
    frame.meanSmoothedIntensity = count > 0 ? static_cast<float>(static_cast<double>(sum) / count) : 0.0f;

    // The old gradients and flags belong to the previous frame. movingLevel rebuilds them only
    // when hasDerived() is false, so without this release it would hand out stale data.
    frame.pyramidsRaw.releaseDerived();
    frame.pyramidsFiltered.releaseDerived();
    frame.keypoints.clear();
    frame.tags.clear();
    frame.tagsPending.clear();
}

// ---------------------------------------------------------------------------
// Derived data of a stored frame, built on first use.

#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/OcclusionGradients.h"
#include "imaging/kernels/PackedTexels.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/AlignmentEvaluation.h"
#include "tracking/reloc/KeypointPresets.h"

namespace {

constexpr int kMovingLevelMissingLine = 148;
constexpr int kMovingLevelSizeLine = 171;
constexpr int kDetectInputLine = 402;
constexpr int kDetectLevelLine = 419;

using FlagPixel = TooN::Vector<2, unsigned char>;

// Edge mask of a coarser level from the edge flags of the finer one: set
// where more than one pixel of the 2 x 2 block is an edge.
void reduceEdgeFlags(const CVD::SubImage<FlagPixel>& finer, CVD::SubImage<unsigned char>& mask)
{
    for (int y = 0; y < mask.size().y; ++y)
        for (int x = 0; x < mask.size().x; ++x) {
            int count = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const CVD::ImageRef q(2 * x + dx, 2 * y + dy);
                    if (q.x < finer.size().x && q.y < finer.size().y)
                        count += finer[q][0] == 1 ? 1 : 0;
                }
            // Two edge pixels in a block set the mask and a single one does not, so lone edge
            // pixels vanish as levels get coarser.
            mask[CVD::ImageRef(x, y)] = count > 1 ? 1 : 0;
        }
}

// Fills the gradients and flags of one level. The order matters: depth validity and edges form the
// flags, which must be set before the occlusion repair and the border step take them.
void buildDerivedLevel(RelocPyramidSet& set, int level, bool firstLevel, ThreadPool* pool)
{
    CVD::SubImage<TooN::Vector<2, short>>& intensityGradients = set.intensityGradients.getImageAtLevel(level);
    const CVD::SubImage<unsigned short>& depth = set.depth.getImageAtLevel(level);
    const CVD::SubImage<unsigned short>& intensity = set.intensity.getImageAtLevel(level);
    const CVD::ImageRef size = intensityGradients.size();
    // Levels under four pixels wide or high get no derived data; their flags stay at the zeros
    // written by buildDerived.
    if (size.x < 4 || size.y < 4)
        return;
    if (size != depth.size())
        GS_RAISE_INTERNAL_ERROR("Stored frame gradient and depth sizes differ", kMovingLevelSizeLine);
    CVD::SubImage<TooN::Vector<2, short>>& depthGradients = set.depthGradients.getImageAtLevel(level);
    CVD::SubImage<FlagPixel>& flags = set.flags.getImageAtLevel(level);
    const int pixels = size.x * size.y;
    // Small levels stay on one thread: 40 x 30 = 1200 pixels do, while 80 x 60 = 4800 use the
    // configured count, raised to at least 1.
    const int threads = pixels <= 1500 ? 1 : std::max(1, GSGlobals::instance().fusionThreadCount());

    CVD::Image<unsigned short> filled(size);
    CVD::Image<unsigned char> validity(size, 0);
    CVD::fillDepthHoles3x3(depth, 0, 50000, filled);
    CVD::SubImage<unsigned char> validityView = validity;
    CVD::computeDepthGradients(filled, depthGradients, 0, validityView, CVD::ImageRef(0, 0), threads,
                               threads > 1 ? pool : nullptr);

    CVD::Image<float> inverse(size);
    CVD::SubImage<float> inverseView = inverse;
    CVD::depthToInverseDepth(depth, inverseView, 1000.0f, 1, nullptr);

    CVD::Image<unsigned char> edges(size, 0);
    CVD::SubImage<unsigned char> edgeView = edges;
    if (firstLevel) {
        // The threshold grows as the first level gets coarser: 320 / 160 * 0.012 = 0.024 at 160 x
        // 120 pixels, and 0.048 at 80 x 60.
        const float threshold = 320.0f / static_cast<float>(std::max(size.x, size.y)) * 0.012f;
        CVD::markDepthEdges(inverse, depth, 1, threshold, 25, 120, edgeView, 1, nullptr);
    } else {
        // Reads the finished flags of the next finer level, so that level must have been built
        // already.
        reduceEdgeFlags(set.flags.getImageAtLevel(level - 1), edgeView);
    }
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef p(x, y);
            // The unfilled depth is tested, so a pixel whose hole was closed just for the
            // gradients still counts as excluded.
            const bool excluded = depth[p] == 0 || validity[p] != 0;
            flags[p] = TooN::makeVector<unsigned char>(edges[p], excluded ? 1 : 0);
        }

    CVD::Image<unsigned short> filledIntensity(size);
    CVD::Image<unsigned char> intensityValidity(size, 0);
    CVD::fillDepthHoles3x3(intensity, 65535, 9999999, filledIntensity);
    CVD::SubImage<unsigned char> intensityValidityView = intensityValidity;
    CVD::computeDepthGradients(filledIntensity, intensityGradients, 65535, intensityValidityView, CVD::ImageRef(0, 0),
                               1, nullptr);

    // Runs on larger levels only: 80 x 60 = 4800 pixels pass, 40 x 30 = 1200 do not. It takes both
    // gradient images, so it must follow the two gradient steps.
    if (pixels > 4000) {
        CVD::Image<unsigned char> scratch(size, 0);
        CVD::SubImage<unsigned char> scratchView = scratch;
        CVD::repairOcclusionGradients(depth, inverse, 1, 1, scratchView, flags, intensityGradients, depthGradients);
    }
    if (size.x > 4 && size.y > 4)
        CVD::orInnerFlagsIntoBorder(flags, flags);
}

void buildDerived(RelocPyramidSet& set, CVD::ImageRef cameraSize, ThreadPool* pool)
{
    set.intensityGradients.allocate(cameraSize, set.intensity.firstLevel());
    set.depthGradients.allocate(cameraSize, set.depth.firstLevel());
    set.flags.allocate(cameraSize, set.depth.firstLevel());
    for (int l = set.flags.firstLevel(); l <= set.flags.lastLevel(); ++l) {
        CVD::SubImage<FlagPixel>& f = set.flags.getImageAtLevel(l);
        for (int y = 0; y < f.size().y; ++y)
            for (int x = 0; x < f.size().x; ++x)
                f[CVD::ImageRef(x, y)] = TooN::makeVector<unsigned char>(0, 0);
    }
    // Ascending order is required: only the first level finds its edges in the depth image, and
    // each later one reduces the flags of the level before it.
    for (int l = set.intensity.firstLevel(); l <= set.intensity.lastLevel(); ++l)
        if (set.intensityGradients.hasLevel(l) && set.depth.hasLevel(l))
            buildDerivedLevel(set, l, l == set.intensity.firstLevel(), pool);
}

} // namespace

CVD::SubImage<unsigned char> trackingWeightView(const SensorProperties* sensor, CVD::ImageRef cameraSize, int level)
{
    const CVD::Image<unsigned char>* weight =
        sensor != nullptr ? sensor->getTrackingWeightImage(cameraSize, level) : nullptr;
    if (weight == nullptr)
        return {};
    // The view points into the image the sensor returned and must not outlive it. The const_cast
    // serves the view's writable pointer; callers must treat the pixels as read-only.
    return CVD::SubImage<unsigned char>(const_cast<unsigned char*>(weight->data()), weight->size(), weight->stride());
}

// The first request for a set builds the derived data of the whole set, not just of level l. That
// call writes to the frame, so two threads must not make it on the same set at once.
MovingLevel& RelocFrame::movingLevel(MovingLevel& out, int l, bool useFiltered, BufferAllocator* /*allocator*/,
                                     ThreadPool* pool)
{
    RelocPyramidSet& set = useFiltered ? pyramidsFiltered : pyramidsRaw;
    if (!set.hasLevel(l) || !cameraHelper)
        GS_RAISE_INTERNAL_ERROR("Stored frame lacks the alignment level", kMovingLevelMissingLine);
    if (!set.hasDerived())
        buildDerived(set, cameraHelper->camera->size, pool);
    out = MovingLevel();
    // Plain pointers are taken from the shared ones, so out does not keep the camera helper or the
    // sensor alive; the frame must still hold them while out is in use.
    out.cameraHelper = cameraHelper.get();
    out.stats = stats;
    out.weightingDepth = weightingDepth;
    out.sensorProperties = sensorProperties.get();
    out.invalidDepthValue = 65535;
    out.depth = set.depth.getImageAtLevel(l);
    out.depthGradient = set.depthGradients.getImageAtLevel(l);
    out.masks = set.flags.getImageAtLevel(l);
    out.keyIntensity = set.intensity.getImageAtLevel(l);
    out.intensityGradient = set.intensityGradients.getImageAtLevel(l);
    out.weight = trackingWeightView(sensorProperties.get(), cameraHelper->camera->size, l);
    return out;
}

void RelocFrame::extractKeypoints(BufferAllocator* allocator, int threads, ThreadPool* pool)
{
    // A first level of 2 gives levels 2 to min(5, 4) = 4. A first level above 4 gives an empty
    // range and no keypoints.
    const int first = pyramidsRaw.intensity.firstLevel();
    detectKeypoints(3, first, std::min(first + 3, 4), keypoints, allocator, threads, pool);
}

// Type 3 runs the dense preset on raw intensity and asks for points; type 1 runs the sparse preset
// on detectionPyramid and asks for rays. Keypoints are appended level by level, finest first.
void RelocFrame::detectKeypoints(int type, int first, int last, std::vector<CVD::Keypt>& out,
                                 BufferAllocator* allocator, int /*threads*/, ThreadPool* pool)
{
    if (!pyramidsRaw.hasImages() || !pyramidsFiltered.hasImages() || (type != 1 && type != 3) || !cameraHelper ||
        (type == 1 && !pyramidHolds(detectionPyramid, first)))
        GS_RAISE_INTERNAL_ERROR("Stored frame cannot give keypoints", kDetectInputLine);
    // Cleared after the check, so refused input leaves the caller's earlier keypoints in place.
    out.clear();
    std::vector<CVD::ImageRef> positions;
    positions.reserve(300);
    for (int a = first; a <= last; ++a) {
        if (!pyramidsRaw.hasLevel(a) || !pyramidsFiltered.hasLevel(a))
            GS_RAISE_INTERNAL_ERROR("Stored frame lacks a keypoint level", kDetectLevelLine);
        const CVD::SubImage<unsigned short>& source =
            type == 3 ? pyramidsRaw.intensity.getImageAtLevel(a) : detectionPyramid.getImageAtLevel(a);
        const CVD::BasicImage<unsigned short> sourceView(const_cast<unsigned short*>(source.data()), source.size());
        positions.clear();
        if (type == 3)
            detectRelocKeypointsDense(sourceView, positions, allocator, false, pool);
        else
            detectRelocKeypointsSparse(sourceView, positions, allocator, false, pool);
        if (positions.empty())
            continue;
        // Depth comes from the filled set even for keypoints found on raw intensity, so a position
        // over a depth hole can still get a depth.
        const CVD::SubImage<unsigned short>& depth = pyramidsFiltered.depth.getImageAtLevel(a);
        CVD::Image<TooN::Vector<2, float>> map(depth.size());
        CVD::SubImage<TooN::Vector<2, float>> mapView = map;
        cameraHelper->fillLevelNormalisedCoordinates(a, mapView);
        // createKeypoints may build fewer keypoints than there are positions, so room is made for
        // all and the count it reports limits what is appended.
        std::vector<CVD::Keypt> built(positions.size());
        int count = 0;
        CVD::createKeypoints(positions, pyramidsRaw.intensity.getImageAtLevel(a), &depth, &mapView, 65535,
                             type == 3 ? CVD::keypoint_kind::kPoint : CVD::keypoint_kind::kRay, 8, a, &count,
                             built.data());
        out.insert(out.end(), built.begin(), built.begin() + count);
    }
}
