/*
 * Drives a step-by-step workflow that loads a design, gathers matching primitive picks from a scan
 * view and a design view, computes the transform between the two and stores it as a pose in the
 * scene's design data. Control runs through next(): goToStep() checks the views, lets
 * prepareStep() do the work of the new step, publishes the step and moves straight on when
 * autoAdvance_ is set. Slow work goes to one worker thread at a time, guarded by busy_, and comes
 * back through runOnGuiThread() or a queued next(). Both views must share one engine, because
 * mesh, pose and pick meshes live in that engine's designData and are reached through
 * withDesignData().
 */
#include "ui/design/workflow/DesignCompareHandler.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QThread>

#include <boost/interprocess/streams/bufferstream.hpp>

#include "core/GSException.h"
#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "platform/RegularFile.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/design/DesignSampleCloud.h"
#include "scene/design/ObjDesignReader.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/AssembleApiHandler.h"
#include "ui/design/workflow/DesignDistanceMaps.h"
#include "ui/sceneview/HvSceneDrawer.h"
#include "ui/sceneview/ViewFraming.h"

namespace {

using Handler = DesignCompareHandler;

// The user interface sets the service address from its settings before any
// workflow starts; this default only names the service's usual host.
const QString kDefaultServiceUrl = QStringLiteral("https://assemble.orbex.example");

// The hooks here are function-local statics: each is built on first use and shared by all handlers
// of the process, so they can be installed before a handler exists. This one starts with the
// property-based default.
DesignCompareHandler::ViewAccess& viewAccess()
{
    static DesignCompareHandler::ViewAccess access = DesignCompareHandler::defaultViewAccess();
    return access;
}
// Starts empty. detectPlane() and detectCylinder() test the function they need before calling it,
// and without one a pick is handled like a failed fit.
DesignCompareHandler::PickFitter& pickFitter()
{
    static DesignCompareHandler::PickFitter fitter;
    return fitter;
}
// Callers check twice: that a provider is installed, and that the pointer it returns is not null.
std::function<HvGeneralResources*()>& resourcesProvider()
{
    static std::function<HvGeneralResources*()> provider;
    return provider;
}
// An installed exporter replaces the export through the general resources altogether, see
// exportForPublishing().
DesignCompareHandler::SceneExporter& sceneExporter()
{
    static DesignCompareHandler::SceneExporter exporter;
    return exporter;
}

// Raised where a precondition of the workflow does not hold. __FILE__ names this file whoever
// calls, so the function name passed in is what tells the places apart.
[[noreturn]] void raiseInternal(const char* function)
{
    throw GSInternalException(std::string(function) + " (" + __FILE__ + ")");
}

// Invokes a view's method by name; a view type without it is logged once per
// call rather than failing the step, since the drawing is the view's concern.
template <typename... Args>
void callView(QObject* view, const char* method, Qt::ConnectionType type, Args... args)
{
    // A missing view is normal: the constructor calls resetWorkflow(), which sets the blend of
    // both views before either has been set.
    if (view == nullptr)
        return;
    // With Qt::DirectConnection the view's method has run, on the calling thread, when this
    // returns. With Qt::AutoConnection it is queued if the view lives on another thread, so it may
    // run later.
    if (!QMetaObject::invokeMethod(view, method, type, args...))
        Tlog::verboseLine() << "DCH: the view has no " << method << "." << std::endl;
}

// How strongly the design shows in a view. During inspection and picking the scan view gets 0 and
// the design view 1; while the user turns the design, the scan view gets 0.5 so that both can be
// compared.
void setBlend(QObject* view, float factor)
{
    callView(view, "setDesignBlendFactor", Qt::DirectConnection, Q_ARG(float, factor));
}
// Left to Qt::AutoConnection because refineAlignmentOfScanToDesign() calls it from the worker
// thread, where the call has to be queued to the view.
void rerender(QObject* view) { callView(view, "makeDirtyForceRerender", Qt::AutoConnection); }
void emitDesignCsyChanged(QObject* view) { callView(view, "designCSYChanged", Qt::AutoConnection); }

// Clears busy however the operation ends.
struct BusyFlagGuard {
    // Called from the destructor, so early returns and exceptions in the operation clear the flag
    // as well.
    std::function<void()> clear;
    ~BusyFlagGuard() { clear(); }
};

// A plain cast: the two enums must keep the same numbers. Good is 1 in designalign::PickStatus, so
// DC_PICKSTATUS_GOOD has to be 1 too, or userCanGoNext() would judge the picks wrongly.
Handler::DCPickStatus toStatus(designalign::PickStatus status) { return static_cast<Handler::DCPickStatus>(status); }

// A local design file, read outside any scope of the design data so that
// the views go on drawing meanwhile: OBJ, or the stream the service would
// send. Only a regular file within the design bound is read; the reason of
// a failure is in `problem`.
std::optional<LoadedDesign> readLocalDesignFile(const std::string& path, bool obj, float unitScale,
                                                std::string& problem)
{
    // The unit scale reaches only the OBJ reader; the stream format is read without it.
    if (obj)
        return objdesign::readObjDesign(path, unitScale, {}, &problem);
    Tlog::verboseLine() << "DCH: Trying to load Assemble Design " << path << "." << std::endl;
    platform::OpenedRegularFile file = platform::openRegularFile(path, objdesign::kMaxDesignFileBytes);
    if (!file.stream) {
        problem = "Could not open the design: " + file.problem;
        Tlog::line().markError() << problem << std::endl;
        return std::nullopt;
    }
    return AssembleApiHandler::readAssembleDesign(*file.stream, &problem);
}

QString withReason(const char* message, const std::string& problem)
{
    // The reason follows the message after one blank, and an empty reason leaves the message
    // alone, without a trailing blank.
    return problem.empty() ? QString::fromLatin1(message)
                           : QString::fromLatin1(message) + QLatin1Char(' ') + QString::fromStdString(problem);
}

// The local design files the user of this installation chose (in the file
// dialog, or by answering the question for a scan's): a scan naming one of
// them reloads it without asking.
const QString kChosenLocalDesignsKey = QStringLiteral("DesignCompare/ChosenLocalDesignFiles");
constexpr int kChosenLocalDesignsKept = 64;

// Compares absolute paths as text, formed the same way as in rememberChosenLocalDesign(), so a
// relative path and its absolute form match. Symbolic links are not resolved: a link to a chosen
// file counts as a different path and leads to a question.
bool isChosenLocalDesign(const QString& path)
{
    return QSettings().value(kChosenLocalDesignsKey).toStringList().contains(QFileInfo(path).absoluteFilePath());
}

// Keeps the list free of duplicates with the latest choice first. Choosing B when the list is A, B
// gives B, A; a new path on a full list of 64 makes 65 entries, and the last, the one chosen
// longest ago, is dropped.
void rememberChosenLocalDesign(const QString& path)
{
    QSettings settings;
    QStringList chosen = settings.value(kChosenLocalDesignsKey).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    chosen.removeAll(absolute);
    chosen.prepend(absolute);
    while (chosen.size() > kChosenLocalDesignsKept)
        chosen.removeLast();
    settings.setValue(kChosenLocalDesignsKey, chosen);
}

// A missing entry reads as -1, which publishHvFileToAssemble() takes to mean that no project
// belongs to the design.
int pointerInt(const DesignDataPointer& pointer, const std::string& key)
{
    return pointer.properties.get<int>(key, -1);
}

} // namespace

// Replaces the access as a whole. Install it before the views are set, since connectPicks() uses
// it as soon as a view arrives.
void DesignCompareHandler::setViewAccess(ViewAccess access) { viewAccess() = std::move(access); }

