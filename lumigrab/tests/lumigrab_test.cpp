#include "lumigrab/Lumigrab.h"
#include "lumigrab/LumigrabTesting.h"
#include "platform/ScriptedVideoCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

using Lumigrab::LumiqResolution;
using platform::VideoProfile;
using platform::VideoSourceInfo;
using platform::VideoSourceKind;
using platform::VideoStreamKind;

namespace {

using namespace std::chrono_literals;

VideoSourceInfo source(std::string device, std::string sourceId, VideoStreamKind stream,
                       std::vector<VideoProfile> profiles, VideoSourceKind kind = VideoSourceKind::Color)
{
    VideoSourceInfo info;
    info.sourceId = std::move(sourceId);
    info.groupId = device + "#group";
    info.groupName = device + " group";
    info.deviceId = "\\\\?\\USB#VID_04F2&PID_B6DD&MI_00#" + device;
    info.deviceName = device;
    info.panel = 1;
    info.streamKind = stream;
    info.sourceKind = kind;
    info.profiles = std::move(profiles);
    return info;
}

// A front camera with a preview and a photo stream (16:9 and 4:3 sizes, one
// size at two rates, one compressed format), and a depth camera whose depth
// stream must never count as a camera.
std::vector<VideoSourceInfo> tabletSources()
{
    const std::vector<VideoProfile> profiles = {
        {"NV12", 1920, 1080, 30.0}, // 0
        {"MJPG", 2560, 1440, 30.0}, // 1: compressed, never listed
        {"NV12", 640, 360, 30.0},   // 2
        {"NV12", 1280, 720, 30.0},  // 3
        {"NV12", 1280, 720, 15.0},  // 4: the 15 fps format of this size wins
        {"YUY2", 640, 480, 30.0},   // 5
    };
    return {source("FrontCam", "front#preview", VideoStreamKind::Preview, profiles),
            source("FrontCam", "front#photo", VideoStreamKind::Photo, profiles),
            source("DepthCam", "depth#depth", VideoStreamKind::Record, {{"D16", 848, 480, 30.0}},
                   VideoSourceKind::Depth)};
}

template <typename T>
struct Answer {
    std::promise<T> promise;
    std::future<T> future = promise.get_future();
    std::thread::id thread;
    std::function<void(T)> callback()
    {
        return [this](T value) {
            thread = std::this_thread::get_id();
            promise.set_value(std::move(value));
        };
    }
    T get()
    {
        EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
        return future.get();
    }
};

std::wstring lastError() { return GetLastErrorMsg(); }

class LumigrabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture.sources = tabletSources();
        lumigrab::testing::resetLibrary(&capture);
        lumigrab::testing::setSettleMilliseconds(50);
    }
    void TearDown() override { lumigrab::testing::resetLibrary(nullptr); }

    bool initialize()
    {
        Answer<bool> done;
        Initialize(true, done.callback());
        return done.get();
    }
    std::vector<LumiqResolution> resolutions(int device)
    {
        Answer<std::vector<LumiqResolution>> done;
        GetResolutionList(device, done.callback());
        return done.get();
    }
    bool start(int device, int resolution)
    {
        Answer<bool> done;
        StartPreview(device, resolution, done.callback());
        return done.get();
    }

    platform::ScriptedVideoCapture capture;
};

TEST_F(LumigrabTest, DeviceListNeedsInitialisationAndHoldsOneEntryPerColourDevice)
{
    std::vector<LumiqDeviceEntry> devices(3);
    EXPECT_EQ(lastError(), L"");
    EXPECT_FALSE(GetDeviceList(&devices));
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(lastError(), L"Not initialized.");

    Answer<bool> done;
    Initialize(true, done.callback());
    EXPECT_TRUE(done.get());
    EXPECT_NE(done.thread, std::this_thread::get_id());

    ASSERT_TRUE(GetDeviceList(&devices));
    ASSERT_EQ(devices.size(), 1u); // preview + photo of one camera; no depth stream
    EXPECT_EQ(devices[0].name, L"FrontCam");
    EXPECT_EQ(devices[0].groupName, L"FrontCam group");
    EXPECT_EQ(devices[0].vendorId, 0x04F2);
    EXPECT_EQ(devices[0].productId, 0xB6DD);
    EXPECT_EQ(devices[0].panel, 1);
    // A success leaves the earlier error in place.
    EXPECT_EQ(lastError(), L"Not initialized.");

    // After a stop the list is gone again until the next initialisation.
    DeInitCamera();
    DeInitCamera();
    EXPECT_FALSE(GetDeviceList(&devices));
}

