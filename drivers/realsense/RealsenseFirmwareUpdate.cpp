/*
 * Updates a camera's firmware in a fixed order: find the camera by serial, save its flash to a
 * file, switch it to update mode, write the image, then wait for it to come back. The update id
 * read at the start ties the steps together, since both later searches match devices by it and not
 * by serial. One polling helper serves both waits, and its conditions query the same library
 * context that found the camera. Failures end the run with false, an error text and progress 0.
 */
#include <atomic>
#include <cmath>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "core/Tlog.h"
#include "drivers/realsense/LibrealsenseDriver.h"
#include "platform/CrashSafeFile.h"

namespace cameraDrivers {

namespace {

// The log and error outputs are the caller's; progress is read by another
// thread while the update writes it, so it goes through an atomic view.
struct UpdateOutputs {
    std::string* log;
    std::string* errorMessage;
    int* progress;

    // The pointer must not be null here; updateFirmware puts a local int in its place when the
    // caller passes none.
    void setProgress(int value) const { std::atomic_ref<int>(*progress).store(value); }
    int currentProgress() const { return std::atomic_ref<int>(*progress).load(); }
};

// Adds to the caller's text without clearing it, so one string collects the whole run; a null log
// still leaves the line in Tlog.
void appendUpdateLog(const UpdateOutputs& out, const std::string& message)
{
    Tlog::line() << message << std::endl;
    if (out.log)
        *out.log += message + "\n";
}

// The error text is replaced, not appended, so the last report wins, while the log keeps them all.
// Progress drops to 0, a value the running steps do not set, as they start at 5.
void reportUpdateError(const UpdateOutputs& out, const std::string& message)
{
    if (out.errorMessage)
        *out.errorMessage = message;
    out.setProgress(0);
    appendUpdateLog(out, "\nERROR: " + message);
}

std::string describeError(const rs::Error& e)
{
    return rs::toString(e.type()) + " in " + e.failedFunction() + "(" + e.failedArgs() + "):\n" + e.what();
}

// Keeps the serial from steering the backup's path: only letters, digits,
// '_' and '-' survive.
std::string safeFileNamePart(const std::string& text)
{
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out += c;
    // Dots and slashes are dropped too, so "../12 3" becomes "123". A serial with nothing left
    // still gives a usable file name.
    return out.empty() ? std::string("camera") : out;
}

// localtime_r fills the caller's own struct, whereas localtime returns shared static storage that
// another thread could overwrite.
std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Polls until the condition holds or the time-out passes.
template <typename Condition>
bool waitForCondition(Condition condition, const UpdateOutputs& out, const FirmwareUpdateTiming& timing)
{
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        // An exception ends the wait at once instead of counting as "not yet", so a condition must
        // catch whatever it wants to retry.
        try {
            if (condition())
                return true;
        } catch (const rs::Error& e) {
            reportUpdateError(out, describeError(e));
            return false;
        } catch (const std::exception& e) {
            reportUpdateError(out, e.what());
            return false;
        }
        // The time is taken before the sleep, so the limit applies to when an attempt ended. With
        // the defaults, an attempt ending at 59,950 ms is followed by another, while one ending at
        // 60,000 ms is the last and false comes back about 100 ms later. The condition runs at
        // least once, even with a zero limit.
        const auto noted = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(timing.poll);
        if (noted - start >= timing.deviceWait) {
            reportUpdateError(out, "Timed out waiting for the camera.");
            return false;
        }
    }
}

} // namespace

