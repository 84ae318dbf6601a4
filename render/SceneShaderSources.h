#pragma once

#include <string>

// GLSL sources of the scene view's programs. Each declares its compile-time
// constants in "//CC" lines and reads its inputs under the identifiers the
// scene renderer registers for its keys.
namespace scene_glsl {

const std::string& quinceVertex();
const std::string& quinceFragment();
const std::string& simpleMeshVertex();
const std::string& simpleMeshFragment();
const std::string& simplePointCloudVertex();
const std::string& simplePointCloudFragment();
const std::string& quinceImageBasedVertex();
const std::string& quinceImageBasedFragment();
const std::string& normalizeAlphaVertex();
const std::string& normalizeAlphaFragment();

} // namespace scene_glsl
