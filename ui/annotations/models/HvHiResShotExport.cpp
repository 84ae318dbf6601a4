// The export of hi-res shots and sensor frames: one image file per call and a
// pose list, named after the scan, into a folder the user chose. QML asks
// first which files exist, then writes file by file.

#include "ui/annotations/models/HvHiResShotImageProvider.h"

#include <QFileInfo>

#include "core/Tlog.h"
#include "geo/GpsExif.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HiResShotFiles.h"
#include "ui/bridge/HvApiItem.h"
#include "geo/GnssData.h"

namespace {

// Null when either the root item or its resources are missing; callers turn that into false or an
// empty name, and `operation` only labels the log line.
HvGeneralResources* exportEngineObject(const char* operation)
{
    HvApiItem* api = annotation_images::rootItem();
    HvGeneralResources* general = api != nullptr ? api->generalResources() : nullptr;
    if (general == nullptr)
        Tlog::line().markError() << "HvHiResShotImageProvider::" << operation << ": no root item" << std::endl;
    return general;
}

// Turns the weak pointer into a shared one, so the scene stays alive for as long as the calling
// export keeps the result, even if another scan is loaded meanwhile.
boost::shared_ptr<TarnOperator> currentScene(HvGeneralResources& general, const char* operation)
{
    boost::shared_ptr<TarnOperator> scene = general.getOperatorForScene(QString()).lock();
    if (!scene)
        Tlog::line() << "HvHiResShotImageProvider::" << operation << ": no scene" << std::endl;
    return scene;
}

// An existing file is replaced only when the user agreed to it.
bool mayWrite(const QString& fileName, bool override)
{
    // With `override` set the disk is not asked at all.
    if (!override && QFileInfo::exists(fileName)) {
        Tlog::line() << "HvHiResShotImageProvider: " << fileName.toStdString() << " exists, not overwritten"
                     << std::endl;
        return false;
    }
    return true;
}

void logOutputName(const std::string& sceneName, const QString& fileName)
{
    Tlog::line() << "SceneName: " << sceneName << " outname = " << fileName.toStdString() << std::endl;
}

} // namespace

// Returns an empty name, without logging, when the root item is missing. A scan named
// /scans/hall.v2.dat gives "hall", which then starts the name of each exported file.
QString HvHiResShotImageProvider::sceneBaseName() const
{
    HvApiItem* api = annotation_images::rootItem();
    HvGeneralResources* general = api != nullptr ? api->generalResources() : nullptr;
    if (general == nullptr)
        return QString();
    return QFileInfo(QString::fromStdString(general->getSceneName())).baseName();
}

QString HvHiResShotImageProvider::getSaveToFileName(int index, QString path, bool isSensorFrame)
{
    const QString folder = hires_shot_files::localFolder(path);
    if (exportEngineObject("getSaveToFileName") == nullptr)
        return QString();
    // Sensor frames are counted in the kept scene at this moment, shots from the number stored at
    // the last scene update.
    const int count = isSensorFrame ? getNumSensorFrames() : getNumHiResShots();
    if (index < 0 || index >= count) {
        Tlog::line() << "HvHiResShotImageProvider::getSaveToFileName: index " << index << " outside 0 .. "
                     << count - 1 << std::endl;
        return QString();
    }
    return folder + "/" + hires_shot_files::imageFileName(sceneBaseName(), index, isSensorFrame);
}

// Unlike the image name, this one is given even when there is nothing to list; saveImagePoseTextTo
// makes that check itself.
QString HvHiResShotImageProvider::getSavePoseToFileName(QString path, bool isSensorFrames)
{
    const QString folder = hires_shot_files::localFolder(path);
    if (exportEngineObject("getSavePoseToFileName") == nullptr)
        return QString();
    return folder + "/" + hires_shot_files::poseListFileName(sceneBaseName(), isSensorFrames);
}

// False covers both a missing file and an index that has no name, so it does not promise that
// saveImageTo would succeed.
bool HvHiResShotImageProvider::testImageExistsInPath(int index, QString path, bool isSensorFrame)
{
    const QString name = getSaveToFileName(index, path, isSensorFrame);
    return !name.isEmpty() && QFileInfo::exists(name);
}

bool HvHiResShotImageProvider::testPoseFilePathExists(QString path, bool isSensorFrames)
{
    const QString name = getSavePoseToFileName(path, isSensorFrames);
    return !name.isEmpty() && QFileInfo::exists(name);
}

