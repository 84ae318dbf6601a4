#include "scene/io/ExportFileCommit.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <unistd.h>

#include "core/GSException.h"

ExportFileCommit::ExportFileCommit(std::string target) : target_(std::move(target))
{
    std::string pattern = target_ + ".partXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw GSUserException("Error opening file for serialization: " + target_ + ": " + std::strerror(errno));
    temporary_ = pattern;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        throw GSUserException("Error opening file for serialization: " + target_ + ": " + std::strerror(errno));
    }
    // Large writes dominate: a big buffer saves system calls.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

ExportFileCommit::~ExportFileCommit()
{
    if (committed_)
        return;
    if (file_)
        std::fclose(file_);
    ::unlink(temporary_.c_str());
}

void ExportFileCommit::fail(const char* what)
{
    throw GSUserException(std::string("Error writing ") + target_ + " (" + what + "): " + std::strerror(errno));
}

void ExportFileCommit::write(const void* data, std::size_t size)
{
    if (size != 0 && std::fwrite(data, 1, size, file_) != size)
        fail("write");
}

void ExportFileCommit::commit()
{
    if (std::fflush(file_) != 0)
        fail("flush");
    if (::fsync(::fileno(file_)) != 0)
        fail("sync");
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        fail("close");
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail("rename");
    committed_ = true;
}
