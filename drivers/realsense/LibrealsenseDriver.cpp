/*
 * Drives a RealSense camera, or a recording played back as one, from finding the device to handing
 * out finished frames. The context lists the devices and picks one; connecting chooses sensors and
 * profiles, stores the calibration and sets options. Starting opens the sensors, whose callbacks
 * feed a syncer and a queue, and getNextImage builds one output frame from each set it takes
 * there. The order is connect, startCapture, getNextImage as often as wanted, stopCapture,
 * disconnect. Separate mutexes guard the sensor set, the device information, the calibration, the
 * laser setting and the recorder.
 */
#include "drivers/realsense/LibrealsenseDriver.h"

#include <cmath>
#include <future>
#include <sstream>
#include <thread>

#include <boost/make_shared.hpp>

#include "core/InternalError.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "drivers/CameraDriverExceptions.h"
#include "drivers/realsense/RealsenseSupport.h"
#include "drivers/realsense/rs/Recorder.h"
#include "platform/ProcessRunner.h"

namespace cameraDrivers {

namespace {

// Runs the job on its own task and waits; the job's exception reaches the caller.
template <typename Job>
auto runJob(Job&& job)
{
    // get() waits for the task, so a job may capture the caller's locals by reference. It also
    // means the caller must not hold a mutex that the job takes: the job runs on another thread
    // and the two would wait for each other.
    return std::async(std::launch::async, std::forward<Job>(job)).get();
}

std::int64_t toMicroseconds(double milliseconds) { return std::int64_t(milliseconds * 1000.0 + 0.5); }

// Any domain other than the two named ones is reported as OtherClock, so a new library value does
// not pass for a known clock.
FrameInfo::TimestampDomain domainOf(rs::TimestampDomain domain)
{
    switch (domain) {
    case rs::TimestampDomain::HardwareClock: return FrameInfo::HardwareClock;
    case rs::TimestampDomain::GlobalTime: return FrameInfo::GlobalTime;
    default: return FrameInfo::OtherClock;
    }
}

bool contains(const std::string& text, const char* fragment) { return text.find(fragment) != std::string::npos; }

std::string sizeText(const SizePair& size)
{
    return "[" + std::to_string(size.first) + " " + std::to_string(size.second) + "]";
}

// Leaves out as it was when the frame does not carry the key, so a caller that needs a definite
// value must set one beforehand.
void readFrameMetadata(const rs::Frame& frame, rs::FrameMetadataKey key, std::int64_t& out)
{
    if (frame.supportsMetadata(key))
        out = frame.metadata(key);
}

void fillMetadata(const rs::Frame& frame, FrameMetadata& metadata, int framesPerSecond)
{
    // A frame without the rate must not show the rate of an earlier frame.
    metadata.actualFps = -1;
    readFrameMetadata(frame, rs::FrameMetadataKey::ActualFps, metadata.actualFps);
    // The shortfall is the requested rate minus the measured one: 30 requested and 28 measured
    // gives 2. It is not computed when the rate is unknown, since the -1 would turn it into 31.
    if (metadata.actualFps > 0)
        metadata.fpsShortfall = std::int32_t(framesPerSecond - metadata.actualFps);
    readFrameMetadata(frame, rs::FrameMetadataKey::ActualExposure, metadata.actualExposure);
}

} // namespace

// ---------------------------------------------------------------- context

LibrealsenseDriver::Context::Context(rs::ContextFactory factory) : factory_(std::move(factory))
{
    // Must come first, because the device query goes through library_ without testing it.
    ensureLibraryContext();
    // This query runs on another thread while the constructor waits. When instance() is building
    // the static object, a call to instance() from within the query would wait for that
    // construction for ever, so the query has to work on this object directly.
    runDeviceQuery(nullptr, "", "");
}

LibrealsenseDriver::Context::~Context() = default;

LibrealsenseDriver::Context& LibrealsenseDriver::Context::instance()
{
    // Built on the first call, and the language makes later callers wait until that is done. The
    // first caller thus pays for creating the library context and for a full device query.
    static Context context;
    return context;
}

void LibrealsenseDriver::Context::ensureLibraryContext()
{
    // Test and creation happen under one lock, so callers arriving together create a single
    // library context and later calls return at once.
    std::lock_guard<std::mutex> lock(initialisationMutex);
    if (library_)
        return;
    Tlog::line() << "+++ LIBREALSENSE VERSION " << rs::kLibraryRelease << " (" << rs::kApiVersion << ") +++ "
                 << std::endl;
    Tlog::line() << "Resetting RS Context" << std::endl;
    // A factory given to the constructor takes the place of the real library; an empty one means
    // the real library is used.
    library_ = factory_ ? factory_(rs::kApiVersion) : rs::createContext();
    Tlog::line() << "Resetting RS Context Done" << std::endl;
}

// Moves the query to a task of its own. The pointer chosen can be passed on as it is because the
// call does not return before the task has ended.
std::int32_t LibrealsenseDriver::Context::runDeviceQuery(std::shared_ptr<rs::Device>* chosen,
                                                         const std::string& recordingPath, const std::string& serial)
{
    return runJob([this, chosen, recordingPath, serial] { return queryDevices(chosen, recordingPath, serial); });
}

// Collects the identity of a device and the picture sizes it offers. The part of the sensor's name
// that matches decides whether its profiles count as colour or depth.
SensorDescription LibrealsenseDriver::Context::describeDevice(rs::Device& device, std::int32_t sensorUid)
{
    SensorDescription out;
    out.serial = device.getInfo(rs::CameraInfo::SerialNumber);
    out.name = device.getInfo(rs::CameraInfo::Name);
    out.firmware = device.getInfo(rs::CameraInfo::FirmwareVersion);
    out.productLine = device.getInfo(rs::CameraInfo::ProductLine);
    out.usbType = device.getInfo(rs::CameraInfo::UsbTypeDescriptor);
    out.sensorUID = sensorUid;
    for (const auto& sensor : device.sensors()) {
        const std::string name = sensor->getInfo(rs::CameraInfo::Name);
        const bool colour = contains(name, "RGB Camera");
        const bool depth = contains(name, "Stereo Module") || contains(name, "Depth Sensor");
        for (const rs::StreamProfile& profile : sensor->profiles()) {
            // Only video profiles at exactly 30 frames per second and with an index below 1 are
            // listed, so a size that exists only at another rate does not appear.
            if (!profile.isVideo() || profile.fps() != 30 || profile.index() >= 1)
                continue;
            if (colour && profile.stream() == rs::Stream::Color && profile.format() == rs::Format::Rgb8)
                out.colorResolutions.emplace_back(profile.width(), profile.height());
            if (depth && profile.stream() == rs::Stream::Depth && profile.format() == rs::Format::Z16)
                out.depthResolutions.emplace_back(profile.width(), profile.height());
        }
    }
    return out;
}

// Lists the usable devices and picks one, either from those attached or from the recording at the
// given path. It replaces the stored sensor list on the way, so even a query made only to choose a
// device renews what availableSensors returns.
std::int32_t LibrealsenseDriver::Context::queryDevices(std::shared_ptr<rs::Device>* chosenOut,
                                                       const std::string& recordingPath, const std::string& serial)
{
    std::vector<SensorDescription> found;
    // Stands for "nothing chosen". It is returned also when devices were found but none has the
    // requested serial; the list is then filled and the chosen pointer is null.
    std::int32_t result = -2;
    std::shared_ptr<rs::Device> chosen;
    // Every recognised device goes into the list, but only the first match is chosen. With serials
    // A and B attached and B requested, both are listed and B is chosen; an empty serial takes A.
    auto consider = [&](const std::shared_ptr<rs::Device>& device, std::int32_t sensorUid) {
        // A device whose name gives no known model is neither listed nor chosen.
        if (sensorUid == -2)
            return;
        found.push_back(describeDevice(*device, sensorUid));
        if (!chosen && (serial.empty() || serial == found.back().serial)) {
            chosen = device;
            result = sensorUid;
        }
    };

    if (recordingPath.empty()) {
        std::vector<std::shared_ptr<rs::Device>> devices;
        {
            // The lock covers only the call into the library context. Describing the devices,
            // which asks each for its sensors and profiles, happens after it is released.
            std::lock_guard<std::mutex> lock(initialisationMutex);
            Tlog::line() << "RS context query_devices()" << std::endl;
            devices = library_->queryDevices();
            Tlog::line() << "RS context query_devices() done" << std::endl;
        }
        noteMissingDeviceProblem(library_->missingDeviceProblem());
        // Cleared early, so that the return for an empty list below cannot leave a device of an
        // earlier query in place.
        if (chosenOut)
            chosenOut->reset();
        for (const auto& device : devices) {
            Tlog::verboseLine() << "RS device, obtaining info..." << std::endl;
            const std::string name = device->getInfo(rs::CameraInfo::Name);
            const std::string usbType = device->getInfo(rs::CameraInfo::UsbTypeDescriptor);
            Tlog::verboseLine() << "RS found a device: " << name << ", " << usbType << std::endl;
            consider(device, modelFromDeviceName(name.c_str()));
        }
    } else {
        std::shared_ptr<rs::Device> device;
        {
            std::lock_guard<std::mutex> lock(initialisationMutex);
            device = library_->addDevice(recordingPath);
        }
        Tlog::verboseLine() << "RS device, obtaining info..." << std::endl;
        const std::string name = device->getInfo(rs::CameraInfo::Name);
        Tlog::verboseLine() << "RS found a device: " << name << std::endl;
        const std::int32_t sensorUid = modelFromDeviceName(name.c_str());
        // With real time off the recording advances as its frames are taken, which startSensors
        // relies on when it picks the queue's overflow rule.
        device->setRealTime(false);
        consider(device, sensorUid);
    }
    {
        // The list is replaced as a whole, also by an empty one, so a camera that has been
        // unplugged disappears from it.
        std::lock_guard<std::mutex> lock(sensorsMutex_);
        sensors_ = found;
    }
    if (found.empty())
        return -2;
    if (chosenOut)
        *chosenOut = chosen;
    return result;
}

// Logged once per new reason: the gallery asks again every few seconds.
void LibrealsenseDriver::Context::noteMissingDeviceProblem(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(sensorsMutex_);
    if (problem == missingDeviceProblem_)
        return;
    // An empty problem is remembered as well. If the same reason comes back after a good query, it
    // differs from the stored text and is logged again.
    missingDeviceProblem_ = problem;
    if (!problem.empty())
        Tlog::line().markError() << "The playback sequence cannot be played: " << problem << std::endl;
}

std::string LibrealsenseDriver::Context::missingDeviceProblem()
{
    std::lock_guard<std::mutex> lock(sensorsMutex_);
    return missingDeviceProblem_;
}

// Gives a copy of the last query's result without asking the devices, so it returns quickly but
// knows nothing of changes since then.
std::vector<SensorDescription> LibrealsenseDriver::Context::availableSensors()
{
    std::lock_guard<std::mutex> lock(sensorsMutex_);
    return sensors_;
}

// Queries the attached devices afresh and returns the model of the first one that fits, or -2. The
// stored sensor list is renewed as a side effect.
std::int32_t LibrealsenseDriver::Context::detectSensor(const std::string& serial)
{
    return runDeviceQuery(nullptr, "", serial);
}

std::string LibrealsenseDriver::Context::sensorSerial(std::int32_t sensorUid)
{
    std::lock_guard<std::mutex> lock(sensorsMutex_);
    // -1 matches any sensor and so gives the first one listed. Several cameras of one model cannot
    // be told apart here: the first wins.
    for (const SensorDescription& sensor : sensors_)
        if (sensorUid == -1 || sensor.sensorUID == sensorUid)
            return sensor.serial;
    return {};
}

std::string LibrealsenseDriver::Context::sensorName(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(sensorsMutex_);
    // An empty serial takes the first sensor listed. An empty result means that the last query did
    // not find that serial.
    for (const SensorDescription& sensor : sensors_)
        if (serial.empty() || sensor.serial == serial)
            return sensor.name;
    return {};
}

void LibrealsenseDriver::Context::handleDeviceEvent(DeviceEvent)
{
    // The event's value is not looked at: whatever happened, the whole list is read again. The
    // caller is held up for the 200 ms and for the query after it.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    runDeviceQuery(nullptr, "", "");
}

// ---------------------------------------------------------------- driver state

LibrealsenseDriver::LibrealsenseDriver(const RealsenseParams& params,
                                       const PoolObjectAllocator<RawDriverFrame>* prototypePool, Context* context)
    : params_(params), context_(context)
{
    // The driver owns its pool. A prototype is cloned and stays the caller's, so it is not needed
    // after construction.
    framePool_.reset(prototypePool ? prototypePool->clone() : new PoolObjectAllocator<RawDriverFrame>(0));
}

LibrealsenseDriver::~LibrealsenseDriver()
{
    // An exception that left a destructor would end the program, so failures are only logged.
    // Capturing must stop before disconnect, which throws while it is still running.
    try {
        if (isCapturing())
            stopCapture();
        disconnect();
    } catch (const std::exception& error) {
        Tlog::line().markError() << "RealSense driver: shutting down failed: " << error.what() << std::endl;
    } catch (...) {
        Tlog::line().markError() << "RealSense driver: shutting down failed" << std::endl;
    }
    std::lock_guard<std::mutex> lock(recorderMutex_);
    recorder_.reset();
}

// A context passed to the constructor takes precedence over the shared one. Only a pointer to it
// is kept, so it must outlive the driver.
LibrealsenseDriver::Context& LibrealsenseDriver::ctx() { return context_ ? *context_ : Context::instance(); }

CameraDriverContext* LibrealsenseDriver::context() { return &ctx(); }

// Hands out a shared pointer, so the sensors stay alive for the caller even if disconnect takes
// them out of the driver in the meantime. The lock covers the pointer only, not the members of the
// set.
std::shared_ptr<RealsenseSensorSet> LibrealsenseDriver::sensorSet() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return sensorSet_;
}

