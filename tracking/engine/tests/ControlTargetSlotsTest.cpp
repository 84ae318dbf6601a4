/*
 * Exercises the engine's control target functions on a real scene instead of a fake one: loading a
 * survey, editing associations and exclusions, finding a corner near an image point, fitting the
 * survey to the scene, and collecting and writing scanning tags. Each test builds its own
 * TargetEngine, which makes the key frames, moves them into the scene and loads the survey text.
 * The fit depends on an optimiser installed globally, so a test that wants it to succeed installs
 * one and the destructor takes it out again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/GSException.h"
#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/targets/ControlTargetFit.h"
#include "tracking/targets/tests/SyntheticKeyFrames.h"

namespace {

using target_tests::SyntheticKeyFrames;
using Vec3 = TooN::Vector<3, double>;

// An engine over a real scene of three key frames that see four surveyed
// targets as chess corners; the first three corners of key frame 0 are
// associated by hand.
struct TargetEngine {
    SyntheticKeyFrames frames;
    std::unique_ptr<TarnOperator> engine{std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(), nullptr)};
    std::vector<Vec3> points{TooN::makeVector(-400.0, -300.0, 100.0), TooN::makeVector(450.0, -250.0, -50.0),
                             TooN::makeVector(380.0, 320.0, 150.0), TooN::makeVector(-350.0, 280.0, -120.0)};
    // The survey is the scene's points plus this shift, so a correct fit must find a translation
    // of minus this vector.
    const TooN::Vector<3, double> offset = TooN::makeVector(1000.0, 2000.0, 3000.0);

    TargetEngine()
    {
        frames.add(TooN::makeVector(0.0, 0.0, -1800.0), TooN::Zeros);
        frames.add(TooN::makeVector(300.0, 0.0, -1700.0), TooN::makeVector(0.0, -0.15, 0.0));
        frames.add(TooN::makeVector(-200.0, 150.0, -1900.0), TooN::makeVector(0.08, 0.1, 0.05));
        Scene& s = scene();
        for (auto& owned : frames.owned) {
            // The scene's list takes plain pointers, so the key frame is released here and its
            // slot in frames.owned stays empty.
            Quince* q = owned.release();
            // Held in place: the neighbour graph needs no building.
            q->mFixed = true;
            // The list is empty only while the first key frame is filled, because the push_back
            // comes after this loop. Its corners 0 to 2 therefore get target indices 0 to 2, and
            // its corner 3 and the corners of later key frames get -1, meaning no target.
            for (std::size_t i = 0; i < points.size(); ++i)
                q->mChessCorners.push_back(
                    SyntheticKeyFrames::observe(*q, points[i], s.mQuinces.empty() && i < 3 ? int(i) : -1));
            s.mQuinces.push_back(q);
        }
        std::string text;
        // Names in the text count from 1, while the engine's target indices count from 0. The
        // first point gives "1,0.600000,1.700000,3.100000", and the factor 1000 passed to the load
        // turns that back into 600, 1700, 3100 mm.
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec3 p = (points[i] + offset) / 1000.0;  // the survey in metres, shifted
            text += std::to_string(i + 1) + "," + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                    std::to_string(p[2]) + "\n";
        }
        engine->loadControlTargetsFile(text, 1000.0f, "xyz");
    }
    // The installed optimiser may refer to locals of the test, so it must not stay behind for the
    // next one.
    ~TargetEngine() { engine::installPoseGraphOptimizer(nullptr); }

    Scene& scene() { return *engine::sceneOf(engine->scene()); }
};

TEST(ControlTargetSlots, LoadingEditsAndRangeChecks)
{
    TargetEngine t;
    TarnOperator& e = *t.engine;
    ASSERT_EQ(e.controlTargets.targets.size(), 4u);
    EXPECT_EQ(e.controlTargets.label, "xyz");
    EXPECT_NEAR(e.controlTargets.targets[0].position[0], 600.0, 1e-3);

    e.excludeQuinceFromControlTarget(1, 2);
    // Repeating an exclusion is harmless: the key frame is listed once.
    e.excludeQuinceFromControlTarget(1, 2);
    EXPECT_EQ(e.controlTargets.targets[1].excludedQuinces, std::vector<std::int32_t>{2});
    // Four targets make 3 the last valid target index, and three key frames make 2 the last valid
    // key frame index; both calls go one past the end.
    EXPECT_THROW(e.excludeQuinceFromControlTarget(4, 0), GSInternalException);
    EXPECT_THROW(e.excludeQuinceFromControlTarget(0, 3), GSInternalException);

    // The arguments are target, key frame and corner, in that order.
    e.setChessCornerTargetAssociation(3, 1, 2);
    EXPECT_EQ(t.scene().mQuinces[1]->mChessCorners[2].cornerIndex, 3);
    EXPECT_THROW(e.setChessCornerTargetAssociation(0, 1, 4), GSInternalException);
    // Although -1 marks a corner without a target, it is refused as an argument, so this call
    // cannot be used to clear an association.
    EXPECT_THROW(e.setChessCornerTargetAssociation(-1, 1, 0), GSInternalException);
    EXPECT_EQ(t.scene().mQuinces[1]->mChessCorners[0].cornerIndex, -1);

    e.resetControlTargetFit(true);
    EXPECT_TRUE(e.controlTargets.targets[1].excludedQuinces.empty());
    EXPECT_FALSE(t.scene().hasControlTargetTransform());
}

TEST(ControlTargetSlots, NearestChessCorner)
{
    TargetEngine t;
    const TargetObservation corner = t.scene().mQuinces[0]->mChessCorners[1];
    TargetObservation out;
    // A marker value: the two calls with a key frame index out of range must return -1 and leave
    // the output untouched.
    out.x = -7.0f;
    EXPECT_EQ(t.engine->obtainClosestChessCorner(3, corner.x, corner.y, 5.0f, out), -1);
    EXPECT_EQ(t.engine->obtainClosestChessCorner(-1, corner.x, corner.y, 5.0f, out), -1);
    EXPECT_EQ(out.x, -7.0f);
    // The query lies 3 pixels beside the corner, inside the radius of 5. The output holds the
    // corner's own position and target, not the queried point.
    EXPECT_EQ(t.engine->obtainClosestChessCorner(0, corner.x + 3.0f, corner.y, 5.0f, out), 1);
    EXPECT_EQ(out.targetId, 1);
    EXPECT_FLOAT_EQ(out.x, corner.x);
    // Exactly at the radius is outside; a radius of 0 has no limit.
    EXPECT_EQ(t.engine->obtainClosestChessCorner(0, corner.x + 3.0f, corner.y, 3.0f, out), -1);
    EXPECT_EQ(t.engine->obtainClosestChessCorner(0, corner.x + 3000.0f, corner.y, 0.0f, out), 1);
}

TEST(ControlTargetSlots, FitStoresTheTransformOnlyWhenTheCheckPasses)
{
    TargetEngine t;
    std::vector<ControlTargetMatch> matches;
    // No optimisation installed: the check fails, the scene keeps no transform.
    EXPECT_FALSE(t.engine->fitControlTargets(false, false, false, matches));
    EXPECT_EQ(t.engine->targetFitMetaData()->errorFlags, 2);
    EXPECT_FALSE(t.scene().hasControlTargetTransform());
    // The failed transform is recorded in the fit's metadata only, so the scene never carries one
    // that did not pass.
    EXPECT_TRUE(t.engine->targetFitMetaData()->hasRejectedTransform);

    int runs = 0;
    // Takes the place of the real optimisation: it moves nothing, reports small errors and returns
    // true, which is enough for the check to pass. It also verifies that the fit hands over this
    // very scene and asks for 5 iterations.
    engine::installPoseGraphOptimizer([&](Scene& scene, const TooN::SE3<double>&, int iterations,
                                          const ControlTargetList&, control_targets::PoseGraphStatistics& stats) {
        EXPECT_EQ(&scene, &t.scene());
        EXPECT_EQ(iterations, 5);
        ++runs;
        stats = control_targets::PoseGraphStatistics{0.001, 0.002, 1.0, 2.0};
        return true;
    });
    // The hand-made associations went with the first fit; set them again.
    for (int i = 0; i < 3; ++i)
        t.engine->setChessCornerTargetAssociation(i, 0, i);
    ASSERT_TRUE(t.engine->fitControlTargets(false, false, false, matches));
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(t.scene().hasControlTargetTransform());
    // The transform leads from survey to scene coordinates, so its translation is close to -1000,
    // -2000, -3000 and the sum with the offset nearly vanishes.
    EXPECT_LT(TooN::norm(t.scene().mControlTargetTransform.get_translation() + t.offset), 0.05);
    // Only three corners were associated by hand; the fit found the fourth target itself.
    EXPECT_EQ(t.engine->targetFitMetaData()->numMatched, 4);
    EXPECT_FALSE(t.engine->targetFitMetaData()->hasRejectedTransform);
}

TEST(ControlTargetSlots, ScanningTagIdsAndThePositionFile)
{
    TargetEngine t;
    ScanningAprilTag tag;
    tag.tagID = 21;
    tag.corners = {{{-30, -30, 1800}, {30, -30, 1800}, {30, 30, 1800}, {-30, 30, 1800}}};
    tag.center = {0, 0, 1800};
    t.scene().mQuinces[0]->setScanningAprilTag(tag);
    tag.tagID = 22;
    // The second key frame gets an invalid tag, so 22 must appear neither in the collected ids nor
    // in the written file.
    tag.valid = false;
    t.scene().mQuinces[1]->setScanningAprilTag(tag);

    // The 99 put in beforehand shows that collecting replaces the set's contents instead of adding
    // to them.
    std::set<int> ids{99};
    t.engine->collectScanningAprilTagIds(ids);
    EXPECT_EQ(ids, std::set<int>{21});

    testsupport::TempDir dir;
    const std::string path = dir.file("tags.txt");
    writeAprilTagPositions(*t.engine, kCoordsGlobal, 1.0, true, path, 50.0f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Key frame 0 sits 1800 mm before the scene origin: the tag centre is there.
    EXPECT_EQ(text.str(), "21, 0, 0, 0\n");
}

} // namespace
