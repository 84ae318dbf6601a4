#include "drivers/openni2/OpenNI2CameraDriver.h"

#include <cstring>
#include <utility>

#include <boost/algorithm/string/trim.hpp>
#include <boost/exception/diagnostic_information.hpp>

#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "sensors/SensorUID.h"

namespace cameraDrivers {

namespace {

constexpr int kPropertyImageRegistration = 5;
constexpr int kPropertySerialNumber = 3;
constexpr int kPropertyVideoMode = 3;
constexpr int kPropertyMirroring = 7;
constexpr int kPropertyInputFormat = 0x10800001;
constexpr int kInputFormatUncompressedYuv422 = 5;
constexpr std::uint16_t kXtionProductId = 0x0600;
constexpr const char* kFunctionText = "OpenNI2CameraDriver::getNextImage";

// Throws `error` carrying OpenNI2's extended error text and `status`, after
// logging the text.
template <typename Exception>
[[noreturn]] void throwWithOpenNIStatus(OniApi& api, Exception error, int status)
{
    const char* extended = api.getExtendedError();
    std::string text = extended ? extended : "";
    boost::algorithm::trim(text);
    Tlog::line() << "OpenNI extended error info:\n" << text << std::endl;
    BOOST_THROW_EXCEPTION(error << exceptions::tag_msg(text) << exceptions::tag_openni_status(status));
}

// An OpenNI2 frame released when the holder goes.
class FrameHolder {
public:
    explicit FrameHolder(OniApi& api) : api_(api) {}
    ~FrameHolder() { reset(nullptr); }
    FrameHolder(const FrameHolder&) = delete;
    FrameHolder& operator=(const FrameHolder&) = delete;

