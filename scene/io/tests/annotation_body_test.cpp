// The stored annotations: every kind and field kind through the body, the
// scan file's block and the journal's new-annotation record, and what cut,
// lying or damaged bytes do.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "scene/io/AnnotationBody.h"
#include "scene/io/ReadException.h"
#include "scene/io/SaveState.h"
#include "scene/io/ScanFileMetaData.h"
#include "scene/io/SlimHvFileInterface.h"
#include "scene/measure/ScenePrimitive.h"
#include "testsupport/LyingJpeg.h"
#include "testsupport/TempDir.h"
#include "scene/StoredPictureLimits.h"

namespace annotation_body_test {

using Bytes = std::vector<std::uint8_t>;
using slim_interface::ReadException;
using slim_interface::SlimHvFileInterface;

// The annotation shares ownership of the field, so the returned reference stays good while the
// field is in its list. Adding more fields moves only the pointers, not the fields.
template <typename Field>
Field& addField(SceneAnnotation& a, const std::wstring& name)
{
    auto field = std::make_shared<Field>();
    field->name = name;
    a.fields().push_back(field);
    return *field;
}

// The picture bytes hold JPEG's start and end markers with no frame header between them. The
// round-trip test expects such a photo to read back, so a header check must not refuse it for
// lacking a size.
AnnotationPhotoData somePhoto(int source)
{
    AnnotationPhotoData photo;
    const char jpeg[] = {char(0xFF), char(0xD8), 5, 6, 7, char(0xFF), char(0xD9)};
    const char thumb[] = {1, 2, 3, 4};
    // 7 and 4 are the array lengths, given by hand because the data has no terminator; change them
    // along with the arrays.
    photo.setPhoto(jpeg, 7, 640, 480, thumb, 4, 2, 2, 4, L"shot \u00e9.jpg", "image/jpeg");
    photo.source = source;
    return photo;
}

// A point annotation with one field of every kind and every stored member
// away from its start value.
std::shared_ptr<SceneAnnotation> everyFieldKind()
{
    // The tests fetch these fields by index, from the caption at 0 to the cylinder at 7, so a new
    // field belongs at the end, and the expected count of 8 changes with it.
    auto a = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(1.5f, -2.25f, 3000.f)));
    a->visible = false;
    // A rotation whose matrix is exact, so that making it orthonormal on
    // reading changes no bit and bodies compare byte for byte.
    TooN::Matrix<3, 3, double> quarterTurn = TooN::Data(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    a->cameraPose = TooN::SE3<double>(TooN::SO3<double>(quarterTurn), TooN::makeVector(10.0, 20.0, 30.0));
    a->cameraPoseDistance = 812.5f;
    a->classIsBuiltIn = 1;
    a->quinceUid.fill(0xAB);
    // Seven characters but eight bytes in UTF-8. The offsets in the test of damaged bytes are
    // computed from that byte length.
    a->className = L"Fen\u00eatre";
    a->extraData = {9, 8, 7};
    auto& caption = addField<AnnotationFieldText>(*a, L"Caption");
    // The second symbol lies above U+FFFF and takes four bytes in UTF-8, which tests the
    // conversion beyond the common range.
    caption.text = L"T\u00fcr \U0001F6AA";
    caption.isEditable = 0;
    caption.extraData = {42};
    addField<AnnotationFieldUrl>(*a, L"WebLink").url = "https://example.org/a?b=c";
    addField<AnnotationFieldNumber>(*a, L"Width").number = -0.125;
    auto& photo = addField<AnnotationFieldPhoto>(*a, L"Photo");
    photo.photo = somePhoto(kPhotoSourceExternalCam);
    photo.isMandatory = 1;
    const char content[] = {'%', 'P', 'D', 'F'};
    addField<AnnotationFieldFile>(*a, L"Plan").setFile(content, 4, L"plan.pdf", "application/pdf");
    auto& latLong = addField<AnnotationFieldLatLong>(*a, L"Lat/Long");
    latLong.latitude = 48.1234567891234;
    // NaN is unequal to itself, so this member can be checked only with isnan or through the
    // encoded bytes.
    latLong.longitude = std::numeric_limits<double>::quiet_NaN();
    latLong.altitude = 512.0;
    latLong.epsgCode = 4326;
    addField<AnnotationFieldPlane>(*a, L"");
    addField<AnnotationFieldCylinder>(*a, L"");
    return a;
}

