#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/UserAccount.h"

namespace platform {

namespace {

bool isOwnPrivateFolder(const char* path)
{
    struct stat info {};
    return path != nullptr && *path != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid();
}

} // namespace

namespace {

std::string lockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return isOwnPrivateFolder(runtime) ? std::string(runtime) : std::string("/tmp");
}

} // namespace

std::string SingleInstanceLock::lockFilePath(const std::string& name)
{
    return lockFolder() + "/" + userScopedName(name) + ".lock";
}

std::string SingleInstanceLock::scopeTag()
{
    // FNV-1a of the folder's path: short, fixed and the same in every
    // process that resolves the same folder.
    std::uint32_t hash = 2166136261u;
    for (const char c : lockFolder()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string tag(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4)
        tag[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return tag;
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::tryAcquire(const std::string& name, Outcome& outcome)
{
    const std::string path = lockFilePath(name);
    // O_NOFOLLOW and the owner check keep another user's planted file or link
    // in a shared folder from standing in for ours.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        outcome = Outcome::Unavailable;
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode)) {
        close(fd);
        outcome = Outcome::Unavailable;
        return nullptr;
    }
    int result = 0;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        outcome = held ? Outcome::AlreadyHeld : Outcome::Unavailable;
        return nullptr;
    }
    outcome = Outcome::Acquired;
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

SingleInstanceLock::~SingleInstanceLock()
{
    flock(fd_, LOCK_UN);
    close(fd_);
}

} // namespace platform