bool LibrealsenseDriver::updateFirmware(std::string serial, std::vector<std::uint8_t> image, std::string backupFolder,
                                        std::string* log, std::string* errorMessage, int* progress)
{
    int ownProgress = 0;
    const UpdateOutputs out{log, errorMessage, progress ? progress : &ownProgress};
    const FirmwareUpdateTiming timing = firmwareTiming_;
    out.setProgress(5);
    // An empty image would leave the camera in update mode with nothing to write.
    if (image.empty()) {
        reportUpdateError(out, "The firmware image is empty or could not be read.");
        return false;
    }
    std::shared_ptr<rs::Context> context;
    std::shared_ptr<rs::Device> camera;
    std::string updateId;
    try {
        context = rs::createContext();
        for (const auto& device : context->queryDevices()) {
            // A device without an update id is passed over even if its serial would match, because
            // nothing else could identify it once it changes mode.
            if (!device->isUpdatable() || !device->supportsInfo(rs::CameraInfo::SerialNumber) ||
                !device->supportsInfo(rs::CameraInfo::FirmwareUpdateId))
                continue;
            if (device->getInfo(rs::CameraInfo::SerialNumber) == serial) {
                camera = device;
                updateId = device->getInfo(rs::CameraInfo::FirmwareUpdateId);
                break;
            }
        }
    } catch (const rs::Error& e) {
        reportUpdateError(out, describeError(e));
        return false;
    } catch (const std::exception& e) {
        reportUpdateError(out, e.what());
        return false;
    }
    if (!camera) {
        reportUpdateError(out, "No connected camera with the serial number " + serial + " can be updated.");
        return false;
    }

    std::atomic<int> base{10};
    bool backupWritten = false;
    try {
        appendUpdateLog(out, "Backing up the camera's flash memory...");
        const std::vector<std::uint8_t> backup = camera->createFlashBackup([&](float x) {
            // Rounds up to fifths of the span from 10 to 30: x = 0.5 gives ceil(2.5) / 5 = 0.6, so
            // 10 + 12 = 22.
            out.setProgress(base + int(std::ceil(5 * x) / 5 * (30 - base)));
        });
        // The format yields 8 + 1 + 6 + 4 = 19 characters for a four-digit year, which with the
        // terminating null fills the buffer exactly; a longer format needs a larger one.
        char stamp[20];
        const std::tm local = timing.localTime ? timing.localTime() : localNow();
        std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S.bin", &local);
        const std::string path = backupFolder + "/" + safeFileNamePart(serial) + "." + stamp;
        // The backup must be on the disk, synced with its folder entry, before
        // the flash changes: a power cut during the update leaves it whole.
        const platform::CrashSafeWriteResult written = platform::writeFileCrashSafe(path, [&](std::ostream& file) {
            file.write(reinterpret_cast<const char*>(backup.data()), std::streamsize(backup.size()));
            // A failed stream turns into false, which tells the writer that the contents did not
            // go through.
            return static_cast<bool>(file);
        });
        if (!written.ok)
            throw std::runtime_error("cannot write the backup file " + path + ": " + platform::describeFailure(written));
        // Reached only after a successful write, so any exception above leaves the flag false and
        // the update stops below. The cause goes to Tlog; the caller gets the general message.
        backupWritten = true;
        appendUpdateLog(out, "Backup saved to " + path);
    } catch (const std::exception& e) {
        Tlog::line().markError() << "Flash backup failed: " << e.what() << std::endl;
    } catch (...) {
        Tlog::line().markError() << "Flash backup failed" << std::endl;
    }
    // Without a backup a failed update could not be undone: stop before the
    // camera leaves its normal mode.
    if (!backupWritten) {
        reportUpdateError(out, "The flash backup could not be saved; the firmware was not updated.");
        return false;
    }

    std::shared_ptr<rs::Device> updateDevice;
    try {
        // Not shown yet: progress keeps its backup value until the device turns up in update mode,
        // then moves to 40.
        base = 40;
        appendUpdateLog(out, "Switching the camera to update mode...");
        camera->enterUpdateState();
    } catch (const rs::Error& e) {
        reportUpdateError(out, describeError(e));
        return false;
    } catch (const std::exception& e) {
        reportUpdateError(out, e.what());
        return false;
    }
    auto findUpdateDevice = [&] {
        for (const auto& device : context->queryDevices()) {
            // Caught per device, so one that fails to answer does not end the search; a failing
            // queryDevices lies outside this block and does end the wait.
            try {
                if (device->isUpdateDevice() && device->supportsInfo(rs::CameraInfo::FirmwareUpdateId) &&
                    device->getInfo(rs::CameraInfo::FirmwareUpdateId) == updateId) {
                    updateDevice = device;
                    return true;
                }
            } catch (const std::exception& e) {
                appendUpdateLog(out, std::string("Exception caught in FW Update process-flow: ") + e.what());
            } catch (...) {
            }
        }
        return false;
    };
    // Past this point updateDevice is set, since the condition returns true only after assigning
    // it.
    if (!waitForCondition(findUpdateDevice, out, timing))
        return false;

    out.setProgress(base);
    appendUpdateLog(out, "Writing the firmware image...");
    try {
        updateDevice->updateFirmware(image, [&](float x) {
            // Rounds up to tenths of the span from 40 to 90: x = 0.25 gives 0.3 * 50 + 40 = 55.
            // The last 10 points are kept for the camera's return.
            out.setProgress(int(std::ceil(10 * x) / 10 * (90 - base) + base));
        });
    } catch (const rs::Error& e) {
        reportUpdateError(out, describeError(e));
        return false;
    } catch (const std::exception& e) {
        reportUpdateError(out, std::string("Writing the firmware failed: ") + e.what());
        return false;
    }
    appendUpdateLog(out, "Firmware written.");
    std::this_thread::sleep_for(timing.settle);
    appendUpdateLog(out, "Waiting for the camera to return...");
    auto findUpdatedDevice = [&] {
        for (const auto& device : context->queryDevices()) {
            const auto sensors = device->sensors();
            // The id is read from the first sensor here, so a device that lists no sensors must be
            // skipped before front() is called.
            if (sensors.empty() || !sensors.front()->supportsInfo(rs::CameraInfo::FirmwareUpdateId))
                continue;
            if (sensors.front()->getInfo(rs::CameraInfo::FirmwareUpdateId) == updateId) {
                appendUpdateLog(out, "The camera is back.");
                out.setProgress(100);
                return true;
            }
        }
        return false;
    };
    if (waitForCondition(findUpdatedDevice, out, timing))
        return true;
    // Replaces the helper's time-out or exception text in errorMessage; that earlier text remains
    // in the log.
    reportUpdateError(out, "The camera did not come back after the update.");
    return false;
}

} // namespace cameraDrivers
