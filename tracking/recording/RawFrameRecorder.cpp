/*
 * Writes camera frames to a raw recording file as a run of tagged chunks per frame. The first
 * record() opens the file if open() has not been called; a frame is gathered in memory by
 * ChunkWriter, then written and flushed in one go. opened_ remembers that opening was tried, so
 * after a failed open or a close() further frames are refused until open() or reset() is called.
 */
#include "tracking/recording/RawFrameRecorder.h"

#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Tlog.h"
#include "drivers/RawDriverFrame.h"
#include "drivers/OrientationSource.h"

namespace {

// Chunk tags of the file format.
enum ChunkTag : std::uint32_t {
    // These numbers are stored in the files, so changing one would make existing recordings
    // unreadable to a reader of this format. Tags 9 to 11 are missing from a frame without an
    // orientation source.
    kFirstFlag = 1,
    kSizes = 2,
    kCalibrationPath = 3,
    kDeviceText = 4,
    kIntrinsics = 5,
    kFormatWords = 6,
    kDepthPixels = 7,
    kColourPixels = 8,
    kPoseKey = 9,
    kPose = 10,
    kPoseStatus = 11,
    kSensorType = 12,
    kEndOfFrame = 99,
};

// Collects one frame's chunks, so that a frame is written in one go.
class ChunkWriter {
public:
    // A chunk is a 4-byte tag, a 4-byte payload length and the payload, in the byte order of the
    // machine.
    void chunk(std::uint32_t tag, const void* payload, std::size_t length)
    {
        append(&tag, 4);
        const auto size = static_cast<std::uint32_t>(length);
        append(&size, 4);
        append(payload, length);
    }
    // The terminating zero is part of the payload: "cam" has length 4 and takes 12 bytes with its
    // header.
    void text(std::uint32_t tag, const std::string& value) { chunk(tag, value.c_str(), value.size() + 1); }
    template <typename T>
    void value(std::uint32_t tag, const T& v)
    {
        chunk(tag, &v, sizeof(T));
    }
    template <typename T>
    void rows(std::uint32_t tag, const CVD::SubImage<T>& image)
    {
        // Written row by row, so that any padding between rows stays out of the file: a 640 x 480
        // image of 16-bit depth has 1280-byte rows and a length of 614400.
        const std::size_t rowBytes = sizeof(T) * static_cast<std::size_t>(image.size().x);
        const auto length = static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(image.size().y));
        append(&tag, 4);
        append(&length, 4);
        for (int y = 0; y < image.size().y; ++y)
            append(&image[CVD::ImageRef(0, y)], rowBytes);
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    void append(const void* data, std::size_t length)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    }
    std::vector<unsigned char> bytes_;
};

std::string timeStamp(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

void writePoseChunks(ChunkWriter& out, const cameraDrivers::RawDriverFrame& frame)
{
    // The frame refers to the source weakly; if it is gone, the frame is written without pose
    // chunks.
    const std::shared_ptr<OrientationSource> source = frame.orientationSource().lock();
    if (!source)
        return;
    const std::int64_t key = frame.colorTimeUs;
    OrientationPose pose;  // identity, filled by the lookup
    const std::int32_t status = source->orientationAt(key, 0, pose);
    out.value(kPoseKey, key);
    // Twelve doubles, 96 bytes: nine of rotation, then three of translation. The status is written
    // whatever its value, so that a reader can judge the pose by it.
    double values[12];
    std::memcpy(values, pose.rotation.data(), 9 * sizeof(double));
    std::memcpy(values + 9, pose.translation.data(), 3 * sizeof(double));
    out.chunk(kPose, values, sizeof values);
    out.value(kPoseStatus, status);
}

} // namespace

RawFrameRecorder::RawFrameRecorder(std::string folder, Clock clock) : folder_(std::move(folder)), clock_(std::move(clock))
{
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
}

RawFrameRecorder::~RawFrameRecorder()
{
    if (stream_)
        close();
}

