#pragma once

// The engine thread's whole-scene object: it owns the engine's OpenGL context
// on an offscreen surface and the current engine object ("the scene"). QML
// items reach it by invoking its slots by name; a few read-only queries are
// called directly from the GUI thread and take the resources mutex.

#include "shell/BusyProgressReason.h"
#include "tracking/engine/TarnOperator.h"

#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;


// What newSceneLoaded tells about the scene that arrived.
struct SceneState {
    std::int32_t numQuinces = 0;
    bool postProcessed = false;
    std::uint8_t minWeightVersion = 255;
};

// Local time as "YYYY_MM_DD__hh_mm_ss".
QString formatTimestampForFileName(std::time_t time);
// formatTimestampForFileName(time) + ".hv".
QString makeDefaultSceneFileName(std::time_t time);

// The cancellation request handed to long scene operations; its readers poll it.
class CancelFlag {
public:
    bool isSet() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void set(bool value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = value;
    }

private:
    mutable std::mutex mutex_;
    bool value_ = false;
};

class HvGeneralResources : public QObject {
    Q_OBJECT
public:
    HvGeneralResources();
    ~HvGeneralResources() override;

    // Stored once; a second surface is an internal error.
    void setSurface(QOffscreenSurface* surface);
    // Owned from now on; deleted by shutDown.
    void setContext(QOpenGLContext* context) { context_ = context; }
    QOpenGLContext*& contextHolder() { return context_; }

    // Direct calls from other threads, under the resources mutex. An empty
    // name gives the current scene whatever its name.
    boost::weak_ptr<TarnOperator> getOperatorForScene(const QString& name);
    bool hasScene();
    // Installs `op` as the scene (owning it) unless it already is the scene.
    void setOperator(TarnOperator* op);

    // The engine's process-wide start-up hooks: the program supplies the host
    // description, GL capability report and version text; tests replace them.
    static void setGlCapabilitiesReporter(std::function<void()> reporter);
    static void setVersionText(QString versionText);
    // Where a fresh scan is named when setNewSceneToOwn gets no location.
    static void setDataFolderProvider(std::function<QString()> provider);

    CancelFlag& cancelFlag() { return cancelFlag_; }

signals:
    void initialised();
    void startingSceneLoad();
    void startingPostProcessing();
    void sceneHasChanged(boost::weak_ptr<TarnOperator> scenePtr);
    void sceneContentHasChanged();
    void newSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void fileLoadError();
    void errorWritingSceneToFile(QString err_msg);
    void savedScene(QString filePath);
    void exportedScene(QString filePath);
    void startProgress(QString msg, bool isIndeterminate, BusyProgressReason reason);
    void updateProgress(float prog, BusyProgressReason reason);
    void stopProgress(BusyProgressReason reason);
    void externalProgress(float prog, BusyProgressReason reason);
    void showBackgroundProgressVis(QString msg, bool isIndeterminate, BusyProgressReason reason);
    void hideBackgroundProgressVis(BusyProgressReason reason);
    void updateBackgroundProgressVis(float prog, BusyProgressReason reason);
    void postProcFinished(bool success, bool selectTargetCoords);
    void principalPlaneAnalysisFinished(bool success);
    void batchPostProcFinished(bool success);
    void batchPostProcFinishedFile(bool success, QString absFilePath);
    void sceneBusyChanged(bool busy);
    void wholeSceneRemoved();
    void sceneNeedsSoftRedraw();
    void sceneNeedsHardRedraw();

public slots:
    void setNewSceneToOwn(TarnOperator* finishedScene, QString newScenLocation);
    void deleteTarnOperatorOnHVThread(TarnOperator* op);
    std::string getSceneName();
    void initialiseHv();
    void shutDown();
    void onAppClosing() {}
    void freeExcessGlResources();

private:
    void connectDefaultProgressRelay();
    // Makes the engine context current when it exists and is valid.
    void makeContextCurrent();
    void freeGlDeletions();

    QOffscreenSurface* surface_ = nullptr;
    QOpenGLContext* context_ = nullptr;
    boost::shared_ptr<TarnOperator> scene_;
    CancelFlag cancelFlag_;
    float progressRangeStart_ = 0.0f;
    float progressRangeEnd_ = 0.0f;
    std::mutex resourcesMutex_;
};

Q_DECLARE_METATYPE(SceneState)
Q_DECLARE_METATYPE(boost::weak_ptr<TarnOperator>)
Q_DECLARE_METATYPE(TarnOperator*)
