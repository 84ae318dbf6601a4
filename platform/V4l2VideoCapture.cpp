// V4L2 backing of the capture platform: every /dev/videoN node that captures
// video and streams is one source group with one source. Preview frames are
// converted to BGRA and scaled (nearest pixel) to the reader's output size on
// the reader's thread; stills are the next full frame, encoded with
// libturbojpeg.

#include "platform/VideoCapture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/videodev2.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

[[noreturn]] void fail(const std::string& what)
{
    throw VideoCaptureError(what + ": " + std::strerror(errno));
}

std::string fourccText(uint32_t fourcc)
{
    if (fourcc == V4L2_PIX_FMT_YUYV)
        return "YUY2"; // the common name of this layout
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((fourcc >> (8 * i)) & 0xff);
    return text;
}

uint32_t fourccOf(const std::string& text)
{
    if (text == "YUY2")
        return V4L2_PIX_FMT_YUYV;
    uint32_t v = 0;
    for (int i = 0; i < 4 && i < static_cast<int>(text.size()); ++i)
        v |= uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return v;
}

bool isDepthOrInfraredFormat(uint32_t f)
{
    return f == V4L2_PIX_FMT_Z16 || f == V4L2_PIX_FMT_Y8I || f == V4L2_PIX_FMT_Y12I || f == V4L2_PIX_FMT_GREY ||
           f == V4L2_PIX_FMT_Y16 || f == V4L2_PIX_FMT_INZI;
}

std::string readLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A Windows-like interface path ("\\?\USB#VID_xxxx&PID_xxxx#<bus>#<node>")
// for USB cameras, so that callers read the USB ids from it; the node path
// otherwise.
std::string deviceIdFor(const std::string& node, const std::string& busInfo)
{
    std::error_code ec;
    const std::string name = fs::path(node).filename();
    fs::path dir = fs::canonical("/sys/class/video4linux/" + name + "/device", ec);
    for (int up = 0; !ec && up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor") && fs::exists(dir / "idProduct")) {
            std::string vid = readLine(dir / "idVendor"), pid = readLine(dir / "idProduct");
            std::transform(vid.begin(), vid.end(), vid.begin(), ::toupper);
            std::transform(pid.begin(), pid.end(), pid.begin(), ::toupper);
            return "\\\\?\\USB#VID_" + vid + "&PID_" + pid + "#" + busInfo + "#" + node;
        }
    }
    return node;
}

class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ < 0)
            fail("Cannot open " + path);
    }
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::vector<VideoProfile> listProfiles(int fd, bool& depthOnly)
{
    std::vector<VideoProfile> profiles;
    depthOnly = true;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        if (!isDepthOrInfraredFormat(desc.pixelformat))
            depthOnly = false;
        v4l2_frmsizeenum size{};
        size.pixel_format = desc.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            uint32_t w = size.discrete.width, h = size.discrete.height;
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                w = size.stepwise.max_width;
                h = size.stepwise.max_height;
            }
            v4l2_frmivalenum interval{};
            interval.pixel_format = desc.pixelformat;
            interval.width = w;
            interval.height = h;
            bool any = false;
            for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
                if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE || interval.discrete.numerator == 0)
                    break;
                profiles.push_back({fourccText(desc.pixelformat), w, h,
                                    double(interval.discrete.denominator) / interval.discrete.numerator});
                any = true;
            }
            if (!any)
                profiles.push_back({fourccText(desc.pixelformat), w, h, 0.0});
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
        }
    }
    return profiles;
}

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One pixel of a YUYV frame as B, G, R.
void yuyvPixel(const uint8_t* frame, uint32_t stride, uint32_t x, uint32_t y, uint8_t* bgr)
{
    const uint8_t* pair = frame + size_t(y) * stride + (x & ~1u) * 2;
    const int luma = pair[(x & 1) ? 2 : 0] - 16, u = pair[1] - 128, v = pair[3] - 128;
    bgr[0] = clampByte((298 * luma + 516 * u + 128) >> 8);
    bgr[1] = clampByte((298 * luma - 100 * u - 208 * v + 128) >> 8);
    bgr[2] = clampByte((298 * luma + 409 * v + 128) >> 8);
}

class V4l2Session;

class V4l2Reader : public VideoFrameReader {
public:
    explicit V4l2Reader(V4l2Session& session) : session_(session) {}
    ~V4l2Reader() override { stop(); }
    void stop() override;

private:
    V4l2Session& session_;
    bool stopped_ = false;
};

class V4l2Session : public VideoCaptureSession {
public:
    V4l2Session(std::string node, std::vector<VideoProfile> profiles)
        : node_(std::move(node)), profiles_(std::move(profiles)), fd_(node_)
    {
    }
    ~V4l2Session() override { stopStreaming(); }

