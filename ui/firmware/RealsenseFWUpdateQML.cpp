/*
 * Runs a camera firmware update for the interface in stages. update() resets the state, makes the
 * driver on the object's thread and starts worker_, which reads the image and hands it to the
 * driver. The worker leaves its text and percentage in updateLog_ and progress_ under
 * sharedMutex_, then calls finish(), which sets the two atomic flags. On the next tick of
 * publisher_, publish() compares these values with the last ones told and emits the signals.
 * joinEndedWorker() has to come before a new run, because worker_ and driver_ are reused.
 */
#include "ui/firmware/RealsenseFWUpdateQML.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <vector>

#include "core/Tlog.h"
#include "drivers/CameraDriver.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/DriverParamsPreparation.h"
#include "platform/RegularFile.h"

namespace {

// Guards the provider, which setDataFolderProvider() replaces and update() calls.
std::mutex providerMutex;
std::function<QString()>& dataFolderProvider()
{
    static std::function<QString()> provider = [] {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orbex/Data/";
    };
    return provider;
}

} // namespace

RealsenseFWUpdateQML::RealsenseFWUpdateQML(QObject* parent) : QObject(parent)
{
    publisher_.setInterval(100);
    connect(&publisher_, &QTimer::timeout, this, &RealsenseFWUpdateQML::publish);
}

// A camera that is being flashed must not be cut off half-written: the
// object waits for the update's end when the program closes.
RealsenseFWUpdateQML::~RealsenseFWUpdateQML()
{
    // Destroying a std::thread that is still joinable ends the program through std::terminate, and
    // the worker also uses driver_, the mutex and the flags of this object.
    if (worker_.joinable())
        worker_.join();
}

void RealsenseFWUpdateQML::setDataFolderProvider(std::function<QString()> provider)
{
    std::lock_guard<std::mutex> lock(providerMutex);
    // An empty function is ignored, so update() always has a provider it can call.
    if (provider)
        dataFolderProvider() = std::move(provider);
}

int RealsenseFWUpdateQML::progress() const
{
    std::lock_guard<std::mutex> lock(sharedMutex_);
    return progress_;
}

QString RealsenseFWUpdateQML::updateLog() const
{
    std::lock_guard<std::mutex> lock(sharedMutex_);
    return QString::fromStdString(updateLog_);
}

// The match is exact and case-sensitive. An unknown product line gives an empty string, which
// getIsUpgradable() and updateRecommended() take as no recommendation.
QString RealsenseFWUpdateQML::getRecommendedVersion(QString productLine)
{
    if (productLine == "D400")
        return recommendedD400_;
    if (productLine == "L500")
        return recommendedL500_;
    return QString();
}

bool RealsenseFWUpdateQML::getIsUpgradable(QString productLine, QString selectedFirmware)
{
    const QString recommended = getRecommendedVersion(productLine);
    if (recommended.isEmpty() || selectedFirmware.isEmpty())
        return false;
    // A part that is not a decimal number makes the version unusable.
    const QStringList current = selectedFirmware.split('.');
    const QStringList wanted = recommended.split('.');
    if (current.size() != 4 || wanted.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool okCurrent = false, okWanted = false;
        const long a = current[i].toLong(&okCurrent, 10);
        const long b = wanted[i].toLong(&okWanted, 10);
        if (!okCurrent || !okWanted)
            return false;
        if (a < b)
            return true;
        if (a > b)
            return false;
    }
    return false;
}

QString RealsenseFWUpdateQML::recommendedImagePath(const QString& productLine)
{
    QString version = getRecommendedVersion(productLine);
    return ":/resources/firmware/" + productLine + "/Signed_Image_UVC_" + version.replace('.', '_') + ".bin";
}

void RealsenseFWUpdateQML::updateRecommended(QString productLine, QString selectedSerial)
{
    if (getRecommendedVersion(productLine).isEmpty())
        return;
    const QString path = recommendedImagePath(productLine);
    if (!QFile::exists(path)) {
        // Firmware images are not part of this build: the user chooses a file.
        if (!joinEndedWorker())
            return;
        // An update that has just ended may still be waiting for its last tick. The timer is
        // stopped because the state set below is told directly, not by publish().
        publisher_.stop();
        const std::string message = "The recommended firmware image " + path.toStdString() +
                                    " is not part of this build; choose a firmware file instead.";
        Tlog::line() << message << std::endl;
        {
            std::lock_guard<std::mutex> lock(sharedMutex_);
            updateLog_ = message + "\n";
            progress_ = 0;
        }
        isSuccess_ = false;
        isUpdating_ = false;
        // updateLog() locks sharedMutex_ itself, so it is called after the block above has
        // released it; the mutex is not recursive.
        emit updateLogChanged(updateLog());
        emit firmwareUpdateChanged();
        return;
    }
    update(selectedSerial, path);
}

