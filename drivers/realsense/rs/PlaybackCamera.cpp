#include "drivers/realsense/rs/PlaybackCamera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "drivers/playback/PlaybackOrder.h"
#include "drivers/playback/SequenceFormatError.h"

namespace rs {

namespace {

struct OptionState {
    float value = 0;
    OptionRange range;
    bool readOnly = false;
};

Intrinsics toRsIntrinsics(const playback::StreamGeometry& stream)
{
    Intrinsics out;
    out.width = stream.size.x;
    out.height = stream.size.y;
    out.fx = stream.intrinsics.fx;
    out.fy = stream.intrinsics.fy;
    out.ppx = stream.intrinsics.cx;
    out.ppy = stream.intrinsics.cy;
    // The camera's coefficient order: k1, k2, p1, p2, k3.
    out.coeffs = {stream.intrinsics.k1, stream.intrinsics.k2, stream.intrinsics.p1, stream.intrinsics.p2,
                  stream.intrinsics.k3};
    const bool distorted = std::any_of(out.coeffs.begin(), out.coeffs.end(), [](float c) { return c != 0.0f; });
    out.model = distorted ? Distortion::ModifiedBrownConrady : Distortion::None;
    return out;
}

Extrinsics toRsExtrinsics(const TooN::SE3<double>& pose)
{
    Extrinsics out;
    const TooN::Matrix<3, 3, double>& r = pose.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.rotation[i + 3 * j] = float(r(i, j));
    for (int i = 0; i < 3; ++i)
        out.translation[i] = float(pose.get_translation()[i]);
    return out;
}

// Samples per second of an IMU list, rounded; 0 for fewer than two samples.
int sampleRate(const std::vector<playback::ImuSample>& samples)
{
    if (samples.size() < 2)
        return 0;
    const double span = samples.back().timestamp - samples.front().timestamp;
    return span > 0 ? int(std::lround(double(samples.size() - 1) / span)) : 0;
}

std::string serialForFolder(const std::string& folder)
{
    // Stable per folder; digits and letters only, as serials are used in file names.
    const std::size_t hash = std::hash<std::string>{}(folder);
    static const char* digits = "0123456789ABCDEF";
    std::string serial = "PB";
    for (int i = 0; i < 10; ++i)
        serial += digits[(hash >> (4 * i)) & 0xF];
    return serial;
}

// The sequence reader names the file at fault by its whole path, which
// starts with the folder the user chose; the user's message names that folder
// once, in front, and the file within it.
std::string withinFolder(const std::string& folder, std::string reason)
{
    if (folder.empty() || reason.rfind(folder, 0) != 0)
        return reason;
    reason.erase(0, folder.size());
    if (reason.rfind("/", 0) == 0)
        reason.erase(0, 1);
    else if (reason.rfind(": ", 0) == 0)
        reason.erase(0, 2);
    return reason;
}

} // namespace

class PlaybackSensor : public Sensor {
public:
    PlaybackSensor(std::string name, std::vector<StreamProfile> profiles, std::map<Option, OptionState> options,
                   std::weak_ptr<PlaybackDevice> device)
        : name_(std::move(name)), profiles_(std::move(profiles)), options_(std::move(options)),
          device_(std::move(device))
    {
    }

    std::optional<std::string> info(CameraInfo field) const override
    {
        if (field == CameraInfo::Name)
            return name_;
        return std::nullopt;
    }
    std::vector<StreamProfile> profiles() const override { return profiles_; }

