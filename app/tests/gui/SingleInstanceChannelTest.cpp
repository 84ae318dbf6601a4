#include "app/WindowsInterprocCommunication.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <boost/interprocess/ipc/message_queue.hpp>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/HostAndScanGlobals.h"
#include "core/Tlog.h"
#include "platform/UserAccount.h"
#include "testsupport/LogReader.h"

namespace {

// Collects what the listener hands over, on the listener's own thread.
struct Received {
    std::mutex mutex;
    QStringList paths;
    int raiseRequests = 0;

    void attach(WindowsInterprocCommunication& channel)
    {
        QObject::connect(&channel, &WindowsInterprocCommunication::requestFileLoadReceived, &channel,
                         [this](const QString& path) {
                             std::lock_guard<std::mutex> hold(mutex);
                             paths << path;
                         }, Qt::DirectConnection);
        QObject::connect(&channel, &WindowsInterprocCommunication::requestRaiseWindowReceived, &channel,
                         [this] {
                             std::lock_guard<std::mutex> hold(mutex);
                             ++raiseRequests;
                         }, Qt::DirectConnection);
    }
    QStringList waitForPaths(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            {
                std::lock_guard<std::mutex> hold(mutex);
                if (paths.size() >= count)
                    return paths;
            }
            QThread::msleep(5);
        }
        std::lock_guard<std::mutex> hold(mutex);
        return paths;
    }
};

class SingleInstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::coreApplication();
        Tlog::instance().setLevel(2);
    }
    void TearDown() override { Tlog::instance().setLevel(1); }

    QString scanFile(const QString& name)
    {
        const QString path = dir_.filePath(name);
        shelltest::writeFile(path);
        return path;
    }

    shelltest::ChannelTestLock channelLock_;
    QTemporaryDir dir_;
};

TEST(IpcChannelName, ProductNameAndSanitisedUserName)
{
    const std::string name = makeIpcChannelName();
    ASSERT_EQ(name.rfind("Orbex", 0), 0u);
    const auto user = platform::currentUserName();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(name.size(), 5 + user->size());
    for (const char c : name)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << name;
}

TEST_F(SingleInstanceChannelTest, HandedOverPathsArriveInOrder)
{
    WindowsInterprocCommunication running(true);
    ASSERT_TRUE(running.hasChannel());
    Received received;
    received.attach(running);
    running.startListening();

    const QString first = scanFile("room.hv");
    const QString second = scanFile(QString::fromUtf8("Bäckerei scan.HVX"));
    {
        WindowsInterprocCommunication secondInstance(false);
        secondInstance.sendRaiseWindowRequest();
        secondInstance.sendFileOpenRequest(first.toStdString());
        secondInstance.sendFileOpenRequest(second.toUtf8().toStdString());
    }
    EXPECT_EQ(received.waitForPaths(2), (QStringList{first, second}));
    std::lock_guard<std::mutex> hold(received.mutex);
    EXPECT_EQ(received.raiseRequests, 1);
}

TEST_F(SingleInstanceChannelTest, RefusedRequestsNeverReachTheInterface)
{
    testsupport::ProcessLogCapture log;
    WindowsInterprocCommunication running(true);
    Received received;
    received.attach(running);
    running.startListening();

    const QString notAScan = dir_.filePath("notes.txt");
    shelltest::writeFile(notAScan);
    QDir().mkpath(dir_.filePath("folder.hv"));
    // Nested folders make an existing scan file whose path is too long for one message.
    QString longFolder = dir_.path();
    while (longFolder.size() < 1100)
        longFolder += "/" + QString(200, 'd');
    const QString tooLong = longFolder + "/far.hv";
    shelltest::writeFile(tooLong);
    const QString last = scanFile("last.hv");
    {
        WindowsInterprocCommunication sender(false);
        sender.sendFileOpenRequest(dir_.filePath("missing.hv").toStdString());
        sender.sendFileOpenRequest(notAScan.toStdString());
        sender.sendFileOpenRequest(dir_.filePath("folder.hv").toStdString());
        sender.sendFileOpenRequest(tooLong.toStdString());
        sender.sendFileOpenRequest(last.toStdString());
    }
    EXPECT_EQ(received.waitForPaths(1), QStringList{last});
    QThread::msleep(100);
    EXPECT_EQ(received.waitForPaths(1), QStringList{last});
    EXPECT_TRUE(log.contains("Ignoring file load request, not an existing scan file (" +
                             dir_.filePath("missing.hv").toStdString() + ")."));
    EXPECT_TRUE(log.contains("not an existing scan file (" + notAScan.toStdString() + ")."));
    EXPECT_FALSE(log.contains("far.hv")) << "an over-long path is neither sent nor received";
}

