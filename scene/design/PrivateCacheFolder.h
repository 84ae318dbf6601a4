#pragma once

#include <string>

// The design cache files keep fixed names. Put straight into a shared folder
// (the system's temporary folder), another user could plant them there, or
// links in their place that turn our writes onto files of ours. They go
// instead into a folder inside the given one that only this user and this
// process know: made by mkdtemp (mode 0700, a name nobody can guess), checked
// to be a real folder we own that nobody else may enter, and removed with its
// files when the process ends. Every record naming the same base folder in
// this process shares the one private folder.
namespace designcache {

// The private folder inside `base`; made on first call with `create`, empty
// when it does not exist (yet) or cannot be made or trusted (logged).
std::string privateFolderIn(const std::string& base, bool create);

} // namespace designcache
