#pragma once

#include <functional>

class QObject;

// Runs the call on the thread of the target and waits until it has run; on
// the target's own thread it runs at once. False when the call never ran:
// the target was deleted before its thread took the call. What the call
// throws is thrown again here.
//
// Like a blocking queued call, but the hand-back is ordered by a standard
// mutex, so that the thread checker sees what the call wrote before the
// waiting thread reads it (Qt's own semaphore is invisible to it). The
// target's thread must not be waiting for the caller.
bool invokeAndWait(QObject* target, std::function<void()> call);

// Queues the call on the thread of the target and returns at once, even on
// the target's own thread; the call is dropped when the target is deleted
// first. Like a queued call, but ordered by the same standard mutex, so that
// the thread checker sees what the caller wrote before the call reads it.
void invokeLater(QObject* target, std::function<void()> call);
