/*
 * Writes small synthetic frames through the point cloud writers into a temporary folder, reads the
 * files back and compares them with what the frames must give. Text formats are cut into lines and
 * fields, binary PLY into header, count and raw records; expected positions come from scanPoint,
 * which places a pixel in scan space, followed by outputPoint, which applies the output transform
 * and unit. Other tests go through the export's file handling: refused formats, cancelling,
 * replaced files and folders, progress reports and file names. Each test makes its own temporary
 * folder where it writes, so checks that count directory entries see nothing but that export's
 * traces.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/PointCloudExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// getline drops the "\n" but keeps a "\r", and a final newline adds no empty entry: "a\nb\n" gives
// two lines. The line counts asserted below rely on both.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A separator at the end of the line adds no empty field ("1;2;" gives two), while two separators
// in a row give an empty one between them.
std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep))
        fields.push_back(field);
    return fields;
}

// One row of the table. setUp changes the fresh frame and settings before the export, and check
// later receives those same objects, so the expected position follows whatever setUp changed.
struct PtsCase {
    const char* name;
    TarnSerializationFormat format;
    std::function<void(ExportFrame&, PointExtractionSettings&)> setUp;
    std::size_t expectedCount;
    // Number of columns in every point line, the count line excluded.
    std::size_t expectedFields;
    // Checks the first written point against the pixel it must come from.
    std::function<void(const ExportFrame&, const PointExtractionSettings&, const std::vector<double>&)> check;
};

// Recomputes where pixel (x, y) must land and compares it with the first three columns. The
// tolerance is one step of the fourth decimal plus one percent, so a coordinate that was cut
// instead of rounded passes, as does the noise of parsing it back.
void expectPixel(const ExportFrame& frame, const PointExtractionSettings& s, int x, int y, const std::vector<double>& v)
{
    const Expected e = outputPoint(scanPoint(frame, x, y), s.outputTransform, s.unitScale);
    EXPECT_NEAR(v[0], e.x, 1e-4 * 1.01);
    EXPECT_NEAR(v[1], e.y, 1e-4 * 1.01);
    EXPECT_NEAR(v[2], e.z, 1e-4 * 1.01);
}

} // namespace

// A 2 x 2 frame at 1 m: each row changes one setting and checks count, columns
// and where the first point lands.
TEST(PointCloudExportTest, FourPixelFrameTable)
{
    // A rotation about a skew axis with an unequal translation, so that applying the transform
    // instead of its inverse, or swapping axes, moves the point well beyond the tolerance.
    const TooN::SE3<double> principal(TooN::SO3<double>(TooN::makeVector(0.3, -0.2, 0.9)), TooN::makeVector(120.0, -40.0, 7.5));
    // Points are written row by row. When (0,0) is dropped the first line therefore comes from
    // (1,0), which is how the rows below show which pixel went missing, and 50 % thinning also
    // starts with (1,0).
    const std::vector<PtsCase> cases = {
        {"XYZI gives X Y Z and intensity", SerializePtsVariant2, [](ExportFrame&, PointExtractionSettings&) {}, 4, 4,
         [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) {
             expectPixel(f, s, 0, 0, v);
             // Integer mean of the three colour channels: 230 / 3 gives 76, the fraction is cut.
             EXPECT_EQ(v[3], (10 + 20 + 200) / 3);
         }},
        {"XYZRGB", SerializePts, [](ExportFrame&, PointExtractionSettings&) {}, 4, 6,
         [](const ExportFrame&, const PointExtractionSettings&, const std::vector<double>& v) {
             // This form has the colour directly after the coordinates, in the order red, green,
             // blue, and no intensity column, hence six fields.
             EXPECT_EQ(v[3], 10);
             EXPECT_EQ(v[4], 20);
             EXPECT_EQ(v[5], 200);
         }},
        {"unit 1000 divides", SerializePtsVariant1, [](ExportFrame&, PointExtractionSettings& s) { s.unitScale = 1000.0; }, 4, 7,
         [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) {
             expectPixel(f, s, 0, 0, v);
             // 1000 mm divided by a unit of 1000 mm is 1. The tight tolerance is possible because
             // the value is exact in the seven decimals written for this unit.
             EXPECT_NEAR(v[2], 1.0, 1e-9);
         }},
        {"50 % keeps two", SerializePtsVariant2, [](ExportFrame&, PointExtractionSettings& s) { s.percentage = 50; }, 2, 4,
         [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 1, 0, v); }},
        {"trim drops the key pixel", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings& s) {
             // The key colour marks a pixel without colour. Trimming removes it and leaves three
             // points; the next row repeats the frame without trimming and keeps four.
             f.color[CVD::ImageRef(0, 0)] = CVD::kNoColourKey;
             s.trimNoColorPoints = true;
         },
         3, 4, [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 1, 0, v); }},
        {"key pixel kept without trimming", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings&) { f.color[CVD::ImageRef(0, 0)] = CVD::kNoColourKey; }, 4, 4,
         [](const ExportFrame&, const PointExtractionSettings&, const std::vector<double>&) {}},
        {"output transform applies its inverse", SerializePtsVariant2,
         [principal](ExportFrame& f, PointExtractionSettings& s) {
             s.outputTransform = principal;
             // The frame gets a pose of its own as well, so the check covers the pose and the
             // output transform working together and not just one of them.
             f.pose = somePose(0.4, 25.0, 1.1);
         },
         4, 4, [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 0, 0, v); }},
        {"beyond max depth dropped", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings& s) {
             f.depth[CVD::ImageRef(0, 0)] = 3000;
             s.maxDepthMm = 2000;
             // With edge dropping on, the step from 3000 to 1000 mm would also take the neighbours
             // (1,0) and (0,1), and the count would no longer show the depth limit alone.
             s.dropDepthEdges = false;
         },
         3, 4, [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 1, 0, v); }},
        {"depth edge dropped on both sides", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings&) {
             // The neighbours (1,0) and (0,1) lie on the other side of the step and go too. (1,1)
             // touches (0,0) only diagonally, which does not count as an edge, so it is the one
             // point left.
             f.depth[CVD::ImageRef(0, 0)] = 1200;  // 200 mm step: beyond the 90 mm jump
         },
         1, 4, [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 1, 1, v); }},
        {"small step is no edge", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings&) { f.depth[CVD::ImageRef(0, 0)] = 1020; }, 4, 4,
         [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 0, 0, v); }},
        {"no depth, no point", SerializePtsVariant2,
         [](ExportFrame& f, PointExtractionSettings&) { f.depth[CVD::ImageRef(0, 0)] = 0; }, 3, 4,
         [](const ExportFrame& f, const PointExtractionSettings& s, const std::vector<double>& v) { expectPixel(f, s, 1, 0, v); }},
    };
    for (const PtsCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // Frame and settings are built anew for every row, otherwise one row's setUp would leak
        // into the next.
        ExportFrame frame = flatFrame(2, 2, 1000);
        PointExtractionSettings settings;
        c.setUp(frame, settings);
        PointWriteOptions options;
        options.separator = ";";
        serializePointCloud({frame}, dir.file("out.pts"), c.format, settings, options);
        const auto text = lines(readFile(dir.file("out.pts")));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], std::to_string(c.expectedCount));
        // One count line and one line per point. This must be an ASSERT: the code below reads
        // text[1].
        ASSERT_EQ(text.size(), c.expectedCount + 1);
        for (std::size_t i = 1; i < text.size(); ++i)
            EXPECT_EQ(split(text[i], ';').size(), c.expectedFields) << text[i];
        // A row that expects no points has no first line to parse.
        if (c.expectedCount == 0)
            continue;
        std::vector<double> values;
        for (const auto& field : split(text[1], ';'))
            values.push_back(std::stod(field));
        // 4 decimals by default in millimetres, 7 in metres.
        EXPECT_EQ(split(text[1], ';')[0].size() - split(text[1], ';')[0].find('.') - 1,
                  settings.unitScale == 1000.0 ? 7u : 4u);
        // Runs last, when the column count is known to have been tested and the fields have been
        // parsed into numbers.
        c.check(frame, settings, values);
    }
}

TEST(PointCloudExportTest, PtsPrecisionAndCycloneForm)
{
    testsupport::TempDir dir;
    ExportFrame frame = flatFrame(2, 2, 1000);
    // White and black are the two ends of the intensity scale, so the pair fixes the whole range
    // of this variant.
    frame.color[CVD::ImageRef(0, 0)] = CVD::Rgb<unsigned char>(255, 255, 255);
    frame.color[CVD::ImageRef(1, 0)] = CVD::Rgb<unsigned char>(0, 0, 0);
    PointWriteOptions options;
    options.highPrecision = true;
    options.forCyclone = true;  // space separated whatever the separator
    serializePointCloud({frame}, dir.file("c.pts"), SerializePtsVariant1, {}, options);
    const auto text = lines(readFile(dir.file("c.pts")));
    ASSERT_EQ(text.size(), 5u);
    // The separator option is left at its default, which the unit test further down reads as a
    // comma. Splitting at spaces into seven fields therefore shows that the Cyclone form overrides
    // it.
    const auto white = split(text[1], ' ');
    const auto black = split(text[2], ' ');
    ASSERT_EQ(white.size(), 7u);
    // Counts the digits after the point: "1.2345678" has 9 characters with the point at index 1,
    // and 9 - 1 - 1 = 7.
    EXPECT_EQ(white[0].size() - white[0].find('.') - 1, 7u);
    // This variant spreads intensity over -2048 to 2047, unlike the plain 0 to 255 mean of
    // Variant2 in the table above.
    EXPECT_EQ(white[3], "2047");
    EXPECT_EQ(black[3], "-2048");
}

namespace {

// A PLY file taken apart: the header text up to and including its end_header line, the vertex
// count stated there, and the binary records untouched. The count is the header's claim; tests
// compare it with the body size themselves.
struct PlyContent {
    std::string header;
    std::uint64_t count = 0;
    std::string body;
};

PlyContent readPly(const std::string& path)
{
    PlyContent ply;
    const std::string bytes = readFile(path);
    // The first match is the right one: the header stands before the binary body, so the same
    // bytes occurring by chance among the records cannot move the cut.
    const auto end = bytes.find("end_header\n");
    EXPECT_NE(end, std::string::npos);
    // "end_header\n" is 11 characters long, so the body starts exactly at the first record.
    ply.header = bytes.substr(0, end + 11);
    ply.body = bytes.substr(end + 11);
    const auto at = ply.header.find("element vertex ");
    // "element vertex " is 15 characters long; stoull then reads digits and stops at the line end.
    ply.count = std::stoull(ply.header.substr(at + 15));
    return ply;
}

// Reads a value from the raw body. memcpy is needed because records of 15, 27 or 35 bytes leave
// most values unaligned. Bytes are not swapped, so the little-endian file is read correctly on a
// little-endian host, and the caller must keep offset + sizeof(T) inside the buffer.
template <typename T>
T readAt(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

TEST(PointCloudExportTest, BinaryPlyLayouts)
{
    struct Case {
        const char* name;
        PointWriteOptions options;
        // Bytes per vertex: three floats and three colour bytes make 15, three doubles and colour
        // 27, floats with a float normal and colour 12 + 12 + 3 = 27, and FSSR adds two more
        // floats for 35.
        std::size_t recordSize;
    };
    PointWriteOptions plain, precise, normals, fssr;
    precise.highPrecision = true;
    normals.includeNormals = true;
    fssr.forFSSR = true;
    const std::vector<Case> cases = {
        {"float", plain, 15}, {"double", precise, 27}, {"normals", normals, 27}, {"fssr", fssr, 35}};
    ExportFrame frame = flatFrame(3, 3, 1500, somePose(0.2, 10.0));
    // One pixel without depth: it must be left out of the count, and its neighbours must stay,
    // since a missing depth is not treated as a depth edge.
    frame.depth[CVD::ImageRef(2, 2)] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        PointExtractionSettings settings;
        settings.unitScale = 10.0;
        // The same frame goes in twice, so a count of 16 shows that the header covers all frames
        // and not just the first or last.
        serializePointCloud({frame, frame}, dir.file("p.ply"), SerializePly, settings, c.options);
        const PlyContent ply = readPly(dir.file("p.ply"));
        EXPECT_NE(ply.header.find("format binary_little_endian 1.0"), std::string::npos);
        EXPECT_EQ(ply.count, 16u);  // 8 valid pixels per frame
        // Guards the reads at fixed offsets below, which do not check bounds.
        ASSERT_EQ(ply.body.size(), ply.count * c.recordSize);
        const Expected e = outputPoint(scanPoint(frame, 0, 0), settings.outputTransform, 10.0);
        const double x = c.options.highPrecision ? readAt<double>(ply.body, 0) : readAt<float>(ply.body, 0);
        EXPECT_NEAR(x, e.x, 1e-4);
        if (c.options.includeNormals || c.options.forFSSR) {
            EXPECT_NE(ply.header.find("property float nx"), std::string::npos);
            // A flat wall facing the camera: the normal is the camera's -z axis in scan space.
            const auto R = frame.pose.get_rotation().get_matrix();
            // The normal stands between coordinates and colour: x, y, z take bytes 0 to 11, nx
            // starts at 12, ny at 16 and nz at 20. This holds for float coordinates, which both
            // cases that reach this line use.
            const float nz = readAt<float>(ply.body, 20);
            // The pose takes scan space to camera space, so the camera's z axis seen in scan space
            // is row 2 of R, and the z part of its opposite is -R[2][2]. The unit of 10 does not
            // enter: normals stay at length one.
            EXPECT_NEAR(nz, -R[2][2], 1e-4);
        }
        if (c.options.forFSSR) {
            EXPECT_NE(ply.header.find("property float value\nproperty float confidence\n"), std::string::npos);
            // After the normal come three colour bytes at 24 to 26, then value at 27 and
            // confidence at 31. The expected value is 1500 / 500 / 10 = 0.3, so it is divided by
            // the unit just as the coordinates are.
            EXPECT_NEAR(readAt<float>(ply.body, 27), 1500.0 / 500.0 / 10.0, 1e-5);
            EXPECT_EQ(readAt<float>(ply.body, 31), 1.0f);
        }
    }
}

TEST(PointCloudExportTest, ObjAndPtxLayouts)
{
    testsupport::TempDir dir;
    ExportFrame frame = flatFrame(3, 2, 1000);
    // The same hole is treated in two ways below: OBJ leaves the point out, PTX keeps a line for
    // it.
    frame.depth[CVD::ImageRef(1, 0)] = 0;
    PointWriteOptions options;
    options.includeNormals = true;
    serializePointCloud({frame}, dir.file("o.obj"), SerializeObj, {}, options);
    const auto obj = lines(readFile(dir.file("o.obj")));
    ASSERT_EQ(obj.size(), 11u);  // the unit comment, then 5 points, each v and vn
    EXPECT_EQ(obj[0], "# length unit: millimetre (mm)");
    const auto v = split(obj[1], ' ');
    // A vertex line is "v", three coordinates and three colour parts. OBJ takes colour as a
    // fraction, so red 10 becomes 10 / 255, about 0.0392.
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0], "v");
    EXPECT_NEAR(std::stod(v[4]), 10 / 255.0, 1e-4);
    EXPECT_EQ(split(obj[2], ' ')[0], "vn");

    serializePointCloud({frame, frame}, dir.file("g.ptx"), SerializePtx, {}, {});
    const auto ptx = lines(readFile(dir.file("g.ptx")));
    ASSERT_EQ(ptx.size(), 2u * (10 + 6));  // header of ten lines and the full grid, per frame
    // The header opens with the number of columns, then the number of rows, of the 3 x 2 frame.
    EXPECT_EQ(ptx[0], "3");
    EXPECT_EQ(ptx[1], "2");
    // Column order: (0,0), (0,1), (1,0) - the missing pixel - , ...
    const Expected first = scanPoint(frame, 0, 1);
    const auto second = split(ptx[11], ' ');
    ASSERT_EQ(second.size(), 7u);
    EXPECT_NEAR(std::stod(second[1]), first.y, 1e-4);
    // Readers find a pixel by its place in the grid, so the missing one still takes a line: zero
    // coordinates, intensity 0.5 and black.
    EXPECT_EQ(ptx[12], "0 0 0 0.5 0 0 0");
}

// PLY and OBJ state the unit of their coordinates in a comment, in fixed
// English words whatever the program's language; the multi-file layout's
// files too. An unlisted size is stated by its size. The text formats keep
// a tenth of a micrometre in any unit: more decimals for larger units.
TEST(PointCloudExportTest, PlyAndObjStateTheirUnitAndTextKeepsItsResolution)
{
    struct Case {
        double unit;
        const char* statement;
        // Four decimals of a millimetre, plus as many as the unit needs to stay that fine. For an
        // inch, six decimals are steps of 0.0000254 mm; five would be 0.000254 mm, coarser than
        // the 0.0001 mm wanted.
        std::size_t decimals;
    };
    // The two feet are passed as floats widened to double, so a unit must be recognised despite
    // float rounding. Yet they differ by just about 0.0006 mm, so the match has to be close enough
    // to keep them apart.
    for (const Case& c : {Case{1.0, "millimetre (mm)", 4}, Case{10.0, "centimetre (cm)", 5},
                          Case{1000.0, "metre (m)", 7}, Case{25.4, "inch (in)", 6}, Case{double(304.8f), "foot (ft)", 7},
                          Case{double(float(1200000.0 / 3937.0)), "US survey foot (ft(US))", 7},
                          Case{2.5, "unit of 2.5 mm", 5}}) {
        SCOPED_TRACE(c.statement);
        testsupport::TempDir dir;
        PointExtractionSettings settings;
        settings.unitScale = c.unit;
        const std::vector<ExportFrame> frames = {flatFrame(2, 2, 1000)};
        serializePointCloud(frames, dir.file("u.ply"), SerializePly, settings, {});
        serializePointCloud(frames, dir.file("u.obj"), SerializeObj, settings, {});
        serializeMultiFiles(frames, dir.path(), "frames", SerializePly, settings, {});
        const std::string comment = std::string("comment length unit: ") + c.statement + "\n";
        // The leading newline in the search makes sure the comment begins a header line of its
        // own.
        EXPECT_NE(readPly(dir.file("u.ply")).header.find("\n" + comment), std::string::npos);
        EXPECT_NE(readPly(dir.file("frames/frames_00000.ply")).header.find("\n" + comment), std::string::npos);
        const auto obj = lines(readFile(dir.file("u.obj")));
        EXPECT_EQ(obj.at(0), std::string("# length unit: ") + c.statement);
        const std::string x = split(obj.at(1), ' ').at(1);
        EXPECT_EQ(x.size() - x.find('.') - 1, c.decimals) << x;
        serializePointCloud(frames, dir.file("u.pts"), SerializePts, settings, {});
        const std::string ptsX = split(lines(readFile(dir.file("u.pts"))).at(1), ',').at(0);
        EXPECT_EQ(ptsX.size() - ptsX.find('.') - 1, c.decimals) << ptsX;
    }
}

TEST(PointCloudExportTest, RefusedFormatsLeaveNoFile)
{
    struct Case {
        TarnSerializationFormat format;
        const char* file;
        const char* message;
    };
    // The last row asks for PLY but names the file .RCS: the extension alone leads to the refusal,
    // in upper case too.
    const std::vector<Case> cases = {
        {SerializeHva, "s.hva", ".hva export is not available in this build."},
        {SerializePtg, "s.ptg", "PTG export is not available in this build."},
        {SerializeLaz, "s.laz", "LAZ export is not available in this build."},
        {SerializePod, "s.pod", "POD export is not available in this build."},
        {SerializeRcs, "s.rcs", "RCS export is not available in this build."},
        {SerializePly, "s.RCS", "RCS export is not available in this build."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        try {
            serializePointCloud({flatFrame(2, 2, 1000)}, dir.file(c.file), c.format, {}, {});
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << "no refusal";
        } catch (const GSUserException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The refusal must come without a trace: neither the target nor a temporary file may be
        // left.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(PointCloudExportTest, CancelledExportLeavesEarlierFileAndNoTemporary)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("scene.ply");
    { std::ofstream(target) << "earlier"; }
    CancelFlag cancel;
    // Set before the first call and never reset, so every export in this test starts out
    // cancelled.
    cancel.set();
    for (TarnSerializationFormat format : {SerializePly, SerializePts, SerializeLas}) {
        EXPECT_THROW(serializePointCloud({flatFrame(4, 4, 1000)}, target, format, {}, {}, nullptr, &cancel), GSUserException);
        EXPECT_EQ(readFile(target), "earlier");
        // Exactly one entry, the earlier file: an unfinished temporary beside it would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    // E57 has an entry point of its own, so the loop over formats does not reach it.
    EXPECT_THROW(serializeToE57({flatFrame(4, 4, 1000)}, target, {}, nullptr, &cancel), GSUserException);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PointCloudExportTest, ReplacedFileKeepsItsPermissionsAndFoldersAreRefused)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("scene.pts");
    { std::ofstream(target) << "earlier"; }
    // Mode 0640. A newly created file commonly gets 0644 instead, so the check would notice an
    // export that swaps in a new file without carrying the mode over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    serializePointCloud({flatFrame(2, 2, 1000)}, target, SerializePts, {}, {});
    EXPECT_NE(readFile(target), "earlier");
    // The mask leaves out bits such as "unknown", which are no part of the mode.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A folder in the target's place is never replaced by a file.
    const std::string folder = dir.file("folder.ply");
    fs::create_directory(folder);
    EXPECT_THROW(serializePointCloud({flatFrame(2, 2, 1000)}, folder, SerializePly, {}, {}), GSUserException);
    EXPECT_TRUE(fs::is_directory(folder));
    // scene.pts and folder.ply; a third entry would be a temporary left by the refused export.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(PointCloudExportTest, ProgressReachesOne)
{
    // Keeps every reported value so that the order can be checked as well as the last one.
    struct Recorder : ProgressCallback {
        std::vector<float> values;
        void report(float v) override { values.push_back(v); }
    } recorder;
    ProgressHandler progress(&recorder);
    testsupport::TempDir dir;
    serializePointCloud({flatFrame(2, 2, 1000), flatFrame(2, 2, 1000)}, dir.file("p.ply"), SerializePly, {}, {}, &progress);
    ASSERT_FALSE(recorder.values.empty());
    EXPECT_FLOAT_EQ(recorder.values.back(), 1.0f);
    // Progress may repeat a value but must never go back, also not when the second frame begins.
    EXPECT_TRUE(std::is_sorted(recorder.values.begin(), recorder.values.end()));
}

TEST(PointCloudExportTest, ImageFileNamesKeepWideIndices)
{
    EXPECT_EQ(frameImageFileName("site", true, 7), "site_SensorFrame_00007.jpg");
    // Five digits are a minimum width: 7 is padded to 00007, while 123456 is written whole, so
    // large indices cannot collide.
    EXPECT_EQ(frameImageFileName("site", true, 123456), "site_SensorFrame_123456.jpg");
    EXPECT_EQ(frameImageFileName("site", false, 42), "site_HiResShot_00042.jpg");
}

namespace {

// Reads coordinates of a high precision PLY without normals, whose records are three doubles and
// three colour bytes, 27 in all. Other layouts would be read at wrong offsets.
std::vector<std::array<double, 3>> plyDoublePoints(const std::string& path)
{
    const PlyContent ply = readPly(path);
    std::vector<std::array<double, 3>> points;
    for (std::uint64_t i = 0; i < ply.count; ++i)
        points.push_back({readAt<double>(ply.body, i * 27), readAt<double>(ply.body, i * 27 + 8),
                          readAt<double>(ply.body, i * 27 + 16)});
    return points;
}

} // namespace

// The aln matrices must carry every frame file onto the one-file export, and
// poses.txt must be the pose list itself.
TEST(PointCloudExportTest, MultiFilePlyMatchesOneFileExport)
{
    testsupport::TempDir dir;
    // Two clearly different poses, so that using one frame's matrix for the other cannot pass.
    const std::vector<ExportFrame> frames = {flatFrame(3, 3, 1200, somePose(0.1, 5.0, 1.2)),
                                             flatFrame(3, 3, 900, somePose(-0.7, 80.0, 0.9))};
    PointExtractionSettings settings;
    settings.outputTransform = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 1.2)), TooN::makeVector(3.0, 4.0, 5.0));
    settings.unitScale = 25.4;
    PointWriteOptions options;
    options.highPrecision = true;
    serializePointCloud(frames, dir.file("all.ply"), SerializePly, settings, options);
    serializeMultiFiles(frames, dir.path(), "scan", SerializePly, settings, options);
    const auto all = plyDoublePoints(dir.file("all.ply"));

    const auto aln = lines(readFile(dir.file("scan/alignFile.aln")));
    // Fourteen lines: the number of frames, six lines per frame (file name, "#", four matrix rows)
    // and a closing "0".
    ASSERT_EQ(aln.size(), 1u + 2 * 6 + 1);
    EXPECT_EQ(aln[0], "2");
    EXPECT_EQ(aln.back(), "0");
    // Runs on across both frames, because the one-file export holds the frames' points one after
    // another in the same order.
    std::size_t next = 0;
    for (int f = 0; f < 2; ++f) {
        const std::string name = aln[1 + f * 6];
        EXPECT_EQ(name, f == 0 ? "scan_00000.ply" : "scan_00001.ply");
        EXPECT_EQ(aln[2 + f * 6], "#");
        double m[3][4];
        for (int r = 0; r < 3; ++r) {
            const auto row = split(aln[3 + f * 6 + r], ' ');
            for (int c = 0; c < 4; ++c)
                m[r][c] = std::stod(row[c]);
        }
        for (const auto& p : plyDoublePoints(dir.file("scan/" + name))) {
            ASSERT_LT(next, all.size());
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3], all[next][r], 1e-4);
            ++next;
        }
    }
    // Together with the ASSERT_LT above this shows that the frame files hold exactly as many
    // points as the single file.
    EXPECT_EQ(next, all.size());

    std::ostringstream poseList;
    writePoseList({frames[0].pose, frames[1].pose}, settings.outputTransform, settings.unitScale, "scan", true, poseList);
    EXPECT_EQ(readFile(dir.file("scan/poses.txt")), poseList.str());
    // Each line: name, comma, 16 values; the translation is the camera centre
    // in the output system and unit.
    const auto poseLines = lines(poseList.str());
    ASSERT_EQ(poseLines.size(), 2u);
    for (int f = 0; f < 2; ++f) {
        const auto nameAndMatrix = split(poseLines[f], ',');
        ASSERT_EQ(nameAndMatrix.size(), 2u);
        EXPECT_EQ(nameAndMatrix[0], f == 0 ? "scan_SensorFrame_00000.jpg" : "scan_SensorFrame_00001.jpg");
        const auto values = split(nameAndMatrix[1], ' ');
        ASSERT_EQ(values.size(), 17u);  // 16 values, each followed by a space, then CR
        EXPECT_EQ(values[16], "\r");
        const auto& pose = frames[f].pose;
        // The pose maps scan space to camera space, so its inverse takes the camera's origin to
        // the camera centre in the scan.
        const TooN::Vector<3, double> centre = pose.inverse() * TooN::makeVector(0.0, 0.0, 0.0);
        const Expected c = outputPoint({centre[0], centre[1], centre[2]}, settings.outputTransform, settings.unitScale);
        // The matrix is written row by row, so the translation ends the first three rows: values
        // 3, 7 and 11. Value 15 is the corner 1, with seven decimals.
        EXPECT_NEAR(std::stod(values[3]), c.x, 1e-6);
        EXPECT_NEAR(std::stod(values[7]), c.y, 1e-6);
        EXPECT_NEAR(std::stod(values[11]), c.z, 1e-6);
        EXPECT_EQ(values[15], "1.0000000");
    }
}

TEST(PointCloudExportTest, MultiFileRefusesExistingFolderAndCleansUpAfterCancel)
{
    testsupport::TempDir dir;
    fs::create_directory(dir.file("scan"));
    EXPECT_THROW(serializeMultiFiles({flatFrame(2, 2, 1000)}, dir.path(), "scan", SerializePly, {}, {}), GSUserException);
    // The final true allows an existing folder, which the call before refused under the same name.
    EXPECT_NO_THROW(serializeMultiFiles({flatFrame(2, 2, 1000)}, dir.path(), "scan", SerializePtx, {}, {}, true));
    EXPECT_TRUE(fs::exists(dir.file("scan/scan_00000.ptx")));

    struct CancelAfterFirst : ProgressCallback {
        CancelFlag* flag = nullptr;
        void report(float v) override
        {
            // A report of 0 does not cancel; the first real progress does, when the export is
            // already under way.
            if (v > 0)
                flag->set();
        }
    } canceller;
    CancelFlag cancel;
    canceller.flag = &cancel;
    ProgressHandler progress(&canceller);
    EXPECT_THROW(serializeMultiFiles({flatFrame(2, 2, 1000), flatFrame(2, 2, 1000)}, dir.path(), "other", SerializePly,
                                     {}, {}, false, &progress, &cancel),
                 GSUserException);
    // This run made the folder itself, so cancelling must remove the folder too and not just the
    // files in it.
    EXPECT_FALSE(fs::exists(dir.file("other")));
}

namespace {

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    // Reads bytes unchanged in binary mode. The map sorts by name, so two folders can be compared
    // with == whatever order the directory is listed in.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        contents[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return contents;
}

// Sets the flag at the first report that reaches the given progress. With the default of 0 that is
// the very first report.
struct CancelAtProgress : ProgressCallback {
    CancelFlag* flag = nullptr;
    float at = 0;
    void report(float v) override
    {
        if (v >= at)
            flag->set();
    }
};

} // namespace

// Exporting again into the folder of an earlier export: a cancelled run gives
// back every earlier file as it was (those it replaced included) and removes
// those it added; a completed run leaves only the export's own files.
TEST(PointCloudExportTest, MultiFileReExportCancelledLeavesTheEarlierExport)
{
    testsupport::TempDir dir;
    serializeMultiFiles({flatFrame(2, 2, 1000)}, dir.path(), "scan", SerializePly, {}, {});
    const std::map<std::string, std::string> earlier = folderContents(dir.file("scan"));
    // The align file, the pose list and one frame file.
    ASSERT_EQ(earlier.size(), 3u);
    // Three frames over an export of one: scan_00000.ply is replaced and two files are added, so
    // both kinds of undoing are needed.
    const std::vector<ExportFrame> again = {flatFrame(2, 2, 2000), flatFrame(2, 2, 2500), flatFrame(2, 2, 3000)};

    // Different moments of cancelling, so that different numbers of files have been written when
    // the undoing starts.
    for (const float cancelAt : {0.3f, 0.6f, 0.9f}) {
        SCOPED_TRACE(cancelAt);
        CancelFlag cancel;
        CancelAtProgress canceller;
        canceller.flag = &cancel;
        canceller.at = cancelAt;
        ProgressHandler progress(&canceller);
        EXPECT_THROW(serializeMultiFiles(again, dir.path(), "scan", SerializePly, {}, {}, true, &progress, &cancel),
                     GSUserException);
        // Compares names and bytes. It also means that every turn of the loop starts from the same
        // earlier export.
        EXPECT_EQ(folderContents(dir.file("scan")), earlier);
    }

    serializeMultiFiles(again, dir.path(), "scan", SerializePly, {}, {}, true);
    const std::map<std::string, std::string> replaced = folderContents(dir.file("scan"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : replaced)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"alignFile.aln", "poses.txt", "scan_00000.ply", "scan_00001.ply",
                                               "scan_00002.ply"}));
    EXPECT_NE(replaced.at("scan_00000.ply"), earlier.at("scan_00000.ply"));
}

// Frames larger than the writer's chunks, thinned, trimmed and with depth
// edges: the binary PLY body holds, in order, exactly the points extract()
// gives (float and double coordinates), so the encoding thread neither drops,
// repeats nor reorders any.
TEST(PointCloudExportTest, PipelinedPlyMatchesExtractedPoints)
{
    // 220 x 120 pixels make 26400 per frame, of which 37 % is about 9768, so the three frames give
    // some 29000 points before edges and trimming.
    std::vector<ExportFrame> frames;
    for (int f = 0; f < 3; ++f) {
        ExportFrame frame = flatFrame(220, 120, static_cast<unsigned short>(1000 + 100 * f), somePose(0.1 * f, 20.0 * f));
        for (int y = 0; y < 120; ++y)
            for (int x = 150; x < 220; ++x)
                frame.depth[CVD::ImageRef(x, y)] = 2500;  // a step: its edge pixels are dropped
        frame.color[CVD::ImageRef(5, 5)] = CVD::kNoColourKey;
        frames.push_back(std::move(frame));
    }
    PointExtractionSettings settings;
    settings.percentage = 37;
    settings.trimNoColorPoints = true;
    settings.unitScale = 25.4;
    std::vector<ExportPoint> expected;
    // One extractor takes the frames in export order and adds to the same vector. More than 20000
    // points can only come together if the frames accumulate.
    PointExtractor extractor(settings);
    for (const ExportFrame& frame : frames)
        extractor.extract(frame, PointSpace::Output, expected);
    ASSERT_GT(expected.size(), 20000u);

    for (bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "double" : "float");
        PointWriteOptions options;
        options.highPrecision = precise;
        testsupport::TempDir dir;
        serializePointCloud(frames, dir.file("p.ply"), SerializePly, settings, options);
        const PlyContent ply = readPly(dir.file("p.ply"));
        ASSERT_EQ(ply.count, expected.size());
        const std::size_t record = precise ? 27 : 15;
        ASSERT_EQ(ply.body.size(), ply.count * record);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ExportPoint& e = expected[i];
            const std::size_t at = i * record;
            const double x = precise ? readAt<double>(ply.body, at) : readAt<float>(ply.body, at);
            // z follows x and y: two doubles put it at byte 16, two floats at byte 8.
            const double z = precise ? readAt<double>(ply.body, at + 16) : readAt<float>(ply.body, at + 8);
            ASSERT_NEAR(x, e.x, precise ? 1e-9 : 1e-4) << i;
            ASSERT_NEAR(z, e.z, precise ? 1e-9 : 1e-4) << i;
            // Colour takes the last three bytes of a record, red first and blue last. The cast
            // matters because char may be signed, where 200 would read as -56.
            ASSERT_EQ(std::uint8_t(ply.body[at + record - 3]), e.r) << i;
            ASSERT_EQ(std::uint8_t(ply.body[at + record - 1]), e.b) << i;
        }
    }
}

// Cancelling while the encoding thread waits for the writer: the export
// stops with GSUserException (no hang) and leaves no file.
TEST(PointCloudExportTest, CancelDuringPipelinedPlyLeavesNoFile)
{
    struct CancelHalfway : ProgressCallback {
        CancelFlag flag;
        void report(float v) override
        {
            // Cancels after some progress, not at the start, so that writing is already going on.
            if (v > 0.2f)
                flag.set();
        }
    } canceller;
    ProgressHandler progress(&canceller);
    // 120000 pixels per frame and 480000 in all, about 7 MB of records, which leaves plenty of
    // work after the flag is set.
    std::vector<ExportFrame> frames(4, flatFrame(400, 300, 1200));
    testsupport::TempDir dir;
    EXPECT_THROW(serializePointCloud(frames, dir.file("p.ply"), SerializePly, {}, {}, &progress, &canceller.flag),
                 GSUserException);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