DesignCompareHandler::ViewAccess DesignCompareHandler::defaultViewAccess()
{
    ViewAccess access;
    // The view holds its engine as a weak pointer in a dynamic property, so the view alone does
    // not keep the engine alive. A view without the property, or one whose engine is gone, gives a
    // null pointer.
    access.lockEngine = [](QObject* view) -> boost::shared_ptr<TarnOperator> {
        if (view == nullptr)
            return {};
        return view->property("sceneEngine").value<boost::weak_ptr<TarnOperator>>().lock();
    };
    // After this copy both views lock the same engine, which checkSceneViews() demands before each
    // step. The connectPicks function stays unset here, so picks are connected by signal name
    // instead.
    access.shareEngine = [](QObject* designView, QObject* scanView) {
        designView->setProperty("sceneEngine", scanView->property("sceneEngine"));
    };
    return access;
}

void DesignCompareHandler::setPickFitter(PickFitter fitter) { pickFitter() = std::move(fitter); }
void DesignCompareHandler::setGeneralResourcesProvider(std::function<HvGeneralResources*()> provider)
{
    resourcesProvider() = std::move(provider);
}
void DesignCompareHandler::setSceneExporter(SceneExporter exporter) { sceneExporter() = std::move(exporter); }

DesignCompareHandler::DesignCompareHandler(QObject* parent)
    : DesignCompareHandler(std::make_unique<AssembleApiHandler>(kDefaultServiceUrl, QStringLiteral("hal-vane")), parent)
{
}

DesignCompareHandler::DesignCompareHandler(std::unique_ptr<DesignServiceClient> client, QObject* parent)
    : QAbstractListModel(parent), client_(std::move(client))
{
    // The view setters only store the view and emit; the actual set-up is done in these slots.
    // They must therefore be connected before any view is set.
    connect(this, &Handler::sceneVI1Changed, this, &Handler::onSceneVI1Changed);
    connect(this, &Handler::sceneVI2Changed, this, &Handler::onSceneVI2Changed);
    connect(client_.get(), &DesignServiceClient::isAuthenticatedChanged, this,
            &Handler::assembleServerAuthenticatedChanged);
    connect(this, &Handler::assembleServerAuthenticatedChanged, this, &Handler::onAssembleServerAuthenticatedChanged);
    connect(client_.get(), &DesignServiceClient::progressChanged, this, &Handler::progressChanged);
    // The reset leaves the step at NONE before the authentication signal goes out, so
    // onAssembleServerAuthenticatedChanged() does not start a step while the handler is being
    // built.
    resetWorkflow();
    emit assembleServerAuthenticatedChanged();
}

DesignCompareHandler::~DesignCompareHandler()
{
    // Has to be set before the join: the distance map computation holds the address of this flag
    // and can stop early. Other worker operations are waited for until they end.
    closing_ = true;
    if (worker_.joinable())
        worker_.join();
    guardSlot("DesignCompareHandler::~DesignCompareHandler", [&] {
        if (currentStep_ != DC_WORKFLOW_STEP_NONE)
            resetWorkflow();
        // The lock is tried first because withDesignData() throws without an engine. Only the
        // meshes are cleared here; the pose and the design pointer of a finished comparison are
        // left in the scene.
        if (const auto engine = tryLockEngine()) {
            setBlend(sceneVI1_, 0.0f);
            withDesignData([](DesignCompareSceneData& design) {
                for (auto* set : {&design.firstPickSet, &design.secondPickSet})
                    for (PrimitiveDetectionResult& mesh : *set)
                        mesh.clear();
                design.clearDesignMesh();
            });
        }
    });
    Tlog::verboseLine() << "DCH: Destruct." << std::endl;
}

// --- properties

bool DesignCompareHandler::userCanGoNext() const
{
    // Only the pick steps hold the user back, and there the pick in both views must be rated good.
    // One good pick with the other view still empty is not enough.
    if (currentStep_ < DC_WORKFLOW_STEP_PICKALIGNOBJECT1 || currentStep_ > DC_WORKFLOW_STEP_PICKALIGNOBJECT3)
        return true;
    return pickStatusScan_ == DC_PICKSTATUS_GOOD && pickStatusDesign_ == DC_PICKSTATUS_GOOD;
}

bool DesignCompareHandler::showTwoViews() const
{
    // Relies on the order of the enum: the steps from inspecting the design to the last pick must
    // stay consecutive. The range tests in updatePickStatus(), leaveStep() and
    // onAlignmentPointPicked() rely on it too.
    return currentStep_ >= DC_WORKFLOW_STEP_INITIALINSPECTMODEL && currentStep_ <= DC_WORKFLOW_STEP_PICKALIGNOBJECT3;
}

void DesignCompareHandler::setUploading(bool uploading)
{
    if (uploading_ == uploading)
        return;
    uploading_ = uploading;
    emit isUploadingChanged();
}

void DesignCompareHandler::setPickStatusScan(DCPickStatus status)
{
    if (pickStatusScan_ == status)
        return;
    pickStatusScan_ = status;
    // userCanGoNext() is derived from both pick statuses, so a change of either is announced
    // through this one signal.
    emit userCanGoNextChanged();
}

void DesignCompareHandler::setPickStatusDesign(DCPickStatus status)
{
    if (pickStatusDesign_ == status)
        return;
    pickStatusDesign_ = status;
    emit userCanGoNextChanged();
}

void DesignCompareHandler::setHasLoadedDesignData(bool loaded)
{
    if (hasLoadedDesignData_ == loaded)
        return;
    hasLoadedDesignData_ = loaded;
    emit hasLoadedDesignDataChanged();
}

void DesignCompareHandler::setSceneVI1(QObject* view)
{
    // The test matters beyond saving a signal: onSceneVI1Changed() resets the whole workflow, so
    // setting the same view again must not reach it.
    if (sceneVI1_ == view)
        return;
    sceneVI1_ = view;
    emit sceneVI1Changed();
}

void DesignCompareHandler::setSceneVI2(QObject* view)
{
    if (sceneVI2_ == view)
        return;
    sceneVI2_ = view;
    emit sceneVI2Changed();
}

void DesignCompareHandler::setErrorString(const QString& text)
{
    {
        // The text is written from the GUI thread and from workers. The lock covers the assignment
        // only and is released before the signal, so a directly connected slot that takes the same
        // mutex, as pendingLocalDesign() does, cannot block on it.
        std::lock_guard<std::mutex> hold(errorStringMutex_);
        errorString_ = text;
    }
    emit errorStringChanged();
}

// Called with true on the thread that starts an operation and with false on the worker, so
// busyChanged can be emitted from either thread.
void DesignCompareHandler::setBusy(bool busy)
{
    busy_ = busy;
    emit busyChanged();
}

// --- list model

int DesignCompareHandler::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // One model serves two lists: projects first, then the models of the chosen project. Whoever
    // flips listShowsModels_ to show other rows has to call updateModel(), or the attached views
    // keep the old rows.
    return static_cast<int>(listShowsModels_ ? models_.size() : projects_.size());
}

QVariant DesignCompareHandler::data(const QModelIndex& index, int role) const
{
    return guardSlot("DesignCompareHandler::data", [&]() -> QVariant {
        const auto row = static_cast<std::size_t>(index.row());
        const std::size_t rows = listShowsModels_ ? models_.size() : projects_.size();
        // With three projects rows 0 to 2 are valid; row 3 or -1 raises an internal error instead
        // of giving an empty value. A role other than the name gives an empty value for a valid
        // row.
        if (index.row() < 0 || row >= rows)
            raiseInternal("DesignCompareHandler::data");
        if (role != kNameRole)
            return {};
        return listShowsModels_ ? models_[row].name : projects_[row].name;
    });
}

QHash<int, QByteArray> DesignCompareHandler::roleNames() const { return {{kNameRole, "name"}}; }

// The lists are exchanged before this is called; the reset makes attached views read the row count
// and the names afresh.
void DesignCompareHandler::updateModel()
{
    beginResetModel();
    endResetModel();
}

// --- scene access

boost::shared_ptr<TarnOperator> DesignCompareHandler::tryLockEngine() const
{
    // The scan view's engine stands for both views. The result is null when no view is set or its
    // engine is gone, which callers use to skip scene work during resets and destruction.
    return sceneVI1_ ? viewAccess().lockEngine(sceneVI1_) : boost::shared_ptr<TarnOperator>();
}