    bool supportsOption(Option option) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return options_.count(option) != 0;
    }
    float getOption(Option option) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return findOption(option).value;
    }
    void setOption(Option option, float value) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        OptionState& state = const_cast<OptionState&>(findOption(option));
        if (state.readOnly)
            throw Error("option is read-only", "rs2_set_option", std::to_string(int(option)),
                        ExceptionType::InvalidValue);
        if (value < state.range.min || value > state.range.max)
            throw Error("value out of range", "rs2_set_option", std::to_string(int(option)),
                        ExceptionType::InvalidValue);
        state.value = value;
    }
    OptionRange optionRange(Option option) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return findOption(option).range;
    }

    void open(const std::vector<StreamProfile>& wanted) override
    {
        for (const StreamProfile& profile : wanted) {
            const bool ours = std::any_of(profiles_.begin(), profiles_.end(), [&](const StreamProfile& p) {
                return profile && p.uniqueId() == profile.uniqueId();
            });
            if (!ours)
                throw Error("profile does not belong to the sensor", "rs2_open", name_, ExceptionType::InvalidValue);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = wanted;
    }

    void start(FrameCallback callback) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (opened_.empty())
                throw Error("start() called before open()", "rs2_start", name_, ExceptionType::WrongApiCallSequence);
            if (streaming_)
                throw Error("start() called twice", "rs2_start", name_, ExceptionType::WrongApiCallSequence);
        }
        {
            std::lock_guard<std::mutex> lock(callbackMutex_);
            callback_ = std::move(callback);
        }
        streaming_ = true;
        if (auto device = device_.lock())
            device->sensorStarted();
    }

    void stop() override
    {
        if (!streaming_.exchange(false))
            return;
        if (auto device = device_.lock())
            device->sensorStopped();
        std::lock_guard<std::mutex> lock(callbackMutex_);
        callback_ = nullptr;
    }

    void close() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_.clear();
    }

    // Hands the frame to the sensor's callback when the sensor streams it.
    bool deliver(const Frame& frame)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const int id = frame.profile().uniqueId();
            if (!std::any_of(opened_.begin(), opened_.end(), [id](const StreamProfile& p) { return p.uniqueId() == id; }))
                return false;
        }
        std::lock_guard<std::mutex> lock(callbackMutex_);
        if (!callback_)
            return false;
        callback_(frame);
        return true;
    }

private:
    const OptionState& findOption(Option option) const
    {
        const auto found = options_.find(option);
        if (found == options_.end())
            throw Error("object doesn't support option #" + std::to_string(int(option)), "rs2_get_option",
                        std::to_string(int(option)), ExceptionType::InvalidValue);
        return found->second;
    }

    const std::string name_;
    const std::vector<StreamProfile> profiles_;
    mutable std::mutex mutex_;
    std::map<Option, OptionState> options_;
    std::vector<StreamProfile> opened_;
    std::atomic<bool> streaming_{false};
    // Held while a frame is handed over, so that stop() returns only after
    // the last callback finished.
    std::mutex callbackMutex_;
    FrameCallback callback_;
    std::weak_ptr<PlaybackDevice> device_;
};

// Plays the folder's frame pairs on its own thread, forth and back (see
// playback::PlaybackOrder); the motion samples go out in play-time order
// between them. With the device's real time on the pairs keep their recorded
// rate; with it off they follow one another as soon as each delivery
// returns, so the consumer sets the pace.
class PlaybackPlayer {
public:
    PlaybackPlayer(PlaybackDevice& device, std::uint64_t startStep)
        : device_(device), pairs_(device.sequence().pairs()), order_(colourTimes(device.sequence(), pairs_),
                                                                     1.0 / device.sequence().frameRate),
          position_(startStep)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PlaybackPlayer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // The step that plays next.
    std::uint64_t position() const { return position_; }

private:
    struct DecodedPair {
        Frame depth;
        Frame colour;
        double colourTime = 0; // seconds, as played
    };

    static std::vector<double> colourTimes(const playback::RgbdSequenceFolder& sequence,
                                           const std::vector<playback::FramePair>& pairs)
    {
        std::vector<double> times;
        times.reserve(pairs.size());
        for (const playback::FramePair& pair : pairs)
            times.push_back(sequence.colourFrames[pair.colourIndex].timestamp);
        return times;
    }

