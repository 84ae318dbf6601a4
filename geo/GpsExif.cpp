#include "geo/GpsExif.h"

#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>
#include <libexif/exif-utils.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"

namespace {

constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;

// An APP1 segment's length field counts itself: the block may have at most
// 65533 bytes.
constexpr std::size_t kMaxExifBlockBytes = 0xFFFF - 2;

// Owns the EXIF data and the serialised block, released on every path.
class ExifDataHolder {
public:
    ExifDataHolder() : mData(exif_data_new()) {}
    ~ExifDataHolder()
    {
        std::free(mBlock);
        if (mData != nullptr)
            exif_data_unref(mData);
    }
    ExifDataHolder(const ExifDataHolder&) = delete;
    ExifDataHolder& operator=(const ExifDataHolder&) = delete;

    ExifData* data() const { return mData; }

    bool save()
    {
        exif_data_save_data(mData, &mBlock, &mBlockSize);
        return mBlock != nullptr && mBlockSize > 0;
    }
    const unsigned char* block() const { return mBlock; }
    std::size_t blockSize() const { return mBlockSize; }

private:
    ExifData* mData;
    unsigned char* mBlock = nullptr;
    unsigned int mBlockSize = 0;
};

// A value of the EXIF directory: taken when present, else created with
// libexif's standard type; only its value is set.
ExifEntry* exifDirectoryEntry(ExifData* exif, ExifTag tag)
{
    ExifContent* directory = exif->ifd[EXIF_IFD_EXIF];
    ExifEntry* entry = exif_content_get_entry(directory, tag);
    if (entry != nullptr)
        return entry;
    entry = exif_entry_new();
    if (entry == nullptr)
        return nullptr;
    exif_content_add_entry(directory, entry);
    exif_entry_initialize(entry, tag);
    exif_entry_unref(entry);  // the directory holds it now
    return entry;
}

void setDirectoryNumber(ExifData* exif, ExifTag tag, std::uint32_t value)
{
    ExifEntry* entry = exifDirectoryEntry(exif, tag);
    if (entry == nullptr || entry->data == nullptr)
        return;
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
        exif_set_long(entry->data, kOrder, value);
    else if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        exif_set_short(entry->data, kOrder, static_cast<ExifShort>(value));
}

// A GPS entry of exactly count x type-size bytes, added to the GPS directory;
// null when libexif gives it no data.
// GPS tags are plain numbers in libexif (they reuse values of other directories).
ExifEntry* newGpsEntry(ExifData* exif, int gpsTag, ExifFormat format, unsigned long components)
{
    ExifMem* memory = exif_mem_new_default();
    if (memory == nullptr)
        return nullptr;
    ExifEntry* entry = exif_entry_new_mem(memory);
    if (entry == nullptr) {
        exif_mem_unref(memory);
        return nullptr;
    }
    const unsigned int bytes = exif_format_get_size(format) * static_cast<unsigned int>(components);
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory, bytes));
    if (entry->data != nullptr) {
        entry->size = bytes;
        entry->tag = static_cast<ExifTag>(gpsTag);
        entry->components = components;
        entry->format = format;
        exif_content_add_entry(exif->ifd[EXIF_IFD_GPS], entry);
    }
    ExifEntry* added = entry->data != nullptr ? entry : nullptr;
    exif_mem_unref(memory);
    exif_entry_unref(entry);  // the directory holds it, if added
    return added;
}

void logMissingData(const char* tagName)
{
    Tlog::line().markError() << "ERROR: unallocated e->data Tag " << tagName << std::endl;
}

// A non-negative value truncated to a 32-bit rational numerator; values a fix
// cannot hold (not a number, negative, too large) give 0.
ExifLong wholeNumerator(double value)
{
    const double whole = std::trunc(value);
    return whole >= 0 && whole <= 4294967295.0 ? static_cast<ExifLong>(whole) : 0;
}

