#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/SceneGraph.h"
#include "scene/tests/SceneTestSupport.h"
#include "sensors/CameraHelperCache.h"

namespace {

TEST(SceneGraph, HopDistancesInBothDirections)
{
    SceneFixture f;
    f.chain(5);
    Scene& s = f.scene;
    Quince* island = f.add();
    EXPECT_EQ(graphDistanceTo(*s.mQuinces[0], *s.mQuinces[4], s), 4);
    EXPECT_EQ(graphDistanceTo(*s.mQuinces[4], *s.mQuinces[0], s), 4); // against the list direction
    EXPECT_EQ(graphDistanceTo(*s.mQuinces[2], *s.mQuinces[2], s), 0);
    EXPECT_EQ(graphDistanceTo(*s.mQuinces[0], *island, s), -1);
    for (Quince* q : s.mQuinces)
        EXPECT_FALSE(q->mVisited);
}

TEST(SceneGraph, NeighbourhoodWithinHops)
{
    SceneFixture f;
    f.chain(6);
    Scene& s = f.scene;
    std::vector<Quince*> out{s.mQuinces[5]};
    collectNeighbourhood(*s.mQuinces[2], s, 0, out);
    EXPECT_EQ(out, (std::vector<Quince*>{s.mQuinces[2]}));
    collectNeighbourhood(*s.mQuinces[2], s, 2, out);
    EXPECT_EQ(out, (std::vector<Quince*>{s.mQuinces[0], s.mQuinces[1], s.mQuinces[2], s.mQuinces[3],
                                         s.mQuinces[4]}));
    collectNeighbourhood(*s.mQuinces[2], s, -1, out);
    EXPECT_TRUE(out.empty());
}

TEST(SceneGraph, MarkingOverOptimisationEdges)
{
    SceneFixture f;
    Quince* a = f.add();
    Quince* b = f.add();
    Quince* c = f.add();
    SceneFixture::link(a, b); // a tracking edge only
    c->optimizationState().insertNeighbour(a, 1.0f);
    markConnected(*a, f.scene, 0, -1, 0);
    EXPECT_TRUE(a->mVisited);
    EXPECT_FALSE(b->mVisited);
    EXPECT_TRUE(c->mVisited); // reached through c's list that holds a
    EXPECT_THROW(markConnected(*b, f.scene, 0, -1, 2), GSInternalException);
}

TEST(SceneGraph, BeyondHopsOverIncomingSets)
{
    SceneFixture f;
    f.chain(5);
    Scene& s = f.scene;
    std::vector<Quince*> out;
    // From the last key frame the incoming sets lead back along the chain.
    EXPECT_TRUE(s.collectQuincesBeyondHops(3, *s.mQuinces[4], out));
    EXPECT_EQ(out, (std::vector<Quince*>{s.mQuinces[0], s.mQuinces[1]}));
    out.clear();
    // From the first nothing is reachable: the first unreachable one ends it.
    EXPECT_FALSE(s.collectQuincesBeyondHops(0, *s.mQuinces[0], out));
    EXPECT_EQ(out, (std::vector<Quince*>{s.mQuinces[0]}));
}

TEST(SceneGraph, LoopClosureAcceptsExactlyTheMaximumDistance)
{
    SceneFixture f;
    f.chain(5, 100.0);
    Scene& s = f.scene;
    float distance = -1.0f;
    EXPECT_EQ(s.findLoopClosureQuince(s.mQuinces[4], 4, 400.0f, &distance), s.mQuinces[0]);
    EXPECT_FLOAT_EQ(distance, 400.0f);
    EXPECT_EQ(s.findLoopClosureQuince(s.mQuinces[4], 3, 300.0f, &distance), s.mQuinces[1]);
    EXPECT_FLOAT_EQ(distance, 300.0f);
    EXPECT_EQ(s.findLoopClosureQuince(s.mQuinces[4], 3, 299.0f, nullptr), nullptr);
    EXPECT_EQ(s.findLoopClosureQuince(nullptr, 3, 400.0f, nullptr), nullptr);
    EXPECT_THROW(s.findLoopClosureQuince(s.mQuinces[0], 3, 400.0f, nullptr), GSInternalException);
}

TEST(SceneGraph, ConnectedGraphNeedsNoOverlaps)
{
    SceneFixture f;
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool(2);
    CameraHelperCache helpers;
    EXPECT_EQ(f.scene.buildNeighbourGraph(helpers, allocator, &pool), 0);
    f.chain(3);
    for (int i = 1; i < 3; ++i)
        f.scene.mQuinces[i - 1]->optimizationState().insertNeighbour(f.scene.mQuinces[i], 1.0f);
    // No depth pyramids at all: any overlap computation would throw.
    EXPECT_EQ(f.scene.buildNeighbourGraph(helpers, allocator, &pool), 0);
    // A fixed key frame counts as connected.
    Quince* fixed = f.add();
    fixed->mFixed = true;
    EXPECT_EQ(f.scene.buildNeighbourGraph(helpers, allocator, &pool), 0);
}

TEST(SceneGraph, TwoIslandsWithoutOverlapThrow)
{
    SceneFixture f;
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool(2);
    CameraHelperCache helpers;
    // Two key frames far apart looking away from each other: no overlap.
    Quince* a = f.add(SceneFixture::poseAt(0.0));
    TooN::SIM3<double> away = SceneFixture::poseAt(0.0, 0.0, -100000.0);
    away.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0));
    away.get_translation() = TooN::makeVector(0.0, 0.0, -100000.0);
    Quince* b = f.add(away);
    for (Quince* q : {a, b})
        q->mNormalPyramid[3] = CVD::Image<TooN::Vector<3, signed char>>(CVD::ImageRef(80, 60));
    EXPECT_THROW(f.scene.buildNeighbourGraph(helpers, allocator, &pool), GSInternalException);
    EXPECT_TRUE(a->optimizationState().neighbours.empty());
}

} // namespace