    Frame makeVideoFrame(const StreamProfile& profile, double timeSeconds, const void* pixels, std::size_t bytes,
                         long long counter) const
    {
        auto data = std::make_shared<FrameData>();
        data->profile = profile;
        data->timestampMs = timeSeconds * 1000.0;
        data->domain = TimestampDomain::HardwareClock;
        data->width = profile.width();
        data->height = profile.height();
        data->bytes.assign(static_cast<const std::uint8_t*>(pixels), static_cast<const std::uint8_t*>(pixels) + bytes);
        data->metadata[FrameMetadataKey::FrameCounter] = counter;
        data->metadata[FrameMetadataKey::ActualFps] = std::lround(device_.sequence().frameRate);
        return Frame(std::move(data));
    }

    DecodedPair decode(std::uint64_t step, long long counter) const
    {
        const auto& seq = device_.sequence();
        const playback::FramePair pair = pairs_[order_.frameAt(step)];
        DecodedPair out;
        out.colourTime = order_.timeAt(step);
        const auto colour = seq.loadColour(pair.colourIndex);
        const auto depth = seq.loadDepth(pair.depthIndex);
        out.colour = makeVideoFrame(device_.colourProfile_, out.colourTime, colour.data(),
                                    std::size_t(colour.size().x) * colour.size().y * 3, counter);
        out.depth = makeVideoFrame(device_.depthProfile_, order_.playTime(step, seq.depthFrames[pair.depthIndex].timestamp),
                                   depth.data(), std::size_t(depth.size().x) * depth.size().y * 2, counter);
        return out;
    }

    Frame makeMotionFrame(const StreamProfile& profile, const playback::ImuSample& sample, double playTime,
                          bool reversed) const
    {
        auto data = std::make_shared<FrameData>();
        data->profile = profile;
        data->timestampMs = playTime * 1000.0;
        data->isMotion = true;
        // Played backwards the camera turns the other way; its acceleration
        // (the second derivative of its path) stays as recorded.
        const float sign = reversed && profile.stream() == Stream::Gyro ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
            data->motion[i] = sign * float(sample.value[i]);
        return Frame(std::move(data));
    }

    // Sends the motion samples recorded between the frames of step `step`
    // and the step before it, in the order the steps play them: after the
    // earlier step's frame, up to and with the later one's.
    void sendMotion(const std::vector<playback::ImuSample>& samples, const StreamProfile& profile, std::uint64_t step)
    {
        if (!profile || step == 0 || order_.frameCount() < 2)
            return;
        const auto& seq = device_.sequence();
        const double from = seq.colourFrames[pairs_[order_.frameAt(step - 1)].colourIndex].timestamp;
        const double to = seq.colourFrames[pairs_[order_.frameAt(step)].colourIndex].timestamp;
        const bool backwards = order_.backwardsAt(step - 1);
        const auto before = [](const playback::ImuSample& s, double t) { return s.timestamp < t; };
        if (!backwards) {
            // (from, to], rising.
            auto it = std::upper_bound(samples.begin(), samples.end(), from,
                                       [](double t, const playback::ImuSample& s) { return t < s.timestamp; });
            for (; it != samples.end() && it->timestamp <= to; ++it)
                device_.deliver(makeMotionFrame(profile, *it, order_.playTime(step - 1, it->timestamp), false));
        } else {
            // [to, from), falling.
            auto it = std::lower_bound(samples.begin(), samples.end(), from, before);
            while (it != samples.begin() && std::prev(it)->timestamp >= to) {
                --it;
                device_.deliver(makeMotionFrame(profile, *it, order_.playTime(step - 1, it->timestamp), true));
            }
        }
    }

