// What a key frame knows of the scan's targets: post-capture AprilTags,
// scanning tags projected into it, chess corners, and the flat list of
// target observations built from them.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/FormatConversions.h"
#include "imaging/kernels/ChessCorners.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/TagGeometry.h"
#include "scene/tags/TagDetection.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"

namespace {

// The target-observation view of the shared record's fields.
int& indexField(TargetObservation& o) { return o.targetId; }
// Also tells which target an AprilTag belongs to, since tagObservation stores the target index
// here.
int& targetIndexField(TargetObservation& o) { return o.cornerIndex; }
// Non-zero means bad. The nearest-observation search and the chess corner clean-up test the same
// field directly as mark.
int& isBadField(TargetObservation& o) { return o.mark; }
int& targetKindField(TargetObservation& o) { return o.last; }

constexpr int kKindChessCorner = 1;
constexpr int kKindAprilTag = 2;
const CVD::Rgb<unsigned char> kKeyColour{245, 59, 229};

// x and y are image pixels, point is the 3D position in the frame's camera space. The target index
// goes into two fields, so the observation starts out matched; resetTargetMatches later clears
// matchIndex but not the other.
TargetObservation tagObservation(float x, float y, const TooN::Vector<3, float>& point, int targetIndex, bool bad)
{
    TargetObservation o(x, y, -1.0f, point[0], point[1], point[2], kKindAprilTag);
    targetIndexField(o) = targetIndex;
    o.matchIndex = targetIndex;
    isBadField(o) = bad ? 1 : 0;
    return o;
}

} // namespace

// Replaces all earlier 2D detections, projected ones included, so addProjectedScanningAprilTags
// has to run after this. Without a colour image the map is left empty.
void Quince::detectAprilTags()
{
    mAprilTags2D.clear();
    if (mColor.size().x <= 0 || mColor.size().y <= 0)
        return;
    CVD::Image<unsigned char> grey(mColor.size());
    CVD::convertRgbToGrey(mColor, grey, 1, nullptr);
    std::vector<TagObservation> found;
    detectTagsInImage(grey, found);
    for (const TagObservation& observation : found) {
        // One entry per tag id: if the same id is found twice in the image, the later observation
        // overwrites the earlier one.
        AprilTag2DDetection& entry = mAprilTags2D[observation.tagId];
        entry.tagID = observation.tagId;
        entry.good = true;
        entry.corners = observation.corners;
        entry.center = observation.centre;
        entry.imageSize = mColor.size();
        // No target is assigned yet. collectAprilTagObservations and selectCentralAprilTag skip
        // the entry until this becomes 0 or more.
        entry.targetIndex = -1;
        entry.isActive = false;
    }
}

namespace {

// Projects a camera-space point to level 1, half the camera resolution, and tests it there. For a
// width of 640 the limit is 320 - 1.0001 = 318.9999, so the pixel to the right of the truncated
// position, at most 319, still exists. A NaN coordinate fails the comparisons and counts as
// outside.
bool projectInside(const BasicCamera& camera, const TooN::Vector<3, float>& p, float& u, float& v)
{
    const CVD::ImageRef size = camera.size;
    camera.projectXYAtLevel(p[0] / p[2], p[1] / p[2], 1, u, v);
    return u >= 0.0f && u <= static_cast<float>(size.x >> 1) - 1.0001f && v >= 0.0f &&
           v <= static_cast<float>(size.y >> 1) - 1.0001f;
}

TooN::Vector<3, float> toVector(const ScanningAprilTag::Point& p) { return TooN::makeVector(p[0], p[1], p[2]); }

} // namespace