TEST_F(LumigrabTest, InitialisationWithoutColourSourcesFailsOnTheWorker)
{
    capture.sources = {tabletSources()[2]};
    Answer<bool> done;
    Initialize(true, done.callback());
    EXPECT_FALSE(done.get());
    EXPECT_NE(done.thread, std::this_thread::get_id());
    EXPECT_EQ(lastError(), L"Cannot find available sources.");

    capture.enumerateError = "The device is not ready.";
    EXPECT_FALSE(initialize());
    EXPECT_EQ(lastError(), L"The device is not ready.");
}

TEST(LumigrabUsbIds, ParsedFromTheUsbPartOfTheIdentifier)
{
    struct Case {
        std::wstring id;
        int vendor, product;
    } cases[] = {
        {L"\\\\?\\USB#VID_04F2&PID_B6DD&MI_00#6&1", 0x04F2, 0xB6DD},
        {L"\\\\?\\DISPLAY#VID_04F2&PID_B6DD#1", 0, 0}, // no "USB#"
        {L"\\\\?\\USB#VID_04F2#1", 0, 0},              // no "PID_"
        {L"\\\\?\\USB#VID_zz12&PID_0b07", 0, 0x0B07},  // a piece without digits reads 0
        {L"\\\\?\\usb#vid_04f2&pid_b6dd", 0, 0},       // markers are case-sensitive
    };
    for (const auto& c : cases) {
        int vendor = -1, product = -1;
        lumigrab::testing::parseUsbIdentifiers(c.id, vendor, product);
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(product, c.product);
    }
}

