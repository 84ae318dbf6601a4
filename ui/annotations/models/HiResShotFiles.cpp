/*
 * Moves image bytes and pose text between the scan, Qt images and the disk. The shot and pose
 * reads copy what they need while the scene's read access or busy hold is in force, so decoding,
 * encoding and file writing work on private copies afterwards. Both file writers end in one
 * crash-safe byte writer, and the name helpers build the paths it receives.
 */
#include "ui/annotations/models/HiResShotFiles.h"

#include <QByteArray>

#include <sstream>
#include <vector>

#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "imaging/FormatConversions.h"
#include "platform/CrashSafeFile.h"
#include "scene/Scene.h"
#include "scene/io/SensorFrameExport.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/annotations/models/PhotoThumbnail.h"

namespace hires_shot_files {

namespace {

const CVD::Rgb<unsigned char> kSensorFrameKeyColour(245, 59, 229);

// The scene's busy hold for one read on this thread.
class KeyFrameReadHold {
public:
    // Acquires on construction and releases on scope exit, so the hold also ends when the read
    // throws; copying is deleted because a copy would release the same gate twice.
    explicit KeyFrameReadHold(SceneBusyState& gate) : gate_(gate) { gate_.acquire(); }
    ~KeyFrameReadHold() { gate_.release(); }
    KeyFrameReadHold(const KeyFrameReadHold&) = delete;
    KeyFrameReadHold& operator=(const KeyFrameReadHold&) = delete;

private:
    SceneBusyState& gate_;
};

bool writeBytesCrashSafe(const QString& path, const char* bytes, std::size_t count)
{
    const platform::CrashSafeWriteResult result =
        platform::writeFileCrashSafe(path.toStdString(), [&](std::ostream& out) {
            // The stream's state after the write tells the crash-safe writer whether the bytes
            // were accepted.
            out.write(bytes, static_cast<std::streamsize>(count));
            return static_cast<bool>(out);
        });
    if (!result.ok)
        Tlog::line().markError() << "Could not write " << path.toStdString() << ": "
                                 << platform::describeFailure(result) << std::endl;
    return result.ok;
}

} // namespace

int keyFrameCount(TarnOperator& scene)
{
    return static_cast<int>(scene.sceneModel().numQuinces());
}

QImage keyedRgbaImage(const CVD::Image<CVD::Rgb<unsigned char>>& colour)
{
    CVD::Image<CVD::Rgba<unsigned char>> rgba(colour.size());
    CVD::convertRgbToRgbaWithKey(colour, kSensorFrameKeyColour, rgba, 1, nullptr);
    // This QImage only borrows rgba's pixels, with a row length of stride times 4 bytes; the deep
    // copy below is needed because rgba is destroyed on return.
    const QImage wrapped(reinterpret_cast<const uchar*>(rgba.data()), rgba.size().x, rgba.size().y,
                         static_cast<qsizetype>(rgba.stride()) * 4, QImage::Format_RGBA8888);
    return wrapped.copy();
}

bool copyShotJpeg(TarnOperator& scene, int index, JPEGBlob& out)
{
    // The access object lives until the return, so the bounds check and the copy see the same
    // list; on false, `out` is left as it was.
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene.sceneModel().mShared.hiResShots);
    if (index < 0 || static_cast<std::size_t>(index) >= shots->shots.size())
        return false;
    out = shots->shots[static_cast<std::size_t>(index)].image;
    return true;
}

QImage decodeShotJpeg(const JPEGBlob& blob)
{
    // Wraps the blob's bytes without copying them, so the blob must stay alive and unchanged until
    // the decode ends.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
    return annotation_photos::decodePhoto(bytes, "JPG");
}

std::string poseListText(TarnOperator& scene, int outputTransformCode, bool sensorFrames, double unitDenominator,
                         const std::string& baseName)
{
    std::ostringstream text;
    {
        // Key-frame poses are read while no engine operation changes the list.
        KeyFrameReadHold hold(scene.busyState());
        scene.sceneModel().writePoseList(outputTransformCode, sensorFrames, unitDenominator, baseName, text);
    }
    text << "\n";
    return text.str();
}

QString localFolder(QString path)
{
    if (path.startsWith(QLatin1String("file://")))
        path.remove(0, 7);
    return path;
}

QString imageFileName(const QString& baseName, int index, bool sensorFrame)
{
    // For base "hall" and index 7 this gives hall_HiResShot_00007.jpg; an index of more than five
    // digits is kept whole, not cut.
    return baseName + (sensorFrame ? "_SensorFrame_" : "_HiResShot_") +
           QString::number(index).rightJustified(5, QLatin1Char('0')) + ".jpg";
}

QString poseListFileName(const QString& baseName, bool sensorFrames)
{
    return baseName + (sensorFrames ? "_SensorFrames.txt" : "_HiResShots.txt");
}

QString joinedPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + "/" + name;
}

bool writeSensorFrameJpeg(const QImage& keyedRgba, const QString& path)
{
    // JPEG has no alpha: the transparent key-colour pixels, (0, 0, 0, 0),
    // come out black as they would over black.
    const QImage rgba = keyedRgba.convertToFormat(QImage::Format_RGBA8888);
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(rgba.width(), rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* pixel = rgba.constScanLine(y);
        // Alpha is ignored, so the input must already have black in its key pixels, as
        // keyedRgbaImage leaves them; withKeyColourTransparent keeps their colour, which would
        // show in the file.
        for (int x = 0; x < rgba.width(); ++x, pixel += 4)
            colour[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(pixel[0], pixel[1], pixel[2]);
    }
    const std::vector<std::uint8_t> jpeg = encodeJpeg(colour, 50);
    if (jpeg.empty())
        return false;
    return writeBytesCrashSafe(path, reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
}

bool writeTextFile(const QString& path, const std::string& text)
{
    return writeBytesCrashSafe(path, text.data(), text.size());
}

} // namespace hires_shot_files