    OniFrame* get() const { return frame_; }
    OniFrame* operator->() const { return frame_; }
    void reset(OniFrame* frame)
    {
        if (frame_)
            api_.frameRelease(frame_);
        frame_ = frame;
    }

private:
    OniApi& api_;
    OniFrame* frame_ = nullptr;
};

} // namespace

OpenNI2Model openNI2ModelForProductId(std::uint16_t productId)
{
    switch (productId) {
    case 0x0601:
        return {0, "PRIMESENSE_CARMINE_108", true};
    case 0x0609:
        return {1, "PRIMESENSE_CARMINE_109", true};
    case 0x0600:
        return {2, "ASUS_XTION_PRIMESENSE", false};
    default:
        return {-1, "", true};
    }
}

// ---------------------------------------------------------------- context

OpenNI2CameraDriver::Context::Context(OniApi& api, std::string iniFileLocation)
    : api_(api), iniFileLocation_(std::move(iniFileLocation))
{
    initialised_ = api_.initialize(kApiVersion) == ONI_STATUS_OK;
}

OpenNI2CameraDriver::Context::~Context()
{
    connected_ = false;
    std::lock_guard<std::mutex> lock(deviceMutex);
    onDeviceEvent_ = nullptr;
    onDeviceEventOwner_ = nullptr;
}

OpenNI2CameraDriver::Context& OpenNI2CameraDriver::Context::instance(const std::string& iniFileLocation)
{
    static Context context(systemOniApi(), iniFileLocation);
    context.useIniFileLocation(iniFileLocation);
    return context;
}

bool OpenNI2CameraDriver::Context::isInitialised() { return initialised_; }

std::string OpenNI2CameraDriver::Context::iniFileLocation() const
{
    std::lock_guard<std::mutex> lock(pathMutex_);
    return iniFileLocation_;
}

void OpenNI2CameraDriver::Context::useIniFileLocation(const std::string& path)
{
    std::lock_guard<std::mutex> lock(pathMutex_);
    if (!path.empty() && path != iniFileLocation_)
        iniFileLocation_ = path;
}

void OpenNI2CameraDriver::Context::initialiseLocked()
{
    if (!initialised_)
        initialised_ = api_.initialize(kApiVersion) == ONI_STATUS_OK;
}

std::optional<OpenNI2CameraDriver::Context::OpenDevice> OpenNI2CameraDriver::Context::openDefaultDevice()
{
    if (!initialised_) {
        std::lock_guard<std::mutex> lock(initialisationMutex);
        initialiseLocked();
    }
    OpenDevice device;
    {
        std::lock_guard<std::mutex> lock(sessionMutex_);
        if (api_.deviceOpen(nullptr, &device.handle) != ONI_STATUS_OK || device.handle == nullptr)
            return std::nullopt;
        device.session = session_;
    }
    api_.deviceGetInfo(device.handle, &device.info);
    return device;
}

void OpenNI2CameraDriver::Context::closeDevice(const OpenDevice& device)
{
    std::lock_guard<std::mutex> lock(sessionMutex_);
    if (device.session == session_)
        api_.deviceClose(device.handle);
}

void OpenNI2CameraDriver::Context::destroyStream(OniStreamHandle stream, std::uint64_t session)
{
    std::lock_guard<std::mutex> lock(sessionMutex_);
    if (session == session_)
        api_.streamDestroy(stream);
}

std::int32_t OpenNI2CameraDriver::Context::detectModel()
{
    const auto device = openDefaultDevice();
    if (!device)
        return -2;
    const std::int32_t code = openNI2ModelForProductId(device->info.usbProductId).sensorUid;
    closeDevice(*device);
    return code;
}

std::string OpenNI2CameraDriver::Context::readSerial(OniDeviceHandle device)
{
    char buffer[512] = {};
    int size = sizeof(buffer) - 1; // keeps a terminating zero whatever the device writes
    if (api_.deviceGetProperty(device, kPropertySerialNumber, buffer, &size) != ONI_STATUS_OK)
        return std::string();
    return std::string(buffer);
}

std::vector<SensorDescription> OpenNI2CameraDriver::Context::availableSensors()
{
    std::lock_guard<std::mutex> lock(deviceMutex);
    const auto device = openDefaultDevice();
    if (!device)
        return {};
    SensorDescription description;
    description.sensorUID = sensorUidFromUsbIds(device->info.usbVendorId, device->info.usbProductId, 0);
    description.serial = readSerial(device->handle);
    description.name = device->info.name;
    // Only the mode the driver is known to stream in is offered.
    description.colorResolutions = {{320, 240}};
    description.depthResolutions = {{320, 240}};
    closeDevice(*device);
    return {description};
}

std::int32_t OpenNI2CameraDriver::Context::detectSensor(const std::string&)
{
    std::lock_guard<std::mutex> deviceLock(deviceMutex);
    std::lock_guard<std::mutex> initLock(initialisationMutex);
    initialiseLocked();
    if (!initialised_)
        return -2;
    const std::int32_t code = detectModel();
    connected_ = code >= 0;
    return code;
}

std::string OpenNI2CameraDriver::Context::sensorSerial(std::int32_t)
{
    std::lock_guard<std::mutex> lock(deviceMutex);
    const auto device = openDefaultDevice();
    if (!device)
        return std::string();
    std::string serial = readSerial(device->handle);
    closeDevice(*device);
    return serial;
}

std::string OpenNI2CameraDriver::Context::sensorName(const std::string&)
{
    std::lock_guard<std::mutex> lock(deviceMutex);
    const auto device = openDefaultDevice();
    if (!device)
        return std::string();
    std::string name = device->info.name;
    closeDevice(*device);
    return name;
}

void OpenNI2CameraDriver::Context::handleDeviceEvent(DeviceEvent)
{
    connected_ = false;
    std::lock_guard<std::mutex> deviceLock(deviceMutex);
    if (onDeviceEvent_)
        onDeviceEvent_();
    std::lock_guard<std::mutex> initLock(initialisationMutex);
    std::lock_guard<std::mutex> sessionLock(sessionMutex_);
    api_.shutdown();
    ++session_;
    initialised_ = false;
}

// ----------------------------------------------------------------- driver

OpenNI2CameraDriver::OpenNI2CameraDriver(const PrimesenseParams& params,
                                         const PoolObjectAllocator<RawDriverFrame>* prototypePool, Context* context)
    : params_(params), context_(context)
{
    if (params_.registrationMode != 0) {
        Tlog::line() << "OpenNI2CameraDriver: only registration in the device is supported (registration mode "
                     << params_.registrationMode << ")." << std::endl;
        BOOST_THROW_EXCEPTION(exceptions::CameraDriverImplementationMissing());
    }
    framePool_.reset(prototypePool ? prototypePool->clone() : new PoolObjectAllocator<RawDriverFrame>(0));
}

OpenNI2CameraDriver::~OpenNI2CameraDriver()
{
    try {
        disconnect();
    } catch (...) {
        Tlog::line().markError() << "Something threw in OpenNI2CameraDriver destructor." << " Details follow:\n"
                                 << std::endl;
        Tlog::line() << boost::current_exception_diagnostic_information() << std::endl;
    }
    if (Context* used = context_.load()) {
        // Forget the event hook of this driver, so that a later device event
        // does not reach a destroyed driver.
        Context& c = *used;
        std::lock_guard<std::mutex> lock(c.deviceMutex);
        if (c.onDeviceEventOwner_ == this) {
            c.onDeviceEvent_ = nullptr;
            c.onDeviceEventOwner_ = nullptr;
        }
        colorStream_.reset();
        depthStream_.reset();
    }
}

OpenNI2CameraDriver::Context& OpenNI2CameraDriver::ctx()
{
    Context* known = context_.load();
    if (known == nullptr) {
        known = &Context::instance(params_.iniFileLocation);
        context_.store(known);
    }
    return *known;
}

CameraDriverContext* OpenNI2CameraDriver::context() { return &ctx(); }

std::string OpenNI2CameraDriver::serialNumber()
{
    std::lock_guard<std::mutex> lock(stringsMutex_);
    return serialNumber_;
}

std::string OpenNI2CameraDriver::sensorName()
{
    std::lock_guard<std::mutex> lock(stringsMutex_);
    return modelName_;
}

void OpenNI2CameraDriver::connect(const std::string&)
{
    if (connected_)
        BOOST_THROW_EXCEPTION(exceptions::AlreadyConnected());
    Context& c = ctx();
    OniApi& api = c.api();

    if (c.detectSensor(std::string()) == -2) {
        Tlog::line().markError() << "Could not connect to OpenNI2 driver context!" << std::endl;
        throwWithOpenNIStatus(api, exceptions::CannotConnectToImageSource(), ONI_STATUS_ERROR);
    }
    const std::string serial = c.sensorSerial(-1);
    const std::int32_t code = c.detectModel();

    // Held from opening the device until the driver owns it: a device event
    // shuts OpenNI2 down under this lock, so it either ends before the device
    // is opened or waits until the connection is complete and drops it
    // through the event hook. A shutdown in between would leave the streams
    // made on the released device with nothing to destroy them.
    std::unique_lock<std::mutex> deviceLock(c.deviceMutex);
    if (!c.isConnected())
        BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());
    const auto opened = c.openDefaultDevice();
    if (!opened)
        throwWithOpenNIStatus(api, exceptions::CannotConnectToImageSource(), ONI_STATUS_ERROR);
    // Closed again on every failure below; kept open for the connection.
    struct DeviceGuard {
        Context& context;
        std::optional<Context::OpenDevice> device;
        ~DeviceGuard()
        {
            if (device)
                context.closeDevice(*device);
        }
    } device{c, opened};
    const OniDeviceHandle handle = opened->handle;
    const std::uint16_t productId = opened->info.usbProductId;
    const OpenNI2Model model = openNI2ModelForProductId(productId);

