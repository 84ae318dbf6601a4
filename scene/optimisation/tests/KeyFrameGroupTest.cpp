#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/DepthHoleFilling.h"
#include "scene/PoseSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

// The overlap search reads the 80 x 60 level: depth halved twice from level
// 1, normals along the viewing direction (as the coverage test wants them).
void buildOverlapLevel(Quince& q)
{
    Image<unsigned short> level2(ImageRef(q.mDepth.size().x / 2, q.mDepth.size().y / 2));
    CVD::halfSampleDepth(q.mDepth, 0, 65535, level2);
    Image<unsigned short> level3(ImageRef(level2.size().x / 2, level2.size().y / 2));
    CVD::halfSampleDepth(level2, 0, 65535, level3);
    q.mDepthPyramid[3] = level3;
    q.mNormalPyramid[3] = Image<TooN::Vector<3, signed char>>(level3.size(), TooN::makeVector<signed char>(0, 0, 100));
    q.mLevelBuilt[3] = true;
}

struct OverlappingRoom {
    Scene scene;
    ThreadSafeBufferAllocator allocator;
    explicit OverlappingRoom(int keyFrames = 4)
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = keyFrames;
        options.frameStep = 4;
        options.cameraSize = ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options);
        for (Quince* q : scene.mQuinces)
            buildOverlapLevel(*q);
    }
};

TEST(KeyFrameGroup, LinksOverlappingMembersOnce)
{
    OverlappingRoom room;
    Quince* first = room.scene.mQuinces[0];
    Quince* second = room.scene.mQuinces[1];
    first->addOptimisationEdge(second, 7.0f); // already linked: keeps its weight
    KeyFrameGroup group({0, 1, 2, 3}, room.scene);
    ASSERT_EQ(group.keyFrames().size(), 4u);
    group.linkOverlappingKeyFrames(room.scene, room.allocator);
    std::size_t edges = 0;
    for (Quince* q : room.scene.mQuinces)
        edges += q->optimizationState().neighbours.size();
    EXPECT_GT(edges, 1u);
    const auto& firstEdges = first->optimizationState().neighbours;
    EXPECT_EQ(std::count_if(firstEdges.begin(), firstEdges.end(), [&](const auto& e) { return e.first == second; }),
              1);
    EXPECT_EQ(firstEdges.front().first, second);
    EXPECT_EQ(firstEdges.front().second, 7.0f);
    for (const auto& edge : firstEdges)
        EXPECT_TRUE(edge.first == second || edge.second > KeyFrameGroup::kOverlapThreshold);

    group.linkOverlappingKeyFrames(room.scene, room.allocator);
    std::size_t again = 0;
    for (Quince* q : room.scene.mQuinces)
        again += q->optimizationState().neighbours.size();
    EXPECT_EQ(again, edges);
}

TEST(KeyFrameGroup, EmptyAndInvalidSelections)
{
    OverlappingRoom room;
    KeyFrameGroup empty({}, room.scene);
    empty.linkOverlappingKeyFrames(room.scene, room.allocator);
    for (Quince* q : room.scene.mQuinces)
        EXPECT_TRUE(q->optimizationState().neighbours.empty());
    EXPECT_THROW(KeyFrameGroup({0, 4}, room.scene), GSInternalException);
    EXPECT_THROW(KeyFrameGroup({-1}, room.scene), GSInternalException);
}

// The neighbour graph as primitive detection asks for it, over real
// overlaps: every key frame gets its best overlapping key frames, each with
// one optimisation edge.
TEST(KeyFrameNeighbourGraph, OverOverlappingKeyFrames)
{
    OverlappingRoom room(8);
    room.scene.buildKeyFrameNeighbourGraph(room.scene.mQuinces, true, true, 25.5f, 0.05f, 3, 0, 2.0f, false, -1.0f, 0,
                                           room.allocator);
    for (Quince* q : room.scene.mQuinces) {
        const QuinceOptimizationState& state = q->optimizationState();
        ASSERT_FALSE(state.pointNeighbours.empty());
        EXPECT_LE(state.pointNeighbours.size(), 3u);
        ASSERT_EQ(state.neighbours.size(), state.pointNeighbours.size());
        for (std::size_t i = 0; i < state.neighbours.size(); ++i) {
            EXPECT_NE(state.pointNeighbours[i], q);
            EXPECT_EQ(state.neighbours[i].first, state.pointNeighbours[i]);
            EXPECT_GT(state.neighbours[i].second, 0.05f);
            if (i > 0) {
                EXPECT_GE(state.neighbours[i - 1].second, state.neighbours[i].second);
            }
        }
    }
    EXPECT_TRUE(room.scene.isKeyFrameGraphConnected(0));
}

