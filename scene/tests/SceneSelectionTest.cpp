/*
 * Exercises the choice of key frames to track the current view against. The view stays at the
 * origin, so the sideways offset of a key frame sets its overlap and with it its rank. A selection
 * lists the chosen frames by overlap, marks them, moves the others to the scene's unselected list,
 * and reports the graph hops between the first two and whether the second is usable. A separately
 * held current key frame may join the list or displace its last entry. The closing tests cover
 * lookups by distance and by point.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "scene/SceneGraph.h"
#include "scene/tests/SceneTestSupport.h"

namespace {

// The current frame: a 40 x 30 depth image of a wall 1000 mm away, seen from
// the origin. A key frame moved sideways by dx sees about 1 - dx / 1219 of it.
struct SelectionFixture : SceneFixture {
    CVD::Image<unsigned short> depth{CVD::ImageRef(40, 30), 1000};
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool{2};
    std::vector<Quince*> selected;
    // Starting values that differ from the results expected in the tests, so a selection that
    // fails to write hops, or to clear secondUsable, is noticed.
    int hops = -7;
    bool secondUsable = true;

    // Turns the overlap formula above round: an overlap of 0.6 needs an offset of 0.4 * 1219 = 488
    // mm.
    static double offsetForOverlap(double overlap) { return (1.0 - overlap) * 640.0 / 525.0 * 1000.0; }

    // Returns true when the current key frame was put into the selection. Results are left in the
    // fixture's members, and a second call replaces them.
    bool select(Quince* reference, Quince* current, int maxCount)
    {
        return scene.selectTrackingQuinces(TooN::SIM3<double>(), *helper, depth, *sensor, reference, current,
                                           selected, allocator, &pool, maxCount, &hops, &secondUsable);
    }
};

TEST(SceneSelection, OverlapFollowsTheSidewaysOffset)
{
    SelectionFixture f;
    Quince* a = f.add(SceneFixture::poseAt(SelectionFixture::offsetForOverlap(0.6)));
    Quince* b = f.add(SceneFixture::poseAt(SelectionFixture::offsetForOverlap(0.2)));
    f.select(nullptr, nullptr, 2);
    EXPECT_NEAR(a->mViewOverlap, 0.6f, 0.05f);
    EXPECT_NEAR(b->mViewOverlap, 0.2f, 0.05f);
    // Ordered by overlap, with the better view first.
    ASSERT_EQ(f.selected, (std::vector<Quince*>{a, b}));
    EXPECT_TRUE(a->mSelectedForTracking);
}

TEST(SceneSelection, CurrentKeyFrameReplacesAClearlyWeakerLast)
{
    // Replacement needs two things: b is not usable as second, and the current frame is clearly
    // better. 0.3 against 0.2 passes, 0.7 against a usable 0.6 does not, and 0.28 against 0.3 is
    // not even an improvement.
    struct Case {
        double overlapB;
        double overlapC;
        bool replaced;
    };
    for (const Case& c : {Case{0.2, 0.3, true}, Case{0.6, 0.7, false} /* second usable */,
                          Case{0.3, 0.28, false} /* not 5 % better */}) {
        SCOPED_TRACE(c.overlapB);
        SelectionFixture f;
        Quince* a = f.add(SceneFixture::poseAt(SelectionFixture::offsetForOverlap(0.8)));
        Quince* b = f.add(SceneFixture::poseAt(SelectionFixture::offsetForOverlap(c.overlapB)));
        SceneFixture::link(a, b);
        // The current key frame is on the other side, so it is no candidate
        // nearer than b only by distance.
        Quince* current = f.add(SceneFixture::poseAt(-SelectionFixture::offsetForOverlap(c.overlapC)));
        f.scene.mQuinces.pop_back(); // held by the engine, not (yet) in the scene
        const bool added = f.select(nullptr, current, 2);
        EXPECT_EQ(added, c.replaced);
        EXPECT_EQ(f.secondUsable, c.overlapB > 0.5);
        if (c.replaced) {
            EXPECT_EQ(f.selected, (std::vector<Quince*>{a, current}));
            EXPECT_EQ(f.hops, 1);
            // The displaced frame has to go back to the unselected list and lose its mark, or the
            // list and the flags would disagree.
            EXPECT_NE(std::find(f.scene.mUnselectedQuinces.begin(), f.scene.mUnselectedQuinces.end(), b),
                      f.scene.mUnselectedQuinces.end());
            EXPECT_FALSE(b->mSelectedForTracking);
            EXPECT_TRUE(current->mSelectedForTracking);
        } else {
            EXPECT_EQ(f.selected, (std::vector<Quince*>{a, b}));
            EXPECT_FALSE(current->mSelectedForTracking);
        }
        // Popping the pointer took the frame out of the scene's list without freeing it, so the
        // test has to. The checks above are EXPECTs, which carry on after a failure and so still
        // reach this line.
        delete current;
    }
}