// Fills gaps only: a tag that was really detected in the image keeps its detection, and a scanning
// tag is added only if it is valid and all four corners and the centre fall inside the image.
void Quince::addProjectedScanningAprilTags()
{
    if (!mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 97);
    for (const auto& [id, tag] : mScanningAprilTags) {
        if (!tag.valid || mAprilTags2D.count(id) != 0)
            continue;
        std::array<TooN::Vector<3, float>, 5> projected;
        bool inside = true;
        // Stops at the first point outside. The rest of the array is then unset, which is harmless
        // because the tag is skipped as a whole.
        for (int k = 0; k < 5 && inside; ++k) {
            float u = 0, v = 0;
            inside = projectInside(*mSourceCamera, toVector(k < 4 ? tag.corners[k] : tag.center), u, v);
            projected[k] = TooN::makeVector(u, v, 0.0f);
        }
        if (!inside)
            continue;
        AprilTag2DDetection entry;
        entry.tagID = id;
        std::copy_n(projected.begin(), 4, entry.corners.begin());
        entry.center = projected[4];
        // The projection was made at level 1, so the size stored with it must be the halved one;
        // later steps rescale and normalise the positions by it.
        entry.imageSize = CVD::ImageRef(mSourceCamera->size.x >> 1, mSourceCamera->size.y >> 1);
        entry.good = true;
        mAprilTags2D[id] = entry;
    }
}

// Rebuilds mTargetObservations from two sources in order of preference: valid scanning tags,
// placed by their stored 3D centre, then 2D detections, whose 3D centre comes from a pose record
// or a plane fit on the depth. activeOnly restricts the second source only.
void Quince::collectAprilTagObservations(bool activeOnly, bool includeScanningTags, const BasicCameraHelper& helper,
                                         BufferAllocator& allocator)
{
    mTargetObservations.clear();
    mTargetObservations.reserve(mAprilTags2D.size());
    // Ids already emitted. It keeps a tag known from both sources from being listed twice, with
    // the scanning tag winning.
    std::set<int> observed;
    if (includeScanningTags && mSourceCamera) {
        for (const auto& [id, tag] : mScanningAprilTags) {
            if (!tag.valid || observed.count(id) != 0)
                continue;
            const TooN::Vector<3, float> c = effectiveCentre(tag);
            float u = 0, v = 0;
            if (!projectInside(*mSourceCamera, c, u, v))
                continue;
            mTargetObservations.push_back(tagObservation(u, v, c, tag.targetIndex, false));
            observed.insert(id);
        }
    }
    // Returning here keeps the scanning tag observations collected above; only the detections need
    // the depth image.
    if (mAprilTags2D.empty() || mDepth.size().x <= 0)
        return;
    // Where each detected tag lies: its pose record from a fresh detection
    // where there is one, otherwise placed on the depth here.
    std::map<int, TooN::Vector<3, float>> centres;
    // Records copied from scanning tags carry detected = false and are passed over, so their tags
    // are placed on the depth below.
    for (const auto& [id, record] : mAprilTagPoseRecords)
        if (record.detected)
            centres[id] = record.centre;
    std::vector<TagObservation> list;
    for (const auto& [id, detection] : mAprilTags2D) {
        if (centres.count(id) != 0)
            continue;
        TagObservation o;
        o.tagId = id;
        o.corners = detection.corners;
        o.centre = detection.center;
        o.imageSize = detection.imageSize;
        o.keyFrame = this;
        o.camera = mSourceCamera;
        list.push_back(o);
    }
    // The unprojection map and the plane fit are only set up when at least one tag still lacks a
    // centre.
    if (!list.empty()) {
        LevelUnprojectionMap map(helper, 1, &allocator);
        std::vector<LocalisedTag> placed;
        localiseTagsByPlaneFit(mDepth, map.view, list, 0.59f, true, placed);
        // points holds the four corners at 0 to 3 and the centre at 4. A tag that could not be
        // localised gets no centre and drops out in the loop below.
        for (const LocalisedTag& tag : placed)
            if (tag.localised)
                centres[tag.id] = tag.points[4];
    }

    const CVD::ImageRef depthSize = mDepth.size();
    for (const auto& [id, detection] : mAprilTags2D) {
        if (observed.count(id) != 0 || detection.targetIndex < 0 || (activeOnly && !detection.isActive))
            continue;
        const auto found = centres.find(id);
        if (found == centres.end())
            continue;
        const TooN::Vector<3, float> centre = found->second;
        // The product is a dot product, so this rejects centres closer than 0.1 to the camera
        // origin, the zero vector among them.
        if (centre * centre < 0.01f)
            continue;
        float u = detection.center[0];
        float v = detection.center[1];
        // Observations are given in depth-image pixels. A centre detected in a 640 x 480 image is
        // scaled by 0.5 on both axes for a 320 x 240 depth.
        if (detection.imageSize != depthSize && detection.imageSize.x > 0 && detection.imageSize.y > 0) {
            scalePixelCoordinates(u, v, static_cast<float>(depthSize.x) / detection.imageSize.x,
                                  static_cast<float>(depthSize.y) / detection.imageSize.y, u, v);
        }
        mTargetObservations.push_back(tagObservation(u, v, centre, detection.targetIndex, !detection.good));
        observed.insert(id);
    }
}

