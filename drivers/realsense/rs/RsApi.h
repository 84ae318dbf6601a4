#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The depth-camera library interface the RealSense driver talks to: contexts
// that list devices, devices with their sensors, stream profiles, frames,
// options, the advanced mode, playback, recording and firmware update. The
// enumeration values are the camera library's (release 2.47), so that numbers
// in logs and settings keep their meaning. Two implementations exist: the
// playback camera over a recorded sequence folder (PlaybackCamera.h) and a
// scripted fake for tests (testsupport/realsense/FakeRs.h).
namespace rs {

inline constexpr int kApiVersion = 24700;
inline constexpr const char* kLibraryRelease = "2.47.0";

enum class Stream : int {
    Any = 0,
    Depth = 1,
    Color = 2,
    Infrared = 3,
    Fisheye = 4,
    Gyro = 5,
    Accel = 6,
    Gpio = 7,
    Pose = 8,
    Confidence = 9,
};

enum class Format : int {
    Any = 0,
    Z16 = 1,
    Disparity16 = 2,
    Xyz32f = 3,
    Yuyv = 4,
    Rgb8 = 5,
    Bgr8 = 6,
    Rgba8 = 7,
    Bgra8 = 8,
    Y8 = 9,
    Y16 = 10,
    Raw10 = 11,
    Raw16 = 12,
    Raw8 = 13,
    Uyvy = 14,
    MotionRaw = 15,
    MotionXyz32f = 16,
};

enum class Distortion : int {
    None = 0,
    ModifiedBrownConrady = 1,
    InverseBrownConrady = 2,
    Ftheta = 3,
    BrownConrady = 4,
    KannalaBrandt4 = 5,
};

enum class TimestampDomain : int { HardwareClock = 0, SystemTime = 1, GlobalTime = 2 };

enum class CameraInfo : int {
    Name = 0,
    SerialNumber = 1,
    FirmwareVersion = 2,
    RecommendedFirmwareVersion = 3,
    PhysicalPort = 4,
    DebugOpCode = 5,
    AdvancedMode = 6,
    ProductId = 7,
    CameraLocked = 8,
    UsbTypeDescriptor = 9,
    ProductLine = 10,
    AsicSerialNumber = 11,
    FirmwareUpdateId = 12,
};

enum class Option : int {
    Exposure = 3,
    Gain = 4,
    EnableAutoExposure = 10,
    LaserPower = 13,
    EmitterEnabled = 18,
    DepthUnits = 28,
    AutoExposurePriority = 30,
    GlobalTimeEnabled = 53,
    // The L500 ambient-light option (later the digital gain).
    AmbientLight = 69,
};

enum class FrameMetadataKey : int {
    FrameCounter = 0,
    FrameTimestamp = 1,
    SensorTimestamp = 2,
    ActualExposure = 3,
    GainLevel = 4,
    AutoExposure = 5,
    WhiteBalance = 6,
    TimeOfArrival = 7,
    Temperature = 8,
    BackendTimestamp = 9,
    ActualFps = 10,
};

enum class ExceptionType : int {
    Unknown = 0,
    CameraDisconnected = 1,
    Backend = 2,
    InvalidValue = 3,
    WrongApiCallSequence = 4,
    NotImplemented = 5,
    DeviceInRecoveryMode = 6,
    Io = 7,
};

// Names as the library prints them.
std::string toString(Stream stream);
std::string toString(Format format);
std::string toString(Distortion model);
std::string toString(ExceptionType type);

// Every failure of a library call.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string failedFunction = {}, std::string failedArgs = {},
                   ExceptionType type = ExceptionType::Unknown)
        : std::runtime_error(message), function_(std::move(failedFunction)), args_(std::move(failedArgs)),
          type_(type)
    {
    }
    const std::string& failedFunction() const { return function_; }
    const std::string& failedArgs() const { return args_; }
    ExceptionType type() const { return type_; }

private:
    std::string function_;
    std::string args_;
    ExceptionType type_;
};

struct Intrinsics {
    int width = 0;
    int height = 0;
    float ppx = 0, ppy = 0, fx = 0, fy = 0;
    Distortion model = Distortion::None;
    std::array<float, 5> coeffs{};
};

struct MotionIntrinsics {
    float data[3][4] = {};
    float noiseVariances[3] = {};
    float biasVariances[3] = {};
};

// Rotation column-major, translation in metres.
struct Extrinsics {
    std::array<float, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> translation{};
};

struct OptionRange {
    float min = 0, max = 0, step = 1, def = 0;
};

struct RegionOfInterest {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The known transforms between the streams of one device, by profile id.
class ExtrinsicsGraph {
public:
    // Stores `fromTo` and its inverse.
    void set(int fromId, int toId, const Extrinsics& fromTo);
    // Throws Error when the pair is unknown.
    Extrinsics get(int fromId, int toId) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<int, int>, Extrinsics> pairs_;
};

struct ProfileData {
    Stream stream = Stream::Any;
    Format format = Format::Any;
    int index = 0;
    int uniqueId = 0;
    int fps = 0;
    bool isDefault = false;
    bool isVideo = false;
    int width = 0;
    int height = 0;
    Intrinsics intrinsics;
    std::optional<MotionIntrinsics> motionIntrinsics;
    std::shared_ptr<ExtrinsicsGraph> extrinsics;
};

// A stream profile; empty when nothing was chosen. Copies share the data.
class StreamProfile {
public:
    StreamProfile() = default;
    explicit StreamProfile(std::shared_ptr<const ProfileData> data) : data_(std::move(data)) {}

