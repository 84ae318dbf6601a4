// Loading, saving and exporting the scene on the engine thread.

#include "ui/bridge/HvGeneralResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <GL/glew.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <locale>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "core/InternalError.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "core/globals/ScanFileReaderMessages.h"
#include "platform/HeapSettings.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "scene/options/PointCloudExportDispatch.h"
#include "scene/options/UnitOptions.h"
#include "sensors/calibration/HVCalibration.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/UnfinishedScanCopies.h"
#include "shell/ExceptionReporting.h"
#include "shell/QtProgressCallback.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TargetingDataLock.h"
#include "tracking/targets/ControlTargetFit.h"
#include "ui/bridge/SceneBusyHold.h"
#include "ui/bridge/WriteFailureText.h"

namespace {

// Error-report lines of this file.
constexpr int kUnknownSaveKindLine = 1111;
constexpr int kPodRefusedLine = 1112;
constexpr int kPostCaptureStepsLine = 1114;
constexpr int kNoSceneLine = 1115;

// Scratch memory of one load: 4 MiB chunks, the first reserved at 10 MiB.
constexpr std::size_t kLoadScratchReserve = 10u * 1024u * 1024u;


HvGeneralResources::PostCaptureOptimiser& postCaptureOptimiser()
{
    static HvGeneralResources::PostCaptureOptimiser optimiser;
    return optimiser;
}

// "_raw" (new scan) or "_app_<now>_raw" (appended scan) before the last dot.
std::string automaticSavePath(const std::string& fileName, std::uint8_t kind)
{
    const QString folder = HvGeneralResources::autosaveFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    if (!QDir(folder).exists())
        Tlog::line().markError() << "Could not create Autosave dir." << std::endl;
    QString path = QDir(folder).filePath(QString::fromStdString(fileName));
    const QString insert = kind == 1 ? QStringLiteral("_raw")
                                     : "_app_" + formatTimestampForFileName(std::time(nullptr)) + "_raw";
    const int dot = path.lastIndexOf('.');
    if (dot > 0)
        path.insert(dot, insert);
    return path.toStdString();
}

bool endsWithNoCase(const std::string& text, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// Why a folder that is not there cannot be used: a file in the way where a
// folder should be (ENOTDIR), or a missing folder (ENOENT).
int missingFolderError(const QString& folder)
{
    for (QFileInfo at(folder); !at.isRoot(); at = QFileInfo(at.absolutePath())) {
        if (at.exists())
            return at.isDir() ? ENOENT : ENOTDIR;
    }
    return ENOENT;
}

QString folderOf(const std::string& file)
{
    return QFileInfo(QString::fromStdString(file)).absolutePath();
}

// The text of the exception being handled, for a failed write.
std::string currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Why the target cannot take a file, or empty when it can: the writers
// replace files through a temporary in the same folder, so the folder must be
// writable and the target must not be a folder or a read-only file.
std::string targetProblem(const std::string& target)
{
    const QFileInfo info(QString::fromStdString(target));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return std::strerror(missingFolderError(info.absolutePath()));
    if (info.isDir())
        return std::strerror(EISDIR);
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return std::strerror(EACCES);
    return {};
}

// Why copying the raw file to the scan's own name failed: the folder's own
// problem where it has one (Qt's copy text does not say), else Qt's text.
// Why a scan file did not open: the system's reason, or the missing file's.
std::string openFailureReason(const QString& file, int openError)
{
    if (openError != 0)
        return std::strerror(openError);
    return std::strerror(QFileInfo::exists(file) ? EACCES : ENOENT);
}

// The format code a format text names: the first extension found, in a fixed
// order (longer and rarer names first); native when none is named. OBJ comes
// last: no other extension holds ".obj", and without it an OBJ export would
// be saved as a scan file under the OBJ name.
TarnSerializationFormat formatFromText(const QString& formatString, const SceneExportOptionsRaw& options)
{
    static const TarnSerializationFormat order[] = {SerializePly, SerializeHvLight, SerializePtg, SerializePtx,
                                                    SerializePtsVariant1, SerializeIdp, SerializeQlmhv, SerializeLas,
                                                    SerializeLaz, SerializeE57, SerializeRcs, SerializeObj};
    for (TarnSerializationFormat format : order) {
        if (!formatString.contains(fileTypeExtension(format), Qt::CaseInsensitive))
            continue;
        return format == SerializePtsVariant1 ? options.ptsVariant() : format;
    }
    return SerializeHv;
}

// The export format of a post-capture result: the one its name ends in, of
// those the automation channel offers; PLY (appended to the name) otherwise.
QString postCaptureOutputFormat(const QString& outputPath)
{
    static const char* const suffixes[] = {".ply", ".pts", ".ptx", ".e57", ".las", ".obj"};
    for (const char* suffix : suffixes)
        if (outputPath.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return QLatin1String(suffix);
    return QStringLiteral(".ply");
}

} // namespace

boost::shared_ptr<TarnOperator> HvGeneralResources::requireScene(const char* operation)
{
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    if (!scene_)
        gs::raiseInternalError(GS_SCRAMBLED("No scene for the operation"), GS_SCRAMBLED_SOURCE_FILE(), operation,
                               kNoSceneLine);
    return scene_;
}

void HvGeneralResources::replaceScene(boost::shared_ptr<TarnOperator> next)
{
    boost::shared_ptr<TarnOperator> previous;
    {
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        previous = std::move(scene_);
        scene_ = std::move(next);
        emit sceneHasChanged(boost::weak_ptr<TarnOperator>(scene_));
    }
    // The previous engine object goes here, with the engine context current,
    // unless a user-interface lock still holds it.
    previous.reset();
    freeGlDeletions();
}

void HvGeneralResources::discardPrincipalScene()
{
    guardSlot("discardPrincipalScene", [&] {
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        makeContextCurrent();
        scene_.reset();
        GSGlobals& globals = GSGlobals::instance();
        globals.flushGlDeletionsB();
        freeGlDeletions();
        globals.releaseThreadBufferAllocators();
        globals.stopIdlePoolThreads();
        // The scan's images went back to the heap, which keeps freed space
        // for the next frames; with no scan held it goes back to the system.
        platform::returnFreeHeapToSystem();
        emit sceneHasChanged(boost::weak_ptr<TarnOperator>());
    });
}

void HvGeneralResources::loadScene(QString filename, bool forceReload)
{
    guardSlot("loadScene", [&] {
        makeContextCurrent();
        freeGlDeletions();
        const std::string currentName = getSceneName();
        emit startingSceneLoad();

        bool loaded = true;
        std::string failure = scanFileReadErrorMessage(-1);
        if (forceReload || currentName != filename.toStdString()) {
            errno = 0;
            std::ifstream in(filename.toLocal8Bit().toStdString(), std::ios::binary);
            const int openError = errno;
            in.imbue(std::locale::classic());
            if (!in.is_open()) {
                Tlog::line().markError() << "Failed to open file " << filename.toStdString() << std::endl;
                failure = openFailureReason(filename, openError);
                loaded = false;
            } else {
                // The current scene stays until the new one has been read: a
                // damaged or cut file must not cost the user the open scan.
                auto next = boost::make_shared<TarnOperator>();
                qtutils::QtProgressCallback callback(nullptr, 0.0f, 1.0f, 1);
                connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
                        Qt::DirectConnection);
                ProgressHandler progress(&callback);
                PerThreadStackBufferAllocator allocator;
                allocator.reserve(kLoadScratchReserve);
                HVCalibration calibration;
                loaded = next->loadScene(in, &allocator, &calibration, &progress, nullptr, -1);
                if (loaded) {
                    next->sceneModel().mName = filename.toStdString();
                    // The quality filter's slider spans the weights this scan has.
                    next->sceneModel().ensureWeightScale();
                    replaceScene(std::move(next));
                } else if (!lastSceneReadError().empty()) {
                    failure = lastSceneReadError();
                }
            }
        }
        glFinish();

        const boost::shared_ptr<TarnOperator> scene = [&] {
            std::lock_guard<std::mutex> lock(resourcesMutex_);
            return scene_;
        }();
        if (loaded && scene) {
            scene->busyState().setCallback([this](bool busy) { emit sceneBusyChanged(busy); });
            Scene& model = scene->sceneModel();
            SceneState state;
            state.numQuinces = static_cast<std::int32_t>(model.numQuinces());
            state.postProcessed = model.mIsProcessed != 0;
            state.minWeightVersion = Scene::minQuinceLevel(model.mQuinces);
            emit newSceneLoaded(boost::weak_ptr<TarnOperator>(scene), state);
            return;
        }
        Tlog::line().markError() << "Failed to load file." << std::endl;
        emit sceneLoadFailed(filename, QString::fromStdString(failure));
        emit fileLoadError();
    });
}

bool HvGeneralResources::saveScene(ProgressHandler* pProgressHandler, OutputTransformCode outTransformCode,
                                   TarnSerializationFormat format, SceneExportOptionsRaw exportOptions)
{
    return guardSlot("saveScene", [&] { return saveSceneWorker(pProgressHandler, outTransformCode, format, exportOptions); });
}

bool HvGeneralResources::saveScene(OutputTransformCode outTransformCode, TarnSerializationFormat format,
                                   SceneExportOptionsRaw exportOptions)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::saveScene");
    const bool automatic = op->saveKind == 1 || op->saveKind == 2;
    qtutils::QtProgressCallback callback(this, 0.0f, 1.0f, 2);
    if (automatic)
        connect(&callback, &qtutils::QtProgressCallback::progress, this,
                &HvGeneralResources::updateBackgroundProgressVis, Qt::DirectConnection);
    else
        connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
                Qt::DirectConnection);
    ProgressHandler progress(&callback);
    const bool saved = saveScene(&progress, outTransformCode, format, exportOptions);
    if (automatic)
        emit hideBackgroundProgressVis(2);
    else
        emit stopProgress(2);
    return saved;
}