TEST(SceneSelection, SingleCandidateTakesTheCurrentKeyFrameOrderedByOverlap)
{
    SelectionFixture f;
    Quince* k = f.add(SceneFixture::poseAt(SelectionFixture::offsetForOverlap(0.5)));
    Quince* current = f.add(SceneFixture::poseAt(0.0));
    f.scene.mQuinces.pop_back();
    EXPECT_TRUE(f.select(nullptr, current, 1));
    // The list holds two frames although maxCount is 1, because the current key frame is added on
    // top of the limit. It overlaps fully and so goes ahead of k with 0.5.
    EXPECT_EQ(f.selected, (std::vector<Quince*>{current, k}));
    EXPECT_EQ(f.hops, 1);
    EXPECT_FALSE(f.secondUsable);
    delete current;
}

TEST(SceneSelection, CountLimitsAndEmptyScenes)
{
    SelectionFixture f;
    f.add();
    // Six is refused, while five is accepted in the worker test below.
    EXPECT_THROW(f.select(nullptr, nullptr, 6), GSInternalException);
    EXPECT_FALSE(f.scene.mQuinces[0]->mSelectedForTracking);
    // maxCount 0 cuts every candidate, then finds none.
    EXPECT_THROW(f.select(nullptr, nullptr, 0), GSInternalException);
    EXPECT_THROW(f.scene.selectTrackingQuinces(TooN::SIM3<double>(), *f.helper, f.depth, *f.sensor, nullptr, nullptr,
                                               f.selected, f.allocator, nullptr, 1, nullptr, nullptr),
                 GSInternalException);
}

TEST(SceneSelection, FarCandidatesInTheGraphAreDropped)
{
    // A chain of 31 key frames: the last one (the best view) is 30 hops from
    // the first, the reference.
    SelectionFixture f;
    for (int i = 0; i < 31; ++i) {
        // Offsets run from 1100 mm (overlap about 0.1) down to 200 mm (about 0.84), so a better
        // view is also further from the reference in the graph.
        f.add(SceneFixture::poseAt(1100.0 - i * 30.0));
        if (i > 0)
            SceneFixture::link(f.scene.mQuinces[i - 1], f.scene.mQuinces[i]);
    }
    Quince* reference = f.scene.mQuinces[0];
    f.select(reference, nullptr, 2);
    ASSERT_EQ(f.selected.size(), 2u);
    for (Quince* q : f.selected)
        EXPECT_LT(graphDistanceTo(*q, *reference, f.scene), 25);
    // Without the reference the best views win.
    f.select(nullptr, nullptr, 2);
    EXPECT_EQ(f.selected[0], f.scene.mQuinces[30]);
    EXPECT_EQ(f.hops, 1); // neighbours in the chain
}