boost::shared_ptr<TarnOperator> DesignCompareHandler::lockEngineOrThrow() const
{
    auto engine = tryLockEngine();
    if (!engine)
        raiseInternal("DesignCompareHandler::lockEngineOrThrow");
    return engine;
}

// Gives body exclusive write access to the design data for the length of the call. The engine is
// locked first and so released last: the access ends while the engine still exists. The bodies in
// this class do not call withDesignData() again from inside, and references to the data must not
// be kept beyond the call.
template <typename Body>
void DesignCompareHandler::withDesignData(Body&& body)
{
    const auto engine = lockEngineOrThrow();
    GuardedValue<SceneDesignData>::WriteAccess design(engine->sceneModel().mShared.designData);
    body(*design);
}

void DesignCompareHandler::checkSceneViews() const
{
    if (!sceneVI1_ || !sceneVI2_)
        raiseInternal("DesignCompareHandler::checkSceneViews");
    const auto first = viewAccess().lockEngine(sceneVI1_);
    const auto second = viewAccess().lockEngine(sceneVI2_);
    // Two views with different engines would show different design data: a design loaded through
    // the first would be missing from the second, and picks would be stored where only one of them
    // looks.
    if (!first || !second || first != second)
        raiseInternal("DesignCompareHandler::checkSceneViews");
}

void DesignCompareHandler::runOnGuiThread(const std::function<void()>& call)
{
    // The handler outlives its workers, so the call is never dropped.
    invokeAndWait(this, call);
}

// Queued, so that a worker can ask for the next step and have it run on the handler's own thread,
// after the slot running there has returned.
void DesignCompareHandler::queueNext() { QMetaObject::invokeMethod(this, "next", Qt::QueuedConnection); }

// Runs one operation at a time and refuses a second while busy. True means that the operation was
// started, not that it succeeded: failures inside it are reported through the error string or the
// log.
bool DesignCompareHandler::startWorker(const char* name, std::function<void()> body)
{
    if (busy_) {
        Tlog::line().markError() << "DCH: " << name << " refused: another operation is running." << std::endl;
        return false;
    }
    // Assigning to a std::thread that is still joinable ends the program, so a finished worker has
    // to be joined before it is replaced.
    if (worker_.joinable())
        worker_.join(); // the previous operation has cleared busy: only its last steps remain
    // Set before the thread starts. Otherwise a very short operation could clear the flag first
    // and leave the handler busy for good.
    setBusy(true);
    worker_ = std::thread([this, name, body = std::move(body)] {
        // Declared before the body runs, so busy is cleared only after the body and its local
        // guards are done.
        BusyFlagGuard guard{[this] { setBusy(false); }};
        guardSlot(name, body);
    });
    return true;
}

// --- the step machine

void DesignCompareHandler::next()
{
    guardSlot("DesignCompareHandler::next", [&] {
        switch (currentStep_) {
        // These two steps do not lead to their neighbour in the enum: a local file bypasses the
        // server steps, and a sign-in leads to the project list.
        case DC_WORKFLOW_STEP_CHOOSEDESIGNFILE:
            next(DC_WORKFLOW_STEP_INITIALINSPECTMODEL);
            return;
        case DC_WORKFLOW_STEP_AUTHENTICATE:
            next(DC_WORKFLOW_STEP_CHOOSESERVERPROJECT);
            return;
        case DC_WORKFLOW_STEP_DONE:
            // The comparison is the last step: nothing follows it.
            return;
        default:
            break;
        }
        // Each method has pick or rotation steps it does not need. Two cylinders take two picks,
        // so from PICKALIGNOBJECT2 the candidate PICKALIGNOBJECT3 is passed over. The turn about
        // the axis is left only to the flanged pipe.
        std::vector<int> skipped;
        switch (alignmentMethod_) {
        case DC_ALIGN_3PLANES:
            skipped = {DC_WORKFLOW_STEP_USERSETROTATION};
            break;
        case DC_ALIGN_2CYLINDERS:
            skipped = {DC_WORKFLOW_STEP_PICKALIGNOBJECT3, DC_WORKFLOW_STEP_USERSETROTATION};
            break;
        case DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE:
            skipped = {DC_WORKFLOW_STEP_PICKALIGNOBJECT3};
            break;
        }
        int target = currentStep_ + 1;
        // DONE ends the search even if it were listed, so the target cannot run past the last
        // step.
        while (target != DC_WORKFLOW_STEP_DONE && std::find(skipped.begin(), skipped.end(), target) != skipped.end())
            ++target;
        next(static_cast<DCWorkflowStep>(target));
    });
}

void DesignCompareHandler::next(DCWorkflowStep step)
{
    guardSlot("DesignCompareHandler::next", [&] { goToStep(step); });
}

void DesignCompareHandler::goToStep(DCWorkflowStep step)
{
    checkSceneViews();
    // currentStep_ still names the step being left. Leaving one of the two steps in which a design
    // is loaded means its mesh is in place, so the design view can be activated and its camera
    // framed on it.
    if (currentStep_ == DC_WORKFLOW_STEP_CHOOSEDESIGNFILE || currentStep_ == DC_WORKFLOW_STEP_CHOOSESERVERMODEL) {
        callView(sceneVI2_, "setActive", Qt::DirectConnection, Q_ARG(bool, true));
        double distance = 0.0;
        const TooN::SE3<double> pose = designOverviewPose(distance);
        callView(sceneVI2_, "flyToPoseAndCoi", Qt::DirectConnection, Q_ARG(TooN::SE3<double>, pose),
                 Q_ARG(double, distance), Q_ARG(int, 0));
    }
    // Prepared before the step is published: on failure currentStep_ keeps its old value and the
    // user stays where they were.
    if (!prepareStep(step)) {
        Tlog::line().markError() << "DCH::next could not prepare step" << int(step) << std::endl;
        setErrorString(QStringLiteral("Internal error."));
        return;
    }
    setCurrentStep(step);
    if (step == DC_WORKFLOW_STEP_AUTHENTICATE) {
        // If the client is signed in already, the workflow moves on at the end of this function.
        // Otherwise the step stays until isAuthenticatedChanged arrives and
        // onAssembleServerAuthenticatedChanged() advances it.
        if (client_->isAuthenticated())
            autoAdvance_ = true;
        else
            client_->authenticate();
        if (!client_->signInProblem().isEmpty())
            setErrorString(client_->signInProblem());
    }
    // Has to follow setCurrentStep(), because which pick is rated depends on the current step.
    updatePickStatus();
    emit userCanGoNextChanged();
    if (autoAdvance_) {
        // Cleared before next(), which comes back into this function: a flag still set would make
        // the following step advance by itself as well.
        autoAdvance_ = false;
        next();
    }
}

