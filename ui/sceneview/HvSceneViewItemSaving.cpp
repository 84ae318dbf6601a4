// The scene view item's requests to the engine thread: saving and exporting
// the shown scan, exporting its annotations and AprilTag positions, the
// optimisation and the principal-plane analysis, and the developer controls.
// Each request is queued to the engine bridge by slot name with values only;
// its answers come back as the bridge's signals.

#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/SceneBusyGateHold.h"

namespace {

// The reason pairs a startProgress with the stopProgress that ends it, so each start below needs a
// stop with the same code on its success path and on its failure path. Saving and exporting share
// one reason, which lets onSceneSaved end the indication for both.
constexpr BusyProgressReason kSavingReason = 2;
constexpr BusyProgressReason kPostProcessingReason = 3;
constexpr BusyProgressReason kPlaneAnalysisReason = 9;
// A further sighting of a listed tag closer than this (mm) is not listed again.
constexpr float kAprilTagMergeDistanceMm = 50.0f;

// The reporter is a function-local static, built on the first call, so it can be set or tested at
// any point of start-up without depending on the initialisation order of other files. It is one
// for the process, not one for each item.
std::function<void(const QString&, const QString&)>& analyticsReporter()
{
    static std::function<void(const QString&, const QString&)> reporter;
    return reporter;
}

void reportUsage(const QString& event, const QString& value = QString())
{
    // An empty std::function tests false, so events are dropped until a reporter is set. Calling
    // it empty would throw std::bad_function_call.
    if (analyticsReporter())
        analyticsReporter()(event, value);
}

} // namespace

void HvSceneViewItem::setAnalyticsReporter(std::function<void(const QString&, const QString&)> reporter)
{
    // Passing an empty function switches the reporting off again, since reportUsage tests it
    // before each call.
    analyticsReporter() = std::move(reporter);
}

void HvSceneViewItem::recordUsageEvent(const QString& event)
{
    reportUsage(event);
}

// Picks the object whose slots are invoked. An explicitly set target wins; otherwise the item
// attaches to the API on first need and uses its general resources. Attaching changes the item,
// hence the const_cast in this const method. A null result means that there is no bridge, and
// requestFromEngine turns it into a logged false.
QObject* HvSceneViewItem::engineRequestTarget() const
{
    if (engineRequestTarget_ != nullptr)
        return engineRequestTarget_;
    if (api_ == nullptr && !const_cast<HvSceneViewItem*>(this)->attachToApi())
        return nullptr;
    return generalResources();
}

// Looks the slot up by name at run time, so a misspelt name or a Q_ARG type that differs from the
// slot's compiles and shows up only as false here. With a queued connection true means that the
// call was posted, not that the engine carried it out; the outcome arrives later through the
// signals wired in connectEngineAnswers. A caller that started a progress indication has to stop
// it on false, because then no answer will come.
template <typename... Args>
bool HvSceneViewItem::requestFromEngine(const char* method, Qt::ConnectionType type, Args... arguments)
{
    QObject* target = engineRequestTarget();
    if (target == nullptr) {
        Tlog::line().markError() << "HvSceneViewItem: no engine bridge for " << method << "." << std::endl;
        return false;
    }
    if (!QMetaObject::invokeMethod(target, method, type, arguments...)) {
        Tlog::line().markError() << "HvSceneViewItem: the engine bridge refused " << method << "." << std::endl;
        return false;
    }
    return true;
}

