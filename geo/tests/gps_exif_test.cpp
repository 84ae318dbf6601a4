/*
 * Saves small JPEG pictures with a GNSS fix and checks the files from two sides. libexif reads the
 * GPS tags back as an independent reader, while raw byte comparisons show where the EXIF block was
 * spliced in and that the rest of the picture is untouched. Further tests cover fixes without a
 * position or date, pictures with other leading segments, and saves that must fail. Each test
 * works in its own temporary folder, so directory listings and leftover checks see only that
 * test's files.
 */
#include <gtest/gtest.h>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "geo/GpsExif.h"
#include "imaging/io/JpegBlob.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

using CVD::Image;
using CVD::ImageRef;
using Rgb8 = CVD::Rgb<unsigned char>;

namespace {

// Returns an empty string for a file that cannot be opened as well as for an empty one, so a
// comparison with "" accepts both.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A single-colour picture of 32 by 24 pixels; the width is looked for again in the EXIF block and
// in the decoded blob.
JPEGBlob smallPicture()
{
    JPEGBlob blob;
    blob.compress(Image<Rgb8>(ImageRef(32, 24), Rgb8(90, 120, 150)));
    return blob;
}

// Quality 1 makes this a valid fix. Tests that need a record without a fix or without a date
// overwrite that one field afterwards.
GnssData fixAt(double latitude, double longitude, double altitude)
{
    GnssData fix;
    fix.quality = 1;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = altitude;
    fix.dateTime = GnssDateTime{2021, 6, 3, 14, 5, 9, 250};
    return fix;
}

// Reads the EXIF block of a written file back with libexif.
class ExifReadBack {
public:
    // Holds the libexif data for the object's lifetime and releases it in the destructor. The load
    // can yield null, so a test must assert valid() before it calls the other accessors, which
    // dereference the pointer unchecked.
    explicit ExifReadBack(const std::string& path) : mData(exif_data_new_from_file(path.c_str())) {}
    ~ExifReadBack()
    {
        if (mData != nullptr)
            exif_data_unref(mData);
    }
    bool valid() const { return mData != nullptr; }

    // Gives null when the tag is absent. libexif defines the GPS tags as plain numbers outside its
    // ExifTag enumeration, hence the int parameter and the cast.
    ExifEntry* gps(int tag) const { return exif_content_get_entry(mData->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(tag)); }

    // Returns numerator and denominator unreduced, so tests also pin the scale: 9.25 seconds must
    // be stored as 9250/1000. An absent tag gives an empty list.
    std::vector<std::pair<unsigned, unsigned>> rationals(int tag) const
    {
        std::vector<std::pair<unsigned, unsigned>> values;
        const ExifEntry* entry = gps(tag);
        if (entry == nullptr)
            return values;
        for (unsigned long i = 0; i < entry->components; ++i) {
            // A rational is two 32-bit numbers, so value i starts at byte 8 * i. The byte order is
            // taken from the block itself.
            const ExifRational r = exif_get_rational(entry->data + 8 * i, exif_data_get_byte_order(mData));
            values.emplace_back(r.numerator, r.denominator);
        }
        return values;
    }

    std::string text(int tag) const
    {
        const ExifEntry* entry = gps(tag);
        // The entry's full size is used instead of stopping at a NUL, so the version bytes 2, 2,
        // 0, 0 compare whole and an extra terminator would show. The marker for an absent tag
        // cannot be confused with an empty text.
        return entry == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(entry->data), entry->size);
    }

    ExifData* data() const { return mData; }

private:
    ExifData* mData;
};

using Rationals = std::vector<std::pair<unsigned, unsigned>>;

} // namespace

