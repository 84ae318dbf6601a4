// Batch post-processing of saved scans, the progress mapping it uses, the
// annotation export, and the slots whose engine side (scene optimisation) comes later.

#include "ui/bridge/HvGeneralResources.h"

#include <QDir>
#include <QFileInfo>

#include <GL/glew.h>

#include <boost/exception/diagnostic_information.hpp>

#include <fstream>
#include <locale>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/io/ScanFileMetaData.h"
#include "scene/io/SceneExport.h"
#include "scene/io/SensorFrameExport.h"
#include "scene/io/SlimHvFileInterface.h"
#include "scene/options/UnitOptions.h"
#include "core/ProgressHandler.h"
#include "platform/SystemErrors.h"
#include "core/globals/GSGlobals.h"
#include "shell/ExceptionReporting.h"
#include "shell/QtProgressCallback.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "ui/bridge/AnnotationExport.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {



// Whether the file is a readable scan that has not been optimised yet.
bool needsPostProcessing(const QString& path)
{
    try {
        std::ifstream in(path.toLocal8Bit().toStdString(), std::ios::binary);
        in.imbue(std::locale::classic());
        if (!in.is_open())
            return false;
        // Only the format and the metadata are read here, so a long file list is sorted out
        // without loading whole scans. Either mark of earlier processing, isProcessed or a
        // non-zero processedMarker, is enough to leave the file out.
        const TarnSerializationFormat format = slim_interface::SlimHvFileInterface::detectFormat(in);
        ScanFileMetaData meta;
        slim_interface::SlimHvFileInterface::readMetaData(meta, format, in, false, false, false, false);
        return !(meta.isProcessed || meta.processedMarker != 0);
    } catch (...) {
        // A file that cannot be parsed counts as nothing to do. It is dropped from the selection
        // before the loop, so it gets no batchPostProcFinishedFile and does not turn the batch's
        // overall result to false.
        return false;
    }
}

} // namespace

// Maps a step's own 0..1 progress linearly into the current range: with a range of 0.05 to 0.2875,
// a value of 0.5 goes out as 0.16875. Reason 3, which the optimisation phases report, becomes the
// 4 that the batch started its indication with; other reasons pass through unchanged.
void HvGeneralResources::onConvertInternalToExternalProgress(float subProg, BusyProgressReason reason)
{
    emit externalProgress(progressRangeStart_ + (progressRangeEnd_ - progressRangeStart_) * subProg,
                          reason == 3 ? 4 : reason);
}