    auto makeStream = [&](OniSensorType type) {
        OniStreamHandle stream = nullptr;
        const OniStatus status = api.deviceCreateStream(handle, type, &stream);
        if (status != ONI_STATUS_OK || stream == nullptr)
            throwWithOpenNIStatus(api, exceptions::CannotConnectToImageSource(),
                                  status != ONI_STATUS_OK ? status : ONI_STATUS_ERROR);
        return StreamHolder(stream, [&c, session = opened->session](OniStreamHandle s) { c.destroyStream(s, session); });
    };
    auto check = [&](OniStatus status) {
        if (status != ONI_STATUS_OK)
            throwWithOpenNIStatus(api, exceptions::CannotConnectToImageSource(), status);
    };

    StreamHolder color = makeStream(ONI_SENSOR_COLOR);
    StreamHolder depth = makeStream(ONI_SENSOR_DEPTH);
    check(api.deviceEnableDepthColorSync(handle));
    const int registration = params_.registrationMode == 0 ? 1 : 0;
    check(api.deviceSetProperty(handle, kPropertyImageRegistration, &registration, sizeof(registration)));

    const OniVideoMode colorMode{ONI_PIXEL_FORMAT_YUV422, params_.colorSize.first, params_.colorSize.second,
                                 params_.frameRate};
    check(api.streamSetProperty(color.get(), kPropertyVideoMode, &colorMode, sizeof(colorMode)));
    const int noMirroring = 0;
    check(api.streamSetProperty(color.get(), kPropertyMirroring, &noMirroring, sizeof(noMirroring)));
    if (productId != kXtionProductId) {
        const int inputFormat = kInputFormatUncompressedYuv422;
        // Older firmware refuses it; the camera then keeps its own format.
        api.streamSetProperty(color.get(), kPropertyInputFormat, &inputFormat, sizeof(inputFormat));
    }
    const OniVideoMode depthMode{ONI_PIXEL_FORMAT_DEPTH_1_MM, params_.depthSize.first, params_.depthSize.second,
                                 params_.frameRate};
    check(api.streamSetProperty(depth.get(), kPropertyVideoMode, &depthMode, sizeof(depthMode)));
    check(api.streamSetProperty(depth.get(), kPropertyMirroring, &noMirroring, sizeof(noMirroring)));

