#pragma once

// The scene view's automatic save of a finished scan: when the engine thread
// announces a scene whose save kind is set (a new or appended scan not saved
// yet), it shows a background indication and queues the native save. Until
// the scene view itself joins the program, the 3D page holds one of these.

#include <QObject>
#include <QPointer>
#include <QString>

#include <boost/weak_ptr.hpp>

#include "scene/io/TarnSerializationFormat.h"
#include "ui/bridge/HvGeneralResources.h"

class HvApiItem;
class Scene;

// The format an automatic save writes: the light variant for a scene read
// from a light-variant file (an append to it stays light), the native format
// for every other scene, new scans included.
TarnSerializationFormat automaticSaveFormat(const Scene& scene);

class SceneViewAutoSave : public QObject {
    Q_OBJECT
public:
    // Where the root item is found (the program's holder of QML-made objects).
    static void setRootItemProvider(std::function<HvApiItem*()> provider);

    explicit SceneViewAutoSave(QObject* parent = nullptr);
    // Leaving the 3D page ends the scan's stay in memory, as closing the
    // scene view does: the engine thread drops the scene (after any save
    // still queued there) and the GL objects it no longer needs.
    ~SceneViewAutoSave() override;

    // Follows the scene announcements of this root item's engine objects.
    bool attach(HvApiItem* api);
    Q_INVOKABLE bool attachToApi();
    // Asks the engine thread for the scene at `path`; the scene it holds
    // already is announced again, which runs the automatic save.
    Q_INVOKABLE void requestScene(QString path);
    // Saves the held scene as a native scan file at `path` (the user's choice
    // after a failed save); answered by sceneSaved or saveFailed.
    Q_INVOKABLE void saveSceneAs(QString path);

signals:
    // The text of the background indication of a started automatic save.
    void autoSaveStarted(QString message);
    // The engine's answers about the held scene, for the page to show.
    void sceneSaved(QString path);
    void saveFailed(QString message);
    void loadFailed(QString path, QString reason);

public slots:
    void onSceneLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void onSaveFailed(QString message);
    void onLoadFailed(QString path, QString reason);

private:
    // Guarded: at shutdown the root item may go before the 3D page.
    QPointer<HvApiItem> api_;
};