namespace {

// Expects the four corners first and the centre at index 4, the same order the plane fit delivers.
AprilTagPoseRecord poseRecordOf(int id, const std::array<TooN::Vector<3, float>, 5>& points, bool detected)
{
    AprilTagPoseRecord record;
    record.tagId = id;
    std::copy_n(points.begin(), 4, record.corners.begin());
    record.centre = points[4];
    record.detected = detected;
    return record;
}

} // namespace

// Two modes: without detect, the stored scanning tags are copied over; with detect, tags are
// searched again in the colour image and placed on the depth. The old records are cleared in both,
// so a frame lacking camera, colour or depth ends up with none in the second mode.
void Quince::buildAprilTagPoseRecords(const CameraHelperCache& cameras, bool detect)
{
    clearAprilTagPoseRecords();
    if (!detect) {
        for (const auto& [id, tag] : mScanningAprilTags) {
            if (!tag.valid)
                continue;
            std::array<TooN::Vector<3, float>, 5> points;
            for (std::size_t k = 0; k < 4; ++k)
                points[k] = toVector(tag.corners[k]);
            points[4] = effectiveCentre(tag);
            // The false flag matters: collectAprilTagObservations takes centres only from records
            // that were detected.
            mAprilTagPoseRecords[id] = poseRecordOf(id, points, false);
        }
        return;
    }
    if (!mCamera || mColor.size().x <= 0 || mColor.size().y <= 0 || mDepth.size().x <= 0)
        return;
    // Found afresh in the colour image and placed on the depth as the
    // post-capture detections are, without touching those.
    CVD::Image<unsigned char> grey(mColor.size());
    CVD::convertRgbToGrey(mColor, grey, 1, nullptr);
    std::vector<TagObservation> found;
    detectTagsInImage(grey, found);
    for (TagObservation& o : found) {
        o.imageSize = mColor.size();
        o.keyFrame = this;
        o.camera = mSourceCamera;
    }
    BufferAllocator& allocator = *GSGlobals::instance().defaultBufferAllocator();
    const std::shared_ptr<BasicCameraHelper> helper = cameras.getHelperFor(*mCamera);
    LevelUnprojectionMap map(*helper, 1, &allocator);
    std::vector<LocalisedTag> placed;
    localiseTagsByPlaneFit(mDepth, map.view, found, 0.59f, true, placed);
    // The same limit of 0.1 from the camera origin as in collectAprilTagObservations, tested here
    // so that such a centre is never recorded.
    for (const LocalisedTag& tag : placed)
        if (tag.localised && tag.points[4] * tag.points[4] >= 0.01f)
            mAprilTagPoseRecords[tag.id] = poseRecordOf(tag.id, tag.points, true);
}