bool HvGeneralResources::saveSceneWorker(ProgressHandler* handler, OutputTransformCode code,
                                         TarnSerializationFormat format, const SceneExportOptionsRaw& options)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::saveScene");
    makeContextCurrent();
    SceneBusyHold busy(op->busyState(), false);
    struct FinishGl {
        ~FinishGl() { glFinish(); }
    } finishGl;

    Scene& scene = op->sceneModel();
    const std::string name = scene.mName;
    const std::uint8_t kind = op->saveKind;
    std::string target = name;
    if (kind == 1 || kind == 2)
        target = automaticSavePath(makeDefaultSceneFileName(static_cast<std::time_t>(scene.mCreationTime)).toStdString(), kind);
    else if (kind != 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown save kind", kUnknownSaveKindLine, std::to_string(int(kind)));
    // A new scan whose automatic-save folder cannot take the raw copy is
    // written straight to its own name: an unusable autosave folder must not
    // keep the user from saving the scan anywhere.
    const std::string autosaveProblem = kind == 1 ? targetProblem(target) : std::string();
    if (!autosaveProblem.empty()) {
        Tlog::line().markError() << "The automatic save cannot write " << target << ": " << autosaveProblem
                                 << "; saving straight to " << name << "." << std::endl;
        target = name;
    }
    {
        auto line = Tlog::line();
        line << "Saving " << name;
        if (kind == 1)
            line << " and " << target;
        else if (kind == 2)
            line << " appended to " << target;
        line << "." << std::endl;
    }

    // A new scan's copy into the data folder is marked as pending before
    // its automatic save is written: should the program die before the copy
    // is in place, the next start offers the scan back.
    const bool copiesIntoData = kind == 1 && target != name;
    if (copiesIntoData)
        scancopy::markCopyPending(QString::fromStdString(target), QString::fromStdString(name));

    try {
        if (!writeSceneFiles(*op, target, handler, code, format, options))
            return false;
        QString reported = QString::fromStdString(name);
        if (options.multiFile && (format == SerializePtx || format == SerializePly))
            reported.chop(4);
        glFinish();

        if (copiesIntoData) {
            // Crash-safe like the automatic save. A scan file already at the
            // scan's own name is never overwritten: the automatic save stays,
            // the scan stays unsaved and the user is told.
            std::string reason = targetProblem(name);
            if (reason.empty())
                reason = scancopy::copyIntoDataFolder(QString::fromStdString(target), QString::fromStdString(name));
            if (!reason.empty()) {
                Tlog::line().markError() << "Couldn't create scan file from autosave. " << name << ": " << reason
                                         << std::endl;
                emit errorWritingSceneToFile(
                    writeFailureText(QT_TR_NOOP("Couldn't create scan file from autosave."), folderOf(name), reason));
                return false;
            }
            scancopy::clearCopyPending(QString::fromStdString(target));
        }
        if (kind == 1 || kind == 2)
            op->saveKind = 0;

        if (format != SerializeHv && format != SerializeHvLight) {
            emit exportedScene(reported);
        } else if (kind != 2) {
            Tlog::line() << "Scene " << reported.toStdString() << " no longer has unsaved changes." << std::endl;
            op->setSceneModified(false);
            {
                GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::ReadAccess thumbnail(scene.mShared.thumbnail);
                HvFileListModel::setLastScanFileAndThumbnail(reported, thumbnail.value());
            }
            emit savedScene(reported);
        }
        GSGlobals::instance().flushGlDeletionsB();
        return true;
    } catch (...) {
        emit errorWritingSceneToFile(
            writeFailureText(QT_TR_NOOP("Error occured during file I/O."), folderOf(target), currentExceptionText()));
        Tlog::line().markError() << "Exception in saving scene" << boost::current_exception_diagnostic_information()
                                 << std::endl;
        return false;
    }
}

