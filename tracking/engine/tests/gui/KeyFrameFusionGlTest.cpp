/*
 * Drives the live engine with synthetic room frames and checks which fusion passes reach the
 * overlay. The engine calls the overlay's renderer, a recorder that draws nothing and only notes
 * each pass, and the test compares those notes with the key frames in the engine's scene. An
 * offscreen GL context has to be current throughout, since the key frames are given fusion
 * textures even though the passes are faked.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "scene/QuinceGpuPasses.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/tests/EngineFakes.h"
#include "tracking/engine/tests/LiveTrackingSupport.h"

namespace {

using namespace livetest;

// The fuse passes of a live overlay, recorded: which key frame, into which
// textures, and whether the other half of the frame data was fused as well.
struct RecordingFusion : KeyFrameFusionRenderer {
    // The key frame is held by address only, to be compared with the scene's, and is not owned.
    struct Pass {
        const Quince* keyFrame;
        unsigned depth;
        bool previousFrame;
    };
    std::vector<Pass> passes;
    int levelBuilds = 0;
    void fuseFrame(Quince& keyFrame, unsigned depth, unsigned, bool previousFrame, float, float, float,
                   float) override
    {
        passes.push_back({&keyFrame, depth, previousFrame});
    }
    std::array<float, 2> depthRange() const override { return {300.0f, 3000.0f}; }
    bool buildFusionLevelTextures(Quince&, int, bool) override
    {
        ++levelBuilds;
        return true;
    }
    void packFusionDepthTexture(unsigned, unsigned&, int, CVD::ImageRef, float) override {}
    void renderWeightTexture(unsigned, unsigned, unsigned&, float, float, CVD::ImageRef) override {}
};

struct FusingOverlay : enginetest::FakeOverlay {
    RecordingFusion fusion;
    KeyFrameFusionRenderer& keyFrameFusion() override { return fusion; }
};

class KeyFrameFusion : public LiveEngineTest {
protected:
    // The context must exist and be set up before the base fixture builds on it. TearDown() goes
    // the other way round, so that the engine is taken down while the context is still there.
    void SetUp() override
    {
        testsupport::requireDisplay();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context_->valid());
        ASSERT_TRUE(setupEngineGl());
        LiveEngineTest::SetUp();
        // The features are refreshed only now that there is a context; if entry 1 is not enabled,
        // the test body does not run.
        GSGlobals::instance().updateAvailableFeatures();
        ASSERT_TRUE(GSGlobals::instance().enabledFeatures()[1]);
    }
    void TearDown() override
    {
        LiveEngineTest::TearDown();
        context_.reset();
    }
    bool stepWith(FusingOverlay& overlay, ProcessedRGBDImage frame)
    {
        FrameAnalysisStats stats;
        return engine->processFrame(frame, &overlay, &stats, nullptr);
    }
    std::unique_ptr<testsupport::OffscreenGlContext> context_;
};

// The first key frame of a new model and a forced one while tracking both
// get fusion textures of their own and the live frame fused into them.
TEST_F(KeyFrameFusion, NewKeyFramesFuseTheLiveFrame)
{
    Room room(2, synthetic::NoiseLevel::None);
    FusingOverlay overlay;
    engine->postRequest(EngineRequest::StartNewModel);
    stepWith(overlay, room.frame(0));
    ASSERT_EQ(engine->numQuinces(), 1);
    Quince& first = engine->scene().quinceAt(0);
    EXPECT_TRUE(first.hasPendingFusedDepthTexture());
    ASSERT_EQ(overlay.fusion.passes.size(), 1u);
    EXPECT_EQ(overlay.fusion.passes[0].keyFrame, &first);
    EXPECT_FALSE(overlay.fusion.passes[0].previousFrame) << "a new model fuses its frame once";
    EXPECT_EQ(overlay.fusion.levelBuilds, 1);

    // An ordinary step comes first: the mode is asserted because the second request is expected to
    // add a key frame to the running model.
    stepWith(overlay, room.frame(1));
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
    engine->postRequest(EngineRequest::StartNewModel);  // forces a key frame while tracking
    stepWith(overlay, room.frame(1));
    ASSERT_EQ(engine->numQuinces(), 2);
    Quince& second = engine->scene().quinceAt(1);
    EXPECT_TRUE(second.hasPendingFusedDepthTexture());
    // A lower bound, as other passes may come in between; what counts is that the last one went to
    // the second key frame.
    ASSERT_GE(overlay.fusion.passes.size(), 2u);
    EXPECT_EQ(overlay.fusion.passes.back().keyFrame, &second);
    EXPECT_NE(overlay.fusion.passes.back().depth, overlay.fusion.passes[0].depth) << "its own textures";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