void LibrealsenseDriver::setFirstFrameWait(int attempts, int timeoutMs)
{
    // At least one attempt is needed: with none, startSensors would never look at the queue and
    // would report a timeout at once. A request for 0 attempts therefore becomes 1.
    firstFrameAttempts_ = std::max(1, attempts);
    firstFrameTimeoutMs_ = std::max(1, timeoutMs);
}

void LibrealsenseDriver::setFirmwareUpdateTiming(FirmwareUpdateTiming timing) { firmwareTiming_ = std::move(timing); }

void LibrealsenseDriver::setMetadataProgram(std::string path, std::chrono::milliseconds timeout)
{
    // An empty path makes enableFrameMetadata look for the program next to the running executable.
    metadataProgram_ = std::move(path);
    metadataTimeout_ = timeout;
}

std::string LibrealsenseDriver::serialNumber()
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    return info_.serial;
}

std::string LibrealsenseDriver::sensorName()
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    return info_.name;
}

namespace {

// Copies the value out under the lock, so the caller never holds a reference into a slot that a
// reconnect may reset. When the slot is empty, out keeps its value and the result is false.
template <typename T>
bool copySlot(std::mutex& mutex, const std::optional<T>& slot, T& out)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!slot)
        return false;
    out = *slot;
    return true;
}

} // namespace

// False until a connect has read this stream's calibration, and also when the connected
// configuration does not include the stream. The other intrinsics getters work the same way.
bool LibrealsenseDriver::colorIntrinsics(CalibrationParameters& out)
{
    return copySlot(calibrationMutex_, colorIntrinsics_, out);
}
bool LibrealsenseDriver::leftIrIntrinsics(CalibrationParameters& out)
{
    return copySlot(calibrationMutex_, infrared1Intrinsics_, out);
}
bool LibrealsenseDriver::rightIrIntrinsics(CalibrationParameters& out)
{
    return copySlot(calibrationMutex_, infrared2Intrinsics_, out);
}
bool LibrealsenseDriver::depthIntrinsics(CalibrationParameters& out)
{
    return copySlot(calibrationMutex_, depthIntrinsics_, out);
}
bool LibrealsenseDriver::gyroIntrinsics(ImuIntrinsics& out) { return copySlot(calibrationMutex_, gyroIntrinsics_, out); }
bool LibrealsenseDriver::accelIntrinsics(ImuIntrinsics& out)
{
    return copySlot(calibrationMutex_, accelIntrinsics_, out);
}
// Connecting creates the table even if the camera supplies no transform. True therefore says that
// a table exists, not that each entry came from the camera.
bool LibrealsenseDriver::componentTransforms(ComponentTransformTable& out)
{
    return copySlot(calibrationMutex_, transforms_, out);
}

// ---------------------------------------------------------------- lifecycle

void LibrealsenseDriver::connect(const std::string& serial)
{
    // Already connected: the call does nothing, even if it names another serial. To change
    // cameras, disconnect first.
    if (info_.connected)
        return;
    // An exception from the job reaches the caller before connected is set, so a failed attempt
    // leaves the driver unconnected and the call can be repeated.
    runJob([this, serial] { connectDevice(serial); });
    info_.connected = true;
}

void LibrealsenseDriver::disconnect()
{
    if (!isConnected())
        return;
    if (isCapturing())
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceStillCapturing());
    std::shared_ptr<RealsenseSensorSet> set;
    {
        // The set is taken out under the lock and released after it. Releasing sensors runs
        // library code, while onSensorFrame takes this same mutex, so doing both under the lock
        // could leave two threads waiting for each other.
        std::lock_guard<std::mutex> lock(stateMutex_);
        set.swap(sensorSet_);
    }
    try {
        set.reset();
    } catch (const std::exception& error) {
        Tlog::line().markError() << "RealSense driver: releasing the sensors failed: " << error.what() << std::endl;
    }
    info_.connected = false;
    info_.sensorUID = -1;
}

void LibrealsenseDriver::startCapture()
{
    if (!info_.connected)
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotConnected());
    if (isCapturing())
        return;
    if (!sensorSet())
        GS_RAISE_INTERNAL_ERROR("RealSense driver has no sensors to start", 401);
    // capturing is still false while the sensors start. If the job throws, for example because no
    // complete frame set arrives, the driver stays connected and another start can be tried.
    runJob([this] { startSensors(); });
    if (statusCallback)
        statusCallback(6);
    {
        // The times are cleared before capturing becomes true. Since getNextImage refuses to run
        // until then, no time of the new run can be wiped here.
        std::lock_guard<std::mutex> lock(infoMutex_);
        info_.frameCount = 0;
        info_.firstFrameTime.reset();
        info_.lastFrameTime.reset();
    }
    info_.capturing = true;
}

void LibrealsenseDriver::stopCapture()
{
    if (!isCapturing())
        return;
    // stopSensors logs an ordinary exception and does not pass it on, so the state below is
    // cleared even when a sensor does not stop properly.
    runJob([this] { stopSensors(); });
    Tlog::verboseLine() << "Librealsense: Stopped all sensors." << std::endl;
    info_.capturing = false;
    std::lock_guard<std::mutex> lock(infoMutex_);
    info_.frameCount = 0;
    info_.firstFrameTime.reset();
    info_.lastFrameTime.reset();
}

std::int64_t LibrealsenseDriver::timeSinceStartCaptureUs()
{
    if (!info_.capturing)
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotCapturing());
    // The span runs between frame timestamps and not from the moment startCapture was called. A
    // first frame at 1000000 and a latest at 1033333 give 33333; with one frame or none the result
    // is 0.
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (info_.firstFrameTime && info_.lastFrameTime)
        return *info_.lastFrameTime - *info_.firstFrameTime;
    return 0;
}

void LibrealsenseDriver::recordFrameTime(std::int64_t t)
{
    // getNextImage starts with t = 0 and sets it from the first image it finds, so 0 means that no
    // image was there and nothing is counted.
    if (t == 0)
        return;
    std::lock_guard<std::mutex> lock(infoMutex_);
    info_.lastFrameTime = t;
    if (!info_.firstFrameTime)
        info_.firstFrameTime = t;
    ++info_.frameCount;
}

void LibrealsenseDriver::startRecording(std::string path)
{
    // Recording needs a running capture; otherwise the request is dropped without an error. The
    // local copy of the set, captured by the job as well, keeps the device alive while the
    // recorder is made.
    auto set = sensorSet();
    if (!info_.capturing || !set || !set->device)
        return;
    try {
        auto recorder = runJob([set, path] { return std::make_unique<rs::Recorder>(set->device, path); });
        // Taken only once the recorder exists, so creating it, which may be slow, does not block
        // stopRecording. A recorder already in place is replaced.
        std::lock_guard<std::mutex> lock(recorderMutex_);
        recorder_ = std::move(recorder);
    } catch (const std::exception& error) {
        // The caller hears nothing, but the failure must not pass silently.
        Tlog::line().markError() << "RealSense driver: cannot record to " << path << ": " << error.what()
                                 << std::endl;
    }
}

std::string LibrealsenseDriver::stopRecording()
{
    std::unique_ptr<rs::Recorder> recorder;
    {
        // The recorder is moved out under the lock and finished outside it. Of two calls made at
        // once only one gets it; the other finds nothing and returns an empty name.
        std::lock_guard<std::mutex> lock(recorderMutex_);
        recorder = std::move(recorder_);
    }
    if (!recorder)
        return {};
    return runJob([&recorder] {
        // The name must be read first, as the recorder is gone once it has been reset. Capturing
        // the local by reference is allowed because runJob waits for the job.
        const std::string name = recorder->filename();
        recorder->finish();
        recorder.reset();
        return name;
    });
}

void LibrealsenseDriver::enableFrameMetadata()
{
    // Without a configured program, Frametagger in the executable's own folder is used. Failures
    // go to the log and are not reported to the caller.
    std::string program = metadataProgram_;
    if (program.empty()) {
        const std::string folder = platform::ownExecutableFolder();
        if (folder.empty()) {
            Tlog::line().markError() << "Frame metadata: the program's own folder is unknown; Frametagger not started"
                                     << std::endl;
            Tlog::line() << "DONE!" << std::endl;
            return;
        }
        program = folder + "/Frametagger";
    }
    Tlog::line() << "Enabling per-frame metadata: starting " << program << std::endl;
    // Blocks until the program ends or the time is up. The tests below go from the earliest
    // possible failure to the latest, because an exit code means something only if the program
    // started, was not stopped for lateness and was not ended by a signal.
    const platform::ProcessOutcome outcome = platform::runProgram(program, {}, metadataTimeout_);
    if (!outcome.started) {
        Tlog::line().markError() << "Frame metadata: cannot start " << program << ": " << outcome.error << std::endl;
    } else if (outcome.timedOut) {
        Tlog::line().markError() << "Frame metadata: " << program << " did not end within "
                                 << metadataTimeout_.count() / 1000 << " s and was stopped" << std::endl;
    } else if (!outcome.exited) {
        Tlog::line().markError() << "Frame metadata: " << program << " ended by signal " << outcome.signal
                                 << std::endl;
    } else if (outcome.exitCode != 0) {
        Tlog::line().markError() << "Frame metadata: " << program << " failed with exit code " << outcome.exitCode
                                 << std::endl;
    }
    Tlog::line() << "DONE!" << std::endl;
}

// ---------------------------------------------------------------- connect