TEST_F(SingleInstanceChannelTest, MessagesOfOtherTypesAreDropped)
{
    testsupport::ProcessLogCapture log;
    WindowsInterprocCommunication running(true);
    Received received;
    received.attach(running);
    running.startListening();
    const std::string queueName = WindowsInterprocCommunication::objectName('0', running.channelName());
    {
        namespace bip = boost::interprocess;
        bip::message_queue queue(bip::open_only, queueName.c_str());
        const char unknownType[] = {7, 0, 0, 0, 'x'};
        const char tooShort[] = {0, 0};
        queue.send(unknownType, sizeof unknownType, 0);
        queue.send(tooShort, sizeof tooShort, 0);
        // The sender normally notifies; another instance's channel object does
        // so when it goes away.
        WindowsInterprocCommunication waker(false);
    }
    const QString last = scanFile("after.hv");
    WindowsInterprocCommunication(false).sendFileOpenRequest(last.toStdString());
    EXPECT_EQ(received.waitForPaths(1), QStringList{last});
    std::lock_guard<std::mutex> hold(received.mutex);
    EXPECT_EQ(received.raiseRequests, 0);
    EXPECT_TRUE(log.contains("WindowsInterprocCommunication : Message received."));
}

TEST_F(SingleInstanceChannelTest, ObjectsAreOwnerOnlyAndRemovedByTheRunningInstance)
{
    const std::string channel = makeIpcChannelName();
    const std::string queueFile = "/dev/shm/" + WindowsInterprocCommunication::objectName('0', channel);
    {
        WindowsInterprocCommunication running(true);
        ASSERT_TRUE(running.hasChannel());
        struct stat info {};
        ASSERT_EQ(stat(queueFile.c_str(), &info), 0) << queueFile;
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat gone {};
    EXPECT_NE(stat(queueFile.c_str(), &gone), 0) << "the running instance removes its objects at exit";
    EXPECT_EQ(WindowsInterprocCommunication::removeChannelObjects(channel), 0u);
}

namespace {

std::string backingFile(char digit, const std::string& channel)
{
    return "/dev/shm/" + WindowsInterprocCommunication::objectName(digit, channel);
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// An object planted under one of the channel's names by another user, or left
// open to others, is never opened or removed: the channel stays unset, the
// refusal is logged, and the planted file is left as it was. The running
// instance alone removes a stale object of the user's own and creates its
// objects afresh. Another user's file is a file of the test's own while the
// channel is told to expect a different owner.
TEST_F(SingleInstanceChannelTest, ForeignOrOpenObjectsUnderTheChannelNamesAreRefused)
{
    const std::string channel = makeIpcChannelName();
    WindowsInterprocCommunication::removeChannelObjects(channel);
    const struct {
        bool running;
        char digit;
        mode_t mode;
        bool otherOwner;
        bool accepted;
    } cases[] = {{false, '0', 0666, false, false}, {false, '1', 0604, false, false}, {false, '0', 0600, true, false},
                 {false, '2', 0600, true, false},  {true, '0', 0600, true, false},   {true, '1', 0600, true, false},
                 {true, '0', 0666, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " object " << c.digit << " mode " << std::oct
                                        << c.mode << " other owner " << c.otherOwner);
        // The mutex is a named semaphore, the others shared memory.
        const std::string planted =
            c.digit == '2' ? "/dev/shm/sem." + WindowsInterprocCommunication::objectName('2', channel)
                           : backingFile(c.digit, channel);
        std::ofstream(planted, std::ios::binary) << "planted";
        ASSERT_EQ(chmod(planted.c_str(), c.mode), 0);
        if (c.otherOwner)
            WindowsInterprocCommunication::setExpectedOwnerForTesting(geteuid() + 4242);

        testsupport::ProcessLogCapture log;
        {
            WindowsInterprocCommunication instance(c.running);
            WindowsInterprocCommunication::setExpectedOwnerForTesting(std::nullopt);
            EXPECT_EQ(instance.hasChannel(), c.accepted);
            struct stat info {};
            ASSERT_EQ(stat(planted.c_str(), &info), 0);
            if (c.accepted) {
                EXPECT_EQ(info.st_mode & 0777, 0600u) << "a fresh object of the running instance";
                EXPECT_NE(contentsOf(planted), "planted");
            } else {
                EXPECT_TRUE(log.contains("WindowsInterprocCommunication: Could not create interprocess communication"));
                EXPECT_EQ(info.st_mode & 0777, c.mode);
                EXPECT_EQ(contentsOf(planted), "planted");
            }
        }
        if (!c.accepted) {
            EXPECT_EQ(contentsOf(planted), "planted") << "a refusing instance removes nothing at exit";
        }
        unlink(planted.c_str());
        WindowsInterprocCommunication::removeChannelObjects(channel);
    }
    WindowsInterprocCommunication running(true);
    EXPECT_TRUE(running.hasChannel()) << "with the names free the channel is set up as usual";
    WindowsInterprocCommunication second(false);
    EXPECT_TRUE(second.hasChannel());
}

// A second instance never creates the channel's objects: without a running
// instance there is nothing of its own to open.
TEST_F(SingleInstanceChannelTest, ASecondInstanceOnlyOpensWhatTheRunningOneCreated)
{
    const std::string channel = makeIpcChannelName();
    WindowsInterprocCommunication::removeChannelObjects(channel);
    {
        WindowsInterprocCommunication second(false);
        EXPECT_FALSE(second.hasChannel());
    }
    EXPECT_EQ(WindowsInterprocCommunication::removeChannelObjects(channel), 0u);
}

// Clearing the interprocess data removes this channel's objects and nothing
// of any other name.
TEST_F(SingleInstanceChannelTest, ClearingRemovesExactlyTheChannelsOwnObjects)
{
    const std::string other = backingFile('0', "WinIPC");
    std::ofstream(other, std::ios::binary) << "someone else's";
    ASSERT_EQ(chmod(other.c_str(), 0600), 0);
    {
        WindowsInterprocCommunication running(true);
        ASSERT_TRUE(running.hasChannel());
        const std::string own = backingFile('0', running.channelName());
        struct stat info {};
        ASSERT_EQ(stat(own.c_str(), &info), 0);
        running.clearAllInterprocessData();
        EXPECT_NE(stat(own.c_str(), &info), 0) << "the channel's own queue is removed";
        EXPECT_EQ(WindowsInterprocCommunication::removeChannelObjects(running.channelName()), 0u)
            << "its condition and mutex are gone as well";
    }
    EXPECT_EQ(contentsOf(other), "someone else's");
    unlink(other.c_str());
}

TEST_F(SingleInstanceChannelTest, DestroyingAnIdleObjectReturnsAtOnce)
{
    QElapsedTimer timer;
    timer.start();
    {
        WindowsInterprocCommunication idle(true);
    }
    EXPECT_LT(timer.elapsed(), 2000);
}

} // namespace
