// Reading of the calibration-input section of a calibration file: recorded
// depth frames of planes with their cameras, one record after the other up to
// the end of the file.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/io/ImageIOExceptions.h"
#include "imaging/io/ImageLoad.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/calibration/CalibrationAssembly.h"
#include "sensors/calibration/CalibrationByteReader.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

// Sixteen characters plus the terminating null, so comparisons take 16 bytes and leave the null
// out.
constexpr char kInputMagic[] = "HV_CALIB_INPUT__";
constexpr std::int32_t kNamePartTag = 6178427;
constexpr std::int32_t kRefusedVariantTag = 1835842;

// Skips to the next multiple of 4: position 10 skips 2 bytes, position 12 skips none. Near the end
// of the stream it skips only what is left, so missing padding is not an error here; the next read
// finds out that the data has ended.
bool alignToFour(CalibrationByteReader& reader)
{
    const std::int64_t here = reader.position();
    if (here < 0)
        return false;
    const std::int64_t padding = (4 - here % 4) % 4;
    return reader.skip(padding < reader.bytesLeft() ? padding : reader.bytesLeft());
}

// Reads int32 values until one is a marker; false when the stream ends first.
bool scanToMarker(CalibrationByteReader& reader, std::int32_t& found)
{
    // Steps are four bytes wide, so a marker is found only if the search starts aligned; callers
    // run alignToFour first.
    while (reader.readInt32(found))
        if (found == CalibrationInputRecord::kFieldMarker || found == CalibrationInputRecord::kRecordEndMarker)
            return true;
    return false;
}

// Width x height samples of `bytesPerPixel` each, when both sides are
// positive and the stream holds them. Zero or negative sizes leave the image
// alone (the marker search passes over the payload).
template <typename Pixel>
bool readRawImage(CalibrationByteReader& reader, CVD::Image<Pixel>& image)
{
    std::int32_t width = 0, height = 0;
    if (!reader.readInt32(width) || !reader.readInt32(height))
        return false;
    if (width <= 0 || height <= 0)
        return true;
    const std::int64_t bytes = std::int64_t(width) * height * std::int64_t(sizeof(Pixel));
    // Compared before the image is allocated, so a size the stream cannot back costs no memory.
    if (bytes > reader.bytesLeft())
        return false;
    // Filled separately and assigned at the end, so a failed read leaves the record's previous
    // image in place.
    CVD::Image<Pixel> fresh(CVD::ImageRef(width, height));
    if (!reader.readRaw(fresh.data(), bytes))
        return false;
    image = fresh;
    return true;
}

// Takes nine floats and the image size. The plausibility check comes before the cache is asked, so
// a rejected camera never enters it.
bool readCamera(CalibrationByteReader& reader, CalibrationInputRecord& record, CameraHelperCache& cameras)
{
    std::array<float, 9> values{};
    std::int32_t width = 0, height = 0;
    if (!reader.readFloats(values) || !reader.readInt32(width) || !reader.readInt32(height))
        return false;
    const CameraIntrinsics intrinsics(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                      values[7], values[8]);
    if (!isPlausibleCamera(intrinsics, CVD::ImageRef(width, height))) {
        Tlog::line().markError() << "Calibration input: implausible camera [" << width << " " << height << "]"
                                 << std::endl;
        return false;
    }
    const std::shared_ptr<BasicCamera> camera = cameras.getOrCreateCamera(intrinsics, CVD::ImageRef(width, height));
    record.camera = cameras.getHelperFor(*camera);
    return true;
}