// Returns the scene-to-camera transform that looks at the design from above, and gives the viewing
// distance in `distance`. The early returns below leave only the lambda, so the defaults set here
// then stay in force.
TooN::SE3<double> DesignCompareHandler::designOverviewPose(double& distance)
{
    // Without a design (or before the view has a size) the camera stands
    // 16 m above the origin.
    distance = 16000.0;
    TooN::Vector<3> centre = TooN::Zeros;
    double sideways = 0.0;
    withDesignData([&](DesignCompareSceneData& design) {
        const PrimitiveDetectionResult& mesh = design.designMesh();
        if (!mesh.boxMin || !mesh.boxMax)
            return;
        const QSizeF viewSize = sceneVI2_ ? QSizeF(sceneVI2_->property("width").toDouble(),
                                                   sceneVI2_->property("height").toDouble())
                                          : QSizeF();
        // The part of the view covered on its right is limited to half the width, so at least half
        // the view remains for framing whatever inset was set.
        const double inset = std::clamp(designViewRightInset_, 0.0, viewSize.width() / 2.0);
        const QSizeF free(viewSize.width() - inset, viewSize.height());
        if (free.width() < 1.0 || free.height() < 1.0)
            return;
        TooN::Vector<3, float> extent;
        for (int i = 0; i < 3; ++i) {
            extent[i] = float((*mesh.boxMax)[i] - (*mesh.boxMin)[i]);
            centre[i] = 0.5 * ((*mesh.boxMax)[i] + (*mesh.boxMin)[i]);
        }
        // Seen from above, the design's x runs along the view's width and
        // its z along the viewing axis. It is framed as if it were as much
        // wider as the view is wider than its free part, and a tenth of
        // that part stays around it.
        extent[0] *= float(viewSize.width() / (0.9 * free.width()));
        // The inset takes nothing from the height, so only the margin is added. In a view 1000
        // wide with an inset of 200 the width is scaled by 1000 / (0.9 · 800), about 1.39, and the
        // height by 1 / 0.9, about 1.11.
        extent[1] /= 0.9f;
        const sceneview::ViewOpening opening =
            sceneview::viewOpening(HvSceneDrawer::kFieldOfViewDeg, QSize(), viewSize);
        // At least 1, so that a design with hardly any extent does not put the camera into its own
        // centre.
        distance = std::max(1.0, sceneview::framingDistance(extent, opening));
        // The free part's centre lies half the inset left of the view's:
        // the camera moves right by as much at the design's distance.
        const double halfWidthAtDistance =
            distance * std::tan(HvSceneDrawer::kFieldOfViewDeg / 2.0 * M_PI / 180.0);
        // With a width of 1000 and an inset of 200 this is 100 / 500, a fifth of the half width
        // that is visible at the design's distance.
        sideways = inset / 2.0 / (viewSize.width() / 2.0) * halfWidthAtDistance;
    });
    // A half turn about the x axis. Flipping y together with z keeps the determinant at +1, which
    // a rotation needs; flipping z alone would be a mirror image.
    TooN::Matrix<3, 3, double> flip = TooN::Zeros;
    flip(0, 0) = 1.0;
    flip(1, 1) = -1.0;
    flip(2, 2) = -1.0;
    // Scene to camera: the design's centre lies `distance` ahead of the
    // camera and `sideways` left of its axis.
    const TooN::SO3<double> rotation(flip);
    // The translation is chosen so that the centre cancels out: rotation · centre plus this
    // translation is exactly (-sideways, 0, distance).
    return TooN::SE3<double>(rotation, TooN::makeVector(-sideways, 0.0, distance) - rotation * centre);
}

void DesignCompareHandler::setCurrentStep(DCWorkflowStep step)
{
    Tlog::verboseLine() << "DCH step " << int(step) << std::endl;
    currentStep_ = step;
    emit currentStepChanged();
}

// Does the work a step needs on entry. False makes goToStep() keep the previous step, so a case
// that can fail must report it here rather than start half prepared.
bool DesignCompareHandler::prepareStep(DCWorkflowStep step)
{
    switch (step) {
    case DC_WORKFLOW_STEP_CHOOSESERVERPROJECT:
        return prepareProjects();
    case DC_WORKFLOW_STEP_INITIALINSPECTMODEL:
        setBlend(sceneVI1_, 0.0f);
        setBlend(sceneVI2_, 1.0f);
        return true;
    case DC_WORKFLOW_STEP_PICKALIGNOBJECT1:
    case DC_WORKFLOW_STEP_PICKALIGNOBJECT2:
    case DC_WORKFLOW_STEP_PICKALIGNOBJECT3:
        // Picking stays switched on through all the pick steps; prepareComputeAlignment() switches
        // it off again.
        for (QObject* view : {sceneVI1_.data(), sceneVI2_.data()})
            callView(view, "setIsPickingDesignCompare", Qt::DirectConnection, Q_ARG(bool, true));
        setBlend(sceneVI1_, 0.0f);
        setBlend(sceneVI2_, 1.0f);
        rerender(sceneVI1_);
        rerender(sceneVI2_);
        return true;
    case DC_WORKFLOW_STEP_COMPUTEALIGNMENT:
        prepareComputeAlignment();
        return true;
    case DC_WORKFLOW_STEP_USERSETROTATION:
        prepareUserRotation();
        return true;
    case DC_WORKFLOW_STEP_FINEREGISTRATION:
        // The worker may finish before goToStep() has published this step. That does no harm,
        // because queueNext() only posts the call, which runs on the handler's thread after
        // goToStep() has returned.
        if (!startWorker("DesignCompareHandler::refineAlignment", [this] {
                refineAlignmentOfScanToDesign();
                queueNext();
            }))
            return false;
        emitDesignCsyChanged(sceneVI1_);
        return true;
    case DC_WORKFLOW_STEP_DONE: {
        // Locked first: without an engine this throws before the design is announced as loaded.
        const auto engine = lockEngineOrThrow();
        setHasLoadedDesignData(true);
        engine->setSceneModified(true);
        // Undoes the activation done in goToStep(), since the finished comparison is shown in the
        // scan view alone.
        callView(sceneVI2_, "setActive", Qt::DirectConnection, Q_ARG(bool, false));
        return true;
    }
    default:
        return true;
    }
}

bool DesignCompareHandler::prepareProjects()
{
    withDesignData([&](DesignCompareSceneData& design) {
        DesignDataPointer& pointer = design.designDataPointer;
        // Records which service, application and user the design comes from.
        // loadDesignPointerData() compares these three with its own client before it fetches the
        // design again.
        pointer.type = DesignDataPointer::kServiceModel;
        pointer.properties.put(designPointerKeys::appName, client_->appName().toStdString());
        pointer.properties.put(designPointerKeys::serviceUrl, client_->serverUrl().toStdString());
        pointer.properties.put(designPointerKeys::userName, client_->userName().toStdString());
    });
    projects_.clear();
    if (!client_->isAuthenticated()) {
        setErrorString(QStringLiteral("Could not log in to server."));
        return false;
    }
    if (!client_->getProjects(projects_)) {
        setErrorString(QStringLiteral("Could not get projects."));
        return false;
    }
    listShowsModels_ = false;
    QMetaObject::invokeMethod(this, "updateModel", Qt::AutoConnection);
    return true;
}

// Undoes what an unfinished step has put into the scene. Up to the computed alignment the design
// is dropped with its pose and pointer; in the rotation step the pose from before the user's turn
// is put back. The argument false keeps resetDesignData() from calling resetWorkflow() again.
void DesignCompareHandler::leaveStep()
{
    if (currentStep_ >= DC_WORKFLOW_STEP_PICKALIGNOBJECT1 && currentStep_ <= DC_WORKFLOW_STEP_COMPUTEALIGNMENT)
        resetDesignData(false);
    else if (currentStep_ == DC_WORKFLOW_STEP_USERSETROTATION && tryLockEngine())
        storeDesignToScan(savedDesignToScan_);
}

void DesignCompareHandler::resetWorkflow()
{
    Tlog::verboseLine() << "DCH: resetWorkflow." << std::endl;
    // Must come first: it decides by currentStep_, which is set to NONE further down.
    leaveStep();
    setBlend(sceneVI1_, 0.0f);
    setBlend(sceneVI2_, 0.0f);
    scanPicks_.clear();
    designPicks_.clear();
    updatePickStatus();
    // Resets also happen without a scene, as in the constructor, where withDesignData() would
    // throw.
    if (tryLockEngine())
        clearPickMeshes();
    setCurrentStep(DC_WORKFLOW_STEP_NONE);
    listShowsModels_ = false;
    setErrorString(QString());
}

void DesignCompareHandler::resetDesignData() { resetDesignData(true); }

// Removes the design, its pose and its source from the scene. The flag exists for leaveStep(),
// which is itself part of a workflow reset and must not start another.
void DesignCompareHandler::resetDesignData(bool alsoResetWorkflowInThisOp)
{
    Tlog::verboseLine() << "DCH: resetDesignData." << std::endl;
    if (sceneVI1_) {
        const auto engine = lockEngineOrThrow();
        withDesignData([](DesignCompareSceneData& design) {
            design.clearDesignMesh();
            design.designPose.reset();
            design.designDataPointer.clear();
        });
        engine->setSceneModified(true);
        // The maps were made for the design just removed, so the next request has to compute them
        // anew.
        distanceMapsReady_ = false;
        emitDesignCsyChanged(sceneVI1_);
        // Written directly rather than through the setter, so that the signal goes out even when
        // the flag was false already.
        hasLoadedDesignData_ = false;
        emit hasLoadedDesignDataChanged();
    }
    if (alsoResetWorkflowInThisOp)
        resetWorkflow();
}

