/*
 * Answers the engine's scene interface from a Scene that the adapter owns. Calls on a key frame go
 * through quinceAt, which checks the index, and then to the key frame itself; GL work borrows its
 * renderers from the helpers passed in. The shared lists (shots, annotations, GNSS fixes) are
 * reached only through callbacks that run while a write access is open. sceneOf leads back from
 * the interface to the Scene for code that needs the full model.
 */
#include "tracking/engine/SceneEngineAdapter.h"

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneLog.h"
#include "sensors/BasicCamera.h"

namespace engine {
namespace {

// Local to this file, so makeSceneModelForEngine is the way to get one and sceneOf the way to look
// inside.
class SceneModel final : public EngineScene {
public:
    Scene scene;
    // The scene record keeps no creator version of its own yet; the engine's
    // stamp is kept here until the scan-file writer reads it.
    std::int32_t version = 0;

    int quinceCount() const override { return static_cast<int>(scene.numQuinces()); }
    Quince& quinceAt(int index) override
    {
        // Negative and too large indices both raise an internal error with the index as detail;
        // the per-key-frame methods below rely on this check instead of making their own.
        if (index < 0 || index >= quinceCount())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key frame index out of range", 231, std::to_string(index));
        return *scene.mQuinces[static_cast<std::size_t>(index)];
    }
    int markIndex() const override { return scene.mMarkIndex; }
    void setMarkIndex(int index) override { scene.mMarkIndex = index; }
    int appendStartIndex() const override { return scene.mAppendStartIndex; }
    // Leaves `version` as it was: whoever clears the scene for a new scan has to stamp it again.
    void clear() override { scene.clear(); }
    void setProgramVersion(std::int32_t v) override { version = v; }
    std::int32_t programVersion() const override { return version; }
    int numberOfPoints(int level) const override { return static_cast<int>(scene.numberOfPoints(level)); }
    bool hasControlTargetTransform() const override { return scene.hasControlTargetTransform(); }
    void resetControlTargetTransform() override
    {
        // A default SE3 is the identity transform.
        scene.setControlTargetTransform(TooN::SE3<double>());
    }
    void clearTargetObservationIndices() override { scene.clearTargetAssociations(); }
    void loadScaleBarDefinitions(const std::string& text) override { scene.loadScaleBarDefinitions(text); }
    // Untyped for the interface's sake: the caller has to cast it back to the type of
    // mPointBuffers, and the pointer is good only as long as this model lives.
    void* meshRecord() override { return &scene.mPointBuffers; }
    void resetUserCoordinateSystem() override { scene.mUserCoordinateSystem.reset(); }
    bool fitUserCoordinatePlane(const std::vector<TooN::Vector<3, float>>& samples, int axis, bool primary,
                                std::vector<TooN::Vector<3, float>>& inliers) override
    {
        return scene.mUserCoordinateSystem.setPlaneConstraintFromSamples(samples, axis, primary, inliers);
    }
    // The scene log is process-wide; a new or loaded scan starts it afresh.
    void emptySceneLog() override { sceneLog->clear(); }
    void clearDesignCacheFiles() override
    {
        // The access object lives to the end of the function, so the cache files are cleared under
        // it.
        GuardedValue<SceneDesignData>::WriteAccess access(scene.mShared.designData);
        access.value().clearCacheFiles();
    }
    void editHiResShots(const std::function<void(std::vector<HiResShot>&)>& edit) override
    {
        // `edit` runs while the access is open and works on the list itself, not on a copy;
        // references into the list must not be kept after it returns. The two edit methods below
        // work the same way.
        GuardedValue<SceneHiResShotSet>::WriteAccess access(scene.mShared.hiResShots);
        edit(access.value().shots);
    }
    void editAnnotations(const std::function<void(std::vector<std::shared_ptr<SceneAnnotation>>&)>& edit) override
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess access(scene.mShared.annotations);
        edit(access.value().annotations);
    }
    void editGnssFixes(const std::function<void(std::vector<GnssData>&)>& edit) override
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess access(scene.mShared.gnssFixes);
        edit(access.value().fixes);
    }
    int findLoopClosureCandidate(Quince* reference, float minHops, float maxDistance, float& distance) override
    {
        float found = 0.0f;
        // The hop limit is cut to a whole number, so 2.9 asks for 2 hops.
        Quince* candidate = scene.findLoopClosureQuince(reference, static_cast<int>(minHops), maxDistance, &found);
        // Without a candidate the result is -1 and the caller's `distance` keeps its old value.
        if (candidate == nullptr)
            return -1;
        distance = found;
        return scene.indexOfQuince(candidate);
    }
    void findAprilTagCorners() override { scene.findAprilTagCorner(); }

    bool hasPendingFusedDepthTexture(int i) override { return quinceAt(i).hasPendingFusedDepthTexture(); }
    void packFusedDepthTexture(int i, GLSceneHelpers& helpers, bool deleteIntermediate) override
    {
        quinceAt(i).packFusedDepthTexture(helpers.fusionRenderer(), deleteIntermediate);
    }
    // Asks for level 0; a key frame can answer true here and still lack the half-size level.
    bool hasFusedDepthTexture(int i) override { return quinceAt(i).hasFusedDepthTexture(0); }
    // The fusion's own weight texture, an input for generateWeightTexture; hasWeightTexture asks
    // for the finished one.
    bool hasFusionWeightTexture(int i) override { return quinceAt(i).mFusionInfoTexnum != kNoGlName; }
    bool hasWeightTexture(int i) override { return quinceAt(i).hasWeightTexture(); }
    void generateWeightTexture(int i, GLSceneHelpers& helpers) override
    {
        // The interface passes no allocator, so the process-wide default one is used.
        BufferAllocator* allocator = GSGlobals::instance().defaultBufferAllocator();
        quinceAt(i).computeFusionWeights(*allocator, helpers.fusionRenderer(), false, false);
    }
    void uploadWeightTexture(int i, const CVD::Image<unsigned char>& weights) override
    {
        quinceAt(i).uploadWeightTexture(weights);
    }
    const CVD::Image<unsigned char>& halfResolutionWeightImage(int i) override { return quinceAt(i).mWeightImage; }
    const CVD::Image<unsigned char>& fullResolutionWeightImage(int i) override
    {
        return quinceAt(i).mSensorWeightImage;
    }
    void readFusedDepthTextureFromGpu(int i, GLSceneHelpers& helpers, CameraHelperCache& cameras) override
    {
        Quince& q = quinceAt(i);
        // Has to run while the key frame's GL objects still exist, hence before releaseGlObjects.
        q.readHalfSizeFusedDepthFromGpu(helpers.fusedLevelBuilder(), cameras);
        // The weights stay with the depth: the scan's GL objects go next, and
        // the quality filter and the files need them.
        if (q.hasWeightTexture() && q.mWeightImage.size().x == 0)
            q.readWeightTextureFromGpu(q.mWeightImage);
    }
    void releaseGlObjects(int i) override { quinceAt(i).releaseAllGpuObjects(); }
};

} // namespace

std::unique_ptr<EngineScene> makeSceneModelForEngine()
{
    return std::make_unique<SceneModel>();
}

Scene* sceneOf(EngineScene& scene)
{
    // The pointer form of the cast gives null for another implementation instead of throwing, and
    // callers must test for it.
    auto* model = dynamic_cast<SceneModel*>(&scene);
    return model != nullptr ? &model->scene : nullptr;
}

} // namespace engine