bool readPosedImage(CalibrationByteReader& reader, CalibrationInputRecord& record)
{
    CalibrationInputRecord::PosedDepthImage posed;
    std::int32_t width = 0, height = 0;
    if (!reader.readInt32(width) || !reader.readInt32(height))
        return false;
    // Nothing is appended for an empty image, yet the field counts as read; the marker search
    // passes over whatever payload follows.
    if (width <= 0 || height <= 0)
        return true;
    const std::int64_t bytes = std::int64_t(width) * height * 2;
    // The 128 bytes are the 16 doubles of the matrix behind the pixels. Image and matrix must both
    // fit before anything is allocated.
    if (bytes + 128 > reader.bytesLeft())
        return false;
    posed.image = CVD::Image<unsigned short>(CVD::ImageRef(width, height));
    std::array<double, 16> matrix{};
    if (!reader.readRaw(posed.image.data(), bytes) || !reader.readRaw(matrix.data(), 128))
        return false;
    posed.rotation = orthonormalisedRotation(matrix);
    // The translation is the fourth column of the row-major matrix, elements 3, 7 and 11, divided
    // by element 15: with 10 in element 3 and 2 in element 15, the first component is 5.
    for (int row = 0; row < 3; ++row)
        posed.translation[static_cast<std::size_t>(row)] = matrix[static_cast<std::size_t>(row * 4 + 3)] / matrix[15];
    record.posedImages.push_back(posed);
    return true;
}

// The decoder consumes the record's own stream, so the marker search resumes wherever it stops.
// Only the image library's exceptions become a false result; others pass through to the caller.
template <typename Pixel>
bool loadStreamImage(CalibrationByteReader& reader, CVD::Image<Pixel>& image)
{
    CVD::Image<Pixel> loaded;
    try {
        CVD::loadImage(loaded, reader.stream());
    } catch (const CVD::Exceptions::All& error) {
        Tlog::line().markError() << "Calibration input: unreadable image: " << error.message << std::endl;
        return false;
    }
    image = loaded;
    return true;
}

// One field after its marker. False when the field cannot be read.
bool readField(CalibrationByteReader& reader, CalibrationInputRecord& record, CameraHelperCache& cameras)
{
    // The size is used only by types 9 and 13 and by the default case. The other types read a
    // fixed layout or sizes held in their payload, and surplus bytes are left to the marker
    // search.
    std::int32_t type = 0, size = 0;
    if (!reader.readInt32(type) || !reader.readInt32(size))
        return false;
    switch (type) {
    case 1:
        return readRawImage(reader, record.depthImage);
    case 2:
        return readCamera(reader, record, cameras);
    case 3: {
        // Five values are read to consume the payload, but only the last two are kept.
        std::array<std::int32_t, 5> values{};
        if (!reader.readRaw(values.data(), 20))
            return false;
        record.kind = values[3];
        record.flag = values[4] != 0;
        return true;
    }
    case 4: {
        std::array<float, 4> plane{};
        if (!reader.readFloats(plane))
            return false;
        // The undistortion patterns fit and weight depth against the plane:
        // a value that is not a finite number leaves no weight a number.
        if (!std::all_of(plane.begin(), plane.end(), [](float v) { return std::isfinite(v); })) {
            Tlog::line().markError() << "Calibration input: plane with a value that is not a finite number ["
                                     << plane[0] << " " << plane[1] << " " << plane[2] << " " << plane[3] << "]"
                                     << std::endl;
            return false;
        }
        // Three slots: a fourth plane in one record is passed over.
        for (CalibrationInputRecord::Plane& slot : record.planes) {
            // A distance of zero marks a slot as free, so planes fill the slots in file order.
            if (slot.distance == 0.0f) {
                slot.normal = {plane[0], plane[1], plane[2]};
                slot.distance = plane[3];
                break;
            }
        }
        return true;
    }
    case 6: {
        // The field holds seven of the eight values; the last keeps its preset from kNewEntry,
        // 0xFFFFFFFF.
        CalibrationInputRecord::Entry entry = CalibrationInputRecord::kNewEntry;
        if (!reader.readRaw(entry.data(), 28))
            return false;
        record.entries.push_back(entry);
        return true;
    }
    case 7:
        return readPosedImage(reader, record);
    case 8:
        return reader.readInt32(record.sensorUid);
    case 9: {
        // Raised as an internal error rather than answered with false, so it leaves the whole load
        // at once. Beyond 32 bytes, the rest is passed over by the marker search.
        if (size < 32)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration input entry field too short", __LINE__, std::to_string(size));
        CalibrationInputRecord::Entry entry{};
        if (!reader.readRaw(entry.data(), 32))
            return false;
        record.entries.push_back(entry);
        return true;
    }
    case 10:
        return readRawImage(reader, record.colourImage);
    case 11:
        return reader.readInt32(record.captureValue);
    case 13:
        return reader.readText(size, record.text);
    case 14:
        // Types 14 and 1 fill the same image, as 15 and 10 do for colour; the later field in a
        // record wins.
        return loadStreamImage(reader, record.depthImage);
    case 15:
        return loadStreamImage(reader, record.colourImage);
    default: // 12 (ignored text) and unknown types
        return reader.skip(size);
    }
}

} // namespace

