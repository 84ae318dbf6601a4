/*
 * Checks the distance maps of a synthetic room scanned against a design made from the same room,
 * so the right distances are known in advance. The fixture builds the scan, casts exact surface
 * hits for its level-2 pixels and stores the room's mesh as the design, with a cache folder of its
 * own. Tests then alter the pose, the mesh or single depths and call compute(), which passes
 * through to computeDistanceMaps(). Write access to the design is kept to short scopes that end
 * before computing starts. A pose changed without moveDesign() leaves the cache files in place,
 * which one test relies on.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/CoarseScenePoints.h"
#include "ui/design/workflow/DesignDistanceMaps.h"

#include "room_depth_support.h"

namespace {

using Maps = std::vector<CVD::Image<std::uint16_t>>;

// Appends a box given in metres as millimetre triangles. Bits 0, 1 and 2 of a corner's number
// choose hi over lo in x, y and z: corner 5 (binary 101) is hi x, lo y, hi z.
void addBoxTriangles(PrimitiveDetectionResult& mesh, const synthetic::Vec3& lo, const synthetic::Vec3& hi)
{
    // Read before the corners are added, so that the indices below point past the vertices of
    // earlier shapes.
    const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
    for (int i = 0; i < 8; ++i)
        mesh.vertices.insert(mesh.vertices.end(), {float(1000.0 * ((i & 1) ? hi[0] : lo[0])),
                                                   float(1000.0 * ((i & 2) ? hi[1] : lo[1])),
                                                   float(1000.0 * ((i & 4) ? hi[2] : lo[2]))});
    // Two triangles per side, in the order low z, high z, low y, high y, low x, high x. By the
    // right-hand rule their normals point into the box.
    const std::uint32_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                        {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& face : faces)
        for (const std::uint32_t corner : face)
            mesh.faceIndices.push_back(base + corner);
}

void addCylinderTriangles(PrimitiveDetectionResult& mesh, const synthetic::SyntheticScene::Cylinder& c)
{
    // The facets run inside the true circle by at most radius * (1 - cos(pi / 128)): about 0.05 mm
    // for a radius of 150 mm, too little to show in maps of whole millimetres.
    constexpr int kSegments = 128;
    const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
    for (int i = 0; i < kSegments; ++i) {
        const double angle = 2.0 * M_PI * i / kSegments;
        const float x = float(1000.0 * (c.x + c.radius * std::cos(angle)));
        const float y = float(1000.0 * (c.y + c.radius * std::sin(angle)));
        // Segment i puts its lower point at base + 2i and its upper one right after it, the layout
        // the faces below count on.
        mesh.vertices.insert(mesh.vertices.end(), {x, y, float(1000.0 * c.zMin), x, y, float(1000.0 * c.zMax)});
    }
    for (std::uint32_t i = 0; i < kSegments; ++i) {
        // The modulo closes the tube: segment 127 joins back to segment 0. The ends stay open,
        // without caps.
        const std::uint32_t a = base + 2 * i, b = base + 2 * ((i + 1) % kSegments);
        mesh.faceIndices.insert(mesh.faceIndices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
}

// The synthetic room as its own design: millimetres, centred on its bounds.
struct RoomDesign {
    PrimitiveDetectionResult mesh;
    TooN::Vector<3, double> offset;
};

// Joins all shapes in one mesh and moves it to be centred on the origin. The offset is what was
// added to each vertex: a room from 0 to 4000 along x has its centre at 2000, gets the offset
// -2000 and then runs from -2000 to 2000.
RoomDesign roomDesign(const synthetic::SyntheticScene& room)
{
    RoomDesign design;
    for (const auto& box : room.boxes())
        addBoxTriangles(design.mesh, box.min, box.max);
    for (const auto& cylinder : room.cylinders())
        addCylinderTriangles(design.mesh, cylinder);
    // The bounds must exist before the centre is read from them, and are worked out again below
    // for the moved vertices.
    design.mesh.updateBounds();
    const TooN::Vector<3, float> centre = (*design.mesh.boxMin + *design.mesh.boxMax) / 2.0f;
    design.offset = TooN::makeVector(-double(centre[0]), -double(centre[1]), -double(centre[2]));
    design.mesh.translate(-centre);
    design.mesh.updateBounds();
    return design;
}

class DesignDistanceMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::buildSyntheticScene(scene_, {2, 10, CVD::ImageRef(160, 120), 1});
        castLevelTwoDepth(scene_, room_, hits_);
        RoomDesign design = roomDesign(room_);
        // Held to the end of SetUp(), and so released before a test body computes or moves the
        // design.
        GuardedValue<SceneDesignData>::WriteAccess data(scene_.mShared.designData);
        data->setCacheFolder(dir_.path());
        data->designDataPointer.type = DesignDataPointer::kLocalObj;
        data->designDataPointer.properties.put("LocalFile", "/designs/room.obj");
        data->designPose = TooN::SE3<double>();
        data->setDesignMesh(std::move(design.mesh), design.offset);
    }

    // Runs the computation on the fixture's scan and design. Progress is recorded only if a list
    // is given; the map images go to the caller's vector.
    designmaps::Report compute(Maps& maps, int threads = 2, std::vector<float>* progress = nullptr)
    {
        return designmaps::computeDistanceMaps(
            scene_.mShared.designData, scene_.mQuinces,
            [this](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
                engine::collectCoarseKeyFramePoints(scene_.mQuinces, min, max, transform);
            },
            threads, [progress](float value) { if (progress) progress->push_back(value); }, maps);
    }

    // Sets a pose without rotation and empties the cache, so the next compute() has to work even
    // if the pose is the same as before.
    void moveDesign(const TooN::Vector<3, double>& translation)
    {
        GuardedValue<SceneDesignData>::WriteAccess data(scene_.mShared.designData);
        data->designPose = TooN::SE3<double>(TooN::SO3<double>(), translation);
        data->clearCacheFiles();
    }

    testsupport::TempDir dir_;
    synthetic::SyntheticScene room_{synthetic::SceneKind::Room};
    Scene scene_;
    // One list per key frame, its level-2 pixels row by row.
    std::vector<std::vector<CastPixel>> hits_;
};

TEST_F(DesignDistanceMaps, ScanAgainstItsOwnDesignIsCloseOnAnyThreadCountAndCached)
{
    Maps maps;
    std::vector<float> progress;
    // The single-threaded run is the reference that the four-thread and cached maps are compared
    // with.
    const designmaps::Report report = compute(maps, 1, &progress);
    EXPECT_FALSE(report.fromCache);
    EXPECT_GT(report.samples, 1000u);
    ASSERT_EQ(maps.size(), 2u);
    // The sampling tells its share below the first third, then the sampled
    // design and each key frame a third each.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // With two key frames the late values are 1/3, 2/3 and 1. The small tolerance keeps a rounded
    // 1/3 from being missed.
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](float v) { return v >= 1.0f / 3.0f - 1e-6f; }), 3);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    std::vector<int> distances;
    for (std::size_t k = 0; k < maps.size(); ++k) {
        // Pixels with a depth below 20 hold a mark instead of a distance and would spoil the
        // percentiles, so they are left out.
        const CVD::Image<unsigned short>& depth = scene_.mQuinces[k]->mDepthPyramid[2];
        ASSERT_EQ(maps[k].size(), depth.size());
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x)
                if (depth[CVD::ImageRef(x, y)] >= 20)
                    distances.push_back(maps[k][CVD::ImageRef(x, y)]);
    }
    ASSERT_GT(distances.size(), 1000u);
    // Sorted to read percentiles by index: of 2000 distances the 99th percentile is at 1980, which
    // leaves the 19 largest unchecked.
    std::sort(distances.begin(), distances.end());
    // Samples are cell means (cells of at most 15 mm), so a surface point
    // lies a few millimetres from the nearest one, up to half a cell's
    // diagonal; the few larger values are pixels on edges.
    EXPECT_LE(distances[distances.size() * 99 / 100], 5);
    EXPECT_LE(distances[distances.size() / 2], 2);

    // Four threads give the same maps; then the cache answers without work.
    Maps four, cached;
    moveDesign(TooN::makeVector(0.0, 0.0, 0.0)); // the same pose, the cache emptied
    compute(four, 4);
    progress.clear();
    // Asks with three threads for maps made with four: the thread count does not decide whether
    // the cache answers.
    EXPECT_TRUE(compute(cached, 3, &progress).fromCache);
    EXPECT_TRUE(progress.empty()) << "a cache hit computes nothing";
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const std::size_t pixels = static_cast<std::size_t>(maps[k].size().x * maps[k].size().y);
        EXPECT_TRUE(std::equal(maps[k].data(), maps[k].data() + pixels, four[k].data())) << k;
        EXPECT_TRUE(std::equal(maps[k].data(), maps[k].data() + pixels, cached[k].data())) << k;
    }
}

// The design is not locked while its maps are computed: other readers and
// writers go on, and maps computed for a design that changed meanwhile do
// not enter its cache.
TEST_F(DesignDistanceMaps, TheDesignStaysOpenWhileMapsAreComputed)
{
    bool sawWriteScope = false;
    bool moved = false;
    Maps maps;
    designmaps::computeDistanceMaps(
        scene_.mShared.designData, scene_.mQuinces,
        [this](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
            engine::collectCoarseKeyFramePoints(scene_.mQuinces, min, max, transform);
        },
        1,
        [&](float) {
            // Looked at before asking for write access below: if the computation held a write
            // scope, the test should record that and fail, not compete for it.
            if (scene_.mShared.designData.lock().writing()) {
                sawWriteScope = true;
                return;
            }
            // One change is enough, so later progress calls leave the design alone.
            if (!moved) {
                // Another pose, the cache kept: only the computation can tell.
                GuardedValue<SceneDesignData>::WriteAccess data(scene_.mShared.designData);
                data->designPose = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(5.0, 0.0, 0.0));
                moved = true;
            }
        },
        maps);
    EXPECT_FALSE(sawWriteScope);
    // Without a change during the run, the cache check below would prove nothing.
    ASSERT_TRUE(moved);
    Maps again;
    EXPECT_FALSE(compute(again).fromCache) << "maps of the old pose are not cached for the new one";
}

TEST_F(DesignDistanceMaps, ADesignShiftedAlongAWallShowsTheShiftThere)
{
    // The pose moves the design by -10 mm along x in the scan.
    const TooN::Vector<3, double> shift = TooN::makeVector(10.0, 0.0, 0.0);
    moveDesign(shift);
    Maps maps;
    compute(maps);
    std::vector<int> onWalls;
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const CVD::Image<unsigned short>& depth = scene_.mQuinces[k]->mDepthPyramid[2];
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                // Hits are stored by row: in an image 40 pixels wide, pixel (3, 4) is entry 4 * 40
                // + 3 = 163.
                const CastPixel& hit = hits_[k][static_cast<std::size_t>(y * depth.size().x + x)];
                // Surfaces facing x, away from edges where a surface moved
                // within itself comes closer than the shift.
                const double moved = 1000.0 * room_.distanceToSurface(hit.point + shift / 1000.0);
                // A normal within about 2.6 degrees of the x axis passes. The limit of 9.99
                // instead of 10 allows for rounding in the metre to millimetre conversion.
                if (depth[CVD::ImageRef(x, y)] >= 20 && std::abs(hit.normal[0]) > 0.999 && moved > 9.99)
                    onWalls.push_back(maps[k][CVD::ImageRef(x, y)]);
            }
    }
    ASSERT_GT(onWalls.size(), 50u);
    std::sort(onWalls.begin(), onWalls.end());
    // Cell-mean samples add at most a few millimetres across the wall.
    EXPECT_GE(onWalls.front(), 9);
    // A sample 6 mm to the side of the point straight across gives sqrt(10 * 10 + 6 * 6), about
    // 11.7 mm, which still fits under 12.
    EXPECT_LE(onWalls.back(), 12);
    EXPECT_EQ(onWalls[onWalls.size() / 2], 10);
}

TEST_F(DesignDistanceMaps, MissingDepthAndFarDesignsKeepTheirMarks)
{
    Quince& first = *scene_.mQuinces[0];
    first.mDepthPyramid[2][CVD::ImageRef(3, 4)] = 0;
    // 19 is the largest depth that counts as missing; the untouched neighbour at (6, 4) is checked
    // for contrast.
    first.mDepthPyramid[2][CVD::ImageRef(5, 4)] = 19;
    moveDesign(TooN::makeVector(100000.0, 0.0, 0.0)); // 100 m: beyond 16 bits
    Maps maps;
    compute(maps);
    // The mark for missing depth wins over distance: these pixels read 1500 although the design is
    // 100 m away, where valid ones stop at 65535.
    EXPECT_EQ(maps[0][CVD::ImageRef(3, 4)], 1500);
    EXPECT_EQ(maps[0][CVD::ImageRef(5, 4)], 1500);
    EXPECT_EQ(maps[0][CVD::ImageRef(6, 4)], 65535);
    EXPECT_EQ(maps[1][CVD::ImageRef(20, 15)], 65535);
}

TEST_F(DesignDistanceMaps, WithoutPoseOrMeshNothingIsComputed)
{
    {
        GuardedValue<SceneDesignData>::WriteAccess data(scene_.mShared.designData);
        data->designPose.reset();
    }
    // Starts with one image, so that a failed run which cleared or resized the output would be
    // noticed.
    Maps maps(1);
    std::vector<float> progress;
    EXPECT_THROW(compute(maps, 2, &progress), GSUserException);
    EXPECT_EQ(maps.size(), 1u);
    EXPECT_TRUE(progress.empty());
    {
        GuardedValue<SceneDesignData>::WriteAccess data(scene_.mShared.designData);
        // The pose is put back so that the missing mesh alone causes the second failure.
        data->designPose = TooN::SE3<double>();
        data->clearDesignMesh();
    }
    EXPECT_THROW(compute(maps, 2, &progress), GSUserException);
}

} // namespace