    // Waits until `elapsedSeconds` after `anchor`; false when stopped first.
    bool waitUntil(std::chrono::steady_clock::time_point anchor, double elapsedSeconds)
    {
        const auto due = anchor + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(elapsedSeconds));
        std::unique_lock<std::mutex> lock(mutex_);
        return !wake_.wait_until(lock, due, [this] { return stopping_; });
    }

    bool stopRequested()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void run()
    {
        if (pairs_.empty())
            return;
        const auto& seq = device_.sequence();
        std::uint64_t step = position_;
        // The clock: play time `anchorTime` is due at `anchorWall`. The first
        // pair goes out a moment after the first sensor started, so that
        // sensors started one after the other all receive it, in either
        // mode.
        auto anchorWall = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        double anchorTime = order_.timeAt(step);
        bool firstPair = true;
        long long counter = 0;
        try {
            DecodedPair pending = decode(step, counter);
            while (true) {
                const bool paced = firstPair || device_.isRealTime();
                if (paced ? !waitUntil(anchorWall, pending.colourTime - anchorTime) : stopRequested())
                    return;
                // The first pair of a start has nothing before it.
                if (!firstPair) {
                    sendMotion(seq.gyro, device_.gyroProfile_, step);
                    sendMotion(seq.accel, device_.accelProfile_, step);
                }
                firstPair = false;
                // Without real time, delivery itself is the pace: it returns
                // once the consumer has room for the frames.
                device_.deliver(pending.depth);
                device_.deliver(pending.colour);
                if (!device_.isRealTime()) {
                    // Should real time come back on, the clock goes on from here.
                    anchorWall = std::chrono::steady_clock::now();
                    anchorTime = pending.colourTime;
                }
                ++counter;
                position_ = ++step;
                pending = decode(step, counter);
            }
        } catch (const std::exception&) {
            // A frame that cannot be read ends the playback; the driver's wait
            // for the next frame set then times out and reports it.
        }
    }

    PlaybackDevice& device_;
    const std::vector<playback::FramePair> pairs_;
    const playback::PlaybackOrder order_;
    std::atomic<std::uint64_t> position_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

std::shared_ptr<PlaybackDevice> PlaybackDevice::open(const std::string& folder, bool asRecording)
{
    playback::RgbdSequenceFolder sequence;
    try {
        sequence = playback::readRgbdSequence(folder);
    } catch (const std::exception& error) {
        throw Error(error.what(), "rs2_context_add_device", folder, ExceptionType::Io);
    }
    std::shared_ptr<PlaybackDevice> device(new PlaybackDevice(std::move(sequence), asRecording));
    device->buildSensors();
    return device;
}

PlaybackDevice::PlaybackDevice(playback::RgbdSequenceFolder sequence, bool asRecording)
    : sequence_(std::move(sequence)), asRecording_(asRecording)
{
    serial_ = serialForFolder(std::filesystem::absolute(sequence_.folder).lexically_normal().string());
    name_ = sequence_.gyro.empty() ? "RealSense D435 Playback" : "RealSense D435I Playback";
}

PlaybackDevice::~PlaybackDevice()
{
    std::lock_guard<std::mutex> lock(playerMutex_);
    player_.reset();
}