void LibrealsenseDriver::connectDevice(const std::string& serial)
{
    // Finds the device, chooses its sensors, then reads the calibration and sets the options.
    // Everything here runs inside connect's job, and any exception makes the whole connect fail.
    Context& context = ctx();
    context.ensureLibraryContext();
    std::shared_ptr<rs::Device> device;
    // A recording path makes the query open that recording; otherwise it looks among the attached
    // cameras.
    const std::int32_t sensorUid = context.runDeviceQuery(&device, params_.recordingPath, serial);
    if (sensorUid == -2 || !device) {
        Tlog::line().markError() << "RealSense driver: no camera to connect to" << std::endl;
        BOOST_THROW_EXCEPTION(exceptions::CannotConnectToImageSource());
    }
    // Decides several steps below: a recording accepts looser profiles, is remembered as the
    // playback device and is spared the option settings meant for a camera.
    const bool playingBack = !params_.recordingPath.empty();
    {
        std::lock_guard<std::mutex> lock(infoMutex_);
        info_.name = device->getInfo(rs::CameraInfo::Name);
        // The chosen device's own serial: with two cameras of one model the
        // first listed one's would name the wrong camera.
        info_.serial = device->getInfo(rs::CameraInfo::SerialNumber);
        info_.firmware = device->getInfo(rs::CameraInfo::FirmwareVersion);
        info_.sensorUID = sensorUid;
    }
    // Logged outside the info lock: a log line holds the log's lock.
    const std::string name = sensorName();
    Tlog::verboseLine() << "YEAH, Realsense has found a device: " << name << std::endl;
    auto set = std::make_shared<RealsenseSensorSet>();
    {
        // Published before it is filled, because setLaserPower further down fetches the set
        // through sensorSet(). Other users are kept off by startCapture, which refuses until
        // connect has returned from this job.
        std::lock_guard<std::mutex> lock(stateMutex_);
        sensorSet_ = set;
    }
    {
        // Records of an earlier connect must not pass for this camera's.
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        colorIntrinsics_.reset();
        infrared1Intrinsics_.reset();
        infrared2Intrinsics_.reset();
        depthIntrinsics_.reset();
        gyroIntrinsics_.reset();
        accelIntrinsics_.reset();
        transforms_.reset();
    }
    if (statusCallback)
        statusCallback(1);
    selectSensorsAndProfiles(device, playingBack, *set);
    Tlog::verboseLine() << "OK, librealsense has found a suitable configuration." << std::endl;
    // Marks the set as a playback. startSensors and stopSensors use it to choose how a full queue
    // behaves and to stop and rewind the recording.
    if (playingBack)
        set->playbackDevice = device;
    if (statusCallback)
        statusCallback(2);
    Tlog::verboseLine() << "RealSense: reading the calibration" << std::endl;

    // An imuKey of 0 means no motion data is wanted. For models 16 and 23 the motion calibration
    // is not read and both slots stay empty.
    if (params_.imuKey != 0 && sensorUid != 16 && sensorUid != 23) {
        // Both start at zero, so a profile that is missing leaves zeros and not random numbers;
        // the two slots are filled either way.
        ImuIntrinsics gyro{}, accel{};
        for (const rs::StreamProfile* profile : {&set->accelProfile, &set->gyroProfile}) {
            if (!*profile)
                continue;
            const rs::MotionIntrinsics m = profile->motionIntrinsics();
            ImuIntrinsics& target = profile->stream() == rs::Stream::Accel ? accel : gyro;
            // The 3x3 part is stored row by row: element (1, 2) goes to 3 * 1 + 2 = 5.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    target.matrix[3 * i + j] = m.data[i][j];
            for (int i = 0; i < 3; ++i)
                target.biasVariances[i] = m.biasVariances[i];
        }
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        gyroIntrinsics_ = gyro;
        accelIntrinsics_ = accel;
    }
    {
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        if (!transforms_)
            transforms_.emplace();
    }
    const StreamSelection& streams = params_.streams;
    // Ties each stream's request to its profile, its calibration slot and its log text. Profile
    // and slot are references, so the table must not outlive this function.
    struct IntrinsicsStep {
        bool wanted;
        const rs::StreamProfile& profile;
        std::optional<CalibrationParameters>& slot;
        const char* label;
    } steps[] = {
        {streams.depthEnabled, set->depthProfile, depthIntrinsics_, "Saving Depth Intrinsics..."},
        {streams.colorEnabled, set->colorProfile, colorIntrinsics_, "Saving Color Intrinsics..."},
        {streams.primaryIrEnabled, set->infrared1Profile, infrared1Intrinsics_, "Saving Left IR Intrinsics..."},
        {streams.secondaryIrEnabled, set->infrared2Profile, infrared2Intrinsics_, "Saving Right IR Intrinsics..."},
    };
    for (const IntrinsicsStep& step : steps) {
        // A stream that was not requested keeps the empty slot it got above, and its getter then
        // returns false.
        if (!step.wanted || !step.profile)
            continue;
        Tlog::verboseLine() << step.label << std::endl;
        saveStreamIntrinsics(sensorUid, step.profile, step.slot);
        saveExtrinsicsFrom(step.profile, *set);
    }
    // The image streams have already stored their transforms to the motion streams; this adds
    // those that start from the motion streams.
    if (set->motionSensor) {
        Tlog::verboseLine() << "Saving motion extrinsics..." << std::endl;
        if (set->accelProfile)
            saveExtrinsicsFrom(set->accelProfile, *set);
        if (set->gyroProfile)
            saveExtrinsicsFrom(set->gyroProfile, *set);
    }
    Tlog::verboseLine() << "RealSense: calibration read" << std::endl;
    if (statusCallback)
        statusCallback(1);

    if (!playingBack) {
        if (!params_.advancedModeJson.empty()) {
            Tlog::verboseLine() << "Librealsense driver: loading JSON configuration:" << std::endl;
            Tlog::verboseLine() << params_.advancedModeJson << std::endl;
            try {
                // Loaded before the single options below, so that exposure, emitter and laser
                // power override what the JSON says. A failure is logged and the camera goes on
                // with the settings it has.
                device->loadJson(params_.advancedModeJson);
                Tlog::verboseLine() << "Librealsense driver: Loaded JSON configuration." << std::endl;
            } catch (const std::exception&) {
                Tlog::verboseLine().markError() << "Librealsense driver: Loading JSON configuration failed!"
                                                << std::endl;
            }
        } else {
            Tlog::verboseLine() << "Librealsense driver: Not loading any config file" << std::endl;
        }
        if (set->colorSensor) {
            auto& colour = *set->colorSensor;
            auto logExposure = [&colour](const char* label) {
                Tlog::verboseLine() << label << colour.getOption(rs::Option::EnableAutoExposure) << " "
                                    << colour.getOption(rs::Option::AutoExposurePriority) << std::endl;
            };
            logExposure("Colour auto exposure and priority before: ");
            // Automatic exposure is on, but with priority 0 the camera may not lower the frame
            // rate to expose longer.
            colour.setOption(rs::Option::EnableAutoExposure, 1);
            colour.setOption(rs::Option::AutoExposurePriority, 0);
            logExposure("Colour auto exposure and priority after: ");
        }
        // The emitter follows the depth stream, so with infrared alone the images stay free of the
        // projected pattern.
        if (set->depthSensor && set->depthSensor->supportsOption(rs::Option::EmitterEnabled))
            set->depthSensor->setOption(rs::Option::EmitterEnabled, streams.depthEnabled ? 1.0f : 0.0f);
        setLaserPower(params_.laserPower);
        if (sensorUid == 30 && params_.ambientLight && set->depthSensor)
            set->depthSensor->setOption(rs::Option::AmbientLight, 2);
        // With global time off the library leaves the device's timestamps as they are and does not
        // convert them to the host's clock.
        for (const auto& sensor : {set->colorSensor, set->depthSensor, set->motionSensor})
            if (sensor)
                sensor->setOption(rs::Option::GlobalTimeEnabled, 0);
    }
    // Metres per depth step: with 0.001 a raw value of 1500 is 1.5 m. Read after the JSON
    // configuration, which may change it, and handed to every depth image by getNextImage.
    if (streams.depthEnabled && set->depthSensor) {
        info_.depthUnits = double(set->depthSensor->getOption(rs::Option::DepthUnits));
        Tlog::verboseLine() << "RealSense Depth Units: " << info_.depthUnits << std::endl;
    }
    const std::string serialText = serialNumber();
    std::string firmware;
    {
        std::lock_guard<std::mutex> lock(infoMutex_);
        firmware = info_.firmware;
    }
    Tlog::line() << TimeUtil::nowMilliseconds() << " Connected sensor: " << name << std::endl;
    Tlog::line() << " Serial: " << serialText << ", firmware: " << firmware << std::endl;
}

