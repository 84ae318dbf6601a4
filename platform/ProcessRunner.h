#pragma once

#include <chrono>
#include <string>
#include <vector>

// Starting a helper program and waiting for it, with a bound on the wait.
namespace platform {

struct ProcessOutcome {
    // False when the program could not be started; `error` says why.
    bool started = false;
    // The wait ran out: the program was sent SIGTERM (and SIGKILL when it
    // did not end soon after).
    bool timedOut = false;
    // Set when the program ended by exit: its exit code.
    bool exited = false;
    int exitCode = -1;
    // Set when a signal ended it.
    int signal = 0;
    std::string error;
};

// Starts `program` (a path; no search of PATH) with `arguments` (argv[1...])
// by posix_spawn and waits up to `timeout` for it to end.
ProcessOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout);

// The folder of the running program's executable; empty when it cannot be
// told or the path was too long to read whole.
std::string ownExecutableFolder();
// The running program's own path; empty when unknown or cut short.
std::string ownExecutablePath();

} // namespace platform
