/*
 * Keeps the list of connected sensors and changes it from a single worker thread.
 * queueConnectionEvent hands an event to that thread, and processConnectionEvent then clears the
 * list, erases the matching entries or lets addConnection turn one device into one or more
 * entries. The hooks for added, removed and processed events run on the worker without listMutex_,
 * so they may query the manager. Queries lock the list themselves; for a bad index entryLocked
 * throws, while answerAt returns a fallback value. Firmware, USB type and resolutions are not
 * stored but asked from the driver on each call.
 */
#include "ui/capture/SensorManager.h"

#include "core/Fnv1a.h"
#include "core/Tlog.h"
#include "sensors/SensorUID.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace sensors {

// Looks up the driver by the device's entry 0, so further entries of the same device report the
// same driver as the first.
std::string SensorConnection::driverName() const
{
    return cameraDrivers::driverNameForSensor(sensorUidFromUsbIds(vendorId, productId, 0));
}

// A marker, not a device: processConnectionEvent compares each event with it and empties the list
// on a match. No real device may use these ids and this path.
DeviceConnectionEvent clearConnectionEvent()
{
    DeviceConnectionEvent event;
    event.connected = 0;
    event.vendorId = -1;
    event.productId = -1;
    event.devicePath = "clear";
    return event;
}

// Applies queued events one at a time on its own thread and tells the
// manager whenever it starts a batch or goes to sleep.
class ConnectionEventWorker {
public:
    explicit ConnectionEventWorker(SensorManager& manager) : manager_(manager), thread_([this] { run(); }) {}
    ~ConnectionEventWorker()
    {
        {
            std::lock_guard queueLock(queueMutex_);
            std::lock_guard lock(conditionMutex_);
            // signalled_ ends the wait loop and stop_ then makes run return; with stop_ alone the
            // worker would wake, find signalled_ false and sleep again. Setting both under
            // conditionMutex_ keeps the change from falling between the worker's test and its
            // wait, where the notification would be lost.
            signalled_ = true;
            stop_ = true;
        }
        wake_.notify_all();
        // Waits for the event in progress, which may include a sensor's boot time. Events after it
        // in the batch or still in the queue are dropped.
        thread_.join();
    }
    void push(const DeviceConnectionEvent& event)
    {
        // Takes queueMutex_ before conditionMutex_, the same order as the destructor. The worker
        // holds only one of them at a time, so the two sides cannot block each other.
        std::lock_guard queueLock(queueMutex_);
        std::lock_guard lock(conditionMutex_);
        queue_.push_back(event);
        signalled_ = true;
        wake_.notify_all();
    }
    bool processing() const { return processing_; }

private:
    void run()
    {
        // The manager's hooks are installed before the first event and read
        // here only after it (its push orders them before): the first sleep,
        // before any event, tells nobody.
        bool sawEvent = false;
        for (;;) {
            {
                std::unique_lock lock(conditionMutex_);
                while (!signalled_) {
                    processing_ = false;
                    if (sawEvent)
                        idle();
                    wake_.wait(lock);
                }
                if (stop_)
                    return;
                sawEvent = true;
                // Reset before the queue is emptied. A push in between sets it again and at worst
                // causes a round with an empty batch; resetting it afterwards could leave a fresh
                // event waiting until the next push.
                signalled_ = false;
                processing_ = true;
                idle();
            }
            std::deque<DeviceConnectionEvent> batch;
            {
                std::lock_guard queueLock(queueMutex_);
                // Swapping the queue out keeps queueMutex_ free while the events are applied, so
                // push does not wait for drivers or boot times. Events that arrive meanwhile form
                // the next batch, and the order is kept.
                batch.swap(queue_);
            }
            for (const auto& event : batch) {
                if (stop_)
                    return;
                manager_.processConnectionEvent(event);
            }
        }
    }
    // The hook gets no argument; processing_ is set before each call, so it can tell a start from
    // a stop through isBusy. It runs with conditionMutex_ held and must not queue an event itself,
    // because push would lock the same mutex again.
    void idle()
    {
        if (!stop_ && manager_.onIdle)
            manager_.onIdle();
    }

