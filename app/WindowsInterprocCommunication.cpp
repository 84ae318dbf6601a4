#include "app/WindowsInterprocCommunication.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <ostream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/interprocess/ipc/message_queue.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <boost/interprocess/sync/scoped_lock.hpp>

#include "shell/ExceptionReporting.h"
#include "app/HostAndScanGlobals.h"
#include "app/PlatformUtilities.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UserAccount.h"

namespace bip = boost::interprocess;

namespace {

constexpr const char* kLogPrefix = "WindowsInterprocCommunication : ";
// A sender never waits longer than this for the channel's mutex: a holder that
// died with it locked must not hang every later start of the program.
constexpr long kSenderLockTimeoutMs = 5000;
constexpr std::size_t kMaxQueueMessages = WindowsInterprocCommunication::kMaxMessages;
constexpr std::size_t kMaxQueueMessageBytes = WindowsInterprocCommunication::kMaxMessageBytes;

std::string channelObjectName(char digit, const std::string& channelName)
{
    return WindowsInterprocCommunication::objectName(digit, channelName);
}

} // namespace

// Scoped to the single-instance lock's folder as well as to the user: the
// shared-memory folder is one for all of the user's processes, while the lock
// allows one running instance per runtime folder. Without the second scope,
// instances of other runtime folders would remove each other's channel at
// start and exit, and a hand-over would reach whichever instance made the
// objects last, or none.
std::string WindowsInterprocCommunication::objectName(char digit, const std::string& channelName)
{
    return platform::userScopedName(ipcObjectNamePrefix + digit + "_" + channelName) + "_" +
           platform::SingleInstanceLock::scopeTag();
}

namespace {

// The files that back a named object of Boost.Interprocess on Linux: shared
// memory, or a named semaphore.
std::array<std::string, 2> backingFiles(const std::string& objectName)
{
    return {"/dev/shm/" + objectName, "/dev/shm/sem." + objectName};
}

uid_t expectedOwnerOverride = static_cast<uid_t>(-1);

uid_t expectedOwner()
{
    return expectedOwnerOverride != static_cast<uid_t>(-1) ? expectedOwnerOverride : ::geteuid();
}

// Whether the object's backing files that exist are this user's regular files
// (and, with requireClosed, closed to everyone else); `anyExists` tells
// whether there was one at all.
bool backingFilesAreOwn(const std::string& objectName, bool requireClosed, bool* anyExists = nullptr)
{
    bool own = true;
    for (const std::string& path : backingFiles(objectName)) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (anyExists)
            *anyExists = true;
        if (!S_ISREG(info.st_mode) || info.st_uid != expectedOwner() || (requireClosed && (info.st_mode & 077) != 0))
            own = false;
    }
    return own;
}

// Another user's object (or one that others may read or write) could feed
// the running instance requests or take ours: it is refused and left alone.
void refuseForeignObject(const std::string& objectName)
{
    if (!backingFilesAreOwn(objectName, true))
        throw std::runtime_error(backingFiles(objectName)[0] + " already exists and belongs to another user or is open to others");
}

// The checks by name hold only while nobody else can swap the files: the
// shared-memory folder must keep other users from removing or renaming what
// is not theirs (the sticky bit), as it does on every usual system.
void requireStickySharedMemoryFolder()
{
    struct stat info {};
    if (::stat("/dev/shm", &info) != 0 || !S_ISDIR(info.st_mode) ||
        ((info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0))
        throw std::runtime_error("/dev/shm lets other users replace this user's objects");
}

// Objects a crashed run of this user left behind; objects of anyone else
// under these names stay, and the exclusive creation that follows refuses them.
void removeOwnStaleObjects(const std::string& channelName)
{
    for (char digit : {'0', '1', '2', '3'}) {
        const std::string name = channelObjectName(digit, channelName);
        bool exists = false;
        if (!backingFilesAreOwn(name, false, &exists) || !exists)
            continue;
        try {
            if (digit == '0' || digit == '3')
                bip::message_queue::remove(name.c_str());
            else if (digit == '1')
                bip::named_condition::remove(name.c_str());
            else
                bip::named_mutex::remove(name.c_str());
        } catch (...) {
        }
    }
}

// Created readable and writable by their owner only.
bip::permissions ownerOnly()
{
    return bip::permissions(0600);
}

void writeLittleEndian(std::int32_t value, char* out)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::int32_t readLittleEndian(const char* in)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// The running instance opens only scan files; anything else another process
// put on the channel is refused here.
bool isExistingScanFile(const QString& path)
{
    const QFileInfo info(path);
    return isOpenableScanFileName(path) && info.exists() && info.isFile();
}

} // namespace

