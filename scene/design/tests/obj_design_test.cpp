/*
 * Tests the path from OBJ text to a loaded design: units from comment lines, vertices and faces,
 * flat shading, centring, and the hand-over to the scene data with its mesh cache. Most tests
 * write a small file to a temporary folder, read it with readObjDesign and look at the mesh and
 * its offset; a refused file comes back as an empty optional. Bad faces are dropped one by one,
 * whereas a bad vertex or a passed limit refuses the whole file. The large-design test reads from
 * memory and measures the allocations.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/AllocationWatch.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "scene/design/ObjDesignReader.h"
#include "scene/design/SceneDesignData.h"

namespace {

std::string writeObjFile(const testsupport::TempDir& dir, const std::string& text, const std::string& name = "d.obj")
{
    const std::string path = dir.file(name);
    // Binary mode keeps the line ends as the tests wrote them, \r\n included. The temporary stream
    // closes at the end of the statement, so the text is on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// No face uses the fourth vertex, yet it sets the y extent: the triangle alone reaches only 2, so
// the bounds must cover vertices that faceting drops.
const char* const kTriangleLines = "v 0 0 0\nv 1 0 0\nv 0 2 0\nv 4 4 4\nf 1 2 3\n";

TEST(ObjDesignUnits, UnitWordsInTableOrder)
{
    // Case does not matter, and unit words contain one another: \"kilometers\" includes \"meter\"
    // and must still give 1000000, not 1000. The order in which words are tried therefore decides
    // the result.
    const struct {
        const char* line;
        bool known;
        float scale; // 0: millimetres, the scale stays
    } cases[] = {
        {"# ModelUnit: meter", true, 1000.0f},
        {"# ModelUnit: kilometers", true, 1000000.0f},
        {"# ModelUnit: Centimetre", true, 10.0f},
        {"# ModelUnit: decimeter", true, 100.0f},
        {"# ModelUnit: MILE", true, 1852000.0f},
        {"# ModelUnit: USSurveyFeet", true, 304.80059814453125f},
        {"# ModelUnit: US SURVEY FEET", true, 304.8f}, // "FEET" on its own
        {"# ModelUnit: foot", true, 304.8f},
        {"# ModelUnit: inch", true, 25.4f},
        {"# ModelUnit: millimetre", true, 0.0f},
        {"# ModelUnit: cubits", false, 0.0f},
    };
    for (const auto& c : cases) {
        const objdesign::UnitWord unit = objdesign::unitOfCommentLine(c.line);
        EXPECT_EQ(unit.known, c.known) << c.line;
        EXPECT_EQ(unit.scale.value_or(0.0f), c.scale) << c.line;
    }
}

TEST(ObjDesignUnits, HaveDesignFileUnits)
{
    testsupport::TempDir dir;
    EXPECT_EQ(objdesign::haveDesignFileUnits(writeObjFile(dir, "# ModelUnit: meter\r\nv 0 0 0\n", "a.obj")), 1);
    // \"# meter\" without the ModelUnit key does not count, and an unknown word leaves the answer
    // at 0. The value -1 is kept for a file that cannot be opened.
    EXPECT_EQ(objdesign::haveDesignFileUnits(writeObjFile(dir, "# ModelUnit: cubits\n# meter\n", "b.obj")), 0);
    EXPECT_EQ(objdesign::haveDesignFileUnits(dir.file("missing.obj")), -1);
}

TEST(ObjDesignReader, UnitScaleFromCommentsOrTheCaller)
{
    testsupport::TempDir dir;
    // A caller's scale of -1 leaves the choice to the comments, and a positive one overrides them.
    // Among comments a later scale replaces an earlier one (inch, then MILE gives 1852000), but
    // millimetre sets none, so the 1000 from meter stays. Without either the scale is 1.
    const struct {
        std::string comments;
        float callerScale;
        double expectedScale;
    } cases[] = {
        {"# ModelUnit: meter\n", -1.0f, 1000.0},
        {"# ModelUnit: kilometers\n", -1.0f, 1000000.0},
        {"# ModelUnit: meter\n# ModelUnit: millimetre\n", -1.0f, 1000.0},
        {"# ModelUnit: inch\n# ModelUnit: MILE\n", -1.0f, 1852000.0},
        {"# ModelUnit: USSURVEYFEET\n", -1.0f, double(304.8006f)},
        {"# ModelUnit: meter\n", 25.4f, double(25.4f)},
        {"", -1.0f, 1.0},
    };
    for (const auto& c : cases) {
        const auto design = objdesign::readObjDesign(writeObjFile(dir, c.comments + kTriangleLines), c.callerScale);
        ASSERT_TRUE(design.has_value()) << c.comments;
        // The y extent of the file is 4 units (0 to 4).
        EXPECT_DOUBLE_EQ((*design->mesh.boxMax)[1] - (*design->mesh.boxMin)[1], 4.0 * c.expectedScale)
            << c.comments;
    }
}

TEST(ObjDesignReader, FaceReferences)
{
    testsupport::TempDir dir;
    // References count from 1, and only the vertex number before the first slash matters. A face
    // needs three or four valid corners; four are split as 0 1 2 and 0 2 3. Negative, zero,
    // malformed or too large references drop that face alone, so the last case keeps its second
    // triangle.
    const struct {
        const char* faces;
        std::vector<std::uint32_t> corners; // vertex numbers of the kept triangles, in order
    } cases[] = {
        {"f 1/1/1 2/2/2 3/3/3\n", {0, 1, 2}},
        {"f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}},
        {"f 1//7 2//7 3//7\r\n", {0, 1, 2}},
        {"f -1 -2 -3\n", {}},
        {"f 0 1 2\n", {}},
        {"f 1 2 3 4 1\n", {}},
        {"f 1 2\n", {}},
        {"f 1 2 x\n", {}},
        {"f 1 2 9\n", {}}, // past the four vertices
        {"f 1 2 9\nf 2 3 4\n", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n") + c.faces;
        const auto design = objdesign::readObjDesign(writeObjFile(dir, text), -1.0f);
        if (c.corners.empty()) {
            EXPECT_FALSE(design.has_value()) << c.faces; // no triangle left
            continue;
        }
        ASSERT_TRUE(design.has_value()) << c.faces;
        // Faceted: corner k is a copy of the vertex it named, offset included.
        ASSERT_EQ(design->mesh.vertexCount(), c.corners.size()) << c.faces;
        const double original[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // The reader adds the offset to each vertex to centre the design, so subtracting it gives
        // the coordinates back.
        for (std::size_t k = 0; k < c.corners.size(); ++k)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_DOUBLE_EQ(design->mesh.vertices[3 * k + axis] - design->offset[axis],
                                 original[c.corners[k]][axis])
                    << c.faces << " corner " << k;
    }
}

// The loaded design is shaded flat: each corner carries its face's normal,
// which follows the order in which the face names its vertices.
TEST(ObjDesignReader, CornersCarryTheirFaceNormal)
{
    testsupport::TempDir dir;
    // Both faces name the same three vertices in opposite order. They cannot share corners, since
    // each vertex would need two normals, hence 6 vertices and 18 normal components.
    const auto design =
        objdesign::readObjDesign(writeObjFile(dir, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 3 2\n"), -1.0f);
    ASSERT_TRUE(design.has_value());
    const std::vector<float> down = {0, 0, -1}, up = {0, 0, 1};
    ASSERT_EQ(design->mesh.normals.size(), 18u);
    for (int corner = 0; corner < 6; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(design->mesh.normals[3 * corner + axis], (corner < 3 ? down : up)[axis]) << corner;
    EXPECT_EQ(design->mesh.faceIndices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ObjDesignReader, BadVertexLinesFailTheLoad)
{
    testsupport::TempDir dir;
    for (const char* vertex : {"v 1 2\n", "v 1 x 3\n", "v 1 inf 3\n", "v nan 0 0\n", "v 1,5 2 3\n"}) {
        // The face uses only the valid vertices 2 to 4, so a reader that merely skipped the bad
        // line would still find a triangle or a wrong numbering. Skipping would also shift the
        // number of each later vertex.
        const std::string text = std::string(vertex) + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 2 3 4\n";
        EXPECT_FALSE(objdesign::readObjDesign(writeObjFile(dir, text), -1.0f).has_value()) << vertex;
    }
    EXPECT_FALSE(objdesign::readObjDesign(dir.file("missing.obj"), -1.0f).has_value());
}

// A design's size is bounded before it is held: a file with more triangles
// or vertices than the limits is refused with a message naming the limit,
// as soon as the line past it is read.
TEST(ObjDesignReader, DesignsBeyondTheLimitsAreRefused)
{
    testsupport::TempDir dir;
    objdesign::ObjLimits limits;
    // The limits are inclusive: five quads make exactly 10 triangles and two sets of four make 8
    // vertices, and both still load.
    limits.maxTriangles = 10;
    limits.maxVertices = 8;
    std::string quads;  // two triangles a line
    for (int i = 0; i < 5; ++i)
        quads += "f 1 2 3 4\n";
    const std::string fourVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const struct {
        const char* name;
        std::string text;
        bool read;
        const char* message;
    } cases[] = {
        {"the triangle limit", fourVertices + quads, true, nullptr},
        {"one triangle more", fourVertices + quads + "f 1 2 3\n", false, "more than 10 triangles"},
        {"the vertex limit", fourVertices + fourVertices + quads, true, nullptr},
        {"one vertex more", fourVertices + fourVertices + "v 0 0 1\n" + quads, false, "more than 8 vertices"},
        // Past the limit nothing is read: a damaged line after it does not matter.
        {"past the limit, then damage", fourVertices + quads + "f 1 2 3\nv x\n", false, "more than 10 triangles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in place before the read, and is made anew for each case so that a message from
        // an earlier one cannot satisfy the check.
        testsupport::ProcessLogCapture log;
        const auto design = objdesign::readObjDesign(writeObjFile(dir, c.text), -1.0f, limits);
        EXPECT_EQ(design.has_value(), c.read);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.contains(c.message));
        }
    }
}

std::size_t meshBytes(const PrimitiveDetectionResult& mesh)
{
    // For a faceted mesh this is 3 corners x (12 bytes of position + 12 of normal + 4 of index) =
    // 84 bytes a triangle.
    return mesh.vertices.size() * sizeof(float) + mesh.normals.size() * sizeof(float) +
           mesh.faceIndices.size() * sizeof(std::uint32_t);
}

// A design at the reader's triangle limit must fit beside the rest of the
// program: reading and faceting it hold little more than the final mesh (84
// bytes a triangle, the indexed faces 12 more), never the faceted mesh twice.
TEST(ObjDesignReader, ReadingALargeDesignHoldsLittleMoreThanItsFinalMesh)
{
    // 200 000 triangles, quads of a grid of 51 x 51 vertices over and over.
    std::string text;
    for (int y = 0; y < 51; ++y)
        for (int x = 0; x < 51; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + "\n";
    for (int quad = 0; quad < 100000; ++quad) {
        // Vertices count from 1 in rows of 51, so corner + 51 is the one a row further on: quad 0
        // names 1, 2, 53, 52. The grid has 50 x 50 cells, so 100000 quads go over it 40 times.
        const int corner = 1 + (quad % 50) + 51 * ((quad / 50) % 50);
        text += "f " + std::to_string(corner) + " " + std::to_string(corner + 1) + " " + std::to_string(corner + 52) +
                " " + std::to_string(corner + 51) + "\n";
    }
    std::istringstream in(text);
    std::optional<objdesign::ObjDesign> design;
    std::size_t peak = 0;
    {
        // The text and the stream exist before the watch starts, so the peak covers only what the
        // reader allocates. The design is declared outside to outlive the scope.
        allocation_watch::Scope watch;
        design = objdesign::readObjDesign(in, "grid.obj", -1.0f);
        peak = watch.peakGrowth();
    }
    ASSERT_TRUE(design.has_value());
    ASSERT_EQ(design->mesh.faceIndices.size(), 600000u);
    // 200000 triangles x 84 bytes are 16.8 MB, so the bound is 25.2 MB. Holding the faceted mesh
    // twice would take 33.6 MB and fail.
    EXPECT_LE(peak, meshBytes(design->mesh) * 3 / 2)
        << "peak " << peak << " bytes for a mesh of " << meshBytes(design->mesh);
}

TEST(ObjDesignReader, CubeIsCentredAndHandedToTheDesignData)
{
    testsupport::TempDir dir;
    std::string text;
    // The three bits of i choose the corner: bit 0 gives x = 0 or 2, bit 1 y = 0 or 4, bit 2 z = 0
    // or 6. For i = 5 that is (2, 0, 6), vertex 6 in the file.
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(2 * (i & 1)) + " " + std::to_string(4 * ((i >> 1) & 1)) + " " +
                std::to_string(6 * ((i >> 2) & 1)) + "\n";
    // Normals, texture coordinates, groups and objects must be passed over without disturbing the
    // vertex numbers or failing the load.
    text += "vn 0 0 1\nvt 0 0\ng cube\no cube\n";
    text += "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";
    const std::string path = writeObjFile(dir, text, "cube.OBJ");

    DesignCompareSceneData data;
    // The folder and the pointer are set before loading, because the load also writes the mesh
    // cache, which is found again through that pointer.
    data.setCacheFolder(dir.path());
    objdesign::pointAtLocalDesign(data.designDataPointer, path);
    EXPECT_EQ(data.designDataPointer.type, DesignDataPointer::kLocalObj);
    EXPECT_EQ(data.designDataPointer.properties.get<std::string>("LocalFile"), path);
    ASSERT_TRUE(objdesign::loadObjDesign(data, path, -1.0f));
    // The mesh cache now holds the design for this pointer.
    data.clearDesignMesh();
    EXPECT_TRUE(data.readMeshCache());
    EXPECT_EQ(data.designMesh().vertexCount(), 36u);
    DesignDataPointer other;
    // No such file is created: the type follows from the file name's ending, and the upper-case
    // .OBJ above shows that case is ignored.
    objdesign::pointAtLocalDesign(other, dir.file("design.ifcstream"));
    EXPECT_EQ(other.type, DesignDataPointer::kLocalDesignStream);
    ASSERT_TRUE(data.designOffset.has_value());
    for (int axis = 0; axis < 3; ++axis) {
        // The box 2 x 4 x 6 has its centre at (1, 2, 3), so the offset is (-1, -2, -3) and the
        // bounds become -(axis + 1) to axis + 1.
        EXPECT_EQ((*data.designOffset)[axis], -(axis + 1.0));
        EXPECT_EQ((*data.designMesh().boxMin)[axis], -(axis + 1.0f));
        EXPECT_EQ((*data.designMesh().boxMax)[axis], axis + 1.0f);
    }
    EXPECT_EQ(data.designMesh().vertexCount(), 36u);
    EXPECT_EQ(data.designMesh().normals.size(), 108u);
    EXPECT_TRUE(data.designMesh().indexGroups.empty());
}

} // namespace