bool RealsenseFWUpdateQML::joinEndedWorker()
{
    // The worker clears this flag in finish(), its last act, so once it is false the join below
    // lasts only until the thread function returns. Assigning a new thread to worker_ while the
    // old one is joinable would end the program.
    if (isUpdating_) {
        Tlog::line() << "A firmware update is running: no other is started before it ends." << std::endl;
        return false;
    }
    // The worker has told its outcome and is returning.
    if (worker_.joinable())
        worker_.join();
    return true;
}

namespace {

// The firmware image, read whole: a file of the program's resources (the
// recommended images) or a regular file of at most the bound. Empty, with
// the reason in `problem`, otherwise; a FIFO or a device there is refused
// without waiting on it.
std::vector<std::uint8_t> readFirmwareImage(const QString& path, std::string& problem)
{
    std::vector<std::uint8_t> image;
    // A leading colon is Qt's mark for a compiled-in resource, which QFile can open but the file
    // system does not know.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly) ||
            static_cast<std::uint64_t>(resource.size()) > RealsenseFWUpdateQML::kMaxFirmwareBytes) {
            problem = path.toStdString() + " cannot be read";
            return image;
        }
        const QByteArray bytes = resource.readAll();
        image.assign(bytes.begin(), bytes.end());
        return image;
    }
    platform::OpenedRegularFile file =
        platform::openRegularFile(path.toStdString(), RealsenseFWUpdateQML::kMaxFirmwareBytes);
    if (!file.stream) {
        problem = std::move(file.problem);
        return image;
    }
    image.resize(file.size);
    // If fewer bytes than file.size arrive, the read fails and the buffer is emptied, so no
    // partial image is returned.
    if (!file.stream->read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()))) {
        problem = path.toStdString() + " could not be read to its end";
        image.clear();
    }
    return image;
}

} // namespace