    std::vector<std::string> sourceIds() const override { return {node_}; }
    VideoStreamKind streamKindOf(const std::string& id) const override
    {
        check(id);
        return VideoStreamKind::Preview;
    }
    void setFormat(const std::string& id, int position) override
    {
        check(id);
        if (position < 0 || position >= static_cast<int>(profiles_.size()))
            throw VideoCaptureError("The requested format is not offered by the camera.");
        const bool wasStreaming = streaming_;
        stopStreaming(); // V4L2 refuses a format change while buffers are mapped
        const VideoProfile& p = profiles_[position];
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = p.width;
        format.fmt.pix.height = p.height;
        format.fmt.pix.pixelformat = fourccOf(p.subtype);
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_.get(), VIDIOC_S_FMT, &format) != 0)
            fail("Cannot set the camera format");
        if (p.frameRate > 0) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parm.parm.capture.timeperframe.numerator = 1000;
            parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(p.frameRate * 1000.0 + 0.5);
            xioctl(fd_.get(), VIDIOC_S_PARM, &parm); // a driver without frame-rate control keeps its own
        }
        if (wasStreaming)
            startStreaming();
    }
    VideoProfile currentFormat(const std::string& id) const override
    {
        check(id);
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_.get(), VIDIOC_G_FMT, &format) != 0)
            fail("Cannot read the camera format");
        return {fourccText(format.fmt.pix.pixelformat), format.fmt.pix.width, format.fmt.pix.height, 0.0};
    }
    bool enableAutoExposure() override
    {
        v4l2_control control{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY};
        if (xioctl(fd_.get(), VIDIOC_S_CTRL, &control) == 0)
            return true;
        control = {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO};
        return xioctl(fd_.get(), VIDIOC_S_CTRL, &control) == 0;
    }
    std::unique_ptr<VideoFrameReader> startReader(const std::string& id, uint32_t outWidth, uint32_t outHeight,
                                                  VideoFrameHandler onFrame) override
    {
        check(id);
        {
            std::lock_guard lock(handlerMutex_);
            handler_ = std::move(onFrame);
            outWidth_ = outWidth;
            outHeight_ = outHeight;
        }
        if (!streaming_)
            startStreaming();
        return std::make_unique<V4l2Reader>(*this);
    }
    std::vector<uint8_t> capturePhotoJpeg(const std::string& id) override
    {
        check(id);
        const bool ownStream = !streaming_;
        if (ownStream)
            startStreaming();
        std::vector<uint8_t> rgb;
        uint32_t width = 0, height = 0;
        {
            std::unique_lock lock(stillMutex_);
            stillWanted_ = true;
            const bool got = stillReady_.wait_for(lock, std::chrono::seconds(3), [this] { return !stillWanted_; });
            if (got) {
                rgb.swap(still_);
                width = stillWidth_;
                height = stillHeight_;
            }
            stillWanted_ = false;
        }
        if (ownStream)
            stopStreaming();
        if (rgb.empty())
            throw VideoCaptureError("The camera delivered no frame for the photograph.");
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        const int r = tjCompress2(encoder, rgb.data(), int(width), 0, int(height), TJPF_RGB, &jpeg, &jpegSize,
                                  TJSAMP_420, 92, 0);
        const std::string error = r != 0 ? tjGetErrorStr2(encoder) : "";
        tjDestroy(encoder);
        if (r != 0) {
            tjFree(jpeg);
            throw VideoCaptureError("JPEG encoding failed: " + error);
        }
        std::vector<uint8_t> bytes(jpeg, jpeg + jpegSize);
        tjFree(jpeg);
        return bytes;
    }

    void detachReader()
    {
        {
            std::lock_guard lock(handlerMutex_); // waits for a running handler
            handler_ = nullptr;
        }
        stopStreaming();
    }

