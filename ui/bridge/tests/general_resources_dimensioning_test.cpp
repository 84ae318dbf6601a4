// The box-dimensioning slots of the engine-thread resources.

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

// The scene is loaded by a separate call and not in SetUp, so that one test can use the resources
// with no operator at all.
class GeneralResourcesDimensioning : public ::testing::Test {
protected:
    void SetUp() override { qRegisterMetaType<BusyProgressReason>("BusyProgressReason"); }
    void loadScene()
    {
        op_ = new TarnOperator();
        // The scene is filled before the operator is handed over, so the resources start with a
        // complete one.
        testsupport::buildSyntheticScene(op_->sceneModel(), {2, 10, CVD::ImageRef(32, 24), 1});
        resources_.setOperator(op_);
    }

    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
};

// One plane serves as all four sides of the frustum. Its values do not matter, because these calls
// end before a selection is made.
const QVector4D kPlane(1.0f, 0.0f, 0.0f, 0.0f);

TEST_F(GeneralResourcesDimensioning, FailedFloorPickReportsFailureThenChange)
{
    loadScene();
    QSignalSpy changed(&resources_, &HvGeneralResources::dimensioningBoxEditorChanged);
    QSignalSpy failed(&resources_, &HvGeneralResources::dimensioningBoxEditorFailedToInitialize);
    QSignalSpy initialised(&resources_, &HvGeneralResources::dimensioningBoxEditorInitialized);
    // Two points: no plane.
    resources_.pickFloorPlane({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, Vector3f(0, 0, 0));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(initialised.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    // The failed pick must also release the busy state, or the operator would go on counting as
    // busy.
    EXPECT_FALSE(op_->busyState().isBusy());
}

TEST_F(GeneralResourcesDimensioning, SelectionBeforeAFloorDoesNothing)
{
    loadScene();
    QSignalSpy changed(&resources_, &HvGeneralResources::dimensioningBoxEditorChanged);
    QSignalSpy succeeded(&resources_, &HvGeneralResources::dimensioningBoxEditorSelectionSuccessful);
    QSignalSpy failed(&resources_, &HvGeneralResources::dimensioningBoxEditorSelectionFailed);
    resources_.dimensioningPlaneFrustumSelection(kPlane, kPlane, kPlane, kPlane);
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(changed.count() + succeeded.count() + failed.count(), 0);

    resources_.dimensioningReset();
    EXPECT_EQ(changed.count(), 1);
    resources_.dimensioningSetParameters(25.0f, 0.85f, true);
    // The slot's arguments are translated on their way to the scene: after 25 and 0.85, the floor
    // level is 3 and the neighbour minimum 4.
    EXPECT_EQ(op_->sceneModel().mDimensioning.floorLevel, 3);
    EXPECT_EQ(op_->sceneModel().mDimensioning.denseNeighbourMin, 4u);
}

TEST_F(GeneralResourcesDimensioning, SelectionAndPickWithoutASceneThrow)
{
    // Without loadScene there is no operator, and that raises an exception, whereas a missing
    // floor is passed over in silence.
    EXPECT_THROW(resources_.dimensioningPlaneFrustumSelection(kPlane, kPlane, kPlane, kPlane), GSInternalException);
    EXPECT_THROW(resources_.pickFloorPlane({}, Vector3f(0, 0, 0)), GSInternalException);
}

} // namespace
