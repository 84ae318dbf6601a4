/*
 * Reads and writes the metadata of a native scan file and locates its key frames. A file is an
 * optional format tag, a run of numbered blocks closed by an end marker, and then the key-frame
 * blocks. The tag is written first, then writeMetaData turns a ScanFileMetaData record into
 * blocks; readMetaData fills such a record in one pass. An instance works on a stream it keeps:
 * readHeader has to succeed before readKeyFrame, which finds frame positions on demand and
 * remembers them. Read failures leave as ReadException, but damaged measurements or annotations
 * are only logged.
 */
#include "scene/io/SlimHvFileInterface.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/io/ImageLimits.h"
#include "scene/io/AnnotationBody.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/BlockStream.h"
#include "scene/io/KeyFrameBlock.h"
#include "scene/io/MeasurementBody.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/ScanFileImages.h"
#include "scene/io/UserCoordinateBlock.h"

namespace slim_interface {

namespace {

using namespace scanfile;

// These numbers travel in ReadException and share one numbering with codes raised elsewhere in the
// scene reader, such as 7 for a link beyond the file. A new code must not reuse a number.
constexpr std::int32_t kNotAScanFile = 0;
constexpr std::int32_t kStreamError = 1;
constexpr std::int32_t kImageError = 3;
constexpr std::int32_t kNoMetaData = 4;
constexpr std::int32_t kNoFrame = 5;
constexpr std::int32_t kUnspecified = 8;
// Report line of a design data pointer block that its pointer does not fill.
constexpr int kDesignPointerBlockLine = 412;

// Filled by position from the four bool parameters of readMetaData, so the order of the members
// matters: swapping two would compile and skip the wrong blocks. Default values read everything.
struct MetaDataSwitches {
    bool skipThumbnail = false;
    bool skipHistory = false;
    bool skipSceneObjects = false;
    bool skipSceneLog = false;
};

// Null means the format has no tag, as for SerializeQlmhv. The reader and writer test for it;
// detectFormat may hand the result straight to memcmp only because it asks for the three tagged
// formats.
const char* tagOf(TarnSerializationFormat format)
{
    switch (format) {
    case SerializeHv: return kTagBinary;
    case SerializeHvLight: return kTagLight;
    case SerializeIdp: return kTagInfipoints;
    default: return nullptr;
    }
}

// The blocks that skipSceneObjects leaves unread. kBlockGnssFix is not among them, so a caller
// that skips the scene objects still receives the fixes.
bool isSceneObjectBlock(std::int32_t id)
{
    switch (id) {
    case kBlockPlaneObservations:
    case kBlockScaleBars:
    case kBlockHiResShot:
    case kBlockSharedRecordList:
    case kBlockSharedOptionalPoint:
    case kBlockSharedBytePair:
    case kBlockPrincipalPlanes:
    case kBlockReservedMeasurements:
    case kBlockReservedAnnotations:
    case kBlockDesignDataPointer:
    case kBlockUserCoordinateSystem:
        return true;
    default:
        return false;
    }
}

bool isSkipped(std::int32_t id, const MetaDataSwitches& switches)
{
    return (id == kBlockThumbnail && switches.skipThumbnail) || (id == kBlockHistory && switches.skipHistory) ||
           (id == kBlockSceneLog && switches.skipSceneLog) || (isSceneObjectBlock(id) && switches.skipSceneObjects);
}

// An id has to pass here before readMetaDataBlock sees it; others are stepped over as unknown. The
// four ids named singly are accepted in addition to the range, so a new block outside the range
// needs its own term here as well as a case in the switch.
bool isMetaDataBlock(std::int32_t id)
{
    return (id >= kBlockCaption && id <= kBlockSceneHeader) || id == kBlockReservedMeasurements ||
           id == kBlockDesignDataPointer || id == kBlockUserCoordinateSystem || id == kBlockReservedAnnotations;
}

// A JPEG picture of a shot, refused as an image error when its header does
// not read or claims more than the scan file allows.
JPEGBlob getJpeg(BlockReader& in)
{
    std::vector<std::uint8_t> bytes = in.getBytes();
    JPEGBlob blob;
    // No bytes means no picture and is not an error, so a shot stored without a thumbnail still
    // loads.
    if (bytes.empty())
        return blob;
    auto* buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    try {
        blob.adopt(buffer, static_cast<std::uint32_t>(bytes.size()));
    } catch (const GSExceptionBase&) {
        throw ReadException(kImageError);
    }
    // The codec accepts some truncated headers without a size. A picture is
    // decoded only when it is shown or exported: its size is checked now.
    if (!CVD::io_detail::isAcceptableImageSize(blob.width(), blob.height()) || !blob.headerWithin(kStoredJpegLimits))
        throw ReadException(kImageError);
    return blob;
}

void putJpeg(BlockWriter& out, const JPEGBlob& blob)
{
    out.putBytes({blob.data(), blob.size()});
}

HiResShot getShot(BlockReader& in)
{
    // The fields are read in exactly the order in which writeMetaData puts them. A block carries
    // no field names, so a change on one side has to be made on the other. The view camera is
    // updated last, once the pose, fx, fy and the pictures are in place.
    HiResShot shot;
    shot.pose = in.getSim3();
    shot.fx = in.get<float>();
    shot.fy = in.get<float>();
    shot.focusDistance = in.get<float>();
    shot.captureTime = in.get<std::int64_t>();
    shot.setImage(getJpeg(in));
    shot.setThumbnail(getJpeg(in));
    shot.updateViewCamera();
    return shot;
}

void getScaleBars(BlockReader& in, ScanFileScaleBars& bars)
{
    // Four lists follow one another, each with its own count, and their lengths need not agree.
    // The number passed to getCount is the size of one entry in bytes: 8 for two 32-bit integers,
    // 4 for a float, 20 for a colour of four floats and one integer.
    bars.targetPairs.resize(in.getCount(8));
    for (auto& pair : bars.targetPairs) {
        pair.first = in.get<std::int32_t>();
        pair.second = in.get<std::int32_t>();
    }
    bars.acceptedLengths.resize(in.getCount(4));
    for (float& length : bars.acceptedLengths)
        length = in.get<float>();
    bars.nominalLengths.resize(in.getCount(4));
    for (float& length : bars.nominalLengths)
        length = in.get<float>();
    bars.colours.resize(in.getCount(20));
    for (auto& colour : bars.colours) {
        colour.red = in.get<float>();
        colour.green = in.get<float>();
        colour.blue = in.get<float>();
        colour.alpha = in.get<float>();
        colour.extra = in.get<std::int32_t>();
    }
}

void getInt32List(BlockReader& in, std::vector<std::int32_t>& list)
{
    list.resize(in.getCount(4));
    for (auto& value : list)
        value = in.get<std::int32_t>();
}

// The design data pointer block: the pointer's own reader forgives damage
// (it reads as no design), so the block's size is what catches a pointer
// that does not fill it exactly.
DesignDataPointer getDesignDataPointer(BlockReader& in)
{
    const std::span<const std::uint8_t> raw = in.getRaw(in.left());
    std::istringstream bytes(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
    DesignDataPointer pointer;
    pointer.read(bytes);
    // On a stream left in a failed state tellg gives -1, which equals no block size, so a block
    // that ends too early is refused like one with bytes left over. With 40 bytes stored and 36
    // consumed, 36 is compared with 40 and the error is raised.
    const std::istream::pos_type consumed = bytes.tellg();
    if (consumed != std::istream::pos_type(static_cast<std::streamoff>(raw.size())))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Design data pointer block: size differs from its contents",
                                       kDesignPointerBlockLine, std::to_string(raw.size()));
    return pointer;
}

// The measurements block: a damaged body costs only its own measurement, and
// a damaged list costs the block, never the scan.
void getMeasurements(BlockReader& in, std::vector<SceneMeasurementPointToPoint>& measurements)
{
    measurements.clear();
    try {
        const std::size_t count = in.getCount(4);
        for (std::size_t i = 0; i < count; ++i) {
            // The whole body is taken out before it is decoded, so a body that does not decode
            // leaves the reader at the start of the next one. Only a list that breaks off throws:
            // with five announced and the fourth unreadable, the first three stay if they decoded,
            // and the log line says 3.
            const std::vector<std::uint8_t> body = in.getBytes();
            if (auto measurement = readMeasurementBodyOrLog(body, "the scan file"))
                measurements.push_back(std::move(*measurement));
        }
    } catch (const ReadException&) {
        Tlog::line().markError() << "Skipped the damaged measurement list of the scan file (kept "
                                 << measurements.size() << " measurements)" << std::endl;
    }
}

// The annotations block: all of it or, damaged, none of it (logged), never
// the scan.
void getAnnotations(BlockReader& in, std::vector<std::shared_ptr<SceneAnnotation>>& annotations)
{
    annotations.clear();
    try {
        // The assignment happens only after the whole block has decoded. If decoding throws, the
        // list is still empty from the clear above.
        annotations = decodeAnnotationBlock(in.getRaw(in.left()));
    } catch (const ReadException&) {
        Tlog::line().markError() << "Skipped the damaged annotation block of the scan file" << std::endl;
    }
}

// One known metadata block into the record. Fields a later version appends
// to a block are ignored.
void readMetaDataBlock(std::int32_t id, BlockReader& in, ScanFileMetaData& record)
{
    // Most blocks replace what an earlier block with the same id stored. Fixes and shots come one
    // to a block and are appended in file order. The flags hasSavedValues, hasScaleBars and
    // hasSceneHeader let a caller tell a block that holds zeros from one that was absent.
    switch (id) {
    case kBlockCaption: record.caption = in.getString(); break;
    case kBlockDetailText: record.detailText = in.getString(); break;
    case kBlockThumbnail: getImage(in, record.thumbnail); break;
    case kBlockHistory: record.history = in.getString(); break;
    case kBlockSceneLog: record.sceneLog = in.getBytes(); break;
    case kBlockProcessedMarker: record.processedMarker = in.get<std::int32_t>(); break;
    case kBlockKeyFrameCount: record.keyFrameCount = in.get<std::int32_t>(); break;
    case kBlockStaircase: record.staircase = in.get<std::int32_t>(); break;
    case kBlockSceneFlags:
        record.isProcessed = in.getBool();
        record.baseProcessed = in.getBool();
        record.frameFlagC = in.getBool();
        record.targetLandings = in.get<std::int32_t>();
        break;
    case kBlockSavedValues:
        record.savedPoseA = in.getSe3();
        in.getArray(record.savedPoint);
        record.savedIndex = in.get<std::int32_t>();
        record.savedFlag = in.getBool();
        record.savedPoseB = in.getSe3();
        record.savedCoordinateCode = in.get<std::int32_t>();
        record.hasSavedValues = true;
        break;
    case kBlockStoredValues: {
        const std::size_t count = in.getCount(4);
        record.storedList.clear();
        record.storedList.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            record.storedList.push_back(in.getBytes());
        record.storedIndex = in.get<std::int32_t>();
        record.storedValue = in.get<float>();
        break;
    }
    case kBlockBadFrames: getInt32List(in, record.badFrames); break;
    case kBlockPlaneObservations:
        // One observation takes 20 bytes: 16 for the plane and 4 for the cluster number.
        record.planeObservations.resize(in.getCount(20));
        for (auto& observation : record.planeObservations) {
            in.getArray(observation.plane);
            observation.cluster = in.get<std::int32_t>();
        }
        break;
    case kBlockScaleBars:
        getScaleBars(in, record.scaleBars);
        record.hasScaleBars = true;
        break;
    case kBlockGnssFix: {
        // The fix's own reader does not look at stream state, so the block
        // size is checked here.
        if (in.left() != kGnssFixBytes)
            throw ReadException(kStreamError);
        const auto raw = in.getRaw(kGnssFixBytes);
        std::istringstream fixStream(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
        GnssData fix;
        fix.read(fixStream);
        record.gnssFixes.push_back(fix);
        break;
    }
    case kBlockHiResShot: record.hiResShots.push_back(getShot(in)); break;
    case kBlockSharedRecordList: {
        record.sharedRecordCount = in.get<std::int32_t>();
        const std::size_t count = in.getCount(4);
        record.sharedRecords.clear();
        record.sharedRecords.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            record.sharedRecords.push_back(in.getBytes());
        break;
    }
    case kBlockSharedOptionalPoint: {
        const bool present = in.getBool();
        // The three floats are in the block even when the flag says there is no point, so they are
        // read either way and then dropped if it is false.
        std::array<float, 3> point{};
        in.getArray(point);
        record.sharedPoint = present ? std::optional(point) : std::nullopt;
        break;
    }
    case kBlockSharedBytePair: in.getArray(record.sharedBytePair); break;
    case kBlockPrincipalPlanes: {
        PrincipalPlaneAnalysis& analysis = record.principalPlanes;
        analysis.planes.resize(in.getCount(20));
        for (auto& plane : analysis.planes) {
            for (float& value : plane.values)
                value = in.get<float>();
            plane.word = in.get<std::uint32_t>();
        }
        analysis.pose = in.getSim3();
        for (float& value : analysis.groupA)
            value = in.get<float>();
        for (float& value : analysis.groupB)
            value = in.get<float>();
        break;
    }
    case kBlockSceneHeader:
        record.creationTime = in.get<std::int64_t>();
        record.sceneName = in.getString();
        in.getArray(record.exportGravity);
        record.hasSceneHeader = true;
        break;
    case kBlockReservedMeasurements: getMeasurements(in, record.measurements); break;
    case kBlockReservedAnnotations: getAnnotations(in, record.annotations); break;
    case kBlockDesignDataPointer: record.designDataPointer = getDesignDataPointer(in); break;
    case kBlockUserCoordinateSystem: record.userCoordinates = getUserCoordinates(in); break;
    default: break;
    }
}

void readMetaDataBlocks(ScanFileMetaData& record, TarnSerializationFormat format, std::istream& in,
                        const MetaDataSwitches& switches)
{
    if (!isNativeScanFormat(format))
        throw ReadException(kNotAScanFile);
    if (in.fail() || in.peek() == std::char_traits<char>::eof())
        throw ReadException(kStreamError);
    // A tag that is cut short is a stream error, while a complete but different one means this is
    // not a scan file of the requested format. For SerializeQlmhv nothing is compared and the
    // first block is expected right here.
    if (const char* tag = tagOf(format)) {
        char read[kTagBytes];
        in.read(read, kTagBytes);
        if (in.gcount() != static_cast<std::streamsize>(kTagBytes))
            throw ReadException(kStreamError);
        if (std::memcmp(read, tag, kTagBytes) != 0)
            throw ReadException(kNotAScanFile);
    }

    // Reset only after the tag has matched, so a refused tag leaves the caller's record as it was.
    // A failure further down leaves the record with the blocks read so far.
    record = ScanFileMetaData();
    for (;;) {
        const auto header = readBlockHeader(in);
        if (!header)
            throw ReadException(kStreamError);  // ended inside the metadata
        // The end marker is consumed too, which leaves the stream just behind the metadata. Both
        // the thumbnail fallback and the search for key frames start from that position.
        if (header->id == kBlockEndOfMetaData) {
            skipBlock(in, *header, true);
            break;
        }
        // Unknown ids are stepped over, not refused, so a file with additional block types still
        // loads. The last argument of skipBlock is false for such blocks and true for those this
        // reader knows.
        if (!isMetaDataBlock(header->id)) {
            skipBlock(in, *header, false);
            continue;
        }
        // A skipped block leaves its fields at the defaults of a fresh record, so the caller
        // cannot tell it from a block the file does not have.
        if (isSkipped(header->id, switches)) {
            skipBlock(in, *header, true);
            continue;
        }
        // The payload is taken from the stream as a whole and parsed from memory. A block with
        // more fields than are read here therefore does not shift the start of the next block.
        const std::vector<std::uint8_t> payload = readBlockPayload(in, *header);
        BlockReader fields(payload);
        readMetaDataBlock(header->id, fields, record);
    }
}

CVD::Image<CVD::Rgba<unsigned char>> opaqueCopy(const CVD::Image<CVD::Rgb<unsigned char>>& colour)
{
    // The record keeps its thumbnail as RGBA while a key frame's colour is RGB, so each pixel gets
    // the alpha value 255, fully opaque.
    CVD::Image<CVD::Rgba<unsigned char>> rgba(colour.size());
    for (int y = 0; y < colour.size().y; ++y)
        for (int x = 0; x < colour.size().x; ++x) {
            const auto& p = colour[CVD::ImageRef(x, y)];
            rgba[CVD::ImageRef(x, y)] = CVD::Rgba<unsigned char>(p.red, p.green, p.blue, 255);
        }
    return rgba;
}

// The first key frame's colour image as thumbnail; any failure leaves the
// thumbnail empty. The stream goes back to the first key frame either way.
void thumbnailFromFirstKeyFrame(ScanFileMetaData& record, TarnSerializationFormat format, std::istream& in)
{
    const std::streampos firstFrame = in.tellg();
    try {
        KeyFrameRecord frame;
        readKeyFrameRecord(in, format, frame);
        record.thumbnail = opaqueCopy(frame.color);
    } catch (const std::exception&) {
        record.thumbnail = CVD::Image<CVD::Rgba<unsigned char>>();
    }
    // A failed read leaves the fail bit set, and seekg has no effect on a failed stream, so the
    // state has to be cleared before going back.
    in.clear();
    in.seekg(firstFrame);
}

// Failures other than the reader's own carry the unspecified code.
template <typename Work>
auto asReadFailure(Work work)
{
    // The handler for ReadException stands first so that the reader's own codes pass unchanged.
    // Another standard exception, for example std::bad_alloc while a list is resized, becomes code
    // 8. The result of the work is passed through, which readKeyFrame relies on.
    try {
        return work();
    } catch (const ReadException&) {
        throw;
    } catch (const std::exception&) {
        throw ReadException(kUnspecified);
    }
}

} // namespace

TarnSerializationFormat SlimHvFileInterface::detectFormat(std::istream& in)
{
    in.clear();
    const std::streampos start = in.tellg();
    char tag[kTagBytes];
    in.read(tag, kTagBytes);
    const bool complete = in.gcount() == static_cast<std::streamsize>(kTagBytes);
    // A file shorter than a tag sets the end and fail bits, so they are cleared before the seek.
    // The position is restored whether or not a tag matches, because readMetaDataBlocks reads the
    // tag again.
    in.clear();
    in.seekg(start);
    // SerializeQlmhv is left out of the list since it has no tag to compare; such a stream is not
    // recognised here, and its format has to be given to readMetaData by the caller.
    if (complete) {
        for (TarnSerializationFormat format : {SerializeIdp, SerializeHvLight, SerializeHv})
            if (std::memcmp(tag, tagOf(format), kTagBytes) == 0)
                return format;
    }
    throw ReadException(kNotAScanFile);
}

void SlimHvFileInterface::readMetaData(ScanFileMetaData& record, TarnSerializationFormat format, std::istream& in,
                                       bool skipThumbnail, bool skipHistory, bool skipSceneObjects,
                                       bool skipSceneLog)
{
    asReadFailure([&] {
        readMetaDataBlocks(record, format, in, {skipThumbnail, skipHistory, skipSceneObjects, skipSceneLog});
    });
    // The fallback runs only when the caller wants a thumbnail, the file gave none and at least
    // one key frame is announced. For SerializeHvLight the thumbnail stays empty. It runs outside
    // asReadFailure because a frame that does not read costs just the picture, not the metadata.
    const bool noThumbnail = record.thumbnail.size().x == 0 || record.thumbnail.size().y == 0;
    if (!skipThumbnail && noThumbnail && format != SerializeHvLight && record.keyFrameCount > 0)
        thumbnailFromFirstKeyFrame(record, format, in);
}

void SlimHvFileInterface::writeFormatTag(std::ostream& out, TarnSerializationFormat format)
{
    if (!isNativeScanFormat(format))
        GS_RAISE_INTERNAL_ERROR("Not a native scan-file format", 407);
    if (const char* tag = tagOf(format))
        out.write(tag, kTagBytes);
    // This tests the state of the whole stream, so a write that failed before the call is reported
    // here as well, even for the format that has no tag.
    if (!out)
        GS_RAISE_INTERNAL_ERROR("Writing the scan file failed", 404);
}

void SlimHvFileInterface::writeMetaData(std::ostream& out, const ScanFileMetaData& r)
{
    // Each payload is first collected in memory and then handed to writeBlock in one piece, so its
    // full size is known when the block is written.
    auto block = [&out](std::int32_t id, auto fill) {
        BlockWriter payload;
        fill(payload);
        writeBlock(out, id, payload.bytes());
    };
    block(kBlockCaption, [&](BlockWriter& w) { w.putString(r.caption); });
    block(kBlockDetailText, [&](BlockWriter& w) { w.putString(r.detailText); });
    // An empty thumbnail gets no block at all. On reading, readMetaData then takes the picture
    // from the first key frame, except for SerializeHvLight.
    if (r.thumbnail.size().x > 0 && r.thumbnail.size().y > 0)
        block(kBlockThumbnail, [&](BlockWriter& w) { putImage(w, r.thumbnail); });
    block(kBlockHistory, [&](BlockWriter& w) { w.putString(r.history); });
    block(kBlockSceneLog, [&](BlockWriter& w) { w.putBytes(r.sceneLog); });
    block(kBlockProcessedMarker, [&](BlockWriter& w) { w.put<std::int32_t>(r.processedMarker); });
    block(kBlockKeyFrameCount, [&](BlockWriter& w) { w.put<std::int32_t>(r.keyFrameCount); });
    block(kBlockStaircase, [&](BlockWriter& w) { w.put<std::int32_t>(r.staircase); });
    block(kBlockSceneFlags, [&](BlockWriter& w) {
        w.putBool(r.isProcessed);
        // baseProcessed may be unset and the block has no way to say so, so isProcessed is stored
        // in its place. After loading, the value is always set.
        w.putBool(r.baseProcessed.value_or(r.isProcessed));
        w.putBool(r.frameFlagC);
        w.put<std::int32_t>(r.targetLandings);
    });
    // Written without a condition, so a record that is saved and read again has hasSavedValues set
    // even if it was not set before. The same holds for the scale bars and the scene header.
    block(kBlockSavedValues, [&](BlockWriter& w) {
        w.putSe3(r.savedPoseA);
        w.putArray(r.savedPoint);
        w.put<std::int32_t>(r.savedIndex);
        w.putBool(r.savedFlag);
        w.putSe3(r.savedPoseB);
        w.put<std::int32_t>(r.savedCoordinateCode);
    });
    block(kBlockStoredValues, [&](BlockWriter& w) {
        w.putCount(r.storedList.size());
        for (const auto& bytes : r.storedList)
            w.putBytes(bytes);
        w.put<std::int32_t>(r.storedIndex);
        w.put<float>(r.storedValue);
    });
    block(kBlockBadFrames, [&](BlockWriter& w) {
        w.putCount(r.badFrames.size());
        for (std::int32_t v : r.badFrames)
            w.put<std::int32_t>(v);
    });
    block(kBlockPlaneObservations, [&](BlockWriter& w) {
        w.putCount(r.planeObservations.size());
        for (const auto& observation : r.planeObservations) {
            w.putArray(observation.plane);
            w.put<std::int32_t>(observation.cluster);
        }
    });
    block(kBlockScaleBars, [&](BlockWriter& w) {
        w.putCount(r.scaleBars.targetPairs.size());
        for (const auto& pair : r.scaleBars.targetPairs) {
            w.put<std::int32_t>(pair.first);
            w.put<std::int32_t>(pair.second);
        }
        w.putCount(r.scaleBars.acceptedLengths.size());
        for (float v : r.scaleBars.acceptedLengths)
            w.put<float>(v);
        w.putCount(r.scaleBars.nominalLengths.size());
        for (float v : r.scaleBars.nominalLengths)
            w.put<float>(v);
        w.putCount(r.scaleBars.colours.size());
        for (const auto& colour : r.scaleBars.colours) {
            w.put<float>(colour.red);
            w.put<float>(colour.green);
            w.put<float>(colour.blue);
            w.put<float>(colour.alpha);
            w.put<std::int32_t>(colour.extra);
        }
    });
    // One block per fix, in list order. The reader accepts a fix block only if it is exactly
    // kGnssFixBytes long, so a change to what GnssData writes has to be matched there.
    for (const GnssData& fix : r.gnssFixes) {
        std::ostringstream fixStream;
        fix.write(fixStream);
        const std::string bytes = fixStream.str();
        writeBlock(out, kBlockGnssFix, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    for (const HiResShot& shot : r.hiResShots)
        block(kBlockHiResShot, [&](BlockWriter& w) {
            w.putSim3(shot.pose);
            w.put<float>(shot.fx);
            w.put<float>(shot.fy);
            w.put<float>(shot.focusDistance);
            w.put<std::int64_t>(shot.captureTime);
            putJpeg(w, shot.image);
            putJpeg(w, shot.thumbnail);
        });
    block(kBlockSharedRecordList, [&](BlockWriter& w) {
        // Stored separately from the length of the list that follows. Reading takes both values as
        // they are and does not compare them.
        w.put<std::int32_t>(r.sharedRecordCount);
        w.putCount(r.sharedRecords.size());
        for (const auto& bytes : r.sharedRecords)
            w.putBytes(bytes);
    });
    block(kBlockSharedOptionalPoint, [&](BlockWriter& w) {
        w.putBool(r.sharedPoint.has_value());
        w.putArray(r.sharedPoint.value_or(std::array<float, 3>{}));
    });
    block(kBlockSharedBytePair, [&](BlockWriter& w) { w.putArray(r.sharedBytePair); });
    block(kBlockPrincipalPlanes, [&](BlockWriter& w) {
        const PrincipalPlaneAnalysis& analysis = r.principalPlanes;
        w.putCount(analysis.planes.size());
        for (const auto& plane : analysis.planes) {
            for (float value : plane.values)
                w.put<float>(value);
            w.put<std::uint32_t>(plane.word);
        }
        w.putSim3(analysis.pose);
        for (float value : analysis.groupA)
            w.put<float>(value);
        for (float value : analysis.groupB)
            w.put<float>(value);
    });
    block(kBlockSceneHeader, [&](BlockWriter& w) {
        w.put<std::int64_t>(r.creationTime);
        w.putString(r.sceneName);
        w.putArray(r.exportGravity);
    });
    // From here on a block is written only if there is something to store. Its absence reads back
    // as the default of a fresh record: an empty list, no user coordinates or no design.
    if (!r.measurements.empty())
        block(kBlockReservedMeasurements, [&](BlockWriter& w) {
            w.putCount(r.measurements.size());
            for (const SceneMeasurementPointToPoint& measurement : r.measurements)
                w.putBytes(encodeMeasurementBody(measurement));
        });
    if (!r.annotations.empty())
        block(kBlockReservedAnnotations, [&](BlockWriter& w) {
            const std::vector<std::uint8_t> bytes = encodeAnnotationBlock(r.annotations);
            // The encoded bytes go in without a length in front, because the reader takes
            // everything left in the block. The design data pointer below is stored the same way,
            // and its bytes have to fill the block exactly.
            w.putRaw(bytes.data(), bytes.size());
        });
    if (r.userCoordinates)
        block(kBlockUserCoordinateSystem, [&](BlockWriter& w) { putUserCoordinates(w, *r.userCoordinates); });
    if (r.designDataPointer.type != DesignDataPointer::kNoDesign)
        block(kBlockDesignDataPointer, [&](BlockWriter& w) {
            std::ostringstream pointer;
            r.designDataPointer.write(pointer);
            const std::string bytes = pointer.str();
            w.putRaw(bytes.data(), bytes.size());
        });
    // Has to come last: reading stops at this marker, and a file that ends without it is refused
    // with a stream error.
    writeBlock(out, kBlockEndOfMetaData, {});
}

SlimHvFileInterface::SlimHvFileInterface(std::istream& in) : in_(in) {}

const ScanFileMetaData& SlimHvFileInterface::readHeader()
{
    // Cleared before anything is read, so that after a failed call readKeyFrame refuses with
    // kNoMetaData instead of using positions from an earlier header.
    haveMetaData_ = false;
    framePositions_.clear();
    format_ = detectFormat(in_);
    // Reads all blocks but does not go through readMetaData, so a missing thumbnail is not
    // replaced by the first key frame's picture here. The returned reference is to the member,
    // which the next readHeader call overwrites.
    asReadFailure([&] { readMetaDataBlocks(metaData_, format_, in_, {}); });
    nextScanPosition_ = in_.tellg();
    haveMetaData_ = true;
    return metaData_;
}

std::int64_t SlimHvFileInterface::readKeyFrame(std::size_t index, KeyFrameRecord& record)
{
    if (!haveMetaData_)
        throw ReadException(kNoMetaData);
    // The sign is tested before the cast: a stored count of -1 would turn into the largest
    // std::size_t, and every smaller index would pass.
    if (metaData_.keyFrameCount < 0 || index >= static_cast<std::size_t>(metaData_.keyFrameCount))
        throw ReadException(kNoFrame);
    return asReadFailure([&] {
        // Find the block positions up to the index, stepping over what lies
        // between them.
        while (framePositions_.size() <= index) {
            // An earlier call may have left the stream inside a frame or in a failed state, so the
            // search goes back to where it last stopped. Asking for index 2 with one position
            // known walks on until three are known; asking for index 0 afterwards needs no search.
            in_.clear();
            in_.seekg(nextScanPosition_);
            // Taken before the header is read, since readKeyFrameRecord has to start at the
            // block's header.
            const std::streamoff position = in_.tellg();
            const auto header = readBlockHeader(in_);
            // The file can hold fewer key-frame blocks than its metadata announces; the search
            // then runs into the end and reports kNoFrame.
            if (!header)
                throw ReadException(kNoFrame);
            const bool isFrame = header->id == kBlockKeyFrame;
            skipBlock(in_, *header, isFrame);
            if (isFrame)
                framePositions_.push_back(position);
            // Moved on after each block, key frame or not, so that no block is searched twice,
            // even when a later one in the same call fails.
            nextScanPosition_ = in_.tellg();
        }
        in_.clear();
        in_.seekg(framePositions_[index]);
        return readKeyFrameRecord(in_, format_, record);
    });
}

} // namespace slim_interface