    sensorUid_ = code;
    {
        std::lock_guard<std::mutex> strings(stringsMutex_);
        serialNumber_ = serial;
        modelName_ = model.name;
    }
    colorStream_ = std::move(color);
    depthStream_ = std::move(depth);
    device_ = std::exchange(device.device, std::nullopt);
    c.onDeviceEvent_ = [this] {
        colorStream_.reset();
        depthStream_.reset();
        // OpenNI2's shutdown, which follows, releases the device.
        device_.reset();
    };
    c.onDeviceEventOwner_ = this;
    connected_ = true;
}

void OpenNI2CameraDriver::disconnect()
{
    if (!connected_)
        return;
    stopCapture();
    {
        std::lock_guard<std::mutex> lock(stringsMutex_);
        serialNumber_.clear();
    }
    Context& c = ctx();
    {
        std::lock_guard<std::mutex> lock(c.deviceMutex);
        depthStream_.reset();
        colorStream_.reset();
        if (device_)
            c.closeDevice(*std::exchange(device_, std::nullopt));
    }
    std::lock_guard<std::mutex> lock(c.initialisationMutex);
    c.connected_ = false;
    sensorUid_ = -1;
    connected_ = false;
}

void OpenNI2CameraDriver::clearCaptureCounters()
{
    framesDelivered_ = 0;
    consecutiveTimeouts_ = 0;
    startTimestampUs_.reset();
    lastTimestampUs_.reset();
}

void OpenNI2CameraDriver::startCapture()
{
    if (isCapturing())
        return;
    if (!isConnected())
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotConnected());
    Context& c = ctx();
    OniApi& api = c.api();
    {
        std::lock_guard<std::mutex> captureLock(captureMutex_);
        std::lock_guard<std::mutex> lock(c.deviceMutex);
        if (!c.isConnected())
            BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());
        const OniStatus colorStatus = colorStream_ ? api.streamStart(colorStream_.get()) : ONI_STATUS_ERROR;
        if (colorStatus != ONI_STATUS_OK)
            throwWithOpenNIStatus(api, exceptions::LostContactWithImageSource(), colorStatus);
        const OniStatus depthStatus = depthStream_ ? api.streamStart(depthStream_.get()) : ONI_STATUS_ERROR;
        if (depthStatus != ONI_STATUS_OK || !c.isConnected()) {
            // Leave nothing running that no stop would reach.
            if (colorStream_)
                api.streamStop(colorStream_.get());
            if (depthStatus == ONI_STATUS_OK && depthStream_)
                api.streamStop(depthStream_.get());
            if (depthStatus != ONI_STATUS_OK)
                throwWithOpenNIStatus(api, exceptions::LostContactWithImageSource(), depthStatus);
            BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());
        }
        stopRequested_ = false;
        clearCaptureCounters();
        captureStarted_ = true;
    }

    // Warm up until the second frame fixes the capture's start time. A failed
    // warm-up stops the streams before the error leaves, so that the caller's
    // stopCapture has nothing left behind.
    auto started = [this] {
        std::lock_guard<std::mutex> lock(captureMutex_);
        return startTimestampUs_.has_value();
    };
    try {
        for (int request = 0; request < kWarmUpRequests && !started(); ++request) {
            Tlog::verboseLine() << TimeUtil::nowMilliseconds() << ": OpenNI2CameraDriver::startCapture"
                                << " - trying to grab image..." << std::endl;
            getNextImage();
        }
    } catch (...) {
        stopCapture();
        throw;
    }
    if (!started()) {
        stopCapture();
        throwWithOpenNIStatus(api, exceptions::LostContactWithImageSource(), ONI_STATUS_OK);
    }
}

