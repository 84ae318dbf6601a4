/*
 * Turns a scene's key frames into point-cloud files. exportScene checks the format, gets the
 * output transform from the scene and passes a SceneExportFrames source to exportFrames, which
 * picks the writer. That source builds each frame from its key frame when asked for it.
 */
#include "scene/io/SceneExport.h"

#include <algorithm>
#include <filesystem>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/SensorProperties.h"

namespace {

PointExtractionSettings extractionFor(const SceneExportSettings& settings, const TooN::SE3<double>& outputTransform)
{
    PointExtractionSettings extraction;
    extraction.outputTransform = outputTransform;
    extraction.unitScale = settings.unitScale;
    extraction.percentage = settings.percentage;
    extraction.trimNoColorPoints = settings.trimNoColorPoints;
    return extraction;
}

} // namespace

bool isPointCloudExportFormat(TarnSerializationFormat format)
{
    // The range test is not enough, since native codes lie inside it: 13 passes both tests, 5
    // fails the second.
    return format >= SerializePts && format <= SerializeHvLight && !isNativeScanFormat(format);
}

void exportFrames(const std::vector<ExportFrame>& frames, const std::string& path, TarnSerializationFormat format,
                  const PointExtractionSettings& extraction, const SceneExportSettings& settings,
                  ProgressHandler* progress, const CancelFlag* cancel)
{
    exportFrames(ExportFrameList(frames), path, format, extraction, settings, progress, cancel);
}

void exportFrames(const ExportFrameSource& frames, const std::string& path, TarnSerializationFormat format,
                  const PointExtractionSettings& extraction, const SceneExportSettings& settings,
                  ProgressHandler* progress, const CancelFlag* cancel)
{
    // exportScene has already made this check; it is repeated for callers that bring their own
    // frames.
    refuseUnavailableExport(format, path);
    if (settings.multiFile) {
        const std::filesystem::path target(path);
        std::string base = target.filename().string();
        // "hall.v2.ply" gives "hall"; a name without a dot is kept whole, because find then
        // returns npos.
        base = base.substr(0, base.find('.'));
        serializeMultiFiles(frames, target.parent_path().string(), base, format, extraction, settings.layout,
                            settings.reuseFolder, progress, cancel);
        return;
    }
    // The ending wins over the format: code 7 with the target "hall.e57" still gives an E57 file.
    if (format == SerializeE57 || endsWithNoCase(path, "e57")) {
        serializeToE57(frames, path, extraction, progress, cancel);
        return;
    }
    serializePointCloud(frames, path, format, extraction, settings.layout, progress, cancel);
}

std::size_t SceneExportFrames::size() const
{
    return scene_.mQuinces.size();
}

// The result refers to the caller's scratch, so it holds only until scratch is reused or
// destroyed.
const ExportFrame& SceneExportFrames::frame(std::size_t index, ExportFrame& scratch) const
{
    // Let the previous frame's images go before the next one is made.
    scratch = ExportFrame{};
    const Quince& keyFrame = *scene_.mQuinces.at(index);
    KeyFrameRecord record;
    // The depth as it would be saved, with the cut-out kept: trimming is the
    // export's own choice.
    keyFrame.serialize(record, scene_.mQuinces, false, false);
    // The negated comparison also catches NaN, which a test for <= 0 would let through.
    if (!(record.intrinsics[0] > 0) || !(record.intrinsics[1] > 0))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key frame without a camera cannot be exported", 461, std::to_string(index));
    scratch = exportFrameFromKeyFrame(record, &rays_);
    scratch.highResColorJpeg.clear();  // the point exports never use it
    // Without sensor properties, maxDepthMm stays as exportFrameFromKeyFrame left it.
    if (keyFrame.mSensorProperties)
        scratch.maxDepthMm = float(keyFrame.mSensorProperties->preferredMaxDepthMm());
    return scratch;
}

std::vector<ExportFrame> exportFramesOfScene(const Scene& scene)
{
    const SceneExportFrames source(scene);
    std::vector<ExportFrame> frames(source.size());
    // Each element serves as its own scratch, so the returned reference can be ignored.
    for (std::size_t i = 0; i < frames.size(); ++i)
        source.frame(i, frames[i]);
    return frames;
}

void exportScene(Scene& scene, const std::string& path, TarnSerializationFormat format,
                 const SceneExportSettings& settings, ProgressHandler* progress, const CancelFlag* cancel)
{
    if (!isPointCloudExportFormat(format))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Not a point-cloud export format", 460, std::to_string(int(format)));
    // Refused formats fail before the key frames are read back.
    refuseUnavailableExport(format, path);
    const TooN::SE3<double> outputTransform = scene.getCoordinateTransform(settings.outputTransformCode);
    // The source keeps only a reference to the scene and reads key frames while the writer runs,
    // so mQuinces must not change before this call returns.
    exportFrames(SceneExportFrames(scene), path, format, extractionFor(settings, outputTransform), settings, progress,
                 cancel);
}
