/*
 * Exercises the design pointer's stream form, the mesh and distance map caches and the private
 * folder, using real temporary directories. The cache tests write through one record and read
 * through the same one or a second with an equal pointer, and find the raw files through
 * privateFolderIn. Since a private folder belongs to the process and the base folder, not to a
 * record, two records given the same base see the same files, and the tests use TempDirs of their
 * own to stay apart.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/TempDir.h"
#include "scene/design/PrivateCacheFolder.h"
#include "scene/design/SceneDesignData.h"

namespace {

// The project name holds <, > and &, which XML must escape, so a round trip through the stream
// also covers escaping. Each call builds the keys in the same order, which makes two results
// match.
DesignDataPointer servicePointer()
{
    DesignDataPointer pointer;
    pointer.type = DesignDataPointer::kServiceModel;
    pointer.properties.put(designPointerKeys::appName, "Orbex");
    pointer.properties.put(designPointerKeys::serviceUrl, "https://design.example/api");
    pointer.properties.put(designPointerKeys::userName, "surveyor");
    pointer.properties.put(designPointerKeys::projectId, "17");
    pointer.properties.put(designPointerKeys::projectName, "Hall <B> & annex");
    pointer.properties.put(designPointerKeys::modelId, "4711");
    pointer.properties.put(designPointerKeys::modelName, "Ground floor");
    pointer.properties.put(designPointerKeys::modelVersion, "3");
    return pointer;
}

// A square of side 2 in the plane z = 0, cut along the diagonal from vertex 0 to vertex 2. It is
// centred on the origin, so the box reaches from -1 to 1 in x and y.
PrimitiveDetectionResult twoTriangleMesh()
{
    PrimitiveDetectionResult mesh;
    mesh.vertices = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.faceIndices = {0, 1, 2, 0, 2, 3};
    mesh.indexGroups.push_back({{0.5f, 0.5f, 0.5f, 1.0f}, 0, 6});
    mesh.updateBounds();
    return mesh;
}

// Gives an empty string when the file cannot be opened, so a missing file differs from a cleared
// one, which has one zero byte.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string streamOf(const DesignDataPointer& pointer)
{
    std::ostringstream out;
    pointer.write(out);
    return out.str();
}

// A step of 257 (0x101) in x changes both bytes of a sample from pixel to pixel. Large values wrap
// at 65536: with seed 60000, the pixel (639, 479) comes to 239072 and is stored as 42464.
CVD::Image<unsigned short> rampMap(int width, int height, unsigned short seed)
{
    CVD::Image<unsigned short> map(CVD::ImageRef(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map[CVD::ImageRef(x, y)] = static_cast<unsigned short>(seed + 257 * x + 31 * y);
    return map;
}

// A record using a fresh folder, pointing at the service model.
struct DesignRecordFixture {
    // Declared before the record, so the directory exists first and outlives the record that uses
    // it.
    testsupport::TempDir dir;
    DesignCompareSceneData record;
    DesignRecordFixture()
    {
        record.setCacheFolder(dir.path());
        record.designDataPointer = servicePointer();
    }
};

TEST(DesignDataPointer, StreamFormPerType)
{
    DesignDataPointer none;
    // One type byte and a four-byte length, all zero: without a design no text follows.
    EXPECT_EQ(streamOf(none), std::string(5, '\0'));

    const DesignDataPointer pointer = servicePointer();
    const std::string bytes = streamOf(pointer);
    EXPECT_EQ(bytes[0], 2);
    // Takes the two low bytes of the length, enough while the XML text is shorter than 65536
    // bytes. The 5 below is the type byte plus the four length bytes.
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[1]) |
                                                 static_cast<unsigned char>(bytes[2]) << 8);
    EXPECT_EQ(length + 5, bytes.size());
    EXPECT_NE(bytes.find("encoding=\"utf-8\""), std::string::npos);
    std::istringstream in(bytes);
    DesignDataPointer read;
    read.read(in);
    EXPECT_EQ(read.type, 2);
    EXPECT_TRUE(read.matches(pointer));
    EXPECT_EQ(read.properties.get<std::string>(designPointerKeys::projectName), "Hall <B> & annex");
}

TEST(DesignDataPointer, DamagedStreamsReadAsNoDesign)
{
    const std::string valid = streamOf(servicePointer());
    std::string negative = valid;
    // As a signed 32-bit number this length is -1; the next one, low byte first, is 0x70000000,
    // far more than the stream holds.
    negative.replace(1, 4, std::string("\xff\xff\xff\xff", 4));
    std::string huge = valid;
    huge.replace(1, 4, std::string("\x00\x00\x00\x70", 4));
    std::string badXml = valid;
    badXml.replace(valid.size() - 3, 3, "<<<");
    // The first two entries end inside the length field and one byte before the end of the text.
    // The last is the single zero byte that a cleared cache file holds.
    for (const std::string& bytes : {valid.substr(0, 3), valid.substr(0, valid.size() - 1), negative, huge, badXml,
                                     std::string(1, '\0')}) {
        std::istringstream in(bytes);
        // Starts out filled, so the checks below also show that a failed read resets the pointer
        // and does not leave the earlier design in it.
        DesignDataPointer read = servicePointer();
        read.read(in);
        EXPECT_EQ(read.type, 0);
        EXPECT_TRUE(read.properties.empty());
    }
}

TEST(DesignDataPointer, TreesMatchOnlyWithTheSameKeysInTheSameOrder)
{
    DesignDataPointer a;
    a.properties.put("ModelId", "1");
    a.properties.put("ModelName", "x");
    DesignDataPointer b;
    b.properties.put("ModelName", "x");
    b.properties.put("ModelId", "1");
    // Both trees hold the same pairs and differ in order alone. Code that fills a pointer must
    // therefore keep to one key order, or the cache of the same design is missed.
    EXPECT_FALSE(a.matches(b));
    b.properties.clear();
    b.properties.put("ModelId", "1");
    b.properties.put("ModelName", "x");
    b.type = DesignDataPointer::kLocalObj; // the type is not compared
    EXPECT_TRUE(a.matches(b));
}

TEST(DesignCompareSceneData, InverseDesignPoseTakesTheOffsetIntoAccount)
{
    DesignCompareSceneData record;
    EXPECT_FALSE(record.inverseDesignPose().has_value());
    // Without rotation the inverse is just the negated sum of translation and offset: -(1 + 10),
    // -2 and -3.
    record.designPose = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0));
    record.designOffset = TooN::makeVector(10.0, 0.0, 0.0);
    const TooN::SE3<double> inverse = *record.inverseDesignPose();
    const TooN::Vector<3, double> t = inverse.get_translation();
    EXPECT_DOUBLE_EQ(t[0], -11.0);
    EXPECT_DOUBLE_EQ(t[1], -2.0);
    EXPECT_DOUBLE_EQ(t[2], -3.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inverse.get_rotation().get_matrix()[r][c], r == c ? 1.0 : 0.0, 1e-15);

    // A turned pose: applying the inverse to the pose of a point gives it back.
    record.designPose = TooN::SE3<double>(TooN::makeVector(5.0, -1.0, 2.0, 0.3, -0.2, 0.9));
    // The pose above turns by about 0.97 radians, the length of (0.3, -0.2, 0.9). Unlike the
    // unrotated case, it shows whether the rotation is inverted and applied to translation and
    // offset alike.
    const TooN::Vector<3, double> scan = TooN::makeVector(4.0, 5.0, 6.0);
    const TooN::Vector<3, double> centred = *record.designPose * scan + *record.designOffset;
    const TooN::Vector<3, double> back = *record.inverseDesignPose() * centred;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], scan[i], 1e-12);
}

TEST(DesignCompareSceneData, MeshCacheRoundTripsForTheSameDesignOnly)
{
    DesignRecordFixture f;
    PrimitiveDetectionResult mesh = twoTriangleMesh();
    EXPECT_TRUE(f.record.setDesignMesh(std::move(mesh), TooN::makeVector(1.5, -2.0, 3.0)));
    // The mesh was handed over, not copied, and the source is left cleared.
    EXPECT_TRUE(mesh.vertices.empty());

    DesignCompareSceneData other;
    // The second record had no folder before, so this call clears nothing, and the cache just
    // written is still there to be read.
    other.setCacheFolder(f.dir.path());
    other.designDataPointer = servicePointer();
    ASSERT_TRUE(other.readMeshCache());
    EXPECT_EQ(other.designMesh().vertices, twoTriangleMesh().vertices);
    EXPECT_EQ(other.designMesh().indexGroups, twoTriangleMesh().indexGroups);
    ASSERT_TRUE(other.designMesh().boxMax.has_value());
    EXPECT_EQ((*other.designMesh().boxMax)[1], 1.0f);
    ASSERT_TRUE(other.designOffset.has_value());
    EXPECT_EQ((*other.designOffset)[0], 1.5);

    // Another model, or a record that names no design, finds no cache.
    other.designDataPointer.properties.put(designPointerKeys::modelVersion, "4");
    EXPECT_FALSE(other.readMeshCache());
    other.designDataPointer.clear();
    EXPECT_FALSE(other.readMeshCache());
}

TEST(DesignCompareSceneData, MeshCacheWithoutOffsetHoldsZerosAndNeverMatchesAnEmptyTree)
{
    DesignRecordFixture f;
    f.record.designDataPointer.clear();
    f.record.designDataPointer.type = DesignDataPointer::kLocalObj;
    f.record.setDesignMesh(twoTriangleMesh());
    EXPECT_FALSE(f.record.designOffset.has_value());
    const std::string folder = designcache::privateFolderIn(f.dir.path(), false);
    const std::string bytes = bytesOf(folder + DesignCompareSceneData::kMeshCacheName);
    // Type 3, an XML text for the empty tree, then three zero doubles.
    ASSERT_GT(bytes.size(), 5u);
    // One length byte is enough here, as the text for an empty tree is shorter than 256 bytes. The
    // offset follows at 5 + textLength and takes 3 * 8 = 24 bytes.
    const std::size_t textLength = static_cast<unsigned char>(bytes[1]);
    EXPECT_EQ(bytes.substr(5 + textLength, 24), std::string(24, '\0'));
    // The file was written by this very record, yet it is refused because the record's pointer has
    // no keys.
    EXPECT_FALSE(f.record.readMeshCache());
}

TEST(DesignCompareSceneData, ClearingAndChangingTheFolderDropTheCaches)
{
    DesignRecordFixture f;
    f.record.setDesignMesh(twoTriangleMesh());
    f.record.clearCacheFiles();
    // replaceDesignMesh writes no cache, so this mesh lives in memory alone. Had the read below
    // wrongly succeeded, the three sevens would be gone.
    PrimitiveDetectionResult marker;
    marker.vertices = {7, 7, 7};
    f.record.replaceDesignMesh(std::move(marker));
    EXPECT_FALSE(f.record.readMeshCache());
    EXPECT_EQ(f.record.designMesh().vertices, (std::vector<float>{7, 7, 7}));

    f.record.setDesignMesh(twoTriangleMesh());
    const std::string oldFolder = designcache::privateFolderIn(f.dir.path(), false);
    f.record.setCacheFolder(f.dir.path()); // unchanged: nothing happens
    // More than one byte means the file still has its mesh: setting the same folder again must not
    // clear it.
    EXPECT_GT(bytesOf(oldFolder + DesignCompareSceneData::kMeshCacheName).size(), 1u);
    testsupport::TempDir next;
    f.record.setCacheFolder(next.path());
    EXPECT_EQ(bytesOf(oldFolder + DesignCompareSceneData::kMeshCacheName), std::string(1, '\0'));
    EXPECT_EQ(f.record.cacheFolder(), next.path());
    // Nothing has been written under the new base, so no private folder exists there and the read
    // ends before any file is opened.
    EXPECT_FALSE(f.record.readMeshCache());
}

TEST(DesignCompareSceneData, DistanceMapsRoundTripExactly)
{
    DesignRecordFixture f;
    const std::vector<CVD::Image<unsigned short>> maps = {rampMap(320, 240, 3), rampMap(640, 480, 60000)};
    ASSERT_TRUE(f.record.writeDistanceMapCache(maps));
    // Begins with five images to show that a successful read replaces the list and does not append
    // to it.
    std::vector<CVD::Image<unsigned short>> read(5);
    ASSERT_TRUE(f.record.readDistanceMapCache(read));
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(read[i].size(), maps[i].size());
        EXPECT_TRUE(std::equal(maps[i].data(), maps[i].data() + maps[i].size().x * maps[i].size().y, read[i].data()));
    }
    // A damaged file is a miss that leaves the list as it was.
    const std::string path =
        designcache::privateFolderIn(f.dir.path(), false) + DesignCompareSceneData::kDistanceMapCacheName;
    const std::string bytes = bytesOf(path);
    // Half the file and all but its last byte. The second cut damages the end of the last PNG,
    // after the first map has been read, so it shows that no partial list gets out.
    for (const std::size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
        std::vector<CVD::Image<unsigned short>> kept(1);
        EXPECT_FALSE(f.record.readDistanceMapCache(kept));
        EXPECT_EQ(kept.size(), 1u);
    }
}

TEST(DesignCompareSceneData, FilesPlantedInTheSharedFolderAreNeverReadOrWritten)
{
    testsupport::TempDir shared;
    testsupport::TempDir elsewhere;
    // A valid mesh cache for our design, made by "another user", and a link
    // that would turn our writes onto a file of ours.
    {
        DesignCompareSceneData planter;
        planter.setCacheFolder(elsewhere.path());
        planter.designDataPointer = servicePointer();
        PrimitiveDetectionResult bogus = twoTriangleMesh();
        bogus.vertices[0] = 999.0f;
        planter.setDesignMesh(std::move(bogus));
        // The pointer in this copy equals the record's, so only the place of the file can make the
        // read below fail.
        std::filesystem::copy_file(designcache::privateFolderIn(elsewhere.path(), false) + "/desingCacheMesh",
                                   shared.file("desingCacheMesh"));
    }
    const std::string victim = elsewhere.file("victim");
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, shared.file("desingCacheDistanceMap"));
    const std::string planted = bytesOf(shared.file("desingCacheMesh"));

    DesignCompareSceneData record;
    record.setCacheFolder(shared.path());
    record.designDataPointer = servicePointer();
    // No private folder exists for this base yet, and reading does not make one, so both reads
    // miss without looking at the planted names.
    EXPECT_FALSE(record.readMeshCache());
    std::vector<CVD::Image<unsigned short>> maps;
    EXPECT_FALSE(record.readDistanceMapCache(maps));
    // Writing the mesh, writing the maps and clearing are the three ways in which a record touches
    // its files; none may reach the planted file or the link's target.
    record.setDesignMesh(twoTriangleMesh());
    EXPECT_TRUE(record.writeDistanceMapCache({rampMap(4, 3, 1)}));
    record.clearCacheFiles();
    EXPECT_EQ(bytesOf(victim), "precious");
    EXPECT_EQ(bytesOf(shared.file("desingCacheMesh")), planted);

    // Our own files sit in a folder only we may enter.
    const std::string folder = designcache::privateFolderIn(shared.path(), false);
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(DesignCompareSceneData, AFolderReplacedByALinkIsNotTrusted)
{
    testsupport::TempDir shared;
    testsupport::TempDir elsewhere;
    DesignRecordFixture f;
    f.record.setCacheFolder(shared.path());
    f.record.setDesignMesh(twoTriangleMesh());
    const std::string folder = designcache::privateFolderIn(shared.path(), false);
    // The process still remembers this path. With nothing there a new folder would be made, but
    // the link put in its place is found by lstat, which does not follow it, so the write is
    // refused.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory_symlink(elsewhere.path(), folder);
    EXPECT_FALSE(f.record.writeMeshCache());
    // Shows that the refusal came before anything was written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

} // namespace