// The one kind here that carries its photo directly in the annotation and not in a field, so photo
// checks have to cover it separately.
std::shared_ptr<SceneAnnotationUnfinished> unfinishedWithPhoto()
{
    auto u = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::makeVector(0.f, 0.f, 1000.f)));
    u->initialized = true;
    u->targetKind = SceneAnnotation::Photo;
    u->centreDepth = 1000.f;
    u->photo = somePhoto(kPhotoSourceTabletCam);
    u->applyDefaultClass();
    return u;
}

// Two marked cells in different corners force the tree to split; the coverage test needs more than
// three nodes to damage. Origin and cell size differ between x and y, so swapped axes show.
CellQuadtree someCoverage()
{
    CellQuadtree c;
    c.reset(0, 0, 8, 8, 0, 16);
    c.leafAt(1, 1, 2) = 1;
    c.leafAt(6, 5, 3) = 1;
    c.originX = -100.0;
    c.originY = 25.0;
    c.cellSizeX = 10.0;
    c.cellSizeY = 12.5;
    return c;
}

std::shared_ptr<SceneAnnotation> detectedPlane()
{
    DetectedPlane detected;
    detected.valid = true;
    detected.support = 812.0;
    detected.point = TooN::makeVector(0.0, 0.0, 1500.0);
    detected.normal = TooN::makeVector(0.0, 0.0, -1.0);
    // Lies on the plane, at z = 1500 like the plane's point, and is also handed to the constructor
    // below.
    detected.seedPoint = TooN::makeVector(10.0, 20.0, 1500.0);
    detected.coveredCells = someCoverage();
    auto plane = std::make_shared<ScenePrimitivePlane>(4, detected, TooN::makeVector(10.0, 20.0, 1500.0));
    plane->applyDefaultClass();
    return plane;
}

std::shared_ptr<SceneAnnotation> detectedCylinder()
{
    DetectedCylinder detected;
    detected.valid = true;
    detected.support = 99.5;
    detected.spareFlag = true;
    detected.spareValue = -3.25;
    detected.axisPoint = TooN::makeVector(100.0, 0.0, 2000.0);
    detected.axisDirection = TooN::makeVector(0.0, 1.0, 0.0);
    detected.radius = 45.5;
    detected.inward = true;
    detected.coveredCells = someCoverage();
    // The last point lies on the surface: the axis passes through z = 2000, and 2000 + 45.5 =
    // 2045.5.
    return std::make_shared<ScenePrimitiveCylinder>(7, detected, TooN::makeVector(100.0, 0.0, 2045.5));
}

// The order is part of the contract: tests address 0 as the point with every field, 2 as the
// coordinate, 3 as the unfinished one, 4 as the plane and 5 as the cylinder.
std::vector<std::shared_ptr<SceneAnnotation>> everyKind()
{
    auto photo = std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::makeVector(4.f, 5.f, 6.f)));
    photo->applyDefaultClass();
    auto coord = std::make_shared<SceneAnnotationCoord>(AnnotationPosition(TooN::Zeros));
    coord->applyDefaultClass();
    coord->setLatLong(52.5, 13.4, 34.0, -1);
    return {everyFieldKind(), photo, coord, unfinishedWithPhoto(), detectedPlane(), detectedCylinder()};
}

// True only for a ReadException with code 1. A successful read or another code gives false, and
// other exception types escape and fail the test, so a crash-like error cannot pass as a refusal.
bool refused(const Bytes& bytes, bool asBlock)
{
    try {
        if (asBlock)
            scanfile::decodeAnnotationBlock(bytes);
        else
            scanfile::decodeAnnotationBody(bytes);
    } catch (const ReadException& e) {
        return e.code == 1;
    }
    return false;
}

