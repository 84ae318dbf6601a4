/*
 * Splits one options record into the settings that the writers in scene/io take and forwards the
 * call; nothing is written here.
 */
#include "scene/options/PointCloudExportDispatch.h"

void exportFramePoints(const std::vector<ExportFrame>& frames, const std::string& path, TarnSerializationFormat format,
                       const SceneExportOptionsRaw& options, const TooN::SE3<double>& outputTransform, float maxDepthMm,
                       ProgressHandler* progress, const CancelFlag* cancel)
{
    exportFrames(frames, path, format, options.extractionSettings(outputTransform, maxDepthMm), options.sceneSettings(),
                 progress, cancel);
}

void exportScene(Scene& scene, const std::string& path, TarnSerializationFormat format,
                 const SceneExportOptionsRaw& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    // Passing SceneExportSettings selects the other exportScene overload; passing the raw options
    // would call this function again without end.
    exportScene(scene, path, format, options.sceneSettings(), progress, cancel);
}
