#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "drivers/realsense/rs/RsApi.h"

namespace rs {

// Records what a device streams into a sequence folder that the playback
// camera plays back. Frames are spooled to one file in the folder while
// recording (memory stays bounded) and written as the folder's images and
// index files when the recorder is finished or destroyed.
class Recorder {
public:
    // Creates the folder; throws Error when it cannot be created or the spool
    // file cannot be opened.
    Recorder(std::shared_ptr<Device> device, std::string folder);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& filename() const { return folder_; }
    // Stops taking frames and writes the folder; throws Error when the writing
    // fails. A recorder without both a colour and a depth frame writes none.
    void finish();

private:
    struct Spooled {
        double timestampMs = 0;
        std::uint64_t offset = 0;
    };
    void take(const Frame& frame);
    std::vector<std::uint8_t> readSpooled(const Spooled& entry, std::size_t bytes);

    std::shared_ptr<Device> device_;
    std::string folder_;
    std::string spoolPath_;
    std::mutex mutex_;
    std::fstream spool_;
    std::uint64_t spoolEnd_ = 0;
    bool finished_ = false;
    bool spoolFailed_ = false;
    StreamProfile colourProfile_, depthProfile_;
    std::vector<Spooled> colour_, depth_;
    std::vector<playback::ImuSample> gyro_, accel_;
    double depthUnits_ = 0.001;
};

} // namespace rs
