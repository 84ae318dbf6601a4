#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scene/io/PointExtraction.h"
#include "scene/io/TarnSerializationFormat.h"

class CancelFlag;
class ExportFrameSource;
class ProgressHandler;

// How the writers lay points out; the extraction settings say which points.
struct PointWriteOptions {
    std::string separator = ",";
    bool highPrecision = false;   // 7 decimals in text, double coordinates in PLY
    bool forCyclone = false;      // PTS: space separated, intensity -2048..2047
    bool includeNormals = false;  // PLY and OBJ
    bool forFSSR = false;         // PLY: normals, value (footprint) and confidence
};

// Raises GSUserException "<format> export is not available in this build."
// for the formats this build cannot write (also for a path ending ".rcs" or
// ".pod"),
// before any file is touched.
void refuseUnavailableExport(TarnSerializationFormat format, const std::string& path);

// Whether a target's name ends with `suffix`, letters compared without case.
bool endsWithNoCase(const std::string& text, const std::string& suffix);

// Writes all frames' points as one file: PTS (0-2), PTX (4), OBJ (6), PLY (7)
// or LAS (10). The file appears only when complete. Reports progress from 0
// to 1 and stops with GSUserException when the flag is set. Frames are taken
// one at a time; the formats whose headers carry totals (PTS, PLY, LAS) take
// each frame twice, once to count and once to write.
void serializePointCloud(const ExportFrameSource& frames, const std::string& path,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, ProgressHandler* progress = nullptr,
                         const CancelFlag* cancel = nullptr);
void serializePointCloud(const std::vector<ExportFrame>& frames, const std::string& path,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, ProgressHandler* progress = nullptr,
                         const CancelFlag* cancel = nullptr);

// One file per frame in frame coordinates, "<folder>/<base>/<base>_%05d.ply"
// (or .ptx), with "poses.txt" and "alignFile.aln" beside them. The sub-folder
// must not exist yet unless `reuseFolder`; after a failure or a cancel the
// folder is as it was: files this run created are removed, files it replaced
// get their earlier contents back.
void serializeMultiFiles(const ExportFrameSource& frames, const std::string& folder, const std::string& baseName,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, bool reuseFolder = false,
                         ProgressHandler* progress = nullptr, const CancelFlag* cancel = nullptr);
void serializeMultiFiles(const std::vector<ExportFrame>& frames, const std::string& folder, const std::string& baseName,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, bool reuseFolder = false,
                         ProgressHandler* progress = nullptr, const CancelFlag* cancel = nullptr);

// E57 with one data3D per frame: points in frame coordinates (metres, double)
// and the frame's pose in the output system.
void serializeToE57(const ExportFrameSource& frames, const std::string& path,
                    const PointExtractionSettings& extraction, ProgressHandler* progress = nullptr,
                    const CancelFlag* cancel = nullptr);
void serializeToE57(const std::vector<ExportFrame>& frames, const std::string& path,
                    const PointExtractionSettings& extraction, ProgressHandler* progress = nullptr,
                    const CancelFlag* cancel = nullptr);

// The camera pose list: per frame "<prefix>_SensorFrame_%05d.jpg" (or
// "_HiResShot_" when !keyFrames), ",", the camera-to-output matrix row by row
// (7 decimals, each followed by a space, translation in output units) and
// CR LF.
void writePoseList(const std::vector<TooN::SIM3<double>>& poses, const TooN::SE3<double>& outputTransform,
                   double unitScale, const std::string& prefix, bool keyFrames, std::ostream& stream);

// The image file name of a frame or shot: prefix + "_SensorFrame_" or
// "_HiResShot_" + index as "%05d.jpg" (wider indices are kept whole).
std::string frameImageFileName(const std::string& prefix, bool sensorFrame, int index);
