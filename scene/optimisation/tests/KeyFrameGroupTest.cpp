#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/DepthHoleFilling.h"
#include "scene/PoseSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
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

} // namespace
