/*
 * Connects the engine's scene interface to the native scan reader: it fetches the Scene through
 * sceneOf, raises an internal error before the stream is touched when there is none, and otherwise
 * returns deserializeScene's result unchanged.
 */
#include "tracking/engine/SceneFileReading.h"

#include "core/InternalError.h"
#include "scene/Scene.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/SceneSerialization.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

constexpr int kNoSceneModel = 241;

} // namespace

bool readNativeSceneFile(std::istream& in, engine::EngineScene& scene, CameraHelperCache& cameras,
                         BufferAllocator* allocator, HVCalibration* calibration, float* frameScale, bool* flag,
                         ProgressHandler* progress, void* passThrough, int option)
{
    Scene* model = engine::sceneOf(scene);
    if (model == nullptr)
        GS_RAISE_INTERNAL_ERROR("The engine's scene has no scene model to load into", kNoSceneModel);
    // The cast cannot check its input: passThrough must be null or point to a CancelFlag.
    return deserializeScene(in, *model, cameras, allocator, calibration, frameScale, flag, progress,
                            static_cast<const CancelFlag*>(passThrough), option);
}
