/*
 * Validates raw depth and colour frames, packs each into one record of tagged blocks and appends
 * it to a file. start() only stores the sensor and the paths; the first accepted recordDirect()
 * opens the file, and later calls reuse the stream. A record is assembled in memory and written in
 * one go, so a frame that is rejected leaves no bytes behind. shouldRecord() is a separate gate
 * for the caller, based on the depth time of the last successful record. All public operations on
 * the recorder's state hold mutex_.
 */
#include "drivers/FileRecorder.h"

#include <array>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/TimeUtil.h"
#include "core/Tlog.h"

namespace cameraDrivers {

namespace {

// Little-endian block writer over a byte buffer; the record goes to the file
// in one write once it is complete.
class RecordBuilder {
public:
    // Appends tag, byte count and payload, so a block takes 8 bytes more than its data: the 4-byte
    // flag of block 1 becomes 12 bytes, and an empty block is just the 8-byte head.
    void block(std::int32_t tag, const void* data, std::size_t size)
    {
        put(&tag, 4);
        const auto count = static_cast<std::uint32_t>(size);
        put(&count, 4);
        put(data, size);
    }
    template <typename T, std::size_t N>
    void block(std::int32_t tag, const std::array<T, N>& values)
    {
        block(tag, values.data(), sizeof(T) * N);
    }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    void put(const void* data, std::size_t size)
    {
        // The program runs on little-endian machines only; the record format
        // is little-endian.
        const char* p = static_cast<const char*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    std::vector<char> bytes_;
};

// Rescales a calibration to the width of the image actually stored. The half-pixel shift keeps
// pixel centres aligned: from width 1280 to 640 the factor is 0.5, and a cx of 639.5 becomes 640 *
// 0.5 - 0.5 = 319.5. The width ratio serves both axes, and the distortion coefficients pass
// through unscaled. The calibration width must not be zero, which recordDirect() checks first.
std::array<float, 9> scaledIntrinsics(const CalibrationParameters& c, int imageWidth)
{
    const float s = static_cast<float>(imageWidth) / static_cast<float>(c.width);
    return {c.fx * s, c.fy * s, (c.cx + 0.5f) * s - 0.5f, (c.cy + 0.5f) * s - 0.5f, c.k1, c.k2, c.k3, c.p1, c.p2};
}

std::string timeStampedName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64] = {};
    std::strftime(name, sizeof(name), "%Y%m%d%H%M%S.rgbd_rec", &local);
    return name;
}

} // namespace

FileRecorder::~FileRecorder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_ && stream_->is_open())
        stream_->close();
    stream_.reset();
}

void FileRecorder::start(std::int32_t sensorUid, const std::string& sensorText, const std::string& outputFolder,
                         const std::string& filePath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Dropping the stream closes any earlier file, and the null pointer makes the next
    // recordDirect() open a new one.
    stream_.reset();
    sensorUid_ = sensorUid;
    sensorText_ = sensorText;
    outputFolder_ = outputFolder;
    filePath_ = filePath;
    // Zero means no record yet, so shouldRecord() lets the first frame through whatever the
    // interval is.
    lastDepthTimeUs_ = 0;
}

void FileRecorder::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stream_.reset();
    filePath_.clear();
    sensorUid_ = -2;
    sensorText_ = "00000";
    lastDepthTimeUs_ = 0;
}

// Keeps the closed stream object on purpose of state: recordDirect() then finds a stream that is
// not open and refuses, instead of opening the path again and truncating the finished file.
// Recording resumes only after start().
void FileRecorder::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_ && stream_->is_open())
        stream_->close();
}

bool FileRecorder::shouldRecord(std::int64_t timeUs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An interval of 0 or less turns the limit off. The gap is cut to whole milliseconds and must
    // exceed the interval: with 100, a gap of 100999 us counts as 100 and is refused, while 101000
    // us passes.
    return !(minIntervalMs_ > 0 && lastDepthTimeUs_ != 0 && (timeUs - lastDepthTimeUs_) / 1000 <= minIntervalMs_);
}

std::int32_t FileRecorder::sensorUID()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sensorUid_;
}

std::string FileRecorder::filePath()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return filePath_;
}

void FileRecorder::setMinIntervalMs(std::int32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    minIntervalMs_ = ms;
}