// Walks the device's sensors once and picks them by name, with a profile for each requested
// stream. A sensor that is present but has no fitting profile raises an error. If no sensor
// matches by name, nothing is raised and the profile stays empty, which is why later code tests
// it.
void LibrealsenseDriver::selectSensorsAndProfiles(const std::shared_ptr<rs::Device>& device, bool anyProfile,
                                                  RealsenseSensorSet& set)
{
    set.device = device;
    const StreamSelection& s = params_.streams;
    Tlog::line() << "RealSense stream request:" << std::endl;
    Tlog::line() << "color 1: " << int(s.colorEnabled) << " at " << sizeText(params_.colorSize) << std::endl;
    Tlog::line() << "color 2: " << int(s.secondVisibleEnabled) << " at " << sizeText(params_.colorSize) << std::endl;
    Tlog::line() << "depth: " << int(s.depthEnabled) << " at " << sizeText(params_.depthSize) << std::endl;
    Tlog::line() << "IR 1: " << int(s.primaryIrEnabled) << " at " << sizeText(params_.infraredSize) << std::endl;
    Tlog::line() << "IR 2: " << int(s.secondaryIrEnabled) << " at " << sizeText(params_.infraredSize) << std::endl;
    Tlog::line() << "IMU: " << params_.imuKey << " at " << params_.driverOptionA << std::endl;
    Tlog::line() << "primary: " << s.trackingColorStream << std::endl;
    Tlog::line() << "FPS: " << params_.frameRate << std::endl;

    const auto sensors = device->sensors();
    device->getInfo(rs::CameraInfo::UsbTypeDescriptor);
    const std::int32_t model = modelFromDeviceName(device->getInfo(rs::CameraInfo::Name).c_str());
    const int fps = params_.frameRate;
    for (const auto& sensor : sensors) {
        const std::string name = sensor->getInfo(rs::CameraInfo::Name);
        Tlog::verboseLine() << "  " << name << "..." << std::endl;
        // Depth and both infrared streams come from one sensor, so any of the three requests
        // selects it.
        if ((s.depthEnabled || s.primaryIrEnabled || s.secondaryIrEnabled) &&
            (contains(name, "Stereo Module") || contains(name, "Depth Sensor"))) {
            set.depthSensor = sensor;
            if (s.depthEnabled) {
                set.depthProfile = findVideoStreamProfile(anyProfile, *sensor, rs::Stream::Depth, rs::Format::Z16,
                                                          params_.depthSize.first, params_.depthSize.second, fps, -1);
                if (!set.depthProfile)
                    GS_RAISE_INTERNAL_ERROR("RealSense: no depth profile fits the request", 501);
            }
            // Model 30 is asked for infrared index 0, all others for index 1. The second infrared
            // stream has index 2, and onSensorFrame draws the line between the two accordingly.
            if (s.primaryIrEnabled) {
                set.infrared1Profile = findVideoStreamProfile(anyProfile, *sensor, rs::Stream::Infrared, rs::Format::Y8,
                                                              params_.infraredSize.first, params_.infraredSize.second,
                                                              fps, model == 30 ? 0 : 1);
                if (!set.infrared1Profile)
                    GS_RAISE_INTERNAL_ERROR("RealSense: no first infrared profile fits the request", 502);
            }
            if (s.secondaryIrEnabled) {
                set.infrared2Profile = findVideoStreamProfile(anyProfile, *sensor, rs::Stream::Infrared, rs::Format::Y8,
                                                              params_.infraredSize.first, params_.infraredSize.second,
                                                              fps, 2);
                if (!set.infrared2Profile)
                    GS_RAISE_INTERNAL_ERROR("RealSense: no second infrared profile fits the request", 503);
            }
        }
        if (s.colorEnabled && contains(name, "RGB Camera")) {
            set.colorSensor = sensor;
            set.colorProfile = findVideoStreamProfile(anyProfile, *sensor, rs::Stream::Color, rs::Format::Rgb8,
                                                      params_.colorSize.first, params_.colorSize.second, fps, -1);
            if (!set.colorProfile)
                GS_RAISE_INTERNAL_ERROR("RealSense: no colour profile fits the request", 504);
        }
        // The two motion streams have rates of their own: driverOptionA for the gyro and
        // driverOptionB for the accelerometer. Both must fit, or connecting fails.
        if (params_.imuKey != 0 && contains(name, "Motion Module")) {
            set.motionSensor = sensor;
            set.gyroProfile = findStreamProfile(anyProfile, *sensor, rs::Stream::Gyro, rs::Format::MotionXyz32f,
                                                params_.driverOptionA);
            set.accelProfile = findStreamProfile(anyProfile, *sensor, rs::Stream::Accel, rs::Format::MotionXyz32f,
                                                 params_.driverOptionB);
            if (!set.gyroProfile || !set.accelProfile)
                GS_RAISE_INTERNAL_ERROR("RealSense: no motion profile fits the request", 505);
        }
    }
}

// Logs a stream's intrinsics, converts them and stores them in the given slot. The slot must be
// one of the members guarded by calibrationMutex_, which is taken only for the final assignment.
void LibrealsenseDriver::saveStreamIntrinsics(std::int32_t sensorUid, const rs::StreamProfile& profile,
                                              std::optional<CalibrationParameters>& slot)
{
    if (!profile.isVideo())
        GS_RAISE_INTERNAL_ERROR("RealSense: intrinsics asked of a profile that is no video profile", 601);
    rs::Intrinsics in = profile.videoIntrinsics();
    {
        // The braces end this line object before the next log statement: it holds the log for as
        // long as it lives.
        auto line = Tlog::verboseLine();
        line << "INTR " << profileDescription(profile) << ", sensorUID " << sensorUid << ": " << in.width << " "
             << in.height << " " << in.fx << " " << in.fy << " " << in.ppx << " " << in.ppy << " ";
        for (float c : in.coeffs)
            line << c << " ";
        line << std::endl;
    }
    Tlog::verboseLine() << "Dist. model: " << rs::toString(in.model) << std::endl;
    const rs::Stream stream = profile.stream();
    if (stream == rs::Stream::Depth || stream == rs::Stream::Infrared || stream == rs::Stream::Confidence) {
        // For model 30 the reported distortion of depth and infrared streams is discarded, and
        // they are treated as free of distortion.
        if (sensorUid == 30) {
            in.model = rs::Distortion::None;
            in.coeffs = {};
        }
        // These models are reported but not refused; the conversion below still uses them.
        if (in.model == rs::Distortion::InverseBrownConrady || in.model == rs::Distortion::Ftheta ||
            in.model == rs::Distortion::BrownConrady || in.model == rs::Distortion::KannalaBrandt4)
            Tlog::line().markError() << "RealSense: unexpected distortion model " << rs::toString(in.model)
                                     << " on a depth camera stream" << std::endl;
    }
    const CalibrationParameters converted = calibrationParametersFromRs2Intrinsics(in);
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    slot = converted;
}

// Stores the transforms from one stream to all others that have a profile. connectDevice calls it
// for each stream in turn, so a pair such as depth and colour is stored in both directions.
void LibrealsenseDriver::saveExtrinsicsFrom(const rs::StreamProfile& from, const RealsenseSensorSet& set)
{
    if (!from)
        GS_RAISE_INTERNAL_ERROR("RealSense: extrinsics asked of an empty profile", 651);
    // Streams are compared by kind, not by index. From the first infrared stream this reaches
    // colour and depth but not the second infrared stream, which is of the same kind.
    for (const rs::StreamProfile* to : {&set.colorProfile, &set.infrared1Profile, &set.infrared2Profile,
                                        &set.depthProfile})
        if (*to && to->stream() != from.stream())
            saveExtrinsics(from, *to);
    // Without a motion sensor, and always for model 30, no transforms to the motion streams are
    // stored.
    if (info_.sensorUID == 30 || !set.motionSensor)
        return;
    for (const rs::StreamProfile* to : {&set.gyroProfile, &set.accelProfile})
        if (*to && to->stream() != from.stream())
            saveExtrinsics(from, *to);
}

