#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "capture/DataNotAvailable.h"
#include "core/GSException.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

namespace cameraDrivers {
class RawDriverFrame;
}


// What a recording repeats with every frame about the running capture.
struct RawRecordingContext {
    std::string calibrationFilePath;  // of the running capture; may be empty
    std::string deviceText;           // the driver's device string
    std::array<float, 9> intrinsics{};  // fx, fy, cx, cy, five distortion coefficients
    std::int32_t sensorType = 0;      // the current sensor's type code
};

// One incoming frame as the recording needs it.
struct RawRecordingFrame {
    std::int32_t firstFlag = 0;
    CVD::BasicImage<unsigned short> correctedDepth;  // used when not empty
    CVD::BasicImage<unsigned short> depth;
    // Its driver frame; pose chunks are written while it has a live pose source.
    const cameraDrivers::RawDriverFrame* driverFrame = nullptr;
};

// Appends incoming frames, unprocessed, to a ".raw_rgbd" file: per frame a
// sequence of chunks (32-bit tag, 32-bit payload length, payload), little-
// endian, no file header. The file is named after the local time of the
// recording's first frame and lives in the recording folder, which is made
// when missing. A second recording in the same second gets a suffixed name
// ("…-2.raw_rgbd") rather than replacing the first.
class RawFrameRecorder {
public:
    using Clock = std::function<std::time_t()>;

    explicit RawFrameRecorder(std::string folder, Clock clock = [] { return std::time(nullptr); });
    ~RawFrameRecorder();
    RawFrameRecorder(const RawFrameRecorder&) = delete;
    RawFrameRecorder& operator=(const RawFrameRecorder&) = delete;

    // Appends one frame, opening the file on the first. False (logged at
    // error level) when the file could not be opened or a write failed.
    // exceptions::DataNotAvailable for a frame without depth, before anything
    // of that frame is written.
    bool record(const RawRecordingFrame& frame, const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour,
                const RawRecordingContext& context);
    // Closes the file; false (logged at error level) when the close failed.
    bool close();
    // Closes the file and forgets it: the next frame starts a new recording.
    void reset();

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    bool open();

    std::string folder_;
    Clock clock_;
    std::FILE* stream_ = nullptr;
    bool opened_ = false;  // an open was tried for this recording
    std::string path_;
};

// The recording folder: the setting "RawRecordingFolder", by default
// "RawRecordings/" under the user's Orbex data folder.
std::string rawRecordingFolder();
const char* rawRecordingFolderKeyConstant();
