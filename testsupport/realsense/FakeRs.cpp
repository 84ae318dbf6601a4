#include "testsupport/realsense/FakeRs.h"

#include <algorithm>
#include <sstream>

namespace rs::fake {

namespace {

std::string number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

void CallLog::add(std::string entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> CallLog::entries() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

int CallLog::indexOf(std::string_view prefix) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (std::string_view(entries_[i]).substr(0, prefix.size()) == prefix)
            return int(i);
    return -1;
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

FakeSensor::FakeSensor(std::string sensorName, std::shared_ptr<CallLog> log)
    : name(std::move(sensorName)), log_(std::move(log))
{
}

std::optional<std::string> FakeSensor::info(CameraInfo field) const
{
    if (field == CameraInfo::Name)
        return name;
    const auto found = infos.find(field);
    if (found == infos.end())
        return std::nullopt;
    return found->second;
}

bool FakeSensor::supportsOption(Option option) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return options.count(option) != 0;
}

float FakeSensor::getOption(Option option) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = options.find(option);
    if (found == options.end())
        throw Error("option not supported", "rs2_get_option", std::to_string(int(option)),
                    ExceptionType::InvalidValue);
    return found->second;
}

void FakeSensor::setOption(Option option, float value)
{
    log_->add("set_option " + name + " " + std::to_string(int(option)) + " " + number(value));
    std::lock_guard<std::mutex> lock(mutex_);
    if (options.count(option) == 0 ||
        std::find(failingOptions.begin(), failingOptions.end(), option) != failingOptions.end())
        throw Error("option not supported", "rs2_set_option", std::to_string(int(option)),
                    ExceptionType::InvalidValue);
    options[option] = value;
}

OptionRange FakeSensor::optionRange(Option option) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = ranges.find(option);
    if (found == ranges.end())
        throw Error("option not supported", "rs2_get_option_range", std::to_string(int(option)),
                    ExceptionType::InvalidValue);
    return found->second;
}

void FakeSensor::setRegionOfInterest(const RegionOfInterest& roi)
{
    log_->add("set_roi " + name + " " + std::to_string(roi.minX) + " " + std::to_string(roi.minY) + " " +
              std::to_string(roi.maxX) + " " + std::to_string(roi.maxY));
    if (!offersRegionOfInterest)
        Sensor::setRegionOfInterest(roi);
    std::lock_guard<std::mutex> lock(mutex_);
    region_ = roi;
}

std::optional<RegionOfInterest> FakeSensor::lastRegion() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return region_;
}

void FakeSensor::open(const std::vector<StreamProfile>& wanted)
{
    std::string entry = "open " + name;
    for (const StreamProfile& profile : wanted)
        entry += " " + toString(profile.stream()) + "/" + std::to_string(profile.index());
    log_->add(entry);
}

void FakeSensor::start(FrameCallback callback)
{
    log_->add("start " + name);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = std::move(callback);
    }
    for (const Frame& frame : framesOnStart)
        deliver(frame);
}

void FakeSensor::stop()
{
    log_->add("stop " + name);
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = nullptr;
}

void FakeSensor::close() { log_->add("close " + name); }

bool FakeSensor::deliver(const Frame& frame)
{
    FrameCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
    }
    if (!callback)
        return false;
    callback(frame);
    return true;
}

bool FakeSensor::isStreaming() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_ != nullptr;
}