void OpenNI2CameraDriver::stopCapture()
{
    // Keyed on the started streams, not on a delivered frame: a capture
    // that never delivered one still has both streams running.
    if (!captureStarted_ && !capturing_)
        return;
    Context& c = ctx();
    std::lock_guard<std::mutex> captureLock(captureMutex_);
    {
        std::lock_guard<std::mutex> lock(c.deviceMutex);
        stopRequested_ = true;
        captureStarted_ = false;
        capturing_ = false;
        if (c.isConnected()) {
            if (colorStream_)
                c.api().streamStop(colorStream_.get());
            if (depthStream_)
                c.api().streamStop(depthStream_.get());
        }
    }
    clearCaptureCounters();
}

OniStatus OpenNI2CameraDriver::waitForStream(OniStreamHandle stream, int timeoutMs)
{
    int ready = -1;
    return ctx().api().waitForAnyStream(&stream, 1, &ready, timeoutMs);
}

bool OpenNI2CameraDriver::checkWaitStatus(OniStatus status, int streamIndex)
{
    if (status == ONI_STATUS_OK) {
        consecutiveTimeouts_ = 0;
        return true;
    }
    if (status == ONI_STATUS_TIME_OUT) {
        Tlog::verboseLine().markError() << TimeUtil::nowMilliseconds() << ": " << kFunctionText << ", stream "
                                        << streamIndex << " - Time Out" << std::endl;
        ++consecutiveTimeouts_;
        if (consecutiveTimeouts_ > params_.maxConsecutiveTimeouts) {
            Tlog::verboseLine().markError() << TimeUtil::nowMilliseconds() << ": " << kFunctionText << ", stream "
                                            << streamIndex << " - Too many timeouts. "
                                            << "Throwing an ImageSourceTimeout exception." << std::endl;
            throwWithOpenNIStatus(ctx().api(), exceptions::ImageSourceTimeout(), ONI_STATUS_TIME_OUT);
        }
        Tlog::verboseLine().markError() << TimeUtil::nowMilliseconds() << ": " << kFunctionText << ", stream "
                                        << streamIndex << " - Ignoring timeout (" << consecutiveTimeouts_ << " / "
                                        << params_.maxConsecutiveTimeouts << ")" << std::endl;
        return false;
    }
    Tlog::verboseLine().markError() << TimeUtil::nowMilliseconds() << ": " << kFunctionText << ", stream "
                                    << streamIndex << " - Lost contact." << std::endl;
    throwWithOpenNIStatus(ctx().api(), exceptions::LostContactWithImageSource(), status);
}