void HvGeneralResources::batchPostProcess(QStringList filePathList, bool useTrackedAprilTagsWherePossible,
                                          bool useColorLeveling, bool usingLogPilesExport, double selectedUnitScale)
{
    // Reason 4 identifies the batch's indication from here to the stopProgress(4) at the end; the
    // two must stay paired.
    emit startProgress(tr("Batch Optimization"), false, 4);
    emit updateProgress(0.0f, 4);
    makeContextCurrent();

    QStringList selected;
    for (const QString& path : filePathList)
        if (needsPostProcessing(path))
            selected.push_back(path);

    emit updateProgress(0.05f, 4);
    // Each file gets two equal shares of the remaining 0.95, one for loading and one for
    // processing, hence the half. Two files give a step of 0.2375: the ranges start at 0.05,
    // 0.2875, 0.525 and 0.7625, and the last one ends at 1.0. An empty selection must not divide
    // by zero.
    const float step = selected.isEmpty() ? 0.0f : 0.95f / float(selected.size()) * 0.5f;
    progressRangeStart_ = 0.05f;
    progressRangeEnd_ = 0.05f + step;
    auto advance = [&] {
        progressRangeStart_ += step;
        progressRangeEnd_ += step;
    };

    // All inner progress lands in the current file's share of the bar.
    disconnect(defaultRelay_);
    // The connection is direct so that each value is mapped inside the emit, while the range still
    // belongs to the step that reported it. A queued call could arrive after advance() has moved
    // the range on.
    const QMetaObject::Connection mapping =
        connect(this, &HvGeneralResources::updateProgress, this,
                &HvGeneralResources::onConvertInternalToExternalProgress, Qt::DirectConnection);

    // Stays true when no file was selected, so a batch with nothing to do reports success.
    bool allProcessed = true;
    for (const QString& path : selected) {
        bool processed = false;
        try {
            // loadScene returns nothing and keeps the previous scan open when the new file cannot
            // be read. The lookup by path below is therefore what tells a failed load; asking
            // merely whether some scene is open would process the previous file again.
            loadScene(path, false);
            // Moves from the file's loading share to its processing share; the advance() at the
            // end of the loop body moves on to the next file.
            advance();
            if (getOperatorForScene(path).expired()) {
                Tlog::line().markError() << "Batch optimisation: " << path.toStdString() << " could not be loaded."
                                         << std::endl;
            } else {
                processed = postProcessBatchFile(path, useTrackedAprilTagsWherePossible, useColorLeveling,
                                                 usingLogPilesExport, selectedUnitScale);
            }
        } catch (...) {
            // An exception costs only this file: it is logged, processed stays false and the loop
            // goes on.
            Tlog::line().markError() << "Batch optimisation of " << path.toStdString() << " failed: "
                                     << boost::current_exception_diagnostic_information() << std::endl;
        }
        // One failed file makes the overall result false for good, while the signal below still
        // carries each selected file's own result.
        allProcessed = allProcessed && processed;
        emit batchPostProcFinishedFile(processed, path);
        advance();
    }

    // The mapping is removed before the default relay returns, so later progress is no longer
    // squeezed into the last file's share.
    disconnect(mapping);
    connectDefaultProgressRelay();
    // The indication ends whatever the last scan left behind.
    guardSlot("HvGeneralResources::batchPostProcess (finishing)", [&] {
        // Runs under its own guard so that a failure while letting the scene go does not hold back
        // the two closing signals.
        discardPrincipalScene();
        glFinish();
    });
    emit batchPostProcFinished(allProcessed);
    emit stopProgress(4);
}

// Works on the scene that is currently open, so the caller must have loaded path first; path
// itself only names the export folder. The result covers the optimisation with its save and, when
// asked for, the PLY export. A failed export thus returns false although the optimised scan has
// already been written.
bool HvGeneralResources::postProcessBatchFile(const QString& path, bool useTrackedAprilTags, bool useColorLeveling,
                                              bool usingLogPilesExport, double selectedUnitScale)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::batchPostProcess");
    Scene& scene = op->sceneModel();
    bool finished = false;
    // postProcessScene returns nothing, so its outcome is caught from the signal it emits before
    // returning. The lambda writes to a local variable by reference, which is why the connection
    // must be direct and must be cut on every way out, the exception path included.
    const QMetaObject::Connection result = connect(
        this, &HvGeneralResources::postProcFinished, this, [&](bool success, bool) { finished = success; },
        Qt::DirectConnection);
    try {
        // Mode 4 without AprilTag targets works without control targets; scanning tags serve loop
        // closure only if the scan has them. The result is saved over the scan in its stored
        // coordinate system, and running in the foreground sends progress through updateProgress,
        // which the batch maps.
        postProcessScene(4, useTrackedAprilTags && op->haveAprilTagsFromScanning(), false, true, true,
                         scene.mSavedCoordinateCode, true, false, useColorLeveling);
    } catch (...) {
        disconnect(result);
        throw;
    }
    disconnect(result);
    if (!finished || !usingLogPilesExport)
        return finished;

    const QFileInfo info(path);
    // baseName() ends at the first dot: /scans/room.v2.hv gives the folder /scans/room and, below,
    // the file /scans/room/room.ply.
    const QString folder = QDir(info.absolutePath()).filePath(info.baseName());
    QDir().mkpath(folder);
    exportSensorFrames(exportFramesOfScene(scene), {}, folder.toStdString(), true, true, true,
                       scene.getCoordinateTransform(0), selectedUnitScale);
    const QString plyBase = folder + "/" + info.baseName();
    Tlog::line() << "Saving as PLY: " << plyBase.toStdString() << ".ply" << std::endl;
    SceneExportOptionsRaw options;
    options.unitType = UnitOptions().getUnitFromScale(static_cast<float>(selectedUnitScale));
    options.separator = ",";
    options.ptsFormat = "XYZIRGB";
    // Replaced before writing: writeSceneFiles sets this field from the code handed to
    // saveSceneAs, here OutputTransformGlobal.
    options.outputTransformCode = 0;
    options.percentage = 100;
    options.includeNormals = true;
    options.trimNoColorPoints = true;
    // PLY is an export format, so saveSceneAs puts the scan's own name and modified state back
    // afterwards. The null handler means that this step reports no progress.
    return saveSceneAs(nullptr, plyBase, OutputTransformGlobal, ".ply", options);
}

