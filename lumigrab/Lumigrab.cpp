/*
 * Lists cameras and their picture sizes, runs a scaled preview and stores photographs as files.
 * Exports that touch the camera post a task to a single worker thread, and the result comes back
 * on that thread through the function passed in or the installed photo callback. Tasks and exports
 * meet in one LibraryState, with separate locks for the state, the callbacks and the error text.
 * Devices and resolutions are named by their position in lists built from the enumerated sources,
 * so Initialize or StartPreview has to enumerate first. ChangeResolution and TakePhoto also need a
 * session opened by StartPreview.
 */
#include "lumigrab/Lumigrab.h"
#include "lumigrab/LumigrabTesting.h"
#include "platform/CrashSafeFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using Lumigrab::LumiqResolution;
using platform::VideoCaptureError;
using platform::VideoSourceInfo;
using platform::VideoStreamKind;

namespace {

// Decodes UTF-8 into one wchar_t per code point, which relies on the 32-bit wchar_t of POSIX
// systems. Used for device ids, file paths and exception texts, all of which arrive as bytes.
std::wstring widen(const std::string& utf8)
{
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start
        // a character. 0xE2 shifted right by 4 is 14, so two more bytes follow.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A stray byte, or a sequence cut off by the end of the text, becomes one replacement
        // character and decoding resumes at the very next byte, so bad input cannot read past the
        // end or stall the loop.
        if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out += L'\xfffd';
            ++i;
            continue;
        }
        // The mask keeps only the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two
        // or three extra bytes. The bytes E2 82 AC give 0x02, then 0x82, then 0x20AC.
        uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        out += static_cast<wchar_t>(cp);
        i += extra + 1;
    }
    return out;
}

// The inverse of widen: each wchar_t is taken as a whole code point and written as one to four
// UTF-8 bytes, so 0x20AC becomes E2 82 AC. Surrogate pairs are not joined.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        const uint32_t cp = static_cast<uint32_t>(wc);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

// One worker runs every task in order. The library relies on its callers to
// start one operation at a time, so a single queue loses nothing and keeps
// the tasks from racing over the shared state.
class TaskQueue {
public:
    // Tasks already queued still run before the join returns, because run() leaves only when the
    // queue is empty.
    ~TaskQueue()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    void post(std::function<void()> task)
    {
        std::lock_guard lock(mutex_);
        // The thread starts with the first task, so loading the library alone creates none. The
        // check is made under the mutex, which keeps two simultaneous posts from starting two
        // workers.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        tasks_.push_back(std::move(task));
        wake_.notify_one();
    }
    // Before the first post the stored id is the default one, which equals no running thread, so
    // the answer is then false.
    bool onWorker() const { return std::this_thread::get_id() == workerId_.load(); }

private:
    void run()
    {
        // Set before the first task runs, so a task or a callback it makes can rely on onWorker().
        workerId_ = std::this_thread::get_id();
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // Waking with an empty queue can only mean stopping_, since the wait condition
                // holds for nothing else.
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs with the mutex released, so a task or its callback may post further tasks
            // without deadlock.
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::atomic<std::thread::id> workerId_{};
    std::thread thread_;
};

struct FormatEntry {
    std::string subtype;
    uint32_t width;
    uint32_t height;
    double frameRate;
    // Index into the profiles of the source as enumerated, before filtering and sorting; this is
    // the number handed to setFormat.
    int position;
};

struct LibraryState {
    platform::VideoCaptureSystem* system = nullptr; // null: V4L2

    std::mutex errorMutex;
    std::wstring lastErrorMsg;