// Overwrites four bytes in the host's byte order without checking the range, so at + 4 must not
// exceed the size.
void putU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A file that cannot be opened gives an empty vector, not an error; a caller that depends on the
// file has to check for that.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AnnotationBody, EveryKindAndFieldKindReadsBackAsStored)
{
    const auto written = everyKind();
    const Bytes block = scanfile::encodeAnnotationBlock(written);
    const auto read = scanfile::decodeAnnotationBlock(block);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i]->kind(), written[i]->kind());
        EXPECT_EQ(read[i]->uid(), written[i]->uid());
        // Comparing the encoded bytes covers all stored members at once, including the NaN
        // longitude, which would never compare equal as a number.
        EXPECT_EQ(scanfile::encodeAnnotationBody(*read[i]), scanfile::encodeAnnotationBody(*written[i]));
    }
    // The checks from here on use literal values. A member that both the encoder and the decoder
    // forgot would pass the byte comparison above but fails here.
    const SceneAnnotation& a = *read[0];
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.position()[2], 3000.f);
    EXPECT_NEAR(a.cameraPose.get_translation()[1], 20.0, 1e-12);
    EXPECT_EQ(a.className, L"Fen\u00eatre");
    EXPECT_EQ(a.quinceUid[15], 0xAB);
    EXPECT_EQ(a.extraData, (std::vector<char>{9, 8, 7}));
    ASSERT_EQ(a.getFieldCount(), 8);
    EXPECT_EQ(a.getCaption(), L"T\u00fcr \U0001F6AA");
    EXPECT_EQ(a.getField(0)->isEditable, 0);
    EXPECT_EQ(a.getField(0)->extraData, std::vector<char>{42});
    EXPECT_EQ(a.getWebLink(), "https://example.org/a?b=c");
    // any_cast throws if the value is not held as a double, so the type is tested as well.
    EXPECT_EQ(boost::any_cast<double>(a.getFieldValue(2)), -0.125);
    const auto& photo = static_cast<AnnotationFieldPhoto&>(*a.getField(3));
    EXPECT_EQ(photo.isMandatory, 1);
    EXPECT_EQ(photo.photo.imageData.size(), 7u);
    EXPECT_EQ(photo.photo.fileName, L"shot \u00e9.jpg");
    EXPECT_EQ(photo.photo.source, kPhotoSourceExternalCam);
    EXPECT_TRUE(photo.photo.thumbData.empty()) << "thumbnails are rebuilt, never stored";
    const auto& file = static_cast<AnnotationFieldFile&>(*a.getField(4));
    EXPECT_EQ(file.content.size(), 4u);
    EXPECT_EQ(file.mimeType, "application/pdf");
    const AnnotationLatLong latLong = a.getLatLong();
    EXPECT_EQ(latLong.latitude, 48.1234567891234);  // doubles, not floats
    EXPECT_TRUE(std::isnan(latLong.longitude));
    EXPECT_EQ(latLong.epsgCode, 4326);
    EXPECT_EQ(a.getFieldType(6), AnnotationFieldBase::Plane);
    EXPECT_EQ(a.getFieldType(7), AnnotationFieldBase::Cylinder);

    // A cast to a reference throws on the wrong class, so this also proves that the matching
    // subclass was created.
    const auto& u = dynamic_cast<const SceneAnnotationUnfinished&>(*read[3]);
    EXPECT_TRUE(u.initialized);
    EXPECT_EQ(u.targetKind, SceneAnnotation::Photo);
    EXPECT_EQ(u.centreDepth, 1000.f);
    EXPECT_EQ(u.photo.width, 640);
    EXPECT_EQ(u.photo.source, kPhotoSourceTabletCam);
    EXPECT_EQ(read[2]->getLatLong().latitude, 52.5);

    const auto& plane = dynamic_cast<const ScenePrimitivePlane&>(*read[4]);
    EXPECT_EQ(plane.id, 4);
    EXPECT_EQ(plane.plane.normal[2], -1.0);
    // someCoverage gives the same tree on each call, so a fresh one serves as the reference.
    EXPECT_EQ(plane.plane.coveredCells.nodeCount, someCoverage().nodeCount);
    EXPECT_EQ(plane.plane.coveredCells.payloadAt(6, 5), 1);
    EXPECT_EQ(plane.getCaption(), L"");
    EXPECT_EQ(plane.getFieldCount(), 4);
    const auto& cylinder = dynamic_cast<const ScenePrimitiveCylinder&>(*read[5]);
    EXPECT_EQ(cylinder.kind(), SceneAnnotation::Cylinder);
    EXPECT_EQ(cylinder.cylinder.radius, 45.5);
    EXPECT_TRUE(cylinder.cylinder.inward);
    EXPECT_EQ(cylinder.cylinder.spareValue, -3.25);
}