TEST(GpsExif, GpsTagsReadBackWithLibexif)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("shot.jpg");
    const JPEGBlob picture = smallPicture();
    ASSERT_TRUE(saveJpegWithGpsExif(path, fixAt(-33.8568, 151.2153, 12.7), picture));

    ExifReadBack exif(path);
    ASSERT_TRUE(exif.valid());
    EXPECT_EQ(exif.text(EXIF_TAG_GPS_LATITUDE_REF), "S");
    // 0.8568 * 60 = 51.408 minutes and 0.408 * 60 = 24.48 seconds. The expected 24479 thousandths
    // shows that the floating-point value, just under 24.48, is cut and not rounded.
    EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_LATITUDE), (Rationals{{33, 1}, {51, 1}, {24479, 1000}}));
    EXPECT_EQ(exif.text(EXIF_TAG_GPS_LONGITUDE_REF), "E");
    EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_LONGITUDE), (Rationals{{151, 1}, {12, 1}, {55080, 1000}}));
    // The altitude is cut to whole metres, 12.7 to 12, and its sign is carried by the separate
    // reference tag.
    EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_ALTITUDE), (Rationals{{12, 1}}));
    EXPECT_EQ(exif.gps(EXIF_TAG_GPS_ALTITUDE_REF)->data[0], 0);
    EXPECT_EQ(exif.text(EXIF_TAG_GPS_DATE_STAMP), "2021:06:03");
    EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_TIME_STAMP), (Rationals{{14, 1}, {5, 1}, {9250, 1000}}));
    EXPECT_EQ(exif.text(EXIF_TAG_GPS_PROCESSING_METHOD), "GPS");
    EXPECT_EQ(exif.text(EXIF_TAG_GPS_VERSION_ID), std::string("\x02\x02\x00\x00", 4));

    // The picture width belongs to the EXIF directory, not the GPS one, so it is fetched without
    // the gps() helper.
    ExifEntry* width = exif_content_get_entry(exif.data()->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(exif_get_long(width->data, exif_data_get_byte_order(exif.data())), 32u);

    // The picture itself still decodes.
    const std::string bytes = fileBytes(path);
    JPEGBlob reread;
    // The array is handed to adopt() and not deleted here afterwards.
    auto* buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    reread.adopt(buffer, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(reread.width(), 32);
    Image<Rgb8> decoded;
    EXPECT_TRUE(reread.decompress(decoded));
}

TEST(GpsExif, ReferencesAndTheSplice)
{
    testsupport::TempDir dir;
    const JPEGBlob picture = smallPicture();
    struct Case {
        double latitude, longitude, altitude;
        const char* latitudeRef;
        const char* longitudeRef;
        unsigned char altitudeRef;
        unsigned altitudeMetres;
    };
    // The first case crosses a positive latitude with a negative altitude. The zeros pin the
    // boundary: longitude 0.0 is written as "W", latitude 0.0 as "S" and altitude 0.0 with
    // reference 1.
    for (const Case& c : {Case{48.8584, 0.0, -12.7, "N", "W", 1, 12}, Case{0.0, -1.0, 0.0, "S", "W", 1, 0}}) {
        const std::string path = dir.file("ref.jpg");
        ASSERT_TRUE(saveJpegWithGpsExif(path, fixAt(c.latitude, c.longitude, c.altitude), picture));
        ExifReadBack exif(path);
        ASSERT_TRUE(exif.valid());
        EXPECT_EQ(exif.text(EXIF_TAG_GPS_LATITUDE_REF), c.latitudeRef) << c.latitude;
        EXPECT_EQ(exif.text(EXIF_TAG_GPS_LONGITUDE_REF), c.longitudeRef) << c.longitude;
        EXPECT_EQ(exif.gps(EXIF_TAG_GPS_ALTITUDE_REF)->data[0], c.altitudeRef) << c.altitude;
        EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_ALTITUDE), (Rationals{{c.altitudeMetres, 1}}));

        // SOI, APP1 with its length, the block, then the picture without its
        // own SOI and JFIF segment (20 bytes).
        const std::string bytes = fileBytes(path);
        // A JPEG segment length is big-endian and counts its own two bytes but not the marker. The
        // length starts at offset 4, so the next segment begins at 4 + segment.
        const std::size_t segment = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
        EXPECT_EQ(bytes.substr(0, 4), "\xFF\xD8\xFF\xE1");
        // The explicit length keeps the two NULs, at which a plain literal would end.
        EXPECT_EQ(bytes.substr(6, 6), std::string("Exif\0\0", 6));
        const std::string original(reinterpret_cast<const char*>(picture.data()), picture.size());
        EXPECT_EQ(bytes.substr(4 + segment), original.substr(20));
    }
}

TEST(GpsExif, WithoutAFixTheBlobIsWrittenUnchanged)
{
    testsupport::TempDir dir;
    const JPEGBlob picture = smallPicture();
    GnssData noFix = fixAt(1, 2, 3);
    // Quality 0 alone turns the splice off, although position and date are still filled in.
    noFix.quality = 0;
    ASSERT_TRUE(saveJpegWithGpsExif(dir.file("plain.jpg"), noFix, picture));
    EXPECT_EQ(fileBytes(dir.file("plain.jpg")), std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
    EXPECT_FALSE(saveJpegWithGpsExif(dir.path() + "/missing/dir/x.jpg", noFix, picture));
}

// A fix without a date (a receiver that sent no ZDA yet) still places the
// photograph, but stamps no date or time on it.
TEST(GpsExif, AnUndatedFixGivesPositionWithoutTime)
{
    testsupport::TempDir dir;
    // Both kinds of undated fix are tried: nothing set at all, and a time of day without a date.
    // The second must not leak its 14:05:09 into the time stamp.
    for (const GnssDateTime& undated : {GnssDateTime{}, GnssDateTime{0, 0, 0, 14, 5, 9, 250}}) {
        GnssData fix = fixAt(47.5, 8.25, 400);
        fix.dateTime = undated;
        ASSERT_TRUE(saveJpegWithGpsExif(dir.file("undated.jpg"), fix, smallPicture()));
        ExifReadBack exif(dir.file("undated.jpg"));
        ASSERT_TRUE(exif.valid());
        EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_LATITUDE), (Rationals{{47, 1}, {30, 1}, {0, 1000}}));
        EXPECT_EQ(exif.text(EXIF_TAG_GPS_DATE_STAMP), "<none>");
        EXPECT_EQ(exif.rationals(EXIF_TAG_GPS_TIME_STAMP), Rationals{});
    }
}