void DesignCompareHandler::onSceneVI1Changed()
{
    guardSlot("DesignCompareHandler::onSceneVI1Changed", [&] {
        Tlog::verboseLine() << "DCH: onSceneVI1Changed (" << reinterpret_cast<quintptr>(sceneVI1_.data()) << ")"
                            << std::endl;
        // Another view can bring another scene, so neither the loaded design nor the distance maps
        // of the old one count any longer.
        hasLoadedDesignData_ = false;
        distanceMapsReady_ = false;
        resetWorkflow();
        if (!sceneVI1_)
            return;
        connectPicks(sceneVI1_, DC_PICKTARGET_SCAN);
        withDesignData([](DesignCompareSceneData& design) { design.setCacheFolder(QDir::tempPath().toStdString()); });
        // Done here and in onSceneVI2Changed(), so the two views may be set in either order.
        if (sceneVI2_)
            viewAccess().shareEngine(sceneVI2_, sceneVI1_);
    });
}

void DesignCompareHandler::onSceneVI2Changed()
{
    guardSlot("DesignCompareHandler::onSceneVI2Changed", [&] {
        Tlog::verboseLine() << "DCH: onSceneVI2Changed (" << reinterpret_cast<quintptr>(sceneVI2_.data()) << ")"
                            << std::endl;
        if (!sceneVI2_)
            return;
        connectPicks(sceneVI2_, DC_PICKTARGET_DESIGN);
        if (sceneVI1_)
            viewAccess().shareEngine(sceneVI2_, sceneVI1_);
    });
}

void DesignCompareHandler::connectPicks(QObject* view, DCPickTarget target)
{
    // A view that reports picks for design comparison (interaction purpose
    // 3): the installed view access knows the program's views; a view with a
    // plain haveSamplePosition(QVector3D, int) signal is connected by name.
    // The view set before reports to this workflow no more.
    QMetaObject::Connection& connection = pickConnections_[target];
    disconnect(connection);
    connection = {};
    if (viewAccess().connectPicks)
        connection = viewAccess().connectPicks(view, this, [this, target](QVector3D point, int purpose) {
            if (target == DC_PICKTARGET_SCAN)
                onScanSample(point, purpose);
            else
                onDesignSample(point, purpose);
        });
    const QMetaObject* meta = view->metaObject();
    if (!connection && meta->indexOfSignal("haveSamplePosition(QVector3D,int)") >= 0)
        connection = connect(
            view, SIGNAL(haveSamplePosition(QVector3D, int)), this,
            target == DC_PICKTARGET_SCAN ? SLOT(onScanSample(QVector3D, int)) : SLOT(onDesignSample(QVector3D, int)));
    if (!connection)
        Tlog::line().markError() << "DCH: the view reports no picks for the design comparison." << std::endl;
    // The unique connection keeps a view that is set a second time from resetting the list twice
    // for each loaded scene.
    if (meta->indexOfSignal("sceneLoadingDone()") >= 0)
        connect(view, SIGNAL(sceneLoadingDone()), this, SLOT(updateModel()), Qt::UniqueConnection);
}

void DesignCompareHandler::onScanSample(QVector3D pointInSceneCoords, int currentSceneInteractionPurpose)
{
    if (currentSceneInteractionPurpose == 3)
        onAlignmentPointPicked(pointInSceneCoords, DC_PICKTARGET_SCAN);
}

void DesignCompareHandler::onDesignSample(QVector3D pointInSceneCoords, int currentSceneInteractionPurpose)
{
    if (currentSceneInteractionPurpose == 3)
        onAlignmentPointPicked(pointInSceneCoords, DC_PICKTARGET_DESIGN);
}

void DesignCompareHandler::onAssembleServerAuthenticatedChanged()
{
    // The signal is also emitted by the constructor and by loadDesignPointerData(), outside the
    // sign-in step; the step test keeps those from starting the server workflow.
    if (client_->isAuthenticated() && currentStep_ == DC_WORKFLOW_STEP_AUTHENTICATE)
        next(DC_WORKFLOW_STEP_CHOOSESERVERPROJECT);
}

// --- start

void DesignCompareHandler::startAsync(bool online)
{
    guardSlot("DesignCompareHandler::startAsync", [&] {
        startWorker("DesignCompareHandler::startAsync", [this, online] {
            Tlog::verboseLine() << "DCH: start (" << online << ")." << std::endl;
            if (!sceneVI1_)
                raiseInternal("DesignCompareHandler::startAsync");
            // The reset touches views and emits signals, so it runs on the handler's thread. It
            // has to be complete before the first step is entered, or it would throw that step
            // away again.
            runOnGuiThread([this] {
                resetWorkflow();
                resetDesignData();
            });
            QMetaObject::invokeMethod(this, "enterFirstStep", Qt::QueuedConnection, Q_ARG(bool, online));
        });
    });
}

void DesignCompareHandler::enterFirstStep(bool online)
{
    next(online ? DC_WORKFLOW_STEP_AUTHENTICATE : DC_WORKFLOW_STEP_CHOOSEDESIGNFILE);
}

void DesignCompareHandler::setAssembleUsernameAndPassword(QString username, QString password)
{
    client_->setUsernameAndPassword(username, password);
}

void DesignCompareHandler::setAssembleServerURLAndAppName(QString serverURL, QString appName)
{
    client_->setServerURLAndAppName(serverURL, appName);
}

// The number must be a DCAlignmentMethod value that agrees with designalign::Method: it is cast to
// both, here and when picks are rated and the transform is computed. The step sequence depends on
// it, so it is set before next() is queued.
void DesignCompareHandler::setAlignmentMethodAndGoNext(int alignmentMethod)
{
    Tlog::verboseLine() << "DCH: setAlignmentMethod (" << alignmentMethod << ")." << std::endl;
    alignmentMethod_ = static_cast<DCAlignmentMethod>(alignmentMethod);
    emit alignmentMethodChanged();
    queueNext();
}

// --- designs

int DesignCompareHandler::haveDesignFileUnits(QString path)
{
    Tlog::verboseLine() << "DCH: Trying to load .obj for units parsing " << path.toStdString() << "." << std::endl;
    return objdesign::haveDesignFileUnits(path.toStdString());
}

// The result tells whether reading has started, not whether the file is a readable design. A
// failed read sets the error string and leaves the workflow at its step.
bool DesignCompareHandler::loadDesignFileAndGoNext(QString path, float manualUnitsSetting)
{
    return guardSlot("DesignCompareHandler::loadDesignFileAndGoNext", [&] {
        rememberChosenLocalDesign(path);
        // Read on the worker: a large design keeps neither the window nor
        // the views' drawing waiting.
        return startWorker("DesignCompareHandler::loadDesignFileAndGoNext", [this, path, manualUnitsSetting] {
            const std::string file = path.toStdString();
            std::string problem;
            std::optional<LoadedDesign> read =
                readLocalDesignFile(file, objdesign::isObjPath(file), manualUnitsSetting, problem);
            if (!read) {
                setErrorString(withReason("Could not read design data.", problem));
                return;
            }
            // Pointer and mesh are replaced together, and only after a successful read, so a file
            // that cannot be read leaves the design data as it was.
            withDesignData([&](DesignCompareSceneData& design) {
                objdesign::pointAtLocalDesign(design.designDataPointer, file);
                design.setDesignMesh(std::move(read->mesh), read->offset);
            });
            queueNext();
        });
    });
}