// Two key frames on one line of sight, the earlier `apart` mm behind the later
// one, both looking along it: the later one's frustum lies in the earlier
// one's view, so the overlap search scores the pair (the other way round the
// frusta do not meet). The later one's depth is 1 m everywhere; the earlier
// one's is `depth`.
struct KeyFramesInLine {
    SceneFixture f;
    ThreadSafeBufferAllocator allocator;
    Quince* behind;
    Quince* ahead;
    KeyFramesInLine(double apart, unsigned short depth)
    {
        behind = f.add(SceneFixture::poseAt(0.0, 0.0, -apart));
        ahead = f.add(SceneFixture::poseAt(0.0));
        behind->mDepth = Image<unsigned short>(behind->mDepth.size(), depth);
        buildOverlapLevel(*behind);
        buildOverlapLevel(*ahead);
    }
    // The full scoring, both ways: what the later one's depth covers of the
    // earlier one's view, and the reverse.
    std::pair<float, float> scoredFully()
    {
        const float maxDepth = static_cast<float>(f.sensor->maxDepthMm());
        behind->computeViewOverlap(*ahead, allocator, true, maxDepth, 999.0f, false);
        ahead->computeViewOverlap(*behind, allocator, true, maxDepth, 999.0f, false);
        return {ahead->mViewOverlap, behind->mViewOverlap};
    }
};

// The search skips the full scoring of a pair only where no point of either
// can count in the other's view; its lists stay those of scoring every pair.
// Far apart with shallow depth (ten depth cuts, 1 m): nothing counts, the
// tie gives the earlier key frame the later one at 0.01 (with a threshold
// below it). Far apart, but the earlier one's depth reaching the wall 1 m
// before the later one: its points cover the later one's view, more than
// the reverse, so no edge; a search that took the depth cut for the reach
// of the depth would have skipped the pair and tied it instead.
TEST(KeyFrameOverlapSearch, PairsFarApartKeepTheListsOfTheFullScoring)
{
    const double cut = SceneFixture().sensor->maxDepthMm();
    struct Case {
        double apart;
        double depth;
    };
    for (const Case c : {Case{10.0 * cut, 1000.0}, Case{2.5 * cut, 2.5 * cut + 1000.0}}) {
        SCOPED_TRACE(c.apart);
        KeyFramesInLine pair(c.apart, static_cast<unsigned short>(c.depth));
        std::vector<std::vector<std::pair<int, float>>> neighbours;
        std::vector<std::vector<float>> scores;
        buildOverlapNeighbourLists({pair.behind, pair.ahead}, neighbours, scores, pair.allocator, 0.005f);
        const auto [coverOfBehind, coverOfAhead] = pair.scoredFully();
        ASSERT_EQ(neighbours.size(), 2u);
        EXPECT_TRUE(neighbours[1].empty());
        if (coverOfBehind == coverOfAhead) {
            ASSERT_EQ(neighbours[0].size(), 1u);
            EXPECT_EQ(neighbours[0][0].first, 1);
            EXPECT_EQ(scores[0][0], coverOfBehind + 0.01f);
        } else {
            EXPECT_EQ(neighbours[0].empty(), coverOfBehind < coverOfAhead || coverOfBehind <= 0.005f);
        }
        // The two cases are what they claim to be.
        EXPECT_EQ(coverOfAhead > 0.0f, c.depth > 1000.0);
    }
}

} // namespace