struct IpcChannel {
    std::string name;
    std::unique_ptr<bip::message_queue> queue;
    std::unique_ptr<bip::named_condition> condition;
    std::unique_ptr<bip::named_mutex> mutex;
    // The running instance's answers to handed-over scan files; a second
    // instance that finds none (an older running instance) goes without.
    std::unique_ptr<bip::message_queue> answers;

    void wakeListener()
    {
        bip::scoped_lock<bip::named_mutex> lock(*mutex);
        condition->notify_all();
    }
};

std::string makeIpcChannelName()
{
    std::string channelName = "Orbex";
    const auto userName = platform::currentUserName();
    if (!userName || userName->size() >= 1024)
        return channelName;
    for (const QChar unit : QString::fromUtf8(userName->c_str()))
        channelName += static_cast<char>(unit.unicode() & 0xFF);
    for (std::size_t i = 5; i < channelName.size(); ++i) {
        const char c = channelName[i];
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!keep)
            channelName[i] = '0';
    }
    return channelName;
}

void WindowsInterprocCommunication::setExpectedOwnerForTesting(std::optional<uid_t> owner)
{
    expectedOwnerOverride = owner ? *owner : static_cast<uid_t>(-1);
}

unsigned int WindowsInterprocCommunication::removeChannelObjects(const std::string& channelName)
{
    unsigned int removed = 0;
    try {
        if (bip::message_queue::remove(channelObjectName('0', channelName).c_str()))
            removed |= 1;
    } catch (...) {
    }
    try {
        if (bip::named_condition::remove(channelObjectName('1', channelName).c_str()))
            removed |= 2;
    } catch (...) {
    }
    try {
        if (bip::named_mutex::remove(channelObjectName('2', channelName).c_str()))
            removed |= 4;
    } catch (...) {
    }
    try {
        if (bip::message_queue::remove(channelObjectName('3', channelName).c_str()))
            removed |= 8;
    } catch (...) {
    }
    return removed;
}

