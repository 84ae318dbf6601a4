#pragma once

// A private message bus with stand-ins of the desktop's screen-saver service
// and logind's manager, which record what is asked of them. Both answer on a
// thread of their own, so a caller in the test's own process may block on
// them. Point DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS at
// `address()` before the program (or Qt's bus connections) first use a bus.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace programgui {

class FakeDesktopBus {
public:
    FakeDesktopBus();
    ~FakeDesktopBus();
    FakeDesktopBus(const FakeDesktopBus&) = delete;
    FakeDesktopBus& operator=(const FakeDesktopBus&) = delete;

    // Empty when the bus did not start.
    QString address() const { return address_; }

    // Screen-saver inhibitions handed out and not yet withdrawn.
    int screenSaverInhibitions() const;
    // Sleep locks handed out whose descriptor a client still holds open.
    int openSleepLocks() const;
    // The methods called so far, with their arguments: "Inhibit(Orbex, ...)".
    QStringList calls() const;

    // While held, both services take each call and answer it only once the
    // answers are released: a desktop that is slow to answer, or (never
    // released) one that never does.
    void holdAnswers();
    void releaseAnswers();

    struct Record;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    std::shared_ptr<Record> record_;
    std::unique_ptr<QThread> services_;
};

} // namespace programgui