// Photographs read from files need not start with the codec's JFIF segment:
// their own segments are kept, an earlier EXIF block replaced, and a blob
// that is no JPEG at all is refused.
TEST(GpsExif, PhotographsWithOtherLeadingSegments)
{
    testsupport::TempDir dir;
    const JPEGBlob picture = smallPicture();
    const std::string original(reinterpret_cast<const char*>(picture.data()), picture.size());
    // The stated length 7 is two length bytes plus the five of "hello". Likewise the old EXIF
    // segment's 0x0C is 2 + 10.
    const std::string comment = std::string("\xFF\xFE\x00\x07", 4) + "hello";
    const std::string oldExif = std::string("\xFF\xE1\x00\x0C", 4) + std::string("Exif\0\0abcd", 10);
    // The start marker is kept, the two hand-made segments take the place of the 20-byte lead-in,
    // and the picture goes on from there.
    const std::string photo = original.substr(0, 2) + oldExif + comment + original.substr(20);
    JPEGBlob adopted;
    auto* buffer = new unsigned char[photo.size()];
    std::memcpy(buffer, photo.data(), photo.size());
    adopted.adopt(buffer, static_cast<std::uint32_t>(photo.size()));

    const std::string path = dir.file("photo.jpg");
    ASSERT_TRUE(saveJpegWithGpsExif(path, fixAt(10, 20, 30), adopted));
    const std::string bytes = fileBytes(path);
    const std::size_t segment = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
    EXPECT_EQ(bytes.substr(4 + segment), comment + original.substr(20));
    // "abcd" occurs only in the old EXIF payload, so finding it would mean that block had
    // survived.
    EXPECT_EQ(bytes.find("abcd"), std::string::npos);

    JPEGBlob junk;
    auto* junkBytes = new unsigned char[8]();
    // Whether adopt() throws on eight zero bytes does not matter here; the save has to refuse the
    // blob in either case.
    try {
        junk.adopt(junkBytes, 8);
    } catch (...) {
    }
    EXPECT_FALSE(saveJpegWithGpsExif(dir.file("junk.jpg"), fixAt(1, 2, 3), junk));
    EXPECT_EQ(fileBytes(dir.file("junk.jpg")), "");
}

namespace {

using testsupport::FileSizeLimit;

// The directory iterator promises no order, which is harmless while a single name is expected.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// A save that fails for any reason - a blob that is no JPEG, a disk that runs
// full part way, a target that is a device - reports false and leaves an
// existing photograph byte for byte as it was, with no partial file beside it.
TEST(GpsExif, AFailedSaveLeavesTheExistingPhotographAsItWas)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("photo.jpg");
    const std::string previous = "the previous photograph's bytes";
    std::ofstream(path, std::ios::binary) << previous;
    const JPEGBlob picture = smallPicture();

    JPEGBlob junk;
    auto* junkBytes = new unsigned char[8]();
    try {
        junk.adopt(junkBytes, 8);
    } catch (...) {
    }
    EXPECT_FALSE(saveJpegWithGpsExif(path, fixAt(1, 2, 3), junk));
    EXPECT_EQ(fileBytes(path), previous);

    // A spliced save and an unchanged one are both made to run out of space, since each must keep
    // the old file.
    for (const bool withFix : {true, false}) {
        SCOPED_TRACE(withFix ? "with a fix" : "without a fix");
        GnssData fix = fixAt(10, 20, 30);
        fix.quality = withFix ? 1 : 0;
        {
            // The inner block ends the limiter's lifetime before the old bytes are checked and the
            // next round starts.
            FileSizeLimit fullDisk(64); // room for the start of the photograph only
            EXPECT_FALSE(saveJpegWithGpsExif(path, fix, picture));
        }
        EXPECT_EQ(fileBytes(path), previous);
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"photo.jpg"}) << "no partial file is left behind";

    // A device is never replaced nor written as a photograph.
    struct stat before {};
    // On Linux, writes to this device fail as if the disk were full. Were it replaced by an
    // ordinary file, the character-device check and the device number compared below would reveal
    // it.
    ASSERT_EQ(stat("/dev/full", &before), 0);
    EXPECT_FALSE(saveJpegWithGpsExif("/dev/full", fixAt(10, 20, 30), picture));
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);

    // The same save with room to spare replaces the old file, keeping its mode.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(saveJpegWithGpsExif(path, fixAt(10, 20, 30), picture));
    EXPECT_EQ(fileBytes(path).substr(0, 4), std::string("\xFF\xD8\xFF\xE1", 4));
    struct stat saved {};
    ASSERT_EQ(stat(path.c_str(), &saved), 0);
    // The mask drops the file-type bits, leaving only the permissions set before the save.
    EXPECT_EQ(saved.st_mode & 0777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"photo.jpg"});
}