void DesignCompareHandler::followLocalDesign(bool follow)
{
    guardSlot("DesignCompareHandler::followLocalDesign", [&] {
        const QString path = pendingLocalDesign();
        // The question counts as answered either way, so the path is cleared before the answer is
        // looked at.
        setPendingLocalDesign(QString());
        if (!follow || path.isEmpty())
            return;
        // Remembered before the load is started again: reloadLocalDesign() then finds the path
        // among the chosen files and reads it instead of asking once more.
        rememberChosenLocalDesign(path);
        loadDesignPointerDataAsync();
    });
}

QString DesignCompareHandler::pendingLocalDesign() const
{
    // Shares the mutex of the error string, since reloadLocalDesign() sets the path on the worker
    // while the user interface may read it.
    std::lock_guard<std::mutex> hold(errorStringMutex_);
    return pendingLocalDesign_;
}

void DesignCompareHandler::setPendingLocalDesign(const QString& path)
{
    {
        std::lock_guard<std::mutex> hold(errorStringMutex_);
        pendingLocalDesign_ = path;
    }
    emit pendingLocalDesignChanged();
}

void DesignCompareHandler::loadAssembleServerModelsForProjectAndGoNextAsync(int projectListId)
{
    startWorker("DesignCompareHandler::loadAssembleServerModelsForProjectAndGoNextAsync", [this, projectListId] {
        if (projectListId < 0 || static_cast<std::size_t>(projectListId) >= projects_.size())
            raiseInternal("DesignCompareHandler::loadAssembleServerModelsForProjectAndGoNextAsync");
        const AssembleProject project = projects_[projectListId];
        withDesignData([&](DesignCompareSceneData& design) {
            design.designDataPointer.properties.put(designPointerKeys::projectId, project.id);
            design.designDataPointer.properties.put(designPointerKeys::projectName, project.name.toStdString());
        });
        std::vector<AssembleModel> models;
        if (!client_->getModels(project.id, models)) {
            setErrorString(QStringLiteral("Could not get models from server."));
            return;
        }
        // The list is exchanged on the GUI thread, where the attached views read it. Capturing
        // `models` by reference relies on runOnGuiThread() returning only after the call has run.
        runOnGuiThread([&] {
            models_ = std::move(models);
            listShowsModels_ = true;
            updateModel();
        });
        queueNext();
    });
}

void DesignCompareHandler::loadAssembleServerDesignFileAndGoNextAsync(int modelListId)
{
    startWorker("DesignCompareHandler::loadAssembleServerDesignFileAndGoNextAsync", [this, modelListId] {
        if (modelListId < 0 || static_cast<std::size_t>(modelListId) >= models_.size())
            raiseInternal("DesignCompareHandler::loadAssembleServerDesignFileAndGoNextAsync");
        const AssembleModel model = models_[modelListId];
        withDesignData([&](DesignCompareSceneData& design) {
            auto& properties = design.designDataPointer.properties;
            properties.put(designPointerKeys::modelId, model.id);
            properties.put(designPointerKeys::modelName, model.name.toStdString());
            // The version is what a later reload needs: loadDesignPointerData() passes it to
            // downloadAndReadModel().
            properties.put(designPointerKeys::modelVersion, model.activeVersionId);
        });
        // A design that could not be fetched or read keeps the step, with
        // its message, rather than moving on with no design to align.
        if (downloadAndReadModel(model.activeVersionId))
            queueNext();
    });
}