TEST(AnnotationBody, CutLyingOrUnknownBytesAreRefusedWhole)
{
    const Bytes body = scanfile::encodeAnnotationBody(*everyFieldKind());
    const Bytes block = scanfile::encodeAnnotationBlock(everyKind());
    // Tries each shorter length from 0 up to one byte less than the whole. No prefix may read as a
    // complete body, so a member must not be treated as optional when the bytes run out.
    for (std::size_t length = 0; length < body.size(); ++length)
        ASSERT_TRUE(refused(Bytes(body.begin(), body.begin() + length), false)) << "body cut at " << length;
    for (std::size_t length = 0; length < block.size(); ++length)
        ASSERT_TRUE(refused(Bytes(block.begin(), block.begin() + length), true)) << "block cut at " << length;

    // Offsets of the body: kind 0, identifier 1, position 17, visible 29,
    // pose 30, distance 126, built-in 130, key frame 134, class name 150.
    const std::size_t classNameLength = 150;
    // The name takes 8 bytes, which puts the field count at 150+4+8 = 162 and the first field's
    // type at 162+4+4 = 170. The fixed offsets above add up the same way: 17 plus three floats is
    // 29, and 30 plus twelve doubles is 126. A change to the body layout means adjusting them all.
    const std::size_t fieldCount = classNameLength + 4 + std::string("Fen\xc3\xaatre").size();
    const std::size_t firstFieldType = fieldCount + 4 + 4;
    // Works on a copy, so each case differs from the valid body in one place only.
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes b = body;
        b[at] = value;
        return b;
    };
    auto withU32 = [&](std::size_t at, std::uint32_t value) {
        Bytes b = body;
        putU32(b, at, value);
        return b;
    };
    Bytes trailing = body;
    trailing.push_back(0);
    Bytes lyingBlockCount = block;
    // The count promises more bodies than any real block could back, so the reader has to refuse
    // it without relying on the number.
    putU32(lyingBlockCount, 0, 0xFFFFFFFFu);
    Bytes shortBlockCount = block;
    // The block holds six bodies. With a count of 3, the bytes of the other three remain after the
    // last counted one, and the block must be refused for them.
    putU32(shortBlockCount, 0, 3);  // one body left over

    // Flags accept only 0 and 1, 0x7FC00000 is the bit pattern of a float NaN, and the byte 0xFF
    // never occurs in UTF-8. The kinds None and Line have names but cannot be stored, so having a
    // name is not enough to be accepted.
    const struct {
        const char* name;
        Bytes bytes;
        bool asBlock;
    } cases[] = {
        {"unknown kind", with(0, 8), false},
        {"kind None", with(0, 0), false},
        {"kind Line", with(0, 4), false},
        {"NaN position", withU32(17, 0x7FC00000u), false},
        {"visible flag 2", with(29, 2), false},
        {"built-in flag 2", with(130, 2), false},
        {"class name not UTF-8", with(classNameLength + 4, 0xFF), false},
        {"field count beyond the body", withU32(fieldCount, 0x10000000u), false},
        {"unknown field type", with(firstFieldType, 9), false},
        {"field type None", with(firstFieldType, 0), false},
        {"a byte after the last member", trailing, false},
        {"block count beyond the block", lyingBlockCount, true},
        {"block count below its bodies", shortBlockCount, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refused(c.bytes, c.asBlock));
    }
}

