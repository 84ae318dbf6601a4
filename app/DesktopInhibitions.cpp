#include "app/DesktopInhibitions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <ostream>

#include "core/Tlog.h"

namespace desktop {

namespace {

// How long an answer is waited for (on the event loop, never blocking it):
// one that has not come by then is taken as none.
constexpr int kReplyBoundMs = 25000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// One hold of the desktop's: asked for, answered, released. `wanted` is what
// the program last asked; an answer that comes after a release finds it
// false and gives the hold back.
struct Hold {
    bool asking = false;
    bool wanted = false;
};

Hold screenSaver;
std::optional<quint32> screenSaverCookie;

Hold idleSleep;
// logind keeps the lock while any copy of this descriptor is open.
QDBusUnixFileDescriptor idleSleepLock;

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Orbex") : name;
}

const QString kReason = QStringLiteral("A scan is running");

void logNotHeldOff(const char* what, const QString& failure)
{
    Tlog::line() << "The " << what << " is not held off while scanning: " << failure.toStdString() << std::endl;
}

QString failureOf(const QDBusMessage& reply)
{
    return reply.errorName().isEmpty() ? QStringLiteral("no answer")
                                       : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

// Sends the request and hands its answer, or the error that stands for it,
// to `answered` on this thread's event loop. False, with the reason in
// `failure`, when there is no bus to send it on.
bool send(const QDBusConnection& bus, const QDBusMessage& request, QString& failure,
          std::function<void(const QDBusMessage&)> answered)
{
    if (!bus.isConnected()) {
        failure = QStringLiteral("no bus (%1)").arg(bus.lastError().message());
        return false;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(request, kReplyBoundMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         answered(done->reply());
                     });
    return true;
}

void unInhibitScreenSaver(quint32 cookie)
{
    QDBusMessage request = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                          kScreenSaverService, QStringLiteral("UnInhibit"));
    request << cookie;
    QString failure;
    const auto answered = [](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            Tlog::line().markError() << "The screen saver's hold could not be released: "
                                     << failureOf(reply).toStdString() << std::endl;
    };
    if (!send(QDBusConnection::sessionBus(), request, failure, answered))
        Tlog::line().markError() << "The screen saver's hold could not be released: " << failure.toStdString()
                                 << std::endl;
}

void screenSaverAnswered(const QDBusMessage& reply)
{
    screenSaver.asking = false;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        screenSaver.wanted = false;
        logNotHeldOff("screen saver", failureOf(reply));
        return;
    }
    if (reply.arguments().size() != 1 || !reply.arguments().first().canConvert<quint32>()) {
        screenSaver.wanted = false;
        logNotHeldOff("screen saver", QStringLiteral("the service answered without a cookie"));
        return;
    }
    const quint32 cookie = reply.arguments().first().toUInt();
    if (!screenSaver.wanted) {
        // Released while the desktop was answering.
        unInhibitScreenSaver(cookie);
        return;
    }
    screenSaverCookie = cookie;
    Tlog::line() << "The screen saver is held off while scanning." << std::endl;
}

void idleSleepAnswered(const QDBusMessage& reply)
{
    idleSleep.asking = false;
    QDBusUnixFileDescriptor lock;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
        lock = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    if (!lock.isValid()) {
        idleSleep.wanted = false;
        logNotHeldOff("system's idle sleep", reply.type() == QDBusMessage::ReplyMessage
                                                  ? QStringLiteral("the service answered without a lock")
                                                  : failureOf(reply));
        return;
    }
    // Released while logind was answering: the lock closes with `lock`.
    if (!idleSleep.wanted)
        return;
    idleSleepLock = lock;
    Tlog::line() << "The system's idle sleep is held off while scanning." << std::endl;
}

} // namespace

bool holdOffScreenSaver()
{
    if (screenSaverCookie || screenSaver.asking) {
        screenSaver.wanted = true;
        return true;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                          kScreenSaverService, QStringLiteral("Inhibit"));
    request << applicationName() << kReason;
    QString failure;
    if (!send(QDBusConnection::sessionBus(), request, failure, screenSaverAnswered)) {
        logNotHeldOff("screen saver", failure);
        return false;
    }
    screenSaver.asking = true;
    screenSaver.wanted = true;
    return true;
}

void releaseScreenSaver()
{
    screenSaver.wanted = false;
    if (!screenSaverCookie)
        return;
    const quint32 cookie = *screenSaverCookie;
    screenSaverCookie.reset();
    unInhibitScreenSaver(cookie);
}

bool screenSaverHeldOff()
{
    return screenSaverCookie.has_value();
}

bool holdOffIdleSleep()
{
    if (idleSleepLock.isValid() || idleSleep.asking) {
        idleSleep.wanted = true;
        return true;
    }
    QDBusMessage request =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    request << QStringLiteral("sleep:idle") << applicationName() << kReason << QStringLiteral("block");
    QString failure;
    if (!send(QDBusConnection::systemBus(), request, failure, idleSleepAnswered)) {
        logNotHeldOff("system's idle sleep", failure);
        return false;
    }
    idleSleep.asking = true;
    idleSleep.wanted = true;
    return true;
}

void releaseIdleSleep()
{
    idleSleep.wanted = false;
    // Closing the last copy of the descriptor releases logind's lock.
    idleSleepLock = QDBusUnixFileDescriptor();
}

bool idleSleepHeldOff()
{
    return idleSleepLock.isValid();
}

} // namespace desktop
