// The scale-bar slots of the engine-thread resources over a builder scene.

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

class GeneralResourcesScaleBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
        op_ = new TarnOperator();
        // The builder's scene comes with three scale bars, so index 3 is the first one past the
        // end in the tests below.
        testsupport::buildSyntheticScene(scene(), {2, 10, CVD::ImageRef(32, 24), 1});
        resources_.setOperator(op_);
    }
    // Follows op_, so it may be called only after SetUp has created the operator.
    Scene& scene() { return op_->sceneModel(); }
    // Puts a bar directly into a state that the slots would otherwise reach by evaluation, without
    // sending a signal from the resources.
    void setAcceptance(std::size_t bar, brunson::ScaleBarAcceptanceStatus acceptance)
    {
        scene().mScaleBars.editBarAt(bar, [&](brunson::ScaleBar& b) { b.acceptance = acceptance; });
    }

    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
};

TEST_F(GeneralResourcesScaleBars, UserLengthsOnlyForBarsWithoutAnAutomaticMatch)
{
    QSignalSpy changed(&resources_, &HvGeneralResources::brunsonScaleBarsChanged);
    EXPECT_FALSE(resources_.setBrunsonScaleAcceptedLength(3, 0));
    EXPECT_FALSE(resources_.setBrunsonScaleAcceptedLength(0, 6)); // six listed lengths
    setAcceptance(1, brunson::BAR_ACCEPTED);
    // Bar and length index are both valid here, so the refusal comes from the automatic acceptance
    // set just before.
    EXPECT_FALSE(resources_.setBrunsonScaleAcceptedLength(1, 0));
    // None of the three refusals may announce a change.
    EXPECT_EQ(changed.size(), 0);

    ASSERT_TRUE(resources_.setBrunsonScaleAcceptedLength(0, 2));
    EXPECT_EQ(scene().mScaleBars.constBarAt(0).acceptance, brunson::BAR_USER_SET);
    // The second argument is an index into the listed lengths, not a length: index 2 selects 3200.
    EXPECT_EQ(scene().mScaleBars.constBarAt(0).acceptedLength, 3200.0);
    ASSERT_TRUE(resources_.setBrunsonScaleAcceptedLength(0, 0)); // a user's length may change
    EXPECT_TRUE(resources_.removeBrunsonScaleAcceptedLength(0));
    EXPECT_EQ(scene().mScaleBars.constBarAt(0).acceptance, brunson::BAR_NOT_ACCEPTED);
    EXPECT_FALSE(resources_.removeBrunsonScaleAcceptedLength(3));
    // Two accepted lengths and one removal make three signals; the refused removal for bar 3 adds
    // none.
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(GeneralResourcesScaleBars, EvaluationAndTemperature)
{
    QSignalSpy changed(&resources_, &HvGeneralResources::brunsonScaleBarsChanged);
    const std::vector<brunson::ScaleBarStatus> statuses = resources_.processBrunsonScaleBars();
    // The evaluation returns one status per bar and announces the whole run with a single signal.
    EXPECT_EQ(statuses.size(), 3u);
    EXPECT_EQ(changed.size(), 1);

    QSignalSpy temperature(&resources_, &HvGeneralResources::brunsonScaleBarTemperatureChanged);
    resources_.setBrunsonCorrectionTemperature(30.0);
    EXPECT_EQ(temperature.size(), 1);
    EXPECT_EQ(brunson::correctionTemperature(), 30.0);
    // The temperature is global and not part of the scene, so it is put back to 20 for the tests
    // that follow in the same process. The checks above use EXPECT, which lets a failing one still
    // reach this line.
    brunson::setCorrectionTemperature(20.0);
}

} // namespace
