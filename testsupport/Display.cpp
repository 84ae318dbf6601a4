#include "testsupport/Display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// An Xvfb of this process: it picks a free display number and writes it to
// the pipe once it accepts connections. Ended when the process ends, and by
// the kernel when the thread that started it (the test's main thread) dies
// first. A server resets once its last client goes, as when a test's
// program quits before the test opens the display again; Xvfb did not always
// live through that, so it never resets.
class OwnXServer {
public:
    // The display's name (":N"), or empty when no server could be started.
    std::string start()
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return {};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            fcntl(ready[1], F_SETFD, 0);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   "-maxclients", "512", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        if (pid_ > 0) {
            // A loaded machine takes a while to start a server.
            pollfd wait{ready[0], POLLIN, 0};
            char c = 0;
            while (poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        close(ready[0]);
        const auto digit = [](char d) { return std::isdigit(static_cast<unsigned char>(d)) != 0; };
        if (number.empty() || !std::all_of(number.begin(), number.end(), digit)) {
            stop();
            return {};
        }
        return ":" + number;
    }

    ~OwnXServer() { stop(); }

private:
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
};

} // namespace

void requireDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || std::string(display).empty()) {
        FAIL() << "No X display: GUI and GL tests run under Xvfb, which scripts/test.sh starts. "
                  "Run them through scripts/test.sh or set DISPLAY.";
    }
}

void useDisplayOfItsOwn()
{
    static OwnXServer server;
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    const std::string display = server.start();
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

} // namespace testsupport