    explicit operator bool() const { return data_ != nullptr; }
    const ProfileData& data() const;
    Stream stream() const { return data().stream; }
    Format format() const { return data().format; }
    int index() const { return data().index; }
    int uniqueId() const { return data().uniqueId; }
    int fps() const { return data().fps; }
    bool isDefault() const { return data().isDefault; }
    bool isVideo() const { return data_ && data_->isVideo; }
    int width() const { return data().width; }
    int height() const { return data().height; }
    // Throw Error for a profile without them.
    Intrinsics videoIntrinsics() const;
    MotionIntrinsics motionIntrinsics() const;
    Extrinsics extrinsicsTo(const StreamProfile& to) const;

private:
    std::shared_ptr<const ProfileData> data_;
};

struct FrameData {
    StreamProfile profile;
    double timestampMs = 0;
    TimestampDomain domain = TimestampDomain::HardwareClock;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::map<FrameMetadataKey, long long> metadata;
    // Motion frames carry three values in place of pixels.
    bool isMotion = false;
    std::array<float, 3> motion{};
};

// A counted frame reference; empty when absent.
class Frame {
public:
    Frame() = default;
    explicit Frame(std::shared_ptr<const FrameData> data) : data_(std::move(data)) {}

    explicit operator bool() const { return data_ != nullptr; }
    const FrameData& data() const;
    const StreamProfile& profile() const { return data().profile; }
    bool supportsMetadata(FrameMetadataKey key) const { return data().metadata.count(key) != 0; }
    // Throws Error when the key is not supported.
    long long metadata(FrameMetadataKey key) const;

private:
    std::shared_ptr<const FrameData> data_;
};

using FrameSet = std::vector<Frame>;
// Frame-set accessors: the colour frame (else an infrared frame in RGB8), the
// first Z16 depth frame, the infrared frame of a stream index (0: the first
// infrared frame), the first frame of a stream type.
Frame colorFrameOf(const FrameSet& set);
Frame depthFrameOf(const FrameSet& set);
Frame infraredFrameOf(const FrameSet& set, int index);
Frame firstFrameOf(const FrameSet& set, Stream stream);

using FrameCallback = std::function<void(Frame)>;
// Called with a fraction from 0 to 1.
using ProgressCallback = std::function<void(float)>;

class Sensor {
public:
    virtual ~Sensor() = default;
    // Empty when the sensor does not report the field.
    virtual std::optional<std::string> info(CameraInfo field) const = 0;
    bool supportsInfo(CameraInfo field) const { return info(field).has_value(); }
    // Throws Error when the field is not reported.
    std::string getInfo(CameraInfo field) const;

    virtual std::vector<StreamProfile> profiles() const = 0;
    virtual bool supportsOption(Option option) const = 0;
    virtual float getOption(Option option) const = 0;
    virtual void setOption(Option option, float value) = 0;
    virtual OptionRange optionRange(Option option) const = 0;
    virtual bool hasRegionOfInterest() const { return false; }
    virtual void setRegionOfInterest(const RegionOfInterest&);

    virtual void open(const std::vector<StreamProfile>& profiles) = 0;
    // The callback runs on the sensor's own thread until stop().
    virtual void start(FrameCallback callback) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual std::optional<std::string> info(CameraInfo field) const = 0;
    bool supportsInfo(CameraInfo field) const { return info(field).has_value(); }
    std::string getInfo(CameraInfo field) const;
    virtual std::vector<std::shared_ptr<Sensor>> sensors() = 0;

    // The advanced mode (D400) and serialisable device (L500) JSON preset;
    // the D400 auto-exposure set point. Throw Error where not offered.
    virtual void loadJson(const std::string& json);
    virtual void setAutoExposureSetPoint(unsigned meanIntensity);

    // Playback devices play a recording.
    virtual bool isPlayback() const { return false; }
    virtual void setRealTime(bool) {}
    // A device without real time delivers each frame once the previous one
    // was taken, however slow the reader; every real camera keeps its clock.
    virtual bool isRealTime() const { return true; }
    virtual void stopPlayback() {}
    virtual void seekToStart() {}
    // The recording path of a playback device.
    virtual std::string playbackPath() const { return {}; }

    // Firmware update: a device in normal mode is updatable; after
    // enterUpdateState it re-enumerates as an update device.
    virtual bool isUpdatable() const { return false; }
    virtual bool isUpdateDevice() const { return false; }
    virtual std::vector<std::uint8_t> createFlashBackup(const ProgressCallback& progress);
    virtual void enterUpdateState();
    virtual void updateFirmware(const std::vector<std::uint8_t>& image, const ProgressCallback& progress);

    // Every frame the device's sensors deliver also reaches the tap (the
    // recorder's way in). An empty callback removes it.
    void setFrameTap(FrameCallback tap);

protected:
    void passToTap(const Frame& frame);

private:
    std::mutex tapMutex_;
    FrameCallback tap_;
};

class Context {
public:
    virtual ~Context() = default;
    virtual std::vector<std::shared_ptr<Device>> queryDevices() = 0;
    // A device that plays the recording at `path`; throws Error.
    virtual std::shared_ptr<Device> addDevice(const std::string& path) = 0;
    // Why a device the context was asked to list is missing from the last
    // query (a named recording that cannot be read); empty when none is.
    virtual std::string missingDeviceProblem() const { return {}; }
};

// Creates a context for an API version (the library's entry point).
using ContextFactory = std::function<std::shared_ptr<Context>(int apiVersion)>;
// The process's factory: by default the system context (the playback camera);
// tests install a fake one. Replacing it affects contexts created afterwards.
void setContextFactory(ContextFactory factory);
std::shared_ptr<Context> createContext();

} // namespace rs