bool HvGeneralResources::writeSceneFiles(TarnOperator& op, const std::string& target, ProgressHandler* handler,
                                         OutputTransformCode code, TarnSerializationFormat format,
                                         const SceneExportOptionsRaw& options)
{
    Scene& scene = op.sceneModel();
    const std::string& name = scene.mName;
    SceneExportOptionsRaw exportOptions = options;
    exportOptions.outputTransformCode = code;

    if (options.multiFile) {
        const QFileInfo nameInfo(QString::fromStdString(name));
        const QString base = nameInfo.path() + QDir::separator() + nameInfo.fileName().section('.', 0, 0);
        const QFileInfo baseInfo(base);
        if (baseInfo.exists()) {
            const char* what = baseInfo.isDir() ? "folder" : baseInfo.isFile() ? "file" : "unknown";
            Tlog::verboseLine() << "serializeMultiFiles: " << base.toStdString() << " already exists as " << what
                                << std::endl;
            if (!(baseInfo.isDir() && options.forceWrite)) {
                Tlog::verboseLine().markError() << "serializeMultiFiles: " << base.toStdString() << " already exists as "
                                                << what << " -- Error creating sub directory." << std::endl;
                emit errorWritingSceneToFile(writeFailureText(
                    QT_TR_NOOP("Error creating sub directory."), base,
                    baseInfo.isDir() ? std::strerror(EEXIST) : std::strerror(ENOTDIR)));
                return false;
            }
        }
        exportScene(scene, name, format, exportOptions, handler, &cancelFlag_);
        return true;
    }

    // The POD format is never written, whatever the format code says.
    if (endsWithNoCase(name, "pod"))
        GS_RAISE_INTERNAL_ERROR("The POD format cannot be written", kPodRefusedLine);
    const std::string problem = targetProblem(target);
    if (!problem.empty()) {
        Tlog::line().markError() << "Serialization: File " << target << " could not be opened for writing. " << problem
                                 << std::endl;
        emit errorWritingSceneToFile(
            writeFailureText(QT_TR_NOOP("Error opening file for serialization."), folderOf(target), problem));
        return false;
    }
    if (endsWithNoCase(name, "e57")) {
        exportScene(scene, target, SerializeE57, exportOptions, handler, &cancelFlag_);
    } else if (endsWithNoCase(name, "rcs")) {
        exportScene(scene, target, SerializeRcs, exportOptions, handler, &cancelFlag_);
    } else if (isNativeScanFormat(format)) {
        SceneSaveOptions saveOptions;
        saveOptions.outputTransformCode = code;
        saveOptions.progress = handler;
        serializeScene(scene, nullptr, target, format, saveOptions);
    } else {
        exportScene(scene, target, format, exportOptions, handler, &cancelFlag_);
    }
    return true;
}