bool FileRecorder::recordDirect(const RawDriverFrame& frame, const CalibrationParameters& colorCalibration,
                                const CalibrationParameters& depthCalibration, const RigidTransform* depthToColor,
                                std::int32_t recordFlag)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (sensorUid_ == -2) {
        Tlog::verboseLine().markError() << "FileRecorder::recordDirect(): no sensor set!" << std::endl;
        return false;
    }

    // Everything the record needs is checked before a byte is written.
    if (colorCalibration.width <= 0 || depthCalibration.width <= 0) {
        Tlog::line().markError() << "FileRecorder::recordDirect(): calibration width is not positive!" << std::endl;
        return false;
    }
    std::size_t depthBytes = 0, colorBytes = 0;
    int colorImageWidth = 0;
    try {
        // The product is formed in 64 bits so that large dimensions do not overflow an int. The
        // signs are tested further down.
        depthBytes = std::size_t(std::int64_t(frame.depthSize.x) * frame.depthSize.y *
                                 depthFormatBytesPerPixel(frame.depthFormat));
        colorBytes = std::size_t(std::int64_t(frame.colorSize.x) * frame.colorSize.y *
                                 colorFormatBytesPerPixel(frame.colorFormat));
        colorImageWidth = colorFormatImageSize(frame.colorFormat, frame.colorSize).x;
    } catch (const std::exception&) {
        Tlog::line().markError() << "FileRecorder::recordDirect(): unknown data format!" << std::endl;
        return false;
    }
    // The signs need their own test because two negative dimensions give a positive product: -2 by
    // -3 would look like 6 pixels. Buffers may be larger than needed; only the computed byte
    // counts are recorded.
    if (frame.depthSize.x < 0 || frame.depthSize.y < 0 || frame.colorSize.x < 0 || frame.colorSize.y < 0 ||
        depthBytes > frame.depthData.size() || colorBytes > frame.colorData.size()) {
        Tlog::line().markError() << "FileRecorder::recordDirect(): frame bytes do not match their sizes!"
                                 << std::endl;
        return false;
    }

    if (!stream_) {
        std::string path = filePath_;
        if (path.empty()) {
            if (outputFolder_.empty()) {
                Tlog::line().markError() << "FileRecorder::recordDirect(): no output folder set!" << std::endl;
                return false;
            }
            path = outputFolder_ + "/" + timeStampedName();
        }
        stream_ = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
        Tlog::line() << "mRawDataRecord.reset( " << path << ")" << std::endl;
        // Stored so that filePath() reports a generated name as well. If opening failed, stream_
        // stays set and later calls are refused without another attempt.
        filePath_ = path;
    }
    if (!stream_->is_open()) {
        Tlog::verboseLine().markError() << "FileRecorder::recordDirect(): file is not open!" << std::endl;
        return false;
    }
    // A failed write may have left part of a record, and anything appended after it would no
    // longer start where a reader expects a tag.
    if (!stream_->good()) {
        Tlog::line().markError() << "FileRecorder::recordDirect(): an earlier write failed, " << filePath_
                                 << std::endl;
        return false;
    }

    RecordBuilder record;
    record.block(1, &recordFlag, 4);
    record.block(2, std::array<std::int32_t, 4>{frame.depthSize.x, frame.depthSize.y, frame.colorSize.x,
                                                 frame.colorSize.y});
    // The extra byte stores the terminating zero, so "00000" takes 6 bytes.
    record.block(4, sensorText_.c_str(), sensorText_.size() + 1);
    record.block(5, scaledIntrinsics(colorCalibration, colorImageWidth));
    record.block(6, std::array<std::int32_t, 4>{0, frame.depthFormat, frame.colorFormat, frame.colorFormat});
    record.block(7, frame.depthData.data(), depthBytes);
    record.block(8, frame.colorData.data(), colorBytes);
    record.block(9, &frame.colorTimeUs, 8);
    // Blocks 10 and 11 exist only while the frame still has an orientation source, so a reader has
    // to go by tags and not by position. The result code is stored beside the pose so that the two
    // can be judged together.
    if (!frame.orientationSource().expired()) {
        OrientationPose pose; // identity and zero, whatever the source answers
        const std::int32_t code = frame.poseAtColorTime(pose);
        std::array<double, 12> values{};
        std::copy(pose.rotation.begin(), pose.rotation.end(), values.begin());
        std::copy(pose.translation.begin(), pose.translation.end(), values.begin() + 9);
        record.block(10, values);
        record.block(11, &code, 4);
    }
    record.block(12, &sensorUid_, 4);
    record.block(13, scaledIntrinsics(depthCalibration, frame.depthSize.x));
    // Optional as well: nine rotation values, then three translation values, narrowed to float and
    // 48 bytes in total, unlike the doubles of block 10.
    if (depthToColor) {
        std::array<float, 12> values{};
        for (int i = 0; i < 9; ++i)
            values[i] = static_cast<float>(depthToColor->rotation[i]);
        for (int i = 0; i < 3; ++i)
            values[9 + i] = static_cast<float>(depthToColor->translation[i]);
        record.block(14, values);
    }
    record.block(15, &frame.depthTimeUs, 8);
    // The empty block 99 closes the record; the next one follows directly.
    record.block(99, nullptr, 0);

    stream_->write(record.bytes().data(), static_cast<std::streamsize>(record.bytes().size()));
    // Flushing pushes the buffered bytes out now, so a write error shows up in the check below and
    // is reported for this frame.
    stream_->flush();
    if (!stream_->good()) {
        Tlog::line().markError() << "FileRecorder::recordDirect(): could not write " << filePath_ << ": "
                                 << fileErrorText(*stream_) << std::endl;
        return false;
    }
    // Set only after a successful write, so a failed frame does not start a new waiting interval.
    lastDepthTimeUs_ = frame.depthTimeUs;
    return true;
}

} // namespace cameraDrivers
