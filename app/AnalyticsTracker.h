#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// Usage statistics as measurement-protocol (version 1) hits: each hit is
// queued in memory and posted, one per send cycle, by one sender thread to
// the path "/collect" of the configured endpoint.
//
// The user's choice rules: while statistics are off no hit is queued or
// posted, and switching them off drops the hits still queued. Nothing is
// queued either unless an endpoint and a tracking id are configured; both are
// empty unless an installation sets them.

// What the hits carry and where they go.
struct AnalyticsSettings {
    QString endpoint;   // "https://host[:port][/...]" or "http://..."; port 443 unless given
    QString trackingId; // "UA-<account>-<property>"
    QString clientId;   // the device id stands in when empty
    QString deviceIdFolder = QStringLiteral("./"); // prefix of "countly.deviceid"
    QString operatingSystemName;
    QString operatingSystemVersion;
    QString device;
    QString screenResolution;
    QString userLanguage;
    QString applicationName;
    QString applicationVersion;
    int cycleIntervalMs = 2000;
    int requestTimeoutMs = 10000;
};

// The value as it goes into a form-encoded hit: every byte of its UTF-8 text
// that is not a letter, digit, "-", ".", "_" or "~" as %XX.
QString formEncoded(const QString& value);

class AnalyticsHttpSender;

class AnalyticsTracker {
public:
    static constexpr std::size_t kMaxQueuedHits = 1000;
    // The longest a shutdown waits for a post in progress.
    static constexpr int kStopWaitMs = 2000;

    // The process's tracker, created on first use and kept until the process ends.
    static AnalyticsTracker& instance();

    AnalyticsTracker();
    ~AnalyticsTracker(); // stops the sender
    AnalyticsTracker(const AnalyticsTracker&) = delete;
    AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

    // Takes the settings for the hits queued from now on; the sender takes
    // them when it starts.
    void configure(const AnalyticsSettings& settings);
    AnalyticsSettings settings() const;
    // An endpoint (http or https) with a host, and a tracking id.
    bool isConfigured() const;

    // Off drops every queued hit.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_.load(); }

    // Each queues one hit; false (and nothing queued) while statistics are
    // off, before configuration, or when the queue is full.
    bool queueEvent(const QString& category, const QString& action, const QString& label, int value);
    bool queueScreenView(const QString& screenName);
    bool queueRating(const QString& widgetId, int rating, const QString& comment);

    // Starts the one sender thread; a second call while it runs does nothing,
    // and without a configuration none is started.
    void startSender();
    // Stops the sender and joins it, waiting kStopWaitMs for a post in
    // progress. A sender held up longer is cut off from the tracker first and
    // then given its request time-out to end: when this returns, no sender
    // refers to the tracker any more.
    void stopSender();
    bool senderRunning() const;

    // The hits waiting, oldest first.
    QStringList queuedHits() const;
    // The id of this installation, read from or written to the device-id file.
    QString deviceId();

private:
    friend class AnalyticsHttpSender;

    struct QueuedHit {
        std::int32_t sequence;
        QString body;
    };

    bool queueHit(const QString& typeAndFields);
    QString commonFields() const; // caller holds mutex_
    void loadDeviceId();          // caller holds mutex_
    // For the sender: the oldest hit, and its removal once it is done with.
    bool oldestHit(QueuedHit& hit) const;
    void removeHit(std::int32_t sequence);

    mutable std::mutex mutex_; // the queue, the settings and the device id
    AnalyticsSettings settings_;
    std::deque<QueuedHit> queue_;
    std::int32_t nextSequence_ = 0;
    QString deviceId_;
    std::atomic<bool> enabled_{false};
    std::unique_ptr<AnalyticsHttpSender> sender_;
};