void setRationals(ExifEntry* entry, const ExifRational* values, int count)
{
    if (entry == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        exif_set_rational(entry->data + 8 * i, kOrder, values[i]);
}

// degrees/1, minutes/1, thousandths of seconds/1000
void setAngle(ExifEntry* entry, std::int32_t degrees, std::int32_t minutes, double seconds)
{
    const ExifRational values[3] = {
        {static_cast<ExifLong>(degrees), 1},
        {static_cast<ExifLong>(minutes), 1},
        {wholeNumerator(seconds * 1000.0), 1000},
    };
    setRationals(entry, values, 3);
}

void setAscii(ExifEntry* entry, const char* text, std::size_t length)
{
    if (entry != nullptr)
        std::memcpy(entry->data, text, length);
}

// Date stamp and time stamp of the fix. The fix's calendar fields went
// through a local-time conversion; the same conversion back gives them again,
// with the milliseconds as the fraction of the second.
void addGpsTimeEntries(ExifData* exif, std::int64_t nanoseconds)
{
    const std::int64_t wholeSeconds = nanoseconds / 1000000000;
    const double fraction = static_cast<double>(nanoseconds % 1000000000) * 1e-9;
    const auto time = static_cast<std::time_t>(wholeSeconds);
    std::tm calendar{};
    if (localtime_r(&time, &calendar) == nullptr)
        return;

    char date[40];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d", calendar.tm_year + 1900, calendar.tm_mon + 1,
                  calendar.tm_mday);
    setAscii(newGpsEntry(exif, EXIF_TAG_GPS_DATE_STAMP, EXIF_FORMAT_ASCII, 10), date, 10);

    const ExifRational timeStamp[3] = {
        {static_cast<ExifLong>(calendar.tm_hour), 1},
        {static_cast<ExifLong>(calendar.tm_min), 1},
        {wholeNumerator((calendar.tm_sec + fraction) * 1000.0), 1000},
    };
    setRationals(newGpsEntry(exif, EXIF_TAG_GPS_TIME_STAMP, EXIF_FORMAT_RATIONAL, 3), timeStamp, 3);
}

void addGpsEntries(ExifData* exif, const GnssData& fix)
{
    setAscii(newGpsEntry(exif, EXIF_TAG_GPS_PROCESSING_METHOD, EXIF_FORMAT_UNDEFINED, 3), "GPS", 3);
    // A fix without a date carries its position only.
    if (const std::optional<std::int64_t> time = fix.getTimeNanoseconds())
        addGpsTimeEntries(exif, *time);

    setAngle(newGpsEntry(exif, EXIF_TAG_GPS_LATITUDE, EXIF_FORMAT_RATIONAL, 3), fix.getLatitudeDegrees(),
             fix.getLatitudeMinutes(), fix.getLatitudeSeconds());
    const char latitudeRef = fix.latitude > 0 ? 'N' : 'S';
    setAscii(newGpsEntry(exif, EXIF_TAG_GPS_LATITUDE_REF, EXIF_FORMAT_ASCII, 1), &latitudeRef, 1);

    setAngle(newGpsEntry(exif, EXIF_TAG_GPS_LONGITUDE, EXIF_FORMAT_RATIONAL, 3), fix.getLongitudeDegrees(),
             fix.getLongitudeMinutes(), fix.getLongitudeSeconds());
    const char longitudeRef = fix.longitude > 0 ? 'E' : 'W';
    setAscii(newGpsEntry(exif, EXIF_TAG_GPS_LONGITUDE_REF, EXIF_FORMAT_ASCII, 1), &longitudeRef, 1);

    const double altitude = fix.getEllipsoidHeight();
    const ExifRational altitudeValue = {wholeNumerator(std::fabs(altitude)), 1};
    setRationals(newGpsEntry(exif, EXIF_TAG_GPS_ALTITUDE, EXIF_FORMAT_RATIONAL, 1), &altitudeValue, 1);
    if (ExifEntry* reference = newGpsEntry(exif, EXIF_TAG_GPS_ALTITUDE_REF, EXIF_FORMAT_UNDEFINED, 1))
        reference->data[0] = altitude > 0 ? 0 : 1;
    else
        logMissingData("EXIF_TAG_GPS_ALTITUDE_REF");

    if (ExifEntry* version = newGpsEntry(exif, EXIF_TAG_GPS_VERSION_ID, EXIF_FORMAT_BYTE, 4)) {
        const unsigned char id[4] = {2, 2, 0, 0};
        std::memcpy(version->data, id, 4);
    } else {
        logMissingData("EXIF_TAG_GPS_VERSION_ID");
    }
}

struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

bool startsWith(const unsigned char* bytes, std::size_t available, const char* prefix, std::size_t length)
{
    return available >= length && std::memcmp(bytes, prefix, length) == 0;
}