void PlaybackDevice::buildSensors()
{
    auto graph = std::make_shared<ExtrinsicsGraph>();
    const int fps = std::max(1, int(std::lround(sequence_.frameRate)));

    auto depth = std::make_shared<ProfileData>();
    depth->stream = Stream::Depth;
    depth->format = Format::Z16;
    depth->uniqueId = 1;
    depth->fps = fps;
    depth->isDefault = true;
    depth->isVideo = true;
    depth->width = sequence_.depth.size.x;
    depth->height = sequence_.depth.size.y;
    depth->intrinsics = toRsIntrinsics(sequence_.depth);
    depth->extrinsics = graph;
    depthProfile_ = StreamProfile(depth);

    auto colour = std::make_shared<ProfileData>(*depth);
    colour->stream = Stream::Color;
    colour->format = Format::Rgb8;
    colour->uniqueId = 2;
    colour->width = sequence_.colour.size.x;
    colour->height = sequence_.colour.size.y;
    colour->intrinsics = toRsIntrinsics(sequence_.colour);
    colourProfile_ = StreamProfile(colour);
    graph->set(1, 2, toRsExtrinsics(sequence_.depthToColour));

    const float depthUnits = float(1.0 / sequence_.depthUnitsPerMetre);
    std::map<Option, OptionState> depthOptions = {
        {Option::DepthUnits, {depthUnits, {depthUnits, depthUnits, 0, depthUnits}, true}},
        {Option::EmitterEnabled, {1, {0, 1, 1, 1}}},
        {Option::LaserPower, {150, {0, 360, 30, 150}}},
        {Option::Gain, {16, {16, 248, 1, 16}}},
        {Option::EnableAutoExposure, {1, {0, 1, 1, 1}}},
        {Option::GlobalTimeEnabled, {1, {0, 1, 1, 1}}},
    };
    std::map<Option, OptionState> colourOptions = {
        {Option::EnableAutoExposure, {1, {0, 1, 1, 1}}},
        {Option::AutoExposurePriority, {1, {0, 1, 1, 1}}},
        {Option::Exposure, {166, {1, 10000, 1, 166}}},
        {Option::Gain, {64, {0, 128, 1, 64}}},
        {Option::GlobalTimeEnabled, {1, {0, 1, 1, 1}}},
    };
    auto self = weak_from_this();
    sensors_.push_back(std::make_shared<PlaybackSensor>("Stereo Module", std::vector<StreamProfile>{depthProfile_},
                                                        depthOptions, self));
    sensors_.push_back(std::make_shared<PlaybackSensor>("RGB Camera", std::vector<StreamProfile>{colourProfile_},
                                                        colourOptions, self));
    if (!sequence_.gyro.empty()) {
        auto gyro = std::make_shared<ProfileData>();
        gyro->stream = Stream::Gyro;
        gyro->format = Format::MotionXyz32f;
        gyro->uniqueId = 3;
        gyro->fps = sampleRate(sequence_.gyro);
        gyro->isDefault = true;
        gyro->motionIntrinsics = MotionIntrinsics{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {}, {}};
        gyro->extrinsics = graph;
        gyroProfile_ = StreamProfile(gyro);
        auto accel = std::make_shared<ProfileData>(*gyro);
        accel->stream = Stream::Accel;
        accel->uniqueId = 4;
        accel->fps = std::max(1, sampleRate(sequence_.accel));
        accelProfile_ = StreamProfile(accel);
        // The motion module sits at the depth camera.
        graph->set(1, 3, Extrinsics{});
        graph->set(1, 4, Extrinsics{});
        graph->set(2, 3, graph->get(2, 1));
        graph->set(2, 4, graph->get(2, 1));
        graph->set(3, 4, Extrinsics{});
        sensors_.push_back(std::make_shared<PlaybackSensor>(
            "Motion Module", std::vector<StreamProfile>{gyroProfile_, accelProfile_},
            std::map<Option, OptionState>{{Option::GlobalTimeEnabled, {1, {0, 1, 1, 1}}}}, self));
    }
}

std::optional<std::string> PlaybackDevice::info(CameraInfo field) const
{
    switch (field) {
    case CameraInfo::Name: return name_;
    case CameraInfo::SerialNumber: return serial_;
    case CameraInfo::FirmwareVersion: return std::string(kPlaybackFirmware);
    case CameraInfo::RecommendedFirmwareVersion: return std::string(kPlaybackFirmware);
    case CameraInfo::ProductLine: return std::string("D400");
    case CameraInfo::UsbTypeDescriptor: return std::string("3.2");
    case CameraInfo::ProductId: return std::string("0B3A");
    default: return std::nullopt;
    }
}

std::vector<std::shared_ptr<Sensor>> PlaybackDevice::sensors() { return sensors_; }

