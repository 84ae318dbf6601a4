// The AprilTag path end to end: a sequence of the studio with tags printed on
// its wall, read back from its folder and scanned by the engine's per-frame
// step, which also looks for the tags while it scans (most sightings come from
// frames after their key frame, carried into it by the tracked pose); the tags
// are found in the key frames and fitted to their printed positions, given as
// control targets in the studio's own frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticAprilTags.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/PostProcessing.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/TaggedStudioScan.h"
#include "tracking/targets/ControlTargetFit.h"

namespace {

std::string aprilTagScanFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AprilTagScanFit, PrintedTagsAreFoundAndFitToTheirPositions)
{
    testsupport::TempDir temp;
    const std::filesystem::path folder = std::filesystem::path(temp.path()) / "tagged";
    const std::unique_ptr<engine::LiveTrackingRig> rig =
        taggedstudio::scanTaggedStudio(folder, taggedstudio::Tags::Control);
    TarnOperator& engine = rig->engine();
    Scene& scene = *engine::sceneOf(engine.scene());
    ASSERT_GE(scene.mQuinces.size(), 3u);

    scene.detectAprilTags(nullptr, true);
    std::map<int, int> sightings;
    for (const Quince* keyFrame : scene.mQuinces)
        for (const auto& [id, detection] : keyFrame->mAprilTags2D)
            ++sightings[id];
    const std::vector<synthetic::PrintedTag> printed = synthetic::studioAprilTags();
    for (const synthetic::PrintedTag& tag : printed)
        EXPECT_GE(sightings[tag.id], 1) << "tag " << tag.id << " never found";
    EXPECT_EQ(sightings.size(), printed.size()) << "a tag id that was never printed";

    // The positions the generator wrote, in millimetres of the studio's frame.
    engine.loadControlTargetsFile(aprilTagScanFileText(folder / "apriltag-targets.txt"), 1.0f, "studio");
    ASSERT_EQ(engine.controlTargets.targets.size(), printed.size());
    engine.associateAprilTagsWithControlTargets();
    std::vector<ControlTargetMatch> matches;
    // The program's own pose-graph check, as it is installed at start-up.
    engine::installPoseGraphOptimizer(engine::scenePoseGraphOptimizer());
    const bool fitted = engine.fitControlTargets(false, true, true, matches);
    engine::installPoseGraphOptimizer(nullptr);
    ASSERT_TRUE(fitted);
    const TargetFitMetaData& figures = *engine.targetFitMetaData();
    EXPECT_GE(figures.RMS, 0.0f);
    EXPECT_LT(figures.RMS, 5.0f);

    // Each sighting of a tag where the scan placed it, mapped into the
    // studio's frame by the fitted transform.
    const TooN::SE3<double> sceneToSurvey = scene.controlTargetTransform().inverse();
    std::map<int, int> placed;
    for (const Quince* keyFrame : scene.mQuinces)
        for (const TargetObservation& o : keyFrame->mTargetObservations) {
            ASSERT_GE(o.cornerIndex, 0);
            ASSERT_LT(o.cornerIndex, static_cast<int>(printed.size()));
            const synthetic::PrintedTag& tag = printed[static_cast<std::size_t>(o.cornerIndex)];
            const TooN::Vector<3, double> at =
                sceneToSurvey * (keyFrame->mInversePose * TooN::makeVector<double>(o.X, o.Y, o.Z));
            EXPECT_LT(TooN::norm(at - 1000.0 * tag.centre), 10.0)
                << "tag " << tag.id << " placed at " << at << " printed at " << 1000.0 * tag.centre;
            ++placed[tag.id];
        }
    // Every fresh sighting takes part in the fit. A key frame also brings
    // the tag its scanning saw where the fresh detection missed it, so a tag
    // may be placed more often than it was freshly seen, and how often
    // depends on how far the scanning's tag jobs had come.
    EXPECT_EQ(placed.size(), sightings.size()) << "a tag placed that was never seen";
    for (const auto& [id, count] : sightings)
        EXPECT_GE(placed[id], count) << "tag " << id << ": a sighting left out of the fit";

    // The pose records of a fresh detection lie where the tags are printed;
    // those of the scanning tags are the valid scanning tags.
    engine.buildAprilTagPoseRecords(true);
    ASSERT_TRUE(engine.hasAprilTagPoseRecords());
    std::map<int, TooN::Vector<3, double>> printedCentre;
    for (const synthetic::PrintedTag& tag : printed)
        printedCentre[tag.id] = 1000.0 * tag.centre;
    int records = 0;
    for (const Quince* keyFrame : scene.mQuinces)
        for (const auto& [id, record] : keyFrame->mAprilTagPoseRecords) {
            ASSERT_EQ(printedCentre.count(id), 1u) << "a record of tag " << id << ", never printed";
            EXPECT_TRUE(record.detected);
            const TooN::Vector<3, double> at =
                sceneToSurvey * (keyFrame->mInversePose *
                                 TooN::makeVector<double>(record.centre[0], record.centre[1], record.centre[2]));
            EXPECT_LT(TooN::norm(at - printedCentre[id]), 10.0) << "tag " << id;
            ++records;
        }
    EXPECT_GE(records, static_cast<int>(printed.size()));
    engine.buildAprilTagPoseRecords(false);
    for (const Quince* keyFrame : scene.mQuinces) {
        std::size_t valid = 0;
        for (const auto& [id, tag] : keyFrame->mScanningAprilTags)
            if (tag.valid) {
                ++valid;
                ASSERT_EQ(keyFrame->mAprilTagPoseRecords.count(id), 1u);
                EXPECT_FALSE(keyFrame->mAprilTagPoseRecords.at(id).detected);
            }
        EXPECT_EQ(keyFrame->mAprilTagPoseRecords.size(), valid);
    }
    engine.clearAprilTagPoseRecords();
    EXPECT_FALSE(engine.hasAprilTagPoseRecords());
}

} // namespace
