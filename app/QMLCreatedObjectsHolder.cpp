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
    hold(Held::Api, qobject_cast<HvApiItem*>(api));
    if (api != nullptr)
        TargetsEngineLink::instance().announceRootItem();
}

void QMLCreatedObjectsHolder::setTargetingItem(QObject* item)
{
    HvTargetingItem* targeting = qobject_cast<HvTargetingItem*>(item);
    hold(Held::TargetingItem, targeting);
    if (targeting != nullptr)
        targeting->attachToEngine();
}
