#include "platform/CrashSafeFile.h"

#include <atomic>
#include <cerrno>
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

bool isCrashSafeTemporaryOf(const std::string& candidatePath, const std::string& targetPath)
{
    const std::string prefix = targetPath + kTemporaryMark;
    return candidatePath.size() > prefix.size() && candidatePath.compare(0, prefix.size(), prefix) == 0;
}

CrashSafeWriteResult writeFileCrashSafe(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return failed(Step::NotRegularFile, EISDIR);

    const std::string temporary = temporaryNameFor(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return failed(Step::Open, errno);

    // Closes and removes the temporary file on every way out but success.
    struct Cleanup {
        int fd;
        const std::string& temporary;
        bool keep = false;
        ~Cleanup()
        {
            if (fd >= 0)
                ::close(fd);
            if (!keep)
                ::unlink(temporary.c_str());
        }
    } cleanup{fd, temporary};

    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return failed(Step::Permissions, errno);

    FdOutputBuffer buffer(fd);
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
    if (::fsync(fd) != 0)
        return failed(Step::Sync, errno);
    cleanup.fd = -1;
    if (::close(fd) != 0)
        return failed(Step::Close, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failed(Step::Rename, errno);
    cleanup.keep = true;
    syncFolder(folderOf(path));
    return {true, 0, Step::None};
}

} // namespace platform