    // Everything below the tasks and exports share; one operation runs at a
    // time, the lock only keeps a synchronous export from reading a list
    // while a task replaces it.
    std::recursive_mutex stateMutex;
    bool sortAscending = true;
    // Empty optional means not enumerated, or dropped by stopCamera; an engaged but empty vector
    // means that enumeration found nothing usable.
    std::optional<std::vector<VideoSourceInfo>> sourceInfos;
    // Maps a device id to the stream kind chosen for it. The kind is kept rather than a position,
    // because positions can shift with the next enumeration.
    std::map<std::wstring, int> streamKindCache;
    // Filled by startPreviewTask only. GetResolutionList builds its own list and does not store it
    // here.
    std::vector<LumiqResolution> resolutionList;
    std::unique_ptr<platform::VideoCaptureSession> mediaCapture;
    std::unique_ptr<platform::VideoFrameReader> frameReader;
    int deviceIndex = 0;
    // Position in resolutionList of the size the caller asked for, used for photographs;
    // previewResolution is the possibly smaller size the preview runs at.
    int requestedResolution = 0;
    int previewResolution = 0;
    // Atomic because onFrameArrived and the width and height getters read these without
    // stateMutex.
    std::atomic<int> previewWidth{0};
    std::atomic<int> previewHeight{0};
    // True from stopCamera until a new preview has settled; onFrameArrived discards frames
    // meanwhile.
    std::atomic<bool> dropFrames{false};
    int settleMs = 1000;

    // Held while the frame thread or a task runs a callback, so that
    // replacing or removing a callback never races with its call, and once
    // RemoveAllCallback returns the old callbacks are not running.
    std::recursive_mutex callbackMutex;
    std::function<void(unsigned char*, long, long, long)> frameCallback;
    std::function<void(bool, std::wstring)> photoCallback;

