// Whole-scene edits through the engine-thread resources: the signals and the
// busy state around the engine's GL passes, and their failure path.

#include <GL/glew.h>

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/EngineSeams.h"

namespace {

class MessageCatcher : public QObject {
    Q_OBJECT
public slots:
    void exception(QString message) { messages.push_back(message); }

public:
    std::vector<QString> messages;
};

class GeneralResourcesEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        GpuCapabilities::instance().probe();
        registerExceptionReceiver(&catcher_);
        op_ = new TarnOperator();
        op_->busyState().setCallback([this](bool busy) { busyChanges_.push_back(busy); });
        resources_.setOperator(op_);
    }
    void TearDown() override
    {
        unregisterExceptionReceiver(&catcher_);
        engine::installSceneHelpersMaker(nullptr);
    }

    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    MessageCatcher catcher_;
    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
    std::vector<bool> busyChanges_;
};

// An edit that leaves no key frame says so before the content change.
TEST_F(GeneralResourcesEdits, FilterAndCroppingAnnounceAnEmptiedScene)
{
    installEngineSceneHelpers();
    std::vector<std::string> order;
    QObject::connect(&resources_, &HvGeneralResources::wholeSceneRemoved, [&] { order.push_back("removed"); });
    QObject::connect(&resources_, &HvGeneralResources::sceneContentHasChanged, [&] { order.push_back("content"); });
    QObject::connect(&resources_, &HvGeneralResources::sceneNeedsHardRedraw, [&] { order.push_back("redraw"); });
    resources_.applyQtsFilter(0.5f);
    resources_.applySelectionCropping();
    EXPECT_EQ(order, (std::vector<std::string>{"removed", "content", "redraw", "removed", "content", "redraw"}));
    EXPECT_EQ(busyChanges_, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(catcher_.messages.empty());
    EXPECT_TRUE(op_->isSceneModified());

    QSignalSpy soft(&resources_, &HvGeneralResources::sceneNeedsSoftRedraw);
    resources_.resetSelectionMaskForScene();
    resources_.invertSelectionMask();
    resources_.freeSelectionMaskForScene();
    EXPECT_EQ(soft.size(), 2) << "freeing the masks needs no redraw";
    EXPECT_TRUE(catcher_.messages.empty());
}

// Without the GL side's helpers the engine refuses; the slot reports it,
// emits nothing and leaves the scene free.
TEST_F(GeneralResourcesEdits, AFailedEditIsReportedAndReleasesTheScene)
{
    QSignalSpy content(&resources_, &HvGeneralResources::sceneContentHasChanged);
    resources_.applyQtsFilter(0.5f);
    EXPECT_EQ(content.size(), 0);
    ASSERT_EQ(catcher_.messages.size(), 1u);
    EXPECT_EQ(catcher_.messages[0], "Exception in slot");
    EXPECT_EQ(busyChanges_, (std::vector<bool>{true, false}));
    EXPECT_FALSE(op_->busyState().isHeld());

    // A distance-map count that does not match the key frames uploads nothing.
    const std::vector<CVD::Image<uint16_t>> maps(1);
    resources_.uploadDistanceMapsToQuinces(&maps);
    EXPECT_EQ(catcher_.messages.size(), 2u);
    EXPECT_FALSE(op_->busyState().isHeld());
}

} // namespace

#include "general_resources_edits_test.moc"
