#include "shell/EngineGlContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>

void createEngineSurface(QOffscreenSurface*& surface, const QOpenGLContext* formatSource, QThread* engineThread)
{
    auto* created = new QOffscreenSurface(QGuiApplication::primaryScreen());
    if (formatSource != nullptr)
        created->setFormat(formatSource->format());
    created->create();
    created->moveToThread(engineThread);
    surface = created;
}

void createSharedEngineContext(QOpenGLContext*& context, QOpenGLContext* shareContext, QThread* engineThread)
{
    shareContext->doneCurrent();
    auto* created = new QOpenGLContext();
    QSurfaceFormat format = shareContext->format();
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    created->setFormat(format);
    created->setShareContext(shareContext);
    created->create();
    created->moveToThread(engineThread);
    context = created;
}

bool isEngineContextValid(const QOpenGLContext* context)
{
    return context != nullptr && context->isValid();
}

void makeEngineContextCurrent(QOpenGLContext* context, QOffscreenSurface* surface)
{
    context->makeCurrent(surface);
}

void releaseEngineContext(QOpenGLContext*& context, QOffscreenSurface* surface)
{
    if (context == nullptr)
        return;
    context->makeCurrent(surface);
    context->doneCurrent();
    delete context;
    context = nullptr;
}

bool isOwnThread(const QObject* object)
{
    return object->thread() == QThread::currentThread();
}

Qt::ConnectionType withUniqueConnection(Qt::ConnectionType type)
{
    return static_cast<Qt::ConnectionType>(type | Qt::UniqueConnection);
}
