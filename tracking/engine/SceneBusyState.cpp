/*
 * Implements the hold, the flag and the change report under three separate mutexes, and no method
 * locks two of them at once. The callback runs under callbackMutex_, so it may ask isBusy or
 * isHeld but must not call setCallback, which would wait for that same mutex.
 */
#include "tracking/engine/SceneBusyState.h"

SceneBusyState::~SceneBusyState()
{
    // A flag still set is reported to the callback as cleared.
    setBusy(false, false);
}

void SceneBusyState::acquire()
{
    std::unique_lock<std::mutex> lock(guard_);
    // The condition is tested again after each wake-up, so of several woken waiters one takes the
    // hold.
    freed_.wait(lock, [this] { return !held_; });
    held_ = true;
}

bool SceneBusyState::tryAcquire()
{
    std::lock_guard<std::mutex> lock(guard_);
    if (held_)
        return false;
    held_ = true;
    return true;
}

void SceneBusyState::release()
{
    {
        std::lock_guard<std::mutex> lock(guard_);
        held_ = false;
    }
    freed_.notify_all();
}

void SceneBusyState::setBusy(bool busy, bool quiet)
{
    if (busy)
        acquire();
    else
        release();
    setBusyFlag(busy, quiet);
}

void SceneBusyState::setBusyFlag(bool busy, bool quiet)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(flagMutex_);
        // Compared and stored under one lock, so two threads setting the same value cannot both
        // see a change.
        changed = busy_ != busy;
        busy_ = busy;
    }
    if (!quiet && changed) {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        if (callback_)
            callback_(busy);
    }
}

bool SceneBusyState::isBusy() const
{
    std::lock_guard<std::mutex> lock(flagMutex_);
    return busy_;
}

bool SceneBusyState::isHeld() const
{
    std::lock_guard<std::mutex> lock(guard_);
    return held_;
}

void SceneBusyState::setCallback(std::function<void(bool)> callback)
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callback_ = std::move(callback);
}
