// Whole-scene edits through the engine-thread resources: the signals and the
// busy state around the engine's GL passes, and their failure path.

#include <GL/glew.h>

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "shell/ExceptionReporting.h"
#include "testsupport/GlContext.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "ui/bridge/tests/ExceptionCatcher.h"

namespace {

class GeneralResourcesEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        GpuCapabilities::instance().probe();
        op_ = new TarnOperator();
        op_->busyState().setCallback([this](bool busy) { busyChanges_.push_back(busy); });
        resources_.setOperator(op_);
    }
    void TearDown() override
    {
        // The engine object and its GL helpers go while the context is
        // current; nothing is left queued for the end of the process.
        op_->busyState().setCallback({});
        resources_.discardPrincipalScene();
        engine::installSceneHelpersMaker(nullptr);
        scene_hooks::setRederiveKeyFrameImages({});
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
    }

    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    ExceptionCatcher catcher_;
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

// The quality filter end to end on synthetic key frames with the program's
// own helpers and re-derivation: the low-weight half of every key frame's
// depth goes on the GPU, its CPU images are rebuilt from what is left, and a
// threshold above every weight empties the scene.
TEST_F(GeneralResourcesEdits, QualityFilterRederivesTheKeyFramesFromTheirFilteredDepth)
{
    installEngineSceneHelpers();
    engine::installKeyFrameRederivation();
    Scene& scene = op_->sceneModel();
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 2;
    options.cameraSize = CVD::ImageRef(320, 240);  // the analysis needs 1500 pixels at level 2
    testsupport::buildSyntheticScene(scene, options);
    const CVD::ImageRef half(options.cameraSize.x / 2, options.cameraSize.y / 2);
    for (Quince* q : scene.mQuinces) {
        op_->cameraHelperCache.getOrCreateCameraFor(*q->mSourceCamera);
        q->uploadFusedDepthTexture(q->mFullResDepth, false);
        // Weights 0.3 in the left half, 0.8 in the right half.
        CVD::Image<unsigned char> weights(half);
        for (int y = 0; y < half.y; ++y)
            for (int x = 0; x < half.x; ++x)
                weights[CVD::ImageRef(x, y)] = x < half.x / 2 ? 77 : 204;
        q->uploadWeightTexture(weights);
    }
    const CVD::ImageRef left(5, half.y / 2), right(half.x - 6, half.y / 2);
    const unsigned short rightDepth = scene.mQuinces[1]->mDepth[right];
    ASSERT_GT(rightDepth, 0);
    ASSERT_EQ(scene.mQuinces[1]->mPackedDgm[2].size().x, 0) << "no derived images before the filter";

    resources_.applyQtsFilter(0.5f);
    EXPECT_TRUE(catcher_.messages.empty()) << (catcher_.messages.empty() ? "" : catcher_.messages[0].toStdString());
    ASSERT_EQ(scene.mQuinces.size(), 2u);
    for (const Quince* q : scene.mQuinces) {
        EXPECT_EQ(q->mDepth[left], 0);
        // The derived images follow the filtered depth.
        const CVD::Image<PackedDGM>& packed = q->mPackedDgm[2];
        ASSERT_EQ(packed.size(), CVD::ImageRef(half.x / 2, half.y / 2));
        EXPECT_EQ(packed[CVD::ImageRef(left.x / 2, left.y / 2)].depth, 0);
        EXPECT_GT(packed[CVD::ImageRef(right.x / 2, right.y / 2)].depth, 0);
        // The frame analysis saw about half of the depth gone.
        EXPECT_GT(q->mScore.invalidDepthFraction, 0.45f);
        EXPECT_LT(q->mScore.invalidDepthFraction, 0.955f);
    }
    // The kept half comes back from the GPU's own downsampling.
    EXPECT_NEAR(scene.mQuinces[1]->mDepth[right], rightDepth, 20);

    QSignalSpy removed(&resources_, &HvGeneralResources::wholeSceneRemoved);
    resources_.applyQtsFilter(1.5f);
    EXPECT_TRUE(catcher_.messages.empty());
    EXPECT_TRUE(scene.mQuinces.empty());
    EXPECT_EQ(removed.size(), 1);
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
