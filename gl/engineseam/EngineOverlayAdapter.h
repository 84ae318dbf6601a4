#pragma once

// The live overlay as the tracking engine sees it. The engine must not link
// render/, so it declares engine::OverlayAndFusion; this adapter, above both,
// owns the GL overlay object, reads what the overlay shows from the engine
// and its key frames, and forwards the fusion calls.

#include <memory>
#include <vector>

#include "gl/engineseam/EngineTransferAdapter.h"
#include "gl/transfer/KeyFrameRendererPasses.h"
#include "render/GLSceneHelpers.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "tracking/engine/EngineSeams.h"

class BasicCamera;
class Quince;

class EngineOverlayAdapter final : public engine::OverlayAndFusion {
public:
    explicit EngineOverlayAdapter(std::unique_ptr<OverlayAndFusionOSX> overlay);
    ~EngineOverlayAdapter() override;

    engine::AsyncGpuTransferInterface& transfer() override { return transfer_; }
    // The engine copies the frame's depth-edge mask here each step; it is
    // the discontinuity mask that setDiscontinuityMask uploads for fusion.
    CVD::Image<unsigned char>& frameImage8() override { return transfer_.discontinuityMask(); }
    std::int32_t frameTextureName() const override;
    CVD::ImageRef frameTextureSize() const override;
    void setViewSize(int width, int height) override;
    void drawOverlay(TarnOperator& engine, int framebuffer) override;
    void toggleBufferFlags() override;
    void fuseMovedKeyframes(TarnOperator& engine, float nearValue, float farValue, ThreadPool* pool) override;
    void updateMotionFusion(const TooN::SIM3<double>& frameMotion, float pixelMovementRaw, int graphDistance,
                            bool motionUnsteady) override;

    // Made on first use, with scene helpers of its own, in the current context.
    KeyFrameFusionRenderer& keyFrameFusion() override;

    OverlayAndFusionOSX& overlay() { return *overlay_; }

private:
    std::unique_ptr<OverlayAndFusionOSX> overlay_;
    std::unique_ptr<GLSceneHelpers> keyFrameHelpers_;
    std::unique_ptr<KeyFrameRendererPasses> keyFramePasses_;
    EngineTransferAdapter transfer_;
};

// What the overlay shows of `engine` seen through the live `camera`: the
// mode and switches, the key frames of the quality layer (list order, within
// 20 hops of the reference key frame and overlapping the live view; their
// augmented-reality buffers are built here) and the AprilTags of the
// reference key frame's neighbourhood.
OverlayFrame overlayFrameOf(TarnOperator& engine, const BasicCamera& camera);

// Whether the live camera's view, its corner rays taken to `distance` mm and
// moved by `liveToWorld`, overlaps the key frame's image.
bool projectsIntoImage(const Quince& keyFrame, const TooN::SIM3<double>& liveToWorld, const BasicCamera& camera,
                       double distance);

// The engine's key frames that may be re-fused now, in list order.
std::vector<RefusionKeyFrame> refusionKeyFramesOf(TarnOperator& engine, OverlayAndFusionOSX& overlay);

// The capture view's overlay for the engine: made in the current GL context
// with the process-wide capture shader library, its projection and live
// fused views set up from the current sensor's camera (an internal error
// without one), the fusion weights uploaded at pyramid level 1.
std::unique_ptr<engine::OverlayAndFusion> makeEngineOverlayAndFusion(CVD::ImageRef outputSize);
