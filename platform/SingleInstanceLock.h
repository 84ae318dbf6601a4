#pragma once

#include <memory>
#include <string>

// Stand-in for the named mutex that keeps one instance of the program per user
// (CreateMutexA with initial ownership and ERROR_ALREADY_EXISTS). Backed by an
// exclusive flock() on an owner-only lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR when it is a folder of the user's, else /tmp), named by the
// mutex name and the user id. The kernel drops the lock when its holder ends,
// crashed or not, so a stale lock never keeps the program from starting.
namespace platform {

class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,       // this is the first instance; the lock is held until release
        AlreadyHeld,    // another process of this user holds it
        Unavailable,    // the lock file could not be used; treated as first instance
    };

    // Tries to take the lock named `name` without waiting.
    static std::unique_ptr<SingleInstanceLock> tryAcquire(const std::string& name, Outcome& outcome);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // The path of the lock file a name maps to.
    static std::string lockFilePath(const std::string& name);
    // Eight hex digits that name the lock's folder: the objects that belong
    // to "the running instance" (its message channel) carry it, so that they
    // are shared exactly by the processes that share the lock. The user's
    // programs started with other runtime folders have other instances and
    // must neither reach nor remove them.
    static std::string scopeTag();

private:
    explicit SingleInstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform
