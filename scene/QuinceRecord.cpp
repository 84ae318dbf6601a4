// The key frame's record in the native scan file: filling a KeyFrameRecord
// for the writer, taking one over from the reader, the load-time depth
// upsampling and the neighbour links undone when a key frame goes.
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/ColourConversions.h"
#include "imaging/io/JpegBlob.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/StoredPictureLimits.h"
#include "sensors/BasicCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

// Moves a key frame between its live state and the flat record used for storage. Saving resets the
// record, fills it field by field and can blank the depth under key-coloured pixels. Loading
// refuses a bad record first, then overwrites the members and derives the inverse pose, the
// half-size depth and the decoded colour picture. Neighbour links are pointers in memory but list
// positions in the record, so loading only parks them as packed 64-bit values. The remaining
// methods enlarge the stored depth and rewire neighbour links around a frame that is leaving.
constexpr int kColourSizeMismatch = 301;
// Inclusive limit on width times height: 4000 x 2500 is exactly 10000000 and still passes.
constexpr std::int64_t kMaxRecordPixels = 10000000;

// Exact match on all three channels: a pixel one step away from the key counts as real colour and
// keeps its depth.
bool sameColour(const CVD::Rgb<unsigned char>& a, const CVD::Rgb<unsigned char>& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// JPEG of the picture (RGB, quality 50, chroma subsampled 2 x 2) into a
// buffer of width x height x 3 bytes, shrunk to the encoded length; empty
// when the encoder fails or the stream would not fit.
std::vector<std::uint8_t> encodeHighResColour(const CVD::Image<CVD::Rgb<unsigned char>>& picture)
{
    const CVD::ImageRef size = picture.size();
    std::vector<std::uint8_t> bytes(std::size_t(size.x) * std::size_t(size.y) * 3);
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    // A picture without area leaves the buffer empty and never reaches the encoder. The unique_ptr
    // releases the handle on every return below.
    if (!encoder || bytes.empty())
        return {};
    unsigned char* out = bytes.data();
    unsigned long length = bytes.size();
    const int result = tjCompress2(encoder.get(), reinterpret_cast<const unsigned char*>(picture.data()), size.x,
                                   picture.stride() * 3, size.y, TJPF_RGB, &out, &length, TJSAMP_420, 50,
                                   TJFLAG_NOREALLOC);
    if (result != 0)
        return {};
    // The encoder has replaced length with the number of bytes it wrote, so this cuts off the
    // unused tail.
    bytes.resize(length);
    return bytes;
}

// The upper bound is inclusive and an empty image passes, so a record may leave images out.
template <typename T>
bool withinSize(const CVD::Image<T>& image, CVD::ImageRef size)
{
    return image.size().x >= 0 && image.size().y >= 0 && image.size().x <= size.x && image.size().y <= size.y;
}

// Refuses a record before anything of it is taken over.
void validateRecord(const KeyFrameRecord& record)
{
    // serialize cannot produce this pair: it sets hasFullResDepth only when both low-res flags are
    // off, and lowResOnly when either is on.
    if (record.lowResOnly && record.hasFullResDepth)
        throw GSUserException("deserialization: Low-res / High-res mismatch!");
    const CVD::ImageRef size(record.imageSize[0], record.imageSize[1]);
    // Widened before multiplying: 100000 x 100000 would overflow a 32-bit int and could slip under
    // the limit.
    const std::int64_t pixels = std::int64_t(size.x) * std::int64_t(size.y);
    if (size.x <= 0 || size.y <= 0 || pixels > kMaxRecordPixels)
        throw GSUserException("deserialization: invalid image size!");
    if (!withinSize(record.depth, size) || !withinSize(record.color, size) || !withinSize(record.weights, size) ||
        !withinSize(record.sensorWeights, size))
        throw GSUserException("deserialization: image larger than the camera!");
}

} // namespace

// The index takes the low 32 bits, the bit pattern of the score the high 32. Index 3 with score
// 1.0 (0x3F800000) gives 0x3F80000000000003. Going through uint32 first stops a negative index
// from sign-extending into the score half.
std::uint64_t Quince::packStoredNeighbour(std::int32_t index, float score)
{
    return std::uint64_t(std::uint32_t(index)) | (std::uint64_t(std::bit_cast<std::uint32_t>(score)) << 32);
}