namespace {

// The running instance creates every object afresh and exclusively: a name
// someone else holds fails here (EEXIST) instead of being opened. Objects
// made before a failure are removed again, and only those.
void createChannelObjects(IpcChannel& channel)
{
    removeOwnStaleObjects(channel.name);
    const std::string queueName = channelObjectName('0', channel.name);
    const std::string conditionName = channelObjectName('1', channel.name);
    const std::string mutexName = channelObjectName('2', channel.name);
    const std::string answersName = channelObjectName('3', channel.name);
    try {
        channel.queue = std::make_unique<bip::message_queue>(bip::create_only, queueName.c_str(), kMaxQueueMessages,
                                                             kMaxQueueMessageBytes, ownerOnly());
        channel.condition = std::make_unique<bip::named_condition>(bip::create_only, conditionName.c_str(), ownerOnly());
        channel.mutex = std::make_unique<bip::named_mutex>(bip::create_only, mutexName.c_str(), ownerOnly());
        channel.answers = std::make_unique<bip::message_queue>(bip::create_only, answersName.c_str(), kMaxQueueMessages,
                                                               kMaxQueueMessageBytes, ownerOnly());
    } catch (...) {
        if (channel.queue)
            bip::message_queue::remove(queueName.c_str());
        if (channel.condition)
            bip::named_condition::remove(conditionName.c_str());
        if (channel.mutex)
            bip::named_mutex::remove(mutexName.c_str());
        throw;
    }
}

// A second instance opens what the running one created. The objects are
// checked before and after opening: in the sticky shared-memory folder only
// their owner can remove or replace a file, so an object that is this user's
// on both sides of the open is the one that was opened.
void openChannelObjects(IpcChannel& channel)
{
    const std::string names[] = {channelObjectName('0', channel.name), channelObjectName('1', channel.name),
                                 channelObjectName('2', channel.name)};
    for (const std::string& name : names)
        refuseForeignObject(name);
    channel.queue = std::make_unique<bip::message_queue>(bip::open_only, names[0].c_str());
    channel.condition = std::make_unique<bip::named_condition>(bip::open_only, names[1].c_str());
    channel.mutex = std::make_unique<bip::named_mutex>(bip::open_only, names[2].c_str());
    for (const std::string& name : names)
        refuseForeignObject(name);
    const std::string answersName = channelObjectName('3', channel.name);
    try {
        refuseForeignObject(answersName);
        auto answers = std::make_unique<bip::message_queue>(bip::open_only, answersName.c_str());
        refuseForeignObject(answersName);
        channel.answers = std::move(answers);
    } catch (...) {
        // No answers to wait for: the hand-over ends once the request is taken.
    }
}

} // namespace

WindowsInterprocCommunication::WindowsInterprocCommunication(bool clearFirst)
    : QObject(nullptr), clearFirst_(clearFirst), channelName_(makeIpcChannelName())
{
    try {
        requireStickySharedMemoryFolder();
        auto channel = std::make_unique<IpcChannel>();
        channel->name = channelName_;
        if (clearFirst_)
            createChannelObjects(*channel);
        else
            openChannelObjects(*channel);
        channel_ = std::move(channel);
        moveToThread(&listenerThread_);
    } catch (const std::exception& caught) {
        Tlog::line().markError()
            << "WindowsInterprocCommunication: Could not create interprocess communication (Exception: " << caught.what()
            << ")." << std::endl;
    } catch (...) {
        Tlog::line().markError()
            << "WindowsInterprocCommunication: Could not create interprocess communication (Unknown exception))."
            << std::endl;
    }
}

WindowsInterprocCommunication::~WindowsInterprocCommunication()
{
    quiet_ = true;
    listenerThread_.quit();
    stopRequested_ = true;
    if (channel_) {
        try {
            channel_->wakeListener();
        } catch (...) {
        }
    }
    listenerThread_.wait();
    listenerEnd_.afterWait();
    if (clearFirst_ && channel_) // only objects this instance created
        removeChannelObjects(channelName_);
    channel_.reset();
}

void WindowsInterprocCommunication::startListening()
{
    guardSlot("WindowsInterprocCommunication::startListening", [this] {
        if (!channel_) {
            Tlog::line().markError() << "WindowsInterprocCommunication: Cannot start listening, no interprocess "
                                        "communication set up."
                                     << std::endl;
            return;
        }
        stopRequested_ = false;
        listenerThread_.start(QThread::InheritPriority);
        QMetaObject::invokeMethod(this, "listenInternal", Qt::QueuedConnection);
    });
}

void WindowsInterprocCommunication::listenInternal()
{
    guardSlot("WindowsInterprocCommunication::listenInternal", [this] {
        if (!channel_)
            GS_RAISE_INTERNAL_ERROR("Listening without an interprocess channel", __LINE__);
        if (QThread::currentThread() != &listenerThread_)
            GS_RAISE_INTERNAL_ERROR("Listening outside the listener thread", __LINE__);
        while (!stopRequested_) {
            if (!quiet_)
                Tlog::verboseLine() << kLogPrefix << "Waiting for message." << std::endl;
            {
                // The stop flag is tested under the named mutex right before
                // waiting; the destructor sets it before it locks to notify, so
                // the wake-up cannot slip between test and wait.
                bip::scoped_lock<bip::named_mutex> lock(*channel_->mutex);
                if (!stopRequested_ && channel_->queue->get_num_msg() == 0)
                    channel_->condition->wait(lock);
            }
            const IpcMessage message = receiveChannelMessage();
            if (quiet_)
                continue;
            Tlog::verboseLine() << kLogPrefix << "Message received." << std::endl;
            handleMessage(message);
        }
    });
}