bool HvGeneralResources::saveSceneAs(ProgressHandler* pProgressHandler, QString path,
                                     OutputTransformCode outTransformCode, QString formatString,
                                     SceneExportOptionsRaw exportOptions)
{
    return guardSlot("saveSceneAs", [&] {
        return saveSceneAsWorker(pProgressHandler, path, outTransformCode, formatString, exportOptions);
    });
}

bool HvGeneralResources::saveSceneAs(QString path, OutputTransformCode outTransformCode, QString formatString,
                                     SceneExportOptionsRaw exportOptions)
{
    qtutils::QtProgressCallback callback(this, 0.0f, 1.0f, 2);
    connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
            Qt::DirectConnection);
    ProgressHandler progress(&callback);
    const bool saved = saveSceneAs(&progress, path, outTransformCode, formatString, exportOptions);
    emit stopProgress(2);
    return saved;
}

bool HvGeneralResources::saveSceneAsWorker(ProgressHandler* handler, const QString& path, OutputTransformCode code,
                                           const QString& formatString, const SceneExportOptionsRaw& options)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::saveSceneAs");
    makeContextCurrent();
    Scene& scene = op->sceneModel();
    const std::string previousName = scene.mName;
    const bool previousModified = op->isSceneModified();

    const TarnSerializationFormat format = formatFromText(formatString, options);
    QString target;
    if (format == SerializeIdp)
        target = sharedDataFolderPath() + "hvInfipointsShared.idp";
    else if (format == SerializeQlmhv)
        target = sharedDataFolderPath() + "hvQuillmontShared.qlmhv";
    else
        target = rawCompanionFileName(localPathFromNormalizedUrl(normalizeUrlPath(path)), fileTypeExtension(format));

    {
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        scene.mName = target.toStdString();
    }
    glFinish();
    const bool saved = saveScene(handler, code, format, options);
    // A save in either of the program's own formats makes the new file the
    // scan's file (the page shows it, later saves go there); exports leave
    // the scan on its old file.
    const bool keepsNewName = format == SerializeHv || format == SerializeHvLight;
    if (!saved || !keepsNewName) {
        op->setSceneModified(previousModified);
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        scene.mName = previousName;
    }
    return saved;
}

