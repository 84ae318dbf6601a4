#pragma once

// A save killed half-way: a forked child saves and, at the point to be killed
// at, calls signalHalfway() and waits; the parent then kills it with SIGKILL.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace scanfile_test {

// Inside the child: tells the parent that the save is half-way and waits to
// be killed.
[[noreturn]] inline void signalHalfwayAndWait(int fd)
{
    const char mark = 'h';
    if (::write(fd, &mark, 1) != 1)
        ::_exit(3);
    for (;;)
        ::pause();
}

// Runs save(fd) in a forked child (which must call signalHalfwayAndWait(fd)
// at some point), waits for the signal, kills the child with SIGKILL and
// reaps it.
inline ::testing::AssertionResult killSaveHalfway(const std::function<void(int fd)>& save)
{
    int halfway[2];
    if (::pipe(halfway) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child";
    if (child == 0) {
        ::close(halfway[0]);
        try {
            save(halfway[1]);
        } catch (...) {
        }
        ::_exit(2);
    }
    ::close(halfway[1]);
    pollfd wait{halfway[0], POLLIN, 0};
    char mark = 0;
    const bool reached = ::poll(&wait, 1, 60000) == 1 && ::read(halfway[0], &mark, 1) == 1;
    ::close(halfway[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "the child was not reaped";
    if (!reached)
        return ::testing::AssertionFailure() << "the saving child never reached half-way";
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        return ::testing::AssertionFailure() << "the child ended before it was killed";
    return ::testing::AssertionSuccess();
}

} // namespace scanfile_test
