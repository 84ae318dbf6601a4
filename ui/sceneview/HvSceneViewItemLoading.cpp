// The scene view item's scene: load requests to the engine thread, the
// automatic save of a finished scan when it is announced, and giving the scan
// back when the view goes.

#include "ui/sceneview/HvSceneViewItem.h"

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/options/SceneExportOptions.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The number pairs the start of a progress indication with its stop: requestSceneLoad starts under
// kLoadReason, and the stop must pass the same value.
constexpr BusyProgressReason kLoadReason = 1;
constexpr BusyProgressReason kSaveReason = 2;

std::function<HvApiItem*()>& rootItemProvider()
{
    // Built at the first call, so it exists whenever the setter or rootApiItem needs it, whatever
    // the order in which the program's static objects are set up.
    static std::function<HvApiItem*()> provider;
    return provider;
}

} // namespace

// A light scan stays light when it is saved automatically. Whatever other format the scene
// reports, the result is SerializeHv.
TarnSerializationFormat automaticSaveFormat(const Scene& scene)
{
    return scene.serializationFormat() == SerializeHvLight ? SerializeHvLight : SerializeHv;
}

void HvSceneViewItem::setRootItemProvider(std::function<HvApiItem*()> provider)
{
    rootItemProvider() = std::move(provider);
}

// Returns a reference to the one hook of the process, which is what lets setConstructionHook
// assign through it.
std::function<void(HvSceneViewItem&)>& HvSceneViewItem::constructionHook()
{
    static std::function<void(HvSceneViewItem&)> hook;
    return hook;
}

void HvSceneViewItem::setConstructionHook(std::function<void(HvSceneViewItem&)> hook)
{
    constructionHook() = std::move(hook);
}

HvGeneralResources* HvSceneViewItem::generalResources() const
{
    return api_ != nullptr ? api_->generalResources() : nullptr;
}

HvApiItem* HvSceneViewItem::rootApiItem()
{
    // Calling an empty std::function throws, so a provider that was not set gives null here, and
    // attach turns that into a logged failure.
    return rootItemProvider() ? rootItemProvider()() : nullptr;
}

bool HvSceneViewItem::attachToApi()
{
    return attach(rootApiItem());
}

// Needs both the api item and its engine resources. If either is null nothing is connected and
// api_ keeps its value, so a later load or save request tries again.
bool HvSceneViewItem::attach(HvApiItem* api)
{
    if (api == nullptr || api->generalResources() == nullptr) {
        Tlog::line().markError() << "HvSceneViewItem: no engine objects to follow" << std::endl;
        return false;
    }
    api_ = api;
    // A queued slot runs in the thread of this item even if the engine thread emits the signal.
    // The unique flag keeps a second attach to the same objects from doubling the member-function
    // connections.
    const auto queued = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    HvGeneralResources* resources = api->generalResources();
    connect(resources, &HvGeneralResources::newSceneLoaded, this, &HvSceneViewItem::onFileLoaded, queued);
    connect(resources, &HvGeneralResources::savedScene, this, &HvSceneViewItem::sceneSaved, queued);
    connect(resources, &HvGeneralResources::errorWritingSceneToFile, this, &HvSceneViewItem::onSaveFailed, queued);
    connect(resources, &HvGeneralResources::sceneLoadFailed, this, &HvSceneViewItem::onLoadFailed, queued);
    connectEngineAnswers(resources);
    // Frames are skipped while the engine works on the scan: draw again once
    // it is done.
    connect(resources, &HvGeneralResources::sceneBusyChanged, this, &HvSceneViewItem::onSceneBusyChanged, queued);
    // With no other flag the connection type stays automatic: a direct call when the signal is
    // emitted in the thread of the api item, a queued one otherwise.
    const auto unique = Qt::UniqueConnection;
    connect(this, &HvSceneViewItem::startBackgroundProgress, api, &HvApiItem::onReceivedStartBackgroundProgress, unique);
    connect(this, &HvSceneViewItem::stopBackgroundProgress, api, &HvApiItem::onReceivedStopBackgroundProgress, unique);
    connect(this, &HvSceneViewItem::updateProgress, api, &HvApiItem::onReceivedUpdateProgress, unique);
    connect(resources, &HvGeneralResources::fileLoadError, this, [this] {
        if (api_ != nullptr)
            api_->onReceivedStopProgress(kLoadReason);
        emit fileLoadError();
    }, queued);
    return true;
}

// Loads on a change of path. Setting the same path again does nothing, which is why requestScene
// exists; an empty path is stored and announced, then logged, but nothing is loaded.
void HvSceneViewItem::setSource(const QString& path)
{
    if (source_ == path)
        return;
    source_ = path;
    emit sourceChanged();
    if (source_.isEmpty()) {
        Tlog::line().markError() << "HvSceneViewItem::onSourceChanged(): Empty file path!" << std::endl;
        return;
    }
    requestSceneLoad(false);
}

void HvSceneViewItem::requestScene(QString path)
{
    // setSource would ignore a path equal to the current one, so a repeated request goes to the
    // load directly. If both are empty, setSource is called and returns at once.
    if (path == source_ && !path.isEmpty())
        requestSceneLoad(false);
    else
        setSource(path);
}