void HvGeneralResources::specialPostCaptureSteps(TarnOperator* capturedScene, QString outputPath,
                                                 QString controlTargetFilePath, float unitScaleToMm,
                                                 bool isLeftHandedControlSystem, double outputUnitScale)
{
    PostCaptureOutcome outcome;
    guardSlot("specialPostCaptureSteps", [&] {
        runPostCaptureSteps(capturedScene, outputPath,
                            {controlTargetFilePath, unitScaleToMm, isLeftHandedControlSystem, outputUnitScale},
                            outcome);
    });
    if (!outcome.committed && outcome.scanSaved) {
        // The scan is safe in its file: the program goes back to where a new
        // scan can start, as after a result.
        Tlog::line().markError() << "The post-capture steps for " << outputPath.toStdString()
                                 << " failed; the scan is saved, nothing was written there." << std::endl;
        discardPrincipalScene();
    } else if (!outcome.committed) {
        Tlog::line().markError() << "The post-capture steps for " << outputPath.toStdString()
                                 << " failed; the scan stays open." << std::endl;
    }
    emit postCaptureStepsFinished(outcome.committed, outputPath, outcome.scanSaved);
}

void HvGeneralResources::runPostCaptureSteps(TarnOperator* capturedScene, const QString& outputPath,
                                             const PostCaptureControl& control, PostCaptureOutcome& outcome)
{
    setOperator(capturedScene);
    makeContextCurrent();
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::specialPostCaptureSteps");
    // The scan is the user's before any step may fail: saved as every
    // finished scan is, so a failing step leaves a saved scan behind.
    const TarnSerializationFormat format =
        op->sceneModel().serializationFormat() == SerializeHvLight ? SerializeHvLight : SerializeHv;
    outcome.scanSaved = saveScene(OutputTransformGlobal, format);
    if (!outcome.scanSaved)
        return;
    if (!postCaptureStepsAvailable())
        GS_RAISE_INTERNAL_ERROR("specialPostCaptureSteps: no post-capture optimisation is enabled", kPostCaptureStepsLine);
    const bool optimised =
        postCaptureOptimiser() ? postCaptureOptimiser()(*op, control) : runPostCaptureOptimisation(*op, control);
    if (!optimised)
        return;
    // The format that the output's name ends in, in the control-target
    // coordinate system and the user's unit.
    SceneExportOptionsRaw options;
    options.unitType = UnitOptions().getUnitFromScale(static_cast<float>(control.outputUnitScale));
    if (!saveSceneAs(nullptr, outputPath, OutputTransformControlTargets, postCaptureOutputFormat(outputPath), options))
        return;
    glFinish();
    discardPrincipalScene();
    outcome.committed = true;
}

void HvGeneralResources::setPostCaptureOptimiser(PostCaptureOptimiser optimiser)
{
    postCaptureOptimiser() = std::move(optimiser);
}

static bool& builtInPostCaptureStepsEnabled()
{
    static bool enabled = false;
    return enabled;
}

void HvGeneralResources::enableBuiltInPostCaptureSteps(bool enabled) { builtInPostCaptureStepsEnabled() = enabled; }