    TaskQueue tasks; // last member: joined first at unload
};

LibraryState& state()
{
    static LibraryState instance;
    return instance;
}

platform::VideoCaptureSystem& captureSystem()
{
    return state().system ? *state().system : platform::systemVideoCapture();
}

void setError(const std::wstring& text)
{
    std::lock_guard lock(state().errorMutex);
    state().lastErrorMsg = text;
}
void setError(const std::string& utf8) { setError(widen(utf8)); }

// ---------------------------------------------------------------- discovery

bool isUsable(const VideoSourceInfo& info)
{
    using platform::VideoSourceKind;
    const bool stream = info.streamKind == VideoStreamKind::Preview || info.streamKind == VideoStreamKind::Record ||
                        info.streamKind == VideoStreamKind::Photo;
    return stream && (info.sourceKind == VideoSourceKind::Color || info.sourceKind == VideoSourceKind::Image);
}

// Order matters here: positions in this vector are what findSourceInfo and resolveSourceForDevice
// return.
std::vector<VideoSourceInfo> enumerateFrameSources()
{
    std::vector<VideoSourceInfo> usable;
    for (auto& info : captureSystem().enumerateSources())
        if (isUsable(info))
            usable.push_back(std::move(info));
    return usable;
}

long readHexPiece(const std::wstring& text, size_t from)
{
    // Callers pass the position just behind a marker they found, so it is at most the length of
    // the text and substr does not throw. Fewer than four characters left are parsed as they are.
    const std::wstring piece = text.substr(from, 4);
    return std::wcstol(piece.c_str(), nullptr, 16); // 0 when no digit starts it
}

bool deviceList(std::vector<LumiqDeviceEntry>* devices)
{
    std::lock_guard lock(state().stateMutex);
    // Cleared before any check, so a failed call leaves an empty list. resolveSourceForDevice
    // depends on that: it ignores the return value and lets every index fail its range check.
    devices->clear();
    if (!state().sourceInfos) {
        setError(L"Not initialized.");
        return false;
    }
    for (const auto& info : *state().sourceInfos) {
        LumiqDeviceEntry entry;
        entry.name = widen(info.deviceName);
        entry.groupName = widen(info.groupName);
        entry.deviceId = widen(info.deviceId);
        lumigrab::testing::parseUsbIdentifiers(entry.deviceId, entry.vendorId, entry.productId);
        entry.panel = info.panel >= 1 && info.panel <= 6 ? info.panel : 0;
        // A camera usually appears once per stream under the same device id. Only the first is
        // listed, so a device index counts distinct ids in enumeration order: ids A, A, B give A
        // at 0 and B at 1.
        const bool seen = std::any_of(devices->begin(), devices->end(),
                                      [&](const LumiqDeviceEntry& e) { return e.deviceId == entry.deviceId; });
        if (!seen)
            devices->push_back(std::move(entry));
    }
    return true;
}

int findSourceInfo(const std::wstring& deviceId, int code)
{
    // Requires sourceInfos to be engaged. resolveSourceForDevice ensures this by first finding the
    // device in a list that is empty otherwise.
    const auto& infos = *state().sourceInfos;
    for (size_t i = 0; i < infos.size(); ++i)
        if (widen(infos[i].deviceId) == deviceId && static_cast<int>(infos[i].streamKind) == code)
            return static_cast<int>(i);
    return -1;
}

bool probeSourceGroup(int position)
{
    std::lock_guard lock(state().stateMutex);
    const auto& infos = state().sourceInfos;
    if (!infos || position < 0 || position >= static_cast<int>(infos->size()))
        return false;
    try {
        // A trial session that closes at the end of the block. The exception text of a failed
        // trial stays stored even if another stream is then found.
        auto session = captureSystem().openSession((*infos)[position]);
        session->streamKindOf((*infos)[position].sourceId); // the source must be there
        return true;
    } catch (const std::exception& e) {
        setError(e.what());
        return false;
    }
}

// Which source serves a device: its photo stream when a session opens on it,
// else its preview stream, else its record stream; remembered per device.
int resolveSourceForDevice(int deviceIndex)
{
    std::lock_guard lock(state().stateMutex);
    std::vector<LumiqDeviceEntry> devices;
    deviceList(&devices);
    if (deviceIndex < 0 || deviceIndex >= static_cast<int>(devices.size()))
        return -1;
    const std::wstring id = devices[deviceIndex].deviceId;
    auto& cache = state().streamKindCache;
    // A remembered kind is looked up afresh in the current list and used without a new trial. If
    // the device no longer has a source of that kind, the choice below is made again.
    if (auto cached = cache.find(id); cached != cache.end()) {
        const int position = findSourceInfo(id, cached->second);
        if (position >= 0)
            return position;
    }
    if (int position = findSourceInfo(id, 4); position >= 0 && probeSourceGroup(position)) {
        cache[id] = 4;
        return position;
    }
    // These kinds are accepted as soon as they are listed; only the photo stream has to pass the
    // trial session.
    for (int code : {1, 2}) {
        if (int position = findSourceInfo(id, code); position >= 0) {
            cache[id] = code;
            return position;
        }
    }
    return -1;
}

// Lower sorts first: 15 fps gives 0, anything faster 1 and anything slower 2. Rates of 10, 30 and
// 15 therefore end up as 15, 30, 10.
int frameRateRank(double rate) { return rate == 15.0 ? 0 : rate > 15.0 ? 1 : 2; }

// Pixel count first, in the chosen direction; then, so that the order is a
// strict weak one that any sort may rely on, different shapes of one pixel
// count by width; one size by frame-rate rank (15 fps first).
bool formatPrecedes(const FormatEntry& a, const FormatEntry& b, bool ascending)
{
    const uint32_t pa = a.width * a.height, pb = b.width * b.height;
    if (pa != pb)
        return ascending ? pa < pb : pa > pb;
    // Width goes upward in both directions: 1200 x 1200 comes before 1600 x 900, as both have
    // 1440000 pixels.
    if (a.width != b.width)
        return a.width < b.width;
    return frameRateRank(a.frameRate) < frameRateRank(b.frameRate);
}

// Collects the usable formats of the source serving a device, in the order the library presents
// them. Returns false with an empty list when no source serves the device.
bool listFormats(int deviceIndex, std::vector<FormatEntry>& formats)
{
    std::lock_guard lock(state().stateMutex);
    formats.clear();
    const int position = resolveSourceForDevice(deviceIndex);
    if (position < 0)
        return false;
    const auto& profiles = (*state().sourceInfos)[position].profiles;
    for (size_t i = 0; i < profiles.size(); ++i) {
        const auto& p = profiles[i];
        if (p.subtype == "MJPG" || p.subtype == "Unknown")
            continue;
        // The index i counts the skipped profiles too, so position stays valid for setFormat
        // however the list is filtered and sorted.
        formats.push_back({p.subtype, p.width, p.height, p.frameRate, static_cast<int>(i)});
    }
    const bool ascending = state().sortAscending;
    // Stable, so formats equal in size and rate rank keep the camera's order, and
    // findFormatPosition picks the same one each time.
    std::stable_sort(formats.begin(), formats.end(),
                     [ascending](const FormatEntry& a, const FormatEntry& b) { return formatPrecedes(a, b, ascending); });
    return true;
}

std::vector<LumiqResolution> buildResolutionList(int deviceIndex)
{
    std::lock_guard lock(state().stateMutex);
    std::vector<LumiqResolution> result;
    if (!state().sourceInfos)
        return result;
    std::vector<FormatEntry> formats;
    // The result can be ignored, since a failure leaves formats empty and the returned list is
    // then empty as well.
    listFormats(deviceIndex, formats);
    for (const auto& f : formats) {
        // Formats that differ only in subtype or frame rate collapse into one entry. Keeping the
        // first preserves the sort order, which callers rely on when they pass a position back as
        // a resolution index.
        const bool seen = std::any_of(result.begin(), result.end(),
                                      [&](const LumiqResolution& r) { return r.width == f.width && r.height == f.height; });
        if (!seen)
            result.push_back({f.width, f.height});
    }
    return result;
}

int findFormatPosition(int deviceIndex, uint32_t width, uint32_t height)
{
    std::vector<FormatEntry> formats;
    listFormats(deviceIndex, formats);
    // The first match wins, and the sort puts 15 fps ahead within one size. With 640 x 480 offered
    // at 30 and 15 fps, the 15 fps profile is returned. The result is -1 when the size is not
    // offered.
    for (const auto& f : formats)
        if (f.width == width && f.height == height)
            return f.position;
    return -1;
}

// ----------------------------------------------------------------- preview

void onFrameArrived(uint8_t* bytes, long length)
{
    LibraryState& s = state();
    // Tested before taking the lock, so frames to be dropped do not wait for a callback that is
    // still running.
    if (s.dropFrames)
        return;
    std::lock_guard lock(s.callbackMutex);
    if (s.frameCallback)
        s.frameCallback(bytes, length, s.previewWidth, s.previewHeight);
}

void stopFrameReader()
{
    // Does nothing without a reader, so configureCamera may call it again after switchFormat
    // already has.
    std::lock_guard lock(state().stateMutex);
    if (state().frameReader) {
        state().frameReader->stop();
        state().frameReader.reset();
    }
}

// Automatic exposure, then (with createReader) a reader on the group's
// preview stream, else its record stream, scaled to 320 pixels wide.
// Returns false only when the group has no stream to read.
bool configureCamera(bool createReader)
{
    LibraryState& s = state();
    std::lock_guard lock(s.stateMutex);
    // Needs an open session: startPreviewTask has just opened one and switchFormat checks for it.
    // Exceptions from here or from currentFormat pass on to the try block of those callers.
    s.mediaCapture->enableAutoExposure();
    // Taken for photographs: a running reader and the published preview size are left as they are.
    if (!createReader)
        return true;
    std::optional<std::string> readerSource;
    // The outer loop sets the preference: a record stream is considered only if no source has a
    // preview stream. Within one kind the first source wins.
    for (auto wanted : {VideoStreamKind::Preview, VideoStreamKind::Record}) {
        for (const auto& id : s.mediaCapture->sourceIds())
            if (!readerSource && s.mediaCapture->streamKindOf(id) == wanted)
                readerSource = id;
    }
    if (!readerSource) {
        setError(L"The camera offers no preview or record stream.");
        return false;
    }
    const platform::VideoProfile current = s.mediaCapture->currentFormat(*readerSource);
    stopFrameReader();
    s.previewWidth = 320;
    // Keeps the proportions and drops the fraction: 1920 x 1080 gives 180 and 640 x 480 gives 240.
    // A zero width would divide by zero, so the height is then 0. Both values are set before the
    // reader starts, so its first frame is reported with the new size.
    s.previewHeight = current.width == 0 ? 0 : static_cast<int>(double(current.height) / current.width * 320.0);
    try {
        s.frameReader = s.mediaCapture->startReader(*readerSource, 320, static_cast<uint32_t>(s.previewHeight.load()),
                                                    onFrameArrived);
    } catch (const std::exception& e) {
        setError(e.what()); // the start or switch still counts as done
    }
    return true;
}

void stopCamera()
{
    LibraryState& s = state();
    std::lock_guard lock(s.stateMutex);
    // Set first, so that frames still arriving while the reader is being stopped no longer reach
    // the callback.
    s.dropFrames = true;
    // From here GetDeviceList fails with "Not initialized." until Initialize or StartPreview
    // enumerates again.
    s.sourceInfos.reset();
    try {
        // The reader was created by the session, so it is stopped and released before the session
        // goes.
        stopFrameReader();
        s.mediaCapture.reset();
    } catch (const std::exception& e) {
        setError(e.what());
    }
}

bool startPreviewTask(int device, int requested)
{
    LibraryState& s = state();
    std::unique_lock lock(s.stateMutex);
    try {
        // Enumerated anew because stopCamera, which StartPreview runs just before, has dropped the
        // list.
        s.sourceInfos = enumerateFrameSources();
        if (s.sourceInfos->empty()) {
            setError(L"Cannot find available sources.");
            return false;
        }
        const int position = resolveSourceForDevice(device);
        if (position < 0 || position >= static_cast<int>(s.sourceInfos->size())) {
            setError(L"Cannot find a device to start.");
            return false;
        }
        const VideoSourceInfo source = (*s.sourceInfos)[position];
        s.resolutionList = buildResolutionList(device);
        if (requested < 0 || requested >= static_cast<int>(s.resolutionList.size())) {
            setError(L"Cannot find a resolution to start.");
            return false;
        }
        // Relies on the range check above, as choosePreviewResolution indexes the list without
        // one. requestedResolution keeps the caller's choice for photographs.
        s.previewResolution = lumigrab::testing::choosePreviewResolution(s.resolutionList, requested);
        const LumiqResolution& size = s.resolutionList[s.previewResolution];
        const int formatPosition = findFormatPosition(device, size.width, size.height);
        s.mediaCapture = captureSystem().openSession(source);
        s.mediaCapture->setFormat(source.sourceId, formatPosition);
        if (!configureCamera(true))
            return false;
    } catch (const std::exception& e) {
        setError(e.what());
        return false;
    }
    // Copied while the lock is held, since setSettleMilliseconds may write it once the lock is
    // released.
    const int settleMs = s.settleMs;
    // Released for the wait, so that synchronous exports such as GetDeviceList are not held up.
    // dropFrames is still true, so frames taken while exposure settles are discarded; it is
    // cleared only after the sleep. An early return above leaves it set.
    lock.unlock();
    std::cout << "\nDraining samples for one second from the pipeline to enable 3A convergence\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    s.dropFrames = false;
    return true;
}

// Changes the format of the open session to an entry of resolutionList. ChangeResolution also
// restarts the reader; takePhotoTask leaves it running and calls this once before the capture and
// once after it. Without a session it returns false and stores no text.
bool switchFormat(int index, bool restartReader)
{
    LibraryState& s = state();
    std::lock_guard lock(s.stateMutex);
    try {
        if (!s.mediaCapture)
            return false;
        const int position = resolveSourceForDevice(s.deviceIndex);
        if (position < 0 || !s.sourceInfos || position >= static_cast<int>(s.sourceInfos->size()))
            return false;
        const std::string sourceId = (*s.sourceInfos)[position].sourceId;
        if (index < 0 || index >= static_cast<int>(s.resolutionList.size())) {
            setError(L"Cannot find a resolution to start.");
            return false;
        }
        const LumiqResolution size = s.resolutionList[index];
        s.mediaCapture->setFormat(sourceId, findFormatPosition(s.deviceIndex, size.width, size.height));
        if (restartReader)
            stopFrameReader();
        return configureCamera(restartReader);
    } catch (const std::exception& e) {
        setError(e.what());
        return false;
    }
}

// --------------------------------------------------------------- photographs

void reportPhoto(bool ok, const std::wstring& path)
{
    // takePhotoTask calls this while holding stateMutex, so on this path stateMutex is taken
    // before callbackMutex. Failure paths store their text first, so the callback can fetch it
    // with GetLastErrorMsg.
    std::lock_guard lock(state().callbackMutex);
    if (state().photoCallback)
        state().photoCallback(ok, path);
}

// The name is a plain file name: anything that would leave the folder is refused.
void checkPhotoFileName(const std::string& fileName)
{
    // Joining a folder with an absolute path discards the folder: "/photos" / "/tmp/a.jpg" is
    // "/tmp/a.jpg". Refusing every slash rules this out along with subfolders.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
        throw VideoCaptureError("The filename, directory name, or volume label syntax is incorrect.");
}

void writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept only part of the data, so the loop goes on from what is done. An
        // interrupted call is repeated; a result of 0 sets no errno and is reported as EIO.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw VideoCaptureError(std::string("Cannot write the photograph: ") + std::strerror(n < 0 ? errno : EIO));
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void throwStoreError(const platform::CrashSafeWriteResult& result)
{
    throw VideoCaptureError(std::string("Cannot create the file: ") +
                            std::strerror(result.error != 0 ? result.error : EIO));
}

// Stores a finished still under the given name (replacing a file there when
// asked), or under the first free "name (n).ext". The bytes go to a temporary
// file that takes its name only once complete and synced, so an existing
// photograph is never emptied and a failure leaves no file behind; without
// replacing, a name is only ever taken while free.
std::filesystem::path storePhotoFile(const std::filesystem::path& folder, const std::string& fileName, bool replace,
                                     const std::vector<uint8_t>& jpeg)
{
    namespace fs = std::filesystem;
    const fs::path wanted = folder / fileName;
    // The temporary file is tied to the wanted path, and its bytes are written once however many
    // names are tried below.
    platform::PendingFileReplacement pending(wanted.string());
    if (!pending.status().ok)
        throwStoreError(pending.status());
    writeAll(pending.fd(), jpeg);
    if (replace) {
        const auto result = pending.commit();
        if (!result.ok)
            throwStoreError(result);
        return wanted;
    }
    // The first try is the wanted name itself, then "photo (2).jpg", "photo (3).jpg" and so on up
    // to 9999. Only EEXIST moves on to the next number; any other error would recur and ends the
    // search.
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = wanted;
        if (n > 1)
            candidate = folder / (wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string());
        const auto result = pending.commitAsNewFile(candidate.string());
        if (result.ok)
            return candidate;
        if (result.error != EEXIST)
            throwStoreError(result);
    }
    throw VideoCaptureError("Cannot create a unique file name.");
}