std::shared_ptr<RawDriverFrame> OpenNI2CameraDriver::getNextImage()
{
    Context& c = ctx();
    OniApi& api = c.api();
    std::lock_guard<std::mutex> captureLock(captureMutex_);
    if (!c.isConnected())
        BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());
    std::lock_guard<std::mutex> lock(c.deviceMutex);
    if (stopRequested_) {
        Tlog::line() << "getNextImage" << " but have already stopped." << std::endl;
        return nullptr;
    }
    if (!captureStarted_) {
        Tlog::line().markError() << "getNextImage" << " Not capturing!" << std::endl;
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotCapturing());
    }
    // A device event between the connected test and the lock drops the streams.
    if (!colorStream_ || !depthStream_)
        BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());

    OniStreamHandle streams[2] = {colorStream_.get(), depthStream_.get()};
    int ready = -1;
    if (!checkWaitStatus(api.waitForAnyStream(streams, 2, &ready, kWaitTimeoutMs), 0))
        return nullptr;
    if (ready != 0 && ready != 1)
        BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource());
    if (!checkWaitStatus(waitForStream(streams[1 - ready], kWaitTimeoutMs), 1))
        return nullptr;

    // Declared colour first so that depth is released first.
    FrameHolder color(api);
    FrameHolder depth(api);
    auto read = [&](OniStreamHandle stream, FrameHolder& holder) {
        OniFrame* frame = nullptr;
        const OniStatus status = api.streamReadFrame(stream, &frame);
        if (status != ONI_STATUS_OK || frame == nullptr)
            throwWithOpenNIStatus(api, exceptions::LostContactWithImageSource(),
                                  status != ONI_STATUS_OK ? status : ONI_STATUS_ERROR);
        holder.reset(frame);
    };
    read(streams[0], color);
    read(streams[1], depth);

    // Re-pair once when the two device times lie more than half a frame apart.
    const int frameRate = params_.frameRate > 0 ? params_.frameRate : 30;
    const int halfFrameMs = static_cast<int>(static_cast<float>(1000.0 / frameRate)) / 2;
    const std::int64_t diff = std::int64_t(depth->timestamp) - std::int64_t(color->timestamp);
    if (diff > std::int64_t(halfFrameMs) * 1000 || diff < -std::int64_t(halfFrameMs) * 1000) {
        if (diff > 0) {
            if (checkWaitStatus(waitForStream(streams[0], halfFrameMs), 0))
                read(streams[0], color);
        } else {
            if (checkWaitStatus(waitForStream(streams[1], halfFrameMs), 1))
                read(streams[1], depth);
        }
    }

    // The frames' sizes come from the library: check them against the bytes
    // before copying.
    const CVD::ImageRef colorStored(color->width / 2, color->height);
    const CVD::ImageRef depthSize(depth->width, depth->height);
    if (color->width < 0 || color->height < 0 || depth->width < 0 || depth->height < 0 ||
        std::int64_t(color->dataSize) < std::int64_t(colorStored.x) * colorStored.y * 4 ||
        std::int64_t(depth->dataSize) < std::int64_t(depthSize.x) * depthSize.y * 2)
        BOOST_THROW_EXCEPTION(exceptions::LostContactWithImageSource()
                              << exceptions::tag_msg("OpenNI2 frame smaller than its size"));

    std::shared_ptr<RawDriverFrame> frame = framePool_->allocate();
    frame->laserPowerValue = laserPowerSetting();
    frame->hostTimeNs = TimeUtil::nowNanoseconds() - latencyNs();
    frame->setColorStream(color->data, colorStored, 10, 2, nullptr);
    frame->colorTimeUs = std::int64_t(color->timestamp);
    frame->setDepthStream(depth->data, depthSize, 1, nullptr, 0.001);
    frame->depthTimeUs = std::int64_t(depth->timestamp);
    frame->sensorName = sensorName();
    frame->serialNumber = serialNumber();
    frame->depthRegisteredToColor = params_.registrationMode == 0;

    lastTimestampUs_ = std::max(frame->colorTimeUs, frame->depthTimeUs);
    if (!startTimestampUs_ && framesDelivered_ >= 1)
        startTimestampUs_ = lastTimestampUs_;
    capturing_ = true;
    ++framesDelivered_;
    return frame;
}

std::int64_t OpenNI2CameraDriver::timeSinceStartCaptureUs()
{
    if (isCapturing()) {
        std::lock_guard<std::mutex> lock(captureMutex_);
        if (startTimestampUs_ && lastTimestampUs_)
            return *lastTimestampUs_ - *startTimestampUs_;
        return 0;
    }
    Tlog::line().markError() << "timeSinceStartCaptureUs" << " Not capturing!" << std::endl;
    BOOST_THROW_EXCEPTION(exceptions::ImageSourceNotCapturing());
}

} // namespace cameraDrivers