std::optional<std::string> FakeDevice::info(CameraInfo field) const
{
    const auto found = infos.find(field);
    if (found == infos.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::shared_ptr<Sensor>> FakeDevice::sensors()
{
    return std::vector<std::shared_ptr<Sensor>>(sensorList.begin(), sensorList.end());
}

void FakeDevice::loadJson(const std::string& json)
{
    log_->add("load_json");
    if (!offersAdvancedMode || !acceptsJson)
        throw Error("JSON rejected", "rs2_load_json", "", ExceptionType::InvalidValue);
    loadedJson = json;
}

void FakeDevice::setAutoExposureSetPoint(unsigned meanIntensity)
{
    log_->add("set_ae_control " + std::to_string(meanIntensity));
    if (!offersAdvancedMode)
        Device::setAutoExposureSetPoint(meanIntensity);
    autoExposureSetPoint = meanIntensity;
}

void FakeDevice::setRealTime(bool realTime) { log_->add(std::string("set_real_time ") + (realTime ? "1" : "0")); }
void FakeDevice::stopPlayback() { log_->add("playback_stop"); }
void FakeDevice::seekToStart() { log_->add("playback_seek 0"); }

std::vector<std::uint8_t> FakeDevice::createFlashBackup(const ProgressCallback& progress)
{
    log_->add("create_flash_backup");
    if (!updatable)
        return Device::createFlashBackup(progress);
    for (int step = 0; step <= 10; ++step) {
        if (backupFails && step == 5)
            throw Error("flash read failed", "rs2_create_flash_backup_cpp", "", ExceptionType::Io);
        progress(step / 10.0f);
        if (afterProgress)
            afterProgress();
    }
    return backup;
}

void FakeDevice::enterUpdateState()
{
    log_->add("enter_update_state");
    if (!updatable)
        Device::enterUpdateState();
    if (onEnterUpdateState)
        onEnterUpdateState();
}

void FakeDevice::updateFirmware(const std::vector<std::uint8_t>& image, const ProgressCallback& progress)
{
    log_->add("update_firmware " + std::to_string(image.size()));
    if (!updateDevice)
        Device::updateFirmware(image, progress);
    for (int step = 0; step <= 20; ++step) {
        if (updateFails && step == 10)
            throw Error("image rejected", "rs2_update_firmware_cpp", "image", ExceptionType::InvalidValue);
        progress(step / 20.0f);
        if (afterProgress)
            afterProgress();
    }
    writtenImage = image;
    if (onUpdated)
        onUpdated();
}

std::vector<std::shared_ptr<Device>> FakeContext::queryDevices()
{
    log_->add("query_devices");
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

std::shared_ptr<Device> FakeContext::addDevice(const std::string& path)
{
    log_->add("add_device " + path);
    const auto found = recordings.find(path);
    if (found == recordings.end())
        throw Error("file not found", "rs2_context_add_device", path, ExceptionType::Io);
    return found->second;
}

void FakeContext::setDevices(std::vector<std::shared_ptr<Device>> devices)
{
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
}

StreamProfile videoProfile(Stream stream, Format format, int width, int height, int fps, int index, int uniqueId,
                           std::shared_ptr<ExtrinsicsGraph> graph, Intrinsics intrinsics)
{
    auto data = std::make_shared<ProfileData>();
    data->stream = stream;
    data->format = format;
    data->width = width;
    data->height = height;
    data->fps = fps;
    data->index = index;
    data->uniqueId = uniqueId;
    data->isVideo = true;
    if (intrinsics.width == 0) {
        intrinsics.width = width;
        intrinsics.height = height;
        intrinsics.fx = intrinsics.fy = float(width);
        intrinsics.ppx = width / 2.0f;
        intrinsics.ppy = height / 2.0f;
    }
    data->intrinsics = intrinsics;
    data->extrinsics = std::move(graph);
    return StreamProfile(data);
}

StreamProfile motionProfile(Stream stream, Format format, int fps, int uniqueId, bool isDefault,
                            std::shared_ptr<ExtrinsicsGraph> graph, MotionIntrinsics intrinsics)
{
    auto data = std::make_shared<ProfileData>();
    data->stream = stream;
    data->format = format;
    data->fps = fps;
    data->uniqueId = uniqueId;
    data->isDefault = isDefault;
    data->motionIntrinsics = intrinsics;
    data->extrinsics = std::move(graph);
    return StreamProfile(data);
}

Frame videoFrame(const StreamProfile& profile, double timestampMs, std::uint8_t fill, TimestampDomain domain,
                 std::map<FrameMetadataKey, long long> metadata)
{
    auto data = std::make_shared<FrameData>();
    data->profile = profile;
    data->timestampMs = timestampMs;
    data->domain = domain;
    data->width = profile.width();
    data->height = profile.height();
    int bytesPerPixel = 1;
    switch (profile.format()) {
    case Format::Rgb8:
    case Format::Bgr8: bytesPerPixel = 3; break;
    case Format::Z16:
    case Format::Y16:
    case Format::Yuyv:
    case Format::Uyvy: bytesPerPixel = 2; break;
    case Format::Rgba8:
    case Format::Bgra8: bytesPerPixel = 4; break;
    default: bytesPerPixel = 1;
    }
    data->bytes.assign(std::size_t(data->width) * data->height * bytesPerPixel, fill);
    data->metadata = std::move(metadata);
    return Frame(std::move(data));
}

Frame motionFrame(const StreamProfile& profile, double timestampMs, std::array<float, 3> values,
                  TimestampDomain domain)
{
    auto data = std::make_shared<FrameData>();
    data->profile = profile;
    data->timestampMs = timestampMs;
    data->domain = domain;
    data->isMotion = true;
    data->motion = values;
    return Frame(std::move(data));
}

} // namespace rs::fake