// Leaves at most one detection active, the one nearest the image centre among those with a target.
// If none qualifies, all stay inactive and an activeOnly collection gets no detections.
void Quince::selectCentralAprilTag()
{
    for (auto& [id, detection] : mAprilTags2D)
        detection.isActive = false;
    AprilTag2DDetection* best = nullptr;
    // Squared distance from the centre to a corner of the normalised image, 0.25 + 0.25. The test
    // is strict, so a tag at that distance or further is never chosen.
    float bound = 0.5f;
    for (auto& [id, detection] : mAprilTags2D) {
        if (detection.targetIndex < 0 || detection.imageSize.x <= 0 || detection.imageSize.y <= 0)
            continue;
        // Dividing by the image size makes detections from images of different resolution
        // comparable. The half pixel addresses pixel centres: in a width of 320, position 159.5
        // gives exactly 0.5.
        const float cx = (detection.center[0] + 0.5f) / static_cast<float>(detection.imageSize.x);
        const float cy = (detection.center[1] + 0.5f) / static_cast<float>(detection.imageSize.y);
        const float d = (cx - 0.5f) * (cx - 0.5f) + (cy - 0.5f) * (cy - 0.5f);
        // Strict comparison: of two equally central tags the one visited first stays. The pointer
        // remains valid because nothing is inserted into the map meanwhile.
        if (d < bound) {
            bound = d;
            best = &detection;
        }
    }
    if (best != nullptr)
        best->isActive = true;
}

// Copies the tag out and does not look at its valid flag, which is left to the caller. On false,
// out is untouched.
bool Quince::findScanningAprilTag(int tagId, ScanningAprilTag& out) const
{
    const auto found = mScanningAprilTags.find(tagId);
    if (found == mScanningAprilTags.end())
        return false;
    out = found->second;
    return true;
}

// Brings the scene point into camera space and looks for the closest observation by squared 3D
// distance. On false, neither output has been written.
bool Quince::findNearestTargetObservation(const TooN::Vector<3, float>& scenePoint, TargetObservation& out,
                                          float& squaredDistance, bool useReferencePose, float maxDepth) const
{
    if (mTargetObservations.empty())
        return false;
    const TooN::SIM3<double>& pose = useReferencePose ? mOptimization.referencePose : mPose;
    const TooN::Vector<3, double> p = TooN::makeVector<double>(scenePoint[0], scenePoint[1], scenePoint[2]);
    // Scale, rotation and translation are applied in double precision; only the result is narrowed
    // to float for comparison with the stored points.
    const TooN::Vector<3, double> qd = pose.get_scale() * (pose.get_rotation() * p) + pose.get_translation();
    const TooN::Vector<3, float> q = TooN::makeVector<float>(qd[0], qd[1], qd[2]);
    float bound = 1e9f;
    int nearest = -1;
    for (std::size_t i = 0; i < mTargetObservations.size(); ++i) {
        const TargetObservation& o = mTargetObservations[i];
        // Observations deeper than maxDepth do not compete at all, so a nearer-in-depth one can
        // win although it lies further from the point.
        if (o.Z > maxDepth)
            continue;
        const TooN::Vector<3, float> diff = TooN::makeVector(o.X, o.Y, o.Z) - q;
        const float d = diff * diff;
        if (d < bound) {
            bound = d;
            nearest = static_cast<int>(i);
        }
    }
    // A bad observation takes part in the search. If it turns out to be the nearest, the search
    // fails instead of falling back to the second nearest.
    if (nearest < 0 || mTargetObservations[nearest].mark != 0)
        return false;
    squaredDistance = bound;
    out = mTargetObservations[nearest];
    // Written into the copy only: the caller learns the position in mTargetObservations, which
    // holds until that list is next rebuilt.
    indexField(out) = nearest;
    return true;
}