void HvGeneralResources::postProcessScene(int targetingMode, bool useAprilTagsLoopClosure, bool useAprilTagTargets,
                                          bool useBrunsonScaleBars, bool saveSceneOverwriteWhenDone,
                                          int activeCoordSystemCode, bool tryUsePlaneConstraints,
                                          bool runInBackground, bool useColorLeveling)
{
    // Modes above 4 (negative ones too, compared unsigned) run as "None".
    const int mode = static_cast<unsigned>(targetingMode) > 4u ? 4 : targetingMode;
    // True for modes 0 and 1. Listeners of postProcFinished receive it, and runPostProcessScene
    // derives the same value to choose the coordinate system of the save.
    const bool hardOrSoft = mode <= 1;
    // The caller's progress indication ends with postProcFinished on every
    // path: a failure or a cancel reports false, also when an exception
    // stopped the work (the slot guard logs it).
    const bool success = guardSlot("postProcessScene", [&] {
        return runPostProcessScene(mode, useAprilTagsLoopClosure, useAprilTagTargets, useBrunsonScaleBars,
                                   saveSceneOverwriteWhenDone, activeCoordSystemCode, tryUsePlaneConstraints,
                                   runInBackground, useColorLeveling);
    });
    emit postProcFinished(success, hardOrSoft);
    if (success)
        emit sceneContentHasChanged();
}

