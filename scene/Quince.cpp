/*
 * Holds one scanned key frame: its pose, optimisation state, image pyramids, found corners, tags
 * and planes. Each pyramid level can exist as separate images and as two packed images; the build
 * methods go from separate to packed, the unpack methods go back, and the release methods drop one
 * form or the other to save memory. Packing must therefore come before the separate images are
 * released, and before the key frame is offered as an alignment reference or target. Other methods
 * map scene points into the camera and read the level 1 depth image there. Bad levels, indices and
 * missing inputs mostly raise an internal error, while points that cannot be seen just give false.
 */
#include "scene/Quince.h"

#include <algorithm>
#include <cmath>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "core/InternalError.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/WarpValidity.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorProperties.h"

namespace {

CVD::ImageRef sizeOrZero(const CVD::ImageRef& size) { return size; }

// The pointer is tested as well as the size, so an image with dimensions but no storage counts as
// absent. The build, unpack and view methods rely on this test to decide whether a level takes
// part.
template <typename T>
bool hasPixels(const CVD::Image<T>& image)
{
    return image.size().x > 0 && image.size().y > 0 && image.data() != nullptr;
}

template <typename T>
void resizeLike(CVD::Image<T>& image, CVD::ImageRef size)
{
    image.resize(size);
}

// reportLine travels into the raised error, so the report identifies the calling method rather
// than this shared helper.
void checkLevel(int level, int reportLine)
{
    // Levels beyond the arrays would read past them: refuse them outright.
    if (level < 0 || level >= kQuinceLevels)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame pyramid level out of range", reportLine, std::to_string(level));
}

} // namespace

// Keeps the list sorted by falling score, provided it was sorted before. The new entry goes in
// front of the first strictly lower score, so equals stay in order of arrival: adding 0.5 to 0.9,
// 0.5, 0.3 places it third. The key frame is not searched for, so adding it twice gives two
// entries.
void QuinceOptimizationState::insertNeighbour(Quince* keyFrame, float score)
{
    const auto at = std::find_if(neighbours.begin(), neighbours.end(),
                                 [score](const std::pair<Quince*, float>& entry) { return entry.second < score; });
    neighbours.insert(at, {keyFrame, score});
}

void resizeNeighbourBoxes(std::vector<IntegerBox>& boxes, unsigned count) { boxes.resize(count); }

Quince::Quince(const TooN::SIM3<double>& pose) : mPose(pose), mInversePose(pose.inverse())
{
    // The state points back at this very object, so the pointer is valid only while the key frame
    // stays at this address.
    mOptimization.owner = this;
    // All three poses start equal, so the optimisation begins with no difference between current,
    // reference and previous pose.
    mOptimization.pose = pose;
    mOptimization.referencePose = pose;
    mOptimization.previousPose = pose;
    mHasIdentityPose = isIdentityPose(pose);
    mInvalidFraction.fill(1.0f);
    for (auto& direction : mDirections)
        direction = TooN::Zeros;
    for (auto* names : {&mVboNumbers, &mDiscontMaskVboNumbers, &mDepthVboElementIndices})
        for (auto& level : *names)
            level.fill(kNoGlName);
    // -1 cannot be a real count, so it stays distinct from a level that was counted and found
    // empty.
    for (auto& level : mIndexCounts)
        level.fill(-1);
    mFusedDepthLevelTexnums.fill(kNoGlName);
    mFusionInfoLevelTexnums.fill(kNoGlName);
    mNormalsLevelTexnums.fill(kNoGlName);
    // A fresh random identifier is drawn for each constructed key frame. A UUID has 16 bytes, and
    // the copy has no bound of its own, so mUuid must hold at least that many.
    const boost::uuids::uuid uuid = boost::uuids::random_generator()();
    std::copy(uuid.begin(), uuid.end(), mUuid.begin());
}

// The logarithm of the rotation is a vector whose length is the angle in radians. Both vector
// limits apply to squared lengths: 1e-11 means about 3.2e-6 rad and 1e-6 means a shift of 0.001. A
// shift of 0.002 squares to 4e-6 and is no longer identity.
bool Quince::isIdentityPose(const TooN::SIM3<double>& pose)
{
    const TooN::Vector<3, double> rotation = pose.get_rotation().ln();
    const TooN::Vector<3, double>& translation = pose.get_translation();
    return rotation * rotation < 1e-11 && translation * translation < 1e-6 && std::abs(pose.get_scale() - 1.0) < 1e-5;
}

