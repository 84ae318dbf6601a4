/*
 * Keeps a sensor's warm-up credit across captures and program runs. The constructor loads the
 * stored credit and its time, onCaptureStarted turns them into a base, and setSessionTimeMs adds
 * the running session on top. Saving writes the sum with the current time, which the next start
 * uses to charge for idling. One mutex guards the numbers.
 */
#include "ui/capture/SensorWarmupTracker.h"

#include "ui/capture/SensorSettingsKeys.h"

#include <QDateTime>

#include <algorithm>
#include <QStringList>

SensorWarmupTracker::UtcClock SensorWarmupTracker::systemUtcClock()
{
    return [] { return static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()); };
}

QString SensorWarmupTracker::stateKey(const std::string& serial)
{
    return QString::fromStdString(sensorWarmupGroup + serial + "/state");
}

std::pair<int64_t, int64_t> SensorWarmupTracker::parseState(const QString& text)
{
    const QStringList parts = text.split(' ');
    if (parts.size() < 2)
        return {0, 0};
    return {parts[0].toLongLong(), parts[1].toLongLong()};
}

// The INI location comes from the organization and application names, so both must be set before a
// tracker is built.
SensorWarmupTracker::SensorWarmupTracker(std::string serial, UtcClock clock)
    : serial_(std::move(serial)), clock_(std::move(clock)),
      settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QCoreApplication::organizationName(),
                                            QCoreApplication::applicationName()))
{
    const auto [stored, lastChange] = parseState(settings_->value(stateKey(serial_), "0 0").toString());
    storedMs_ = stored;
    lastChangeMs_ = lastChange;
}

void SensorWarmupTracker::onCaptureStarted()
{
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    const int64_t credit = std::min(storedMs_, maxCarriedCreditMs);
    baseMs_ = 0;
    // A last change of 0 (never stored) or in the future (clock set back)
    // gives no credit: the sensor starts cold.
    if (lastChangeMs_ > 0 && lastChangeMs_ < now) {
        // With 1,500,000 ms stored and 1,600,000 ms idle, the credit is capped to 1,200,000, the
        // penalty is 200,000 and the base becomes 1,000,000.
        const auto penalty = static_cast<int64_t>(static_cast<double>(now - lastChangeMs_) * idleCostFactor);
        baseMs_ = std::max<int64_t>(0, credit - penalty);
    }
    sessionMs_ = 0;
    systemMs_ = baseMs_;
    saveStateLocked();
}

// Expects the session's total so far, not an increment: each call replaces the last. Nothing
// reaches the disk until a save.
void SensorWarmupTracker::setSessionTimeMs(int64_t ms)
{
    std::lock_guard lock(mutex_);
    sessionMs_ = ms;
    systemMs_ = baseMs_ + ms;
}

void SensorWarmupTracker::saveState()
{
    std::lock_guard lock(mutex_);
    saveStateLocked();
}

// The caller must hold mutex_. The members are updated along with the store, so a later
// onCaptureStarted works from them without reading the file again.
void SensorWarmupTracker::saveStateLocked()
{
    const int64_t now = clock_();
    settings_->setValue(stateKey(serial_), QString::number(systemMs_) + " " + QString::number(now));
    storedMs_ = systemMs_;
    lastChangeMs_ = now;
    settings_->sync(); // a crash loses at most the time since the last update
}

int64_t SensorWarmupTracker::sessionMs() const
{
    std::lock_guard lock(mutex_);
    return sessionMs_;
}

int64_t SensorWarmupTracker::systemMs() const
{
    std::lock_guard lock(mutex_);
    return systemMs_;
}
