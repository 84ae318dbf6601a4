#pragma once

// The engine's reader of stored scans, installed as the default of
// installSceneDeserializer: the native scan file read into the Scene behind
// the engine's scene.

#include <iosfwd>

class BufferAllocator;
class CameraHelperCache;
class HVCalibration;
class ProgressHandler;

namespace engine {
class EngineScene;
}

// deserializeScene on the Scene behind `scene`; the pass-through pointer is
// the optional CancelFlag of the load (the engine bridge passes none). A
// scene that no Scene backs (a test's stand-in) is an internal error.
bool readNativeSceneFile(std::istream& in, engine::EngineScene& scene, CameraHelperCache& cameras,
                         BufferAllocator* allocator, HVCalibration* calibration, float* frameScale, bool* flag,
                         ProgressHandler* progress, void* passThrough, int option);