    SensorManager& manager_;
    std::mutex queueMutex_;
    std::mutex conditionMutex_;
    std::condition_variable wake_;
    std::deque<DeviceConnectionEvent> queue_;
    bool signalled_ = false;
    std::atomic<bool> processing_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: starts once everything above exists
};

SensorManager::ContextLookup SensorManager::systemContextLookup()
{
    return [](const std::string& name, const std::string& location) {
        return cameraDrivers::driverContextFor(name, location);
    };
}

SensorManager::Sleeper SensorManager::steadySleep()
{
    return [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// The thread can start before this constructor has finished. It uses the manager only after an
// event has been pushed, so the hooks can still be assigned afterwards.
SensorManager::SensorManager(ContextLookup lookup, Sleeper sleep)
    : lookup_(std::move(lookup)), sleep_(std::move(sleep)), worker_(std::make_unique<ConnectionEventWorker>(*this))
{
}

// Joins the worker before the members are destroyed, whatever their order of declaration, since it
// uses the list, the lookup and the hooks.
SensorManager::~SensorManager() { worker_.reset(); }

// Does not return null: without a lookup function or a match it gives the shared empty context, so
// callers use the result without a check.
cameraDrivers::CameraDriverContext* SensorManager::contextFor(const std::string& driverName,
                                                              const std::string& location) const
{
    cameraDrivers::CameraDriverContext* context = lookup_ ? lookup_(driverName, location) : nullptr;
    return context ? context : &cameraDrivers::EmptyCameraDriverContext::instance();
}

std::string SensorManager::missingPlaybackCameraProblem() const
{
    // The family whose context lists the playback camera (as the USB listing
    // asks it for its playback cameras).
    return contextFor("Realsense", "")->missingDeviceProblem();
}

void SensorManager::queueConnectionEvent(const DeviceConnectionEvent& event)
{
    // Set before the push. Afterwards the worker could already have applied the event and cleared
    // the flag, and setting it then would leave isBusy true with nothing left to do.
    queued_ = true;
    Tlog::line() << "putting on queue: " << static_cast<unsigned>(event.connected) << " " << event.vendorId << ":"
                 << event.productId << " " << event.devicePath
                 << ", # sensors: " << usbSensorEntryCount(event.vendorId, event.productId) << std::endl;
    worker_->push(event);
}

// queued_ covers the time until the worker wakes. It drops after the first event of a batch, and
// processing() covers the rest.
bool SensorManager::isBusy() const { return queued_ || worker_->processing(); }

void SensorManager::releaseDevice(const SensorConnection& entry)
{
    cameraDrivers::DeviceEvent gone;
    gone.arrived = false;
    contextFor(entry.driverName(), entry.contextLocation)->handleDeviceEvent(gone);
}

void SensorManager::processConnectionEvent(DeviceConnectionEvent event)
{
    bool changed = false;
    auto matches = [](const SensorConnection& entry, const DeviceConnectionEvent& e) { return entry.matchesEvent(e); };
    SensorConnection clear;
    // matchesEvent belongs to SensorConnection, so the marker is wrapped in one. Assigning through
    // the base class fills the event fields and leaves the entry's own fields at their defaults.
    static_cast<DeviceConnectionEvent&>(clear) = clearConnectionEvent();

    if (clear.matchesEvent(event)) {
        // Goes through a copy, so the driver calls run without listMutex_ and readers are not held
        // up. onSensorRemoved is not called on this path; a listener learns of the clearing from
        // onEventProcessed.
        for (const auto& entry : snapshot())
            releaseDevice(entry);
        std::lock_guard lock(listMutex_);
        changed = !connections_.empty();
        connections_.clear();
    } else {
        std::optional<SensorConnection> found;
        {
            std::lock_guard lock(listMutex_);
            // Copies the first match, because the hook and the driver are called after the lock is
            // gone.
            for (const auto& entry : connections_)
                if (!found && matches(entry, event))
                    found = entry;
        }
        if (event.connected != 0) {
            if (!found)
                changed = addConnection(event);
            else
                Tlog::line() << "Sensor " << found->driverName() << ", " << found->vendorId << " " << found->productId
                             << " is already connected!" << std::endl;
        } else if (!found) {
            Tlog::line() << "Disconnection of sensor " << event.vendorId << " " << event.productId << " but sensor "
                         << "was not registered as connected." << std::endl;
        } else {
            // The hook runs while the entry is still in the list, so it can look the sensor up
            // there. Erasing comes last.
            if (onSensorRemoved)
                onSensorRemoved(*found);
            releaseDevice(*found);
            std::lock_guard lock(listMutex_);
            // One device can have several entries that share ids, path and serial, so a single
            // departure erases all that match.
            std::erase_if(connections_, [&](const SensorConnection& entry) { return matches(entry, event); });
            changed = true;
        }
    }
    queued_ = false;
    if (onEventProcessed)
        onEventProcessed(event, changed);
}

bool SensorManager::addConnection(DeviceConnectionEvent& event)
{
    bool added = false;
    const std::string ids = std::to_string(event.vendorId) + ":" + std::to_string(event.productId);
    const std::string lead = "  USB connection " + ids + ", ID " + event.devicePath;
    const std::string driverName = cameraDrivers::driverNameForSensor(sensorUidFromUsbIds(event.vendorId, event.productId, 0));
    // One USB device can stand for several sensors. Each gets its own list entry, numbered by k,
    // and one that is skipped does not stop the others.
    const int entries = usbSensorEntryCount(event.vendorId, event.productId);
    for (int k = 0; k < entries; ++k) {
        const int32_t sensorUid = sensorUidFromUsbIds(event.vendorId, event.productId, k);
        Tlog::verboseLine() << "processing connection event with vid/pid " << event.vendorId << "/" << event.productId
                            << "..." << std::endl;
        if (sensorUid == -1 || sensorUid == -2) {
            Tlog::verboseLine() << lead << " is not a known sensor." << std::endl;
            continue;
        }
        if (driverName == "N/A") {
            Tlog::verboseLine() << lead << " is not a supported sensor (driver not registered)." << std::endl;
            continue;
        }
        // Only the first entry is checked against the list. With k = 1 the entry just added for k
        // = 0 has the same driver, and an OpenNI2 device would refuse its own companion.
        if (k == 0) {
            bool refused = false;
            for (const auto& existing : snapshot()) {
                if (existing.driverName() != driverName)
                    continue;
                if (driverName == "OpenNI2") {
                    Tlog::verboseLine() << lead << ": Multiple " << driverName
                                        << " sensors are not supported at the same time." << std::endl;
                    refused = true;
                } else if (driverName == "Realsense" &&
                           sensorUidFromUsbIds(existing.vendorId, existing.productId, 0) == sensorUid) {
                    // Different models may run side by side: a D415 is accepted next to a D435,
                    // while a second D435 is refused.
                    Tlog::verboseLine() << lead << ": Multiple " << driverName
                                        << " sensors of the same kind at the same time are not supported." << std::endl;
                    refused = true;
                }
                if (refused)
                    break;
            }
            if (refused)
                continue; // a companion of the refused device may still be added
        }
        const int bootMs = sensorBootTimeMs(sensorUid);
        Tlog::verboseLine() << "  Sensor boot time: " << bootMs << std::endl;
        // The wait comes before the driver is asked, as a device that is still booting may not
        // answer. It blocks the worker, so later events stay queued meanwhile.
        if (bootMs > 0 && sleep_)
            sleep_(bootMs);
        cameraDrivers::CameraDriverContext* context = contextFor(driverName, event.contextLocation);
        context->detectSensor(std::string()); // lets the driver library enumerate the new device
        if (!event.serial.empty()) {
            Tlog::verboseLine() << "  Have serial through event: " << event.serial << std::endl;
        } else {
            Tlog::verboseLine() << "  Asking the driver for the serial of SensorUID " << sensorUid << std::endl;
            // Written back into the event, so the device's remaining entries reuse the serial and
            // onEventProcessed sees it too.
            event.serial = context->sensorSerial(sensorUid);
            Tlog::verboseLine() << "    result: " << event.serial << std::endl;
            // Without a serial there is no entry: uniqueId is built from it, and
            // deviceRecordLocked finds the driver's record by it.
            if (event.serial.empty()) {
                Tlog::verboseLine() << "  Could not obtain a device serial for USB connection " << ids << ", ID "
                                    << event.devicePath << std::endl;
                continue;
            }
        }
        SensorConnection entry;
        static_cast<DeviceConnectionEvent&>(entry) = event;
        entry.sensorUid = sensorUid;
        entry.entryIndex = k;
        // The same sensor gets the same id each time it is plugged in: k = 0, sensor id 16 and
        // serial "123" always hash the text "0_16123". k keeps entries of one device apart. A
        // change to this text changes the ids and loses whatever is stored under them.
        entry.uniqueId = fnv1a64(std::to_string(k) + "_" + std::to_string(sensorUid) + event.serial);
        {
            std::lock_guard lock(listMutex_);
            Tlog::verboseLine() << "  Adding sensor with unique id " << entry.uniqueId << std::endl;
            connections_.push_back(entry);
        }
        // Called once the entry is in the list and the lock is released, so the hook can already
        // find the sensor through the manager.
        if (onSensorAdded)
            onSensorAdded(entry);
        added = true;
    }
    return added;
}

// The caller holds listMutex_, and the reference counts only while it does. A negative index
// throws without a log line; one past the end is logged first.
const SensorConnection& SensorManager::entryLocked(int index) const
{
    if (index < 0)
        throw ConnectionNotFoundException();
    if (index >= static_cast<int>(connections_.size())) {
        Tlog::line() << "Sensor connection with index " << index << " does not exist. Have " << connections_.size()
                     << " sensors connected." << std::endl;
        throw ConnectionNotFoundException();
    }
    return connections_[index];
}

int SensorManager::numConnections() const
{
    std::lock_guard lock(listMutex_);
    return static_cast<int>(connections_.size());
}

SensorConnection& SensorManager::connectionAt(int index)
{
    std::lock_guard lock(listMutex_);
    return const_cast<SensorConnection&>(entryLocked(index));
}

// Copied under the lock, so the result stays usable when the worker changes the list afterwards.
SensorConnection SensorManager::connectionCopy(int index) const
{
    std::lock_guard lock(listMutex_);
    return entryLocked(index);
}

std::vector<SensorConnection> SensorManager::snapshot() const
{
    std::lock_guard lock(listMutex_);
    return connections_;
}

namespace {
// Checks the index and runs f under one lock, so the entry cannot vanish in between. f must not
// call a manager method that locks the list, since the mutex is not recursive. Callers name T
// explicitly so that a literal such as 0 or "" converts to the result type.
template <typename T, typename F>
T answerAt(std::mutex& mutex, const std::vector<SensorConnection>& list, int index, T outside, F f)
{
    std::lock_guard lock(mutex);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return outside;
    return f(list[index]);
}
} // namespace

uint64_t SensorManager::uniqueIdAt(int index) const
{
    return answerAt<uint64_t>(listMutex_, connections_, index, 0, [](const auto& e) { return e.uniqueId; });
}

std::string SensorManager::uniqueIdStringAt(int index) const
{
    return answerAt<std::string>(listMutex_, connections_, index, "",
                                 [](const auto& e) { return std::to_string(e.uniqueId); });
}

int32_t SensorManager::sensorUidAt(int index) const
{
    // addConnection stores no entry with id -2, so this answer means an index outside the list.
    return answerAt<int32_t>(listMutex_, connections_, index, -2, [](const auto& e) { return e.sensorUid; });
}

std::string SensorManager::displayNameAt(int index) const
{
    return answerAt<std::string>(listMutex_, connections_, index, "", [](const auto& e) {
        // A name delivered with the event wins over the general name of the sensor type.
        return e.displayName.empty() ? sensorTypeName(e.sensorUid, false) : e.displayName;
    });
}

bool SensorManager::canBePrimaryAt(int index) const
{
    // Further entries of a device (entryIndex 1 and up) cannot be primary, even if their type
    // counts as 3D.
    return answerAt<bool>(listMutex_, connections_, index, false,
                          [](const auto& e) { return e.entryIndex == 0 && isSensorUid3D(e.sensorUid); });
}

bool SensorManager::canTakeHighResPicsAt(int index) const
{
    return answerAt<bool>(listMutex_, connections_, index, false,
                          [](const auto& e) { return canSensorUidTakeHighResPics(e.sensorUid); });
}

int SensorManager::warmupSecondsAt(int index, bool completeSystemWarmup) const
{
    // -1 marks an index outside the list and stays distinct from a warm-up of 0 seconds.
    return answerAt<int>(listMutex_, connections_, index, -1, [completeSystemWarmup](const auto& e) {
        return completeSystemWarmup ? systemWarmupSeconds(e.sensorUid) : sessionWarmupSeconds(e.sensorUid);
    });
}

std::string SensorManager::serialAt(int index) const
{
    return answerAt<std::string>(listMutex_, connections_, index, "", [](const auto& e) { return e.serial; });
}

bool SensorManager::needsCalibrationFileAt(int index) const
{
    return answerAt<bool>(listMutex_, connections_, index, false,
                          [](const auto& e) { return isOpenNI2SensorUid(e.sensorUid); });
}

// Asks the driver afresh and matches by serial, so the result is also empty when the driver does
// not list the sensor at the moment. The caller holds listMutex_ throughout, hence the driver
// context must not call back into a query that locks it.
std::optional<cameraDrivers::SensorDescription> SensorManager::deviceRecordLocked(int index) const
{
    if (index < 0 || index >= static_cast<int>(connections_.size()))
        return std::nullopt;
    const SensorConnection& entry = connections_[index];
    for (auto& record : contextFor(entry.driverName(), entry.contextLocation)->availableSensors())
        if (record.serial == entry.serial)
            return record;
    return std::nullopt;
}

SensorProblem SensorManager::connectionProblemAt(int index) const
{
    std::lock_guard lock(listMutex_);
    const bool inList = index >= 0 && index < static_cast<int>(connections_.size());
    if (!inList)
        return connectionProblemFor(false, -2, {});
    const auto record = deviceRecordLocked(index);
    // A missing driver record is passed on as an empty USB type, so connectionProblemFor alone
    // decides what that means.
    return connectionProblemFor(true, connections_[index].sensorUid,
                                record ? QString::fromStdString(record->usbType) : QString());
}

std::string SensorManager::deviceInfoText(int index, DeviceInfoField field) const
{
    std::lock_guard lock(listMutex_);
    const auto record = deviceRecordLocked(index);
    if (!record)
        return {};
    switch (field) {
    case DeviceInfoField::Firmware:
        return record->firmware;
    case DeviceInfoField::ProductLine:
        return record->productLine;
    case DeviceInfoField::UsbTypeDescriptor:
        return record->usbType;
    }
    // Reached only with a value outside the enumerators. The switch has no default, which lets the
    // compiler warn about a newly added field that is not handled.
    return {};
}

std::vector<SensorManager::Resolution> SensorManager::supportedResolutionsAt(int index, bool isDepth) const
{
    std::lock_guard lock(listMutex_);
    const auto record = deviceRecordLocked(index);
    if (!record)
        return {};
    const auto& list = isDepth ? record->depthResolutions : record->colorResolutions;
    return {list.begin(), list.end()};
}

bool SensorManager::isResolutionSupportedAt(int index, Resolution resolution, bool isDepth) const
{
    // supportedResolutionsAt locks the list itself, so neither this method nor
    // preferredResolutionAt may hold listMutex_ when calling it.
    const auto list = supportedResolutionsAt(index, isDepth);
    return std::find(list.begin(), list.end(), resolution) != list.end();
}

SensorManager::Resolution SensorManager::preferredResolutionAt(int index, bool isDepth, Resolution wanted) const
{
    // A zero in either dimension counts as no wish: {640, 0} gives {0, 0} without asking the
    // driver. The same pair is returned when the sensor lists no resolutions, but that case is
    // logged.
    if (wanted.first == 0 || wanted.second == 0)
        return {0, 0};
    const auto list = supportedResolutionsAt(index, isDepth);
    if (list.empty()) {
        Tlog::line() << "No supported " << (isDepth ? "depth" : "colour") << " resolutions for sensor " << index
                     << "! +++++" << std::endl;
        Tlog::line() << "preferred resolution is [" << wanted.first << " " << wanted.second << "]" << std::endl;
        return {0, 0};
    }
    return preferredResolutionFor(list, wanted);
}

} // namespace sensors
