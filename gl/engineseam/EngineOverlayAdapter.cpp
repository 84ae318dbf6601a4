#include "gl/engineseam/EngineOverlayAdapter.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/transfer/KeyFrameTextureRecord.h"
#include "gl/transfer/LiveFusion.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace {

constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;
constexpr int kQualityHops = 20;  // key frames this many hops away are never drawn
constexpr int kTagRings = 2;

bool hasFusedPair(const Quince& keyFrame)
{
    return keyFrame.mFusedDepthTexnum != kNoName && keyFrame.mFusionInfoTexnum != kNoName;
}

BasicCameraHelper* helperOf(TarnOperator& engine, const Quince& keyFrame)
{
    if (!keyFrame.mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame without a camera in the live overlay", 61);
    // The cache keeps the helper alive for the engine's life.
    return engine.cameraHelperCache.getHelperFor(*keyFrame.mCamera).get();
}

void addQualityKeyFrames(TarnOperator& engine, const BasicCamera& camera, OverlayFrame& frame)
{
    std::vector<std::pair<int, Quince*>> nearby;
    engine.collectNeighbourKeyFrames(engine.referenceQuince, kQualityHops, nearby);
    std::set<const Quince*> withinReach;
    for (const auto& entry : nearby)
        withinReach.insert(entry.second);
    const TooN::SIM3<double> liveToWorld = engine.currentPose.inverse();
    engine::EngineScene& scene = engine.scene();
    for (int i = 0; i < scene.quinceCount(); ++i) {
        Quince& keyFrame = scene.quinceAt(i);
        if (withinReach.count(&keyFrame) == 0 || !projectsIntoImage(keyFrame, liveToWorld, camera, 10000.0))
            continue;
        keyFrame.createArMeshBuffers();
        OverlayQualityKeyFrame entry;
        entry.toLiveCamera = engine.currentPose * keyFrame.mInversePose;
        entry.helper = helperOf(engine, keyFrame);
        entry.imageSize = keyFrame.mCamera->size;
        entry.arDepthVbo = keyFrame.mArDepthVbo;
        entry.arIndexVbo = keyFrame.mArIndexVbo;
        entry.arIndexCount = keyFrame.mArIndexCount;
        if (!keyFrame.mProvisional && keyFrame.hasPendingFusedDepthTexture())
            entry.fusionInfo = keyFrame.mFusionInfoTexnum;
        frame.qualityKeyFrames.push_back(entry);
    }
}

// The colour of the scan's scale bar that ends in a tag (the first such bar),
// copied, so that the renderer, later in the pass, reads no scene state.
AprilTagRenderer::ScaleBarColour scaleBarColourOf(TarnOperator& engine)
{
    const Scene* scene = engine::sceneOf(engine.scene());
    if (scene == nullptr)
        return {};
    std::map<int, std::array<float, 4>> colours;
    for (const brunson::ScaleBar& bar : scene->mScaleBars.bars()) {
        const std::array<float, 4> colour{bar.color.red, bar.color.green, bar.color.blue, bar.color.alpha};
        colours.emplace(bar.id1, colour);
        colours.emplace(bar.id2, colour);
    }
    return [colours](int tagId) -> std::optional<std::array<float, 4>> {
        const auto found = colours.find(tagId);
        if (found == colours.end())
            return std::nullopt;
        return found->second;
    };
}

void addTagKeyFrames(TarnOperator& engine, OverlayFrame& frame)
{
    std::vector<std::pair<int, Quince*>> nearby;
    engine.collectNeighbourKeyFrames(engine.referenceQuince, kTagRings, nearby);
    for (const auto& entry : nearby) {
        TaggedKeyFrame tagged;
        tagged.pose = entry.second->mPose;
        for (const auto& [id, tag] : entry.second->mScanningAprilTags) {
            AprilTagSighting sighting;
            sighting.id = id;
            sighting.flagged = tag.valid;
            for (std::size_t k = 0; k < 4; ++k)
                sighting.corners[k] = TooN::makeVector<double>(tag.corners[k][0], tag.corners[k][1], tag.corners[k][2]);
            tagged.tags.push_back(sighting);
        }
        frame.tagKeyFrames.push_back(std::move(tagged));
    }
    frame.referenceToCamera = engine.currentPose * engine.referenceQuince->mInversePose;
    frame.scaleBarColour = scaleBarColourOf(engine);
}

} // namespace

