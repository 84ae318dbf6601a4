#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "drivers/realsense/rs/RsApi.h"

// The playback camera: a recorded sequence folder (drivers/playback) shown
// to the driver as a depth camera of the D435 kind. It offers the folder's
// stream sizes as its only profiles, plays the frames with their recorded
// time steps, decodes one frame pair ahead and, at either end of the
// recording, plays on the other way (playback::PlaybackOrder). With real
// time on (the default) frames come at their recorded rate; with it off (how
// the driver plays recordings) as fast as the frame callbacks return.
// A folder with gyroscope samples adds a motion module (the D435i kind).
namespace rs {

inline constexpr const char* kPlaybackFirmware = "5.12.14.50";
// The environment variable naming a sequence folder that the system context
// lists as a connected camera; unset or empty: none.
inline constexpr const char* kPlaybackSequenceVariable = "ORBEX_PLAYBACK_SEQUENCE";
// "0" plays the listed camera without real time: it then waits for its reader
// instead of dropping frames, as a recording does, for machines too slow to
// follow the sequence's rate; anything else keeps the recorded rate.
inline constexpr const char* kPlaybackRealTimeVariable = "ORBEX_PLAYBACK_REAL_TIME";

class PlaybackPlayer;

class PlaybackDevice : public Device, public std::enable_shared_from_this<PlaybackDevice> {
public:
    // Reads the folder's index files; a folder that cannot be read throws
    // Error with the reader's message. `asRecording` marks a device opened
    // from a recording path (a playback device); otherwise it poses as a live
    // camera.
    static std::shared_ptr<PlaybackDevice> open(const std::string& folder, bool asRecording);
    ~PlaybackDevice() override;

    std::optional<std::string> info(CameraInfo field) const override;
    std::vector<std::shared_ptr<Sensor>> sensors() override;
    void loadJson(const std::string& json) override;

    bool isPlayback() const override { return asRecording_; }
    void setRealTime(bool realTime) override { realTime_ = realTime; }
    bool isRealTime() const override { return realTime_; }
    void stopPlayback() override;
    void seekToStart() override;
    std::string playbackPath() const override;

    const playback::RgbdSequenceFolder& sequence() const { return sequence_; }

private:
    friend class PlaybackSensor;
    friend class PlaybackPlayer;
    PlaybackDevice(playback::RgbdSequenceFolder sequence, bool asRecording);
    void buildSensors();
    // A sensor started or stopped streaming.
    void sensorStarted();
    void sensorStopped();
    void deliver(const Frame& frame);

    playback::RgbdSequenceFolder sequence_;
    bool asRecording_;
    std::atomic<bool> realTime_{true};
    std::string serial_;
    std::string name_;
    std::vector<std::shared_ptr<Sensor>> sensors_;
    StreamProfile depthProfile_, colourProfile_, gyroProfile_, accelProfile_;
    std::mutex playerMutex_;
    int startedSensors_ = 0;
    std::unique_ptr<PlaybackPlayer> player_;
    // Where the next start resumes: the step of the playback's order, so
    // that a new scan goes on where the last one left off, in its direction.
    std::uint64_t resumeStep_ = 0;
};

// The context of this build: lists the playback camera when
// ORBEX_PLAYBACK_SEQUENCE names a folder; addDevice plays a folder.
class SystemContext : public Context {
public:
    std::vector<std::shared_ptr<Device>> queryDevices() override;
    std::shared_ptr<Device> addDevice(const std::string& path) override;
    // The folder named in ORBEX_PLAYBACK_SEQUENCE and the reader's message
    // (file and line) when the last query could not read it.
    std::string missingDeviceProblem() const override;

private:
    mutable std::mutex mutex_;
    std::string listedFolder_;
    std::shared_ptr<Device> listed_;
    std::string problem_;
};

} // namespace rs