// Returns the position in mChessCorners, or -1 with out untouched. Distances are measured in the
// image, in the pixels the corners are stored in.
int Quince::findNearestChessCorner(float x, float y, float radius, TargetObservation& out) const
{
    // A radius of 0 or less means practically unlimited. Otherwise the squared radius is an
    // exclusive bound: with radius 5, a corner at offset (3, 4) gives 25 < 25 and is not found.
    float bound = radius > 0.0f ? radius * radius : 1e9f;
    int nearest = -1;
    for (std::size_t i = 0; i < mChessCorners.size(); ++i) {
        const float dx = mChessCorners[i].x - x;
        const float dy = mChessCorners[i].y - y;
        const float d = dx * dx + dy * dy;
        if (d < bound) {
            bound = d;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest >= 0) {
        out = mChessCorners[nearest];
        indexField(out) = nearest;
    }
    return nearest;
}

// Forgets the results of matching but keeps positions, kinds and bad marks. It also clears the
// matchIndex that tagObservation had preset.
void Quince::resetTargetMatches()
{
    for (TargetObservation& o : mTargetObservations) {
        o.reserved = 0;
        o.bestDistance = 1e8f;
        o.matchIndex = -1;
    }
}

// Appends to the list of this tag id, creating it on first use; with clear, the new observation
// becomes its only entry. The returned reference is the stored list itself, so changes through it
// persist.
std::vector<TagObservation>& Quince::addTagObservation(const TagObservation& observation, bool clear)
{
    std::vector<TagObservation>& list = mTagObservations[observation.tagId];
    if (clear)
        list.clear();
    list.push_back(observation);
    return list;
}

namespace {

// 2x bilinear enlargement of a grey image; 0xFFFF where a sample touches an
// invalid pixel or would fall outside the source.
void enlargeBilinear(const CVD::Image<unsigned short>& source, CVD::Image<unsigned short>& destination)
{
    const CVD::ImageRef s = source.size();
    const CVD::ImageRef d = destination.size();
    for (int y = 0; y < d.y; ++y) {
        for (int x = 0; x < d.x; ++x) {
            // Maps pixel centres onto pixel centres. From 320 to 640 columns, x = 1 gives 1.5 *
            // 0.5 - 0.5 = 0.25, a quarter of the way from source column 0 to column 1.
            const float sx = (x + 0.5f) * static_cast<float>(s.x) / d.x - 0.5f;
            const float sy = (y + 0.5f) * static_cast<float>(s.y) / d.y - 0.5f;
            // floor, not a plain cast: x = 0 maps to -0.25, which a cast would turn into column 0
            // and so hide that the sample lies outside.
            const int x0 = static_cast<int>(std::floor(sx));
            const int y0 = static_cast<int>(std::floor(sy));
            unsigned short& out = destination[CVD::ImageRef(x, y)];
            // In a doubling from 320 to 640, this invalidates the outermost pixel on each side: x
            // = 0 needs column -1 and x = 639 needs column 320.
            if (x0 < 0 || y0 < 0 || x0 + 1 >= s.x || y0 + 1 >= s.y) {
                out = 0xFFFF;
                continue;
            }
            const unsigned short a = source[CVD::ImageRef(x0, y0)], b = source[CVD::ImageRef(x0 + 1, y0)],
                                 c = source[CVD::ImageRef(x0, y0 + 1)], e = source[CVD::ImageRef(x0 + 1, y0 + 1)];
            // 0xFFFF is a marker, not a brightness. Blending it in would produce a false bright
            // edge that could pass for a corner.
            if (a == 0xFFFF || b == 0xFFFF || c == 0xFFFF || e == 0xFFFF) {
                out = 0xFFFF;
                continue;
            }
            const float fx = sx - x0, fy = sy - y0;
            out = static_cast<unsigned short>(
                std::lround((1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * e)));
        }
    }
}

} // namespace

// Searches at two scales and merges the results. The fine pass has priority; the coarse pass only
// adds corners where the fine one found nothing. All positions end up in colour-image pixels,
// whichever image they were found in.
void Quince::detectChessCorners()
{
    mChessCorners.clear();
    if (!mSourceCamera || mColor.size().x <= 0 || mColor.size().y <= 0)
        return;
    const CVD::ImageRef colourSize = mColor.size();
    const long n = static_cast<long>(colourSize.x) * colourSize.y;
    // 320 x 240 has 76800 pixels and is small, so it is enlarged for the fine pass. 640 x 480 has
    // 307200 and serves as the fine image itself, with a half-size copy as the coarse one.
    const bool small = n < 300000;
    const CVD::ImageRef fineSize = small ? CVD::ImageRef(2 * colourSize.x, 2 * colourSize.y) : colourSize;
    // For a small image this is exactly the colour size again, which is why the grey image can
    // take the place of coarse below.
    const CVD::ImageRef coarseSize(static_cast<int>(fineSize.x * 0.5), static_cast<int>(fineSize.y * 0.5));

    CVD::Image<unsigned short> fine(fineSize, 0xFFFF);
    CVD::Image<unsigned short> coarse(coarseSize, 0xFFFF);
    CVD::Image<unsigned short> grey(colourSize);
    CVD::convertRgbToU16WithKey(mColor, kKeyColour, 0xFFFF, grey, 1, nullptr);
    if (small) {
        coarse = grey;
        enlargeBilinear(coarse, fine);
    } else {
        fine = grey;
        CVD::halfSampleDepthParallel(fine, 0xFFFF, 999999, coarse, 0, 1, nullptr);
    }

    CVD::Image<int> response(fineSize, 0);
    CVD::computeChessResponse(fine, 0xFFFF, response);
    std::vector<CVD::ImageRef> scratchPoints;
    std::vector<int> scratchValues;
    CVD::detectChessCorners(fine, mDepth, *mSourceCamera, 0xFFFF, true, response, scratchPoints, scratchValues,
                            mChessCorners);
    // Here the fine image is twice the colour image, so its positions go down one level. This has
    // to happen before the mask is filled, which reads them as colour-image pixels.
    if (small)
        for (TargetObservation& c : mChessCorners)
            levelPixelCoordinates(c.x, c.y, 1, c.x, c.y);

    // Cells of the half-resolution mask that the fine pass already covers.
    const CVD::ImageRef maskSize(colourSize.x >> 1, colourSize.y >> 1);
    CVD::Image<unsigned char> mask(maskSize, 0);
    const auto inMask = [&](int x, int y) { return x >= 0 && y >= 0 && x < maskSize.x && y < maskSize.y; };
    for (const TargetObservation& c : mChessCorners) {
        float mx = 0, my = 0;
        levelPixelCoordinates(c.x, c.y, 1, mx, my);
        const int ix = static_cast<int>(mx);
        const int iy = static_cast<int>(my);
        // Truncation gives the cell up and left of the position, so the four cells around it are
        // marked. A coarse corner that rounds to any of them is treated as the same corner.
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
            if (inMask(ix + dx, iy + dy))
                mask[CVD::ImageRef(ix + dx, iy + dy)] = 1;
    }

    // Reuses the top left part of the fine response buffer, with its row stride, instead of
    // allocating another. The fine detection must be finished by now, as its responses are
    // overwritten.
    CVD::SubImage<int> coarseResponse(response.data(), coarseSize, response.stride());
    CVD::computeChessResponse(coarse, 0xFFFF, coarseResponse);
    std::vector<TargetObservation> coarseCorners;
    coarseCorners.reserve(mChessCorners.size());
    scratchPoints.clear();
    scratchValues.clear();
    CVD::detectChessCorners(coarse, mDepth, *mSourceCamera, 0xFFFF, true, coarseResponse, scratchPoints,
                            scratchValues, coarseCorners);
    // Taken by value because the large-image branch rewrites the position before the corner is
    // stored.
    for (TargetObservation c : coarseCorners) {
        int cellX = 0;
        int cellY = 0;
        if (small) {
            // The coarse image has the colour image's resolution.
            float mx = 0, my = 0;
            levelPixelCoordinates(c.x, c.y, 1, mx, my);
            cellX = static_cast<int>(std::lround(mx));
            cellY = static_cast<int>(std::lround(my));
        } else {
            // The coarse image has the mask's resolution: its cell is the
            // coarse position itself, and the stored position goes back to
            // colour-image pixels like the fine-pass ones.
            cellX = static_cast<int>(std::lround(c.x));
            cellY = static_cast<int>(std::lround(c.y));
            levelPixelCoordinates(c.x, c.y, -1, c.x, c.y);
        }
        // Corners whose cell falls outside the mask are dropped too. Accepted coarse corners do
        // not mark the mask, so they do not suppress one another.
        if (inMask(cellX, cellY) && mask[CVD::ImageRef(cellX, cellY)] == 0)
            mChessCorners.push_back(c);
    }
    // Done once at the end so that corners from both passes carry the kind.
    for (TargetObservation& c : mChessCorners)
        targetKindField(c) = kKindChessCorner;
}

// Rechecks the corners already in mChessCorners against the current depth, so it belongs after
// detectChessCorners. Without a source camera or depth the list stays as it is.
void Quince::filterChessCorners()
{
    if (!mSourceCamera || mDepth.size().x <= 0 || mDepth.size().y <= 0)
        return;
    CVD::revalidateChessCornerDepths(mChessCorners, mDepth, *mSourceCamera);
}

// Drops chess corners lying on a scanning tag, whose black and white pattern has corners of its
// own. Tags are used whether or not they are flagged valid, provided their corners can be
// projected.
void Quince::removeChessCornersInsideAprilTags()
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 352);
    for (const auto& [id, tag] : mScanningAprilTags) {
        bool usable = true;
        // Each corner is divided by its depth below, so a tag with even one corner at practically
        // zero depth is skipped.
        for (const auto& corner : tag.corners)
            usable = usable && std::abs(corner[2]) >= 1.192093e-6f;
        if (!usable)
            continue;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int k = 0; k < 4; ++k) {
            float u = 0, v = 0;
            // Level 1 is half the resolution of mCamera. The comparison below therefore relies on
            // chess corners being stored in pixels of that size.
            mCamera->projectXYAtLevel(tag.corners[k][0] / tag.corners[k][2], tag.corners[k][1] / tag.corners[k][2], 1, u,
                                      v);
            // The first corner initialises the box, so the zeros above never take part. The box is
            // axis-aligned: for a tag turned by 45 degrees it covers twice the tag's area, and
            // corners just beside the tag go as well.
            minX = k == 0 ? u : std::min(minX, u);
            maxX = k == 0 ? u : std::max(maxX, u);
            minY = k == 0 ? v : std::min(minY, v);
            maxY = k == 0 ? v : std::max(maxY, v);
        }
        for (TargetObservation& c : mChessCorners) {
            if (c.x >= minX && c.x <= maxX && c.y >= minY && c.y <= maxY) {
                isBadField(c) = 1;
                c.score = -1.0f;
            }
        }
    }
    // Erased in one go after all tags have been tested. Corners that were already marked bad for
    // another reason disappear here too.
    std::erase_if(mChessCorners, [](const TargetObservation& c) { return c.mark != 0; });
}

