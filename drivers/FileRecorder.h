#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/CalibrationParameters.h"
#include "drivers/RawDriverFrame.h"
#include "sensors/RigidTransform.h"

namespace cameraDrivers {

// Appends raw frames to a ".rgbd_rec" file of tagged blocks (32-bit tag,
// 32-bit byte count, the bytes; little-endian, no header) for later analysis
// of a sensor. Inactive (sensor -2) until start() arms it.
class FileRecorder {
public:
    FileRecorder() = default;
    ~FileRecorder();
    FileRecorder(const FileRecorder&) = delete;
    FileRecorder& operator=(const FileRecorder&) = delete;

    // Arms the recorder for a sensor. The file is `filePath` when given, else
    // a name made of the local time in `outputFolder`; it opens with the
    // first record.
    void start(std::int32_t sensorUid, const std::string& sensorText, const std::string& outputFolder,
               const std::string& filePath = std::string());

    // Writes one record. False, with an error line and nothing written, when
    // not armed, when the file cannot be opened, when a calibration width is
    // not positive or the frame's formats or bytes do not match; false with
    // an error line when the record cannot be written completely (the file
    // then stays refused until reset).
    bool recordDirect(const RawDriverFrame& frame, const CalibrationParameters& colorCalibration,
                      const CalibrationParameters& depthCalibration, const RigidTransform* depthToColor,
                      std::int32_t recordFlag);

    // Closes and forgets the file; sensor -2, text "00000", no last time.
    void reset();
    // Closes the file when open; a failed close leaves the stream failed.
    void close();
    // False while fewer than minIntervalMs have passed since the last record.
    bool shouldRecord(std::int64_t timeUs);

    std::int32_t sensorUID();
    std::string filePath();
    void setMinIntervalMs(std::int32_t ms);

private:
    std::unique_ptr<std::ofstream> stream_;
    std::string filePath_;
    std::int32_t sensorUid_ = -2;
    std::string sensorText_ = "00000";
    std::int32_t minIntervalMs_ = 0;
    std::int64_t lastDepthTimeUs_ = 0;
    std::string outputFolder_;
    std::mutex mutex_;
};

} // namespace cameraDrivers