// Runs up to three phases: optimisation, principal-plane analysis and saving. A cancel or a failed
// optimisation ends the run with false before the later phases, so the file is left as it was; a
// failed plane analysis does not stop the save.
bool HvGeneralResources::runPostProcessScene(int mode, bool loopClosure, bool aprilTagTargets, bool scaleBars,
                                             bool saveWhenDone, int activeCoordSystemCode, bool tryPlanes,
                                             bool runInBackground, bool colourLeveling)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::postProcessScene");
    makeContextCurrent();
    const bool hardOrSoft = mode <= 1;
    // The phases' shares of the bar. With a save they are 0 to 0.7, 0.7 to 0.8 and 0.8 to 1;
    // without one the optimisation gets 0 to 0.85 and the planes the rest.
    const float firstBound = saveWhenDone ? 0.7f : 0.85f;
    const float secondBound = saveWhenDone ? 0.8f : 1.0f;
    // Each phase has its own callback object, so each must be connected anew. Background runs
    // report to the background indicator instead of the main progress.
    const auto connectPhase = [&](qtutils::QtProgressCallback& callback) {
        if (runInBackground)
            connect(&callback, &qtutils::QtProgressCallback::progress, this,
                    &HvGeneralResources::updateBackgroundProgressVis, Qt::DirectConnection);
        else
            connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
                    Qt::DirectConnection);
    };
    Scene& scene = op->sceneModel();
    bool processed = false;
    {
        // The surrounding block ends this callback and the busy hold before the later phases;
        // saveSceneWorker takes a hold of its own.
        qtutils::QtProgressCallback optimising(nullptr, 0.0f, firstBound, 3);
        connectPhase(optimising);
        ProgressHandler progress(&optimising);
        // Held quietly: the caller shows its own progress. Released on every path.
        const SceneBusyHold busy(op->busyState(), true);
        // Plane constraints are used only if at least one key frame holds planes; otherwise the
        // optimiser gets 0 instead of 2, and planes alone no longer trigger the pre-stage.
        const bool planes = tryPlanes && std::any_of(scene.mQuinces.begin(), scene.mQuinces.end(),
                                                     [](const Quince* q) { return !q->mPlanes.empty(); });
        collectTargetObservations(*op, mode, loopClosure, aprilTagTargets);
        // A cancel that came before the work starts leaves the poses alone.
        if ((loopClosure || hardOrSoft || planes) && !cancelFlag_.isSet())
            op->runPoseGraphPreStage(hardOrSoft, loopClosure, planes);
        processed = op->postProcessScene(mode, loopClosure, aprilTagTargets, scaleBars, colourLeveling,
                                         planes ? 2 : 0, scene.mBaseProcessed != 0, hardOrSoft, &progress,
                                         &cancelFlag_);
        glFinish();
        // Set before the cancel and failure checks, because the poses may have moved by then: an
        // aborted run also leaves the scan marked as modified.
        op->setSceneModified(true);
        if (cancelFlag_.isSet()) {
            Tlog::line() << "HvGeneralResources::postProcessScene() EMERGENCY EXIT" << std::endl;
            return false;
        }
        GSGlobals::instance().releaseThreadBufferAllocators();
    }
    if (!processed) {
        Tlog::line().markError() << "HvGeneralResources::postProcessScene(): the scene could not be processed"
                                 << std::endl;
        return false;
    }
    // Planes the scan already has are kept: the analysis is skipped, and
    // principalPlaneAnalysisFinished is not emitted in that case.
    if (!scene.mPrincipalPlanes.hasPlanes()) {
        qtutils::QtProgressCallback planesPhase(nullptr, firstBound, secondBound, 3);
        connectPhase(planesPhase);
        // The scan is processed by now: a failing plane analysis is logged
        // and reported as finding none, it does not undo the processing.
        guardSlot("postProcessScene (principal planes)", [&] { op->analyzePrincipalPlanes(); });
        emit principalPlaneAnalysisFinished(scene.mPrincipalPlanes.hasPlanes());
        GSGlobals::instance().releaseThreadBufferAllocators();
    }
    if (!saveWhenDone)
        return true;
    // The 0.8 repeats secondBound for the saving case; change both together, or the bar jumps
    // between the phases.
    qtutils::QtProgressCallback saving(nullptr, 0.8f, 1.0f, 2);
    connectPhase(saving);
    ProgressHandler progress(&saving);
    // With modes 0 and 1 the scan is saved in the control targets' system, whatever code the
    // caller passed; the other modes use the caller's code.
    const OutputTransformCode code =
        hardOrSoft ? OutputTransformControlTargets : static_cast<OutputTransformCode>(activeCoordSystemCode);
    // A light scan stays light; a scan of any other format is written as SerializeHv.
    const TarnSerializationFormat format =
        scene.serializationFormat() == SerializeHvLight ? SerializeHvLight : SerializeHv;
    // This overload reports failures as false and emits no stopProgress, so ending the indication
    // stays with the caller.
    return saveScene(&progress, code, format, SceneExportOptionsRaw());
}

// Chooses the observations by mode and flags. AprilTag targets take precedence over chess corners,
// and mode 4 without them collects neither. A batch run with loop closure, for example, processes
// the scanning tags and collects no target observations.
void HvGeneralResources::collectTargetObservations(TarnOperator& op, int mode, bool loopClosure,
                                                   bool aprilTagTargets)
{
    Scene& scene = op.sceneModel();
    // Comes first because the association below works on the scanning tags processed here.
    if (loopClosure || aprilTagTargets)
        op.processScanningAprilTags();
    if (aprilTagTargets) {
        op.associateScanningAprilTagsWithControlTargets();
        scene.collectAprilTagObservations(true, true, op.cameraHelperCache,
                                          *GSGlobals::instance().defaultBufferAllocator());
    } else if (mode != 4) {
        scene.collectChessCornerObservations();
    }
}