// Exact inverse of packStoredNeighbour: a low half of 0xFFFFFFFF comes back as index -1, and the
// score returns bit for bit.
std::pair<std::int32_t, float> Quince::unpackStoredNeighbour(std::uint64_t value)
{
    return {std::int32_t(std::uint32_t(value & 0xffffffffu)), std::bit_cast<float>(std::uint32_t(value >> 32))};
}

// The order of sceneKeyFrames must be the order in which the frames are stored, since neighbours
// are written as positions in it. The valid flag is set last, after the step that can raise an
// error.
bool Quince::serialize(KeyFrameRecord& record, const std::vector<Quince*>& sceneKeyFrames, bool lowResOnly,
                       bool clearKeyColourDepth) const
{
    record.reset();
    record.id = mId;
    if (mSourceCamera) {
        const BasicCamera& camera = *mSourceCamera;
        const TooN::Vector<5, float> k = camera.distortionCoefficients();
        record.intrinsics = {camera.fx, camera.fy, camera.cx, camera.cy, k[0], k[1], k[2], k[3], k[4]};
        record.imageSize = {camera.size.x, camera.size.y};
    }
    record.reserved = 0;
    record.postProcessed = mPostProcessed;
    // This flag decides three things further down: where the depth is taken from, the
    // depth-to-colour scale, and whether a private copy is needed before clearing.
    record.hasFullResDepth = !lowResOnly && !mLowResOnly && mFusedDepthTexnumPacked != kNoGlName;
    record.pose = mPose;
    record.fixed = mFixed;
    record.lowResOnly = mLowResOnly || lowResOnly;
    record.referenceFrame = mReferenceFrame;
    record.extraBytes = mExtraBytes;
    for (std::size_t i = 0; i < mDirections.size(); ++i)
        record.directions[i] = {mDirections[i][0], mDirections[i][1], mDirections[i][2]};
    for (const auto& plane : mPlanes)
        record.planes.push_back({plane[0], plane[1], plane[2], plane[3], 0.0f});
    if (mSensorProperties)
        record.sensorCode = static_cast<std::int32_t>(mSensorProperties->sensorUid());
    // The map key is not stored. Loading rebuilds it from tag.tagID, so the two have to agree.
    for (const auto& [id, tag] : mScanningAprilTags)
        record.scanningAprilTags.push_back(tag);
    // A neighbour that is not in the list is left out silently. The third frame of the list is
    // stored as index 2.
    for (const auto& [keyFrame, score] : mNeighbours) {
        const auto found = std::find(sceneKeyFrames.begin(), sceneKeyFrames.end(), keyFrame);
        if (found != sceneKeyFrames.end())
            record.neighbours.push_back({std::int32_t(found - sceneKeyFrames.begin()), score});
    }
    if (mExternalPose) {
        record.externalPoseStamp = mExternalPose->stamp;
        record.externalPose = mExternalPose->pose;
    }
    if (record.hasFullResDepth) {
        // The full-resolution depth is read back from the GPU into a new image, so mDepth is not
        // involved.
        record.depth = CVD::Image<unsigned short>(sourceImageSize());
        readFusedDepthTextureFromGpu(record.depth, 0);
    } else {
        record.depth = mDepth;
    }
    record.color = mColor;
    record.weights = mWeightImage;
    record.sensorWeights = mSensorWeightImage;
    record.dataLevel = mDataLevel;
    record.uuid = mUuid;

    if (clearKeyColourDepth) {
        // Depth pixels per colour pixel along each axis. With full-resolution depth of 640 x 480
        // the colour must be 320 x 240, and depth pixel (5, 7) is judged by colour pixel (2, 3).
        const int s = record.hasFullResDepth ? 2 : 1;
        const CVD::ImageRef depthSize = record.depth.size();
        if (mColor.size().x != depthSize.x / s || mColor.size().y != depthSize.y / s)
            GS_RAISE_INTERNAL_ERROR("Colour does not measure the saved depth", kColourSizeMismatch);
        // Saving must not change the scan: the cut-out is cleared in a copy
        // when the record would otherwise share the key frame's own depth.
        if (!record.hasFullResDepth) {
            // Copied row by row because the rows of an image can lie further apart than its width.
            CVD::Image<unsigned short> copy(depthSize);
            for (int y = 0; y < depthSize.y; ++y)
                std::copy_n(&mDepth[CVD::ImageRef(0, y)], depthSize.x, &copy[CVD::ImageRef(0, y)]);
            record.depth = copy;
        }
        for (int y = 0; y < depthSize.y; ++y)
            for (int x = 0; x < depthSize.x; ++x)
                if (sameColour(mColor[CVD::ImageRef(x / s, y / s)], CVD::kNoColourKey))
                    record.depth[CVD::ImageRef(x, y)] = 0;
    }

    // Existing JPEG bytes are passed on unchanged, which spares the picture another lossy
    // encoding. Only a picture without them is encoded here, and a failed encoding leaves the
    // field empty, which loads as no picture.
    if (!mHighResColorJpeg.empty())
        record.highResColorJpeg = mHighResColorJpeg;
    else if (mHighResColor.size().x > 0)
        record.highResColorJpeg = encodeHighResColour(mHighResColor);
    record.valid = true;
    return true;
}

