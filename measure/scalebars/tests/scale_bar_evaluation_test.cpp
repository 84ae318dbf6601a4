// Scale bars measured over builder key frames whose scanning-tag records
// hold the bar's end tags at known scene positions.

#include "measure/scalebars/ScaleBarEvaluation.h"

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

// Tests place sightings with see(), run evaluate() and read both the statuses and the bars in
// scene_. Bar 0 of the default set joins tags 537 and 551, hence those ids.
class ScaleBarEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::buildSyntheticScene(scene_, {3, 10, CVD::ImageRef(32, 24), 1});
        // Sightings from the builder would mix into the means, so each test starts with none.
        for (Quince* keyFrame : scene_.mQuinces)
            keyFrame->mScanningAprilTags.clear();
        scene_.mScaleBars = Scene::defaultScaleBars();
    }

    // The tag as key frame k sees the scene point p (its centre in camera
    // coordinates), or with only its corners around it.
    void see(int k, int tagId, const TooN::Vector<3, double>& p, bool cornersOnly = false)
    {
        Quince& keyFrame = *scene_.mQuinces[static_cast<std::size_t>(k)];
        // This is the opposite of the mapping in meanTagPosition, so a sighting placed at p is
        // measured back at p, apart from float rounding.
        const TooN::Vector<3, double> c = keyFrame.mPose * p;
        ScanningAprilTag tag;
        tag.tagID = tagId;
        const ScanningAprilTag::Point centre{float(c[0]), float(c[1]), float(c[2])};
        if (!cornersOnly)
            tag.center = centre;
        // The offsets cancel out on each axis, so the mean of the corners is the centre itself and
        // a corners-only sighting gives the same position.
        const float offsets[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
        for (int i = 0; i < 4; ++i)
            tag.corners[static_cast<std::size_t>(i)] = {centre[0] + offsets[i][0], centre[1] + offsets[i][1],
                                                        centre[2]};
        keyFrame.setScanningAprilTag(tag);
    }

    std::vector<brunson::ScaleBarStatus> evaluate()
    {
        // Starts with one dummy entry, so a pass that failed to clear the list would return one
        // status too many.
        std::vector<brunson::ScaleBarStatus> statuses{brunson::ScaleBarStatus{}};
        brunson::evaluateScaleBars(scene_.mScaleBars, scene_, statuses);
        return statuses;
    }

    Scene scene_;
    const TooN::Vector<3, double> a_ = TooN::makeVector(-500.0, 100.0, 2000.0);
};

TEST_F(ScaleBarEvaluationTest, MeasuredLengthMatchesTheNearestListedLength)
{
    see(0, 537, a_);
    // Frame 1 holds the tag by its corners alone, so the mean for this end combines both ways of
    // finding a centre.
    see(1, 537, a_, true);
    see(1, 551, a_ + TooN::makeVector(2190.0, 0.0, 0.0));
    see(2, 551, a_ + TooN::makeVector(2190.0, 0.0, 0.0));
    const auto statuses = evaluate();
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].detectionStatus, brunson::BAR_BOTH_ENDS);
    EXPECT_EQ(statuses[0].acceptanceStatus, brunson::BAR_ACCEPTED);
    // The status carries the listed length, not the measured one: |2200 - 2190| / 2200 is about
    // 0.005, well below 0.1.
    EXPECT_EQ(statuses[0].length, 2200.0f);
    EXPECT_NEAR(scene_.mScaleBars.constBarAt(0).measuredLength, 2190.0, 5.0);
    EXPECT_EQ(statuses[1].detectionStatus, brunson::BAR_NOT_DETECTED);
    EXPECT_EQ(statuses[1].acceptanceStatus, brunson::BAR_INCOMPLETE);
    EXPECT_EQ(statuses[0].color[0], 0.7f);

    // The match stays when the bar is evaluated again.
    EXPECT_EQ(evaluate()[0].acceptanceStatus, brunson::BAR_ACCEPTED);
}

// The two ends need not share a key frame: each end is placed from the key
// frames that saw it.
TEST_F(ScaleBarEvaluationTest, LengthBetweenListedLengthsIsNotAccepted)
{
    see(0, 537, a_);
    // For 1330 to match, a listed length would have to lie between about 1209 and 1478. A listed
    // 1200 just misses, as 130 / 1200 is about 0.108.
    see(2, 551, a_ + TooN::makeVector(0.0, 1330.0, 0.0));
    const auto statuses = evaluate();
    EXPECT_EQ(statuses[0].detectionStatus, brunson::BAR_BOTH_ENDS);
    EXPECT_NEAR(scene_.mScaleBars.constBarAt(0).measuredLength, 1330.0, 1.0);
    EXPECT_EQ(statuses[0].acceptanceStatus, brunson::BAR_NOT_ACCEPTED);
    EXPECT_EQ(statuses[0].length, 0.0f);
}

TEST_F(ScaleBarEvaluationTest, OneEndOnlyAndTheUsersLength)
{
    see(0, 537, a_);
    auto statuses = evaluate();
    EXPECT_EQ(statuses[0].detectionStatus, brunson::BAR_FIRST_END_ONLY);
    EXPECT_EQ(statuses[0].acceptanceStatus, brunson::BAR_INCOMPLETE);

    scene_.mScaleBars.editBarAt(0, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(3200.0); });
    // With the last sighting gone the bar could not be measured, which shows that the user's
    // length stands without detections.
    scene_.mQuinces[0]->mScanningAprilTags.clear();
    statuses = evaluate();
    EXPECT_EQ(statuses[0].acceptanceStatus, brunson::BAR_USER_SET);
    EXPECT_EQ(statuses[0].length, 3200.0f);
    // The early return for a user's length skips measureBar, so the value stays at its reset
    // state.
    EXPECT_EQ(scene_.mScaleBars.constBarAt(0).measuredLength, 0.0);
}

TEST_F(ScaleBarEvaluationTest, ObservationOutsideTheKeyFramesIsAnError)
{
    brunson::ScaleBar bar(537, 551, 0.0f);
    bar.observations1 = {0};
    // Index 7 lies past the scene's key frames. Frame 0 is valid but holds no tag 537, so the
    // first end fails quietly and the error appears only because measureBar still looks at the
    // second end.
    bar.observations2 = {7};
    EXPECT_THROW(brunson::measureBar(bar, scene_), GSInternalException);
}

TEST(TagDetectionCentre, CornerMeanWhenTheCentreIsUnset)
{
    ScanningAprilTag tag;
    // The x values 0, 4, 4, 0 sum to 8, and a quarter of that is 2; y gives 4 / 4 = 1 and z gives
    // 40 / 4 = 10.
    tag.corners = {{{0, 0, 10}, {4, 0, 10}, {4, 2, 10}, {0, 2, 10}}};
    EXPECT_EQ(brunson::tagDetectionCentre(tag), (std::array<float, 3>{2, 1, 10}));
    // The squared length is now 3, above the threshold, so the stored centre is returned although
    // the corners average to another point.
    tag.center = {1, 1, 1};
    EXPECT_EQ(brunson::tagDetectionCentre(tag), (std::array<float, 3>{1, 1, 1}));
}

} // namespace
