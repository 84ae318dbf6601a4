/*
 * Starts a dbus-daemon on a socket in a temporary folder and serves two fake desktop objects on it
 * from one worker thread. The constructor reads the daemon's address from its output, starts
 * `serve` on the thread and returns once both names are owned or its patience runs out. The
 * service slots write each answered call into a `Record` that the test's thread reads through the
 * accessors, all under the record's mutex. Holding the answers parks a slot on a condition
 * variable, so the destructor has to release them before it can stop the thread.
 */
#include "app/tests/gui/FakeDesktopBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QObject>

#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace programgui {

struct FakeDesktopBus::Record {
    mutable std::mutex mutex;
    bool answersHeld = false;
    std::condition_variable answersReleased;
    QStringList calls;
    std::vector<quint32> inhibitions;
    quint32 nextCookie = 41;
    // The read ends of the pipes whose write ends went out as sleep locks.
    std::vector<int> lockReadEnds;

    // The read ends stay open until here because `openSleepLocks` polls them for as long as the
    // record lives.
    ~Record()
    {
        for (int fd : lockReadEnds)
            ::close(fd);
    }
};

namespace {

// The record, locked once the answers may be given.
std::unique_lock<std::mutex> whenAnswersMayGo(FakeDesktopBus::Record& record)
{
    std::unique_lock<std::mutex> hold(record.mutex);
    // Waiting gives up the mutex, so the test can still read the record or release the answers
    // meanwhile. A parked call is not yet in `calls`; the slot records it after this returns,
    // under the same lock.
    record.answersReleased.wait(hold, [&] { return !record.answersHeld; });
    return hold;
}

class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaverService(std::shared_ptr<FakeDesktopBus::Record> record) : record_(std::move(record)) {}

public slots:
    quint32 Inhibit(const QString& application, const QString& reason)
    {
        const auto hold = whenAnswersMayGo(*record_);
        record_->calls << QStringLiteral("Inhibit(%1, %2)").arg(application, reason);
        record_->inhibitions.push_back(record_->nextCookie);
        // The cookie is returned before it advances: the first caller gets 41, the second 42.
        return record_->nextCookie++;
    }
    void UnInhibit(quint32 cookie)
    {
        const auto hold = whenAnswersMayGo(*record_);
        record_->calls << QStringLiteral("UnInhibit(%1)").arg(cookie);
        // An unknown cookie removes nothing, yet the call is still recorded.
        std::erase(record_->inhibitions, cookie);
    }

private:
    std::shared_ptr<FakeDesktopBus::Record> record_;
};

class LogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit LogindManager(std::shared_ptr<FakeDesktopBus::Record> record) : record_(std::move(record)) {}

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        int ends[2];
        // Without a pipe the caller gets an invalid descriptor and nothing is recorded.
        if (::pipe(ends) != 0)
            return {};
        // The descriptor object keeps a copy of its own: the lock is open
        // while the caller holds the copy the bus hands over.
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        const auto hold = whenAnswersMayGo(*record_);
        record_->calls << QStringLiteral("Inhibit(%1, %2, %3, %4)").arg(what, who, why, mode);
        record_->lockReadEnds.push_back(ends[0]);
        return lock;
    }

private:
    std::shared_ptr<FakeDesktopBus::Record> record_;
};

// Serves both stand-ins until the thread is asked to quit (an application
// object must exist for its event loop).
void serve(const QString& address, const std::shared_ptr<FakeDesktopBus::Record>& record)
{
    QDBusConnection screenSaverBus = QDBusConnection::connectToBus(address, QStringLiteral("fake-screen-saver"));
    QDBusConnection logindBus = QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"));
    // Created on this thread, so the slots of both run in the loop below, one at a time: a parked
    // call on one service also delays the other.
    ScreenSaverService screenSaver(record);
    LogindManager logind(record);
    // Each object is registered before its name, so whoever sees the name owned also finds the
    // object.
    screenSaverBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                  QDBusConnection::ExportAllSlots);
    screenSaverBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots);
    logindBus.registerService(QStringLiteral("org.freedesktop.login1"));
    // Ends when the owner quits the thread.
    QEventLoop loop;
    loop.exec();
    screenSaverBus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    logindBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screen-saver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
}

} // namespace

FakeDesktopBus::FakeDesktopBus() : record_(std::make_shared<Record>())
{
    // `--nofork` keeps the daemon the direct child that `terminate` reaches, and `--print-address`
    // writes the line awaited below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                   QStringLiteral("--address=unix:path=") + folder_.filePath(QStringLiteral("bus"))});
    if (!daemon_.waitForStarted(10000) || !daemon_.waitForReadyRead(10000))
        return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    services_.reset(QThread::create(serve, address_, record_));
    services_->start();
    // The services are there once both names have an owner on the bus.
    QDBusConnection probe = QDBusConnection::connectToBus(address_, QStringLiteral("fake-desktop-probe"));
    // Sleeps 10 ms up to 1000 times, so about ten seconds plus the queries.
    for (int i = 0; i < 1000; ++i) {
        const auto owned = [&](const char* name) {
            return probe.interface()->isServiceRegistered(QString::fromLatin1(name)).value();
        };
        if (owned("org.freedesktop.ScreenSaver") && owned("org.freedesktop.login1"))
            break;
        QThread::msleep(10);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop-probe"));
}

FakeDesktopBus::~FakeDesktopBus()
{
    // A parked slot never returns to the event loop, so without this `quit` would go unheeded and
    // `wait` would block forever.
    releaseAnswers();
    if (services_) {
        services_->quit();
        services_->wait();
    }
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

int FakeDesktopBus::screenSaverInhibitions() const
{
    std::lock_guard<std::mutex> hold(record_->mutex);
    return static_cast<int>(record_->inhibitions.size());
}

int FakeDesktopBus::openSleepLocks() const
{
    std::lock_guard<std::mutex> hold(record_->mutex);
    int open = 0;
    for (int fd : record_->lockReadEnds) {
        // With no timeout, poll gives 0 for an empty pipe whose write end is open. POLLHUP is
        // reported without being requested. Of two locks, one closed, the first yields 0 and
        // counts, the second yields POLLHUP and does not: the result is 1.
        pollfd entry{fd, POLLIN, 0};
        // The read end reports a hang-up once every copy of the write end is closed.
        if (::poll(&entry, 1, 0) == 0 || (entry.revents & POLLHUP) == 0)
            ++open;
    }
    return open;
}

void FakeDesktopBus::holdAnswers()
{
    std::lock_guard<std::mutex> hold(record_->mutex);
    record_->answersHeld = true;
}

void FakeDesktopBus::releaseAnswers()
{
    {
        // Changed under the mutex, so a slot cannot miss the wake-up between testing the flag and
        // falling asleep.
        std::lock_guard<std::mutex> hold(record_->mutex);
        record_->answersHeld = false;
    }
    record_->answersReleased.notify_all();
}

QStringList FakeDesktopBus::calls() const
{
    std::lock_guard<std::mutex> hold(record_->mutex);
    return record_->calls;
}

} // namespace programgui

#include "FakeDesktopBus.moc"