void WindowsInterprocCommunication::handleMessage(const IpcMessage& message)
{
    if (!message.valid)
        return;
    if (message.type == RaiseWindowMessage) {
        emit requestRaiseWindowReceived();
        return;
    }
    if (message.type != OpenFileMessage)
        return;
    const QString path = QString::fromUtf8(message.payload.data(), static_cast<int>(message.payload.size()));
    if (!isExistingScanFile(path)) {
        Tlog::line().markError() << kLogPrefix << "Ignoring file load request, not an existing scan file ("
                                 << path.toStdString() << ")." << std::endl;
        answerFileLoad("it is not an existing scan file");
        return;
    }
    const std::string refusal = fileLoadCheck_ ? fileLoadCheck_() : std::string();
    if (!refusal.empty())
        Tlog::line() << kLogPrefix << "The scan file cannot be opened now (" << path.toStdString() << "): " << refusal
                     << "." << std::endl;
    answerFileLoad(refusal);
    // Passed on either way: the window tells its own user as well.
    Tlog::verboseLine() << kLogPrefix << "Emitting file load request (" << path.toStdString() << ")." << std::endl;
    emit requestFileLoadReceived(path);
}

void WindowsInterprocCommunication::answerFileLoad(const std::string& refusal)
{
    if (!channel_->answers)
        return;
    try {
        std::array<char, kMaxMessageBytes> message{};
        writeLittleEndian(OpenFileAnswerMessage, message.data());
        const std::string text = refusal.empty() ? std::string("1") : "0" + refusal.substr(0, kMaxMessageBytes - 5);
        std::memcpy(message.data() + 4, text.data(), text.size());
        // A full queue holds answers nobody waits for any more.
        if (!channel_->answers->try_send(message.data(), 4 + text.size(), 0))
            Tlog::line().markError() << kLogPrefix << "The answer to a file load request could not be sent."
                                     << std::endl;
    } catch (...) {
    }
}

void WindowsInterprocCommunication::sendFileOpenRequest(std::string path)
{
    guardSlot("WindowsInterprocCommunication::sendFileOpenRequest", [&] {
        Tlog::verboseLine() << kLogPrefix << "Sending file load request." << std::endl;
        if (!channel_) {
            Tlog::line().markError() << kLogPrefix << "Cannot send file load request, no IPC avalable." << std::endl;
            return;
        }
        if (sendChannelMessage(OpenFileMessage, path.data(), path.size()))
            Tlog::verboseLine() << kLogPrefix << "File load request sent." << std::endl;
    });
}

void WindowsInterprocCommunication::sendRaiseWindowRequest()
{
    guardSlot("WindowsInterprocCommunication::sendRaiseWindowRequest", [&] {
        if (!channel_) {
            Tlog::line().markError() << kLogPrefix << "Cannot send window raise request, no IPC avalable." << std::endl;
            return;
        }
        sendChannelMessage(RaiseWindowMessage, nullptr, 0);
    });
}

void WindowsInterprocCommunication::clearAllInterprocessData()
{
    guardSlot("WindowsInterprocCommunication::clearAllInterprocessData",
              [this] { removeChannelObjects(channelName_); });
}