CVD::ImageRef Quince::normalImageSize(int level) const
{
    checkLevel(level, 121);
    return sizeOrZero(mNormalPyramid[level].size());
}

CVD::ImageRef Quince::packedDgmSize(int level) const
{
    checkLevel(level, 127);
    return mPackedDgm[level].size();
}

CVD::ImageRef Quince::packedGgSize(int level) const
{
    checkLevel(level, 133);
    return mPackedGg[level].size();
}

int Quince::coarseLevel() const
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 139);
    return pyramidLevelForSize(mCamera->size, CVD::ImageRef(40, 30));
}

// Selector 0 looks in the scanned tags, and every other value looks in the refined ones. count()
// only looks up and adds no entry for an unknown tag.
bool Quince::hasScanningAprilTag(int tagId, std::uint8_t mapSelector) const
{
    const auto& tags = mapSelector == 0 ? mScanningAprilTags : mRefinedAprilTags;
    return tags.count(tagId) != 0;
}

// Projects with the current pose at level 1, because mDepth is the level 1 image. On success depth
// is the value measured in the image, not the point's own z, so a caller can compare the two to
// judge occlusion. cameraPoint is filled in even when the result is false for a point behind the
// camera or a hole in the depth; depth is then left alone.
bool Quince::depthAtWorldPoint(const TooN::Vector<3, double>& worldPoint, float& depth,
                               TooN::Vector<3, double>& cameraPoint) const
{
    if (!hasPixels(mDepth) || !mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no depth", 160);
    cameraPoint = mPose * worldPoint;
    // Written as a negation so that a NaN depth is refused too, before the divisions below.
    if (!(cameraPoint[2] > 0.0))
        return false;
    float u = 0.0f;
    float v = 0.0f;
    mSourceCamera->projectXYAtLevel(static_cast<float>(cameraPoint[0] / cameraPoint[2]),
                                    static_cast<float>(cameraPoint[1] / cameraPoint[2]), 1, u, v);
    const int sampled = CVD::sampleDepthBilinear(mDepth, u, v);
    if (sampled == 0)
        return false;
    depth = static_cast<float>(sampled);
    return true;
}

void Quince::buildPackedPyramids(int parts, ThreadPool* pool)
{
    for (int level = 0; level < kQuinceLevels; ++level)
        buildPackedLevel(level, parts, pool);
}

// The two packed images are built independently, each only when all three of its sources have
// pixels. If one is missing, the packed image already there stays as it was.
void Quince::buildPackedLevel(int level, int parts, ThreadPool* pool)
{
    checkLevel(level, __LINE__);
    if (hasPixels(mDepthPyramid[level]) && hasPixels(mDepthGradientPyramid[level]) && hasPixels(mMaskPyramid[level])) {
        mPackedDgm[level].resize(mDepthPyramid[level].size());
        CVD::packDepthGreyMaskGradient(mDepthPyramid[level], mMaskPyramid[level], mDepthGradientPyramid[level],
                                       mPackedDgm[level], parts, pool);
    }
    if (hasPixels(mIntensityPyramid[level]) && hasPixels(mWeightPyramid[level]) &&
        hasPixels(mIntensityGradientPyramid[level])) {
        mPackedGg[level].resize(mIntensityPyramid[level].size());
        // Intensity takes the depth channel here and the weight takes the grey channel.
        // unpackPyramidLevels has to read them back through the matching extractors, so a change
        // of channel must be made in both places.
        CVD::packDepthGreyGradient(mIntensityPyramid[level], mIntensityGradientPyramid[level], mWeightPyramid[level],
                                   mPackedGg[level], parts, pool);
    }
}

// Overwrites the separate images of every level that has a packed form and leaves the other levels
// untouched. Each target is resized first so that it matches its packed source.
void Quince::unpackPyramidLevels()
{
    for (int level = 0; level < kQuinceLevels; ++level) {
        if (hasPixels(mPackedDgm[level])) {
            const CVD::ImageRef size = mPackedDgm[level].size();
            mDepthPyramid[level].resize(size);
            mDepthGradientPyramid[level].resize(size);
            mMaskPyramid[level].resize(size);
            CVD::extractPackedDepth(mPackedDgm[level], mDepthPyramid[level]);
            CVD::extractPackedGradient(mPackedDgm[level], mDepthGradientPyramid[level]);
            CVD::extractPackedGreyMask(mPackedDgm[level], mMaskPyramid[level]);
        }
        if (hasPixels(mPackedGg[level])) {
            const CVD::ImageRef size = mPackedGg[level].size();
            mIntensityPyramid[level].resize(size);
            mWeightPyramid[level].resize(size);
            mIntensityGradientPyramid[level].resize(size);
            CVD::extractPackedDepth(mPackedGg[level], mIntensityPyramid[level]);
            CVD::extractPackedGrey(mPackedGg[level], mWeightPyramid[level]);
            CVD::extractPackedGradient(mPackedGg[level], mIntensityGradientPyramid[level]);
        }
    }
}

// Restores the depth alone, for callers that don't need the gradient and mask. A level with no
// packed image is left unchanged without an error.
void Quince::unpackDepthLevel(int level)
{
    checkLevel(level, __LINE__);
    if (!hasPixels(mPackedDgm[level]))
        return;
    mDepthPyramid[level].resize(mPackedDgm[level].size());
    CVD::extractPackedDepth(mPackedDgm[level], mDepthPyramid[level]);
}

// A keepLevel outside the pyramid, such as -1, matches no level and so releases them all. The
// masks stay here; releaseLevelImages drops those.
void Quince::releasePyramidLevels(int keepLevel)
{
    for (int level = 0; level < kQuinceLevels; ++level) {
        if (level == keepLevel)
            continue;
        mDepthPyramid[level].assignShared(nullptr);
        mIntensityPyramid[level].assignShared(nullptr);
        mWeightPyramid[level].assignShared(nullptr);
        mDepthGradientPyramid[level].assignShared(nullptr);
        mIntensityGradientPyramid[level].assignShared(nullptr);
    }
}

void Quince::releasePackedPyramids()
{
    for (int level = 0; level < kQuinceLevels; ++level) {
        mPackedDgm[level].assignShared(nullptr);
        mPackedGg[level].assignShared(nullptr);
    }
}

void Quince::releasePackedLevel(int level)
{
    checkLevel(level, __LINE__);
    mPackedDgm[level].assignShared(nullptr);
    mPackedGg[level].assignShared(nullptr);
}

void Quince::releaseLevelImages(int level)
{
    // This call also checks the level, so it must come before the mask array is indexed.
    releasePackedLevel(level);
    mMaskPyramid[static_cast<std::size_t>(level)].assignShared(nullptr);
}

void Quince::releaseNormalPyramid()
{
    for (auto& level : mNormalPyramid)
        level.assignShared(nullptr);
}

// Level 1 lives in mDepth and not in the pyramid array; the coarser levels come from the array.
// The result is a reference to the stored image, so writing to it changes the key frame.
CVD::Image<unsigned short>& Quince::depthImageAtLevel(std::uint8_t level)
{
    if (level == 0)
        GS_RAISE_INTERNAL_ERROR("Key frames keep no depth at level 0", 233);
    checkLevel(level, 235);
    return level == 1 ? mDepth : mDepthPyramid[level];
}

CVD::Image<unsigned char>& Quince::weightImageAtLevel(int level)
{
    if (level < 1 || level > 4)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Weight images exist for working levels 1 to 4", 237, std::to_string(level));
    return level == 1 ? mWeightImage : mWeightPyramid[static_cast<std::size_t>(level)];
}

CVD::Image<TooN::Vector<3, signed char>>& Quince::normalImageAtLevel(std::uint8_t level)
{
    if (level == 0)
        GS_RAISE_INTERNAL_ERROR("Key frames keep no normals at level 0", 242);
    checkLevel(level, 244);
    return mNormalPyramid[level];
}

// Zero pixels count as well, since zero is at most any value: a row of 0, 500, 900 with value 500
// gives 2, and value 0 counts just the zeros. levelZero is read only for level 0, which the key
// frame does not store.
int Quince::countDepthAtMost(unsigned level, unsigned short value, const CVD::Image<unsigned short>* levelZero)
{
    // The bound comes before the narrowing cast below; without it, level 257 would wrap to 1 and
    // count the wrong image.
    if (level > 8)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth count level out of range", 251, std::to_string(level));
    if (level == 0 && levelZero == nullptr)
        GS_RAISE_INTERNAL_ERROR("Depth count at level 0 needs an image", 253);
    const CVD::Image<unsigned short>& image =
        level == 0 ? *levelZero : depthImageAtLevel(static_cast<std::uint8_t>(level));
    if (!hasPixels(image))
        GS_RAISE_INTERNAL_ERROR("Depth count on an empty image", 257);
    int count = 0;
    for (int y = 0; y < image.size().y; ++y) {
        // Rows are stepped by the stride, which may exceed the width, and only the first size.x
        // pixels are counted so that padding stays out.
        const unsigned short* row = image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
        count += static_cast<int>(std::count_if(row, row + image.size().x, [&](unsigned short d) { return d <= value; }));
    }
    return count;
}

// Gives write access to the stored vector; values written this way skip the normalisation done by
// setDirectionVector.
TooN::Vector<3, float>& Quince::directionVector(int index)
{
    // Negative indices are refused as well: they would read before the array.
    if (index < 0 || index >= 12)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Direction index out of range", 269, std::to_string(index));
    return mDirections[index];
}

void Quince::addUserChessCorner(float x, float y)
{
    const CVD::ImageRef size = mDepth.size();
    // The margin keeps the right and lower neighbours of the bilinear sample inside the image: at
    // width 640, x may reach 638.99. The negated form also turns away NaN.
    if (!(x > 0.0f && x <= size.x - 1.01f && y > 0.0f && y <= size.y - 1.01f))
        return;
    const int depth = CVD::sampleDepthBilinear(mDepth, x, y);
    if (depth == 0 || !mSourceCamera)
        return;
    float rx = 0.0f;
    float ry = 0.0f;
    // The ray has unit depth, so multiplying by the measured depth gives the camera-frame point:
    // rx = 0.1 at depth 1500 gives x = 150.
    mSourceCamera->unprojectXYAtLevel(x, y, 1, rx, ry);
    const float d = static_cast<float>(depth);
    TargetObservation corner(x, y, 1.0f, rx * d, ry * d, d, 0);
    corner.manual = 1;
    corner.last = 1;  // kind: chess corner
    mChessCorners.push_back(corner);
}

void levelPixelCoordinates(float x, float y, int shift, float& xOut, float& yOut)
{
    convertLevelPosition(x, y, shift, xOut, yOut);
}

// Pixel centres sit at whole coordinates, so the half pixel is added before scaling and removed
// after it, which keeps the image borders aligned. With scale 2, pixel 0 maps to 0.5, midway
// between pixels 0 and 1 of the larger image.
void scalePixelCoordinates(float x, float y, float scaleX, float scaleY, float& xOut, float& yOut)
{
    xOut = (x + 0.5f) * scaleX - 0.5f;
    yOut = (y + 0.5f) * scaleY - 0.5f;
}

namespace {

template <typename Levels>
bool anyLevelHasPixels(const Levels& levels)
{
    return std::any_of(levels.begin(), levels.end(), [](const auto& image) { return hasPixels(image); });
}

} // namespace

// Needs a packed depth image on at least one level. The camera helper and sensor properties are
// passed as raw pointers, so the view must not be used after the key frame has let them go.
AlignmentReferenceView Quince::alignmentReference() const
{
    if (!anyLevelHasPixels(mPackedDgm))
        GS_RAISE_INTERNAL_ERROR("Key frame has no packed pyramid for alignment", 321);
    AlignmentReferenceView view;
    view.cameraHelper = mSourceCameraHelper.get();
    view.stats = mScore;
    view.weightingDepth = mFocusDepth;
    view.sensorProperties = mSensorProperties.get();
    view.invalidDepthValue = 0xFFFF;
    view.packedDgmLevels = levelViews(mPackedDgm);
    view.packedGgLevels = levelViews(mPackedGg);
    // Level 2 stands for the whole normal pyramid: without it the view gets no normals at any
    // level.
    if (hasPixels(mNormalPyramid[2]))
        view.normalLevels = levelViews(mNormalPyramid);
    return view;
}

AlignmentTargetView Quince::alignmentTarget() const
{
    AlignmentTargetView view;
    bool unpacked = false;
    // One level holding both packed and separate depth is enough to hand over the separate images
    // for all levels. Otherwise the packed images are used, and having neither is an error.
    for (int level = 0; level < kQuinceLevels; ++level)
        unpacked = unpacked || (hasPixels(mPackedDgm[level]) && hasPixels(mDepthPyramid[level]));
    if (unpacked) {
        view.intensityLevels = levelViews(mIntensityPyramid);
        view.depthLevels = levelViews(mDepthPyramid);
        view.weightLevels = levelViews(mWeightPyramid);
    } else if (anyLevelHasPixels(mPackedDgm)) {
        view.packedDepthLevels = levelViews(mPackedDgm);
        view.packedIntensityLevels = levelViews(mPackedGg);
    } else {
        GS_RAISE_INTERNAL_ERROR("Key frame has no packed pyramid for alignment", 347);
    }
    view.cameraHelper = mSourceCameraHelper.get();
    view.invalidDepthCounts = mInvalidCount;
    view.stats = mScore;
    view.weightingDepth = mFocusDepth;
    view.sensorProperties = mSensorProperties.get();
    view.invalidDepthValue = 0xFFFF;
    if (hasPixels(mNormalPyramid[2]))
        view.normalLevels = levelViews(mNormalPyramid);
    // A default SIM3 is the identity, so the key frame's own pose does not enter the view.
    view.pose = TooN::SIM3<double>();
    return view;
}

// The pose is chosen in order: an explicit one, then the reference pose if asked for, then the
// current one. x, y and z are set before the depth test and so are valid even when it fails; u and
// v are set only after it. size should be that of the image at the given level.
bool Quince::projectScenePoint(const TooN::Vector<3, double>& point, int level, CVD::ImageRef size, float& u,
                               float& v, float& x, float& y, float& z, bool useReferencePose,
                               const TooN::SIM3<double>* pose) const
{
    if (!mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties", 366);
    checkLevel(level, 368);
    const float maxDepth = static_cast<float>(mSensorProperties->maxDepthMm());
    const TooN::SIM3<double>& chosen = pose != nullptr ? *pose : (useReferencePose ? mOptimization.referencePose : mPose);
    // Scale acts on the rotated point but not on the translation: scale 2, no rotation, point (1,
    // 0, 3) and translation (0, 0, 10) give (2, 0, 16).
    const TooN::Vector<3, double> c =
        chosen.get_scale() * (chosen.get_rotation() * point) + chosen.get_translation();
    x = static_cast<float>(c[0]);
    y = static_cast<float>(c[1]);
    z = static_cast<float>(c[2]);
    if (z < 0.0f || z > maxDepth)
        return false;
    const BasicCamera* camera = cameraForLevel(level);
    if (camera == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 380);
    camera->projectXYAtLevel(static_cast<float>(c[0] / c[2]), static_cast<float>(c[1] / c[2]),
                             static_cast<std::uint8_t>(level), u, v);
    // The last column and row are left out so that a bilinear read has its next neighbour: a width
    // of 640 admits u below 638.999.
    return u >= 0.0f && u < static_cast<float>(size.x) - 1.001f && v >= 0.0f && v < static_cast<float>(size.y) - 1.001f;
}

CVD::ImageRef Quince::sourceImageSize() const
{
    if (!mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 389);
    return mSourceCamera->size;
}

// Keeps the first plane of each group, so the order of mPlanes matters. Each plane is compared
// with the kept ones only: with equal offsets and a 10 degree limit, normals at 0, 8 and 16
// degrees in one plane leave the first and third.
std::vector<std::array<float, 5>> Quince::uniquePlanes(float angleDegrees, float offsetTolerance) const
{
    const float c = std::cos(angleDegrees * static_cast<float>(M_PI) / 180.0f);
    std::vector<std::array<float, 5>> kept;
    for (const auto& plane : mPlanes) {
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const std::array<float, 5>& q) {
            const float dot = plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2];
            // The dot product equals the cosine of the angle only for unit normals, and a larger
            // cosine means a smaller angle. Opposite normals give -1 and so stay separate for
            // ordinary small limits.
            return dot > c && std::abs(plane[4] - q[4]) < offsetTolerance;
        });
        if (!duplicate)
            kept.push_back(plane);
    }
    return kept;
}

// Stores the direction at unit length, so the input must not be the zero vector, whose division
// would give NaN.
void Quince::setDirectionVector(int index, const TooN::Vector<3, float>& direction)
{
    if (index < 0 || index > 11)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Direction index out of range", 410, std::to_string(index));
    const float length = std::sqrt(direction * direction);
    mDirections[index] = direction / length;
}

// Returns every entry to the zero vector set at construction, which no normalised direction can
// equal.
void Quince::clearDirectionVectors()
{
    for (auto& direction : mDirections)
        direction = TooN::Zeros;
}