void LibrealsenseDriver::saveExtrinsics(const rs::StreamProfile& from, const rs::StreamProfile& to)
{
    // Composed first: a log statement holds the log until it ends.
    std::ostringstream line;
    line << "EXTR " << profileDescription(from) << " to " << profileDescription(to) << ": ";
    rs::Extrinsics e;
    // A transform the library does not know is no reason to fail the connect: it is logged and its
    // entry in the table stays as it was.
    try {
        e = from.extrinsicsTo(to);
    } catch (...) {
        Tlog::verboseLine() << line.str() << "NOT KNOWN!" << std::endl;
        Tlog::line().markError() << "Unable to retrieve extrinsics: " << profileDescription(from) << " to "
                                 << profileDescription(to) << "!" << std::endl;
        return;
    }
    for (float r : e.rotation)
        line << r << " ";
    Tlog::verboseLine() << line.str() << std::endl;
    Tlog::verboseLine() << e.translation[0] << " " << e.translation[1] << " " << e.translation[2] << " " << std::endl;
    const int a = transformIndexForRs2Stream(from.stream());
    const int b = transformIndexForRs2Stream(to.stream());
    // A negative index means the table has no place for that kind of stream; the transform has
    // then been logged but is not stored.
    if (a < 0 || b < 0)
        return;
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    if (!transforms_)
        transforms_.emplace();
    ComponentTransformTable::setTransform(*transforms_, a, b, e.rotation.data(), e.translation.data(), false, 1000.0f);
}

// ---------------------------------------------------------------- start and stop

void LibrealsenseDriver::startSensors()
{
    // Opens the sensors, sets up queue and syncer, starts the image streams, waits for a first
    // complete frame set and only then starts the motion sensor. If the wait fails, everything is
    // stopped again before the exception leaves.
    auto set = sensorSet();
    const StreamSelection& s = params_.streams;
    if (set->colorSensor)
        set->colorSensor->open({set->colorProfile});
    if (set->depthSensor) {
        // Depth and infrared share the sensor, so their profiles are gathered and opened in one
        // call; a sensor that is already open cannot be opened again for another stream.
        std::vector<rs::StreamProfile> profiles;
        for (const auto* profile : {&set->depthProfile, &set->infrared1Profile, &set->infrared2Profile})
            if (*profile)
                profiles.push_back(*profile);
        set->depthSensor->open(profiles);
    }
    if (set->motionSensor) {
        std::vector<rs::StreamProfile> profiles;
        for (const auto* profile : {&set->gyroProfile, &set->accelProfile})
            if (*profile)
                profiles.push_back(*profile);
        set->motionSensor->open(profiles);
    }
    // With motion data alone there is neither queue nor syncer, and getNextImage then returns a
    // frame without images.
    const bool synchronised = set->colorSensor || set->depthSensor;
    if (synchronised) {
        // A recording, or a playback camera, without its clock (real time
        // off) plays as fast as frames are taken: the queue then holds the
        // playback back instead of dropping sets, so every recorded frame
        // reaches the consumer. A camera with a clock keeps only the newest
        // sets: its thread must never wait for a slow reader.
        const bool followsReader = set->playbackDevice || (set->device && !set->device->isRealTime());
        const auto overflow = followsReader ? rs::QueueOverflow::WaitForRoom : rs::QueueOverflow::DropOldest;
        auto queue =
            std::make_shared<rs::FrameQueue>(s.primaryIrEnabled || s.secondaryIrEnabled ? 4 : 2, overflow);
        auto syncer = std::make_shared<rs::AsyncSyncer>(queue);
        for (const auto* profile : {&set->colorProfile, &set->depthProfile, &set->infrared1Profile,
                                    &set->infrared2Profile})
            if (*profile)
                syncer->expect(*profile);
        // Queue, syncer and holder are published before any sensor starts, because onSensorFrame
        // looks them up and a frame arriving earlier would be lost. The new holder keeps frames of
        // an earlier run from being handed out.
        std::lock_guard<std::mutex> lock(stateMutex_);
        set->queue = queue;
        set->syncer = syncer;
        frameHolder_ = std::make_shared<FrameHolder>();
    }
    // The callback captures the driver itself, so the sensors must be stopped before the driver
    // goes away; the destructor sees to that.
    auto callback = [this](rs::Frame frame) { onSensorFrame(frame); };
    if (set->colorSensor)
        set->colorSensor->start(callback);
    if (set->depthSensor)
        set->depthSensor->start(callback);

    if (synchronised) {
        bool complete = false;
        // Bounds the wait by attempts times timeout: 3 attempts of 1000 ms end after about 3 s at
        // the latest. A set that lacks a stream uses up an attempt too.
        for (int attempt = 0; attempt < firstFrameAttempts_ && !complete; ++attempt) {
            try {
                const rs::FrameSet frames = set->queue->waitForFrame(firstFrameTimeoutMs_);
                // The exception is caught by the handler just below and only leads to the next
                // attempt; it does not leave startSensors.
                auto need = [&frames](bool wanted, rs::Stream stream) {
                    if (wanted && !rs::firstFrameOf(frames, stream))
                        throw rs::Error("Frame of requested stream type was not found!");
                };
                need(s.depthEnabled, rs::Stream::Depth);
                need(s.colorEnabled, rs::Stream::Color);
                need(s.primaryIrEnabled, rs::Stream::Infrared);
                complete = true;
            } catch (const std::exception&) {
                Tlog::verboseLine() << "RealSense: Waiting for frames..." << std::endl;
            }
        }
        // capturing is not set yet, so a later stopCapture would return without doing anything.
        // The sensors have to be stopped here.
        if (!complete) {
            // A camera that never delivers a whole frame set must not keep
            // the start waiting: stop what was started and report it.
            stopSensors();
            BOOST_THROW_EXCEPTION(exceptions::ImageSourceTimeout() << exceptions::tag_msg(
                                      "RealSense: no complete frame set after " +
                                      std::to_string(firstFrameAttempts_) + " waits"));
        }
    }

    // Limits the automatic exposure to the middle of the depth image, from 20 to 80 per cent of
    // each side. The casts cut off fractions: at 640x480 the region runs from 127 to 512 across
    // and from 95 to 384 down.
    if (params_.forceRoi && set->depthSensor && info_.sensorUID != 30 &&
        set->depthSensor->supportsOption(rs::Option::EnableAutoExposure) && set->depthSensor->hasRegionOfInterest()) {
        const float w = float(params_.depthSize.first);
        const float h = float(params_.depthSize.second);
        const float low = 0.19999999f;
        const float high = 0.8f;
        set->depthSensor->setRegionOfInterest({int(w * low), int(h * low), int(w * high), int(h * high)});
    }
    // Started last, so when images are wanted too no motion sample is delivered until a complete
    // frame set has arrived.
    if (set->motionSensor)
        set->motionSensor->start([this](rs::Frame frame) { handleMotionFrame(frame); });
}

void LibrealsenseDriver::handleMotionFrame(const rs::Frame& frame)
{
    // Without a listener the sample is dropped. Frames that are empty or carry no motion data are
    // ignored as well.
    if (!imuSampleCallback || !frame || !frame.data().isMotion)
        return;
    const rs::StreamProfile& profile = frame.profile();
    // Only gyro samples go on to the callback. The accelerometer is opened with the gyro, but its
    // frames end here.
    if (profile.stream() != rs::Stream::Gyro || profile.format() != rs::Format::MotionXyz32f)
        return;
    const auto& data = frame.data();
    imuSampleCallback(params_.imuKey, {double(data.motion[0]), double(data.motion[1]), double(data.motion[2])},
                      toMicroseconds(data.timestampMs), domainOf(data.domain));
}

