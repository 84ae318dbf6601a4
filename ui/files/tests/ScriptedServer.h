#pragma once

// A loopback peer that plays a script on one connection, on a thread of its
// own (the uploader blocks its thread while it waits): for each step it
// reads one line (when the step expects one) and sends its reply in pieces.
// Stands in for the laser scanner's command channel and FTP server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace filestest {

struct ScriptStep {
    bool readLine = true;               // wait for one line from the client first
    std::vector<std::string> pieces;    // sent one after another, 50 ms apart
};

class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<ScriptStep> script, bool closeAtEnd = true)
        : script_(std::move(script)), closeAtEnd_(closeAtEnd)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    unsigned short port() const { return port_; }
    std::vector<std::string> received() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void run()
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        std::string buffer;
        for (const ScriptStep& step : script_) {
            if (step.readLine) {
                std::size_t end;
                while ((end = buffer.find('\n')) == std::string::npos) {
                    char bytes[4096];
                    const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
                    if (n <= 0) {
                        ::close(client);
                        return;
                    }
                    buffer.append(bytes, static_cast<std::size_t>(n));
                }
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(buffer.substr(0, end + 1));
                buffer.erase(0, end + 1);
            }
            for (const std::string& piece : step.pieces) {
                ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (!closeAtEnd_) {
            char byte;
            ::recv(client, &byte, 1, 0);
        }
        ::close(client);
    }

    std::vector<ScriptStep> script_;
    bool closeAtEnd_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

} // namespace filestest
