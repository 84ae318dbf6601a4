/*
 * Exercises the octree that thins a design's surface into sample points, from node allocation up
 * to nearest-point queries. Points enter a cloud through insert, insertAll or sampleDesignSurface
 * and gather in the cells at the cloud's depth; finalise then turns each occupied cell into one
 * mean sample, and only after that are the samples read or searched. Shortcuts such as batching,
 * threads and the tree search are held to exact equality with a plain reference computed in the
 * same test.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/design/DesignSampleCloud.h"

namespace {

TooN::Vector<3, float> vec3f(float x, float y, float z)
{
    return TooN::makeVector(x, y, z);
}

TEST(DesignPointOctree, InitAndAllocation)
{
    DesignPointOctree octree;
    EXPECT_THROW(octree.init(vec3f(0, 0, 0), vec3f(1, 1, 1), -1, 0, 0), GSInternalException);

    // The arguments after the box are the payload a new node starts with, the node count and the
    // growth step. The last start allowed for a block of eight children is the count minus 9:
    // 50000 gives 49991, and 10 gives 1 further down.
    octree.init(vec3f(0, 0, 0), vec3f(2, 4, 6), -1, 50000, 0);
    EXPECT_EQ(octree.children.size(), 50000u);
    EXPECT_EQ(octree.payload.size(), 50000u);
    EXPECT_EQ(octree.lastAllocatable, 49991);
    EXPECT_EQ(octree.nextFree, 1);
    EXPECT_EQ(octree.box.centre[1], 2.0f);
    for (std::size_t i = 0; i < octree.children.size(); i += 997)
        EXPECT_EQ(octree.children[i], -1);

    octree.init(vec3f(0, 0, 0), vec3f(1, 1, 1), 7, 100, 20);
    octree.children[3] = 5;
    // Shrinking cuts the arrays but keeps the entries that still fit, so children[3] survives.
    // Nodes added again by the next call start from the defaults, -1 for children and 7 for the
    // payload.
    octree.allocateNodes(10);
    EXPECT_EQ(octree.payload.size(), 10u);
    EXPECT_EQ(octree.lastAllocatable, 1);
    octree.allocateNodes(30);
    EXPECT_EQ(octree.children[3], 5);
    EXPECT_EQ(octree.children[29], -1);
    EXPECT_EQ(octree.payload[29], 7);

    // Blocks past the end grow the arrays by the growth step.
    octree.init(vec3f(0, 0, 0), vec3f(1, 1, 1), -1, 16, 0);
    EXPECT_EQ(octree.addChildBlock(0), 1);
    // The second block covers nodes 9 to 16, one past the 16 allocated. Even with a growth
    // argument of 0 the arrays must grow, here to 32.
    EXPECT_EQ(octree.addChildBlock(1), 9);
    EXPECT_EQ(octree.children.size(), 32u);
}

TEST(DesignPointOctree, DescentFollowsTheFixedPointBits)
{
    DesignSampleCloud cloud;
    cloud.init(vec3f(0, 0, 0), vec3f(64, 64, 64));
    ASSERT_EQ(cloud.depth, 3);
    // The cursor is made while the tree is only a root and is used again after the insertions, so
    // it has to see nodes added later.
    DesignPointOctree::Cursor cursor(&cloud.octree);
    // A root without children: an inside point is recorded, no codes.
    cursor.descendTo(vec3f(10, 10, 10));
    EXPECT_TRUE(cursor.codes.empty());
    EXPECT_EQ(cursor.queryPoint[0], 10.0f);

    for (const auto& p : {vec3f(1, 1, 1), vec3f(63, 1, 1), vec3f(0, 40, 63.9f)})
        cloud.insert(p);
    // On the maximum face: outside, the cursor stays at the root.
    cursor.descendTo(vec3f(64, 10, 10));
    EXPECT_EQ(cursor.nodes.size(), 1u);
    // Still the 10 of the earlier query: a point outside the box is not recorded.
    EXPECT_EQ(cursor.queryPoint[0], 10.0f);
    // On the minimum face: bits 0 along that axis all the way down.
    cursor.descendTo(vec3f(0, 40, 63.9f));
    ASSERT_EQ(cursor.codes.size(), 3u);
    // Each code has bit 0 for x, bit 1 for y and bit 2 for z, set when the coordinate is at or
    // above the box centre. For (0, 40, 63.9) the y centres are 32, 48 and 40, giving bits 1, 0,
    // 1; x gives 0 and z gives 1 each time, hence 6, 4, 6.
    EXPECT_EQ(cursor.codes, (std::vector<std::uint8_t>{6, 4, 6}));
    EXPECT_EQ(cursor.savedCodes, cursor.codes);
    EXPECT_EQ(cursor.boxes.back().min[0], 0.0f);
    EXPECT_EQ(cursor.boxes.back().max[1], 48.0f);
    EXPECT_EQ(cursor.boxes.back().min[2], 56.0f);
    // A point whose branch ends early stops at the first node without children.
    cursor.descendTo(vec3f(40, 40, 1));
    // x and y are above 32 and z is below, so the code is 1 + 2 = 3. No inserted point lies in
    // that octant, so it has no children to go down to.
    EXPECT_EQ(cursor.codes, (std::vector<std::uint8_t>{3}));
}

TEST(DesignSampleCloud, DepthFromTheLargestExtent)
{
    // These cases fit the smallest depth at which a cell is at most 15 wide: 120 / 8 = 15 gives 3,
    // while 121 needs a fourth halving.
    const struct {
        float extent;
        int depth;
    } cases[] = {{30, 1}, {31, 2}, {60, 2}, {120, 3}, {121, 4}, {3000, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(DesignSampleCloud::depthForExtent(c.extent), c.depth) << c.extent;
}

TEST(DesignSampleCloud, OneSamplePerFourSquareUnits)
{
    // Each triangle is smaller than the area one sample stands for, so the remainder must carry
    // over from triangle to triangle: 100 x 1 / 4 = 25 samples. Rounding each triangle by itself
    // would lose that count.
    PrimitiveDetectionResult mesh;
    for (int i = 0; i < 100; ++i) {
        const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
        const float x = float(i % 10) * 3.0f, y = float(i / 10) * 3.0f;
        // Area 1 each: legs 2 and 1.
        mesh.vertices.insert(mesh.vertices.end(), {x, y, 0, x + 2, y, 0, x, y + 1, 0});
        mesh.faceIndices.insert(mesh.faceIndices.end(), {base, base + 1, base + 2});
    }
    // Slivers below 0.1 add nothing, not even to the area carried on.
    for (int i = 0; i < 50; ++i) {
        const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
        mesh.vertices.insert(mesh.vertices.end(), {0, 0, 1, 0.3f, 0, 1, 0, 0.3f, 1});
        mesh.faceIndices.insert(mesh.faceIndices.end(), {base, base + 1, base + 2});
    }
    DesignSampleCloud cloud;
    cloud.init(vec3f(-1, -1, -1), vec3f(40, 40, 40));
    EXPECT_EQ(sampleDesignSurface(mesh, cloud), 25u);

    // Samples outside the cell are not kept.
    DesignSampleCloud half;
    // The columns start at x = 0, 3, ..., 27. The five up to x = 12 end at 14 and lie inside 14.5;
    // the other five start at 15 or beyond.
    half.init(vec3f(-1, -1, -1), vec3f(14.5f, 40, 40));
    EXPECT_LT(sampleDesignSurface(mesh, half), 25u);
}

// A design's triangle may be far larger than the scan: only its part inside
// the cell is sampled, so a 2 km triangle around a 4 m cell costs what the
// 4 m do (sampled whole it would take hours).
TEST(DesignSampleCloud, OnlyThePartOfATriangleInsideTheCellIsSampled)
{
    PrimitiveDetectionResult huge;
    huge.vertices = {-1e6f, -1e6f, 0, 1e6f, -1e6f, 0, 0, 1e6f, 0};
    huge.faceIndices = {0, 1, 2};
    PrimitiveDetectionResult missing;
    // This triangle starts at x = 1e5, far past the cell's edge at 2000, so clipping leaves
    // nothing of it.
    missing.vertices = {1e5f, 1e5f, 0, 2e5f, 1e5f, 0, 1e5f, 2e5f, 0};
    missing.faceIndices = {0, 1, 2};
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        DesignSampleCloud cloud;
        cloud.init(vec3f(-2000, -2000, -10), vec3f(2000, 2000, 10));
        const std::size_t inserted = sampleDesignSurface(huge, cloud, threads);
        // 4000 x 4000 of the triangle's plane lie inside: one sample per 4.
        EXPECT_NEAR(double(inserted), 4e6, 4e6 * 0.01);
        DesignSampleCloud far;
        far.init(vec3f(-2000, -2000, -10), vec3f(2000, 2000, 10));
        EXPECT_EQ(sampleDesignSurface(missing, far, threads), 0u);
    }
}

// Surface beyond the budget is sampled more sparsely, never past the budget;
// a stop asked for ends the sampling between batches; progress rises.
TEST(DesignSampleCloud, BudgetStopAndProgress)
{
    PrimitiveDetectionResult square;
    // An area of 9e6 would give about 2.25 million samples at one per 4. A budget of 100000
    // stretches that to about one per 90.
    square.vertices = {0, 0, 0, 3000, 0, 0, 3000, 3000, 0, 0, 3000, 0};
    square.faceIndices = {0, 1, 2, 0, 2, 3};
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        // Each run needs a fresh cloud, since insertions add up. The box is one unit wider than
        // the square because a point on the maximum face counts as outside.
        const auto cloudOnSquare = [] {
            DesignSampleCloud cloud;
            cloud.init(vec3f(-1, -1, -1), vec3f(3001, 3001, 1));
            return cloud;
        };
        SamplingControl budgeted;
        budgeted.budget = 100000;
        DesignSampleCloud sparse = cloudOnSquare();
        const std::size_t inserted = sampleDesignSurface(square, sparse, threads, budgeted);
        EXPECT_LE(inserted, budgeted.budget);
        EXPECT_GE(inserted, budgeted.budget * 99 / 100);

        std::vector<float> shares;
        int asked = 0;
        SamplingControl watched;
        watched.progress = [&](float share) { shares.push_back(share); };
        // Answers no twice and yes at the third call, so two batches are completed before the
        // exception and work is still left, which keeps the last share below 1.
        watched.stop = [&] { return ++asked > 2; };
        DesignSampleCloud stopped = cloudOnSquare();
        EXPECT_THROW(sampleDesignSurface(square, stopped, threads, watched), SamplingStopped);
        ASSERT_EQ(shares.size(), 2u) << "told after each of the two batches made";
        EXPECT_GT(shares[0], 0.0f);
        EXPECT_GT(shares[1], shares[0]);
        EXPECT_LT(shares[1], 1.0f);
    }
}

TEST(DesignSampleCloud, TwoThreadsSampleExactlyAsOne)
{
    // Over two million samples: several batches, one ending within a triangle.
    PrimitiveDetectionResult square;
    square.vertices = {0, 0, 0, 3000, 0, 0, 3000, 3000, 10, 0, 3000, 10};
    square.faceIndices = {0, 1, 2, 0, 2, 3};
    DesignSampleCloud one, two;
    one.init(vec3f(-1, -1, -1), vec3f(3001, 3001, 11));
    two.init(vec3f(-1, -1, -1), vec3f(3001, 3001, 11));
    const std::size_t inserted = sampleDesignSurface(square, one, 1);
    // Guards the premise of the test: with too few samples there would be a single batch and
    // nothing for the threads to get out of order.
    EXPECT_GT(inserted, std::size_t(2) << 20);
    EXPECT_EQ(sampleDesignSurface(square, two, 2), inserted);
    one.finalise();
    two.finalise();
    // Samples are float means, and float sums depend on the order of adding. Equality to the last
    // bit therefore requires the threaded run to keep the order of the single one.
    ASSERT_EQ(one.samples.size(), two.samples.size());
    for (std::size_t i = 0; i < one.samples.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(one.samples[i][axis], two.samples[i][axis]) << i;
}

TEST(DesignSampleCloud, NearestSearchEqualsBruteForce)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> inside(0.0f, 200.0f);
        std::uniform_real_distribution<float> around(-100.0f, 300.0f);
        DesignSampleCloud cloud;
        cloud.init(vec3f(0, 0, 0), vec3f(200, 200, 200));
        // The points fill a slab 20 high, while the queries range over a far larger cube, so many
        // start outside the octree's box. C++ leaves open which argument draws first, so the
        // points may vary between compilers; the brute force uses the same ones.
        for (int i = 0; i < 2000; ++i)
            cloud.insert(vec3f(inside(random), inside(random), inside(random) * 0.1f));
        cloud.finalise();
        ASSERT_FALSE(cloud.samples.empty());
        // One cursor serves all 300 queries, so what one search leaves behind must not affect the
        // next.
        DesignPointOctree::Cursor cursor(&cloud.octree);
        for (int q = 0; q < 300; ++q) {
            const TooN::Vector<3, float> p = vec3f(around(random), around(random), around(random));
            float brute = std::numeric_limits<float>::infinity();
            for (const auto& s : cloud.samples)
                brute = std::min(brute, (s - p) * (s - p));
            // The last argument is the squared distance to beat; infinity means there is no bound.
            const float found = cloud.nearestSquaredDistance(cursor, p, std::numeric_limits<float>::infinity());
            EXPECT_EQ(found, brute) << seed << " " << q;
            // A bound below the nearest distance comes back unchanged.
            EXPECT_EQ(cloud.nearestSquaredDistance(cursor, p, brute * 0.5f), brute * 0.5f);
        }
    }
}

TEST(DesignSampleCloud, BatchedInsertionGivesTheSameSamplesAsOneByOne)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 450.0f);
    std::vector<TooN::Vector<3, float>> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back(vec3f(coordinate(random), coordinate(random), coordinate(random) * 0.2f));
    DesignSampleCloud single, batched;
    single.init(vec3f(-50, -50, -50), vec3f(450, 450, 450));
    batched.init(vec3f(-50, -50, -50), vec3f(450, 450, 450));
    // The reference walk: the cell boxes narrowed level by level.
    for (const auto& p : points)
        single.insert(p);
    // insertAll empties the vector it is given, and the points are needed again for the means
    // below.
    std::vector<TooN::Vector<3, float>> copy = points;
    batched.insertAll(copy);
    EXPECT_TRUE(copy.empty());
    single.finalise();
    batched.finalise();
    ASSERT_EQ(single.samples.size(), batched.samples.size());
    for (std::size_t i = 0; i < single.samples.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(single.samples[i][axis], batched.samples[i][axis]) << i;
    // The means of the points grouped by the boxes narrowed level by level
    // (the reference walk) are the samples.
    std::map<std::array<float, 3>, std::pair<TooN::Vector<3, float>, int>> cells;
    for (const auto& p : points) {
        DesignPointOctree::Box cell = batched.octree.box;
        for (int level = 0; level < batched.depth; ++level) {
            // Uses the same rule as the descent: a coordinate equal to the centre goes to the
            // upper half. A plain > would put such points in the wrong cell.
            unsigned code = 0;
            for (int axis = 0; axis < 3; ++axis)
                code |= unsigned(p[axis] >= cell.centre[axis]) << axis;
            cell = cell.child(code);
        }
        // All cells here are of one size, so the minimum corner identifies a cell.
        auto& [sum, count] = cells[{cell.min[0], cell.min[1], cell.min[2]}];
        // The first point is assigned, not added, so the sum does not rely on what a
        // default-constructed TooN vector holds. Adding in input order keeps the rounding
        // comparable.
        sum = count == 0 ? p : TooN::Vector<3, float>(sum + p);
        ++count;
    }
    std::vector<std::array<float, 3>> expected, actual;
    for (const auto& [corner, entry] : cells) {
        const TooN::Vector<3, float> mean = entry.first / float(entry.second);
        expected.push_back({mean[0], mean[1], mean[2]});
    }
    for (const auto& sample : batched.samples)
        actual.push_back({sample[0], sample[1], sample[2]});
    // The map runs by corner coordinates and the samples by octree visiting order, so both are
    // sorted before comparing.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST(DesignSampleCloud, FinalisedSamplesAreCellMeansInVisitingOrder)
{
    DesignSampleCloud cloud;
    cloud.init(vec3f(0, 0, 0), vec3f(30, 30, 30)); // depth 1: cells of 15
    // The points of octant 1 go in first, yet its sample must come second: the order comes from
    // the tree, not from the insertions.
    cloud.insert(vec3f(20, 1, 1));
    cloud.insert(vec3f(22, 3, 1));
    cloud.insert(vec3f(1, 1, 1));
    cloud.finalise();
    ASSERT_EQ(cloud.samples.size(), 2u);
    EXPECT_EQ(cloud.samples[0][0], 1.0f);  // octant 0 first
    EXPECT_EQ(cloud.samples[1][0], 21.0f); // octant 1: the mean
    EXPECT_EQ(cloud.samples[1][1], 2.0f);
    // The root's children are nodes 1 to 8. Nodes 1 and 2 hold the indices of their samples, and
    // node 3 (octant 2) received no point and is marked -2. Root plus eight children make the 9
    // nodes left.
    EXPECT_EQ(cloud.octree.payload[1], 0);
    EXPECT_EQ(cloud.octree.payload[2], 1);
    EXPECT_EQ(cloud.octree.payload[3], -2);
    EXPECT_EQ(cloud.octree.children.size(), 9u);
}

TEST(Stopwatch, MeasuresUntilStopped)
{
    Stopwatch watch;
    EXPECT_GE(watch.elapsedMs(), 0.0f);
    watch.stop();
    const float stopped = watch.elapsedMs();
    EXPECT_EQ(watch.elapsedMs(), stopped);
}

} // namespace
