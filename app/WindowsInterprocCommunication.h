#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include "shell/ThreadEndSeen.h"

struct IpcChannel;

// What the receiving side took off the queue.
struct IpcMessage {
    bool valid = false;
    std::int32_t type = -1; // -1 when nothing was received
    unsigned int priority = 0;
    std::string payload;
};

// Both ends of the single-instance channel. The running instance creates one
// with clearing and listens on its own thread; a second instance creates one
// without clearing, sends its request and destroys it again.
//
// The channel is three named interprocess objects (message queue, condition,
// mutex) shared by the processes of one user, created owner-only. The running
// instance removes its own stale objects and then creates all three
// exclusively, so a name another user holds makes it refuse the channel; a
// second instance opens them only while they are the user's own and closed to
// others. A refusal leaves the channel unset and is logged. A message is a little-endian
// 32-bit type followed by its payload, at most 1024 bytes in all.
class WindowsInterprocCommunication : public QObject {
    Q_OBJECT
public:
    enum MessageType : std::int32_t {
        OpenFileMessage = 0,    // payload: the path of a scan file, as bytes
        RaiseWindowMessage = 1, // no payload: bring the running instance's window forward
        // On the answer queue, for each scan file received: "1" when the
        // running instance opens it, else "0" followed by why it cannot now.
        OpenFileAnswerMessage = 2,
    };
    // Whether the running instance can open a handed-over scan file now:
    // empty when it can, else why not, in words for the user of the second
    // instance. Called on the listener thread.
    using FileLoadCheck = std::function<std::string()>;
    static constexpr std::size_t kMaxMessageBytes = 1024;
    static constexpr std::size_t kMaxMessages = 16;

    explicit WindowsInterprocCommunication(bool clearFirst);
    ~WindowsInterprocCommunication() override;

    bool hasChannel() const { return channel_ != nullptr; }
    const std::string& channelName() const { return channelName_; }

    // The system-wide name of the channel's queue ('0'), condition ('1') or
    // mutex ('2'): the prefix, digit and channel name, scoped to the user and
    // to the single-instance lock's folder.
    static std::string objectName(char digit, const std::string& channelName);
    // Removes the queue, condition and mutex of the named channel, each on its
    // own; bits 1, 2 and 4 tell which were actually removed.
    static unsigned int removeChannelObjects(const std::string& channelName);
    // For tests: objects count as the user's own only when owned by this uid
    // (empty: the effective uid again), so that a file of the test's own can
    // stand for another user's.
    static void setExpectedOwnerForTesting(std::optional<uid_t> owner);

    // The running instance's check of handed-over scan files.
    void setFileLoadCheck(FileLoadCheck check) { fileLoadCheck_ = std::move(check); }

    // The second instance's whole hand-over: asks the running instance to
    // come forward and, with a path, to open that scan file. True once the
    // running instance has taken every message off the queue within the
    // time given and, for a scan file, answered that it opens it; false when
    // a message could not be sent (no channel, path too long, queue full),
    // nobody took it, or the running instance cannot open the file now (why
    // not in `refusal`).
    bool handOverToRunningInstance(const std::string* scanPath, std::chrono::milliseconds deliveryTimeout,
                                   std::string* refusal = nullptr);

public slots:
    void startListening();
    // The listener loop; runs on the member thread until destruction.
    void listenInternal();
    void sendFileOpenRequest(std::string path);
    // Removes this object's own channel objects (queue, condition, mutex).
    void clearAllInterprocessData();
    void sendRaiseWindowRequest();

signals:
    // Emitted on the listener thread with the path of an existing scan file.
    void requestFileLoadReceived(QString path);
    // Emitted on the listener thread when another instance was started.
    void requestRaiseWindowReceived();

private:
    bool sendChannelMessage(std::int32_t type, const char* bytes, std::size_t length);
    IpcMessage receiveChannelMessage();
    bool waitUntilQueueIsEmpty(std::chrono::milliseconds timeout);
    void handleMessage(const IpcMessage& message);
    void answerFileLoad(const std::string& refusal);
    // The running instance's answer to a scan file handed over; false when
    // none came in time (or the running instance gives none).
    bool receiveFileLoadAnswer(std::chrono::steady_clock::time_point deadline, std::string& refusal);

    std::unique_ptr<IpcChannel> channel_;
    QThread listenerThread_;
    ThreadEndSeen listenerEnd_{listenerThread_};
    std::atomic<bool> stopRequested_{false};
    bool clearFirst_;
    std::atomic<bool> quiet_{false};
    std::string channelName_;
    FileLoadCheck fileLoadCheck_;
};

// "Orbex" followed by the user's login name with every byte outside 0-9, A-Z
// and a-z replaced by "0"; "Orbex" alone when the name cannot be read.
std::string makeIpcChannelName();
