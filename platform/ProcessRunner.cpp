#include "platform/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Waits for the child until the deadline; true when it ended.
bool waitUntil(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return true; // nothing left to wait for
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

ProcessOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout)
{
    ProcessOutcome outcome;
    std::vector<std::string> texts;
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawnError != 0) {
        outcome.error = std::strerror(spawnError);
        return outcome;
    }
    outcome.started = true;
    int status = 0;
    if (!waitUntil(pid, status, std::chrono::steady_clock::now() + timeout)) {
        outcome.timedOut = true;
        kill(pid, SIGTERM);
        if (!waitUntil(pid, status, std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
            kill(pid, SIGKILL);
            waitUntil(pid, status, std::chrono::steady_clock::now() + std::chrono::seconds(5));
        }
    }
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

std::string ownExecutablePath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A result that fills the buffer may be cut short: never use it.
    if (length <= 0 || std::size_t(length) >= sizeof buffer)
        return {};
    return std::string(buffer, std::size_t(length));
}

std::string ownExecutableFolder()
{
    const std::string path = ownExecutablePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash);
}

} // namespace platform