void PlaybackDevice::loadJson(const std::string& json)
{
    // A camera of the D400 line takes its line's advanced-mode presets. A
    // recording has no projector, laser or exposure to set, so those settings
    // change nothing; its depth units are fixed, so a preset asking for
    // others is refused, as is text that is no preset at all.
    boost::property_tree::ptree preset;
    boost::optional<double> units;
    try {
        std::istringstream in(json);
        boost::property_tree::read_json(in, preset);
        if (const auto field = preset.get_child_optional("depthUnitsMicrometres"))
            units = field->get_value<double>(); // a value that is no number throws
    } catch (const boost::property_tree::ptree_error& error) {
        throw Error(std::string("the advanced-mode preset cannot be read: ") + error.what(), "rs2_load_json", "",
                    ExceptionType::InvalidValue);
    }
    const double recorded = 1e6 / sequence_.depthUnitsPerMetre;
    if (units && std::abs(*units - recorded) > 1e-6 * recorded)
        throw Error("the advanced-mode preset asks for depth units of " + std::to_string(*units) +
                        " micrometres; the recording has " + std::to_string(recorded),
                    "rs2_load_json", "", ExceptionType::InvalidValue);
}

void PlaybackDevice::sensorStarted()
{
    std::lock_guard<std::mutex> lock(playerMutex_);
    if (startedSensors_++ == 0)
        player_ = std::make_unique<PlaybackPlayer>(*this, resumeStep_);
}

void PlaybackDevice::sensorStopped()
{
    std::unique_ptr<PlaybackPlayer> ended;
    {
        std::lock_guard<std::mutex> lock(playerMutex_);
        if (startedSensors_ > 0 && --startedSensors_ == 0 && player_) {
            resumeStep_ = player_->position();
            ended = std::move(player_);
        }
    }
    // Joined outside the lock: the player's last delivery may be running.
    ended.reset();
}

void PlaybackDevice::stopPlayback()
{
    std::unique_ptr<PlaybackPlayer> ended;
    {
        std::lock_guard<std::mutex> lock(playerMutex_);
        if (player_)
            resumeStep_ = player_->position();
        ended = std::move(player_);
    }
    ended.reset();
}

void PlaybackDevice::seekToStart()
{
    std::lock_guard<std::mutex> lock(playerMutex_);
    resumeStep_ = 0;
}

std::string PlaybackDevice::playbackPath() const { return sequence_.folder.string(); }

void PlaybackDevice::deliver(const Frame& frame)
{
    for (const auto& sensor : sensors_)
        static_cast<PlaybackSensor&>(*sensor).deliver(frame);
    passToTap(frame);
}

std::vector<std::shared_ptr<Device>> SystemContext::queryDevices()
{
    const char* variable = std::getenv(kPlaybackSequenceVariable);
    const std::string folder = variable ? variable : "";
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder.empty()) {
        problem_.clear();
        return {};
    }
    if (!listed_ || folder != listedFolder_) {
        listed_.reset();
        // A folder that cannot be read lists no camera, as an unplugged one;
        // the reason is kept for the user, who expects a camera.
        try {
            listed_ = PlaybackDevice::open(folder, false);
            listedFolder_ = folder;
            problem_.clear();
        } catch (const Error& error) {
            problem_ = folder + ": " + withinFolder(folder, error.what());
            return {};
        }
    }
    const char* realTime = std::getenv(kPlaybackRealTimeVariable);
    listed_->setRealTime(!(realTime && std::string(realTime) == "0"));
    return {listed_};
}

std::string SystemContext::missingDeviceProblem() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return problem_;
}

std::shared_ptr<Device> SystemContext::addDevice(const std::string& path)
{
    return PlaybackDevice::open(path, true);
}

namespace {

std::mutex factoryMutex;
ContextFactory& currentFactory()
{
    static ContextFactory factory = [](int) { return std::make_shared<SystemContext>(); };
    return factory;
}

} // namespace

void setContextFactory(ContextFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex);
    currentFactory() = factory ? std::move(factory) : [](int) -> std::shared_ptr<Context> {
        return std::make_shared<SystemContext>();
    };
}

std::shared_ptr<Context> createContext()
{
    ContextFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex);
        factory = currentFactory();
    }
    return factory(kApiVersion);
}

} // namespace rs