void HvSceneViewItem::requestSceneLoad(bool forceReload)
{
    // The item attaches on the first request if it has not done so before; without engine objects
    // the request ends here, before any progress is shown.
    if (api_ == nullptr && !attachToApi())
        return;
    Tlog::line() << "Request scene load (" << source_.toStdString() << ")." << std::endl;
    forgetLastRenderedView();
    api_->onReceivedStartProgress(tr("Loading scene..."), false, kLoadReason);
    setSceneIsLoading(true);
    // The method is found by name and argument types at run time, so a change to loadScene's
    // signature breaks this line without a compile error. The call just queues the work and
    // returns before the load has begun.
    QMetaObject::invokeMethod(api_->generalResources(), "loadScene", Qt::QueuedConnection, Q_ARG(QString, source_),
                              Q_ARG(bool, forceReload));
    // The loading indication ends with the first frame of the new scene.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &HvSceneViewItem::renderingFinished, this, [this, once] {
        // The connection handle exists only after connect returns, when the lambda has already
        // been built, hence the shared holder that is filled in afterwards. Disconnecting first
        // makes this run for one frame and not for those after it.
        disconnect(*once);
        Tlog::line() << "The scan is shown." << std::endl;
        if (api_ != nullptr)
            api_->onReceivedStopProgress(kLoadReason);
    });
}

// Emits on every call, even if the value stays the same, unlike the setters that compare first.
void HvSceneViewItem::setSceneIsLoading(bool loading)
{
    sceneIsLoading_ = loading;
    emit sceneLoadingChanged();
}

void HvSceneViewItem::startAutomaticSave(TarnOperator& engine)
{
    HvGeneralResources* resources = generalResources();
    const std::uint8_t kind = engine.saveKind;
    // Kind 0 means there is nothing to save. Kind 2 gets the message for an appended scan, and any
    // other value the one for a new scan.
    if (kind == 0 || resources == nullptr)
        return;
    // The format is settled now, from the scene as it is at the announcement, and travels with the
    // queued call.
    const TarnSerializationFormat format = automaticSaveFormat(engine.sceneModel());
    const QString message = kind == 2 ? tr("Autosaving appended scan...") : tr("Saving new scan...");
    emit startBackgroundProgress(message, false, kSaveReason);
    emit autoSaveStarted(message);
    // Always in the scene's own coordinates, whatever the view shows.
    QMetaObject::invokeMethod(resources, "saveScene", Qt::QueuedConnection,
                              Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(0)),
                              Q_ARG(TarnSerializationFormat, format));
}

// A failed export arrives through the same signal as a failed save. takeExportFailure is asked
// first, and if it claims the message, nothing is logged or emitted here. Line breaks are replaced
// in a copy for the log, so the page still gets the text as it came.
void HvSceneViewItem::onSaveFailed(QString message)
{
    if (takeExportFailure(message))
        return;
    // The log is where support looks first; the page shows the same text.
    Tlog::line().markError() << "Saving the scan failed: " << QString(message).replace('\n', ' ').toStdString()
                             << std::endl;
    emit saveFailed(message);
}

void HvSceneViewItem::onLoadFailed(QString path, QString reason)
{
    Tlog::line().markError() << "The scan " << path.toStdString() << " could not be read: " << reason.toStdString()
                             << std::endl;
    emit loadFailed(path, reason);
}

void HvSceneViewItem::saveSceneAs(QString path)
{
    if (api_ == nullptr && !attachToApi())
        return;
    Tlog::line() << "Saving the scan as " << path.toStdString() << "." << std::endl;
    // Transform code 0 is the one the automatic save uses: the scene's own coordinates. The
    // extension goes along as a separate argument and is not appended to the path here.
    QMetaObject::invokeMethod(api_->generalResources(), "saveSceneAs", Qt::QueuedConnection, Q_ARG(QString, path),
                              Q_ARG(OutputTransformCode, static_cast<OutputTransformCode>(0)),
                              Q_ARG(QString, nativeFileExtensionWithDot()));
}

void HvSceneViewItem::releaseSceneOnDestruction()
{
    Tlog::line() << "HvSceneViewItem dtor (" << (isSecondaryScene_ ? "secondary" : "primary") << ")." << std::endl;
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    // A secondary view leaves the scan alone, and with the engine gone there is nothing to give
    // back.
    if (isSecondaryScene_ || !engine)
        return;
    // The engine can outlive this item, so what is registered under the item's address has to go
    // first. It stands before the test for resources, so it also happens when there are none.
    engine->clearModifiedCallback(this);
    HvGeneralResources* resources = generalResources();
    if (resources == nullptr)
        return;
    // Leaving the view ends the scan's stay in memory unless a scan is to be
    // appended to it: the engine thread drops it after any save still queued.
    QMetaObject::invokeMethod(resources, "freeExcessGlResources", Qt::QueuedConnection);
    // Both calls are queued to the same object and run in the order they were posted, so the
    // discard comes last. With an append ahead, just the first is sent and the scan stays.
    if (!isGoingToAppend_)
        QMetaObject::invokeMethod(resources, "discardPrincipalScene", Qt::QueuedConnection);
}
