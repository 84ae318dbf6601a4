#pragma once

// Keeps a scene "busy" while one thread works on it. Whoever makes it busy
// waits until no one else holds it; clearing may happen on another thread
// than the one that set it (the engine bridge sets busy on the engine thread
// and the scene view clears it on the render thread), so the hold is a flag
// under a mutex with a condition variable, never a mutex held across calls.

#include <condition_variable>
#include <functional>
#include <mutex>

class SceneBusyState {
public:
    SceneBusyState() = default;
    ~SceneBusyState();
    SceneBusyState(const SceneBusyState&) = delete;
    SceneBusyState& operator=(const SceneBusyState&) = delete;

    // busy = true waits until the hold is free, then takes it; busy = false
    // gives it back. Then the flag is stored; unless quiet, a changed value
    // reaches the callback.
    void setBusy(bool busy, bool quiet);
    // Gives the hold back without touching the flag or the callback (the
    // unwinding path of an exception, and the engine's destructor).
    void release();
    // Takes the hold without touching the flag or the callback.
    void acquire();
    // Takes the hold when it is free, without waiting, flag or callback: the
    // render thread skips a frame rather than wait for an engine operation.
    bool tryAcquire();
    // Stores the flag and reports a change (unless quiet) without taking or
    // giving back the hold: what the user interface sees, nothing more.
    void setBusyFlag(bool busy, bool quiet);
    bool isBusy() const;
    bool isHeld() const;
    void setCallback(std::function<void(bool)> callback);

private:
    mutable std::mutex guard_;
    std::condition_variable freed_;
    bool held_ = false;  // under guard_
    mutable std::mutex flagMutex_;
    bool busy_ = false;  // under flagMutex_
    std::mutex callbackMutex_;
    std::function<void(bool)> callback_;  // under callbackMutex_
};