// Undoes startSensors in an order that cannot get stuck: queue first, then playback, then the
// sensors. It also serves as the clean-up after a failed start, so it must cope with members that
// are not set.
void LibrealsenseDriver::stopSensors()
{
    auto set = sensorSet();
    if (!set)
        return;
    try {
        // A playback waiting for room in the queue must be released before it
        // is stopped, or stopping would wait for a reader that is gone.
        std::shared_ptr<rs::FrameQueue> queue;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            queue = set->queue;
        }
        if (queue)
            queue->close();
        if (set->playbackDevice)
            set->playbackDevice->stopPlayback();
        stopSensor(set->motionSensor);
        stopSensor(set->depthSensor);
        stopSensor(set->colorSensor);
        Tlog::verboseLine() << "Realsense stopped all sensors. Reset syncer." << std::endl;
        {
            // Dropped only after the sensors have stopped. A callback still under way has its own
            // shared pointer to the syncer and is not affected.
            std::lock_guard<std::mutex> lock(stateMutex_);
            set->syncer.reset();
            set->queue.reset();
        }
        // Rewinds the recording, so the next start plays it from the beginning.
        if (set->playbackDevice)
            set->playbackDevice->seekToStart();
    } catch (const std::exception& error) {
        // Logged and not passed on, so that after a failed start the caller still gets the timeout
        // and not an error from the clean-up.
        Tlog::line().markError() << "RealSense: stopping the sensors failed: " << error.what() << std::endl;
    }
}

void LibrealsenseDriver::stopSensor(const std::shared_ptr<rs::Sensor>& sensor)
{
    if (!sensor)
        return;
    Tlog::verboseLine() << "Realsense stop " << sensor->getInfo(rs::CameraInfo::Name) << std::endl;
    // The order matters: the library does not allow a sensor to be closed while it is still
    // streaming.
    sensor->stop();
    sensor->close();
}

// ---------------------------------------------------------------- frames

void LibrealsenseDriver::onSensorFrame(const rs::Frame& frame)
{
    // Called by the colour and depth sensors for each frame. It passes the frame to the syncer and
    // also keeps it as the newest of its stream, for getNextImage to fall back on.
    std::shared_ptr<rs::AsyncSyncer> syncer;
    std::shared_ptr<FrameHolder> holder;
    {
        // Only the pointers are copied under the lock. process() may wait for room in the queue,
        // and room appears only when getNextImage takes a set; that function needs this mutex, so
        // holding it here would stop both.
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (sensorSet_)
            syncer = sensorSet_->syncer;
        holder = frameHolder_;
    }
    if (syncer)
        syncer->process(frame);
    if (!holder)
        return;
    const rs::StreamProfile& profile = frame.profile();
    // The holder has a mutex of its own, so storing a frame does not hold up users of the driver's
    // state.
    std::lock_guard<std::mutex> lock(holder->mutex);
    switch (profile.stream()) {
    case rs::Stream::Depth: holder->depth = frame; break;
    case rs::Stream::Color: holder->color = frame; break;
    // Index 2 is the second infrared stream. Both 0 and 1 count as the first, which covers model
    // 30 with its index 0.
    case rs::Stream::Infrared: (profile.index() > 1 ? holder->infrared2 : holder->infrared1) = frame; break;
    case rs::Stream::Confidence: holder->confidence = frame; break;
    default: break;
    }
}

std::shared_ptr<RawDriverFrame> LibrealsenseDriver::getNextImage()
{
    // Waits for the next frame set and turns it into one output frame. If a requested image is
    // missing, the frame is returned with what was filled in up to that point, so callers must be
    // ready for absent images.
    auto set = sensorSet();
    if (!set)
        GS_RAISE_INTERNAL_ERROR("RealSense driver asked for frames without sensors", 701);
    if (!info_.capturing)
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotCapturing());
    std::shared_ptr<RawDriverFrame> out = framePool_->allocate();
    // Objects from the pool may have been used before, and an image left over from an earlier
    // frame must not pass for a new one.
    out->reset();
    out->laserPowerValue = laserPowerSetting();
    std::shared_ptr<rs::FrameQueue> queue;
    std::shared_ptr<FrameHolder> holder;
    {
        // Local copies keep queue and holder alive if stopSensors resets them during the wait
        // below. No lock is held while waiting.
        std::lock_guard<std::mutex> lock(stateMutex_);
        queue = set->queue;
        holder = frameHolder_;
    }
    // No queue exists when only motion data is streamed, or once capturing has been stopped; the
    // frame then has no images.
    if (!queue)
        return out;
    const rs::FrameSet frames = queue->waitForFrame(kFrameWaitMs);
    // Taken right after the wait, before any image is processed, so the work below does not add to
    // the host time.
    out->hostTimeNs = TimeUtil::nowNanoseconds() - latencyNs();
    out->sensorName = sensorName();
    out->serialNumber = serialNumber();
    {
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        if (transforms_)
            out->componentTransforms = *transforms_;
    }
    std::int64_t t = 0;
    // Records the frame's time on every way out of the function, exceptions included. It refers to
    // t and does not copy it, so it sees the last value. If colour is found and depth is not, the
    // early return still records the colour time.
    struct TimeRecorder {
        LibrealsenseDriver& driver;
        std::int64_t& t;
        ~TimeRecorder() { driver.recordFrameTime(t); }
    } timeRecorder{*this, t};

    const StreamSelection& s = params_.streams;
    rs::Frame colour = s.colorEnabled ? rs::colorFrameOf(frames) : rs::Frame();
    rs::Frame depth = s.depthEnabled ? rs::depthFrameOf(frames) : rs::Frame();
    rs::Frame infrared1, infrared2;
    if (s.primaryIrEnabled) {
        if (!set->infrared1Profile)
            GS_RAISE_INTERNAL_ERROR("RealSense: first infrared wanted without its profile", 711);
        // The index comes from the chosen profile, because the first infrared stream is not
        // numbered the same on all models.
        infrared1 = rs::infraredFrameOf(frames, set->infrared1Profile.index());
    }
    if (s.secondaryIrEnabled) {
        if (!set->infrared2Profile)
            GS_RAISE_INTERNAL_ERROR("RealSense: second infrared wanted without its profile", 712);
        infrared2 = rs::infraredFrameOf(frames, set->infrared2Profile.index());
    }
    // Only requested streams count as missing; one that was switched off is empty on purpose.
    const bool missing = (s.colorEnabled && !colour) || (s.depthEnabled && !depth) ||
                         (s.primaryIrEnabled && !infrared1) || (s.secondaryIrEnabled && !infrared2);
    if (missing && holder) {
        // All four are replaced by the newest frames, not just the missing one, so synchronised
        // and unsynchronised frames are not mixed. A stream that has not delivered anything yet is
        // still empty and is dealt with below.
        std::lock_guard<std::mutex> lock(holder->mutex);
        colour = holder->color;
        depth = holder->depth;
        infrared1 = holder->infrared1;
        infrared2 = holder->infrared2;
    }

    // Translates the library's pixel format into the code the output frame expects. Any format
    // other than the two that selectSensorsAndProfiles asks for is an internal error.
    auto formatCode = [](const rs::Frame& frame) {
        switch (frame.profile().format()) {
        case rs::Format::Rgb8: return 0;
        case rs::Format::Y8: return 12;
        default: GS_RAISE_INTERNAL_ERROR("RealSense: camera frame in an unexpected format", 721);
        }
    };
    // Copies the calibration, so the mutex is released before the pixels are handed over. An empty
    // slot becomes a null pointer in the calls below.
    auto calibrationOf = [this](const std::optional<CalibrationParameters>& slot) {
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        return slot ? std::optional<CalibrationParameters>(*slot) : std::nullopt;
    };
    auto sizeOf = [](const rs::Frame& frame) { return CVD::ImageRef(frame.data().width, frame.data().height); };
    const int fps = params_.frameRate;

    // The streams are handled in a fixed order: colour, first infrared, second infrared, depth.
    // The first one present gives the frame its time t; the later ones set it only while it is
    // still 0.
    if (s.colorEnabled) {
        if (!colour) {
            Tlog::verboseLine().markError() << "librealsense driver: No color frame, skipping..." << std::endl;
            return out;
        }
        const auto& data = colour.data();
        out->colorTimeUs = toMicroseconds(data.timestampMs);
        t = out->colorTimeUs;
        out->colorTimeDomain = domainOf(data.domain);
        const auto calibration = calibrationOf(colorIntrinsics_);
        out->setColorStream(data.bytes.data(), sizeOf(colour), formatCode(colour), 2,
                            calibration ? &*calibration : nullptr);
        fillMetadata(colour, out->colorMetadata, fps);
    }
    if (s.primaryIrEnabled) {
        if (!infrared1) {
            Tlog::verboseLine().markError() << "librealsense driver: No 1st IR frame, skipping..." << std::endl;
            return out;
        }
        const auto& data = infrared1.data();
        out->infrared1TimeUs = toMicroseconds(data.timestampMs);
        if (t == 0)
            t = out->infrared1TimeUs;
        out->infrared1TimeDomain = domainOf(data.domain);
        const auto calibration = calibrationOf(infrared1Intrinsics_);
        out->setInfrared1Stream(data.bytes.data(), sizeOf(infrared1), formatCode(infrared1), 0,
                                calibration ? &*calibration : nullptr);
        fillMetadata(infrared1, out->infrared1Metadata, fps);
    }
    // For this stream only the image and its calibration are passed on; its timestamp serves the
    // frame time when no earlier stream has set it.
    if (s.secondaryIrEnabled) {
        if (!infrared2) {
            Tlog::verboseLine().markError() << "librealsense driver: No 2nd IR frame, skipping..." << std::endl;
            return out;
        }
        const auto& data = infrared2.data();
        if (t == 0)
            t = toMicroseconds(data.timestampMs);
        const auto calibration = calibrationOf(infrared2Intrinsics_);
        out->setInfrared2Stream(data.bytes.data(), sizeOf(infrared2), formatCode(infrared2), 1,
                                calibration ? &*calibration : nullptr);
    }
    if (s.depthEnabled) {
        if (!depth) {
            Tlog::verboseLine().markError() << "librealsense driver: No depth frame, skipping..." << std::endl;
            return out;
        }
        const auto& data = depth.data();
        // The depth image is passed on in the depth camera's own geometry; it has not been mapped
        // onto the colour image.
        out->depthRegisteredToColor = false;
        out->depthTimeUs = toMicroseconds(data.timestampMs);
        if (t == 0)
            t = out->depthTimeUs;
        out->depthTimeDomain = domainOf(data.domain);
        const auto calibration = calibrationOf(depthIntrinsics_);
        // The frame's own size: a calibration of an earlier connect or another
        // profile would misread the pixel buffer.
        out->setDepthStream(data.bytes.data(), sizeOf(depth), 1, calibration ? &*calibration : nullptr,
                            info_.depthUnits);
        fillMetadata(depth, out->depthMetadata, fps);
    }
    return out;
}

