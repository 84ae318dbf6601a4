#pragma once

#include <Qt>

class QObject;
class QOffscreenSurface;
class QOpenGLContext;
class QThread;

// The engine thread draws and transfers with its own OpenGL context, sharing
// objects with the Qt Quick window's context, made current on an offscreen
// surface because the engine thread has no window. The engine bridge calls
// these in order: surface when its root item first gets a window, shared
// context on the first paint-node update (render thread, window context
// current), make-current at the start of each engine slot that uses GL,
// release when the engine resources shut down.

// Creates an offscreen surface for the default screen in the context's format,
// moves it to the engine thread and stores it in `surface`.
void createEngineSurface(QOffscreenSurface*& surface, const QOpenGLContext* formatSource, QThread* engineThread);
// Releases the window's context, creates a single-buffered context sharing
// with it, moves it to the engine thread and stores it in `context`. The
// caller makes the window's context current again afterwards.
void createSharedEngineContext(QOpenGLContext*& context, QOpenGLContext* shareContext, QThread* engineThread);
bool isEngineContextValid(const QOpenGLContext* context);
// Makes the context current on the surface (on no surface when it is null).
void makeEngineContextCurrent(QOpenGLContext* context, QOffscreenSurface* surface);
// Makes the context current, releases it, deletes it and clears the pointer.
void releaseEngineContext(QOpenGLContext*& context, QOffscreenSurface* surface);

template <typename T>
bool isNullPointer(const T* pointer)
{
    return pointer == nullptr;
}

// True when called on the thread the object belongs to.
bool isOwnThread(const QObject* object);

// The connection type with Qt::UniqueConnection added.
Qt::ConnectionType withUniqueConnection(Qt::ConnectionType type);
