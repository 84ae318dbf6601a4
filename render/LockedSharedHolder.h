#pragma once

#include <memory>
#include <mutex>

// A process-wide shared object made by its first user under a lock, so that
// two threads asking at once never build two. When making it throws, the
// holder stays empty and the exception passes to the caller; the next caller
// tries again.
template <typename T>
class LockedSharedHolder {
public:
    template <typename Make>
    std::shared_ptr<T> getOrMake(Make make)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!object_)
            object_ = make();
        return object_;
    }
    std::shared_ptr<T> current() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return object_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> object_;
};