// An invalid record returns false and a malformed one throws, both before the first member is
// written, so the key frame keeps its former state in either case.
bool Quince::deserialize(const KeyFrameRecord& record)
{
    if (!record.valid)
        return false;
    validateRecord(record);

    mPose = record.pose;
    mInversePose = mPose.inverse();
    mHasIdentityPose = isIdentityPose(mPose);
    mHighResIntrinsics.fill(0.0f);
    float squares = 0.0f;
    for (float value : record.intrinsics)
        squares += value * value;
    // Near-zero intrinsics count as absent and leave the zeros in place. A focal length of 500
    // alone contributes 250000, far above the threshold.
    if (squares > 0.01f)
        mHighResIntrinsics = record.intrinsics;
    mHighResSize = record.imageSize;
    mPostProcessed = record.postProcessed;
    mStoredValues.clear();
    // The indices mean nothing without the full frame list, so they wait in mStoredValues and
    // mNeighbours is not filled here.
    for (const KeyFrameRecord::Neighbour& neighbour : record.neighbours)
        mStoredValues.push_back(packStoredNeighbour(neighbour.index, neighbour.score));
    mId = record.id;
    mFixed = record.fixed;
    // Stricter than the stored flag: a record without full-resolution depth makes the frame
    // low-res only even if lowResOnly is false.
    mLowResOnly = record.lowResOnly || !record.hasFullResDepth;
    mReferenceFrame = record.referenceFrame;
    mExtraBytes = record.extraBytes;
    for (std::size_t i = 0; i < mDirections.size(); ++i)
        mDirections[i] = TooN::makeVector(record.directions[i][0], record.directions[i][1], record.directions[i][2]);
    mPlanes.clear();
    for (const KeyFrameRecord::Plane& plane : record.planes)
        mPlanes.push_back({plane[0], plane[1], plane[2], plane[3], 0.0f});
    mSensorProperties = std::shared_ptr<SensorProperties>(createSensorProperties(record.sensorCode));
    mScanningAprilTags.clear();
    for (const ScanningAprilTag& tag : record.scanningAprilTags)
        mScanningAprilTags[tag.tagID] = tag;

    if (record.hasFullResDepth) {
        mFullResDepth = record.depth;
        const CVD::ImageRef half(record.depth.size().x >> 1, record.depth.size().y >> 1);
        CVD::Image<unsigned short> depth(half, 0);
        // Takes the top-left pixel of each 2 x 2 block instead of an average, so depths are not
        // blended across edges or with cleared zeros. A width of 641 gives 320 columns; the odd
        // last one survives only in mFullResDepth.
        for (int y = 0; y < half.y; ++y)
            for (int x = 0; x < half.x; ++x)
                depth[CVD::ImageRef(x, y)] = record.depth[CVD::ImageRef(2 * x, 2 * y)];
        mDepth = depth;
    } else {
        mDepth = record.depth;
    }
    mDataLevel = record.dataLevel;
    mExternalPose.reset();
    // A stamp of 0 stands for no external pose.
    if (record.externalPoseStamp != 0)
        mExternalPose = ExternalPose{record.externalPoseStamp, record.externalPose};
    mColor = record.color;
    mWeightImage = record.weights;
    mSensorWeightImage = record.sensorWeights;

    mHighResColorJpeg = record.highResColorJpeg;
    if (!mHighResColorJpeg.empty())
        decodeHighResColour();

    mUuid = record.uuid;
    // A record without an identifier gets a random one, which lasts only if the frame is saved
    // again afterwards.
    if (std::all_of(mUuid.begin(), mUuid.end(), [](std::uint8_t b) { return b == 0; })) {
        const boost::uuids::uuid uuid = boost::uuids::random_generator()();
        std::copy(uuid.begin(), uuid.end(), mUuid.begin());
    }
    return true;
}