// Needs api_ to be set already, as the progress signals are connected to it. The unique flag lets
// this run again for the same objects without doubling a slot call; Qt supports that only for
// member functions, so replacing one of these slots by a lambda would lose the protection.
void HvSceneViewItem::connectEngineAnswers(HvGeneralResources* resources)
{
    // Combining two enumerators gives an integer, hence the cast. The queued part makes the
    // answers run from the event loop of this item's thread, whichever thread emits them.
    const auto queued = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(resources, &HvGeneralResources::savedScene, this, &HvSceneViewItem::onSceneSaved, queued);
    connect(resources, &HvGeneralResources::exportedScene, this, &HvSceneViewItem::onSceneExported, queued);
    // One exportedScene signal drives two slots in the order of connection: onSceneExported
    // settles the count and announces the path, then onSceneSaved, which ignores the path
    // argument, ends the progress indication.
    connect(resources, &HvGeneralResources::exportedScene, this, &HvSceneViewItem::onSceneSaved, queued);
    connect(resources, &HvGeneralResources::errorWritingSceneToFile, this, &HvSceneViewItem::errorWritingSceneToFile,
            queued);
    connect(resources, &HvGeneralResources::annotationsExported, this, &HvSceneViewItem::annotationsExported, queued);
    connect(resources, &HvGeneralResources::postProcFinished, this, &HvSceneViewItem::onPostProcFinished, queued);
    connect(resources, &HvGeneralResources::principalPlaneAnalysisFinished, this,
            &HvSceneViewItem::onPrincipalPlaneAnalysisFinished, queued);
    // Connected after onPrincipalPlaneAnalysisFinished, so the property change is announced once
    // that slot has dealt with the coordinate system.
    connect(resources, &HvGeneralResources::principalPlaneAnalysisFinished, this,
            &HvSceneViewItem::hasPrincipalPlaneAnalysisChanged, queued);
    connect(resources, &HvGeneralResources::dimensioningBoxEditorInitialized, this,
            &HvSceneViewItem::onDimensioningBoxEditorInitialized, queued);
    connect(resources, &HvGeneralResources::dimensioningBoxEditorSelectionSuccessful, this,
            &HvSceneViewItem::onDimensioningBoxEditorSelectionSuccessful, queued);
    connect(resources, &HvGeneralResources::dimensioningBoxEditorSelectionFailed, this,
            &HvSceneViewItem::dimensioningSelectionFailed, queued);
    connect(this, &HvSceneViewItem::startProgress, api_.data(), &HvApiItem::onReceivedStartProgress,
            Qt::UniqueConnection);
    connect(this, &HvSceneViewItem::stopProgress, api_.data(), &HvApiItem::onReceivedStopProgress,
            Qt::UniqueConnection);
}

// --- saving and exporting

void HvSceneViewItem::saveScene()
{
    saveScene(coordSystemCode_);
}

void HvSceneViewItem::saveScene(int outputTransformCode)
{
    // The body is a lambda, so a return inside it leaves the guarded body and not the method
    // directly.
    guardSlot("HvSceneViewItem::saveScene", [&] {
        Tlog::line() << "Save scene (" << source_.toStdString() << ")." << std::endl;
        // OutputTransformAsLoaded is a placeholder for the system the view has active now. It is
        // resolved here, so the engine receives a concrete code and a later switch in the view
        // does not affect a request already queued.
        const int code = outputTransformCode == OutputTransformAsLoaded ? coordSystemCode_ : outputTransformCode;
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::saveScene: no scene to save." << std::endl;
            return;
        }
        // The format is worked out from the model while the locked pointer keeps the engine alive;
        // only the resulting value is sent along.
        const TarnSerializationFormat format = automaticSaveFormat(engine->sceneModel());
        reportUsage("Save_Scene", "HV");
        emit startProgress(tr("Saving scene..."), false, kSavingReason);
        // When the request is posted, the indication stays up until savedScene reaches
        // onSceneSaved. When it is not, nothing would answer, so it is ended at once.
        if (!requestFromEngine("saveScene", Qt::QueuedConnection,
                               Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(code)),
                               Q_ARG(TarnSerializationFormat, format)))
            emit stopProgress(kSavingReason);
    });
}

void HvSceneViewItem::saveSceneAs(QString path, QString extension, int outputTransformCode)
{
    saveSceneAs(path, extension, outputTransformCode, SceneExportOptionsRaw());
}