// A photo's JPEG header is checked when the body is read, with the limits
// of every picture a scan file holds: a few hundred bytes announcing
// gigabytes of pixels never reach a decoder. Unfinished annotations carry a
// photo of their own.
TEST(AnnotationBody, PhotosWhoseHeaderPromisesMoreThanTheLimitsAreRefused)
{
    // The stored width and height are 16 x 16 whatever the JPEG claims, so a refusal can come only
    // from looking into the JPEG's own header.
    const auto withPhoto = [](const std::vector<std::uint8_t>& jpeg) {
        auto a = std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::Zeros));
        a->applyDefaultClass();
        addField<AnnotationFieldPhoto>(*a, L"Photo").photo.setPhoto(reinterpret_cast<const char*>(jpeg.data()),
                                                                   static_cast<int>(jpeg.size()), 16, 16, nullptr, 0,
                                                                   0, 0, 0, L"p.jpg", "jpg");
        return scanfile::encodeAnnotationBody(*a);
    };
    const auto unfinished = [](const std::vector<std::uint8_t>& jpeg) {
        auto u = unfinishedWithPhoto();
        // Swaps the picture bytes alone; the width and height set by somePhoto stay as they were.
        u->photo.imageData.assign(jpeg.begin(), jpeg.end());
        return scanfile::encodeAnnotationBody(*u);
    };
    // The refused 2000 x 2000 picture claims about 1950 pixels per byte, 4000000 over 2048. The
    // accepted wide one is built with one byte for 512 pixels. The two accepted cases guard
    // against limits that would turn away genuine pictures.
    const struct {
        const char* name;
        Bytes body;
        bool refused;
    } cases[] = {
        {"30000 x 30000 in 631 bytes", withPhoto(testsupport::jpegClaiming(30000, 30000, 631)), true},
        {"2000 x 2000 in 2 KiB", withPhoto(testsupport::jpegClaiming(2000, 2000, 2048)), true},
        {"a side above the stored limit", withPhoto(testsupport::jpegClaiming(kMaxStoredImageSide + 1, 8, 4096)), true},
        {"an unfinished annotation's photo", unfinished(testsupport::jpegClaiming(30000, 30000, 631)), true},
        {"a true header", withPhoto(testsupport::jpegClaiming(16, 16, 0)), false},
        {"the largest side, backed by its bytes",
         withPhoto(testsupport::jpegClaiming(kMaxStoredImageSide, 64, kMaxStoredImageSide * 64 / 512)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused(c.body, false), c.refused);
    }
}

TEST(AnnotationBody, FlippedBytesAreRefusedOrReadAsSomethingStorable)
{
    const Bytes good = scanfile::encodeAnnotationBody(*unfinishedWithPhoto());
    // The standard fixes the output of mt19937 for a given seed, so a failing round fails again
    // with the same flips.
    std::mt19937 random(60);
    for (int round = 0; round < 3000; ++round) {
        Bytes body = good;
        // One to three flips, by round. Two of them may hit the same bit and cancel out, which
        // leaves a valid body, and that is accepted too.
        for (int i = 0, flips = 1 + round % 3; i < flips; ++i)
            body[random() % body.size()] ^= std::uint8_t(1u << (random() % 8));
        try {
            // Whatever the reader accepts must be stable: once stored again, it reads and stores
            // to identical bytes. The damaged input itself is not compared, as reading may adjust
            // the pose.
            const auto read = scanfile::decodeAnnotationBody(body);
            // Stores again and reads back the same (the pose may be made
            // orthonormal once).
            const Bytes again = scanfile::encodeAnnotationBody(*read);
            ASSERT_EQ(scanfile::encodeAnnotationBody(*scanfile::decodeAnnotationBody(again)), again);
        } catch (const ReadException&) {
        }
    }
}

// Encodes the map as it stands, broken or not, so the cases below can present the reader with maps
// it has to refuse.
Bytes coverageBytes(const CellQuadtree& c)
{
    scanfile::BlockWriter out;
    scanfile::putCoverage(out, c);
    return out.bytes();
}