TEST_F(LumigrabTest, ResolutionListIsOrderedDeduplicatedAndProbesOnce)
{
    ASSERT_TRUE(initialize());
    const auto list = resolutions(0);
    const std::vector<std::pair<uint32_t, uint32_t>> ascending = {{640, 360}, {640, 480}, {1280, 720}, {1920, 1080}};
    ASSERT_EQ(list.size(), ascending.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(std::make_pair(list[i].width, list[i].height), ascending[i]) << i;
    const int probes = capture.sessionsOpened();
    EXPECT_EQ(probes, 1); // the photo stream opened once
    resolutions(0);
    EXPECT_EQ(capture.sessionsOpened(), probes); // the stream kind is remembered

    EXPECT_TRUE(resolutions(1).empty()); // index equal to the device count
    EXPECT_TRUE(resolutions(-1).empty());

    Answer<bool> descending;
    Initialize(false, descending.callback());
    ASSERT_TRUE(descending.get());
    const auto reversed = resolutions(0);
    ASSERT_EQ(reversed.size(), 4u);
    EXPECT_EQ(reversed.front().width, 1920u);
    EXPECT_EQ(reversed.back().width, 640u);
}

TEST(LumigrabPreviewChoice, PicksTheSmallestSizeOfTheRequestedShapeUpTo720p)
{
    const std::vector<LumiqResolution> mixed = {{640, 360}, {640, 480}, {1280, 720}, {1920, 1080}};
    EXPECT_EQ(lumigrab::testing::choosePreviewResolution(mixed, 3), 0); // 16:9 -> 640 x 360
    EXPECT_EQ(lumigrab::testing::choosePreviewResolution(mixed, 1), 1); // 4:3 stays
    const std::vector<LumiqResolution> wide = {{640, 360}, {1280, 720}, {2592, 1944}};
    EXPECT_EQ(lumigrab::testing::choosePreviewResolution(wide, 2), 0); // no 4:3: first within 720p
    const std::vector<LumiqResolution> large = {{1920, 1080}, {2560, 1440}};
    EXPECT_EQ(lumigrab::testing::choosePreviewResolution(large, 1), 1); // nothing small: as asked
}

TEST_F(LumigrabTest, PreviewRunsSmallDropsSettlingFramesAndStopsDelivering)
{
    std::atomic<int> frames{0};
    std::atomic<long> lastLength{0}, lastWidth{0}, lastHeight{0};
    InstallPreviewFrameCallback([&](unsigned char*, long length, long width, long height) {
        ++frames;
        lastLength = length;
        lastWidth = width;
        lastHeight = height;
    });
    EXPECT_EQ(GetPreviewWidth(), 0);
    lumigrab::testing::setSettleMilliseconds(300);

    Answer<bool> done;
    StartPreview(0, 3, done.callback()); // asks for 1920 x 1080
    // Frames during the settling time are dropped. A few, sent as soon as the
    // reader runs, land well inside it; sending until the start reports could
    // hit the moment between the end of settling and the report.
    int delivered = 0;
    while (delivered < 5 && done.future.wait_for(1ms) != std::future_status::ready)
        delivered += capture.deliverFrame() ? 1 : 0;
    ASSERT_TRUE(done.get());
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(frames, 0);

    EXPECT_EQ(lumigrab::testing::requestedResolution(), 3);
    EXPECT_EQ(lumigrab::testing::previewResolution(), 0); // runs at 640 x 360
    EXPECT_EQ(capture.formatPositionsSet().back(), 2);    // the 640 x 360 profile
    EXPECT_EQ(GetPreviewWidth(), 320);
    EXPECT_EQ(GetPreviewHeight(), 180);

    ASSERT_TRUE(capture.deliverFrame());
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(lastLength, 320 * 180 * 4);
    EXPECT_EQ(lastWidth, 320);
    EXPECT_EQ(lastHeight, 180);

    DeInitCamera();
    EXPECT_FALSE(capture.deliverFrame());
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(GetPreviewWidth(), 320); // a stop keeps the size
    EXPECT_EQ(capture.readersRunning(), 0);
}

TEST_F(LumigrabTest, StartFailuresNameTheirCause)
{
    EXPECT_FALSE(start(1, 0));
    EXPECT_EQ(lastError(), L"Cannot find a device to start.");
    EXPECT_FALSE(start(0, -1));
    EXPECT_EQ(lastError(), L"Cannot find a resolution to start.");
    EXPECT_FALSE(start(0, 4));
    EXPECT_EQ(lastError(), L"Cannot find a resolution to start.");
    capture.sources = {tabletSources()[2]};
    EXPECT_FALSE(start(0, 0));
    EXPECT_EQ(lastError(), L"Cannot find available sources.");
}

TEST_F(LumigrabTest, ChangeResolutionAnswersEveryCallAndRestartsTheReader)
{
    // A camera served by its preview stream: the reader follows its format.
    capture.sources = {tabletSources()[0]};
    ASSERT_TRUE(start(0, 0));
    EXPECT_EQ(GetPreviewHeight(), 180);

    // Out of range: the index is stored and the caller still gets its answer.
    for (int index : {-1, 4}) {
        Answer<bool> done;
        ChangeResolution(index, done.callback());
        EXPECT_FALSE(done.get()) << index;
        EXPECT_NE(done.thread, std::this_thread::get_id());
        EXPECT_EQ(lumigrab::testing::requestedResolution(), index);
    }

    std::atomic<long> height{0};
    InstallPreviewFrameCallback([&](unsigned char*, long, long, long h) { height = h; });
    Answer<bool> done;
    ChangeResolution(1, done.callback()); // 640 x 480
    ASSERT_TRUE(done.get());
    EXPECT_EQ(capture.formatPositionsSet().back(), 5);
    EXPECT_EQ(GetPreviewHeight(), 240);
    ASSERT_TRUE(capture.deliverFrame()); // no settling pause after a switch
    EXPECT_EQ(height, 240);
    EXPECT_EQ(capture.readersRunning(), 1);
}

TEST_F(LumigrabTest, LastErrorPointerStaysValidWhileOtherThreadsFail)
{
    std::vector<LumiqDeviceEntry> devices;
    GetDeviceList(&devices); // "Not initialized."
    const wchar_t* text = GetLastErrorMsg();
    const std::wstring before = text;
    // Another thread replaces the text many times; ours must not dangle.
    std::thread other([] {
        for (int i = 0; i < 200; ++i) {
            Answer<bool> done;
            ChangeResolution(-1, done.callback());
            done.get();
        }
    });
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(std::wstring(text), before);
    other.join();
    EXPECT_EQ(std::wstring(GetLastErrorMsg()), L"Cannot find a resolution to start.");
}

TEST_F(LumigrabTest, RemovedFrameCallbackNeverRunsAfterRemovalReturns)
{
    ASSERT_TRUE(start(0, 0));
    std::atomic<bool> removed{false}, lateCall{false}, stop{false};
    std::atomic<int> calls{0};
    InstallPreviewFrameCallback([&](unsigned char*, long, long, long) {
        ++calls;
        std::this_thread::sleep_for(200us);
        if (removed)
            lateCall = true;
    });
    std::thread frameThread([&] {
        while (!stop)
            capture.deliverFrame();
    });
    while (calls < 20)
        std::this_thread::yield();
    RemoveAllCallback();
    removed = true;
    std::this_thread::sleep_for(20ms);
    stop = true;
    frameThread.join();
    EXPECT_FALSE(lateCall);
}

class LumigrabPhotoTest : public LumigrabTest {
protected:
    void SetUp() override
    {
        LumigrabTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lumigrab_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        LumigrabTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::pair<bool, std::wstring> photo(const std::wstring& dir, const std::wstring& name, bool replace)
    {
        Answer<std::pair<bool, std::wstring>> answer;
        InstallTakePhotoCallback([&](bool ok, std::wstring path) { answer.callback()({ok, path}); });
        TakePhoto(dir, name, replace);
        auto result = answer.get();
        // Waits until the callback has returned, before answer goes away.
        InstallTakePhotoCallback({});
        // The task goes on after the callback (it puts the preview format
        // back); tasks run in order, so a later one marks its end.
        Answer<std::vector<LumiqResolution>> marker;
        GetResolutionList(0, marker.callback());
        marker.get();
        return result;
    }
    std::filesystem::path folder;
};

TEST_F(LumigrabPhotoTest, RefusesWithoutFolderOrPreview)
{
    EXPECT_EQ(photo(folder.wstring(), L"a.jpg", true), std::make_pair(false, std::wstring()));
    EXPECT_EQ(lastError(), L"Preview was not started.");
    ASSERT_TRUE(start(0, 0));
    EXPECT_EQ(photo((folder / "missing").wstring(), L"a.jpg", true), std::make_pair(false, std::wstring()));
    EXPECT_EQ(lastError(), L"Couldn't find a folder object.");
    // A name that would leave the folder is refused.
    EXPECT_FALSE(photo(folder.wstring(), L"../escape.jpg", true).first);
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.jpg"));
}

TEST_F(LumigrabPhotoTest, TakesTheRequestedSizeAndPutsThePreviewFormatBack)
{
    ASSERT_TRUE(start(0, 3)); // previews at 640 x 360, photographs at 1920 x 1080
    const auto [ok, path] = photo(folder.wstring(), L"shot.jpg", true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(path, (folder / "shot.jpg").wstring());
    ASSERT_EQ(capture.photos().size(), 1u);
    EXPECT_EQ(capture.photos()[0].width, 1920u);
    const auto positions = capture.formatPositionsSet();
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[positions.size() - 2], 0); // 1920 x 1080 for the shot
    EXPECT_EQ(positions.back(), 2);                // back to 640 x 360

    // Without replacing, a second file gets a name of its own.
    const auto second = photo(folder.wstring(), L"shot.jpg", false);
    ASSERT_TRUE(second.first);
    EXPECT_EQ(second.second, (folder / "shot (2).jpg").wstring());
    EXPECT_TRUE(std::filesystem::exists(folder / "shot.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "shot (2).jpg"));

    capture.photoError = "The device is busy.";
    EXPECT_EQ(photo(folder.wstring(), L"fail.jpg", true), std::make_pair(false, std::wstring()));
    EXPECT_EQ(lastError(), L"The device is busy.");
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A photograph that fails leaves the one it was to replace as it was and no
// file of its own; one that succeeds replaces the old bytes only when asked.
TEST_F(LumigrabPhotoTest, AFailedPhotoKeepsTheOldFileAndLeavesNoNewOne)
{
    ASSERT_TRUE(start(0, 0));
    enum class Failure { None, DeviceError, NoBytes };
    const struct {
        bool replace;
        Failure failure;
    } cases[] = {{true, Failure::DeviceError}, {false, Failure::DeviceError}, {true, Failure::NoBytes},
                 {false, Failure::NoBytes},    {true, Failure::None},         {false, Failure::None}};
    const std::string oldBytes = "earlier photograph";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "replace " << c.replace << " failure " << int(c.failure));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "shot.jpg", std::ios::binary) << oldBytes;
        capture.photoError = c.failure == Failure::DeviceError ? "The device is busy." : "";
        capture.photoEmpty = c.failure == Failure::NoBytes;

        const auto [ok, path] = photo(folder.wstring(), L"shot.jpg", c.replace);

        EXPECT_EQ(ok, c.failure == Failure::None);
        const bool replaced = ok && c.replace;
        EXPECT_EQ(bytesOf(folder / "shot.jpg") == oldBytes, !replaced);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            ok && !c.replace ? std::vector<std::string>{"shot (2).jpg", "shot.jpg"} : std::vector<std::string>{"shot.jpg"};
        EXPECT_EQ(names, expected);
        if (ok) {
            EXPECT_EQ(bytesOf(path).rfind("\xff\xd8 scripted still", 0), 0u);
        }
    }
}

TEST_F(LumigrabPhotoTest, NoSwitchWhenThePreviewRunsAtTheRequestedSize)
{
    ASSERT_TRUE(start(0, 0)); // 640 x 360 both ways
    const size_t before = capture.formatPositionsSet().size();
    ASSERT_TRUE(photo(folder.wstring(), L"same.jpg", true).first);
    EXPECT_EQ(capture.formatPositionsSet().size(), before);
    EXPECT_EQ(capture.photos().back().width, 640u);
}

} // namespace
