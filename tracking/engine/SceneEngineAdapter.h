#pragma once

// The engine's view of a Scene: the scan a new engine holds.

#include <memory>

#include "tracking/engine/EngineSeams.h"

class Scene;

namespace engine {

// Owns a new Scene and answers the engine's scene interface from it.
std::unique_ptr<EngineScene> makeSceneModelForEngine();
// The Scene behind an engine scene made by makeSceneModelForEngine, null for
// any other (a test's stand-in).
Scene* sceneOf(EngineScene& scene);

} // namespace engine
