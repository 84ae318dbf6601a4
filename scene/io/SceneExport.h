#pragma once

// The point-cloud exports of a whole scene: its key frames become export
// frames, the chosen coordinate system and unit are applied, and the points go
// to one file, one file per key frame, or an E57 file. The native scan formats
// are saved elsewhere (the scene serialiser), which hands these formats here.

#include <string>
#include <vector>

#include "scene/io/ExportFrameSource.h"
#include "scene/io/PointCloudExport.h"
#include "scene/io/TarnSerializationFormat.h"

class CancelFlag;
class ProgressHandler;
class Scene;

struct SceneExportSettings {
    int outputTransformCode = 0;  // the scene's coordinate-system code of the output
    double unitScale = 1.0;       // millimetres per output unit
    int percentage = 100;         // share of the valid pixels kept, evenly spread
    bool trimNoColorPoints = false;
    // One file per key frame (PLY or PTX) in a sub-folder beside the target,
    // named after the target's file name up to its first dot.
    bool multiFile = false;
    bool reuseFolder = false;  // multi-file: an existing sub-folder may be written into
    PointWriteOptions layout;  // separator, precision, target-application flags, normals
};

// True for the codes exportScene answers (writes or refuses): all but the
// native scan formats 5, 9, 15 and 16.
bool isPointCloudExportFormat(TarnSerializationFormat format);

// The export of prepared frames: refuses the formats this build cannot write
// before any file exists, then writes the multi-file layout, an E57 file (for
// code 13 or a target whose name ends "e57") or one file in `format`.
void exportFrames(const ExportFrameSource& frames, const std::string& path, TarnSerializationFormat format,
                  const PointExtractionSettings& extraction, const SceneExportSettings& settings,
                  ProgressHandler* progress = nullptr, const CancelFlag* cancel = nullptr);
void exportFrames(const std::vector<ExportFrame>& frames, const std::string& path, TarnSerializationFormat format,
                  const PointExtractionSettings& extraction, const SceneExportSettings& settings,
                  ProgressHandler* progress = nullptr, const CancelFlag* cancel = nullptr);

// The scene's key frames as the exports see them, made one at a time when
// asked for, in scene order, each with its sensor's preferred maximum depth.
// Key frames holding their fused depth on the GPU are read back, so the
// asking thread must have the scene's GL context current when there are any.
// A key frame without a camera raises GSInternalException.
class SceneExportFrames final : public ExportFrameSource {
public:
    explicit SceneExportFrames(const Scene& scene) : scene_(scene) {}

    std::size_t size() const override;
    const ExportFrame& frame(std::size_t index, ExportFrame& scratch) const override;
    bool holdsFrames() const override { return false; }

private:
    const Scene& scene_;
    mutable ExportRayCache rays_;
};

// All of SceneExportFrames at once, for the exports that need every frame
// together.
std::vector<ExportFrame> exportFramesOfScene(const Scene& scene);

// Exports the scene in `format` (0-2 PTS, 3 and 8 refused, 4 PTX, 6 OBJ,
// 7 PLY, 10 LAS, 11, 12 and 14 refused, 13 E57) to `path`, in the coordinate
// system given by settings.outputTransformCode (Scene::getCoordinateTransform)
// and in settings.unitScale. Progress runs from 0 to 1; a set cancel flag
// stops the export with GSUserException and leaves no file behind. A native
// format raises GSInternalException. The key frames are read one at a time,
// so the export's memory does not grow with the scene.
void exportScene(Scene& scene, const std::string& path, TarnSerializationFormat format,
                 const SceneExportSettings& settings, ProgressHandler* progress = nullptr,
                 const CancelFlag* cancel = nullptr);
