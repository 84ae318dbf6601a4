/*
 * Links the page to the engine's resource object through queued calls in both directions.
 * Announcements arrive as queued signals, and saves, loads and the final discard go out by method
 * name. A loaded scene with a save kind set leads to an indication, then a signal to the page,
 * then the queued save. The calls that need the root item use the guarded pointer set by attach,
 * and the two page requests try to attach by themselves when it is null.
 */
#include "ui/sceneview/SceneViewAutoSave.h"

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/options/SceneExportOptions.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The background indication's reason: a save.
constexpr BusyProgressReason kSaveReason = 2;

// Created on first use, so it can be set or read during static initialisation. It holds an empty
// function until a provider is set.
std::function<HvApiItem*()>& rootItemProvider()
{
    static std::function<HvApiItem*()> provider;
    return provider;
}

} // namespace

TarnSerializationFormat automaticSaveFormat(const Scene& scene)
{
    return scene.serializationFormat() == SerializeHvLight ? SerializeHvLight : SerializeHv;
}

void SceneViewAutoSave::setRootItemProvider(std::function<HvApiItem*()> provider)
{
    rootItemProvider() = std::move(provider);
}

SceneViewAutoSave::SceneViewAutoSave(QObject* parent) : QObject(parent) {}

SceneViewAutoSave::~SceneViewAutoSave()
{
    // The guarded pointer is null once the root item has gone; then nothing is left to ask.
    HvGeneralResources* general = api_ != nullptr ? api_->generalResources() : nullptr;
    if (general == nullptr)
        return;
    // Method names given as text are looked up at run time, so renaming one of these methods would
    // not stop the build. Queued calls to one object run in the order they are posted here.
    QMetaObject::invokeMethod(general, "freeExcessGlResources", Qt::QueuedConnection);
    QMetaObject::invokeMethod(general, "discardPrincipalScene", Qt::QueuedConnection);
}

bool SceneViewAutoSave::attachToApi()
{
    // Without a provider a null item goes on to attach, which logs the error and returns false.
    return attach(rootItemProvider() ? rootItemProvider()() : nullptr);
}

bool SceneViewAutoSave::attach(HvApiItem* api)
{
    if (api == nullptr || api->generalResources() == nullptr) {
        Tlog::line().markError() << "SceneViewAutoSave: no engine objects to follow" << std::endl;
        return false;
    }
    // Set only after the check, so a failed attach keeps the item followed before.
    api_ = api;
    // Queued: the slots run in this object's thread, whichever thread emits. Unique: attaching
    // twice to the same item does not start two saves for one announcement.
    const auto queued = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    HvGeneralResources* resources = api->generalResources();
    connect(resources, &HvGeneralResources::newSceneLoaded, this, &SceneViewAutoSave::onSceneLoaded, queued);
    connect(resources, &HvGeneralResources::savedScene, this, &SceneViewAutoSave::sceneSaved, queued);
    connect(resources, &HvGeneralResources::errorWritingSceneToFile, this, &SceneViewAutoSave::onSaveFailed, queued);
    connect(resources, &HvGeneralResources::sceneLoadFailed, this, &SceneViewAutoSave::onLoadFailed, queued);
    return true;
}

void SceneViewAutoSave::onSceneLoaded(boost::weak_ptr<TarnOperator> scene, SceneState)
{
    // The signal was queued, so the scene may have been dropped by now; the lock keeps it alive
    // for the rest of the method.
    boost::shared_ptr<TarnOperator> engine = scene.lock();
    if (!engine || api_ == nullptr || api_->generalResources() == nullptr)
        return;
    const std::uint8_t kind = engine->saveKind;
    // Kind 0 needs no save, 2 is an appended scan, and any other value is shown as a new scan.
    if (kind == 0)
        return;
    const TarnSerializationFormat format = automaticSaveFormat(engine->sceneModel());
    const QString message = kind == 2 ? tr("Autosaving appended scan...") : tr("Saving new scan...");
    api_->onReceivedStartBackgroundProgress(message, false, kSaveReason);
    emit autoSaveStarted(message);
    // Always in the scene's own coordinates, whatever the view shows.
    QMetaObject::invokeMethod(api_->generalResources(), "saveScene", Qt::QueuedConnection,
                              Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(0)),
                              Q_ARG(TarnSerializationFormat, format));
}

// Line breaks become spaces in a copy, which keeps the log entry on one line, while the page
// receives the message unaltered.
void SceneViewAutoSave::onSaveFailed(QString message)
{
    // The log is where support looks first; the page shows the same text.
    Tlog::line().markError() << "Saving the scan failed: " << QString(message).replace('\n', ' ').toStdString()
                             << std::endl;
    emit saveFailed(message);
}

void SceneViewAutoSave::onLoadFailed(QString path, QString reason)
{
    Tlog::line().markError() << "The scan " << path.toStdString() << " could not be read: " << reason.toStdString()
                             << std::endl;
    emit loadFailed(path, reason);
}

void SceneViewAutoSave::saveSceneAs(QString path)
{
    // When attaching fails, the error is in the log and no signal answers the request.
    if (api_ == nullptr && !attachToApi())
        return;
    Tlog::line() << "Saving the scan as " << path.toStdString() << "." << std::endl;
    QMetaObject::invokeMethod(api_->generalResources(), "saveSceneAs", Qt::QueuedConnection, Q_ARG(QString, path),
                              Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(0)),
                              Q_ARG(QString, nativeFileExtensionWithDot()));
}

void SceneViewAutoSave::requestScene(QString path)
{
    if (api_ == nullptr && !attachToApi())
        return;
    QMetaObject::invokeMethod(api_->generalResources(), "loadScene", Qt::QueuedConnection, Q_ARG(QString, path),
                              Q_ARG(bool, false));
}
