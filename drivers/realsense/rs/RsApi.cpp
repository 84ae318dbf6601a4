/*
 * Implements the shared parts of the camera interface: checked access to profiles and frames,
 * stream transforms, default device behaviour, and the grouping of frames into sets. Empty handles
 * and unavailable data are reported as Error, while the frame-set searches return an empty Frame.
 * AsyncSyncer::process() collects one frame per stream and passes a finished or overdue set on to
 * enqueue(); in FrameQueue, waitForFrame() takes sets out in arrival order. The syncer, the queue,
 * the transform graph and the frame tap each guard their state with a mutex.
 */
#include "drivers/realsense/rs/RsApi.h"

#include <chrono>
#include <cmath>

#include "drivers/realsense/rs/RsSyncer.h"

namespace rs {

std::string toString(Stream stream)
{
    switch (stream) {
    case Stream::Any: return "Any";
    case Stream::Depth: return "Depth";
    case Stream::Color: return "Color";
    case Stream::Infrared: return "Infrared";
    case Stream::Fisheye: return "Fisheye";
    case Stream::Gyro: return "Gyro";
    case Stream::Accel: return "Accel";
    case Stream::Gpio: return "GPIO";
    case Stream::Pose: return "Pose";
    case Stream::Confidence: return "Confidence";
    }
    // Reached by numbers cast to the enumeration that match no enumerator. With no default label,
    // compilers can still warn about an enumerator missing from the switch.
    return "UNKNOWN";
}

std::string toString(Format format)
{
    switch (format) {
    case Format::Any: return "ANY";
    case Format::Z16: return "Z16";
    case Format::Disparity16: return "DISPARITY16";
    case Format::Xyz32f: return "XYZ32F";
    case Format::Yuyv: return "YUYV";
    case Format::Rgb8: return "RGB8";
    case Format::Bgr8: return "BGR8";
    case Format::Rgba8: return "RGBA8";
    case Format::Bgra8: return "BGRA8";
    case Format::Y8: return "Y8";
    case Format::Y16: return "Y16";
    case Format::Raw10: return "RAW10";
    case Format::Raw16: return "RAW16";
    case Format::Raw8: return "RAW8";
    case Format::Uyvy: return "UYVY";
    case Format::MotionRaw: return "MOTION_RAW";
    case Format::MotionXyz32f: return "MOTION_XYZ32F";
    }
    return "UNKNOWN";
}

std::string toString(Distortion model)
{
    switch (model) {
    case Distortion::None: return "None";
    case Distortion::ModifiedBrownConrady: return "Modified Brown Conrady";
    case Distortion::InverseBrownConrady: return "Inverse Brown Conrady";
    case Distortion::Ftheta: return "Ftheta";
    case Distortion::BrownConrady: return "Brown Conrady";
    case Distortion::KannalaBrandt4: return "Kannala Brandt4";
    }
    return "UNKNOWN";
}

std::string toString(ExceptionType type)
{
    switch (type) {
    case ExceptionType::Unknown: return "UNKNOWN";
    case ExceptionType::CameraDisconnected: return "CAMERA_DISCONNECTED";
    case ExceptionType::Backend: return "BACKEND";
    case ExceptionType::InvalidValue: return "INVALID_VALUE";
    case ExceptionType::WrongApiCallSequence: return "WRONG_API_CALL_SEQUENCE";
    case ExceptionType::NotImplemented: return "NOT_IMPLEMENTED";
    case ExceptionType::DeviceInRecoveryMode: return "DEVICE_IN_RECOVERY_MODE";
    case ExceptionType::Io: return "IO";
    }
    return "UNKNOWN";
}

namespace {

// Holds only for a pure rotation, whose transpose is its inverse; a scaled matrix would give a
// wrong result.
Extrinsics inverse(const Extrinsics& e)
{
    // Column-major R: R[i + 3j] is row i, column j. The inverse rotation is
    // the transpose; the translation becomes -R^T t.
    Extrinsics out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.rotation[i + 3 * j] = e.rotation[j + 3 * i];
    // Needs the transposed rotation from the loop above. For a 90 degree turn about z with
    // translation (1, 0, 0), row 1 starts with -1, so the inverse translation is (0, 1, 0).
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        for (int j = 0; j < 3; ++j)
            sum += out.rotation[i + 3 * j] * e.translation[j];
        out.translation[i] = -sum;
    }
    return out;
}

} // namespace

// Both directions change under one lock, so a reader cannot see a new transform beside an old
// inverse. Setting a pair again replaces it.
void ExtrinsicsGraph::set(int fromId, int toId, const Extrinsics& fromTo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pairs_[{fromId, toId}] = fromTo;
    pairs_[{toId, fromId}] = inverse(fromTo);
}

// Looks up direct pairs only and does not chain: storing 1 to 2 and 2 to 3 does not make 1 to 3
// available. Equal ids give the identity even if the graph has never seen them.
Extrinsics ExtrinsicsGraph::get(int fromId, int toId) const
{
    if (fromId == toId)
        return Extrinsics{};
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pairs_.find({fromId, toId});
    if (found == pairs_.end())
        throw Error("Requested extrinsics are not available!", "rs2_get_extrinsics",
                    std::to_string(fromId) + ", " + std::to_string(toId), ExceptionType::InvalidValue);
    return found->second;
}

