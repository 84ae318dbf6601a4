/*
 * Puts a stdio stream over a duplicate of the replacement's descriptor, so bytes pass through
 * stdio's buffer into the temporary file. The constructor either leaves an open stream or throws;
 * writes and seeks then work until commit, which closes the stream before the replacement finishes
 * the job. From then on file_ is null and further calls fail with EBADF.
 */
#include "scene/io/ExportFileCommit.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/GSException.h"

namespace {

const char* stepName(platform::CrashSafeWriteResult::Step step)
{
    using Step = platform::CrashSafeWriteResult::Step;
    switch (step) {
    case Step::NotRegularFile: return "not a regular file";
    case Step::Open: return "open";
    case Step::Permissions: return "permissions";
    case Step::Write: return "write";
    case Step::Writer: return "writer";
    case Step::Sync: return "sync";
    case Step::Close: return "close";
    case Step::Rename: return "rename";
    case Step::None: break;
    }
    return "unknown step";
}

} // namespace

ExportFileCommit::ExportFileCommit(std::string target) : replacement_(std::move(target))
{
    const auto& status = replacement_.status();
    if (!status.ok)
        throw GSUserException("Error opening file for serialization: " + replacement_.target() + ": " +
                              stepName(status.step) + ": " + std::strerror(status.error));
    // stdio closes its own descriptor; the replacement keeps the original to
    // sync and close on commit.
    const int own = ::dup(replacement_.fd());
    file_ = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!file_) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        if (own >= 0)
            ::close(own);
        throw GSUserException("Error opening file for serialization: " + replacement_.target() + ": " +
                              std::strerror(error));
    }
    // Large writes dominate: a big buffer saves system calls.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

ExportFileCommit::~ExportFileCommit()
{
    if (file_)
        std::fclose(file_);
}

void ExportFileCommit::fail(const char* what, int error)
{
    throw GSUserException(std::string("Error writing ") + replacement_.target() + " (" + what +
                          "): " + std::strerror(error));
}

void ExportFileCommit::write(const void* data, std::size_t size)
{
    if (!file_)
        fail("write", EBADF);
    // An empty write never reaches fwrite, so data may be null when size is 0.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size)
        fail("write", errno);
}

void ExportFileCommit::seekTo(long offset)
{
    if (!file_ || std::fseek(file_, offset, SEEK_SET) != 0)
        fail("seek", file_ ? errno : EBADF);
}

void ExportFileCommit::commit()
{
    if (!file_)
        fail("close", EBADF);
    std::FILE* f = file_;
    // Cleared before anything below can throw: fclose ends the stream even when it fails, and the
    // destructor must not close it again.
    file_ = nullptr;
    const bool flushed = std::fflush(f) == 0;
    // Kept because fclose runs even after a failed flush and may change errno; the flush error is
    // the one reported.
    const int flushError = errno;
    if (std::fclose(f) != 0 || !flushed)
        fail("flush", flushed ? errno : flushError);
    // Comes after fclose so that all buffered bytes have reached the descriptor before the rename.
    const auto result = replacement_.commit();
    if (!result.ok)
        fail(stepName(result.step), result.error);
}
