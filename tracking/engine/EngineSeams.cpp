/*
 * Connects the engine to parts supplied from outside through three installable makers, and defines
 * what happens when a part is not supplied. The install functions store a maker under one mutex,
 * and the make functions copy it out and call it when an engine needs the object. Without a maker,
 * scenes fall back to the default scene model and tracking parts to a stub, while scene helpers
 * raise an internal error. The interface methods defined at the end are defaults for
 * implementations that lack an optional capability; they raise an error too.
 */
#include "tracking/engine/EngineSeams.h"

#include <mutex>

#include "core/InternalError.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace engine {
namespace {

// Guards the three makers below, which are read and written only through store and load.
std::mutex makersMutex;
EngineSceneMaker sceneMaker;
TrackingPartsMaker partsMaker;
SceneHelpersMaker helpersMaker;

// The parts of an engine built where no program installed its tracking parts
// (the parts live above this layer): nothing to clear, and every query that
// needs them is an internal error that names the missing part.
class UninstalledTrackingParts final : public TrackingParts {
public:
    // The clearing calls do nothing, so an engine without tracking parts can still be reset. Work
    // and queries raise an error instead of returning a made-up result.
    void clearVisionGyro() override {}
    void resetBackupTracker() override {}
    void resetBackupTrackerStep() override {}
    void submitBackupTrackerStep(const ProcessedRGBDImage&, PyramidResources&, const TooN::SIM3<double>&,
                                 const MotionPredictionData&, bool, ThreadPool*) override
    {
        GS_RAISE_INTERNAL_ERROR("Backup tracker: no tracking parts installed", 141);
    }
    int relocalizerUsableFrames() override { GS_RAISE_INTERNAL_ERROR("Relocalizer: no tracking parts installed", 142); }
    int relocalizerSuccessCount() override { GS_RAISE_INTERNAL_ERROR("Relocalizer: no tracking parts installed", 143); }
    void logRelocalizerStatistics() override { GS_RAISE_INTERNAL_ERROR("Relocalizer: no tracking parts installed", 144); }
    void resetRelocalizerStatistics() override {}
    void clearRelocalizer() override {}
    void preprocessDepth(const CVD::BasicImage<unsigned short>&, PyramidResources&, float, ThreadPool*,
                         BufferAllocator*, FrameAnalysisStats&) override
    {
        GS_RAISE_INTERNAL_ERROR("Depth pre-processing: no tracking parts installed", 146);
    }
    bool extractHighResColour(const ProcessedRGBDImage&, CVD::Image<CVD::Rgb<unsigned char>>&, int,
                              ThreadPool*) override
    {
        GS_RAISE_INTERNAL_ERROR("High-resolution colour extraction: no tracking parts installed", 147);
    }
};

// Storing an empty maker is allowed and brings back the behaviour of having none installed.
// Objects already made are not affected.
template <typename Maker>
void store(Maker& slot, Maker maker)
{
    std::lock_guard<std::mutex> hold(makersMutex);
    slot = std::move(maker);
}

// A copy taken under the lock, so that a maker runs without holding it.
template <typename Maker>
Maker load(const Maker& slot)
{
    // Because the lock ends here, a maker may itself install or load makers without deadlocking on
    // this mutex.
    std::lock_guard<std::mutex> hold(makersMutex);
    return slot;
}

} // namespace

void installEngineSceneMaker(EngineSceneMaker maker)
{
    store(sceneMaker, std::move(maker));
}

void installTrackingPartsMaker(TrackingPartsMaker maker)
{
    store(partsMaker, std::move(maker));
}

std::unique_ptr<EngineScene> makeEngineScene()
{
    const EngineSceneMaker maker = load(sceneMaker);
    // Only an empty maker leads to the default scene. A null pointer returned by an installed
    // maker is passed on to the caller as it is.
    return maker ? maker() : makeSceneModelForEngine();
}

std::unique_ptr<TrackingParts> makeTrackingParts()
{
    const TrackingPartsMaker maker = load(partsMaker);
    return maker ? maker() : makeUninstalledTrackingParts();
}

std::unique_ptr<TrackingParts> makeUninstalledTrackingParts()
{
    return std::make_unique<UninstalledTrackingParts>();
}

void installSceneHelpersMaker(SceneHelpersMaker maker)
{
    store(helpersMaker, std::move(maker));
}

// Unlike scenes and tracking parts, the helpers have no fallback. The maker runs on the calling
// thread, which must have the GL context current.
std::shared_ptr<GLSceneHelpers> makeSceneHelpers()
{
    const SceneHelpersMaker maker = load(helpersMaker);
    if (!maker)
        GS_RAISE_INTERNAL_ERROR("No scene GL helpers installed", 149);
    return maker();
}

namespace {
// Being noreturn lets discontinuityMask, which returns a reference, end in this call without a
// return statement.
[[noreturn]] void noLiveFusionUploads()
{
    GS_RAISE_INTERNAL_ERROR("This GPU transfer has no live-fusion uploads", 111);
}
} // namespace

// These uploads have bodies instead of being pure virtual, so a transfer object that only shows
// frames need not override them. Calling one on such an object raises the error at the first use,
// before any frame data is touched.
void AsyncGpuTransferInterface::setCframeDepthVbos(const CVD::BasicImage<unsigned short>&, std::uint8_t)
{
    noLiveFusionUploads();
}
void AsyncGpuTransferInterface::setCframeDepthTexture(const CVD::BasicImage<unsigned short>&) { noLiveFusionUploads(); }
void AsyncGpuTransferInterface::setFusionWeights(const CVD::BasicImage<unsigned char>&) { noLiveFusionUploads(); }
void AsyncGpuTransferInterface::setCframePlaneWeights(const CVD::BasicImage<unsigned char>&) { noLiveFusionUploads(); }
CVD::Image<unsigned char>& AsyncGpuTransferInterface::discontinuityMask() { noLiveFusionUploads(); }
void AsyncGpuTransferInterface::fuseFrameAtPose(const TooN::SIM3<double>&, float, std::int32_t, BasicCameraHelper&,
                                                bool)
{
    noLiveFusionUploads();
}

// Overlays that take part in creating key frames must override this, as there is no renderer to
// return here.
KeyFrameFusionRenderer& OverlayAndFusion::keyFrameFusion()
{
    GS_RAISE_INTERNAL_ERROR("This live overlay has no key-frame fusion", 110);
}

} // namespace engine

namespace engine {

// Helpers may leave out this pass and the two below. Each has its own message and number, so a
// report tells which one was asked for.
DepthFilterRenderer& GLSceneHelpers::depthFilterRenderer()
{
    GS_RAISE_INTERNAL_ERROR("These scene helpers have no depth-filter pass", 121);
}

FrustumSelectionRenderer& GLSceneHelpers::frustumSelectionRenderer()
{
    GS_RAISE_INTERNAL_ERROR("These scene helpers have no frustum-selection pass", 126);
}

FusedLevelBuilder& GLSceneHelpers::fusedLevelBuilder()
{
    GS_RAISE_INTERNAL_ERROR("These scene helpers build no fused-depth levels", 131);
}

} // namespace engine
