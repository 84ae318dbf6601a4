#pragma once

// Warm-up credit of one depth sensor that measures reliably only after
// streaming for a while. Capture time adds to the credit one to one; idle
// time between captures costs an eighth of its length; at most 20 minutes are
// carried into a session. The credit survives program runs in a small INI
// store of the user scope under "SensorWarmup/<serial>/state" as
// "<system ms> <utc ms of storing>".

#include <QCoreApplication>
#include <QSettings>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class SensorWarmupTracker {
public:
    // Milliseconds since 1970-01-01 UTC; injectable for tests.
    using UtcClock = std::function<int64_t()>;
    static constexpr int64_t maxCarriedCreditMs = 1'200'000;
    static constexpr double idleCostFactor = 0.125;

    explicit SensorWarmupTracker(std::string serial, UtcClock clock = systemUtcClock());

    // A capture session begins: the stored credit, capped and less the idle
    // penalty, becomes the base; the state is stored.
    void onCaptureStarted();
    void setSessionTimeMs(int64_t ms);
    // Stores "<system ms> <now>" and flushes it to disk at once.
    void saveState();

    int64_t sessionMs() const;
    int64_t systemMs() const;
    const std::string& serial() const { return serial_; }

    static UtcClock systemUtcClock();
    static QString stateKey(const std::string& serial);
    // "<a> <b>" -> (a, b); anything with fewer than two parts reads as 0 0,
    // a part that is not a number as 0.
    static std::pair<int64_t, int64_t> parseState(const QString& text);

private:
    void saveStateLocked();

    const std::string serial_;
    UtcClock clock_;
    mutable std::mutex mutex_;
    int64_t sessionMs_ = 0;
    int64_t baseMs_ = 0;
    int64_t storedMs_ = 0;
    int64_t lastChangeMs_ = 0;
    int64_t systemMs_ = 0;
    std::unique_ptr<QSettings> settings_;
};
