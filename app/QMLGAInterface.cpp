#include "app/QMLGAInterface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <atomic>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "app/AnalyticsTracker.h"
#include "app/BrandingProvider.h"
#include "shell/ExceptionReporting.h"
#include "app/SystemDescription.h"
#include "core/Tlog.h"

#ifndef ORBEX_ANALYTICS_ENDPOINT
#define ORBEX_ANALYTICS_ENDPOINT ""
#endif
#ifndef ORBEX_ANALYTICS_TRACKING_ID
#define ORBEX_ANALYTICS_TRACKING_ID ""
#endif

namespace {

std::atomic<QMLGAInterface*> processInstance{nullptr};

const char* const kEndpointKey = "analytics/endpoint";
const char* const kTrackingIdKey = "analytics/trackingId";
const char* const kClientId = "ABCDEF";

QString screenResolution()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return QString();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QString();
    const QRect geometry = screen->geometry();
    return QStringLiteral("%1x%2").arg(geometry.right() + 1).arg(geometry.bottom() + 1);
}

QString bucketOf(int value, std::initializer_list<std::pair<int, const char*>> bounds, const char* last)
{
    for (const auto& [below, name] : bounds)
        if (value < below)
            return QString::fromLatin1(name);
    return QString::fromLatin1(last);
}

} // namespace

QMLGAInterface::QMLGAInterface(QObject* parent) : QMLGAInterface(AnalyticsTracker::instance(), parent) {}

QMLGAInterface::QMLGAInterface(AnalyticsTracker& tracker, QObject* parent) : QObject(parent), tracker_(tracker)
{
    processInstance.store(this);
}

QMLGAInterface::~QMLGAInterface()
{
    QMLGAInterface* expected = this;
    processInstance.compare_exchange_strong(expected, nullptr);
    tracker_.stopSender();
}

QMLGAInterface* QMLGAInterface::instance()
{
    return processInstance.load();
}

QString QMLGAInterface::durationBucket(int seconds)
{
    return bucketOf(seconds,
                    {{30, "0~30"}, {60, "30~60"}, {120, "60~120"}, {180, "120~180"}, {240, "180~240"},
                     {300, "240~300"}, {600, "300~600"}},
                    "600~");
}

QString QMLGAInterface::countBucket(int count)
{
    return bucketOf(count,
                    {{50, "0~50"}, {100, "50~100"}, {150, "100~150"}, {200, "150~200"}, {250, "200~250"},
                     {500, "250~500"}},
                    "500~");
}

AnalyticsSettings QMLGAInterface::settingsForThisSystem(const QString& language)
{
    AnalyticsSettings settings;
    const QSettings stored;
    settings.endpoint = stored.value(kEndpointKey, QStringLiteral(ORBEX_ANALYTICS_ENDPOINT)).toString();
    settings.trackingId = stored.value(kTrackingIdKey, QStringLiteral(ORBEX_ANALYTICS_TRACKING_ID)).toString();
    settings.clientId = QLatin1String(kClientId);
    const OperatingSystemDescription system = describeOperatingSystem();
    settings.operatingSystemName = system.name;
    settings.operatingSystemVersion = QStringLiteral("%1.%2").arg(system.majorVersion).arg(system.minorVersion);
    const ComputerSystemInfo computer = queryComputerSystem();
    settings.device = QString::fromStdString(computer.manufacturer + ", " + computer.model);
    settings.screenResolution = screenResolution();
    settings.userLanguage = language;
    settings.applicationName = BrandingProvider::instance()->appName();
    settings.applicationVersion = majorVersionText() + "." + minorVersionText() + "." + revisionVersionText();
    return settings;
}

void QMLGAInterface::startAnalytics(bool enabled, QString language)
{
    guardSlot("QMLGAInterface::startAnalytics", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        tracker_.configure(settingsForThisSystem(language));
        tracker_.startSender();
        tracker_.setEnabled(enabled);
        if (enabled)
            queueSystemInformation();
    });
}

void QMLGAInterface::queueSystemInformation()
{
    const AnalyticsSettings settings = tracker_.settings();
    tracker_.queueEvent(QStringLiteral("SystemInformation"),
                        settings.operatingSystemName + " (" + settings.operatingSystemVersion + ")", settings.device,
                        1);
}

void QMLGAInterface::enableAnalytics(bool enable)
{
    guardSlot("QMLGAInterface::enableAnalytics", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        tracker_.setEnabled(enable);
        if (enable)
            queueSystemInformation();
    });
}

void QMLGAInterface::screen(QString screenName)
{
    guardSlot("QMLGAInterface::screen", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        currentScreen_ = screenName;
        tracker_.queueScreenView(screenName);
    });
}

void QMLGAInterface::log(QString eventName)
{
    log(eventName, 1);
}

void QMLGAInterface::log(QString eventName, int count)
{
    guardSlot("QMLGAInterface::log", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        tracker_.queueEvent(eventName, eventName, eventName, count);
    });
}

void QMLGAInterface::logMap(QString eventName, QVariantMap segmentation)
{
    logMap(eventName, segmentation, 1);
}

void QMLGAInterface::logMap(QString eventName, QVariantMap segmentation, int count)
{
    guardSlot("QMLGAInterface::logMap", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = segmentation.cbegin(); entry != segmentation.cend(); ++entry) {
            const QString value = entry.value().toString();
            Tlog::verboseLine() << entry.key().toStdString() << ", " << value.toStdString() << std::endl;
            if (value.isEmpty())
                continue;
            if (!tracker_.queueEvent(eventName, entry.key(), value, count))
                break;
        }
    });
}

void QMLGAInterface::log(QString eventName, QString segmentationKey, QString segmentationValue)
{
    log(eventName, segmentationKey, segmentationValue, 1);
}

void QMLGAInterface::log(QString eventName, QString segmentationKey, QString segmentationValue, int value)
{
    guardSlot("QMLGAInterface::log", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        tracker_.queueEvent(eventName, segmentationKey, segmentationValue, value);
    });
}

void QMLGAInterface::log(QString eventName, QString eventValue)
{
    log(eventName, eventValue, eventValue, 1);
}

void QMLGAInterface::log(QString eventName, QString eventValue, int count)
{
    log(eventName, eventValue, eventValue, count);
}

void QMLGAInterface::click(QString category, QString buttonName)
{
    log(QStringLiteral("Click"), category, buttonName);
}

void QMLGAInterface::rating(QString widgetId, int rating, QString comment)
{
    guardSlot("QMLGAInterface::rating", [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        tracker_.queueRating(widgetId, rating, comment);
    });
}

QString QMLGAInterface::currentScreen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return currentScreen_;
}