// Settles the target name and then picks the writer. The index is not checked here: each writer
// checks it against its own count before it fetches anything.
bool HvHiResShotImageProvider::saveImageTo(int index, QString path, bool override, bool isSensorFrame)
{
    HvGeneralResources* general = exportEngineObject("saveImageTo");
    if (general == nullptr)
        return false;
    const boost::shared_ptr<TarnOperator> current = currentScene(*general, "saveImageTo");
    if (!current)
        return false;
    const QString fileName = hires_shot_files::joinedPath(
        hires_shot_files::localFolder(path), hires_shot_files::imageFileName(sceneBaseName(), index, isSensorFrame));
    if (isSensorFrame)
        return writeSensorFrame(*current, index, fileName, override);
    return writeShot(*current, index, fileName, override);
}

// Encodes the frame's pixels as a new JPEG, whereas writeShot passes on the stored bytes. The
// frame comes through loadSensorFrameImage, which blocks until the engine thread has copied the
// colour; `current` serves only the log line.
bool HvHiResShotImageProvider::writeSensorFrame(TarnOperator& current, int index, const QString& fileName,
                                                bool override)
{
    if (index < 0 || index >= getNumSensorFrames()) {
        Tlog::line() << "HvHiResShotImageProvider::saveImageTo: no sensor frame " << index << std::endl;
        return false;
    }
    // Fetched by the engine thread, the high-resolution colour first.
    const QImage frame = loadSensorFrameImage(index);
    if (frame.isNull()) {
        Tlog::line() << "HvHiResShotImageProvider::saveImageTo: sensor frame " << index << " could not be loaded"
                     << std::endl;
        return false;
    }
    logOutputName(current.sceneModel().mName, fileName);
    if (!mayWrite(fileName, override))
        return false;
    return hires_shot_files::writeSensorFrameJpeg(frame, fileName);
}

bool HvHiResShotImageProvider::writeShot(TarnOperator& current, int index, const QString& fileName, bool override)
{
    JPEGBlob jpeg;
    // The kept count can lag behind the scene, so copyShotJpeg checks the index again against the
    // list itself, under its read access.
    if (index < 0 || index >= getNumHiResShots() || !hires_shot_files::copyShotJpeg(current, index, jpeg)) {
        Tlog::line() << "HvHiResShotImageProvider::saveImageTo: no hi-res shot " << index << std::endl;
        return false;
    }
    GnssData fix;
    // The file is written only if this look-up runs to its end: a scene that is gone raises an
    // error inside guardSlot and ends the export, while a shot without a fix still counts as
    // looked up and is saved.
    const bool fixLooked = guardSlot("HvHiResShotImageProvider::saveImageTo", [&] {
        const boost::shared_ptr<TarnOperator> kept = lockScene();
        if (!kept)
            throw std::runtime_error("the scene of the shots is gone");
        // No fix within the time window leaves `fix` all zero: no EXIF.
        kept->sceneModel().gnssFixForHiResShot(index, fix);
        return true;
    });
    if (!fixLooked) {
        Tlog::line() << "HvHiResShotImageProvider::saveImageTo: no GNSS look-up for shot " << index << std::endl;
        return false;
    }
    logOutputName(current.sceneModel().mName, fileName);
    if (!mayWrite(fileName, override))
        return false;
    return saveJpegWithGpsExif(fileName.toStdString(), fix, jpeg);
}

bool HvHiResShotImageProvider::saveImagePoseTextTo(QString path, bool override,
                                                   OutputTransformCode outputTransformCode, double unitDenominator,
                                                   bool isSensorFrames)
{
    HvGeneralResources* general = exportEngineObject("saveImagePoseTextTo");
    if (general == nullptr)
        return false;
    const boost::shared_ptr<TarnOperator> current = currentScene(*general, "saveImagePoseTextTo");
    if (!current)
        return false;
    // With nothing to list, no file is created or replaced.
    if ((isSensorFrames ? getNumSensorFrames() : getNumHiResShots()) < 1) {
        Tlog::line() << "HvHiResShotImageProvider::saveImagePoseTextTo: nothing to list" << std::endl;
        return false;
    }
    // Read once, so the file's name and the base name handed to the pose list agree.
    const QString baseName = sceneBaseName();
    const QString fileName = hires_shot_files::joinedPath(hires_shot_files::localFolder(path),
                                                          hires_shot_files::poseListFileName(baseName, isSensorFrames));
    logOutputName(current->sceneModel().mName, fileName);
    if (!mayWrite(fileName, override))
        return false;
    // The text is complete in memory before the file is opened, and poseListText has let go of the
    // scene's busy hold by then, so a slow disk does not prolong the hold.
    const std::string text = hires_shot_files::poseListText(*current, outputTransformCode, isSensorFrames,
                                                            unitDenominator, baseName.toStdString());
    return hires_shot_files::writeTextFile(fileName, text);
}