bool projectsIntoImage(const Quince& keyFrame, const TooN::SIM3<double>& liveToWorld, const BasicCamera& camera,
                       double distance)
{
    if (!keyFrame.mCamera)
        return false;
    const BasicCamera& target = *keyFrame.mCamera;
    const TooN::SIM3<double> liveToKeyFrame = keyFrame.mPose * liveToWorld;
    const float w = static_cast<float>(camera.size.x), h = static_cast<float>(camera.size.y);
    // The view's corner rays from the camera centre out to `distance`: their
    // projections bound what the live camera can see of the key frame.
    std::vector<TooN::Vector<3, double>> points{liveToKeyFrame * TooN::makeVector(0.0, 0.0, 0.0)};
    for (const auto& corner : {TooN::makeVector(0.0f, 0.0f), TooN::makeVector(w, 0.0f), TooN::makeVector(0.0f, h),
                               TooN::makeVector(w, h)}) {
        const BasicCamera::Vec2f ray = camera.unproject(corner);
        points.push_back(liveToKeyFrame * TooN::makeVector(ray[0] * distance, ray[1] * distance, distance));
    }
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    bool any = false;
    for (const auto& p : points) {
        if (p[2] <= 1.0)
            continue;
        const BasicCamera::Vec2f pixel =
            target.project(TooN::makeVector(static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2])));
        minX = std::min(minX, double(pixel[0]));
        maxX = std::max(maxX, double(pixel[0]));
        minY = std::min(minY, double(pixel[1]));
        maxY = std::max(maxY, double(pixel[1]));
        any = true;
    }
    return any && maxX >= 0.0 && maxY >= 0.0 && minX < target.size.x && minY < target.size.y;
}

OverlayFrame overlayFrameOf(TarnOperator& engine, const BasicCamera& camera)
{
    OverlayFrame frame;
    frame.mode = engine.modeWord.mode;
    frame.qualityDisplay = engine.qualityDisplay;
    frame.estimatePlane = engine.estimatePlaneDuringTracking;
    frame.planeOverlay = engine.centrePlane;
    frame.guidance = engine.lastTrackedColour;
    frame.warningLevel = engine.warningLevel();
    frame.hasReference = engine.referenceQuince != nullptr;
    if (frame.hasReference && frame.mode == 1 && frame.qualityDisplay)
        addQualityKeyFrames(engine, camera, frame);
    if (frame.hasReference && frame.mode == 1)
        addTagKeyFrames(engine, frame);
    return frame;
}

std::vector<RefusionKeyFrame> refusionKeyFramesOf(TarnOperator& engine, OverlayAndFusionOSX& overlay)
{
    std::vector<RefusionKeyFrame> out;
    engine::EngineScene& scene = engine.scene();
    for (int i = 0; i < scene.quinceCount(); ++i) {
        Quince& keyFrame = scene.quinceAt(i);
        const Quince::LiveAlignment& alignment = keyFrame.mLiveAlignment;
        if (keyFrame.mProvisional || keyFrame.mSkipFusion || !hasFusedPair(keyFrame) || alignment.failed ||
            alignment.breakRatio > 0.59f || !keyFrame.mSensorProperties ||
            !keyFrame.mSensorProperties->isRefusionScoreAcceptable(alignment.outlierRatio))
            continue;
        RefusionKeyFrame entry;
        entry.fusedDepth = keyFrame.mFusedDepthTexnum;
        entry.fusionInfo = keyFrame.mFusionInfoTexnum;
        entry.toLiveCamera = engine.currentPose * keyFrame.mInversePose;
        entry.helper = helperOf(engine, keyFrame);
        entry.coarseMotion = keyFrame.mSensorProperties->looseRefusionThresholds();
        BasicCameraHelper* helper = entry.helper;
        entry.finish = [&overlay, &keyFrame, helper] {
            // Normals and coarser levels of the re-fused view.
            KeyFrameGlTextures textures = keyFrameGlTexturesOf(keyFrame);
            overlay.computeKeyframeFusionPyramid(textures, *helper, 3, false);
            storeKeyFrameGlTextures(keyFrame, textures);
        };
        out.push_back(std::move(entry));
    }
    return out;
}