void takePhotoTask(const std::wstring& folder, const std::wstring& fileName, bool replaceExisting)
{
    LibraryState& s = state();
    // Held through the capture, the file write and the callback, so exports that need the state
    // wait until the photograph is finished.
    std::lock_guard lock(s.stateMutex);
    const std::filesystem::path folderPath(narrow(folder));
    std::error_code ec;
    // With the error code argument a path that cannot be examined counts as no directory instead
    // of throwing.
    if (folder.empty() || !std::filesystem::is_directory(folderPath, ec)) {
        setError(L"Couldn't find a folder object.");
        reportPhoto(false, {});
        return;
    }
    if (!s.mediaCapture) {
        setError(L"Preview was not started.");
        reportPhoto(false, {});
        return;
    }
    try {
        checkPhotoFileName(narrow(fileName));
    } catch (const std::exception& e) {
        setError(e.what());
        reportPhoto(false, {});
        return;
    }
    // The two differ when the preview runs smaller than asked, for example at 640 x 480 for a
    // requested 4000 x 3000. The camera goes to the requested size for the still.
    if (s.previewResolution != s.requestedResolution)
        switchFormat(s.requestedResolution, false); // a failure leaves its text; the photo is still taken
    try {
        const int position = resolveSourceForDevice(s.deviceIndex);
        if (position < 0 || !s.sourceInfos)
            throw VideoCaptureError("The camera is no longer available.");
        const std::vector<uint8_t> jpeg = s.mediaCapture->capturePhotoJpeg((*s.sourceInfos)[position].sourceId);
        if (jpeg.empty())
            throw VideoCaptureError("The camera delivered no frame for the photograph.");
        const std::filesystem::path file = storePhotoFile(folderPath, narrow(fileName), replaceExisting, jpeg);
        reportPhoto(true, widen(file.string()));
    } catch (const std::exception& e) {
        setError(e.what());
        reportPhoto(false, {});
    }
    // Placed after the try block so that the preview size comes back even when the capture or the
    // storing failed.
    if (s.previewResolution != s.requestedResolution)
        switchFormat(s.previewResolution, false);
}

} // namespace

