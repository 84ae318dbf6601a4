#pragma once

#include <mutex>

// Set by the user interface to stop a long export; the writers poll it
// between chunks of work and stop with a GSUserException.
class CancelFlag {
public:
    void set()
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    bool isSet() const
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
};
