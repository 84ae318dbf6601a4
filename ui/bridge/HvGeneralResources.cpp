/*
 * Sets up and releases the engine's OpenGL context, and swaps the engine object that counts as the
 * current scene. The start-up hooks live in function-local statics; the version text and
 * capability reporter must be set before initialiseHv, which reads them once when it first
 * initialises the engine. Surface and context must also be supplied before that slot runs. A
 * finished scan enters through setNewSceneToOwn, which installs it with setOperator, names it if
 * needed and passes its picture to the file list. Here scene_ and the scene's name change only
 * under resourcesMutex_, which the name and presence queries also take.
 */
#include "ui/bridge/HvGeneralResources.h"

#include <QDir>
#include <QMetaObject>
#include <QSysInfo>
#include <QThread>

#include <GL/glew.h>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "scene/Scene.h"
#include "shell/EngineGlContext.h"
#include "shell/ExceptionReporting.h"
#include "shell/StandardFolders.h"
#include "ui/files/HvFileListModel.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

// The sensor type the engine is told it runs on.
constexpr int kHostSensorType = 5;

std::function<void()>& glCapabilitiesReporter()
{
    // Starts empty, so initialiseHv tests it before calling.
    static std::function<void()> reporter;
    return reporter;
}

QString& versionText()
{
    static QString text;
    return text;
}

std::function<QString()>& dataFolderProvider()
{
    // Calls through to dataFolder() on each request, so no path is cached. A replacement must be
    // callable, because dataFolderPath invokes it without a test.
    static std::function<QString()> provider = [] { return dataFolder(); };
    return provider;
}

std::function<QString()>& sharedDataFolderProvider()
{
    static std::function<QString()> provider = [] { return sharedDataFolder(); };
    return provider;
}

Scene* sceneBehind(TarnOperator& op)
{
    return engine::sceneOf(op.scene());
}

std::string sceneNameOf(TarnOperator& op)
{
    Scene* scene = sceneBehind(op);
    // An engine object without a scene yields an empty name rather than an error.
    return scene != nullptr ? scene->mName : std::string();
}

} // namespace

void HvGeneralResources::setGlCapabilitiesReporter(std::function<void()> reporter)
{
    glCapabilitiesReporter() = std::move(reporter);
}

void HvGeneralResources::setVersionText(QString text)
{
    versionText() = std::move(text);
}

void HvGeneralResources::setDataFolderProvider(std::function<QString()> provider)
{
    dataFolderProvider() = std::move(provider);
}

void HvGeneralResources::setSharedDataFolderProvider(std::function<QString()> provider)
{
    sharedDataFolderProvider() = std::move(provider);
}

QString HvGeneralResources::dataFolderPath()
{
    return dataFolderProvider()();
}

QString HvGeneralResources::sharedDataFolderPath()
{
    return sharedDataFolderProvider()();
}

QString HvGeneralResources::autosaveFolder()
{
    // With a data folder of /a/Data this gives /a/Autosave. cleanPath resolves the ".." in the
    // text alone, so neither folder has to exist yet.
    return QDir::cleanPath(dataFolderPath() + "/../Autosave");
}

HvGeneralResources::HvGeneralResources()
{
    Tlog::line() << "Constructing general resources." << std::endl;
    connectDefaultProgressRelay();
}

HvGeneralResources::~HvGeneralResources() = default;

void HvGeneralResources::connectDefaultProgressRelay()
{
    // The direct connection re-emits each value in the emitting thread, before the updateProgress
    // emission returns.
    defaultRelay_ = connect(this, &HvGeneralResources::updateProgress, this,
            [this](float progress, BusyProgressReason reason) { emit externalProgress(progress, reason); },
            Qt::DirectConnection);
}

void HvGeneralResources::setSurface(QOffscreenSurface* surface)
{
    if (surface_ != nullptr)
        GS_RAISE_INTERNAL_ERROR("HvGeneralResources::setSurface: surface already set (ui/bridge/HvGeneralResources.cpp)",
                                __LINE__);
    surface_ = surface;
}

boost::weak_ptr<TarnOperator> HvGeneralResources::getOperatorForScene(const QString& name)
{
    // Held across the name comparison too, since setNewSceneToOwn can rewrite the name. The caller
    // gets a weak pointer and must lock it before use; while that lock lives, replacing the scene
    // does not destroy the engine object.
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    if (!scene_)
        return {};
    if (name.isEmpty())
        return scene_;
    // Scene names are UTF-8 on both sides, so names beyond ASCII match too.
    if (QString::fromStdString(sceneNameOf(*scene_)) == name)
        return scene_;
    return {};
}

bool HvGeneralResources::hasScene()
{
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    return static_cast<bool>(scene_);
}

