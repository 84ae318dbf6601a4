#include <gtest/gtest.h>

#include <algorithm>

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
}

// The key frames of a small graph, made in the order of their addresses so
// that a test can rely on the order of the neighbour sets.
std::vector<Quince*> keyFramesByAddress(SceneFixture& f, int n)
{
    std::vector<Quince*> made;
    for (int i = 0; i < n; ++i)
        made.push_back(f.add());
    std::sort(made.begin(), made.end());
    f.scene.mQuinces = made;
    return made;
}

TEST(SceneGraph, HopDistanceIsTheDepthFirstResult)
{
    SceneFixture f;
    const std::vector<Quince*> q = keyFramesByAddress(f, 6);
    Quince *a = q[2], *b = q[0], *c = q[1], *d = q[3], *t = q[4], *lone = q[5];
    // Neighbour sets lead one way: A -> {B, C}, B -> C, C -> D, D -> T.
    a->mNeighbourSet = {b, c};
    b->mNeighbourSet = {c};
    c->mNeighbourSet = {d};
    d->mNeighbourSet = {t};
    struct Case {
        Quince* from;
        Quince* to;
        int hops;
    };
    const Case cases[] = {
        {a, a, 0},     // itself
        {a, t, 4},     // C is marked on the way through B: 4, not the shortest 3
        {t, a, 4},     // only the reverse search reaches
        {c, t, 2},
        {a, lone, -1}, // no path either way
        {lone, a, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphDistanceTo(*c.from, *c.to, f.scene), c.hops) << f.scene.indexOfQuince(c.from) << " -> "
                                                                     << f.scene.indexOfQuince(c.to);
    // The marks stay as the reverse search left them.
    graphDistanceTo(*a, *t, f.scene);
    EXPECT_TRUE(t->mVisited);
    EXPECT_FALSE(a->mVisited);
}

TEST(SceneGraph, HopLimitedMarkingCountsAlongTheSearchOrder)
{
    SceneFixture f;
    Quince* s = f.add();
    Quince* a = f.add();
    Quince* b = f.add();
    Quince* c = f.add();
    Quince* incoming = f.add();
    s->addOptimisationEdge(a, 2.0f); // walked first
    s->addOptimisationEdge(b, 1.0f);
    a->addOptimisationEdge(b, 1.0f);
    b->addOptimisationEdge(c, 1.0f);
    incoming->addOptimisationEdge(s, 1.0f);
    const auto marked = [&](int limit) {
        f.scene.clearVisited();
        markConnected(*s, f.scene, 0, limit, 0);
        std::vector<Quince*> out;
        for (Quince* q : f.scene.mQuinces)
            if (q->mVisited)
                out.push_back(q);
        return out;
    };
    EXPECT_EQ(marked(0), (std::vector<Quince*>{s}));
    EXPECT_EQ(marked(1), (std::vector<Quince*>{s, a, b, incoming})); // both edge directions
    // B is first met two hops out through A and not revisited from S, so C
    // (three hops along that path) stays unmarked.
    EXPECT_EQ(marked(2), (std::vector<Quince*>{s, a, b, incoming}));
    EXPECT_EQ(marked(-1), (std::vector<Quince*>{s, a, b, c, incoming}));
}

TEST(SceneGraph, OptimisationGraphConnectivity)
{
    SceneFixture f;
    EXPECT_TRUE(f.scene.isKeyFrameGraphConnected(0)); // empty
    Quince* first = f.add();
    EXPECT_TRUE(f.scene.isKeyFrameGraphConnected(0)); // one key frame
    Quince* second = f.add();
    Quince* target = f.add();
    EXPECT_FALSE(f.scene.isKeyFrameGraphConnected(0));
    // `target` lists nothing itself; it is only named by the others.
    first->addOptimisationEdge(target, 1.0f);
    EXPECT_FALSE(f.scene.isKeyFrameGraphConnected(0));
    second->addOptimisationEdge(target, 1.0f);
    EXPECT_TRUE(f.scene.isKeyFrameGraphConnected(0));
    // Capture edges do not count.
    first->optimizationState().neighbours.clear();
    SceneFixture::link(first, second);
    EXPECT_FALSE(f.scene.isKeyFrameGraphConnected(0));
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

TEST(SceneGraph, OverlapsOutsideTheFrustumStayZero)
{
    SceneFixture f;
    Quince* reference = f.add(SceneFixture::poseAt(0.0));
    Quince* far = f.add(SceneFixture::poseAt(100000.0));
    far->mViewOverlap = 0.7f;
    far->mOverlapFractions = {0.5f, 0.5f};
    far->mOverlapAsViewer = {0.1f, 0.2f, 0.3f};
    std::vector<Quince*> share{far};
    ThreadSafeBufferAllocator allocator;
    // No pyramids: scoring would throw, so nothing may be scored.
    updateNeighbourOverlaps(&share, reference, true, true, 999.9f, &allocator);
    EXPECT_EQ(far->mViewOverlap, 0.0f);
    EXPECT_EQ(far->mOverlapFractions, (std::array<float, 2>{}));
    EXPECT_EQ(far->mOverlapAsViewer, (std::array<float, 3>{}));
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