TEST(SceneSelection, HopsBetweenTheFirstTwoWhenNotNeighbours)
{
    SelectionFixture f;
    // A step of 0 puts all six frames at the origin. The links made here stay in place when the
    // frames are moved below, so the ends remain five hops apart.
    f.chain(6, 0.0);
    // Only the two ends see the frame; the middle of the chain is far away.
    auto place = [](Quince* q, const TooN::SIM3<double>& pose) {
        q->setPose(pose);
        q->setInversePose(pose.inverse());
    };
    for (int i = 1; i < 5; ++i)
        place(f.scene.mQuinces[i], SceneFixture::poseAt(50000.0 + i));
    place(f.scene.mQuinces[5], SceneFixture::poseAt(400.0));
    f.select(nullptr, nullptr, 2);
    ASSERT_EQ(f.selected.size(), 2u);
    EXPECT_EQ(f.hops, 5);
    EXPECT_TRUE(f.secondUsable); // 5 hops and an overlap above 0.3
}

TEST(SceneSelection, ScoresOnTwoWorkersMatchOne)
{
    SelectionFixture f;
    for (int i = 0; i < 12; ++i)
        f.add(SceneFixture::poseAt(i * 70.0 - 400.0));
    f.select(nullptr, nullptr, 5);
    std::vector<float> single;
    for (Quince* q : f.scene.mQuinces)
        single.push_back(q->mViewOverlap);
    const std::vector<Quince*> selectedSingle = f.selected;
    // The count is read from a shared global, so it is set back to 1 before the checks; a leftover
    // 3 would carry over into tests that run later in the process.
    GSGlobals::instance().mNumWorkerThreads = 3;
    f.select(nullptr, nullptr, 5);
    GSGlobals::instance().mNumWorkerThreads = 1;
    // Exact equality is intended: dividing the work must not alter any score. The twelve offsets
    // differ in size, so no tie can change the order either.
    for (std::size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(f.scene.mQuinces[i]->mViewOverlap, single[i]);
    EXPECT_EQ(f.selected, selectedSingle);
    EXPECT_EQ(f.scene.mUnselectedQuinces.size(), 7u);
}

TEST(SceneSelection, NearestKeyFramesByDistanceAndRadius)
{
    SceneFixture f;
    Quince* a = f.add(SceneFixture::poseAt(300.0));
    Quince* b = f.add(SceneFixture::poseAt(-100.0));
    Quince* c = f.add(SceneFixture::poseAt(200.0));
    std::vector<Quince*> out;
    f.scene.findNearestQuinces(TooN::makeVector(0.0, 0.0, 0.0), 2, out, 1000.0f);
    // The distances are 100 for b, 200 for c and 300 for a, so a limit of 2 leaves out a.
    EXPECT_EQ(out, (std::vector<Quince*>{b, c}));
    f.scene.findNearestQuinces(TooN::makeVector(0.0, 0.0, 0.0), 5, out, 200.0f);
    EXPECT_EQ(out, (std::vector<Quince*>{b})); // 200 is not strictly below the radius
    (void)a;
}

TEST(SceneSelection, BestKeyFrameForAPoint)
{
    SceneFixture f;
    Quince* far = f.add(SceneFixture::poseAt(0.0, 0.0, -1000.0));
    Quince* nearOffCentre = f.add(SceneFixture::poseAt(300.0));
    Quince* nearCentred = f.add(SceneFixture::poseAt(0.0));
    const TooN::Vector<3, double> point = TooN::makeVector(0.0, 0.0, 1000.0);
    // The point is 1000 mm from nearCentred, about 1044 from nearOffCentre and 2000 from far. The
    // next check shows that being near outweighs being centred.
    EXPECT_EQ(findBestQuinceForPoint(f.scene.mQuinces, point), nearCentred);
    EXPECT_EQ(findBestQuinceForPoint({far, nearOffCentre}, point), nearOffCentre);
    // This point lies behind all three cameras, even the one at z = -1000, so there is no frame to
    // return.
    EXPECT_EQ(findBestQuinceForPoint(f.scene.mQuinces, TooN::makeVector(0.0, 0.0, -3000.0)), nullptr);
}

} // namespace
