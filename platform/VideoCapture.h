#pragma once

// Stand-in for the media-capture interfaces that the tablet camera library
// drives: frame-source descriptions grouped by device, opened capture
// sessions, format selection by profile position, frame readers that hand
// 32-bit BGRA frames of a requested output size to a handler, automatic
// exposure and JPEG stills. Linux backs it with V4L2 (systemVideoCapture);
// tests script it (ScriptedVideoCapture).

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A failure of the capture platform; its what() is the text the library
// stores as its last error.
class VideoCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a frame source streams for. The numbers are the library's stream kind
// codes.
enum class VideoStreamKind { Other = 0, Preview = 1, Record = 2, Audio = 3, Photo = 4 };
// What a frame source sees.
enum class VideoSourceKind { Color, Image, Depth, Infrared, Custom };

// One capture format of a source ("profile description").
struct VideoProfile {
    std::string subtype; // pixel format text, e.g. "YUY2", "MJPG", "NV12"
    uint32_t width = 0;
    uint32_t height = 0;
    double frameRate = 0.0;
};

// One frame source of a source group (a device offers one group).
struct VideoSourceInfo {
    std::string sourceId;  // key of the source inside an opened session
    std::string groupId;   // identifies the group to open a session on
    std::string groupName; // display name of the group
    std::string deviceId;  // the same for every source of one device
    std::string deviceName;
    int panel = 0; // 1 front ... 6 right, 0 unknown
    VideoStreamKind streamKind = VideoStreamKind::Preview;
    VideoSourceKind sourceKind = VideoSourceKind::Color;
    std::vector<VideoProfile> profiles; // in the order setFormat's positions count
};

// Called on the reader's own thread with one BGRA frame of the reader's output
// size; the bytes are valid only during the call.
using VideoFrameHandler = std::function<void(uint8_t* bytes, long length)>;

class VideoFrameReader {
public:
    virtual ~VideoFrameReader() = default;
    // Stops delivery; when it returns the handler is not running and will not
    // run again.
    virtual void stop() = 0;
};

// A capture session opened on one source group.
class VideoCaptureSession {
public:
    virtual ~VideoCaptureSession() = default;
    // The group's source ids in the platform's order.
    virtual std::vector<std::string> sourceIds() const = 0;
    virtual VideoStreamKind streamKindOf(const std::string& sourceId) const = 0;
    // Selects the profile at that position (counting every profile); throws on
    // an unknown source or position.
    virtual void setFormat(const std::string& sourceId, int profilePosition) = 0;
    virtual VideoProfile currentFormat(const std::string& sourceId) const = 0;
    // Switches exposure to automatic where the device can; false when it cannot.
    virtual bool enableAutoExposure() = 0;
    // Starts a reader that scales the source's frames to outWidth x outHeight
    // BGRA and hands each one to onFrame.
    virtual std::unique_ptr<VideoFrameReader> startReader(const std::string& sourceId, uint32_t outWidth,
                                                          uint32_t outHeight, VideoFrameHandler onFrame) = 0;
    // One JPEG still of the source at its current format, in memory: the
    // caller stores it only once it exists, so a failed capture never touches
    // a file. Throws when the camera delivers no still.
    virtual std::vector<uint8_t> capturePhotoJpeg(const std::string& sourceId) = 0;
};

class VideoCaptureSystem {
public:
    virtual ~VideoCaptureSystem() = default;
    // Every source description of every group, groups in platform order.
    virtual std::vector<VideoSourceInfo> enumerateSources() = 0;
    // Opens a session on the group of that description; throws when it cannot.
    virtual std::unique_ptr<VideoCaptureSession> openSession(const VideoSourceInfo& source) = 0;
};

// The machine's V4L2 video-capture devices.
VideoCaptureSystem& systemVideoCapture();

} // namespace platform
