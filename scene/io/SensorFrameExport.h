#pragma once

#include <string>
#include <vector>

#include "scene/io/PointExtraction.h"
#include "geo/GnssData.h"

class CancelFlag;
class ProgressHandler;

// A high-resolution shot as the export needs it: its pose (scan to camera),
// its stored JPEG bytes and the GNSS fix that belongs to it (all zero: none).
struct HiResShotExport {
    TooN::SIM3<double> pose;
    std::vector<std::uint8_t> jpeg;
    GnssData fix;
};

// Writes the colour images of the frames (sensorFrames) or the stored shots
// into `folder`, named "<prefix>_SensorFrame_%05d.jpg" / "_HiResShot_%05d.jpg"
// with the folder's own name as prefix, and the pose list
// "<prefix>_SensorFrames.txt" / "_HiResShots.txt". Sensor frames are encoded
// anew at quality 50 (high-resolution colour preferred); shots keep their
// bytes and gain the GPS EXIF of their fix. Each file appears only complete.
void exportSensorFrames(const std::vector<ExportFrame>& frames, const std::vector<HiResShotExport>& shots,
                        const std::string& folder, bool writeImages, bool writeListFile, bool sensorFrames,
                        const TooN::SE3<double>& outputTransform, double unitScale, ProgressHandler* progress = nullptr,
                        const CancelFlag* cancel = nullptr);

// JPEG of an RGB picture at the given quality (1..100).
std::vector<std::uint8_t> encodeJpeg(const CVD::BasicImage<CVD::Rgb<unsigned char>>& picture, int quality);
