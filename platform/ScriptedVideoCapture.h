#pragma once

// A capture platform whose sources, failures and frames a test scripts. It
// records what the library asked of it (sessions opened, formats set, stills
// taken) so tests can check the library's choices without a camera.

#include "platform/VideoCapture.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

class ScriptedVideoCapture : public VideoCaptureSystem {
public:
    struct Photo {
        uint32_t width;
        uint32_t height;
    };

    // --- script (set before use) ---
    std::vector<VideoSourceInfo> sources;
    std::string enumerateError; // non-empty: enumerateSources throws it
    std::set<std::string> groupsFailingToOpen;
    std::string photoError; // non-empty: capturePhotoJpeg throws it
    bool photoEmpty = false; // capturePhotoJpeg hands back no bytes at all

    std::vector<VideoSourceInfo> enumerateSources() override;
    std::unique_ptr<VideoCaptureSession> openSession(const VideoSourceInfo& source) override;

    // --- driving frames ---
    // Hands one frame to the running reader's handler on the calling thread;
    // false when no reader runs.
    bool deliverFrame();

    // --- observations ---
    int sessionsOpened() const;
    int readersRunning() const;
    std::vector<int> formatPositionsSet() const;
    std::vector<Photo> photos() const;
    // Output size of the most recent reader.
    uint32_t readerWidth() const;
    uint32_t readerHeight() const;

private:
    friend class ScriptedSession;
    friend class ScriptedReader;
    mutable std::mutex mutex_;
    std::recursive_mutex frameMutex_; // held while a handler runs
    int sessionsOpened_ = 0;
    int readersRunning_ = 0;
    std::vector<int> formatPositions_;
    std::vector<Photo> photos_;
    VideoFrameHandler handler_;
    uint32_t readerWidth_ = 0;
    uint32_t readerHeight_ = 0;
};

} // namespace platform
