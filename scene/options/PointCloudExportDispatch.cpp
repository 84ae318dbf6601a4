#include "scene/options/PointCloudExportDispatch.h"

#include <filesystem>

void exportFramePoints(const std::vector<ExportFrame>& frames, const std::string& path, TarnSerializationFormat format,
                       const SceneExportOptionsRaw& options, const TooN::SE3<double>& outputTransform, float maxDepthMm,
                       ProgressHandler* progress, const CancelFlag* cancel)
{
    refuseUnavailableExport(format, path);
    const PointExtractionSettings settings = options.extractionSettings(outputTransform, maxDepthMm);
    const std::filesystem::path target(path);
    if (options.multiFile) {
        std::string base = target.filename().string();
        base = base.substr(0, base.find('.'));
        serializeMultiFiles(frames, target.parent_path().string(), base, format, settings, options.writeOptions(),
                            options.forceWrite, progress, cancel);
        return;
    }
    if (format == SerializeE57) {
        serializeToE57(frames, path, settings, progress, cancel);
        return;
    }
    serializePointCloud(frames, path, format, settings, options.writeOptions(), progress, cancel);
}
