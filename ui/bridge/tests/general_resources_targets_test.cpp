// The targeting slots of the engine-thread resources over a small scene of
// synthetic key frames with hand-placed corners and tags.

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

// The association is an index into the control target list, and -1 stands for a corner without a
// target.
ChessCorner cornerAt(float x, float y, int association = -1)
{
    ChessCorner corner;
    corner.x = x;
    corner.y = y;
    corner.cornerIndex = association;
    return corner;
}

// Lists the corners around the box, beginning at (x0, y0), in the plane z = 0. The tag is not
// given a target here; a test that needs one sets targetIndex itself.
AprilTag2DDetection tagBox(int id, float x0, float y0, float x1, float y1)
{
    AprilTag2DDetection tag;
    tag.tagID = id;
    tag.corners = {TooN::makeVector(x0, y0, 0.0f), TooN::makeVector(x1, y0, 0.0f), TooN::makeVector(x1, y1, 0.0f),
                   TooN::makeVector(x0, y1, 0.0f)};
    return tag;
}

class GeneralResourcesTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key frame signal carries a size_t, which has to be registered so that the spy can
        // record it and a test can read it back.
        qRegisterMetaType<size_t>("size_t");
        op_ = new TarnOperator();
        // The scene has two key frames, so the tests use 2 as the first index past the end.
        testsupport::buildSyntheticScene(scene(), {2, 10, CVD::ImageRef(32, 24), 1});
        resources_.setOperator(op_);
    }
    Scene& scene() { return op_->sceneModel(); }
    // The index is not checked, and a negative one would turn into a huge position, so pass 0 or
    // 1.
    Quince& keyFrame(int i) { return *scene().mQuinces[static_cast<std::size_t>(i)]; }
    // Gives the names in list order, which matters because corners, tags and distances refer to
    // targets by their position in that list.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const ControlTarget& t : op_->controlTargets.targets)
            out.push_back(t.name);
        return out;
    }

    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
};

