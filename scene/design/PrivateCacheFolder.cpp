/*
 * Hands out one private folder per base folder and process, remembering it in a map guarded by a
 * mutex. A known folder is checked again at each request, so a change made between two calls is
 * noticed before its path is returned. A single static object owns the map, and its destructor
 * removes the cache files and folders at normal process exit.
 */
#include "scene/design/PrivateCacheFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Tlog.h"

namespace designcache {
namespace {

constexpr const char* kCacheFileNames[] = {"/desingCacheMesh", "/desingCacheDistanceMap"};

// A folder is trusted when it is a folder itself (no link), ours, and closed
// to group and others.
bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

class PrivateFolders {
public:
    ~PrivateFolders()
    {
        for (const auto& [base, folder] : folders_) {
            // rmdir removes just an empty folder, so the cache files go first; a file that was not
            // made is passed over, as the results are ignored. A new cache file name has to be
            // added to kCacheFileNames, or its folder stays behind.
            for (const char* name : kCacheFileNames)
                std::remove((folder + name).c_str());
            ::rmdir(folder.c_str());
        }
    }

    std::string folderIn(const std::string& base, bool create)
    {
        // Held over both the lookup and mkdtemp, so that two threads asking for the same base
        // cannot each make a folder.
        std::lock_guard<std::mutex> hold(mutex_);
        const auto known = folders_.find(base);
        if (known != folders_.end()) {
            if (isPrivateFolder(known->second))
                return known->second;
            struct stat info {};
            // Something else in its place is refused; a folder removed from
            // under us (a temporary-file cleaner) is made afresh.
            if (::lstat(known->second.c_str(), &info) == 0 || errno != ENOENT) {
                Tlog::line().markError() << "The design cache folder " << known->second << " is no longer private"
                                         << std::endl;
                return {};
            }
            folders_.erase(known);
        }
        if (!create)
            return {};
        std::string pattern = base + "/orbex-design-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkdtemp needs a writable, null-terminated buffer, since it overwrites the six X in
        // place.
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            Tlog::line().markError() << "Could not make a private design cache folder in " << base << ": "
                                     << std::strerror(errno) << std::endl;
            return {};
        }
        const std::string folder(name.data());
        if (!isPrivateFolder(folder)) {
            Tlog::line().markError() << "The design cache folder " << folder << " is not private" << std::endl;
            return {};
        }
        folders_.emplace(base, folder);
        return folder;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> folders_;
};

PrivateFolders& privateFolders()
{
    static PrivateFolders folders;
    return folders;
}

} // namespace

std::string privateFolderIn(const std::string& base, bool create)
{
    if (base.empty())
        return {};
    return privateFolders().folderIn(base, create);
}

} // namespace designcache
