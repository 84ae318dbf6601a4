/*
 * Checks how AprilTags are tied to control targets by number, how sightings of a tag from several
 * key frames merge into tracked tags, and how tag positions are written to a file. Target lists
 * come from the real text parser, so a target's index is the position of its line in the test's
 * text. Key frames are synthetic, and the file tests write into a temporary folder and compare
 * whole file contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/GSException.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"
#include "tracking/targets/AprilTagTargets.h"
#include "tracking/targets/TargetText.h"
#include "tracking/targets/tests/SyntheticKeyFrames.h"

namespace {

using target_tests::SyntheticKeyFrames;

// For texts of target lines only: any distances read are discarded.
std::vector<ControlTarget> targetsOf(const std::string& text)
{
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    control_targets::parseTargets(text, targets, distances, nullptr);
    return targets;
}

TEST(AprilTagTargets, NumbersAreReadLikeStoiAndTheLaterTargetWins)
{
    const std::vector<ControlTarget> targets = targetsOf("12a,0,0,0\nabc,0,0,0\n5,0,0,0\nDUMMY_5,1,1,1\n-3,0,0,0\n");
    const std::map<int, int> byNumber = control_targets::targetIndexByNumber(targets);
    EXPECT_EQ(byNumber, (std::map<int, int>{{12, 0}, {5, 3}, {-3, 4}}));

    // A number beyond 32 bits is no tag number; the other names still count.
    std::map<int, int> withLong;
    // One name is too large and one too small, the latter with a trailing letter; neither may
    // throw or add an entry.
    ASSERT_NO_THROW(withLong = control_targets::targetIndexByNumber(
                        targetsOf("7,0,0,0\n99999999999,0,0,0\n-99999999999x,0,0,0\n")));
    EXPECT_EQ(withLong, (std::map<int, int>{{7, 0}}));
}

TEST(AprilTagTargets, AssociationSetsIndicesAndClearsActiveFlags)
{
    SyntheticKeyFrames frames;
    Quince& q = frames.add(TooN::makeVector(0.0, 0.0, -1500.0), TooN::Zeros);
    for (int id : {5, 6}) {
        q.mAprilTags2D[id].tagID = id;
        q.mAprilTags2D[id].isActive = true;
        // Starts at 9, an index no target here has, so the test can tell a tag that was reset to
        // -1 from one that was never touched.
        q.mAprilTags2D[id].targetIndex = 9;
        ScanningAprilTag tag;
        tag.tagID = id;
        q.setScanningAprilTag(tag);
    }
    // Two targets are named 5, so tag 5 must get the later index, 1. Tag 6 has no target and must
    // get -1, and target 7 has no tag.
    const std::vector<ControlTarget> targets = targetsOf("5,0,0,0\n5,1,0,0\n7,0,0,0\n");
    control_targets::associateAprilTags(frames.keyFrames, targets);
    control_targets::associateScanningAprilTags(frames.keyFrames, targets);
    EXPECT_EQ(q.mAprilTags2D[5].targetIndex, 1);
    EXPECT_EQ(q.mAprilTags2D[6].targetIndex, -1);
    EXPECT_FALSE(q.mAprilTags2D[5].isActive);
    EXPECT_FALSE(q.mAprilTags2D[6].isActive);
    EXPECT_EQ(q.mScanningAprilTags[5].targetIndex, 1);
    EXPECT_EQ(q.mScanningAprilTags[6].targetIndex, -1);

    // An over-long numeric name names no tag; the association still runs.
    q.mAprilTags2D[5].isActive = true;
    // The over-long name still takes index 0 in the list, so target 5 is again at index 1. The
    // flag is raised anew beforehand to show that this call clears it too.
    ASSERT_NO_THROW(control_targets::associateAprilTags(frames.keyFrames, targetsOf("99999999999,0,0,0\n5,0,0,0\n")));
    EXPECT_FALSE(q.mAprilTags2D[5].isActive);
    EXPECT_EQ(q.mAprilTags2D[5].targetIndex, 1);
    EXPECT_EQ(q.mAprilTags2D[6].targetIndex, -1);
}

// A 60 mm tag whose corners lie in the plane z = depth of the camera frame,
// shifted sideways by `shift`.
ScanningAprilTag tagAt(int id, double depth, double shift)
{
    ScanningAprilTag tag;
    tag.tagID = id;
    // The centre ends up at (shift, 0, depth), since x0 + 30 is the shift.
    const double x0 = -30 + shift, y0 = -30;
    tag.corners[0] = {float(x0), float(y0), float(depth)};
    tag.corners[1] = {float(x0 + 60), float(y0), float(depth)};
    tag.corners[2] = {float(x0 + 60), float(y0 + 60), float(depth)};
    tag.corners[3] = {float(x0), float(y0 + 60), float(depth)};
    tag.center = {float(x0 + 30), float(y0 + 30), float(depth)};
    return tag;
}

TEST(AprilTagTargets, TrackedTagsMergeSightingsWithinTheMergeDistance)
{
    struct Case {
        double apart;
        float mergeDistance;
        std::size_t tags;
    };
    // At a merge distance of 50, sightings 70 mm apart stay two tags and those 40 mm apart become
    // one. Zero and negative distances set no limit: even 400 mm apart gives one tag.
    for (const Case c : {Case{70, 50, 2}, Case{40, 50, 1}, Case{70, 0, 1}, Case{400, -1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.apart << " mm apart, merged at " << c.mergeDistance);
        SyntheticKeyFrames frames;
        // Both key frames at the origin: their sightings differ only by the shift.
        frames.add(TooN::Zeros, TooN::Zeros).setScanningAprilTag(tagAt(3, 1000, 0));
        frames.add(TooN::Zeros, TooN::Zeros).setScanningAprilTag(tagAt(3, 1000, c.apart));
        ScanningAprilTag invalid = tagAt(4, 1000, 0);
        // Tag 4 is seen only by this invalid sighting, so it would show up as an extra tag in the
        // count below.
        invalid.valid = false;
        frames.keyFrames[0]->setScanningAprilTag(invalid);

        const std::vector<TrackedAprilTag> tags = control_targets::computeTrackedAprilTags(frames.keyFrames,
                                                                                          c.mergeDistance);
        ASSERT_EQ(tags.size(), c.tags);
        EXPECT_EQ(tags[0].id, 3);
        // A merged tag lies midway between its sightings, for example at x = 20 for 40 mm apart.
        // Unmerged, the first tag keeps the first sighting's centre at 0. Point 4 is the centre,
        // after the four corners.
        const double expectedCentreX = c.tags == 1 ? c.apart / 2 : 0.0;
        EXPECT_NEAR(tags[0].getPoint(4)[0], expectedCentreX, 1.0);
        EXPECT_NEAR(tags[0].getPoint(4)[2], 1000.0, 1.0);
    }
}

// Gives an empty string for a file that can't be opened as well as for an empty one.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tag 7: a 50 mm square with corner 0 at (100, 200, 300), flat (centre height 0).
TrackedAprilTag tagSeven()
{
    TrackedAprilTag tag;
    tag.id = 7;
    tag.valid = true;
    // The scale is the side length: corner 2 lies at (150, 250, 300) and the centre at (125, 225,
    // 300).
    tag.pose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(100.0, 200.0, 300.0), 50.0);
    return tag;
}

TEST(AprilTagTargets, PositionFileWritesSimpleAndFullLines)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/tags.txt";
    TrackedAprilTag notEstimated = tagSeven();
    notEstimated.id = 8;
    notEstimated.valid = false;
    const std::vector<TrackedAprilTag> tags{tagSeven(), notEstimated};

    // The simple form writes the id and the centre divided by the unit: 125 / 1000 = 0.125. Tag 8
    // is not valid and must leave no line.
    control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1000.0, true, path);
    EXPECT_EQ(readFile(path), "7, 0.125, 0.225, 0.3\n");

    // Same path again: the full form, four corners and then the centre, must replace the earlier
    // line, not follow it.
    control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1.0, false, path);
    EXPECT_EQ(readFile(path), "7;100 200 300 ;150 200 300 ;150 250 300 ;100 250 300 ;125 225 300 \n");

    // A system at (100, 200, 300), rotated a quarter turn about z, with
    // scale 2: the scale divides as well.
    const TooN::SIM3<double> scaled(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)),
                                    TooN::makeVector(100.0, 200.0, 300.0), 2.0);
    // The centre is (25, 25, 0) from the system's origin; turning it back a quarter turn gives
    // (25, -25, 0), and dividing by the scale 2 gives (12.5, -12.5, 0).
    control_targets::writeTrackedTagPositions(tags, scaled, 1.0, true, path);
    EXPECT_EQ(readFile(path), "7, 12.5, -12.5, 0\n");
}

TEST(AprilTagTargets, PositionFileWithoutTagsIsEmptyAndWriteErrorsAreReported)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/none.txt";
    control_targets::writeTrackedTagPositions({}, TooN::SIM3<double>(), 1.0, true, path);
    std::ifstream in(path);
    // Needed because readFile alone could not tell an empty file from a missing one.
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(readFile(path), "");

    const std::vector<TrackedAprilTag> tags{tagSeven()};
    EXPECT_THROW(control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1.0, true,
                                                           dir.path() + "/missing/folder/tags.txt"),
                 GSUserException);
    // A device that refuses every byte: the failed write is reported.
    EXPECT_THROW(control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1.0, true, "/dev/full"),
                 GSUserException);
}

// Writing the positions again fails (here: the disk fills up) after the file
// existed: the earlier file stays whole and no temporary file is left.
TEST(AprilTagTargets, AFailedRewriteKeepsTheEarlierPositionFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/tags.txt";
    std::vector<TrackedAprilTag> tags(100, tagSeven());
    control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1.0, true, path);
    const std::string earlier = readFile(path);
    // Each simple line takes 17 bytes, so 100 tags give 1700.
    ASSERT_GT(earlier.size(), 1000u);
    {
        // The full form of 100 tags runs far beyond 200 bytes, so this write must fail partway. It
        // also differs from the simple form, so any replaced content would show in the comparison.
        // The block ends the limit's lifetime before the checks.
        testsupport::FileSizeLimit full(200);
        EXPECT_THROW(control_targets::writeTrackedTagPositions(tags, TooN::SIM3<double>(), 1.0, false, path),
                     GSUserException);
    }
    EXPECT_EQ(readFile(path), earlier);
    // One entry means the folder holds tags.txt and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

} // namespace