TEST_F(GeneralResourcesTargets, TargetTextLinesNamesUnitsAndAxisOrder)
{
    // Both prefixes are cut off the name and mark the target as not real, while P1 has no prefix
    // and is real. The line with three fields is too short for a target and is skipped.
    const std::string text =
        "# name, x, y, z\n"
        "unsurveyed_12, 1, 2, 3\n"
        "SCALETARGET_A, 4, 5, 6\n"
        "P1, 7, 8, 9\n"
        "three, fields, only\n"
        "distance, unsurveyed_12, SCALETARGET_A, 2.5\n"
        "distance, unsurveyed_1, unsurveyed_9, 3\n";
    QSignalSpy targets(&resources_, &HvGeneralResources::controlTargetsChanged);
    // The arguments after the text are the factor to millimetres, the switch for north before
    // east, and whether names already present are overwritten.
    ASSERT_TRUE(resources_.loadTargetsFromString(text, 1000.0f, true, false));
    // The whole text leads to one signal, not one for each target.
    EXPECT_EQ(targets.size(), 1);
    ASSERT_EQ(names(), (std::vector<std::string>{"12", "A", "P1"}));
    const auto& list = op_->controlTargets;
    EXPECT_FALSE(list.targets[0].isReal);
    EXPECT_FALSE(list.targets[1].isReal);
    EXPECT_TRUE(list.targets[2].isReal);
    // North, east, height in metres: x = east, y = north, millimetres.
    EXPECT_EQ(list.targets[0].position, (std::array<double, 3>{2000.0, 1000.0, 3000.0}));
    // The distance to a target the text does not have is dropped.
    ASSERT_EQ(list.distances.size(), 1u);
    // The order inside a pair is left open, so the smaller and the larger index are compared
    // separately.
    EXPECT_EQ(std::min(list.distances[0].first, list.distances[0].second), 0);
    EXPECT_EQ(std::max(list.distances[0].first, list.distances[0].second), 1);
    // Distances are scaled like positions: 2.5 times 1000.
    EXPECT_FLOAT_EQ(list.distances[0].distance, 2500.0f);

    // A text without a usable target is reported as a failure and leaves the three targets from
    // before in place.
    EXPECT_FALSE(resources_.loadTargetsFromString("# nothing\nx,y\n", 1.0f, false, false));
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(GeneralResourcesTargets, ReloadingANameKeepsOrReplacesIt)
{
    ASSERT_TRUE(resources_.loadTargetsFromString("A, 1, 1, 1\nB, 2, 2, 2\ndistance, A, B, 5\n", 1.0f, false, false));
    // The corners point at A and B by index, which makes the renumbering after the overwrite
    // visible.
    keyFrame(0).mChessCorners = {cornerAt(5, 5, 0), cornerAt(6, 6, 1)};

    // Without overwrite the old A and its distance stay.
    ASSERT_TRUE(resources_.loadTargetsFromString("A, 9, 9, 9\nC, 3, 3, 3\n", 1.0f, false, false));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(op_->controlTargets.targets[0].position[0], 1.0);
    EXPECT_EQ(op_->controlTargets.distances.size(), 1u);

    // With overwrite the new A goes to the end; the old one's distance goes,
    // and the corner that pointed at the old A points at the new one.
    ASSERT_TRUE(resources_.loadTargetsFromString("A, 9, 9, 9\n", 1.0f, false, true));
    // Removing the old A leaves B, C, and the new A is appended behind them.
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(op_->controlTargets.targets[2].position[0], 9.0);
    EXPECT_TRUE(op_->controlTargets.distances.empty());
    // The first corner goes from 0 to 2 because it follows its name, and the second from 1 to 0
    // because B moved up by one.
    EXPECT_EQ(keyFrame(0).mChessCorners[0].cornerIndex, 2);
    EXPECT_EQ(keyFrame(0).mChessCorners[1].cornerIndex, 0);
}

TEST_F(GeneralResourcesTargets, TargetAndDistanceEdits)
{
    // The tag is there before its target, so the association has to come from adding the target
    // named "7".
    keyFrame(0).mAprilTags2D[7] = tagBox(7, 0, 0, 4, 4);
    QSignalSpy tagsOfKeyFrame(&resources_, &HvGeneralResources::aprilTags2DForQuinceChanged);
    // The result is the new target's index in the list, or -1 if it is refused.
    EXPECT_EQ(resources_.addControlTarget("1", 0, 0, 0, false), 0);
    EXPECT_EQ(resources_.addControlTarget("2", 0, 0, 0, false), 1);
    EXPECT_EQ(resources_.addControlTarget("7", 0, 0, 0, true), 2);
    // A tag numbered like the new target is associated with it.
    EXPECT_EQ(keyFrame(0).mAprilTags2D[7].targetIndex, 2);
    // Just key frame 0 has a tag with that number, so one signal is expected, carrying its index.
    ASSERT_EQ(tagsOfKeyFrame.size(), 1);
    EXPECT_EQ(tagsOfKeyFrame[0][0].value<size_t>(), 0u);

    QSignalSpy targets(&resources_, &HvGeneralResources::controlTargetsChanged);
    EXPECT_EQ(resources_.addControlTarget("7", 1, 1, 1, true), -1);
    EXPECT_EQ(targets.size(), 0) << "a refused name emits nothing";
    // Digits beyond 32 bits are a name like any other, not an error.
    EXPECT_EQ(resources_.addControlTarget("99999999999", 0, 0, 0, true), 3);

    struct DistanceCase {
        int first, second, expected;
    };
    // Targets 0 and 1 are unsurveyed, 2 and 3 surveyed. Refused are a pair that exists in the
    // other order, a target paired with itself, and indices outside the four targets. The pair 1,
    // 2 is accepted because one unsurveyed end is enough. The result is the distance's index.
    const DistanceCase distances[] = {{0, 1, 0}, {1, 0, -1}, {1, 1, -1}, {0, 4, -1}, {-1, 0, -1}, {1, 2, 1}};
    for (const DistanceCase& c : distances)
        EXPECT_EQ(resources_.addControlTargetDistance(c.first, c.second, 10.0), c.expected) << c.first << "," << c.second;
    // Reversing a pair is refused; changing a missing pair too.
    EXPECT_EQ(resources_.changeControlTargetDistance(0, 1, 1, 0, 3.0), -1);
    EXPECT_EQ(resources_.changeControlTargetDistance(1, 0, 0, 2, 3.0), -1);
    // The first two indices name the pair to change, the next two its new ends. The distance keeps
    // position 0 and now joins targets 0 and 3.
    EXPECT_EQ(resources_.changeControlTargetDistance(0, 1, 0, 3, 3.0), 0);

    // Turning an unsurveyed target into a surveyed one drops its distances.
    QSignalSpy distancesChanged(&resources_, &HvGeneralResources::controlTargetDistancesChanged);
    EXPECT_EQ(resources_.changeControlTarget("2", "2", 5, 5, 5, true), 1);
    // The distance between 1 and 2 is the one dropped. The one between 0 and 3 does not touch the
    // changed target and stays.
    EXPECT_EQ(op_->controlTargets.distances.size(), 1u);
    EXPECT_EQ(distancesChanged.size(), 1);
    EXPECT_EQ(resources_.changeControlTarget("2", "7", 5, 5, 5, true), -1) << "name taken";
    // A name that is not in the list gives -1, just as a taken one does.
    EXPECT_EQ(resources_.changeControlTarget("nope", "x", 5, 5, 5, true), -1);
    // One distance is left, so index 1 is already past the end.
    EXPECT_FALSE(resources_.deleteControlTargetDistance(1));
    EXPECT_TRUE(resources_.deleteControlTargetDistance(0));
}

TEST_F(GeneralResourcesTargets, DeletingATargetShiftsEveryIndexAfterIt)
{
    // The targets are unsurveyed so that distances between them are accepted.
    for (const char* name : {"T0", "T1", "T2"})
        resources_.addControlTarget(name, 0, 0, 0, false);
    resources_.addControlTargetDistance(0, 1, 1.0);
    resources_.addControlTargetDistance(1, 2, 2.0);
    keyFrame(0).mChessCorners = {cornerAt(1, 1, 0), cornerAt(2, 2, 1), cornerAt(3, 3, 2)};
    keyFrame(1).mAprilTags2D[5] = tagBox(5, 0, 0, 1, 1);
    // Set by hand, because the tag's number 5 matches none of the names and no association would
    // arise by itself.
    keyFrame(1).mAprilTags2D[5].targetIndex = 2;

    EXPECT_FALSE(resources_.deleteControlTarget(3));
    EXPECT_FALSE(resources_.deleteControlTarget(-1));
    ASSERT_TRUE(resources_.deleteControlTarget(0));
    EXPECT_EQ(names(), (std::vector<std::string>{"T1", "T2"}));
    // The corner of the deleted target loses its association, while indices above the deleted one
    // drop by one: 1 becomes 0 and 2 becomes 1. The tag's index follows the same rule.
    EXPECT_EQ(keyFrame(0).mChessCorners[0].cornerIndex, -1);
    EXPECT_EQ(keyFrame(0).mChessCorners[1].cornerIndex, 0);
    EXPECT_EQ(keyFrame(0).mChessCorners[2].cornerIndex, 1);
    EXPECT_EQ(keyFrame(1).mAprilTags2D[5].targetIndex, 1);
    // The distance between 0 and 1 goes with target 0, and the one between 1 and 2 is renumbered
    // to 0 and 1.
    ASSERT_EQ(op_->controlTargets.distances.size(), 1u);
    EXPECT_EQ(op_->controlTargets.distances[0].first, 0);
    EXPECT_EQ(op_->controlTargets.distances[0].second, 1);
}

TEST_F(GeneralResourcesTargets, CornerAndTagEditsCheckTheirIndices)
{
    // Three corners lie in the box from 0 to 3, the one at (3, 3) exactly on its edge, and the one
    // at (20, 20) is well outside.
    keyFrame(0).mChessCorners = {cornerAt(1, 1), cornerAt(2, 2), cornerAt(3, 3), cornerAt(20, 20)};
    keyFrame(0).mAprilTags2D[3] = tagBox(3, 0, 0, 3, 3);

    // The tag's box holds three corners (its edges included).
    EXPECT_EQ(resources_.removeChessCornersInAprilTags(), (std::vector<size_t>{0}));
    // The corner at (20, 20) is the one that remains; the call returned the index of the key frame
    // it changed.
    ASSERT_EQ(keyFrame(0).mChessCorners.size(), 1u);

    // Indices outside the lists change nothing and raise nothing.
    resources_.deleteChessCorner(2, 0);
    // Key frame 0 exists, but it has one corner left, so corner index 1 is out of range.
    resources_.deleteChessCorner(0, 1);
    resources_.deleteChessCorner(-1, 0);
    EXPECT_EQ(keyFrame(0).mChessCorners.size(), 1u);
    EXPECT_FALSE(resources_.toggleAprilTagForTargeting(2, 3));
    EXPECT_FALSE(resources_.setAprilTagAsMain(-1, 3));
    EXPECT_FALSE(resources_.manuallyAddChessCorner(1, 1, 2));
    // Unlike the calls above, which return false, this one answers an unknown key frame with an
    // exception.
    EXPECT_THROW(resources_.presetAprilTagAsActiveInQuince(2), GSInternalException);

    // A tag's toggle associates it with the target of its number, then clears it.
    resources_.addControlTarget("3x", 0, 0, 0, true);
    // Cleared so that the toggle starts without a target, whatever adding the target did. The
    // leading digits of "3x" are what matches tag 3.
    keyFrame(0).mAprilTags2D[3].targetIndex = -1;
    EXPECT_TRUE(resources_.toggleAprilTagForTargeting(0, 3));
    EXPECT_EQ(keyFrame(0).mAprilTags2D[3].targetIndex, 0);
    // A tag can become the main one only while it has a target, which the toggle has just given
    // it.
    EXPECT_TRUE(resources_.setAprilTagAsMain(0, 3));
    EXPECT_TRUE(keyFrame(0).mAprilTags2D[3].isActive);
    EXPECT_TRUE(resources_.toggleAprilTagForTargeting(0, 3));
    EXPECT_EQ(keyFrame(0).mAprilTags2D[3].targetIndex, -1);
    EXPECT_FALSE(resources_.setAprilTagAsMain(0, 3)) << "no target, no main tag";

    // Corner association: one per key frame, checked against both lists.
    keyFrame(1).mChessCorners = {cornerAt(1, 1, 0), cornerAt(2, 2)};
    // Key frame 1 has two corners, so corner 2 is refused; the next call fails on target 1, as the
    // list holds a single target.
    EXPECT_FALSE(resources_.setChessCornerTargetAssociation(1, 2, 0));
    EXPECT_FALSE(resources_.setChessCornerTargetAssociation(1, 1, 1));
    EXPECT_TRUE(resources_.setChessCornerTargetAssociation(1, 1, 0));
    // Target 0 was held by the first corner and moves to the second, so the first must let go of
    // it.
    EXPECT_EQ(keyFrame(1).mChessCorners[0].cornerIndex, -1);
    EXPECT_EQ(keyFrame(1).mChessCorners[1].cornerIndex, 0);

    // A fit without targets is refused quietly.
    resources_.clearTargetingData();
    // The spy is created after the clearing, so it counts signals from the fit alone.
    QSignalSpy fits(&resources_, &HvGeneralResources::fitControlTargetsChanged);
    EXPECT_FALSE(resources_.fitControlTargets(false, false));
    EXPECT_EQ(fits.size(), 0);
    // Clearing the targeting data also has to release the corners, or this one would still point
    // at index 0 of an empty list.
    EXPECT_EQ(keyFrame(1).mChessCorners[1].cornerIndex, -1);
}

} // namespace