// Fills mRefinedAprilTags and leaves mScanningAprilTags unchanged. With redetect, tags are
// searched again in the colour image; otherwise valid ones are copied as they are and only invalid
// ones are reprojected and fitted to the depth anew.
void Quince::refineScanningAprilTags(const BasicCameraHelper& helper, bool redetect, BufferAllocator& allocator)
{
    mRefinedAprilTags.clear();
    if (!mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 420);
    const CVD::ImageRef half(mSourceCamera->size.x >> 1, mSourceCamera->size.y >> 1);
    std::vector<TagObservation> list;
    if (redetect) {
        CVD::Image<unsigned char> grey(mColor.size());
        CVD::convertRgbToLuminance(mColor, grey, 1, nullptr);
        detectTagsInImage(grey, list);
        for (TagObservation& o : list) {
            o.camera = mSourceCamera;
            o.imageSize = half;
            o.keyFrame = this;
        }
    } else {
        for (const auto& [id, tag] : mScanningAprilTags) {
            // A valid tag never enters the list, so the fitting loop below cannot overwrite its
            // copy.
            if (tag.valid) {
                mRefinedAprilTags[id] = tag;
                continue;
            }
            TagObservation o;
            o.tagId = id;
            o.keyFrame = this;
            o.camera = mSourceCamera;
            o.imageSize = half;
            std::array<TooN::Vector<2, float>, 4> normalised;
            for (int k = 0; k < 4; ++k) {
                const auto& c = tag.corners[k];
                // Division by depth puts the corner on the plane at depth 1, where straight lines
                // stay straight, so crossing the diagonals gives the true projected centre.
                normalised[k] = TooN::makeVector(c[0] / c[2], c[1] / c[2]);
                float u = 0, v = 0;
                mSourceCamera->projectXYAtLevel(normalised[k][0], normalised[k][1], 1, u, v);
                o.corners[k] = TooN::makeVector(u, v, 0.0f);
            }
            // Centre: where the diagonals 0-2 and 1-3 cross.
            const TooN::Vector<2, float> d1 = normalised[2] - normalised[0];
            const TooN::Vector<2, float> d2 = normalised[3] - normalised[1];
            const float denominator = d1[0] * d2[1] - d1[1] * d2[0];
            const TooN::Vector<2, float> w = normalised[1] - normalised[0];
            // Cross products solve for the position along the first diagonal. For corners (0,0),
            // (2,0), (2,2), (0,2): d1 = (2,2), d2 = (-2,2), the denominator is 8, w = (2,0), t = 4
            // / 8 = 0.5, and the centre is (1,1).
            const float t = (w[0] * d2[1] - w[1] * d2[0]) / denominator;
            TooN::Vector<2, float> centre = normalised[0] + t * d1;
            // Parallel diagonals make the denominator zero, and a corner at zero depth spoils the
            // divisions; both surface here as infinity or NaN. The stored centre then steps in,
            // and a tag without one raises an error.
            if (!std::isfinite(centre[0]) || !std::isfinite(centre[1])) {
                const TooN::Vector<3, float> stored = toVector(tag.center);
                if (std::sqrt(stored * stored) < 1e-5f)
                    GS_RAISE_INTERNAL_ERROR("AprilTag without a usable centre", 460);
                centre = TooN::makeVector(stored[0] / stored[2], stored[1] / stored[2]);
            }
            float u = 0, v = 0;
            mSourceCamera->projectXYAtLevel(centre[0], centre[1], 1, u, v);
            o.centre = TooN::makeVector(u, v, 0.0f);
            list.push_back(o);
        }
    }
    // Valid tags copied above remain in the result. Invalid ones get an entry only through the
    // fit, so without depth they are missing from it.
    if (list.empty() || mDepth.size().x <= 0)
        return;
    LevelUnprojectionMap map(helper, 1, &allocator);
    std::vector<LocalisedTag> placed;
    localiseTagsByPlaneFit(mDepth, map.view, list, 0.59f, true, placed);
    for (const LocalisedTag& estimate : placed) {
        // Looked up, never created: a missing scanning tag has no old points.
        const auto old = mScanningAprilTags.find(estimate.id);
        // Entries start out valid, and a single rejected point is enough to withdraw that for the
        // whole tag. Its other points still receive their fresh values.
        ScanningAprilTag& refined = mRefinedAprilTags[estimate.id];
        refined.tagID = estimate.id;
        refined.valid = true;
        for (int k = 0; k < 5; ++k) {
            ScanningAprilTag::Point& out = k < 4 ? refined.corners[k] : refined.center;
            const TooN::Vector<3, float> fresh = estimate.points[k];
            TooN::Vector<3, float> previous = TooN::Zeros;
            bool hasPrevious = false;
            if (old != mScanningAprilTags.end()) {
                previous = toVector(k < 4 ? old->second.corners[k] : old->second.center);
                // A stored point at the origin counts as never set, so the distance limit below is
                // not applied to it.
                hasPrevious = std::sqrt(previous * previous) > 1e-5f;
            }
            // Without an old point, previous is still zero, so the output becomes the origin
            // together with valid = false.
            const auto keepOld = [&] {
                refined.valid = false;
                out = {previous[0], previous[1], previous[2]};
            };
            // A fresh point at the origin means the fit gave nothing usable. Otherwise a point is
            // refused if it moved more than 50 units from its old place, but only when refining; a
            // redetected tag may lie anywhere.
            if (std::sqrt(fresh * fresh) < 1e-5f) {
                keepOld();
            } else if (hasPrevious && !redetect && std::sqrt((fresh - previous) * (fresh - previous)) > 50.0f) {
                keepOld();
            } else {
                out = {fresh[0], fresh[1], fresh[2]};
            }
        }
    }
}