bool HvGeneralResources::postCaptureStepsAvailable()
{
    return static_cast<bool>(postCaptureOptimiser()) || builtInPostCaptureStepsEnabled();
}

namespace {

// The key frames' poses before a step that may fail, to put back.
class KeyFramePoses {
public:
    explicit KeyFramePoses(const Scene& scene)
    {
        for (const Quince* q : scene.mQuinces)
            poses_.emplace_back(q->mPose, q->mInversePose);
    }
    void restore(Scene& scene) const
    {
        for (std::size_t i = 0; i < poses_.size() && i < scene.mQuinces.size(); ++i) {
            scene.mQuinces[i]->setPose(poses_[i].first);
            scene.mQuinces[i]->setInversePose(poses_[i].second);
        }
    }

private:
    std::vector<std::pair<TooN::SIM3<double>, TooN::SIM3<double>>> poses_;
};

bool anyAprilTagNamesATarget(const Scene& scene)
{
    for (const Quince* q : scene.mQuinces)
        for (const auto& [id, detection] : q->mAprilTags2D)
            if (detection.targetIndex >= 0)
                return true;
    return false;
}

} // namespace

bool HvGeneralResources::fitPostCaptureControlTargets(TarnOperator& op, bool leftHanded, bool& aprilTags)
{
    Scene& scene = op.sceneModel();
    const KeyFramePoses before(scene);
    // The steps of the 3D page's targets mode: the AprilTags of the key
    // frames, found afresh and with the scanning tags projected in, are
    // associated with the targets by number; where tags name targets, the
    // tags are fitted, otherwise the chess corners outside the tags.
    scene.detectAprilTags(nullptr, true);
    // Each found tag placed on the key frame's depth once, for the fit.
    op.buildAprilTagPoseRecords(true);
    op.associateAprilTagsWithControlTargets();
    op.presetAprilTagAsActiveInAllQuinces();
    aprilTags = anyAprilTagNamesATarget(scene);
    if (!aprilTags) {
        scene.detectChessCorners(true, nullptr);
        scene.clusterChessCorners(2);
    }
    bool accepted = false;
    {
        const std::unique_lock<std::shared_mutex> edit(engine::targetingDataMutex(op));
        accepted = runTargetFit(op, leftHanded, aprilTags);
    }
    if (accepted) {
        Tlog::line() << "Post-capture steps: the control targets fit "
                     << (aprilTags ? "the AprilTags" : "the chess corners") << ", RMS "
                     << op.targetFitMetaData()->RMS << " mm." << std::endl;
        return true;
    }
    before.restore(scene);
    const TargetFitMetaData& figures = *op.targetFitMetaData();
    Tlog::line().markError() << "Post-capture steps: the fit of the control targets to the "
                             << (aprilTags ? "AprilTags" : "chess corners") << " of the scan was refused: "
                             << control_targets::refusalReason(figures) << " (error flags " << figures.errorFlags
                             << "); the poses stay as they were." << std::endl;
    return false;
}

bool HvGeneralResources::runPostCaptureOptimisation(TarnOperator& op, const PostCaptureControl& control)
{
    int mode = 4;
    bool aprilTagTargets = false;
    if (control.controlTargetFilePath != QLatin1String("NoControl")) {
        QFile file(control.controlTargetFilePath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            Tlog::line().markError() << "Post-capture steps: cannot read the control-target file "
                                     << control.controlTargetFilePath.toStdString() << std::endl;
            return false;
        }
        op.loadControlTargetsFile(file.readAll().toStdString(), control.unitScaleToMm, "xyz");
        const bool hasTargets = !op.controlTargets.targets.empty();
        const bool hasDistances = !op.controlTargets.distances.empty();
        // Targets that do not fit end the steps: optimising towards an
        // unset transform would pull the scan apart.
        if (hasTargets && !fitPostCaptureControlTargets(op, control.isLeftHandedControlSystem, aprilTagTargets))
            return false;
        mode = hasTargets ? 0 : hasDistances ? 2 : 4;
    }
    bool processed = false;
    const QMetaObject::Connection result = connect(
        this, &HvGeneralResources::postProcFinished, this, [&](bool success, bool) { processed = success; },
        Qt::DirectConnection);
    postProcessScene(mode, true, aprilTagTargets, false, false, 0, true, false, true);
    disconnect(result);
    return processed;
}
