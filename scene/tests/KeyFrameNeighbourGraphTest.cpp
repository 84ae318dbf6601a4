#include <gtest/gtest.h>

#include <vector>

#include "core/GSException.h"
#include "scene/tests/SceneTestSupport.h"

namespace {

// Key frames 100 m apart side by side: their frusta never meet, so every
// overlap is 0 and the overlap search hands each later key frame to each
// earlier one with the tie score 0.01.
struct FarApartFrames {
    SceneFixture f;
    ThreadSafeBufferAllocator allocator;
    std::vector<Quince*> frames;

    explicit FarApartFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            frames.push_back(f.add(SceneFixture::poseAt(100000.0 * i)));
    }

    void build(bool both, int maxNeighbours, bool tolerate, float secondRadius, float overlap = 0.005f)
    {
        f.scene.buildKeyFrameNeighbourGraph(frames, both, false, 25.5f, overlap, maxNeighbours, 0, 2.0f, tolerate,
                                            secondRadius, 0, allocator);
    }

    std::vector<Quince*> pointNeighbours(int k) { return frames[k]->optimizationState().pointNeighbours; }
};

TEST(KeyFrameNeighbourGraph, FewerThanEightKeyFramesChangeNothing)
{
    FarApartFrames g(7);
    g.frames[0]->addOptimisationEdge(g.frames[1], 3.0f);
    g.build(true, 4, false, -1.0f);
    ASSERT_EQ(g.frames[0]->optimizationState().neighbours.size(), 1u);
    EXPECT_TRUE(g.pointNeighbours(0).empty());
}

TEST(KeyFrameNeighbourGraph, PointNeighboursAndOneEdgeEach)
{
    FarApartFrames g(8);
    g.frames[0]->addOptimisationEdge(g.frames[5], 3.0f); // replaced by the rebuild
    g.build(false, 3, true, -1.0f);
    EXPECT_EQ(g.pointNeighbours(0), (std::vector<Quince*>{g.frames[1], g.frames[2], g.frames[3]}));
    const auto& edges = g.frames[0]->optimizationState().neighbours;
    ASSERT_EQ(edges.size(), 3u);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        EXPECT_EQ(edges[i].first, g.pointNeighbours(0)[i]);
        EXPECT_FLOAT_EQ(edges[i].second, 0.01f);
    }
    EXPECT_TRUE(g.pointNeighbours(7).empty());

    // Both directions: the last key frame takes the earliest ones.
    g.build(true, 3, true, -1.0f);
    EXPECT_EQ(g.pointNeighbours(7), (std::vector<Quince*>{g.frames[0], g.frames[1], g.frames[2]}));
    // The second pass gives an isolated key frame its nearest key frames in reach.
    g.build(false, 3, true, 150000.0f);
    EXPECT_EQ(g.pointNeighbours(7), (std::vector<Quince*>{g.frames[6]}));
}

TEST(KeyFrameNeighbourGraph, AnIsolatedKeyFrameIsRefusedUnlessTolerated)
{
    FarApartFrames g(8);
    g.build(true, 2, false, -1.0f);
    ASSERT_EQ(g.pointNeighbours(3).size(), 2u);
    // No candidate passes 0.5: every key frame would be left alone.
    EXPECT_THROW(g.build(true, 2, false, -1.0f, 0.5f), GSInternalException);
    EXPECT_EQ(g.pointNeighbours(3).size(), 2u); // the old graph is kept
    g.build(true, 2, true, -1.0f, 0.5f);
    EXPECT_TRUE(g.pointNeighbours(3).empty());
    EXPECT_TRUE(g.frames[3]->optimizationState().neighbours.empty());
}

} // namespace
