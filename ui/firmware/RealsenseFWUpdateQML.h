#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <boost/shared_ptr.hpp>

namespace cameraDrivers {
class CameraDriver;
}

// The user interface's firmware update of a connected RealSense camera: tells
// whether the camera's firmware is older than the version recommended for its
// product line and runs an update on a worker thread. The worker touches no
// Qt object: a timer on the object's own thread publishes the driver's
// progress and log text and, once the worker is done, the outcome, so that
// every signal is emitted on that thread (whose event loop must run).
class RealsenseFWUpdateQML : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY firmwareUpdateChanged)
    Q_PROPERTY(bool isSuccess READ isSuccess NOTIFY firmwareUpdateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY firmwareUpdateChanged)
    Q_PROPERTY(QString updateLog READ updateLog NOTIFY firmwareUpdateChanged)

public:
    // The largest firmware file read. The camera maker's signed images are a
    // few megabytes; the bound keeps a wrong choice (a video, a disk image)
    // from being read whole into memory.
    static constexpr std::uint64_t kMaxFirmwareBytes = 32ull << 20;

    explicit RealsenseFWUpdateQML(QObject* parent = nullptr);
    ~RealsenseFWUpdateQML() override;

    bool isUpdating() const { return isUpdating_; }
    bool isSuccess() const { return isSuccess_; }
    int progress() const;
    QString updateLog() const;

    // Starts an update and returns at once. While one runs, another is
    // refused (the log says so): the interface thread never waits for the
    // camera.
    Q_INVOKABLE void update(QString selectedSerial, QString firmwarePath);
    Q_INVOKABLE void updateRecommended(QString productLine, QString selectedSerial);
    Q_INVOKABLE bool getIsUpgradable(QString productLine, QString selectedFirmware);
    Q_INVOKABLE QString getRecommendedVersion(QString productLine);

    // Where the data folder is; the backups go beside it in "Firmwarebackup".
    // By default the documents folder plus "/Orbex/Data/".
    static void setDataFolderProvider(std::function<QString()> provider);
    // The resource path of the recommended image of a product line.
    QString recommendedImagePath(const QString& productLine);

signals:
    void firmwareUpdateChanged();
    void firmwareVersionChanged();
    void updateLogChanged(QString log);

private:
    // Joins the worker of an update that has ended; false, with a log line,
    // while one still runs.
    bool joinEndedWorker();
    // A tick of the publishing timer: emits what changed since the last one;
    // after the worker has ended, the outcome, and stops.
    void publish();
    void finish(bool ok);

    mutable std::mutex sharedMutex_; // guards updateLog_ and progress_ against the driver's writes
    std::string updateLog_;
    int progress_ = 0;
    std::thread worker_;
    QTimer publisher_{this};
    std::string publishedLog_;  // what the last tick emitted (object's thread)
    int publishedProgress_ = 0;
    std::atomic<bool> isUpdating_{false};
    std::atomic<bool> isSuccess_{true};
    boost::shared_ptr<cameraDrivers::CameraDriver> driver_;
    const QString recommendedD400_ = "5.12.14.50";
    const QString recommendedL500_ = "1.5.8.1";
};
