#include "app/QMLCreatedObjectsHolder.h"

#include "app/CameraConnectionsFeed.h"
#include "ui/targets/TargetsEngineLink.h"

QMLCreatedObjectsHolder& qmlCreatedObjectsHolder()
{
    // Built on first use and never destroyed: it must outlive the application
    // object and the QML engine, and a QObject destroyed after QCoreApplication
    // is gone would touch torn-down Qt state.
    static QMLCreatedObjectsHolder* const holder = new QMLCreatedObjectsHolder();
    return *holder;
}

void QMLCreatedObjectsHolder::setCameraConnections(QObject* connections)
{
    const bool changed = held(Held::CameraConnections) != connections;
    hold(Held::CameraConnections, connections);
    if (changed)
        feedCameraConnections(qobject_cast<CameraConnections*>(connections));
}

void QMLCreatedObjectsHolder::setApi(QObject* api)
{
    HvApiItem* root = qobject_cast<HvApiItem*>(api);
    hold(Held::Api, root);
    if (root == nullptr)
        return;
    // The root item makes its engine resources once it has a window: the
    // waiting objects try again when the engine thread is initialised.
    connect(root, &HvApiItem::initialised, &TargetsEngineLink::instance(), &TargetsEngineLink::announceRootItem,
            Qt::UniqueConnection);
    TargetsEngineLink::instance().announceRootItem();
}

void QMLCreatedObjectsHolder::setTargetingItem(QObject* item)
{
    HvTargetingItem* targeting = qobject_cast<HvTargetingItem*>(item);
    hold(Held::TargetingItem, targeting);
    if (targeting != nullptr)
        targeting->attachToEngine();
}
