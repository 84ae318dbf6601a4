#pragma once

// The pieces of the hi-res shot provider that touch the scan and the disk:
// reading shots and key-frame poses under the scene's locks, the export's
// file names, and writing the image files so that a failed write leaves an
// existing file as it was.

#include <QImage>
#include <QString>

#include <string>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/JpegBlob.h"

class TarnOperator;

namespace hires_shot_files {

int keyFrameCount(TarnOperator& scene);
// RGBA with pixels equal to the key colour (245, 59, 229) as (0, 0, 0, 0).
QImage keyedRgbaImage(const CVD::Image<CVD::Rgb<unsigned char>>& colour);
// Shot `index`'s stored JPEG; false outside the list.
bool copyShotJpeg(TarnOperator& scene, int index, JPEGBlob& out);
// The JPEG decoded; null when it does not decode or announces a picture too
// large to decode.
QImage decodeShotJpeg(const JPEGBlob& blob);

// The pose list of the shots or key frames (Scene::writePoseList) and the
// file's final line feed.
std::string poseListText(TarnOperator& scene, int outputTransformCode, bool sensorFrames, double unitDenominator,
                         const std::string& baseName);

// The folder as QML gives it, without a leading "file://".
QString localFolder(QString path);
// "<base>_SensorFrame_" or "<base>_HiResShot_" and the index as "%05d.jpg".
QString imageFileName(const QString& baseName, int index, bool sensorFrame);
// "<base>_SensorFrames.txt" or "<base>_HiResShots.txt".
QString poseListFileName(const QString& baseName, bool sensorFrames);
// The folder and the name with one "/" between them.
QString joinedPath(const QString& folder, const QString& name);

// A sensor frame as the provider loads it (keyedRgbaImage) written as the
// export writes it: JPEG at quality 50, key-colour pixels black. Replaces
// the file only once it is complete.
bool writeSensorFrameJpeg(const QImage& keyedRgba, const QString& path);
// Text replacing the file only once it is complete.
bool writeTextFile(const QString& path, const std::string& text);

} // namespace hires_shot_files
