#include "platform/ScriptedVideoCapture.h"

#include <string>

namespace platform {

class ScriptedReader : public VideoFrameReader {
public:
    explicit ScriptedReader(ScriptedVideoCapture& system) : system_(system) {}
    ~ScriptedReader() override { stop(); }
    void stop() override
    {
        if (stopped_)
            return;
        stopped_ = true;
        std::lock_guard frameLock(system_.frameMutex_);
        std::lock_guard lock(system_.mutex_);
        system_.handler_ = nullptr;
        --system_.readersRunning_;
    }

private:
    ScriptedVideoCapture& system_;
    bool stopped_ = false;
};

class ScriptedSession : public VideoCaptureSession {
public:
    ScriptedSession(ScriptedVideoCapture& system, std::string groupId) : system_(system), groupId_(std::move(groupId))
    {
        for (const auto& source : system_.sources)
            if (source.groupId == groupId_)
                members_.push_back(source);
        current_.assign(members_.size(), 0);
    }

    std::vector<std::string> sourceIds() const override
    {
        std::vector<std::string> ids;
        for (const auto& source : members_)
            ids.push_back(source.sourceId);
        return ids;
    }
    VideoStreamKind streamKindOf(const std::string& sourceId) const override
    {
        return members_[indexOf(sourceId)].streamKind;
    }
    void setFormat(const std::string& sourceId, int position) override
    {
        const size_t i = indexOf(sourceId);
        if (position < 0 || position >= static_cast<int>(members_[i].profiles.size()))
            throw VideoCaptureError("The parameter is incorrect.");
        current_[i] = position;
        std::lock_guard lock(system_.mutex_);
        system_.formatPositions_.push_back(position);
    }
    VideoProfile currentFormat(const std::string& sourceId) const override
    {
        const size_t i = indexOf(sourceId);
        if (members_[i].profiles.empty())
            return {};
        return members_[i].profiles[current_[i]];
    }
    bool enableAutoExposure() override { return true; }
    std::unique_ptr<VideoFrameReader> startReader(const std::string& sourceId, uint32_t outWidth, uint32_t outHeight,
                                                  VideoFrameHandler onFrame) override
    {
        indexOf(sourceId);
        std::lock_guard frameLock(system_.frameMutex_);
        std::lock_guard lock(system_.mutex_);
        system_.handler_ = std::move(onFrame);
        system_.readerWidth_ = outWidth;
        system_.readerHeight_ = outHeight;
        ++system_.readersRunning_;
        return std::make_unique<ScriptedReader>(system_);
    }
    std::vector<uint8_t> capturePhotoJpeg(const std::string& sourceId) override
    {
        const VideoProfile format = currentFormat(sourceId);
        if (!system_.photoError.empty())
            throw VideoCaptureError(system_.photoError);
        if (system_.photoEmpty)
            return {};
        const std::string text =
            "\xff\xd8 scripted still " + std::to_string(format.width) + "x" + std::to_string(format.height);
        std::lock_guard lock(system_.mutex_);
        system_.photos_.push_back({format.width, format.height});
        return std::vector<uint8_t>(text.begin(), text.end());
    }

private:
    size_t indexOf(const std::string& sourceId) const
    {
        for (size_t i = 0; i < members_.size(); ++i)
            if (members_[i].sourceId == sourceId)
                return i;
        throw VideoCaptureError("The given key was not present in the dictionary.");
    }

    ScriptedVideoCapture& system_;
    std::string groupId_;
    std::vector<VideoSourceInfo> members_;
    std::vector<int> current_;
};

std::vector<VideoSourceInfo> ScriptedVideoCapture::enumerateSources()
{
    if (!enumerateError.empty())
        throw VideoCaptureError(enumerateError);
    return sources;
}

std::unique_ptr<VideoCaptureSession> ScriptedVideoCapture::openSession(const VideoSourceInfo& source)
{
    if (groupsFailingToOpen.count(source.groupId))
        throw VideoCaptureError("The device is being used by another application.");
    {
        std::lock_guard lock(mutex_);
        ++sessionsOpened_;
    }
    return std::make_unique<ScriptedSession>(*this, source.groupId);
}

bool ScriptedVideoCapture::deliverFrame()
{
    std::lock_guard frameLock(frameMutex_);
    VideoFrameHandler handler;
    uint32_t width, height;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
        width = readerWidth_;
        height = readerHeight_;
    }
    if (!handler)
        return false;
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x80);
    handler(pixels.data(), static_cast<long>(pixels.size()));
    return true;
}

int ScriptedVideoCapture::sessionsOpened() const { std::lock_guard lock(mutex_); return sessionsOpened_; }
int ScriptedVideoCapture::readersRunning() const { std::lock_guard lock(mutex_); return readersRunning_; }
std::vector<int> ScriptedVideoCapture::formatPositionsSet() const { std::lock_guard lock(mutex_); return formatPositions_; }
std::vector<ScriptedVideoCapture::Photo> ScriptedVideoCapture::photos() const { std::lock_guard lock(mutex_); return photos_; }
uint32_t ScriptedVideoCapture::readerWidth() const { std::lock_guard lock(mutex_); return readerWidth_; }
uint32_t ScriptedVideoCapture::readerHeight() const { std::lock_guard lock(mutex_); return readerHeight_; }

} // namespace platform
