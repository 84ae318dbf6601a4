/*
 * Taps a device's frames and turns them into a sequence folder in two stages. While streaming,
 * take() runs inside the device's frame tap, appends pixel bytes to one spool file and keeps time
 * stamps, offsets and motion samples in memory. finish() then shuts the tap off, builds the
 * sequence description and has the writer pull the images back from the spool by index. mutex_
 * guards the lists only while the tap is installed; once it is removed, finish() reads them
 * without a lock.
 */
#include "drivers/realsense/rs/Recorder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace rs {

namespace fs = std::filesystem;

namespace {

// The first sensor that has the option decides; without one, a raw depth step counts as 0.001, a
// millimetre.
double depthUnitsOf(Device& device)
{
    for (const auto& sensor : device.sensors())
        if (sensor->supportsOption(Option::DepthUnits))
            return sensor->getOption(Option::DepthUnits);
    return 0.001;
}

playback::StreamGeometry geometryOf(const StreamProfile& profile)
{
    const Intrinsics in = profile.videoIntrinsics();
    playback::StreamGeometry out;
    out.size = CVD::ImageRef(in.width, in.height);
    // coeffs holds k1, k2, p1, p2, k3, so coeffs[4] moves forward to put the three radial terms
    // before the two tangential ones.
    out.intrinsics = CameraIntrinsics(in.fx, in.fy, in.ppx, in.ppy, in.coeffs[0], in.coeffs[1], in.coeffs[4],
                                      in.coeffs[2], in.coeffs[3]);
    return out;
}

TooN::SE3<double> poseOf(const Extrinsics& e)
{
    TooN::Matrix<3, 3, double> r;
    // The source is column-major: row 0, column 1 comes from rotation[3]. Swapping the indices
    // would give the inverse rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = e.rotation[i + 3 * j];
    return TooN::SE3<double>(TooN::SO3<double>(r), TooN::makeVector(e.translation[0], e.translation[1],
                                                                      e.translation[2]));
}

std::string frameName(const char* stream, std::size_t index)
{
    char name[32];
    // Index 7 of "rgb" gives "rgb/000007.png". The buffer also holds "depth" with a 20-digit
    // index.
    std::snprintf(name, sizeof name, "%s/%06zu.png", stream, index);
    return name;
}

} // namespace

Recorder::Recorder(std::shared_ptr<Device> device, std::string folder)
    : device_(std::move(device)), folder_(std::move(folder))
{
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        throw Error("cannot create the recording folder: " + error.message(), "rs2_create_record_device_ex",
                    folder_, ExceptionType::Io);
    spoolPath_ = (fs::path(folder_) / ".recording.spool").string();
    // Opened for both directions because finish() reads back through the same stream; trunc
    // empties a spool left in the folder.
    spool_.open(spoolPath_, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!spool_)
        throw Error("cannot open the recording spool file", "rs2_create_record_device_ex", spoolPath_,
                    ExceptionType::Io);
    depthUnits_ = depthUnitsOf(*device_);
    // Installed last, since take() can run on a sensor thread from here on and needs the open
    // spool. The lambda holds a bare this, so the tap must be gone before the recorder is.
    device_->setFrameTap([this](Frame frame) { take(frame); });
}

Recorder::~Recorder()
{
    try {
        finish();
    } catch (const std::exception&) {
        // Destruction cannot report; callers who want the outcome call finish().
    }
}

void Recorder::take(const Frame& frame)
{
    const FrameData& data = frame.data();
    const Stream stream = data.profile.stream();
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_)
        return;
    if (data.isMotion) {
        auto& samples = stream == Stream::Gyro ? gyro_ : accel_;
        const double t = data.timestampMs / 1000.0;
        // Anything that is not Gyro was provisionally matched with accel_ above; this keeps other
        // motion streams out of it.
        if (stream != Stream::Gyro && stream != Stream::Accel)
            return;
        if (!samples.empty() && !(t > samples.back().timestamp))
            return;
        playback::ImuSample sample;
        sample.timestamp = t;
        sample.value = TooN::makeVector(data.motion[0], data.motion[1], data.motion[2]);
        samples.push_back(sample);
        return;
    }
    // finish() assumes 3 bytes per colour pixel and 2 per depth pixel, so other formats cannot be
    // accepted here.
    const bool colour = stream == Stream::Color && data.profile.format() == Format::Rgb8;
    const bool depth = stream == Stream::Depth && data.profile.format() == Format::Z16;
    if (!colour && !depth)
        return;
    auto& list = colour ? colour_ : depth_;
    StreamProfile& profile = colour ? colourProfile_ : depthProfile_;
    if (!list.empty() && !(data.timestampMs > list.back().timestampMs))
        return; // the folder format needs increasing time stamps
    // The folder describes one geometry per stream, taken from the first accepted frame; a frame
    // of another size would not fit it.
    if (profile && (data.width != profile.width() || data.height != profile.height()))
        return;
    if (!profile)
        profile = data.profile;
    spool_.seekp(std::streamoff(spoolEnd_));
    spool_.write(reinterpret_cast<const char*>(data.bytes.data()), std::streamsize(data.bytes.size()));
    // The failure is remembered rather than thrown into the sensor's thread; finish() reports it.
    if (!spool_) {
        spoolFailed_ = true;
        return;
    }
    // Only the offset is stored, so the bytes must be tightly packed for finish() to work out the
    // length. A 640x480 colour frame at offset 0 takes 921600 bytes, and the next frame of either
    // stream starts there.
    list.push_back({data.timestampMs, spoolEnd_});
    spoolEnd_ += data.bytes.size();
}