// ---------------------------------------------------------------- options

void LibrealsenseDriver::setGain(int value, int stream)
{
    auto set = sensorSet();
    if (!set)
        return;
    // Stream 2 is colour, the number getNextImage also uses for colour images. The scales differ:
    // a value of 99 becomes 128 for colour and 248 for depth, and 0 becomes 0 and 16. The depth
    // gain of model 30 is left alone.
    if (stream == 2 && set->colorSensor)
        set->colorSensor->setOption(rs::Option::Gain, float(value * 1.292929292929293));
    else if (set->depthSensor && info_.sensorUID != 30)
        set->depthSensor->setOption(rs::Option::Gain, float(value * 2.3434343434343434 + 16));
}

void LibrealsenseDriver::enableAutoExposure(int stream)
{
    auto set = sensorSet();
    if (!set)
        return;
    // Chooses the sensor in the same way as setGain, and again leaves the depth sensor of model 30
    // alone.
    if (stream == 2 && set->colorSensor)
        set->colorSensor->setOption(rs::Option::EnableAutoExposure, 1);
    else if (set->depthSensor && info_.sensorUID != 30)
        set->depthSensor->setOption(rs::Option::EnableAutoExposure, 1);
}

void LibrealsenseDriver::setExposure(double value, int stream)
{
    auto set = sensorSet();
    // Only the colour sensor can be given a fixed exposure; a request for any other stream has no
    // effect.
    if (set && stream == 2 && set->colorSensor)
        set->colorSensor->setOption(rs::Option::Exposure, float(value));
}

void LibrealsenseDriver::applyAutoExposureSetPoint()
{
    auto set = sensorSet();
    if (!set || !set->depthSensor || !set->device)
        return;
    unsigned setPoint = 0;
    // The set point depends on the model. Models not listed keep the value they have, and the
    // device is not touched.
    switch (info_.sensorUID) {
    case 16:
    case 23: setPoint = 1300; break;
    case 17:
    case 19: setPoint = 900; break;
    case 24: setPoint = 1536; break;
    default: return;
    }
    // The set is captured by value, so the device stays alive for as long as the job needs it.
    runJob([set, setPoint] { set->device->setAutoExposureSetPoint(setPoint); });
}

bool LibrealsenseDriver::supportsLaserPower()
{
    // False also while nothing is connected or no depth sensor was chosen, so it can be asked at
    // any time.
    auto set = sensorSet();
    return set && set->depthSensor && set->depthSensor->supportsOption(rs::Option::LaserPower);
}

void LibrealsenseDriver::setLaserPower(float fraction)
{
    // Does nothing unless depth is requested and the sensor has the option, and then does not
    // store the fraction either. connectDevice calls it to apply the configured power.
    auto set = sensorSet();
    if (!set || !set->depthSensor || !params_.streams.depthEnabled ||
        !set->depthSensor->supportsOption(rs::Option::LaserPower))
        return;
    const rs::OptionRange range = set->depthSensor->optionRange(rs::Option::LaserPower);
    // Maps the fraction linearly onto the sensor's range: 0 gives the minimum and 1 the maximum.
    // With a range from 0 to 360, a fraction of 0.5 gives 180.
    const float value = fraction * (range.max - range.min) + range.min;
    Tlog::verboseLine() << "RealSense laser power: " << fraction << " --> " << value << std::endl;
    set->depthSensor->setOption(rs::Option::LaserPower, value);
    // Stored only after the sensor has taken the value: if setOption throws, the earlier fraction
    // remains. The stored fraction is what laserPowerSetting reports from.
    std::lock_guard<std::mutex> lock(paramsMutex_);
    params_.laserPower = fraction;
}

std::int32_t LibrealsenseDriver::laserPowerSetting()
{
    // Only model 30 reports a value here. The others give -1, which is distinct from the 0
    // returned when there is no depth sensor.
    if (info_.sensorUID != 30)
        return -1;
    auto set = sensorSet();
    if (!set || !set->depthSensor)
        return 0;
    std::lock_guard<std::mutex> lock(paramsMutex_);
    // Computed from the stored fraction without asking the sensor: 0.5 gives 0.5 * 400 + 100 =
    // 300.
    return std::int32_t(params_.laserPower * 400.0f + 100.0f);
}

// ---------------------------------------------------------------- factory

namespace {

class RealsenseDriverFactory final : public CameraDriverFactory {
public:
    boost::shared_ptr<CameraDriver> create(const CameraDriverParamsBase& params) override
    {
        // The pointer form of the cast gives null for parameters of another driver, which allows a
        // clear internal error in place of a bad_cast.
        const auto* realsense = dynamic_cast<const RealsenseParams*>(&params);
        if (realsense == nullptr)
            GS_RAISE_INTERNAL_ERROR("RealSense driver needs RealsenseParams", 41);
        return boost::make_shared<LibrealsenseDriver>(*realsense);
    }
    CameraDriverContext* context(const boost::property_tree::ptree&) override
    {
        // The settings are ignored: everyone gets the one shared context, which this call creates
        // if need be. The pointer does not pass on ownership.
        return &LibrealsenseDriver::Context::instance();
    }
};

} // namespace

// The factory class is local to this source, so callers can use it only through the
// CameraDriverFactory interface.
boost::shared_ptr<CameraDriverFactory> makeRealsenseDriverFactory()
{
    return boost::make_shared<RealsenseDriverFactory>();
}

} // namespace cameraDrivers