void HvSceneViewItem::saveSceneAs(QString path, QString extension, int outputTransformCode,
                                  SceneExportOptionsRaw exportOptions)
{
    guardSlot("HvSceneViewItem::saveSceneAs", [&] {
        Tlog::line() << "Save scene as (" << path.toStdString() << ", " << extension.toStdString() << ", "
                     << outputTransformCode << ")." << std::endl;
        const int code = outputTransformCode == OutputTransformAsLoaded ? coordSystemCode_ : outputTransformCode;
        reportUsage("Save_Scene_As", "HV");
        emit startProgress(tr("Saving scene..."), false, kSavingReason);
        // Uses the same bridge slot as exportSceneAs but leaves pendingExports_ alone, so on its
        // own this request does not make takeExportFailure claim a later error.
        if (!requestFromEngine("saveSceneAs", Qt::QueuedConnection, Q_ARG(QString, path),
                               Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(code)),
                               Q_ARG(QString, extension), Q_ARG(SceneExportOptionsRaw, exportOptions)))
            emit stopProgress(kSavingReason);
    });
}

void HvSceneViewItem::exportSceneAs(QString path, QString extension, SceneExportOptionsRaw exportOptions)
{
    guardSlot("HvSceneViewItem::exportSceneAs", [&] {
        if (scene_.expired()) {
            Tlog::line().markError() << "HvSceneViewItem::exportSceneAs: no scene to export." << std::endl;
            return;
        }
        const int requested = exportOptions.outputTransformCode;
        Tlog::line() << "Export scene as (" << path.toStdString() << ", " << extension.toStdString() << ", "
                     << requested << ")." << std::endl;
        reportUsage("Export_Scene_As", extension);
        // The resolved code travels as its own argument; exportOptions is passed on with the
        // requested code unchanged.
        const int code = requested == OutputTransformAsLoaded ? coordSystemCode_ : requested;
        emit startProgress(tr("Exporting scene..."), false, kSavingReason);
        // The count goes up only for a request that was posted. Raising it after posting is early
        // enough, because the answer is delivered through a queued connection and cannot run
        // before control returns to the event loop.
        if (requestFromEngine("saveSceneAs", Qt::QueuedConnection, Q_ARG(QString, path),
                              Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(code)),
                              Q_ARG(QString, extension), Q_ARG(SceneExportOptionsRaw, exportOptions)))
            ++pendingExports_;
        else
            emit stopProgress(kSavingReason);
    });
}

void HvSceneViewItem::exportSceneAs(QString path, QString extension)
{
    SceneExportOptionsRaw options;
    // As loaded makes the overload with options fall back to the view's active coordinate system.
    options.outputTransformCode = OutputTransformAsLoaded;
    exportSceneAs(path, extension, options);
}

void HvSceneViewItem::exportAnnotations(QString path, int filter, double unitScale, QString unitName)
{
    guardSlot("HvSceneViewItem::exportAnnotations", [&] {
        if (scene_.expired()) {
            Tlog::line().markError() << "HvSceneViewItem::exportAnnotations: no scene." << std::endl;
            return;
        }
        Tlog::line() << "Export annotations (" << path.toStdString() << ")." << std::endl;
        reportUsage("Export_Annotations");
        // No progress indication was started, so a refused request has nothing to undo and the
        // result is ignored; requestFromEngine has already logged it. A finished export is
        // reported through annotationsExported.
        requestFromEngine("exportAnnotations", Qt::QueuedConnection, Q_ARG(QString, path),
                          Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(coordSystemCode_)),
                          Q_ARG(int, filter), Q_ARG(double, unitScale), Q_ARG(QString, unitName));
    });
}