TEST(AnnotationBody, CoverageMapsWithBadCellsOrChildLinksAreRefused)
{
    const CellQuadtree written = someCoverage();
    // The cases below write to nodes 1 and 2, so the tree must really have them.
    ASSERT_GT(written.nodeCount, 3u);
    const Bytes good = coverageBytes(written);
    {
        scanfile::BlockReader in(good);
        const CellQuadtree read = scanfile::getCoverage(in);
        // Shows that the reader consumes exactly what was written; leftover bytes would shift
        // whatever follows a map inside a body.
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(read.nodeCount, written.nodeCount);
        EXPECT_EQ(read.payloadAt(6, 5), 1);
        EXPECT_EQ(read.payloadAt(0, 7), 0);
        EXPECT_EQ(coverageBytes(read), good);
    }
    const auto refusedCoverage = [](const CellQuadtree& c) {
        // Encoded outside the try block, so only an exception raised by reading counts as a
        // refusal.
        const Bytes bytes = coverageBytes(c);
        scanfile::BlockReader in(bytes);
        try {
            scanfile::getCoverage(in);
        } catch (const ReadException&) {
            return true;
        }
        return false;
    };
    // Applies one change to a copy of the valid map, which keeps the cases independent of each
    // other.
    const auto changed = [&](auto change) {
        CellQuadtree c = written;
        change(c);
        return c;
    };
    // A child link must lie above its parent's index and below the node count. The index then
    // grows with each step down the tree, so a walk cannot go round in circles or leave the array.
    // The two box cases keep the width or height at 8, so it is the position near the integer
    // limits that is refused, not the size.
    const struct {
        const char* name;
        CellQuadtree coverage;
    } cases[] = {
        {"zero cell size", changed([](CellQuadtree& c) { c.cellSizeX = 0.0; })},
        {"negative cell size", changed([](CellQuadtree& c) { c.cellSizeY = -1.0; })},
        {"NaN cell size", changed([](CellQuadtree& c) { c.cellSizeY = std::nan(""); })},
        {"child is its own parent", changed([](CellQuadtree& c) { c.nodes[1][0] = 1; })},
        {"child before its parent", changed([](CellQuadtree& c) { c.nodes[2][3] = 0; })},
        {"child past the node count", changed([](CellQuadtree& c) { c.nodes[0][2] = c.nodeCount; })},
        {"no root", changed([](CellQuadtree& c) { c.nodeCount = 0; })},
        {"box at the top of the integer range",
         changed([](CellQuadtree& c) { c.x1 = std::numeric_limits<std::int32_t>::max(), c.x0 = c.x1 - 8; })},
        {"box at the bottom of the integer range",
         changed([](CellQuadtree& c) { c.y0 = std::numeric_limits<std::int32_t>::min(), c.y1 = c.y0 + 8; })},
        {"centre far outside", changed([](CellQuadtree& c) { c.centreX = std::numeric_limits<std::int32_t>::min(); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedCoverage(c.coverage));
    }
    // Cuts at each shorter length, including an empty input.
    for (std::size_t length = 0; length < good.size(); ++length) {
        scanfile::BlockReader in(std::span<const std::uint8_t>(good.data(), length));
        EXPECT_THROW(scanfile::getCoverage(in), ReadException) << "cut at " << length;
    }
}

TEST(AnnotationBody, JournalRecordsNewAnnotationsAndReplaysThemWhole)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    const auto kinds = everyKind();
    // These two bytes stand for the journal's header, so that records can be appended behind them;
    // they are skipped when the final journal is put together.
    Bytes interrupted{1, 0};
    auto append = [&](std::uint16_t type, const Bytes& payload) {
        const Bytes encoded = SaveState::encodeRecord(type, payload);
        interrupted.insert(interrupted.end(), encoded.begin(), encoded.end());
    };
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        journal.pushScene("/s.hv");
        for (const auto& a : kinds)
            journal.pushNewAnnotation(a);
        // The journal is closed before its file is read back.
        journal.disable();
        const SaveState::ParsedJournal parsed = SaveState::parse(fileBytes(path));
        // The scene record comes first, hence the one extra record and the index 1 + i in the
        // loop.
        ASSERT_EQ(parsed.records.size(), 1 + kinds.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            EXPECT_EQ(parsed.records[1 + i].type, 12);
            EXPECT_EQ(parsed.records[1 + i].payload.front(), kinds[i]->kind()) << "the kind code leads";
            append(12, parsed.records[1 + i].payload);
        }
    }
    // A damaged body between them is skipped; the others replay.
    Bytes damaged = scanfile::encodeAnnotationBody(*kinds[0]);
    // Turns the kind code into 4, the Line kind, which the body reader refuses.
    damaged[0] = 4;
    append(12, damaged);
    // The final file holds the header, a scene record, the six good annotations and the damaged
    // one last.
    Bytes journalBytes{1, 0};
    const Bytes scene = SaveState::encodeRecord(1, Bytes{'/', 's'});
    journalBytes.insert(journalBytes.end(), scene.begin(), scene.end());
    journalBytes.insert(journalBytes.end(), interrupted.begin() + 2, interrupted.end());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(journalBytes.data()), std::streamsize(journalBytes.size()));
    }
    SaveState journal;
    std::vector<std::shared_ptr<SceneAnnotation>> replayed;
    // Connected before the playback starts. Without a receiver object the connection is direct, so
    // the lambda runs inside playbackOne and the list is complete when the loop ends.
    QObject::connect(&journal, &SaveState::playbackNewAnnotation,
                     [&](std::shared_ptr<SceneAnnotation> a) { replayed.push_back(std::move(a)); });
    ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
    // Reads the scene record and moves past it, so that the loop below starts at the first
    // annotation.
    ASSERT_EQ(journal.getSceneAndMovePlaybackPosition().toStdString(), "/s");
    journal.clear();
    // Seven records need far fewer than 20 steps. The bound makes a journal that never finishes
    // fail the count below instead of hanging the test.
    for (int guard = 0; guard < 20 && journal.requiresPlayback(); ++guard)
        journal.playbackOne();
    // Six, not seven: the damaged record produces no signal and does not stop the others.
    ASSERT_EQ(replayed.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(scanfile::encodeAnnotationBody(*replayed[i]), scanfile::encodeAnnotationBody(*kinds[i]));
}