// ------------------------------------------------------------------ exports

extern "C" {

void Initialize(bool sortAscending, const std::function<void(bool)>& done)
{
    {
        std::lock_guard lock(state().stateMutex);
        // Stored at once rather than in the task, so it already applies to lists built by tasks
        // still waiting in the queue.
        state().sortAscending = sortAscending;
    }
    state().tasks.post([done] {
        bool ok = false;
        {
            std::lock_guard lock(state().stateMutex);
            try {
                // If enumeration throws, the assignment does not happen and an earlier list stays.
                // If it finds nothing, done gets false, yet GetDeviceList then succeeds with an
                // empty list.
                state().sourceInfos = enumerateFrameSources();
                ok = !state().sourceInfos->empty();
                if (!ok)
                    setError(L"Cannot find available sources.");
            } catch (const std::exception& e) {
                setError(e.what());
            }
        }
        // Called after the block above has released stateMutex, so done may take its time without
        // blocking other exports.
        if (done)
            done(ok);
    });
}

bool GetDeviceList(std::vector<LumiqDeviceEntry>* devices)
{
    if (!devices)
        return false;
    try {
        return deviceList(devices);
    } catch (const std::exception& e) {
        // An exception midway could leave some entries behind; clearing keeps the rule that
        // failure means an empty list.
        devices->clear();
        setError(e.what());
        return false;
    }
}

void GetResolutionList(int deviceIndex, const std::function<void(std::vector<LumiqResolution>)>& done)
{
    // The arguments are captured by value because the export returns before the task runs. Failure
    // shows only as an empty list.
    state().tasks.post([deviceIndex, done] {
        std::vector<LumiqResolution> list;
        try {
            list = buildResolutionList(deviceIndex);
        } catch (const std::exception& e) {
            setError(e.what());
        }
        if (done)
            done(list);
    });
}

void StartPreview(int deviceIndex, int resolutionIndex, const std::function<void(bool)>& done)
{
    {
        std::lock_guard lock(state().stateMutex);
        state().deviceIndex = deviceIndex;
        state().requestedResolution = resolutionIndex;
    }
    state().tasks.post([deviceIndex, resolutionIndex, done] {
        // A running preview is closed before the new one is tried, so a failed start leaves no
        // preview running from before.
        stopCamera();
        const bool ok = startPreviewTask(deviceIndex, resolutionIndex);
        if (done)
            done(ok);
    });
}

void ChangeResolution(int resolutionIndex, const std::function<void(bool)>& done)
{
    bool inRange;
    {
        std::lock_guard lock(state().stateMutex);
        state().requestedResolution = resolutionIndex;
        // Checked against the list of the last StartPreview, so before the first one every index
        // is out of range.
        inRange = resolutionIndex >= 0 && resolutionIndex < static_cast<int>(state().resolutionList.size());
        if (inRange)
            state().previewResolution =
                lumigrab::testing::choosePreviewResolution(state().resolutionList, resolutionIndex);
    }
    if (!inRange) {
        // A caller that waits for its answer must get one: report the
        // failure, on the worker like every other answer.
        setError(L"Cannot find a resolution to start.");
        state().tasks.post([done] {
            if (done)
                done(false);
        });
        return;
    }
    state().tasks.post([done] {
        // The index is read when the task runs, so of several queued changes each applies the
        // latest choice.
        const bool ok = switchFormat(state().previewResolution, true);
        if (done)
            done(ok);
    });
}

// Zero until a reader has first been configured; stopCamera leaves the last values in place.
int GetPreviewWidth() { return state().previewWidth; }
int GetPreviewHeight() { return state().previewHeight; }

void InstallPreviewFrameCallback(const std::function<void(unsigned char*, long, long, long)>& onFrame)
{
    // Waits for a callback in progress on another thread. An empty function is accepted and simply
    // switches frame delivery off.
    std::lock_guard lock(state().callbackMutex);
    state().frameCallback = onFrame;
}

void InstallTakePhotoCallback(const std::function<void(bool, std::wstring)>& onPhoto)
{
    std::lock_guard lock(state().callbackMutex);
    state().photoCallback = onPhoto;
}

void TakePhoto(std::wstring folder, std::wstring fileName, bool replaceExisting)
{
    // The outcome is reported only through the callback set by InstallTakePhotoCallback.
    state().tasks.post([folder = std::move(folder), fileName = std::move(fileName), replaceExisting] {
        takePhotoTask(folder, fileName, replaceExisting);
    });
}

void RemoveAllCallback()
{
    std::lock_guard lock(state().callbackMutex);
    state().frameCallback = nullptr;
    state().photoCallback = nullptr;
}

void DeInitCamera()
{
    // Waiting here would deadlock, since the worker would wait for a task that only it can run.
    if (state().tasks.onWorker()) { // called from one of our own callbacks
        stopCamera();
        return;
    }
    std::promise<void> finished;
    // Queued behind earlier tasks, so they finish first. Capturing the promise by reference works
    // because this function does not return before the task has set it.
    state().tasks.post([&finished] {
        stopCamera();
        finished.set_value();
    });
    finished.get_future().wait();
}

const wchar_t* GetLastErrorMsg()
{
    // A copy per calling thread: the pointer stays valid until this thread
    // asks again, whatever other threads store meanwhile.
    thread_local std::wstring copy;
    std::lock_guard lock(state().errorMutex);
    // Success does not clear the text, so it is meaningful only after a call has reported failure.
    copy = state().lastErrorMsg;
    return copy.c_str();
}

} // extern "C"

