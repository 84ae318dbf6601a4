#include "platform/CrashSafeFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr const char* kTemporaryMark = ".saving-";

// An output buffer onto a file descriptor that remembers the first write
// error instead of hiding it in a stream state the writer might clear.
class FdOutputBuffer : public std::streambuf {
public:
    explicit FdOutputBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

    // Writes what is buffered; false once any write failed.
    bool drain()
    {
        if (error_ == 0 && !writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase())))
            error_ = errno != 0 ? errno : EIO;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }
    int error() const { return error_; }

protected:
    int_type overflow(int_type ch) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool writeAll(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryNameFor(const std::string& path)
{
    static std::atomic<unsigned> serial{0};
    return path + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
}

// Makes a finished rename durable; a folder that cannot be opened or synced
// (some file systems refuse) does not undo a rename that already happened.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

using Step = CrashSafeWriteResult::Step;

CrashSafeWriteResult failed(Step step, int error)
{
    return {false, error, step};
}

} // namespace

std::string describeFailure(const CrashSafeWriteResult& result)
{
    if (result.step == Step::NotRegularFile)
        return "it is not a regular file";
    return result.error != 0 ? std::strerror(result.error) : "the data could not be written";
}

bool isCrashSafeTemporaryOf(const std::string& candidatePath, const std::string& targetPath)
{
    const std::string prefix = targetPath + kTemporaryMark;
    return candidatePath.size() > prefix.size() && candidatePath.compare(0, prefix.size(), prefix) == 0;
}

namespace {

// Decimal digits only, no sign, at most 18 of them.
bool parseCount(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool writerIsGone(long pid)
{
    if (pid <= 0 || pid == static_cast<long>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

long crashSafeTemporaryWriter(const std::string& fileName)
{
    const std::string mark = kTemporaryMark;
    const auto at = fileName.rfind(mark);
    if (at == std::string::npos || at == 0)
        return 0;
    const std::string tail = fileName.substr(at + mark.size());
    const auto dash = tail.find('-');
    long pid = 0;
    long serial = 0;
    if (dash == std::string::npos || !parseCount(tail.substr(0, dash), pid) || !parseCount(tail.substr(dash + 1), serial))
        return 0;
    return pid;
}

std::size_t removeStaleCrashSafeTemporaries(const std::string& folder, const std::string& targetName)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    const std::string prefix = targetName.empty() ? std::string() : targetName + kTemporaryMark;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long writer = crashSafeTemporaryWriter(name);
        if (writer == 0 || !writerIsGone(writer))
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            stale.push_back(path);
    }
    ::closedir(dir);
    std::size_t removed = 0;
    for (const std::string& path : stale)
        removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    return removed;
}

PendingFileReplacement::PendingFileReplacement(std::string target) : target_(std::move(target))
{
    // What an earlier, killed write of the same target left behind.
    removeStaleCrashSafeTemporaries(folderOf(target_), baseNameOf(target_));
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        fail(Step::NotRegularFile, EISDIR);
        return;
    }
    temporary_ = temporaryNameFor(target_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
        temporary_.clear();
        fail(Step::Open, errno);
        return;
    }
    if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        fail(Step::Permissions, errno);
        return;
    }
    status_ = {true, 0, Step::None};
}

PendingFileReplacement::~PendingFileReplacement()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

CrashSafeWriteResult PendingFileReplacement::fail(Step step, int error)
{
    status_ = failed(step, error);
    return status_;
}

bool PendingFileReplacement::finishWriting()
{
    if (fd_ < 0)
        return true; // synced and closed by an earlier attempt
    if (::fsync(fd_) != 0) {
        fail(Step::Sync, errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail(Step::Close, errno);
        return false;
    }
    return true;
}

CrashSafeWriteResult PendingFileReplacement::commitAsNewFile(const std::string& finalPath)
{
    if (committed_ || !status_.ok || !finishWriting())
        return status_;
    int result = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace rename: a hard link is just as
        // exclusive, and the temporary name goes afterwards.
        result = ::link(temporary_.c_str(), finalPath.c_str());
        if (result == 0)
            ::unlink(temporary_.c_str());
    }
    if (result != 0)
        return failed(Step::Rename, errno); // the temporary file stays for another name
    committed_ = true;
    syncFolder(folderOf(finalPath));
    return status_;
}

CrashSafeWriteResult PendingFileReplacement::commit()
{
    if (committed_ || !status_.ok || !finishWriting())
        return status_;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(Step::Rename, errno);
    committed_ = true;
    syncFolder(folderOf(target_));
    return status_;
}

CrashSafeWriteResult writeFileCrashSafe(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    PendingFileReplacement replacement(path);
    if (!replacement.status().ok)
        return replacement.status();

    FdOutputBuffer buffer(replacement.fd());
    bool written = false;
    {
        std::ostream stream(&buffer);
        written = write(stream);
        stream.flush();
        written = written && !stream.fail();
    }
    if (!buffer.drain())
        return failed(Step::Write, buffer.error());
    if (!written)
        return failed(Step::Writer, 0);
    return replacement.commit();
}

} // namespace platform
