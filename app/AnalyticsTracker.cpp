#include "app/AnalyticsTracker.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <ostream>
#include <random>

#include "core/Tlog.h"

namespace {

constexpr const char* kDeviceIdFileName = "countly.deviceid";
constexpr const char* kCollectPath = "/collect";
constexpr const char* kUserAgent = "Dalvik/2.1.0 (Windows;)";
// How often a post in progress looks whether the sender is to stop.
constexpr int kStopCheckMs = 50;

// The collection address: the endpoint's scheme, host and port (443 unless
// given) with the path "/collect"; empty for anything but http and https.
QUrl collectUrl(const QString& endpoint)
{
    const QUrl url(endpoint, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    QUrl collect;
    collect.setScheme(scheme);
    collect.setHost(url.host());
    collect.setPort(url.port(443));
    collect.setPath(QLatin1String(kCollectPath));
    return collect;
}

QString newDeviceId()
{
    std::random_device source;
    QString id;
    for (int i = 0; i < 5; ++i)
        id += QStringLiteral("%1").arg(static_cast<std::uint32_t>(source()), 8, 16, QLatin1Char('0'));
    return id;
}

QString field(const char* name, const QString& value)
{
    return QLatin1Char('&') + QLatin1String(name) + QLatin1Char('=') + formEncoded(value);
}

} // namespace

QString formEncoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// --- The sender thread

enum class PostOutcome { Sent, Rejected, Failed };

class AnalyticsHttpSender : public QThread {
public:
    AnalyticsHttpSender(AnalyticsTracker& tracker, QUrl target, int cycleIntervalMs, int requestTimeoutMs)
        : tracker_(&tracker), target_(std::move(target)), cycleIntervalMs_(cycleIntervalMs),
          requestTimeoutMs_(requestTimeoutMs)
    {
    }

    int requestTimeoutMs() const { return requestTimeoutMs_; }

    // From now on the sender never calls its tracker again. Waits only for a
    // call into the tracker that is under way.
    void detachFromTracker()
    {
        std::lock_guard<std::mutex> lock(trackerMutex_);
        tracker_ = nullptr;
    }

    void requestStop()
    {
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            stopRequested_ = true;
        }
        wake_.notify_all();
    }

protected:
    void run() override
    {
        QNetworkAccessManager network;
        while (!stopRequested()) {
            sendCycle(network);
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(cycleIntervalMs_), [this] { return stopRequested_; });
        }
    }

private:
    bool stopRequested()
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        return stopRequested_;
    }

    // Posts the oldest hit. A hit the collector refuses (4xx) would be
    // refused again: it is dropped. Any other failure keeps it for the next
    // cycle, and the hits behind it wait.
    void sendCycle(QNetworkAccessManager& network)
    {
        AnalyticsTracker::QueuedHit hit;
        {
            std::lock_guard<std::mutex> lock(trackerMutex_);
            if (tracker_ == nullptr || !tracker_->oldestHit(hit))
                return;
        }
        // A stop asked for while the hit was fetched starts no new post.
        if (stopRequested())
            return;
        const PostOutcome outcome = post(network, hit.body);
        std::lock_guard<std::mutex> lock(trackerMutex_);
        if (tracker_ != nullptr && outcome != PostOutcome::Failed)
            tracker_->removeHit(hit.sequence);
    }

    PostOutcome post(QNetworkAccessManager& network, const QString& body)
    {
        QNetworkRequest request(target_);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setRawHeader("User-Agent", kUserAgent);
        request.setTransferTimeout(requestTimeoutMs_);
        QNetworkReply* reply = network.post(request, body.toUtf8());

        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer stopCheck;
        QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
            if (stopRequested())
                reply->abort();
        });
        stopCheck.start(kStopCheckMs);
        if (!reply->isFinished())
            loop.exec();
        stopCheck.stop();

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply; // its signals have been delivered
        // Any success counts: a collector that answers "204 No Content" has
        // the hit, and posting it again would count it twice.
        if (status >= 200 && status < 300)
            return PostOutcome::Sent;
        if (status >= 400 && status < 500)
            return PostOutcome::Rejected;
        return PostOutcome::Failed;
    }

    std::mutex trackerMutex_; // held around every call into the tracker
    AnalyticsTracker* tracker_;
    const QUrl target_;
    const int cycleIntervalMs_;
    const int requestTimeoutMs_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
};

// --- AnalyticsTracker

AnalyticsTracker& AnalyticsTracker::instance()
{
    // Never destroyed: the interface object stops its sender at shutdown.
    static AnalyticsTracker* const tracker = new AnalyticsTracker();
    return *tracker;
}

AnalyticsTracker::AnalyticsTracker() = default;

AnalyticsTracker::~AnalyticsTracker()
{
    stopSender();
}