void Quince::decodeHighResColour()
{
    CVD::Image<CVD::Rgb<unsigned char>> decoded;
    bool accepted = false;
    // A GSExceptionBase raised while decoding counts as a refusal, so a damaged picture does not
    // abort the load. Other exception types still pass through.
    try {
        JPEGBlob blob;
        auto* buffer = new unsigned char[mHighResColorJpeg.size()];
        std::memcpy(buffer, mHighResColorJpeg.data(), mHighResColorJpeg.size());
        blob.adopt(buffer, static_cast<std::uint32_t>(mHighResColorJpeg.size()));
        accepted = blob.decompress(decoded, kStoredJpegLimits) && decoded.size().x > 0 && decoded.size().y > 0;
    } catch (const GSExceptionBase&) {
        accepted = false;
    }
    if (!accepted) {
        // A picture refused here would be decoded again, unchecked, by every
        // later save and export of the key frame: it goes, the frame stays.
        Tlog::line().markError() << "High-res RGB of quince " << mId << " refused; the key frame keeps its other data"
                                 << std::endl;
        mHighResColorJpeg.clear();
        return;
    }
    const CVD::ImageRef size = decoded.size();
    Tlog::line() << "Found high-res RGB in quince, size " << "[" << size.x << " " << size.y << "]" << std::endl;
    mHighResColor = decoded;
    // JPEG is lossy, so key-coloured pixels come back slightly off; snapping restores the exact
    // key that exact comparisons depend on.
    CVD::snapNearColour(mHighResColor, CVD::kNoColourKey, 0.01f, 1, nullptr);
}

void Quince::upsampleDepth(CVD::Image<unsigned short>& full) const
{
    const int W = full.size().x;
    const int H = full.size().y;
    const int w = mDepth.size().x;
    const int h = mDepth.size().y;
    // Each stored depth fills a 2 x 2 block. For a width of 641 and a stored width of 320, columns
    // 0 to 639 are written here and column 640 below. If the stored depth is smaller than half,
    // this step is skipped and the caller's content stays.
    if (w >= W / 2 && h >= H / 2) {
        for (int y = std::min(H, 2 * h) - 1; y >= 0; --y)
            for (int x = std::min(W, 2 * w) - 1; x >= 0; --x)
                full[CVD::ImageRef(x, y)] = mDepth[CVD::ImageRef(x / 2, y / 2)];
    }
    if (W % 2 == 1 && H >= 1 && W >= 2)
        for (int y = 0; y < H; ++y)
            full[CVD::ImageRef(W - 1, y)] = full[CVD::ImageRef(W - 2, y)];
    // Must follow the column step: when both sides are odd, the bottom right corner is copied from
    // a pixel that step has just filled.
    if (H % 2 == 1 && H >= 2)
        for (int x = 0; x < W; ++x)
            full[CVD::ImageRef(x, H - 1)] = full[CVD::ImageRef(x, H - 2)];
}

// To be called while this frame is still alive, otherwise the neighbours' sets keep a pointer to a
// dead object. Only those sets change; the mNeighbours lists on both sides stay as they are.
void Quince::detachFromNeighbours()
{
    for (const auto& [keyFrame, score] : mNeighbours)
        if (keyFrame != nullptr)
            keyFrame->mNeighbourSet.erase(this);
}

// Run on the surviving frame while the removed one still exists. If R linked to this frame and to
// B, this frame loses R and gains B, and B's set gains this frame. R itself is not modified.
void Quince::adoptNeighboursOf(Quince* removed)
{
    if (removed == nullptr)
        return;
    const std::vector<std::pair<Quince*, float>> inherited = removed->mNeighbours;
    const auto first = std::find_if(mNeighbours.begin(), mNeighbours.end(),
                                    [removed](const std::pair<Quince*, float>& entry) { return entry.first == removed; });
    if (first != mNeighbours.end())
        mNeighbours.erase(first);
    mNeighbourSet.erase(removed);
    for (const auto& [neighbour, score] : inherited) {
        // The removed frame's link back to this one would become a self-link.
        if (neighbour == this || neighbour == removed)
            continue;
        // The score is inherited unchanged, although it was given to the link between the removed
        // frame and this neighbour.
        mNeighbours.emplace_back(neighbour, score);
        mNeighbourSet.insert(neighbour);
        if (neighbour != nullptr)
            neighbour->mNeighbourSet.insert(this);
    }
}