// Serves both the workflow and the reload of a saved scene. False means that the error string is
// set and the design data still holds its earlier mesh.
bool DesignCompareHandler::downloadAndReadModel(int versionId)
{
    QByteArray bytes;
    if (!client_->getModelData(versionId, bytes)) {
        setErrorString(QStringLiteral("Could not download data."));
        return false;
    }
    // Read where the reply lies: a design of up to a gigabyte is held once.
    boost::interprocess::ibufferstream stream(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::string problem;
    std::optional<LoadedDesign> read = AssembleApiHandler::readAssembleDesign(stream, &problem);
    if (!read) {
        setErrorString(withReason("Could not read AGZ.", problem));
        return false;
    }
    withDesignData([&](DesignCompareSceneData& design) { design.setDesignMesh(std::move(read->mesh), read->offset); });
    return true;
}

void DesignCompareHandler::loadDesignPointerDataAsync()
{
    startWorker("DesignCompareHandler::loadDesignPointerDataAsync", [this] {
        // Emits the finished signal on every way out, failures and exceptions included. It goes
        // out from the worker thread and before busy is cleared, because the busy flag's guard
        // encloses this body.
        struct Finish {
            Handler* handler;
            ~Finish() { emit handler->loadDesignPointerDataFinished(); }
        } finish{this};
        Tlog::verboseLine() << "DCH: loadDesignPointerData." << std::endl;
        // A design loaded already skips the reading but still ends in the DONE step below.
        if (!hasLoadedDesignData_ && !loadDesignPointerData())
            return;
        if (hasLoadedDesignData_)
            Tlog::line() << "Has design data loaded already." << std::endl;
        // Goes to DONE without goToStep(): reloading a design must not mark the scene as modified,
        // as entering that step through prepareStep() does, and it needs only the scan view.
        runOnGuiThread([this] {
            setHasLoadedDesignData(true);
            setCurrentStep(DC_WORKFLOW_STEP_DONE);
        });
    });
}

bool DesignCompareHandler::loadDesignPointerData()
{
    if (!sceneVI1_)
        raiseInternal("DesignCompareHandler::loadDesignPointerData");
    DesignDataPointer pointer;
    bool fromCache = false;
    // The pointer is copied out so that reading a file or asking the service happens outside the
    // access, while the views go on drawing.
    withDesignData([&](DesignCompareSceneData& design) {
        pointer = design.designDataPointer;
        fromCache = design.readMeshCache();
    });
    // With a mesh from the cache neither the local file nor the service is needed, whatever the
    // pointer's type.
    if (fromCache)
        return true;
    switch (pointer.type) {
    case DesignDataPointer::kNoDesign:
        Tlog::line() << "No design data pointer." << std::endl;
        return false;
    case DesignDataPointer::kLocalObj:
    case DesignDataPointer::kLocalDesignStream:
        return reloadLocalDesign(pointer);
    case DesignDataPointer::kServiceModel: {
        // True when the stored value differs from the client's. A key missing from the pointer
        // reads as empty and so differs from any value that is not empty.
        const auto mismatch = [&](const std::string& key, const QString& ours, const char* line) {
            if (pointer.properties.get<std::string>(key, "") == ours.toStdString())
                return false;
            Tlog::line().markError() << line << std::endl;
            return true;
        };
        const bool user = mismatch(designPointerKeys::userName, client_->userName(),
                                   "Cannot get design pointer data: UserName mismatch.");
        const bool app = mismatch(designPointerKeys::appName, client_->appName(),
                                  "Cannot get design pointer data: AppName mismatch.");
        const bool url = mismatch(designPointerKeys::serviceUrl, client_->serverUrl(),
                                  "Cannot get design pointer data: ServiceUrl mismatch.");
        // All three are evaluated before this test, so the log names each mismatch; calls joined
        // directly by || would stop at the first.
        if (user || app || url)
            return false;
        if (client_->authenticationNeedsUserInput()) {
            setErrorString(QStringLiteral("Loading design pointer not yet implemented for New Authentication."));
            return false;
        }
        client_->authenticate();
        emit assembleServerAuthenticatedChanged();
        if (!client_->isAuthenticated())
            return false;
        return downloadAndReadModel(pointerInt(pointer, designPointerKeys::modelVersion));
    }
    default:
        Tlog::line().markError() << "Unknown design data pointer type." << std::endl;
        return false;
    }
}

bool DesignCompareHandler::reloadLocalDesign(const DesignDataPointer& pointer)
{
    const std::string file = pointer.properties.get<std::string>(designPointerKeys::localFile, "");
    // A path that came with a scan from elsewhere is followed only once the
    // user agrees: it may name any file of theirs.
    if (!isChosenLocalDesign(QString::fromStdString(file))) {
        Tlog::line() << "DCH: the scan names the design file " << file << ", which was not chosen here: asking."
                     << std::endl;
        setPendingLocalDesign(QString::fromStdString(file));
        // Ends this load without a design. If the user agrees, followLocalDesign() starts it again
        // from the beginning.
        return false;
    }
    std::string problem;
    std::optional<LoadedDesign> read =
        readLocalDesignFile(file, pointer.type == DesignDataPointer::kLocalObj, -1.0f, problem);
    if (!read) {
        setErrorString(withReason("Could not read design data.", problem));
        return false;
    }
    withDesignData([&](DesignCompareSceneData& design) { design.setDesignMesh(std::move(read->mesh), read->offset); });
    return true;
}

void DesignCompareHandler::prepareDistanceMapsAsync()
{
    Tlog::verboseLine() << "DCH: prepareDistanceMapsAsync (" << int(distanceMapsReady_) << ")." << std::endl;
    // Maps that still belong to the loaded design are not computed again; the signal is emitted at
    // once, so the caller sees the same answer either way.
    if (distanceMapsReady_) {
        emit distanceMapsPrepared();
        return;
    }
    startWorker("DesignCompareHandler::prepareDistanceMapsAsync", [this] {
        HvGeneralResources* resources = resourcesProvider() ? resourcesProvider()() : nullptr;
        if (resources == nullptr)
            raiseInternal("DesignCompareHandler::prepareDistanceMapsAsync");
        const auto engine = lockEngineOrThrow();
        try {
            designmaps::computeAndUploadDistanceMaps(*engine, *resources, QThread::idealThreadCount(), {}, &closing_);
        } catch (const SamplingStopped&) {
            return; // the program is closing
        } catch (const std::exception& e) {
            // Without the maps the colours never come on: the user is told why.
            Tlog::line().markError() << "DCH: the distance maps failed: " << e.what() << std::endl;
            setErrorString(withReason("Could not make the deviation map.", e.what()));
            return;
        }
        // Set before the signal, so that a slot asking for the maps again takes the short way.
        // resetDesignData() and a change of the scan view clear it.
        distanceMapsReady_ = true;
        emit distanceMapsPrepared();
    });
}

// --- picks and alignment

void DesignCompareHandler::onAlignmentPointPicked(QVector3D pos, int targetNumber)
{
    guardSlot("DesignCompareHandler::onAlignmentPointPicked", [&] {
        const auto target = static_cast<DCPickTarget>(targetNumber);
        Tlog::verboseLine() << "DCH: align point picked [" << pos.x() << ", " << pos.y() << ", " << pos.z() << "] ("
                            << targetNumber << ")." << std::endl;
        if (currentStep_ < DC_WORKFLOW_STEP_PICKALIGNOBJECT1 || currentStep_ > DC_WORKFLOW_STEP_PICKALIGNOBJECT3) {
            Tlog::line().markError() << "Alignment point picked in invalid step." << std::endl;
            return;
        }
        // The number of the pick within the method, 0 to 2; it depends on the three pick steps
        // being consecutive in the enum.
        const int k = currentStep_ - DC_WORKFLOW_STEP_PICKALIGNOBJECT1;
        switch (alignmentMethod_) {
        case DC_ALIGN_3PLANES:
            detectPlane(k, k, pos, target);
            break;
        case DC_ALIGN_2CYLINDERS:
            if (k == 2)
                raiseInternal("DesignCompareHandler::onAlignmentPointPicked");
            detectCylinder(k, k, pos, target);
            break;
        case DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE:
            if (k == 2)
                raiseInternal("DesignCompareHandler::onAlignmentPointPicked");
            // Here slot and mesh differ. The pipe is the first pick and uses cylinder slot 0 and
            // mesh 0; the flange is the second pick but the first plane, so it uses plane slot 0
            // and mesh 1.
            if (k == 0)
                detectCylinder(0, 0, pos, target);
            else
                detectPlane(0, 1, pos, target);
            break;
        }
        updatePickStatus();
        emit userCanGoNextChanged();
    });
}

namespace {
// Shows the points a fit was made from in the view that was picked. Clearing first means that a
// repeated pick replaces the former points; an index outside the set throws.
template <typename Fit>
void putPickMesh(DesignCompareSceneData& design, int mesh, bool designView, const Fit& fit)
{
    auto& set = designView ? design.secondPickSet : design.firstPickSet;
    set.at(mesh).clear();
    set.at(mesh).vertices = fit.inliers;
}
} // namespace

// Fits a plane around the picked point and keeps it in two places: the parameters under `slot`,
// for rating and transform, and the inlier points under `mesh`, for drawing. The caller rates the
// pick afterwards through updatePickStatus().
void DesignCompareHandler::detectPlane(int slot, int mesh, const QVector3D& pos, DCPickTarget target)
{
    Tlog::verboseLine() << "DCH: detectPlane (" << slot << ", " << pos.x() << " " << pos.y() << " " << pos.z() << ", "
                        << int(target) << ")." << std::endl;
    const bool designView = target == DC_PICKTARGET_DESIGN;
    const auto engine = lockEngineOrThrow();
    std::optional<PlaneFit> fit;
    if (pickFitter().fitPlane)
        fit = pickFitter().fitPlane(designView ? sceneVI2_ : sceneVI1_, *engine, pos, target);
    PlaneParameters& record = (designView ? designPicks_ : scanPicks_).planes.at(slot);
    if (!fit || !fit->plane.valid) {
        // A failed fit leaves the slot empty, so that the pick is never rated
        // good nor used for the transform.
        record = PlaneParameters{};
        Tlog::verboseLine() << "DCH: failed to detect plane." << std::endl;
        return;
    }
    record = fit->plane;
    record.support = 1.0;
    const TooN::Vector<3, double> p = TooN::makeVector<double>(pos.x(), pos.y(), pos.z());
    record.anchorAt(p);
    withDesignData([&](DesignCompareSceneData& design) { putPickMesh(design, mesh, designView, *fit); });
    Tlog::verboseLine() << "DCH: detected plane (1, " << record.point << ", " << record.normal << ")." << std::endl;
}

// Works like detectPlane() but fills the cylinder slots. A failed fit empties the slot, so an
// earlier cylinder is not used by mistake.
void DesignCompareHandler::detectCylinder(int slot, int mesh, const QVector3D& pos, DCPickTarget target)
{
    Tlog::verboseLine() << "DCH: detectCylinder (" << slot << ", " << pos.x() << " " << pos.y() << " " << pos.z()
                        << ", " << int(target) << ")." << std::endl;
    const bool designView = target == DC_PICKTARGET_DESIGN;
    const auto engine = lockEngineOrThrow();
    std::optional<CylinderFit> fit;
    if (pickFitter().fitCylinder)
        fit = pickFitter().fitCylinder(designView ? sceneVI2_ : sceneVI1_, *engine, pos, target);
    CylinderParameters& record = (designView ? designPicks_ : scanPicks_).cylinders.at(slot);
    if (!fit || !fit->cylinder.valid) {
        record = CylinderParameters{};
        Tlog::verboseLine() << "DCH: failed to detect cylinder." << std::endl;
        return;
    }
    record = fit->cylinder;
    withDesignData([&](DesignCompareSceneData& design) { putPickMesh(design, mesh, designView, *fit); });
    Tlog::verboseLine() << "DCH: detected cylinder (1, " << record.axisPoint << ", " << record.axisDirection << ", "
                        << record.radius << ")." << std::endl;
}

// Rates the pick of the current step in both views; in any other step both are NONE. The fields
// are written without a signal, so goToStep() and onAlignmentPointPicked() emit
// userCanGoNextChanged after calling it.
void DesignCompareHandler::updatePickStatus()
{
    DCPickStatus scan = DC_PICKSTATUS_NONE;
    DCPickStatus design = DC_PICKSTATUS_NONE;
    if (currentStep_ >= DC_WORKFLOW_STEP_PICKALIGNOBJECT1 && currentStep_ <= DC_WORKFLOW_STEP_PICKALIGNOBJECT3) {
        const int k = currentStep_ - DC_WORKFLOW_STEP_PICKALIGNOBJECT1;
        const auto method = static_cast<designalign::Method>(alignmentMethod_);
        scan = toStatus(designalign::ratePick(scanPicks_, method, k));
        design = toStatus(designalign::ratePick(designPicks_, method, k));
    }
    pickStatusScan_ = scan;
    pickStatusDesign_ = design;
}

void DesignCompareHandler::clearPickMeshes()
{
    withDesignData([](DesignCompareSceneData& design) {
        for (auto* set : {&design.firstPickSet, &design.secondPickSet})
            for (PrimitiveDetectionResult& mesh : *set)
                mesh.clear();
    });
}

// On failure the output and the members stay as they were. On success it also keeps the anchor
// point and, for the flanged pipe, the axis frame that setRotationAroundAxis() turns about.
bool DesignCompareHandler::computeTrafoDesignToScan(TooN::SE3<double>& designToScan)
{
    Tlog::verboseLine() << "DCH: computeTrafoDesignToScan (" << int(alignmentMethod_) << ")." << std::endl;
    const auto alignment =
        designalign::computeDesignToScan(scanPicks_, designPicks_, static_cast<designalign::Method>(alignmentMethod_));
    if (!alignment) {
        Tlog::line().markError() << "DCH: the picked primitives give no alignment." << std::endl;
        return false;
    }
    designToScan = alignment->designToScan;
    for (int i = 0; i < 3; ++i)
        alignmentCentre_[i] = static_cast<float>(alignment->scanAnchor[i]);
    if (alignment->designAxisFrame)
        designAxisFrame_ = *alignment->designAxisFrame;
    return true;
}

void DesignCompareHandler::storeDesignToScan(const TooN::SE3<double>& designToScan)
{
    withDesignData([&](DesignCompareSceneData& design) {
        // The scene stores the opposite direction, scan to design, with the design's offset taken
        // out of the translation. A pure shift of (10, 0, 0) with an offset of (2, 0, 0) inverts
        // to (-10, 0, 0) and is stored as (-12, 0, 0).
        TooN::SE3<double> pose = designToScan.inverse();
        if (design.designOffset)
            pose.get_translation() -= *design.designOffset;
        design.designPose = pose;
    });
}

void DesignCompareHandler::prepareComputeAlignment()
{
    for (QObject* view : {sceneVI1_.data(), sceneVI2_.data()})
        callView(view, "setIsPickingDesignCompare", Qt::DirectConnection, Q_ARG(bool, false));
    TooN::SE3<double> designToScan;
    if (computeTrafoDesignToScan(designToScan)) {
        storeDesignToScan(designToScan);
        emitDesignCsyChanged(sceneVI1_);
    }
    // Only the drawn points go; the picked parameters remain in scanPicks_ and designPicks_ until
    // the workflow is reset.
    clearPickMeshes();
    // This step asks nothing of the user, so goToStep() moves on as soon as it is published.
    autoAdvance_ = true;
}

void DesignCompareHandler::prepareUserRotation()
{
    withDesignData([&](DesignCompareSceneData& design) {
        // The starting pose for the user's turn. setRotationAroundAxis() builds on it each time,
        // and leaveStep() puts it back if the step is abandoned.
        if (const auto stored = design.inverseDesignPose())
            savedDesignToScan_ = *stored;
    });
    setBlend(sceneVI1_, 0.5f);
    rerender(sceneVI1_);
    emitDesignCsyChanged(sceneVI1_);
}

void DesignCompareHandler::setRotationAroundAxis(float rotationInDeg)
{
    guardSlot("DesignCompareHandler::setRotationAroundAxis", [&] {
        if (currentStep_ != DC_WORKFLOW_STEP_USERSETROTATION)
            return;
        // The angle is absolute: setting 30 and then 45 degrees gives a turn of 45, not 75,
        // because both start from the saved pose and not from the last one stored.
        storeDesignToScan(designalign::rotateAboutDesignAxis(savedDesignToScan_, designAxisFrame_, rotationInDeg));
        rerender(sceneVI1_);
    });
}

void DesignCompareHandler::refineAlignmentOfScanToDesign()
{
    guardSlot("DesignCompareHandler::refineAlignmentOfScanToDesign", [&] {
        std::optional<TooN::SE3<double>> designToScan;
        // Reading and storing use separate accesses, since storeDesignToScan() opens its own.
        withDesignData([&](DesignCompareSceneData& design) { designToScan = design.inverseDesignPose(); });
        Tlog::verboseLine() << "DCH: refineAlignmentOfScanToDesign at " << alignmentCentre_[0] << " "
                            << alignmentCentre_[1] << " " << alignmentCentre_[2] << " ." << std::endl;
        // No finer registration runs: the coarse alignment stays in force.
        if (designToScan)
            storeDesignToScan(*designToScan);
        rerender(sceneVI1_);
    });
}

void DesignCompareHandler::refineAlignmentOfScanToDesignAndGoNextAsync()
{
    startWorker("DesignCompareHandler::refineAlignmentOfScanToDesignAndGoNextAsync", [this] {
        refineAlignmentOfScanToDesign();
        queueNext();
    });
}

// --- publishing

void DesignCompareHandler::publishHvFileToAssembleAsync(QString filePath)
{
    startWorker("DesignCompareHandler::publishHvFileToAssembleAsync",
                [this, filePath] { publishHvFileToAssemble(filePath); });
}

void DesignCompareHandler::publishHvFileToAssemble(QString filePath)
{
    guardSlot("DesignCompareHandler::publishHvFileToAssemble", [&] {
        // Tested before the guard below exists, so a refused call does not clear the flag of the
        // upload that is running.
        if (uploading_)
            return;
        setUploading(true);
        struct UploadingFlagGuard {
            Handler* handler;
            ~UploadingFlagGuard()
            {
                handler->uploading_ = false;
                emit handler->isUploadingChanged();
            }
        } guard{this};
        // The browser sign-in answers later: its answer is awaited here.
        if (!client_->authenticateAndWait()) {
            const QString problem = client_->signInProblem();
            setErrorString(problem.isEmpty() ? QStringLiteral("Could not connect to Assemble server.") : problem);
            return;
        }
        int project = -1;
        withDesignData([&](DesignCompareSceneData& design) {
            project = pointerInt(design.designDataPointer, designPointerKeys::projectId);
        });
        // The project id is stored when a project is opened from the server list; without one
        // there is nowhere to publish to.
        if (project == -1) {
            setErrorString(QStringLiteral("Could not find associated project."));
            return;
        }
        // Exported into a private folder of its own, under the name the
        // service shows, and gone with it: no file beside the scan is
        // written over or left behind.
        const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orbex-publish-XXXXXX"));
        if (!folder.isValid()) {
            setErrorString(QStringLiteral("Could not prepare file for upload."));
            return;
        }
        // Only the file name is taken over, and the ending is appended rather than replaced:
        // hall.hv becomes hall.hv.e57. The folder is removed when this body ends, so the upload
        // has to be finished before that.
        const QString exportPath = folder.filePath(QFileInfo(filePath).fileName() + QStringLiteral(".e57"));
        const auto engine = lockEngineOrThrow();
        if (!exportForPublishing(*engine, exportPath)) {
            setErrorString(QStringLiteral("Could not prepare file for upload."));
            return;
        }
        if (!client_->uploadHVFileToAssemble(exportPath, project))
            setErrorString(QStringLiteral("Could not publish file."));
    });
}

bool DesignCompareHandler::exportForPublishing(TarnOperator& engine, const QString& path)
{
    if (sceneExporter())
        return sceneExporter()(engine, path);
    HvGeneralResources* resources = resourcesProvider() ? resourcesProvider()() : nullptr;
    if (resources == nullptr)
        return false;
    // A tenth of the points, in the design's coordinates.
    SceneExportOptionsRaw options;
    options.percentage = 10;
    bool saved = false;
    // The save runs on the thread of the resources object while the worker waits, which is what
    // allows `saved` to be captured by reference and returned afterwards.
    invokeAndWait(resources, [&] { saved = resources->saveSceneAs(path, OutputTransformDesign, "*.e57", options); });
    return saved;
}