void AnalyticsTracker::configure(const AnalyticsSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

AnalyticsSettings AnalyticsTracker::settings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

bool AnalyticsTracker::isConfigured() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !settings_.trackingId.isEmpty() && !collectUrl(settings_.endpoint).isEmpty();
}

void AnalyticsTracker::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_.store(enabled);
    if (!enabled)
        queue_.clear();
}

bool AnalyticsTracker::queueEvent(const QString& category, const QString& action, const QString& label, int value)
{
    return queueHit(QStringLiteral("&t=event") + field("ec", category) + field("ea", action) + field("el", label) +
                    field("ev", QString::number(value)));
}

bool AnalyticsTracker::queueScreenView(const QString& screenName)
{
    QString fields = QStringLiteral("&t=screenview") + field("cd", screenName) + field("dp", screenName);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fields += field("an", settings_.applicationName) + field("av", settings_.applicationVersion);
    }
    return queueHit(fields);
}

bool AnalyticsTracker::queueRating(const QString& widgetId, int rating, const QString& comment)
{
    return queueHit(QStringLiteral("&t=event") + field("ec", QStringLiteral("UserRating_") + widgetId) +
                    field("ea", QStringLiteral("Star_") + QString::number(rating)) +
                    field("el", comment.isEmpty() ? QStringLiteral("None") : comment) +
                    field("ev", QString::number(rating)));
}

bool AnalyticsTracker::queueHit(const QString& typeAndFields)
{
    if (!isConfigured())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the lock that switching off takes, so no hit slips in
    // after the queue was cleared.
    if (!enabled_.load() || queue_.size() >= kMaxQueuedHits)
        return false;
    loadDeviceId();
    queue_.push_back({nextSequence_++, commonFields() + typeAndFields});
    return true;
}

QString AnalyticsTracker::commonFields() const
{
    const QString clientId = settings_.clientId.isEmpty() ? deviceId_ : settings_.clientId;
    return QStringLiteral("v=1") + field("tid", settings_.trackingId) + field("cid", clientId) +
           field("ul", settings_.userLanguage) + field("sr", settings_.screenResolution);
}

void AnalyticsTracker::loadDeviceId()
{
    if (!deviceId_.isEmpty())
        return;
    const QString path = settings_.deviceIdFolder + QLatin1String(kDeviceIdFileName);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        deviceId_ = QTextStream(&file).readLine();
    file.close();
    if (!deviceId_.isEmpty())
        return;
    deviceId_ = newDeviceId();
    // The id serves for this run even when it cannot be kept.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write((deviceId_ + QLatin1Char('\n')).toLatin1());
}

QString AnalyticsTracker::deviceId()
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadDeviceId();
    return deviceId_;
}

QStringList AnalyticsTracker::queuedHits() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList hits;
    for (const QueuedHit& hit : queue_)
        hits.append(hit.body);
    return hits;
}

bool AnalyticsTracker::oldestHit(QueuedHit& hit) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty() || !enabled_.load())
        return false;
    hit = queue_.front();
    return true;
}

void AnalyticsTracker::removeHit(std::int32_t sequence)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue may have been cleared while the hit was posted.
    if (!queue_.empty() && queue_.front().sequence == sequence)
        queue_.pop_front();
}

void AnalyticsTracker::startSender()
{
    if (senderRunning() || !isConfigured())
        return;
    QUrl target;
    int interval = 0;
    int timeout = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = collectUrl(settings_.endpoint);
        interval = settings_.cycleIntervalMs;
        timeout = settings_.requestTimeoutMs;
    }
    sender_ = std::make_unique<AnalyticsHttpSender>(*this, target, interval, timeout);
    sender_->start();
}

bool AnalyticsTracker::senderRunning() const
{
    return sender_ && sender_->isRunning();
}

void AnalyticsTracker::stopSender()
{
    if (!sender_)
        return;
    sender_->requestStop();
    if (!sender_->wait(kStopWaitMs)) {
        // The sender is held up, most likely inside a call into this tracker.
        // It is cut off from the tracker (which waits for that call) so that
        // it can never reach a tracker that is going away, then given the
        // request time-out of its post to end.
        Tlog::line().markError() << "The usage-statistics sender did not stop in time; it is cut off and waited for."
                                 << std::endl;
        sender_->detachFromTracker();
        if (!sender_->wait(static_cast<unsigned long>(sender_->requestTimeoutMs()) + kStopWaitMs)) {
            // A thread that does not end cannot be destroyed. It no longer
            // refers to this tracker, so it is left to end with the process.
            Tlog::line().markError() << "The usage-statistics sender still runs; it is left to end on its own."
                                     << std::endl;
            (void)sender_.release();
            return;
        }
    }
    sender_.reset();
}
