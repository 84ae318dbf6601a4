#include "app/QMLCreatedObjectsHolder.h"

#include "app/CameraConnectionsFeed.h"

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