// Alternates between searching for a marker and reading the field behind it. On failure the fields
// read so far stay set, so the caller has to discard the record.
bool CalibrationInputRecord::read(std::istream& in, CameraHelperCache& cameras)
{
    CalibrationByteReader reader(in);
    std::int32_t value = 0;
    if (!alignToFour(reader) || !scanToMarker(reader, value))
        return false;
    while (value == kFieldMarker) {
        if (!readField(reader, *this, cameras)) {
            Tlog::line().markError() << "Calibration input: a field could not be read" << std::endl;
            return false;
        }
        // Payloads such as text or encoded images can end off a multiple of 4, so alignment is
        // restored before each search.
        if (!alignToFour(reader) || !scanToMarker(reader, value))
            return false;
    }
    return value == kRecordEndMarker;
}

// Checks the magic, takes the optional name part, then reads records until the stream is used up.
// Records completed before a failure stay in inputRecords, so a false result does not mean the
// list is empty.
bool HVCalibration::loadCalibrationInput(std::istream& in)
{
    // Cleared before the magic is checked, so even a rejected section drops the earlier cameras
    // and records.
    cameraCache.clear();
    inputRecords.clear();

    CalibrationByteReader reader(in);
    char magic[16];
    // 17 is the magic plus at least one byte of content.
    if (reader.bytesLeft() < 17 || !reader.readRaw(magic, 16) || std::memcmp(magic, kInputMagic, 16) != 0)
        return false;

    std::int32_t tag = 0;
    if (!reader.readInt32(tag))
        return false;
    if (tag == kNamePartTag) {
        std::int32_t length = 0;
        std::string name;
        double value = 0.0;
        // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
        // Name and value are stored only once all checks have passed.
        if (!reader.readInt32(length) || !reader.readText(length, name) || !reader.readDouble(value) ||
            reader.bytesLeft() == 0 || !(value >= 1.0 && value <= 10000.0))
            return false;
        inputName = name;
        inputValue = value;
    } else {
        // Without the name part, these four bytes already belong to what follows, so they are
        // given back.
        reader.seek(reader.position() - 4);
    }

    if (!reader.readInt32(tag))
        return false;
    if (tag == kRefusedVariantTag)
        GS_RAISE_INTERNAL_ERROR("Refused calibration input variant", __LINE__);
    // The tag was only peeked at: it may be the first record's field marker, and that record would
    // lose its first field without this step back.
    reader.seek(reader.position() - 4);

    // Any bytes behind an end marker count as the start of another record, so leftovers without a
    // complete record make the load answer false.
    while (reader.bytesLeft() > 0) {
        // The record is built in place in the list and removed again if reading it fails.
        inputRecords.emplace_back();
        if (!inputRecords.back().read(in, cameraCache)) {
            inputRecords.pop_back();
            return false;
        }
    }
    // At least one record must follow the header.
    return !inputRecords.empty();
}
