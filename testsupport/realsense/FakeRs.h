#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/realsense/rs/RsApi.h"

// A scripted implementation of the camera-library interface for tests: the
// test builds devices, sensors and profiles, sets what calls answer, pushes
// frames, and reads back the calls made in a shared log.
namespace rs::fake {

class CallLog {
public:
    void add(std::string entry);
    std::vector<std::string> entries() const;
    // Index of the first entry that starts with `prefix`, or -1.
    int indexOf(std::string_view prefix) const;
    bool contains(std::string_view prefix) const { return indexOf(prefix) >= 0; }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class FakeSensor : public Sensor {
public:
    FakeSensor(std::string name, std::shared_ptr<CallLog> log);

    std::optional<std::string> info(CameraInfo field) const override;
    std::vector<StreamProfile> profiles() const override { return profileList; }
    bool supportsOption(Option option) const override;
    float getOption(Option option) const override;
    void setOption(Option option, float value) override;
    OptionRange optionRange(Option option) const override;
    bool hasRegionOfInterest() const override { return offersRegionOfInterest; }
    void setRegionOfInterest(const RegionOfInterest& roi) override;
    void open(const std::vector<StreamProfile>& profiles) override;
    void start(FrameCallback callback) override;
    void stop() override;
    void close() override;

    // Hands a frame to the started callback (on the calling thread); false
    // when the sensor is not streaming.
    bool deliver(const Frame& frame);
    bool isStreaming() const;
    std::optional<RegionOfInterest> lastRegion() const;

    std::string name;
    std::vector<StreamProfile> profileList;
    std::map<CameraInfo, std::string> infos;
    // Supported options with their values and ranges.
    std::map<Option, float> options;
    std::map<Option, OptionRange> ranges;
    bool offersRegionOfInterest = false;
    // Delivered from inside start(), as a camera's first frames.
    std::vector<Frame> framesOnStart;
    // Options whose setting fails with an Error.
    std::vector<Option> failingOptions;

private:
    std::shared_ptr<CallLog> log_;
    mutable std::mutex mutex_;
    FrameCallback callback_;
    std::optional<RegionOfInterest> region_;
};

class FakeContext;

class FakeDevice : public Device {
public:
    explicit FakeDevice(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

    std::optional<std::string> info(CameraInfo field) const override;
    std::vector<std::shared_ptr<Sensor>> sensors() override;
    void loadJson(const std::string& json) override;
    void setAutoExposureSetPoint(unsigned meanIntensity) override;
    bool isPlayback() const override { return playback; }
    void setRealTime(bool realTime) override;
    void stopPlayback() override;
    void seekToStart() override;
    bool isUpdatable() const override { return updatable; }
    bool isUpdateDevice() const override { return updateDevice; }
    std::vector<std::uint8_t> createFlashBackup(const ProgressCallback& progress) override;
    void enterUpdateState() override;
    void updateFirmware(const std::vector<std::uint8_t>& image, const ProgressCallback& progress) override;

    // Also hands the frame to the recorder's tap.
    void passFrame(const Frame& frame) { passToTap(frame); }

    std::map<CameraInfo, std::string> infos;
    std::vector<std::shared_ptr<FakeSensor>> sensorList;
    bool playback = false;
    bool acceptsJson = true;
    bool offersAdvancedMode = true;
    bool updatable = false;
    bool updateDevice = false;
    std::vector<std::uint8_t> backup;
    bool backupFails = false;
    bool updateFails = false;
    // Run by enterUpdateState and after updateFirmware's last progress step
    // (the test re-plugs devices into its context there).
    std::function<void()> onEnterUpdateState;
    std::function<void()> onUpdated;
    // Run after every progress report (tests read the caller's progress here).
    std::function<void()> afterProgress;
    std::string loadedJson;
    unsigned autoExposureSetPoint = 0;
    std::vector<std::uint8_t> writtenImage;

private:
    std::shared_ptr<CallLog> log_;
};

class FakeContext : public Context {
public:
    explicit FakeContext(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    std::vector<std::shared_ptr<Device>> queryDevices() override;
    std::shared_ptr<Device> addDevice(const std::string& path) override;

    void setDevices(std::vector<std::shared_ptr<Device>> devices);
    // Recordings by path for addDevice.
    std::map<std::string, std::shared_ptr<Device>> recordings;

private:
    std::shared_ptr<CallLog> log_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Device>> devices_;
};

// Profile and frame builders.
StreamProfile videoProfile(Stream stream, Format format, int width, int height, int fps, int index, int uniqueId,
                           std::shared_ptr<ExtrinsicsGraph> graph = nullptr, Intrinsics intrinsics = {});
StreamProfile motionProfile(Stream stream, Format format, int fps, int uniqueId, bool isDefault,
                            std::shared_ptr<ExtrinsicsGraph> graph = nullptr, MotionIntrinsics intrinsics = {});
// A frame of the profile's size filled with `fill`.
Frame videoFrame(const StreamProfile& profile, double timestampMs, std::uint8_t fill,
                 TimestampDomain domain = TimestampDomain::HardwareClock,
                 std::map<FrameMetadataKey, long long> metadata = {});
Frame motionFrame(const StreamProfile& profile, double timestampMs, std::array<float, 3> values,
                  TimestampDomain domain = TimestampDomain::HardwareClock);

// A D400 camera (serial "42", firmware 5.12.13.50) whose firmware update goes
// as a real one does: into update mode as the update device, then back as a
// camera. The context is the one every driver gets while this lives.
struct UpdatableCamera {
    UpdatableCamera()
    {
        camera->updatable = true;
        camera->infos = {{CameraInfo::Name, "Intel RealSense D415"},
                         {CameraInfo::SerialNumber, "42"},
                         {CameraInfo::FirmwareVersion, "5.12.13.50"},
                         {CameraInfo::ProductLine, "D400"},
                         {CameraInfo::UsbTypeDescriptor, "3.2"},
                         {CameraInfo::FirmwareUpdateId, "U1"}};
        camera->backup = {7, 7};
        updateDevice->updateDevice = true;
        updateDevice->infos = {{CameraInfo::FirmwareUpdateId, "U1"}};
        sensor->infos[CameraInfo::FirmwareUpdateId] = "U1";
        back->sensorList = {sensor};
        camera->onEnterUpdateState = [this] { context->setDevices({updateDevice}); };
        updateDevice->onUpdated = [this] { context->setDevices({back}); };
        context->setDevices({camera});
        setContextFactory([shared = context](int) { return shared; });
    }
    ~UpdatableCamera() { setContextFactory(nullptr); }
    UpdatableCamera(const UpdatableCamera&) = delete;
    UpdatableCamera& operator=(const UpdatableCamera&) = delete;

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(log);
    std::shared_ptr<FakeDevice> camera = std::make_shared<FakeDevice>(log);
    std::shared_ptr<FakeDevice> updateDevice = std::make_shared<FakeDevice>(log);
    std::shared_ptr<FakeDevice> back = std::make_shared<FakeDevice>(log);
    std::shared_ptr<FakeSensor> sensor = std::make_shared<FakeSensor>("RGB Camera", log);
};

} // namespace rs::fake