EngineOverlayAdapter::EngineOverlayAdapter(std::unique_ptr<OverlayAndFusionOSX> overlay)
    : overlay_(std::move(overlay)), transfer_(*overlay_)
{
}

EngineOverlayAdapter::~EngineOverlayAdapter()
{
    keyFramePasses_.reset();
    if (keyFrameHelpers_)
        keyFrameHelpers_->releaseGlResources();
}

KeyFrameFusionRenderer& EngineOverlayAdapter::keyFrameFusion()
{
    if (!keyFramePasses_) {
        keyFrameHelpers_ = std::make_unique<GLSceneHelpers>();
        keyFramePasses_ = std::make_unique<KeyFrameRendererPasses>(*keyFrameHelpers_, *overlay_,
                                                                   GSGlobals::instance().cameraHelper());
    }
    return *keyFramePasses_;
}

std::int32_t EngineOverlayAdapter::frameTextureName() const
{
    return static_cast<std::int32_t>(overlay_->mCframeImageTex);
}

CVD::ImageRef EngineOverlayAdapter::frameTextureSize() const { return overlay_->mCframeImageSize; }

void EngineOverlayAdapter::setViewSize(int width, int height) { overlay_->setOutputSize(width, height); }

void EngineOverlayAdapter::drawOverlay(TarnOperator& engine, int framebuffer)
{
    const BasicCamera& camera = GSGlobals::instance().camera();
    overlay_->drawOverlay(overlayFrameOf(engine, camera), camera, static_cast<unsigned int>(framebuffer));
}

void EngineOverlayAdapter::toggleBufferFlags()
{
    // The pair written this frame becomes the previous pair of the next.
    overlay_->mDiscontinuitySet ^= 1u;
    overlay_->mFusionSet ^= 1u;
}

void EngineOverlayAdapter::fuseMovedKeyframes(TarnOperator& engine, float nearValue, float farValue, ThreadPool*)
{
    std::vector<RefusionKeyFrame> keyFrames = refusionKeyFramesOf(engine, *overlay_);
    GSGlobals& globals = GSGlobals::instance();
    overlay_->fuseMovedKeyframes(keyFrames, engine.currentPose, globals.cameraHelper(), globals.sensorOptions(),
                                 FusionDepthRange{nearValue, farValue});
}

void EngineOverlayAdapter::updateMotionFusion(const TooN::SIM3<double>& frameMotion, float pixelMovementRaw,
                                              int graphDistance, bool motionUnsteady)
{
    fuseCurrentFrame(*overlay_, frameMotion, pixelMovementRaw, graphDistance, GSGlobals::instance().cameraHelper(),
                     motionUnsteady);
}

std::unique_ptr<engine::OverlayAndFusion> makeEngineOverlayAndFusion(CVD::ImageRef outputSize)
{
    GSGlobals& globals = GSGlobals::instance();
    const BasicCamera& camera = globals.camera();
    std::unique_ptr<OverlayAndFusionOSX> overlay = createOverlayAndFusion(outputSize);
    overlay->setProjectionFromCamera(camera);
    if (!overlay->hasFusionTextures()) {
        overlay->initFusionTextures(camera.size);
        const CVD::Image<unsigned char>* weights = globals.sensorProperties().getFusionWeightImage(camera.size, 1);
        if (weights != nullptr)
            overlay->setFusionWeights(*weights);
    }
    return std::make_unique<EngineOverlayAdapter>(std::move(overlay));
}