// The parts of the JPEG stream that follow the new EXIF segment: every
// leading application or comment segment except a JFIF APP0 and an earlier
// EXIF APP1 (they would contradict or duplicate the new block), then the rest
// of the stream. Pictures from the codec lose exactly their first 20 bytes
// (start of image and JFIF segment); photographs from files keep their other
// segments. False when the bytes are no JPEG stream.
bool keptJpegParts(const unsigned char* bytes, std::size_t size, std::vector<ByteRange>& kept)
{
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const unsigned char marker = bytes[at + 1];
        const bool isApplication = marker >= 0xE0 && marker <= 0xEF;
        if (!isApplication && marker != 0xFE)
            break;
        const std::size_t length = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > size)
            return false;
        const unsigned char* payload = bytes + at + 4;
        const std::size_t payloadSize = length - 2;
        const bool isJfif = marker == 0xE0 && startsWith(payload, payloadSize, "JFIF\0", 5);
        const bool isExif = marker == 0xE1 && startsWith(payload, payloadSize, "Exif\0\0", 6);
        if (!isJfif && !isExif)
            kept.push_back({at, at + 2 + length});
        at += 2 + length;
    }
    kept.push_back({at, size});
    return true;
}

// A piece of the file to write: bytes that stay valid until the write ends.
struct Piece {
    const unsigned char* data;
    std::size_t size;
};

// Writes the pieces to a new file in the target's folder and renames it over
// the target only once every byte reached the disk: a failure (a full disk,
// a write error) leaves an existing file as it was. Refuses a target that
// exists but is no regular file, which a rename would replace.
bool replaceFileContents(const std::string& path, const std::vector<Piece>& pieces)
{
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        for (const Piece& piece : pieces)
            out.write(reinterpret_cast<const char*>(piece.data), static_cast<std::streamsize>(piece.size));
        return true;
    });
    if (result.ok)
        return true;
    if (result.step == platform::CrashSafeWriteResult::Step::NotRegularFile)
        Tlog::line().markError() << path << " is no regular file; the photograph was not written" << std::endl;
    else if (result.step == platform::CrashSafeWriteResult::Step::Open)
        Tlog::line().markError() << "Could not open " << path << " for writing the photograph: "
                                 << std::strerror(result.error) << std::endl;
    else
        Tlog::line().markError() << "Could not write the photograph " << path << ": " << std::strerror(result.error)
                                 << std::endl;
    return false;
}

} // namespace

bool saveJpegWithGpsExif(const std::string& path, const GnssData& fix, const JPEGBlob& jpeg)
{
    // Everything is checked and built before the file is touched.
    if (!fix.hasFix())
        return replaceFileContents(path, {{jpeg.data(), jpeg.size()}});

    std::vector<ByteRange> kept;
    if (!keptJpegParts(jpeg.data(), jpeg.size(), kept)) {
        Tlog::line().markError() << "Photograph for " << path << " is no JPEG stream" << std::endl;
        return false;
    }

    ExifDataHolder exif;
    if (exif.data() == nullptr) {
        Tlog::line().markError() << "Could not create EXIF data for " << path << std::endl;
        return false;
    }
    exif_data_set_option(exif.data(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(exif.data(), EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(exif.data(), kOrder);
    exif_data_fix(exif.data());
    setDirectoryNumber(exif.data(), EXIF_TAG_PIXEL_X_DIMENSION, static_cast<std::uint32_t>(jpeg.width()));
    setDirectoryNumber(exif.data(), EXIF_TAG_PIXEL_Y_DIMENSION, static_cast<std::uint32_t>(jpeg.height()));
    setDirectoryNumber(exif.data(), EXIF_TAG_COLOR_SPACE, 1);
    addGpsEntries(exif.data(), fix);

    if (!exif.save()) {
        Tlog::line().markError() << "EXIF block for " << path << " could not be serialised" << std::endl;
        return false;
    }
    if (exif.blockSize() > kMaxExifBlockBytes) {
        Tlog::line().markError() << "EXIF block of " << exif.blockSize() << " bytes does not fit an APP1 segment"
                                 << std::endl;
        return false;
    }

    const std::size_t segmentLength = exif.blockSize() + 2;
    const unsigned char head[6] = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<unsigned char>(segmentLength >> 8),
                                   static_cast<unsigned char>(segmentLength & 0xFF)};
    std::vector<Piece> pieces{{head, sizeof head}, {exif.block(), exif.blockSize()}};
    for (const ByteRange& range : kept)
        pieces.push_back({jpeg.data() + range.begin, range.end - range.begin});
    return replaceFileContents(path, pieces);
}