bool RawFrameRecorder::open()
{
    opened_ = true;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::string stamp = timeStamp(clock_());
    // Exclusive creation: a recording started within the same second as an
    // earlier one takes the next free suffix instead of replacing it.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string name = attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
        const std::string candidate = folder_ + name + ".raw_rgbd";
        stream_ = std::fopen(candidate.c_str(), "wbx");
        if (stream_) {
            path_ = candidate;
            return true;
        }
        // Only a taken name is worth another try, with -2, -3 and so on up to -999; other errors
        // end the search at once.
        if (errno != EEXIST) {
            Tlog::line().markError() << "RawFrameRecorder: cannot create " << candidate << ": "
                                     << std::strerror(errno) << std::endl;
            return false;
        }
    }
    Tlog::line().markError() << "RawFrameRecorder: no free recording name for " << stamp << std::endl;
    return false;
}

bool RawFrameRecorder::record(const RawRecordingFrame& frame, const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                              const RawRecordingContext& context)
{
    const CVD::BasicImage<unsigned short>& depth =
        frame.correctedDepth.size().x * frame.correctedDepth.size().y > 0 ? frame.correctedDepth : frame.depth;
    // Checked before the file is opened, so that a first frame without depth creates no recording.
    if (depth.size().x * depth.size().y == 0) {
        Tlog::line().markError() << "RawFrameRecorder::record(): the frame has no depth" << std::endl;
        throw exceptions::DataNotAvailable();
    }
    if (!stream_ && !opened_)
        open();
    if (!stream_) {
        Tlog::line().markError() << "RawFrameRecorder::record(): file is not open!" << std::endl;
        return false;
    }

    ChunkWriter out;
    out.value(kFirstFlag, frame.firstFlag);
    const std::int32_t sizes[4] = {depth.size().x, depth.size().y, colour.size().x, colour.size().y};
    out.chunk(kSizes, sizes, sizeof sizes);
    out.text(kCalibrationPath, context.calibrationFilePath);
    out.text(kDeviceText, context.deviceText);
    out.chunk(kIntrinsics, context.intrinsics.data(), sizeof(float) * context.intrinsics.size());
    const std::int32_t formatWords[4] = {0, 1, 0, 0};
    out.chunk(kFormatWords, formatWords, sizeof formatWords);
    out.rows(kDepthPixels, depth);
    out.rows(kColourPixels, colour);
    if (frame.driverFrame)
        writePoseChunks(out, *frame.driverFrame);
    out.value(kSensorType, context.sensorType);
    // An empty payload: eight bytes that mark the end of the frame.
    out.chunk(kEndOfFrame, nullptr, 0);

    const std::vector<unsigned char>& bytes = out.bytes();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
    // Flushed per frame, so that a full disk shows at the frame it hit.
    if (!written || std::fflush(stream_) != 0) {
        Tlog::line().markError() << "RawFrameRecorder::record(): writing to " << path_
                                 << " failed: " << std::strerror(errno) << std::endl;
        // The stream stays open with its error flag cleared, so the next record() call tries to
        // write again.
        std::clearerr(stream_);
        return false;
    }
    return true;
}

bool RawFrameRecorder::close()
{
    if (!stream_)
        return true;
    const bool closed = std::fclose(stream_) == 0;
    // fclose() gives up the stream even when it fails, so the pointer is dropped either way; path_
    // stays until reset().
    stream_ = nullptr;
    if (!closed)
        Tlog::line().markError() << "RawFrameRecorder::close(): closing " << path_ << " failed: "
                                 << std::strerror(errno) << std::endl;
    return closed;
}

void RawFrameRecorder::reset()
{
    close();
    // Lets the next record() open a new file instead of refusing the frame.
    opened_ = false;
    path_.clear();
}

const char* rawRecordingFolderKeyConstant()
{
    return "RawRecordingFolder";
}

std::string rawRecordingFolder()
{
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orbex/Data/RawRecordings/";
    // A stored setting wins over the fallback. The RawFrameRecorder constructor adds the final
    // slash if the folder it is given lacks one.
    return QSettings().value(rawRecordingFolderKeyConstant(), fallback).toString().toStdString();
}