void HvGeneralResources::debugDGOStep()
{
    // Checked ahead of requireScene, which would raise an error: a debug step without a scene is
    // merely logged.
    if (!hasScene()) {
        Tlog::line() << "HvGeneralResources::debugDGOStep(): No Scene!" << std::endl;
        return;
    }
    guardSlot("debugDGOStep", [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::debugDGOStep");
        makeContextCurrent();
        const SceneBusyHold busy(op->busyState(), false);
        op->runDebugOptimisationStep();
        emit sceneNeedsSoftRedraw();
    });
}

bool HvGeneralResources::exportAnnotations(QString path, OutputTransformCode outTransformCode, int filter,
                                           double unitScale, QString unitName)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::exportAnnotations");
    emit startProgress(tr("Exporting Annotations..."), true, 11);
    // Ends the indication on every exit, the refusals and the rethrown photo error included. It is
    // declared before the busy hold and so destroyed after it: the scene is free again when
    // stopProgress goes out.
    struct StopProgress {
        HvGeneralResources* resources;
        ~StopProgress() { emit resources->stopProgress(11); }
    } stopProgress{this};
    SceneBusyHold busy(op->busyState(), true);
    // Every outcome reaches the page that asked, with the reason in the user's words.
    const auto refuse = [&](const std::string& logged, const QString& reason) {
        // Returns false so that a refusal can log, tell the page and leave the slot in a single
        // return statement.
        Tlog::verboseLine().markError() << "HvGeneralResources::exportAnnotations: " << logged << std::endl;
        emit annotationsExported(false, path, reason);
        return false;
    };
    // The file's format is known before anything is read or created.
    const QString lower = path.toLower();
    if (!lower.endsWith("json") && !lower.endsWith("csv"))
        return refuse("Can't use path " + path.toStdString(), tr("Annotations are exported to JSON or CSV files only."));
    Scene& scene = op->sceneModel();
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
    {
        // Only the shared pointers are copied under the read lock. They keep the annotations
        // alive, and the slow part, records and photo files, runs without holding up writers.
        GuardedValue<SceneAnnotationSet>::ReadAccess access(scene.mShared.annotations);
        annotations = access->annotations;
    }
    // Records of several kinds have no common columns; refused before any
    // photo file is written.
    const bool csvNeedsOneKind = filter == annotation_export::kFilterNone;
    // Without a filter a CSV is still possible if all annotations are of one kind; JSON takes any
    // mixture.
    if (lower.endsWith("csv") && csvNeedsOneKind && annotation_export::hasSeveralKinds(annotations))
        return refuse("CSV could not be generated: More than one type and no filter set!",
                      tr("A CSV file holds one kind of annotation: choose a kind in the list's filter, or export "
                         "to JSON."));
    const TooN::SE3<double> toExport = scene.getCoordinateTransform(outTransformCode);
    const int kind = annotation_export::kindForFilter(filter);
    annotation_export::PhotoFolder photos(path);
    annotation_export::Record records;
    try {
        for (const auto& annotation : annotations)
            if (annotation != nullptr && (kind == annotation_export::kAllKinds || annotation->kind() == kind))
                records.push_back(annotation_export::annotationRecord(*annotation, toExport, unitScale,
                                                                      unitName.toStdString(), photos));
    } catch (const GSUserException& error) {
        // A photo's folder or file: told to the page, then handled as before.
        emit annotationsExported(false, path, QString::fromStdString(error.what()));
        throw;
    }
    // Stays 0 if the failure has no system reason; the page then gets the general text instead of
    // a system message.
    int systemError = 0;
    if (annotation_export::writeExportFile(path, records, csvNeedsOneKind, &systemError) !=
        annotation_export::WriteOutcome::Written)
        return refuse("Couldn't create file at path " + path.toStdString(),
                      systemError != 0 ? QString::fromStdString(platform::errorMessage(systemError))
                                       : tr("The file could not be written."));
    Tlog::verboseLine() << "Successfully exported annotations to file: " << path.toStdString() << std::endl;
    emit annotationsExported(true, path, QString());
    return true;
}
