#pragma once

// Replacing a file so that a crash, a kill or a full disk at any moment leaves
// either the old file or the complete new one, never a mix or a stub: the new
// contents go to a temporary file in the target's folder, are flushed and
// synced to the disk, and only then renamed over the target (rename within one
// file system is atomic); the folder is synced afterwards so that the rename
// itself survives a power loss.

#include <functional>
#include <ostream>
#include <string>

namespace platform {

struct CrashSafeWriteResult {
    enum class Step { None, NotRegularFile, Open, Permissions, Write, Writer, Sync, Close, Rename };
    bool ok = false;
    int error = 0;          // errno of the failing step, 0 when the writer failed
    Step step = Step::None; // the step that failed
};

// The steps underneath: a temporary file beside a target that replaces the
// target only on commit. Writers that need their own buffering (exports
// writing gigabytes through stdio) write to fd() themselves.
class PendingFileReplacement {
public:
    // Creates the temporary file; status() tells whether that worked (a
    // target that exists but is no regular file is refused).
    explicit PendingFileReplacement(std::string target);
    ~PendingFileReplacement(); // closes and removes the temporary file unless committed
    PendingFileReplacement(const PendingFileReplacement&) = delete;
    PendingFileReplacement& operator=(const PendingFileReplacement&) = delete;

    const CrashSafeWriteResult& status() const { return status_; }
    int fd() const { return fd_; }
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporary_; }

    // Syncs and closes the temporary file, renames it over the target and
    // syncs the folder. Everything written must have reached fd() already.
    CrashSafeWriteResult commit();
    // Like commit, but gives the file the name `finalPath` (in the target's
    // folder) only while that name is free: whatever stands there is never
    // replaced. A taken name fails with step Rename and EEXIST, and the
    // caller may try another name.
    CrashSafeWriteResult commitAsNewFile(const std::string& finalPath);

private:
    CrashSafeWriteResult fail(CrashSafeWriteResult::Step step, int error);
    // Syncs and closes the temporary file once; false (status set) on failure.
    bool finishWriting();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
    CrashSafeWriteResult status_;
};

// Calls write with a binary stream onto the temporary file. The target is
// replaced only when write returns true and every byte reached the disk; in
// every other case the temporary file is removed and the target is left as it
// was. A target that exists but is no regular file is refused (a rename would
// replace a folder entry of another kind). An exception thrown by write
// removes the temporary file and passes on. The new file keeps the old file's
// permission bits.
CrashSafeWriteResult writeFileCrashSafe(const std::string& path, const std::function<bool(std::ostream&)>& write);

// Why a write failed, in words for an error line or message.
std::string describeFailure(const CrashSafeWriteResult& result);

// The temporary file's name for a target: same folder, a name starting with
// the target's, marked as unfinished.
bool isCrashSafeTemporaryOf(const std::string& candidatePath, const std::string& targetPath);

// The process that wrote a temporary file of ours, read from its name
// ("<target>.saving-<pid>-<serial>", nothing else); 0 for any other name.
long crashSafeTemporaryWriter(const std::string& fileName);

// Removes the temporary files in `folder` that a process left when it was
// killed or crashed while writing: only names of exactly our form, regular
// files of this user, whose writer is no longer running (never this
// process's own). With `targetName` only those of that target. Returns how
// many were removed.
std::size_t removeStaleCrashSafeTemporaries(const std::string& folder, const std::string& targetName = {});

} // namespace platform
