#include "app/DesktopInhibitions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <optional>
#include <ostream>

#include "core/Tlog.h"

namespace desktop {

namespace {

// A desktop service that does not answer within this bound is taken as
// absent: the request runs on the interface thread as the scanning page opens.
constexpr int kReplyBoundMs = 2000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

std::optional<quint32> screenSaverCookie;
// logind keeps the lock while any copy of this descriptor is open.
QDBusUnixFileDescriptor idleSleepLock;

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Orbex") : name;
}

const QString kReason = QStringLiteral("A scan is running");

// The reply; none, with the reason in `failure`, when the bus or the service failed.
std::optional<QDBusMessage> call(const QDBusConnection& bus, const QDBusMessage& request, QString& failure)
{
    if (!bus.isConnected()) {
        failure = QStringLiteral("no bus (%1)").arg(bus.lastError().message());
        return std::nullopt;
    }
    QDBusMessage reply = bus.call(request, QDBus::Block, kReplyBoundMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failure = reply.errorName().isEmpty() ? QStringLiteral("no answer")
                                              : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return std::nullopt;
    }
    return reply;
}

void logNotHeldOff(const char* what, const QString& failure)
{
    Tlog::line() << "The " << what << " is not held off while scanning: " << failure.toStdString() << std::endl;
}

} // namespace

bool holdOffScreenSaver()
{
    if (screenSaverCookie)
        return true;
    QDBusMessage request = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                          kScreenSaverService, QStringLiteral("Inhibit"));
    request << applicationName() << kReason;
    QString failure;
    const std::optional<QDBusMessage> reply = call(QDBusConnection::sessionBus(), request, failure);
    if (reply && (reply->arguments().size() != 1 || !reply->arguments().first().canConvert<quint32>()))
        failure = QStringLiteral("the service answered without a cookie");
    if (!failure.isEmpty()) {
        logNotHeldOff("screen saver", failure);
        return false;
    }
    screenSaverCookie = reply->arguments().first().toUInt();
    Tlog::line() << "The screen saver is held off while scanning." << std::endl;
    return true;
}

void releaseScreenSaver()
{
    if (!screenSaverCookie)
        return;
    QDBusMessage request = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                          kScreenSaverService, QStringLiteral("UnInhibit"));
    request << *screenSaverCookie;
    screenSaverCookie.reset();
    QString failure;
    if (!call(QDBusConnection::sessionBus(), request, failure))
        Tlog::line().markError() << "The screen saver's hold could not be released: " << failure.toStdString()
                                 << std::endl;
}

bool screenSaverHeldOff()
{
    return screenSaverCookie.has_value();
}

bool holdOffIdleSleep()
{
    if (idleSleepLock.isValid())
        return true;
    QDBusMessage request =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    request << QStringLiteral("sleep:idle") << applicationName() << kReason << QStringLiteral("block");
    QString failure;
    const std::optional<QDBusMessage> reply = call(QDBusConnection::systemBus(), request, failure);
    QDBusUnixFileDescriptor lock;
    if (reply && reply->arguments().size() == 1)
        lock = reply->arguments().first().value<QDBusUnixFileDescriptor>();
    if (reply && !lock.isValid())
        failure = QStringLiteral("the service answered without a lock");
    if (!failure.isEmpty()) {
        logNotHeldOff("system's idle sleep", failure);
        return false;
    }
    idleSleepLock = lock;
    Tlog::line() << "The system's idle sleep is held off while scanning." << std::endl;
    return true;
}

void releaseIdleSleep()
{
    // Closing the last copy of the descriptor releases logind's lock.
    idleSleepLock = QDBusUnixFileDescriptor();
}

bool idleSleepHeldOff()
{
    return idleSleepLock.isValid();
}

} // namespace desktop