// The null check behind the profile's plain accessors: a default-constructed profile throws here
// instead of dereferencing null.
const ProfileData& StreamProfile::data() const
{
    if (!data_)
        throw Error("null pointer passed for argument \"profile\"", "rs2_get_stream_profile_data", "",
                    ExceptionType::InvalidValue);
    return *data_;
}

Intrinsics StreamProfile::videoIntrinsics() const
{
    // isVideo() is false for an empty profile, so data_ can be dereferenced below without a
    // further check.
    if (!isVideo())
        throw Error("Object does not support \"video_stream_profile\" interface!",
                    "rs2_get_video_stream_intrinsics", "", ExceptionType::InvalidValue);
    return data_->intrinsics;
}

MotionIntrinsics StreamProfile::motionIntrinsics() const
{
    if (!data().motionIntrinsics)
        throw Error("Object does not support \"motion_stream_profile\" interface!", "rs2_get_motion_intrinsics",
                    "", ExceptionType::InvalidValue);
    return *data_->motionIntrinsics;
}

Extrinsics StreamProfile::extrinsicsTo(const StreamProfile& to) const
{
    const ProfileData& from = data();
    if (!from.extrinsics)
        throw Error("Requested extrinsics are not available!", "rs2_get_extrinsics", "",
                    ExceptionType::InvalidValue);
    // Only this profile's graph is asked, so the target's id must have been registered there. An
    // empty target throws from uniqueId().
    return from.extrinsics->get(from.uniqueId, to.uniqueId());
}

// The reference lives only as long as some Frame still shares the data; keep a Frame while using
// it.
const FrameData& Frame::data() const
{
    if (!data_)
        throw Error("null pointer passed for argument \"frame\"", "rs2_get_frame_data", "",
                    ExceptionType::InvalidValue);
    return *data_;
}

long long Frame::metadata(FrameMetadataKey key) const
{
    const auto found = data().metadata.find(key);
    if (found == data().metadata.end())
        throw Error("metadata not available", "rs2_get_frame_metadata", std::to_string(int(key)),
                    ExceptionType::InvalidValue);
    return found->second;
}

// Empty entries in the set are skipped, and an empty Frame means that nothing matched.
Frame firstFrameOf(const FrameSet& set, Stream stream)
{
    for (const Frame& frame : set)
        if (frame && frame.profile().stream() == stream)
            return frame;
    return Frame();
}

Frame colorFrameOf(const FrameSet& set)
{
    // A colour frame wins in whatever format it has; infrared is considered only when there is
    // none, and then only as RGB8.
    if (Frame colour = firstFrameOf(set, Stream::Color))
        return colour;
    for (const Frame& frame : set)
        if (frame && frame.profile().stream() == Stream::Infrared && frame.profile().format() == Format::Rgb8)
            return frame;
    return Frame();
}

// The format counts too: a depth stream in Disparity16 is passed over, so callers can read the
// pixels as 16-bit depth.
Frame depthFrameOf(const FrameSet& set)
{
    for (const Frame& frame : set)
        if (frame && frame.profile().stream() == Stream::Depth && frame.profile().format() == Format::Z16)
            return frame;
    return Frame();
}

Frame infraredFrameOf(const FrameSet& set, int index)
{
    // With infrared streams 1 and 2 in the set, index 2 picks the second, while 0 takes whichever
    // comes first.
    for (const Frame& frame : set)
        if (frame && frame.profile().stream() == Stream::Infrared && (index == 0 || frame.profile().index() == index))
            return frame;
    return Frame();
}

std::string Sensor::getInfo(CameraInfo field) const
{
    auto value = info(field);
    if (!value)
        throw Error("object doesn't support given camera info!", "rs2_get_sensor_info",
                    std::to_string(int(field)), ExceptionType::InvalidValue);
    return *value;
}

// The default for sensors without a region of interest; one that overrides it should also override
// hasRegionOfInterest(), which returns false by default.
void Sensor::setRegionOfInterest(const RegionOfInterest&)
{
    throw Error("Object does not support \"roi_sensor\" interface!", "rs2_set_region_of_interest", "",
                ExceptionType::NotImplemented);
}

std::string Device::getInfo(CameraInfo field) const
{
    auto value = info(field);
    if (!value)
        throw Error("object doesn't support given camera info!", "rs2_get_device_info",
                    std::to_string(int(field)), ExceptionType::InvalidValue);
    return *value;
}

// This and the next four methods are the defaults for devices lacking the feature; they throw
// NotImplemented so that a call is not silently ignored.
void Device::loadJson(const std::string&)
{
    throw Error("Object does not support \"advanced_mode\" interface!", "rs2_load_json", "",
                ExceptionType::NotImplemented);
}

