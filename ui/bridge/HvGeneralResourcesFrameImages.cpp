// The export of a scan's images on the engine thread: the colour images of
// its key frames or its hi-res shots, with their pose list.

#include "ui/bridge/HvGeneralResources.h"

#include <QDir>

#include "core/GSException.h"
#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/io/SceneExport.h"
#include "scene/io/SensorFrameExport.h"
#include "shell/ExceptionReporting.h"
#include "shell/QtProgressCallback.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/SceneBusyHold.h"
#include "ui/bridge/WriteFailureText.h"

namespace {

// The shots as the export takes them: pose, stored picture, GNSS fix.
std::vector<HiResShotExport> shotsOf(Scene& scene)
{
    std::vector<HiResShotExport> shots;
    {
        // The read access lives only in this block. The pictures are copied out under it, so the
        // export later works on its own bytes and the set is no longer held while the scene is
        // asked for the fixes below.
        GuardedValue<SceneHiResShotSet>::ReadAccess set(scene.mShared.hiResShots);
        for (const HiResShot& shot : set.value().shots) {
            HiResShotExport entry;
            entry.pose = shot.pose;
            const unsigned char* bytes = shot.image.data();
            entry.jpeg.assign(bytes, bytes + shot.image.size());
            shots.push_back(std::move(entry));
        }
    }
    // Position i in the copy doubles as the shot's index in the scene: the loop above keeps the
    // order and leaves no shot out. Skipping one there would pair every later picture with the
    // wrong fix.
    for (std::size_t i = 0; i < shots.size(); ++i)
        scene.gnssFixForHiResShot(int(i), shots[i].fix);
    return shots;
}

} // namespace

bool HvGeneralResources::exportFrameImages(QString folder, OutputTransformCode outTransformCode, double unitScale,
                                           bool sensorFrames)
{
    qtutils::QtProgressCallback callback(this, 0.0f, 1.0f, 2);
    // The direct connection runs updateProgress inside the emitting call, so progress gets out
    // while the export still occupies this thread and no event loop has to turn.
    connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
            Qt::DirectConnection);
    ProgressHandler progress(&callback);
    const bool written = guardSlot("exportFrameImages", [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::exportFrameImages");
        makeContextCurrent();
        SceneBusyHold busy(op->busyState(), false);
        Scene& scene = op->sceneModel();
        Tlog::line() << "Exporting the " << (sensorFrames ? "sensor frames" : "hi-res shots") << " of "
                     << scene.mName << " to " << folder.toStdString() << "." << std::endl;
        try {
            if (!QDir().mkpath(folder))
                throw GSUserException("The folder cannot be made.");
            // Just one of the two lists is ever filled, the other goes to the exporter empty. The
            // emptiness check therefore has to count the list that sensorFrames chose.
            const std::vector<ExportFrame> frames = sensorFrames ? exportFramesOfScene(scene) : std::vector<ExportFrame>{};
            const std::vector<HiResShotExport> shots = sensorFrames ? std::vector<HiResShotExport>{} : shotsOf(scene);
            // Thrown inside the try, so an empty scan reaches the user by the same signal as a
            // failed write. The folder has already been made by then and stays.
            if ((sensorFrames ? frames.size() : shots.size()) == 0)
                throw GSUserException(sensorFrames ? "The scan has no key frames." : "The scan has no hi-res shots.");
            // A unitScale of 0, below 0 or NaN fails the comparison and becomes 1.0, while 1000
            // passes unchanged. The cancel flag goes in by address, so a change made during the
            // run can be seen by the exporter.
            exportSensorFrames(frames, shots, folder.toStdString(), true, true, sensorFrames,
                               scene.getCoordinateTransform(outTransformCode), unitScale > 0 ? unitScale : 1.0,
                               &progress, &cancelFlag_);
        } catch (const std::exception& e) {
            Tlog::line().markError() << "The image export to " << folder.toStdString() << " failed: " << e.what()
                                     << std::endl;
            emit errorWritingSceneToFile(
                writeFailureText(QT_TR_NOOP("The images could not be exported."), folder, e.what()));
            // The exception ends here: the caller gets false along with the error signal, and
            // exportedScene is left for complete exports.
            return false;
        }
        emit exportedScene(folder);
        return true;
    });
    emit stopProgress(2);
    return written;
}