void RealsenseFWUpdateQML::update(QString selectedSerial, QString firmwarePath)
{
    if (!joinEndedWorker())
        return;
    {
        std::lock_guard<std::mutex> lock(sharedMutex_);
        updateLog_.clear();
        progress_ = 0;
    }
    publishedLog_.clear();
    publishedProgress_ = 0;
    // Set before the worker exists, so that joinEndedWorker() refuses a second call from here on.
    // The success flag is true while the update runs and gets its real value in finish().
    isUpdating_ = true;
    isSuccess_ = true;
    emit updateLogChanged(QString());
    emit firmwareUpdateChanged();
    publisher_.start();

    const std::string serial = selectedSerial.toStdString();
    try {
        // The driver is made on the calling thread. Replacing driver_ needs no lock, as the
        // earlier worker has been joined and the new one has not started.
        auto& registry = cameraDrivers::CameraDriverRegistry::instance();
        cameraDrivers::CameraDriverContext* context = registry.contextFor("Realsense", "");
        const std::int32_t sensorUid = context->detectSensor(serial);
        cameraDrivers::RealsenseParams params;
        cameraDrivers::StreamSelection capture;
        capture.trackingColorStream = 2;
        capture.depthEnabled = true;
        capture.colorEnabled = true;
        capture.secondVisibleEnabled = false;
        capture.primaryIrEnabled = false;
        capture.secondaryIrEnabled = false;
        capture.deviceRegistration = true;
        params.frameRate = 30;
        params.registrationMode = 2;
        params.colorSize = {1920, 1080};
        params.depthSize = {1280, 720};
        params.infraredSize = {1280, 720};
        params.ambientLight = false;
        params.laserPower = 1.0f;
        params.forceRoi = false;
        params.imuKey = 0;
        params.driverOptionA = -1;
        params.driverOptionB = -1;
        params.deviceId = serial;
        cameraDrivers::loadRealsenseJsonConfig(params, capture, sensorUid, "");
        driver_ = registry.createDriver("Realsense", params);
    } catch (const std::exception& error) {
        // A camera without colour or a driver that cannot be made: the update
        // cannot run; say so instead of leaving the interface waiting.
        {
            std::lock_guard<std::mutex> lock(sharedMutex_);
            updateLog_ += std::string("\nERROR: ") + error.what() + "\n";
        }
        finish(false);
        return;
    }
    QString dataFolder;
    {
        // The provider runs with the mutex held, so it must not call setDataFolderProvider(),
        // which locks the same mutex.
        std::lock_guard<std::mutex> lock(providerMutex);
        dataFolder = dataFolderProvider()();
    }
    // The backup folder is a sibling of the data folder: /a/Data/ gives
    // /a/Data//../Firmwarebackup/, which cleanPath() reduces to /a/Firmwarebackup.
    const QString backupFolder = QDir::cleanPath(dataFolder + "/../Firmwarebackup/");
    QDir().mkpath(backupFolder);

    const QString path = firmwarePath;
    const std::string folder = backupFolder.toStdString();
    // The strings are captured as copies because the worker outlives this call; the object itself
    // stays valid since its destructor joins the worker.
    worker_ = std::thread([this, serial, path, folder] {
        std::string problem;
        const std::vector<std::uint8_t> image = readFirmwareImage(path, problem);
        if (!problem.empty()) {
            const std::string message = "ERROR: The firmware file cannot be used: " + problem + ".";
            Tlog::line().markError() << message << std::endl;
            {
                std::lock_guard<std::mutex> lock(sharedMutex_);
                updateLog_ = message + "\n";
            }
            finish(false);
            return;
        }
        // The driver writes the text and the percentage while the timer
        // reads them: it works on copies that are published under the lock.
        std::string log;
        std::string errorMessage;
        std::atomic<bool> done{false};
        int progress = 0;
        // Copies the driver's number every 20 ms, so the timer can show progress while
        // updateFirmware() blocks the worker. The text is copied only once, after the driver has
        // returned.
        std::thread progressCopier([&] {
            while (!done) {
                {
                    std::lock_guard<std::mutex> lock(sharedMutex_);
                    progress_ = std::atomic_ref<int>(progress).load();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        bool ok = false;
        try {
            ok = driver_->updateFirmware(serial, image, folder, &log, &errorMessage, &progress);
        } catch (const std::exception& error) {
            log += std::string("\nERROR: ") + error.what() + "\n";
        }
        // The copier refers to done and progress on this stack, so it is stopped and joined before
        // they go away and before the final values are stored.
        done = true;
        progressCopier.join();
        {
            std::lock_guard<std::mutex> lock(sharedMutex_);
            updateLog_ = log;
            progress_ = progress;
        }
        finish(ok);
    });
}

void RealsenseFWUpdateQML::finish(bool ok)
{
    // The outcome is stored before the update is marked as ended, so whoever sees isUpdating_
    // false reads the final result.
    isSuccess_ = ok;
    isUpdating_ = false;
    // On the object's thread (the update could not start) the outcome is
    // told at once; from the worker, by the timer's next tick.
    if (QThread::currentThread() == thread())
        publish();
}

void RealsenseFWUpdateQML::publish()
{
    // Read before the log is copied. The worker stores its final text before it calls finish(), so
    // if this says ended, the copy below is the final one; read afterwards, it could be paired
    // with a text taken before the end.
    const bool ended = !isUpdating_;
    std::string log;
    int progressNow;
    {
        std::lock_guard<std::mutex> lock(sharedMutex_);
        log = updateLog_;
        progressNow = progress_;
    }
    const bool logChanged = log != publishedLog_;
    const bool progressChanged = progressNow != publishedProgress_;
    publishedLog_ = std::move(log);
    publishedProgress_ = progressNow;
    if (ended) {
        publisher_.stop();
        emit updateLogChanged(QString::fromStdString(publishedLog_));
        emit firmwareUpdateChanged();
        return;
    }
    // A tick in which only the percentage moved, say from 40 to 45, emits firmwareUpdateChanged()
    // alone. After the end, both signals go out above even if nothing changed.
    if (logChanged)
        emit updateLogChanged(QString::fromStdString(publishedLog_));
    if (logChanged || progressChanged)
        emit firmwareUpdateChanged();
}