bool WindowsInterprocCommunication::sendChannelMessage(std::int32_t type, const char* bytes, std::size_t length)
{
    if (length > kMaxMessageBytes - 4)
        return false;
    try {
        std::array<char, kMaxMessageBytes> message{};
        writeLittleEndian(type, message.data());
        if (length > 0)
            std::memcpy(message.data() + 4, bytes, length);
        const auto deadline =
            boost::posix_time::microsec_clock::universal_time() + boost::posix_time::milliseconds(kSenderLockTimeoutMs);
        bip::scoped_lock<bip::named_mutex> lock(*channel_->mutex, deadline);
        if (!lock.owns())
            return false;
        if (channel_->queue->get_num_msg() >= kMaxMessages)
            return false;
        if (!channel_->queue->try_send(message.data(), 4 + length, 0))
            return false;
        channel_->condition->notify_all();
        return true;
    } catch (...) {
        return false;
    }
}

IpcMessage WindowsInterprocCommunication::receiveChannelMessage()
{
    IpcMessage message;
    try {
        bip::scoped_lock<bip::named_mutex> lock(*channel_->mutex);
        if (channel_->queue->get_num_msg() == 0)
            return message;
        std::array<char, kMaxMessageBytes> buffer{};
        bip::message_queue::size_type received = 0;
        unsigned int priority = 0;
        if (!channel_->queue->try_receive(buffer.data(), buffer.size(), received, priority))
            return message;
        // A message too short to carry its type is not a message of ours.
        if (received < 4)
            return message;
        message.type = readLittleEndian(buffer.data());
        message.priority = priority;
        message.payload.assign(buffer.data() + 4, received - 4);
        message.valid = true;
    } catch (...) {
        return IpcMessage{};
    }
    return message;
}

// --- Hand-over by a second instance

bool WindowsInterprocCommunication::handOverToRunningInstance(const std::string* scanPath,
                                                              std::chrono::milliseconds deliveryTimeout,
                                                              std::string* refusal)
{
    if (!channel_) {
        Tlog::line().markError() << kLogPrefix << "Cannot hand over to the running instance, no IPC avalable." << std::endl;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + deliveryTimeout;
    if (scanPath != nullptr && channel_->answers) {
        // Answers that came too late for an earlier hand-over are not ours.
        std::string stale;
        while (receiveFileLoadAnswer(std::chrono::steady_clock::now(), stale)) {
        }
    }
    bool sent = sendChannelMessage(RaiseWindowMessage, nullptr, 0);
    if (scanPath != nullptr)
        sent = sendChannelMessage(OpenFileMessage, scanPath->data(), scanPath->size()) && sent;
    // Whatever was sent is waited for, so that the running instance has
    // come forward before this one reports its outcome.
    const bool delivered = waitUntilQueueIsEmpty(deliveryTimeout);
    if (!sent || !delivered || scanPath == nullptr || !channel_->answers)
        return sent && delivered;
    std::string why;
    if (!receiveFileLoadAnswer(deadline, why))
        return false;
    if (refusal != nullptr)
        *refusal = why;
    return why.empty();
}

bool WindowsInterprocCommunication::receiveFileLoadAnswer(std::chrono::steady_clock::time_point deadline,
                                                          std::string& refusal)
{
    try {
        std::array<char, kMaxMessageBytes> buffer{};
        bip::message_queue::size_type received = 0;
        unsigned int priority = 0;
        const auto wait = std::max(std::chrono::steady_clock::duration::zero(), deadline - std::chrono::steady_clock::now());
        const auto until = boost::posix_time::microsec_clock::universal_time() +
                           boost::posix_time::milliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
        if (!channel_->answers->timed_receive(buffer.data(), buffer.size(), received, priority, until))
            return false;
        if (received < 5 || readLittleEndian(buffer.data()) != OpenFileAnswerMessage)
            return false;
        refusal = buffer[4] == '1' ? std::string() : std::string(buffer.data() + 5, received - 5);
        return true;
    } catch (...) {
        return false;
    }
}

// The listener takes the messages off one by one; an empty queue means the
// running instance has received everything sent so far.
bool WindowsInterprocCommunication::waitUntilQueueIsEmpty(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        try {
            if (channel_->queue->get_num_msg() == 0)
                return true;
        } catch (...) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
