// Scale bars in a scan made by the engine's per-frame step, which looks for
// AprilTags while it scans: the generated studio with two bars' end tags on
// its far wall, 1200 mm apart. Each end is seen from several key frames, and
// from frames whose sightings are carried into their reference key frame by
// the tracked pose; both bars must be found whole and measured at their
// length.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "measure/scalebars/ScaleBarEvaluation.h"
#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/TaggedStudioScan.h"

namespace {

TEST(ScaleBarsInAScan, BothBarsOfTheStudioAreFoundAndMeasuredAtTheirLength)
{
    testsupport::TempDir temp;
    const std::filesystem::path folder = std::filesystem::path(temp.path()) / "studio";
    const std::unique_ptr<engine::LiveTrackingRig> rig =
        taggedstudio::scanTaggedStudio(folder, taggedstudio::Tags::ScaleBars);
    // The scan's end drops the tag sightings its key frames' depth does not
    // confirm.
    rig->engine().processScanningAprilTags();
    Scene& scene = *engine::sceneOf(rig->engine().scene());
    ASSERT_GE(scene.mQuinces.size(), 3u);

    std::vector<brunson::ScaleBarStatus> statuses;
    brunson::evaluateScaleBars(scene.mScaleBars, scene, statuses);
    ASSERT_EQ(statuses.size(), 3u);
    for (int bar = 0; bar < 2; ++bar) {
        const brunson::ScaleBarStatus& status = statuses[static_cast<std::size_t>(bar)];
        EXPECT_EQ(status.detectionStatus, brunson::BAR_BOTH_ENDS) << "bar " << bar;
        EXPECT_EQ(status.acceptanceStatus, brunson::BAR_ACCEPTED) << "bar " << bar;
        EXPECT_EQ(status.length, 1200.0f) << "bar " << bar;
        EXPECT_NEAR(scene.mScaleBars.constBarAt(static_cast<std::size_t>(bar)).measuredLength, 1200.0, 20.0)
            << "bar " << bar;
    }
    EXPECT_EQ(statuses[2].detectionStatus, brunson::BAR_NOT_DETECTED);
    EXPECT_EQ(statuses[2].acceptanceStatus, brunson::BAR_INCOMPLETE);
}

} // namespace