void HvGeneralResources::setOperator(TarnOperator* op)
{
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    // Without this test, reset(op) would start a second, independent owner of the same object, and
    // releasing `previous` would then delete the scene just installed.
    if (op == scene_.get())
        return;
    boost::shared_ptr<TarnOperator> previous = std::move(scene_);
    scene_.reset(op);
    // The previous engine object goes here, on the engine thread, unless a
    // user-interface lock still holds it.
    previous.reset();
    emit sceneHasChanged(boost::weak_ptr<TarnOperator>(scene_));
}

std::string HvGeneralResources::getSceneName()
{
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    return scene_ ? sceneNameOf(*scene_) : std::string();
}

void HvGeneralResources::makeContextCurrent()
{
    // Without a valid context this does nothing and reports nothing to the caller.
    if (!isNullPointer(context_) && isEngineContextValid(context_))
        makeEngineContextCurrent(context_, surface_);
}

void HvGeneralResources::setNewSceneToOwn(TarnOperator* finishedScene, QString newScenLocation)
{
    // Comes before setOperator because that call may destroy the previous engine object, the same
    // order deleteTarnOperatorOnHVThread keeps.
    makeContextCurrent();
    setOperator(finishedScene);
    // A null argument just clears the scene; setOperator has already announced the change if there
    // was one.
    if (finishedScene == nullptr)
        return;
    Scene* scene = sceneBehind(*finishedScene);
    if (scene == nullptr)
        GS_RAISE_INTERNAL_ERROR("HvGeneralResources::setNewSceneToOwn: the engine object holds no scene", __LINE__);
    // A fresh scan is still called "Scene"; an appended scan keeps its name.
    if (scene->mName == "Scene") {
        const QString folder = newScenLocation.isEmpty() ? dataFolderPath() : newScenLocation;
        // The name comes from the scan's creation time, not from the moment it arrives here.
        const QString path = QDir(folder).filePath(makeDefaultSceneFileName(static_cast<std::time_t>(scene->mCreationTime)));
        // Taken only now because setOperator locks the same non-recursive mutex and has released
        // it by this point.
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        scene->mName = path.toStdString();
    }
    // The gallery shows the new scan's picture until the list reads its file.
    GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::ReadAccess thumbnail(scene->mShared.thumbnail);
    // Must follow the renaming, so that the picture is filed under the scan's final path.
    HvFileListModel::setLastScanFileAndThumbnail(QString::fromStdString(scene->mName), thumbnail.value());
}

void HvGeneralResources::deleteTarnOperatorOnHVThread(TarnOperator* op)
{
    guardSlot("deleteTarnOperatorOnHVThread", [&] {
        makeContextCurrent();
        // `op` must not be the current scene: scene_ owns that one and would delete it again.
        delete op;
        // Follows the delete so that GL deletions queued by the destructor are flushed at once.
        freeGlDeletions();
    });
}

void HvGeneralResources::initialiseHv()
{
    guardSlot("initialiseHv", [&] {
        makeContextCurrent();
        if (isEngineInitialised()) {
            Tlog::line() << "Engine already initialised; keeping its context." << std::endl;
        } else {
            // A count below 2 is passed on as 0: 1 becomes 0, while 8 stays 8.
            const int ideal = QThread::idealThreadCount();
            initialiseEngineAndLogHost(kHostSensorType, QSysInfo::prettyProductName().toStdString(),
                                       ("Orbex Version " + versionText()).toStdString(), ideal < 2 ? 0 : ideal);
            if (!setupEngineGl())
                GS_RAISE_INTERNAL_ERROR("HvGeneralResources::initialiseHv: the engine's GL set-up failed", __LINE__);
            // The scene edits after a scan (packing, cropping, the quality
            // filter) draw with these helpers and re-derive the key frames'
            // images from the read-back depth.
            installEngineSceneHelpers();
            engine::installKeyFrameRederivation();
            installKeyFrameWarp();
            if (glCapabilitiesReporter())
                glCapabilitiesReporter()();
        }
        // Waits until the GL commands issued so far have completed, so initialised() is not sent
        // while set-up work is pending. The signal is sent for an already initialised engine too.
        glFinish();
        emit initialised();
    });
}

void HvGeneralResources::shutDown()
{
    guardSlot("shutDown", [&] {
        makeContextCurrent();
        if (!isNullPointer(context_))
            releaseEngineContext(context_, surface_);
    });
}

void HvGeneralResources::freeGlDeletions()
{
    // Acts on whichever context is current in the calling thread; this method does not select one
    // itself.
    flushGlObjectDeletions();
    glFinish();
}

void HvGeneralResources::freeExcessGlResources()
{
    guardSlot("freeExcessGlResources", [&] { freeGlDeletions(); });
}
