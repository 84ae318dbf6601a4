#pragma once

#include <string>
#include <vector>

#include "scene/io/SceneExport.h"
#include "scene/options/SceneExportOptions.h"

// The export of a scene's frames as the save slots ask for it: refuses the
// formats this build cannot write, then writes the multi-file layout (next to
// `path`, named after its base name up to the first dot), an E57 file, or one
// file in `format`. `outputTransform` is the scene's transform for the
// options' output code; `maxDepthMm` its preferred maximum depth (0: none).
void exportFramePoints(const std::vector<ExportFrame>& frames, const std::string& path, TarnSerializationFormat format,
                       const SceneExportOptionsRaw& options, const TooN::SE3<double>& outputTransform, float maxDepthMm,
                       ProgressHandler* progress = nullptr, const CancelFlag* cancel = nullptr);

// The whole scene with the options as the dialogs filled them: the output
// system is the options' `outputTransformCode` (a caller resolves code 4, the
// view's active system, before it calls).
void exportScene(Scene& scene, const std::string& path, TarnSerializationFormat format,
                 const SceneExportOptionsRaw& options, ProgressHandler* progress = nullptr,
                 const CancelFlag* cancel = nullptr);