void HvSceneViewItem::exportAprilTagPositions(QString pathInclExtension, SceneExportOptionsRaw exportOptions)
{
    // Unlike the other exports this one runs to its end inside the call, without the bridge, a
    // progress indication or an answering signal.
    guardSlot("HvSceneViewItem::exportAprilTagPositions", [&] {
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::exportAprilTagPositions: no scene." << std::endl;
            return;
        }
        const int requested = exportOptions.outputTransformCode;
        Tlog::verboseLine() << "Export April Tag positions as (" << pathInclExtension.toStdString() << ", "
                            << requested << ")." << std::endl;
        const int code = requested == OutputTransformAsLoaded ? coordSystemCode_ : requested;
        reportUsage("Export_AT_Positions");
        // The writer reads the key frames here, on the GUI thread: wait until
        // no crop or filter is changing them.
        const SceneBusyGateHold hold(engine->busyState(), SceneBusyGateHold::Wait);
        // The gate is held until the lambda ends and so covers the whole write. It was declared
        // after the locked engine pointer and is therefore released before that pointer lets go of
        // the engine. With the 50 mm distance, a second sighting of a tag 30 mm from its listed
        // position is left out, while one 80 mm away is listed.
        writeAprilTagPositions(*engine, code, exportOptions.unitType.scale, exportOptions.aprilTagSimpleFormat,
                               pathInclExtension.toStdString(), kAprilTagMergeDistanceMm);
    });
}

void HvSceneViewItem::onSceneSaved()
{
    emit stopProgress(kSavingReason);
}

void HvSceneViewItem::onSceneExported(QString path)
{
    // The clamp matters for an answer that no counted export is waiting for: the count stays at 0
    // instead of becoming -1, which takeExportFailure would take for a pending export.
    pendingExports_ = std::max(0, pendingExports_ - 1);
    Tlog::line() << "Exported to " << path.toStdString() << "." << std::endl;
    emit sceneExported(path);
}

// Decides whether an error message belongs to an export. True means it was consumed here; false
// leaves it to the caller. The match is by count alone: with one export pending, the first message
// is taken and brings the count to 0, and the next one is returned as not taken.
bool HvSceneViewItem::takeExportFailure(const QString& message)
{
    if (pendingExports_ == 0)
        return false;
    --pendingExports_;
    emit stopProgress(kSavingReason);
    // QString::replace edits in place, so the line breaks are flattened on a copy for the log, and
    // exportFailed still carries the original text.
    Tlog::line().markError() << "The export failed: " << QString(message).replace('\n', ' ').toStdString() << std::endl;
    emit exportFailed(message);
    return true;
}

// --- optimisation and principal planes

void HvSceneViewItem::postProcess(bool useAprilTagsLoopClosure, bool useBrunsonScaleBars, int targetingMode,
                                  bool usePlaneConstraints, bool saveSceneOverwriteWhenDone, bool useColorLeveling)
{
    guardSlot("HvSceneViewItem::postProcess", [&] {
        Tlog::line() << "Post processing scene." << std::endl;
        emit startProgress(tr("Optimizing scene..."), false, kPostProcessingReason);
        // The slot's argument order differs from this method's: targetingMode comes first, and the
        // item's own targetingAprilTagMode_ sits between the flags passed in. Most of the
        // arguments are bool, so two swapped ones would still match by type and go unnoticed.
        if (!requestFromEngine("postProcessScene", Qt::QueuedConnection, Q_ARG(int, targetingMode),
                               Q_ARG(bool, useAprilTagsLoopClosure), Q_ARG(bool, targetingAprilTagMode_),
                               Q_ARG(bool, useBrunsonScaleBars), Q_ARG(bool, saveSceneOverwriteWhenDone),
                               Q_ARG(int, coordSystemCode_), Q_ARG(bool, usePlaneConstraints), Q_ARG(bool, false),
                               Q_ARG(bool, useColorLeveling)))
            emit stopProgress(kPostProcessingReason);
    });
}

