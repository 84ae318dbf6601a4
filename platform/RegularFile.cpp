#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An input stream that owns its descriptor.
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor)
        : std::istream(nullptr), buffer_(descriptor, std::ios::in | std::ios::binary)
    {
        rdbuf(&buffer_);
    }

private:
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

OpenedRegularFile refused(int descriptor, std::string problem)
{
    if (descriptor >= 0)
        ::close(descriptor);
    OpenedRegularFile result;
    result.problem = std::move(problem);
    return result;
}

} // namespace

OpenedRegularFile openRegularFile(const std::string& path, std::uint64_t maxBytes)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return refused(-1, path + " cannot be opened: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return refused(descriptor, path + " cannot be read: " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return refused(descriptor, path + " is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        return refused(descriptor, path + " is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
        return refused(descriptor, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    // A regular file never blocks; reads go on as usual.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused(descriptor, path + " cannot be read: " + std::strerror(errno));
    OpenedRegularFile result;
    result.stream = std::make_unique<DescriptorStream>(descriptor);
    result.size = size;
    return result;
}

} // namespace platform