private:
    struct Buffer {
        void* start = nullptr;
        size_t length = 0;
    };

    void check(const std::string& id) const
    {
        if (id != node_)
            throw VideoCaptureError("The given key was not present in the dictionary.");
    }

    void startStreaming()
    {
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_.get(), VIDIOC_REQBUFS, &request) != 0)
            fail("Cannot request capture buffers");
        buffers_.assign(request.count, {});
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &buffer) != 0)
                fail("Cannot query a capture buffer");
            buffers_[i].length = buffer.length;
            buffers_[i].start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(),
                                       buffer.m.offset);
            if (buffers_[i].start == MAP_FAILED) {
                buffers_[i].start = nullptr;
                fail("Cannot map a capture buffer");
            }
            if (xioctl(fd_.get(), VIDIOC_QBUF, &buffer) != 0)
                fail("Cannot queue a capture buffer");
        }
        const v4l2_format format = readFormat();
        width_ = format.fmt.pix.width;
        height_ = format.fmt.pix.height;
        stride_ = format.fmt.pix.bytesperline;
        pixelFormat_ = format.fmt.pix.pixelformat;
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) != 0)
            fail("Cannot start the camera stream");
        streaming_ = true;
        running_ = true;
        thread_ = std::thread([this] { readLoop(); });
    }

    void stopStreaming()
    {
        if (!streaming_)
            return;
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
        for (auto& b : buffers_)
            if (b.start)
                ::munmap(b.start, b.length);
        buffers_.clear();
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        xioctl(fd_.get(), VIDIOC_REQBUFS, &release);
        streaming_ = false;
    }

    v4l2_format readFormat() const
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_.get(), VIDIOC_G_FMT, &format) != 0)
            fail("Cannot read the camera format");
        if (format.fmt.pix.bytesperline == 0)
            format.fmt.pix.bytesperline = format.fmt.pix.width * 2;
        return format;
    }

    void readLoop()
    {
        while (running_) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_.get(), VIDIOC_DQBUF, &buffer) != 0)
                continue;
            const auto* frame = static_cast<const uint8_t*>(buffers_[buffer.index].start);
            // Only YUYV is converted here; other layouts (compressed ones
            // among them) are left out of the formats a caller gets to pick.
            if (pixelFormat_ == V4L2_PIX_FMT_YUYV && buffer.bytesused >= size_t(stride_) * height_) {
                deliverPreview(frame);
                keepStill(frame);
            }
            xioctl(fd_.get(), VIDIOC_QBUF, &buffer);
        }
    }

    void deliverPreview(const uint8_t* frame)
    {
        std::lock_guard lock(handlerMutex_);
        if (!handler_ || outWidth_ == 0 || outHeight_ == 0)
            return;
        preview_.resize(size_t(outWidth_) * outHeight_ * 4);
        for (uint32_t y = 0; y < outHeight_; ++y) {
            const uint32_t sy = uint32_t(uint64_t(y) * height_ / outHeight_);
            for (uint32_t x = 0; x < outWidth_; ++x) {
                uint8_t* out = &preview_[(size_t(y) * outWidth_ + x) * 4];
                yuyvPixel(frame, stride_, uint32_t(uint64_t(x) * width_ / outWidth_), sy, out);
                out[3] = 255;
            }
        }
        handler_(preview_.data(), static_cast<long>(preview_.size()));
    }

    void keepStill(const uint8_t* frame)
    {
        std::lock_guard lock(stillMutex_);
        if (!stillWanted_)
            return;
        still_.resize(size_t(width_) * height_ * 3);
        for (uint32_t y = 0; y < height_; ++y)
            for (uint32_t x = 0; x < width_; ++x) {
                uint8_t bgr[3];
                yuyvPixel(frame, stride_, x, y, bgr);
                uint8_t* out = &still_[(size_t(y) * width_ + x) * 3];
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
            }
        stillWidth_ = width_;
        stillHeight_ = height_;
        stillWanted_ = false;
        stillReady_.notify_all();
    }

    std::string node_;
    std::vector<VideoProfile> profiles_;
    FileDescriptor fd_;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    std::atomic<bool> running_{false};
    std::thread thread_;
    uint32_t width_ = 0, height_ = 0, stride_ = 0, pixelFormat_ = 0;

    std::mutex handlerMutex_;
    VideoFrameHandler handler_;
    uint32_t outWidth_ = 0, outHeight_ = 0;
    std::vector<uint8_t> preview_;

    std::mutex stillMutex_;
    std::condition_variable stillReady_;
    bool stillWanted_ = false;
    std::vector<uint8_t> still_;
    uint32_t stillWidth_ = 0, stillHeight_ = 0;
};

void V4l2Reader::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    session_.detachReader();
}

class V4l2VideoCapture : public VideoCaptureSystem {
public:
    std::vector<VideoSourceInfo> enumerateSources() override
    {
        std::vector<std::pair<int, std::string>> nodes;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename();
            if (name.rfind("video", 0) == 0 && name.size() > 5 &&
                std::all_of(name.begin() + 5, name.end(), ::isdigit))
                nodes.emplace_back(std::stoi(name.substr(5)), entry.path().string());
        }
        std::sort(nodes.begin(), nodes.end());
        std::vector<VideoSourceInfo> sources;
        for (const auto& [number, node] : nodes) {
            const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue; // busy or not ours: not a usable source
            v4l2_capability cap{};
            if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
                const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
                if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                    VideoSourceInfo info;
                    bool depthOnly = true;
                    info.profiles = listProfiles(fd, depthOnly);
                    info.sourceId = node;
                    info.groupId = node;
                    info.groupName = reinterpret_cast<const char*>(cap.card);
                    info.deviceName = info.groupName;
                    info.deviceId = deviceIdFor(node, reinterpret_cast<const char*>(cap.bus_info));
                    info.streamKind = VideoStreamKind::Preview;
                    info.sourceKind = depthOnly ? VideoSourceKind::Depth : VideoSourceKind::Color;
                    sources.push_back(std::move(info));
                }
            }
            ::close(fd);
        }
        return sources;
    }

    std::unique_ptr<VideoCaptureSession> openSession(const VideoSourceInfo& source) override
    {
        return std::make_unique<V4l2Session>(source.groupId, source.profiles);
    }
};

} // namespace

VideoCaptureSystem& systemVideoCapture()
{
    static V4l2VideoCapture system;
    return system;
}

} // namespace platform