// Runs the same steps whether or not the optimisation succeeded; success is only logged.
void HvSceneViewItem::onPostProcFinished(bool success, bool selectTargetCoords)
{
    guardSlot("HvSceneViewItem::onPostProcFinished", [&] {
        Tlog::line() << "Post processing finished (" << (success ? 1 : 0) << ")." << std::endl;
        // The indication ends with the first frame drawn from the result.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(this, &HvSceneViewItem::renderingFinished, this, [this, once] {
            // The lambda has to know its own connection, which exists only once connect has
            // returned, hence the shared holder filled afterwards. Without the disconnect every
            // later frame would emit stopProgress again and could end the indication of a newer
            // optimisation.
            disconnect(*once);
            emit stopProgress(kPostProcessingReason);
        });
        // The comparison avoids announcing a change when the control targets are already active.
        if (selectTargetCoords && coordSystemCode_ != OutputTransformControlTargets) {
            setCoordSystemCode(OutputTransformControlTargets);
            emit activeCoordSystemChanged();
        }
        // Comes after the connection to renderingFinished, so the frame requested here cannot
        // finish unnoticed and leave the indication up.
        makeDirty();
        emit hasPrincipalPlaneAnalysisChanged();
        emit processedChanged();
        emit stairCaseStatusStringChanged();
    });
}

void HvSceneViewItem::doPrincipalPlaneAnalysis()
{
    emit startProgress(tr("Analyzing scene..."), false, kPlaneAnalysisReason);
    // An automatic connection calls the slot directly if the target lives in this thread and
    // queues it otherwise. The progress is started beforehand so that the order holds in both
    // cases, and the answer is queued either way.
    if (!requestFromEngine("analyzePrincipalPlanes", Qt::AutoConnection))
        emit stopProgress(kPlaneAnalysisReason);
}

void HvSceneViewItem::onPrincipalPlaneAnalysisFinished(bool success)
{
    // Ended before any of the early returns, so a failed analysis also takes its indication down.
    emit stopProgress(kPlaneAnalysisReason);
    const int code = coordSystemCode_;
    // A system taken from control targets or set by the user is kept in preference to the detected
    // one. If the detected one is already active there is nothing to switch, and the scan is not
    // marked as changed.
    if (!success || code == OutputTransformControlTargets || code == OutputTransformUser ||
        code == OutputTransformAutoDetected)
        return;
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return;
    setCoordSystemCode(OutputTransformAutoDetected);
    emit activeCoordSystemChanged();
    markSceneChanged(*engine);
}

// --- developer controls

void HvSceneViewItem::onDebugDGOStep()
{
    guardSlot("HvSceneViewItem::onDebugDGOStep", [&] {
        Tlog::verboseLine() << "Debug DGO Step." << std::endl;
        requestFromEngine("debugDGOStep", Qt::QueuedConnection);
    });
}

void HvSceneViewItem::onNextSelectedQuince()
{
    guardSlot("HvSceneViewItem::onNextSelectedQuince", [&] {
        if (scene_.expired()) {
            Tlog::verboseLine().markError() << "onNextSelectedQuince(): No Scene!" << std::endl;
            return;
        }
        const int count = getNumberOfQuinces();
        // No key frames (the scan changed under the selection): nothing selected.
        const int next = selectedQuinceIndex_ + 1;
        // Steps through the key frames with one "nothing selected" position after the last: with 3
        // key frames the index goes -1, 0, 1, 2, -1. The modulo handles an index left beyond a
        // list that has shrunk: index 7 with 5 key frames gives 8 % 5 = 3. getNumberOfQuinces also
        // answers 0 while the engine is busy, which clears the selection.
        selectedQuinceIndex_ = (count <= 0 || next == count) ? -1 : next % count;
        Tlog::verboseLine() << "onNextSelectedQuince() " << selectedQuinceIndex_ << " of " << count - 1 << std::endl;
        makeDirty();
    });
}

void HvSceneViewItem::onToggleDrawDebugGraphics3D()
{
    guardSlot("HvSceneViewItem::onToggleDrawDebugGraphics3D", [&] {
        Tlog::verboseLine() << "onToggleDrawDebugGraphics3D()" << std::endl;
        drawDebugGraphics3D_ = !drawDebugGraphics3D_;
        makeDirty();
    });
}

void HvSceneViewItem::setDebugSceneRenderFrameTimeInMs(float ms)
{
    // An unchanged time emits nothing, so bindings are not re-evaluated for each equal
    // measurement.
    if (ms == debugFrameTimeMs_)
        return;
    debugFrameTimeMs_ = ms;
    emit debugSceneRenderFrameTimeInMsChanged();
}