void Device::setAutoExposureSetPoint(unsigned)
{
    throw Error("Object does not support \"advanced_mode\" interface!", "rs2_set_ae_control", "",
                ExceptionType::NotImplemented);
}

std::vector<std::uint8_t> Device::createFlashBackup(const ProgressCallback&)
{
    throw Error("Object does not support \"updatable\" interface!", "rs2_create_flash_backup_cpp", "",
                ExceptionType::NotImplemented);
}

void Device::enterUpdateState()
{
    throw Error("Object does not support \"updatable\" interface!", "rs2_enter_update_state", "",
                ExceptionType::NotImplemented);
}

void Device::updateFirmware(const std::vector<std::uint8_t>&, const ProgressCallback&)
{
    throw Error("Object does not support \"update_device\" interface!", "rs2_update_firmware_cpp", "",
                ExceptionType::NotImplemented);
}

// Waits for a tap call in progress, because passToTap() holds the same lock; after the return the
// previous callback is no longer running. A tap must not call this on its own device, as the mutex
// is not recursive.
void Device::setFrameTap(FrameCallback tap)
{
    std::lock_guard<std::mutex> lock(tapMutex_);
    tap_ = std::move(tap);
}

void Device::passToTap(const Frame& frame)
{
    // Holding the lock during the call also keeps frames from different sensor threads from
    // entering the tap at the same time. A slow tap therefore delays them all.
    std::lock_guard<std::mutex> lock(tapMutex_);
    if (tap_)
        tap_(frame);
}

void FrameQueue::enqueue(FrameSet set)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Here the producer is held back until a reader makes room; close() ends the wait as well,
        // and the set is then discarded.
        if (overflow_ == QueueOverflow::WaitForRoom)
            room_.wait(lock, [this] { return closed_ || sets_.size() < capacity_; });
        if (closed_)
            return;
        // Reached with a full queue only when not waiting for room: the oldest set goes. With
        // capacity 2 and A, B queued, adding C leaves B, C.
        if (sets_.size() >= capacity_)
            sets_.pop_front();
        sets_.push_back(std::move(set));
    }
    arrived_.notify_one();
}

FrameSet FrameQueue::waitForFrame(int timeoutMs)
{
    FrameSet set;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate guards against spurious wake-ups and returns at once if a set is already
        // queued. Sets queued before close() can still be taken.
        if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !sets_.empty(); }))
            throw Error("Frame didn't arrive within " + std::to_string(timeoutMs), "rs2_wait_for_frame", "",
                        ExceptionType::Unknown);
        set = std::move(sets_.front());
        sets_.pop_front();
    }
    // One set was removed, so there is room for one waiting producer.
    room_.notify_one();
    return set;
}

void FrameQueue::close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    // Closing ends the wait for all blocked producers, so waking just one would leave the others
    // stuck.
    room_.notify_all();
}

int AsyncSyncer::streamKey(const Frame& frame)
{
    // Gives each stream and index pair its own number while indices stay below 64: Infrared 2 is 3
    // * 64 + 2 = 194. expect() repeats the formula, and the two must stay the same.
    return int(frame.profile().stream()) * 64 + frame.profile().index();
}

// The caller must hold mutex_. It stays held during enqueue(), so an enqueue that waits for room
// also holds up other threads calling process().
void AsyncSyncer::flushLocked()
{
    if (pending_.empty())
        return;
    FrameSet set;
    for (auto& entry : pending_)
        set.push_back(std::move(entry.second));
    pending_.clear();
    output_->enqueue(std::move(set));
}

// Announces a stream before its first frame. Otherwise the very first frame would match the one
// stream seen so far and go out as a set of its own.
void AsyncSyncer::expect(const StreamProfile& profile)
{
    std::lock_guard<std::mutex> lock(mutex_);
    seenStreams_.insert(int(profile.stream()) * 64 + profile.index());
}

void AsyncSyncer::process(Frame frame)
{
    if (!frame)
        return;
    const int key = streamKey(frame);
    const double time = frame.data().timestampMs;
    const int fps = frame.profile().fps();
    // Frames of one set lie within half a frame period of each other.
    const double toleranceMs = fps > 0 ? 500.0 / fps : 16.0;
    std::lock_guard<std::mutex> lock(mutex_);
    // The waiting set goes out incomplete when its stream repeats or the new frame is too far
    // away. At 30 fps the tolerance is about 16.7 ms: with depth waiting at 1000 ms, colour at
    // 1010 joins it, but colour at 1033 sends depth out alone and starts a new set.
    if (!pending_.empty() && (pending_.count(key) != 0 || std::fabs(time - pendingTimeMs_) > toleranceMs))
        flushLocked();
    // The set's time is that of its first frame and does not move as others join, so the tolerance
    // cannot drift.
    if (pending_.empty())
        pendingTimeMs_ = time;
    seenStreams_.insert(key);
    pending_[key] = std::move(frame);
    // Pending keys are all among the seen ones, so equal counts mean that no known stream is
    // missing and the set need not wait for the next frame.
    if (pending_.size() == seenStreams_.size())
        flushLocked();
}

} // namespace rs