// ------------------------------------------------------------------ testing

namespace lumigrab::testing {

void resetLibrary(platform::VideoCaptureSystem* system)
{
    // Closes the camera and lets queued tasks finish before the system is exchanged, so no session
    // of the old one outlives the switch.
    DeInitCamera();
    RemoveAllCallback();
    LibraryState& s = state();
    std::lock_guard lock(s.stateMutex);
    s.system = system;
    {
        std::lock_guard errorLock(s.errorMutex);
        s.lastErrorMsg.clear();
    }
    s.sortAscending = true;
    s.sourceInfos.reset();
    s.streamKindCache.clear();
    s.resolutionList.clear();
    s.deviceIndex = s.requestedResolution = s.previewResolution = 0;
    s.previewWidth = s.previewHeight = 0;
    s.dropFrames = false;
    s.settleMs = 1000;
}

void setSettleMilliseconds(int ms)
{
    std::lock_guard lock(state().stateMutex);
    // Takes effect with the next preview start; a wait already under way keeps its copy.
    state().settleMs = ms;
}

int requestedResolution()
{
    std::lock_guard lock(state().stateMutex);
    return state().requestedResolution;
}

int previewResolution()
{
    std::lock_guard lock(state().stateMutex);
    return state().previewResolution;
}

void parseUsbIdentifiers(const std::wstring& deviceId, int& vendorId, int& productId)
{
    // Both stay 0 unless all three markers are present. "USB#VID_1A2B&PID_0C3D" gives 6699 and
    // 3133. The search is case-sensitive.
    vendorId = productId = 0;
    const size_t vid = deviceId.find(L"VID_");
    const size_t pid = deviceId.find(L"PID_");
    if (deviceId.find(L"USB#") == std::wstring::npos || vid == std::wstring::npos || pid == std::wstring::npos)
        return;
    vendorId = static_cast<int>(readHexPiece(deviceId, vid + 4));
    productId = static_cast<int>(readHexPiece(deviceId, pid + 4));
}

// The size the preview actually runs at: the first of the requested shape
// between 160 x 120 and 1280 x 720 pixels, else the first of at most
// 1280 x 720, else the requested one.
int choosePreviewResolution(const std::vector<LumiqResolution>& list, int requested)
{
    // The requested index must be valid; both callers check it first.
    const double shape = double(list[requested].width) / list[requested].height;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32_t pixels = list[i].width * list[i].height;
        // The bounds are 160 x 120 = 19200 and 1280 x 720 = 921600 pixels. For a requested 1920 x
        // 1080 (1.78) in a list of 640 x 480, 1280 x 720, 1920 x 1080, the first entry fails on
        // shape (1.33) and index 1 is chosen. The first match follows list order, so an ascending
        // list yields the smallest fitting size and a descending one the largest.
        if (pixels >= 19200 && pixels <= 921600 && std::abs(double(list[i].width) / list[i].height - shape) < 0.1)
            return static_cast<int>(i);
    }
    // Shape and lower bound no longer count: 4000 x 3000 requested from a list that otherwise
    // holds only 1280 x 720 runs its preview at 1280 x 720.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].width * list[i].height <= 921600)
            return static_cast<int>(i);
    return requested;
}

} // namespace lumigrab::testing