TEST(AnnotationBody, ScanFileKeepsAnnotationsAndDropsADamagedBlockWhole)
{
    ScanFileMetaData written;
    written.caption = "Scan";
    written.annotations = everyKind();
    std::ostringstream out;
    SlimHvFileInterface::writeFormatTag(out, SerializeHv);
    SlimHvFileInterface::writeMetaData(out, written);
    const std::string file = out.str();

    ScanFileMetaData read;
    {
        std::istringstream in(file);
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
    }
    ASSERT_EQ(read.annotations.size(), written.annotations.size());
    EXPECT_EQ(read.annotations[3]->kind(), SceneAnnotation::Unfinished);
    std::ostringstream again;
    SlimHvFileInterface::writeFormatTag(again, SerializeHv);
    SlimHvFileInterface::writeMetaData(again, read);
    // The whole file must come out the same, so neither reading nor writing may add anything of
    // its own, such as a time or a history line.
    EXPECT_EQ(again.str(), file);

    // A bad field type in the second annotation: none of the block is added.
    std::string damaged = file;
    const std::string photoCaption = "Caption";
    std::size_t at = damaged.find(photoCaption);
    // The first hit is the caption field of the annotation with every field, the second that of
    // the photo annotation.
    at = damaged.find(photoCaption, at + 1);  // the photo annotation's caption field
    ASSERT_NE(at, std::string::npos);
    // Counting back from the name, there are four bytes of length and before them the type, hence
    // 5. No field type has the code 9.
    damaged[at - 5] = 9;  // its type byte, before the name's length
    {
        // The record still holds the six annotations of the first read, so the empty list expected
        // below also shows that old ones do not survive a failed block.
        std::istringstream in(damaged);
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
    }
    EXPECT_TRUE(read.annotations.empty());
    EXPECT_EQ(read.caption, written.caption) << "the rest of the metadata still loads";
}

TEST(AnnotationBody, FuzzerSeedsAreValidInputs)
{
    // The folder comes from a macro that the build has to define as a string.
    const std::string seeds = ORBEX_ANNOTATION_SEEDS_DIR;
    const Bytes point = fileBytes(seeds + "/point-every-field.bin");
    ASSERT_FALSE(point.empty());
    // The seeds are stored bytes with content of their own, here seven fields and the caption
    // Door. After a change to the body layout this test fails until they are written anew.
    const auto a = scanfile::decodeAnnotationBody(point);
    EXPECT_EQ(a->getCaption(), L"Door");
    EXPECT_EQ(a->getFieldCount(), 7);
    EXPECT_EQ(scanfile::decodeAnnotationBody(fileBytes(seeds + "/unfinished.bin"))->kind(), SceneAnnotation::Unfinished);
    const Bytes block = fileBytes(seeds + "/block.bin");
    // The block and coverage seeds start with one byte that is not part of the encoded data, so it
    // is skipped here; the two body seeds are decoded from their first byte.
    EXPECT_EQ(scanfile::decodeAnnotationBlock(std::span<const std::uint8_t>(block).subspan(1)).size(), 2u);
    const Bytes coverage = fileBytes(seeds + "/coverage.bin");
    const std::span<const std::uint8_t> coverageInput = std::span<const std::uint8_t>(coverage).subspan(1);
    scanfile::BlockReader in(coverageInput);
    EXPECT_EQ(scanfile::getCoverage(in).nodeCount, 3u);
}

} // namespace annotation_body_test