std::vector<std::uint8_t> Recorder::readSpooled(const Spooled& entry, std::size_t bytes)
{
    std::vector<std::uint8_t> out(bytes);
    // The seek is also what allows a file stream to change from writing to reading.
    spool_.seekg(std::streamoff(entry.offset));
    spool_.read(reinterpret_cast<char*>(out.data()), std::streamsize(bytes));
    if (!spool_)
        throw std::runtime_error("cannot read back the recording spool");
    return out;
}

void Recorder::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_)
            return;
        // Set before the work starts, so a later call, including the destructor's, returns at once
        // even if this one throws.
        finished_ = true;
    }
    // Must run without mutex_: the tap holds the device's tap lock while take() waits for mutex_,
    // so taking them in the opposite order could deadlock. When this returns, no take() is still
    // running.
    device_->setFrameTap(nullptr);
    // Tries to delete the spool on every way out of finish(), whether by return or by exception.
    struct SpoolRemover {
        std::string path;
        ~SpoolRemover()
        {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remover{spoolPath_};
    if (spoolFailed_)
        throw Error("the recording could not be spooled to disk", "rs2_record_device_filename", spoolPath_,
                    ExceptionType::Io);
    // Past this point both profiles are set, which the geometry and frame rate below rely on.
    if (colour_.empty() || depth_.empty())
        return;

    playback::RgbdSequenceFolder sequence;
    sequence.folder = folder_;
    sequence.colour = geometryOf(colourProfile_);
    sequence.depth = geometryOf(depthProfile_);
    // Inverts metres per step into steps per metre: 0.001 becomes 1000.
    sequence.depthUnitsPerMetre = depthUnits_ > 0 ? 1.0 / depthUnits_ : 1000.0;
    sequence.frameRate = colourProfile_.fps() > 0 ? colourProfile_.fps() : 30.0;
    try {
        sequence.depthToColour = poseOf(depthProfile_.extrinsicsTo(colourProfile_));
    } catch (const Error&) {
        // Unknown: the identity.
    }
    // Position i links the file name, the time stamp in seconds and the index the image callbacks
    // receive.
    for (std::size_t i = 0; i < colour_.size(); ++i)
        sequence.colourFrames.push_back({colour_[i].timestampMs / 1000.0, frameName("rgb", i), 0});
    for (std::size_t i = 0; i < depth_.size(); ++i)
        sequence.depthFrames.push_back({depth_[i].timestampMs / 1000.0, frameName("depth", i), 0});
    sequence.gyro = gyro_;
    sequence.accel = accel_;

    const CVD::ImageRef colourSize = sequence.colour.size;
    const CVD::ImageRef depthSize = sequence.depth.size;
    try {
        // The callbacks load one frame per call, so the recording is not held in memory as a
        // whole.
        playback::writeRgbdSequence(
            folder_, sequence,
            [&](std::size_t i) {
                CVD::Image<CVD::Rgb<unsigned char>> image(colourSize);
                const auto bytes = readSpooled(colour_[i], std::size_t(colourSize.x) * colourSize.y * 3);
                std::memcpy(image.data(), bytes.data(), bytes.size());
                return image;
            },
            [&](std::size_t i) {
                CVD::Image<unsigned short> image(depthSize);
                const auto bytes = readSpooled(depth_[i], std::size_t(depthSize.x) * depthSize.y * 2);
                std::memcpy(image.data(), bytes.data(), bytes.size());
                return image;
            });
    } catch (const std::exception& error) {
        throw Error(std::string("cannot write the recording: ") + error.what(), "rs2_record_device_filename",
                    folder_, ExceptionType::Io);
    }
}

} // namespace rs
