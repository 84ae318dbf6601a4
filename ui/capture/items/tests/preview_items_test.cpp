/*
 * Drives the two preview items and their renderer against a real OpenGL context, with a scripted
 * camera library in place of the hardware. The scripted library answers start-up requests on
 * threads of its own, so the tests pump the Qt event loop until the answer has reached the item.
 * Frames and finished photographs are sent by the test itself, through the callbacks the item
 * installed. Each test that needs the library declares it ahead of the item: the item's functions
 * point into the library, so the item has to be destroyed first.
 */
#include "core/globals/GSGlobals.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "ui/capture/items/HvLumiqPreviewItem.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PreviewGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        // The context is a member, built before SetUp runs. A fatal failure here keeps the test
        // body from running.
        ASSERT_TRUE(gl.valid());
    }
    testsupport::OffscreenGlContext gl;
};

// The item goes on the GUI thread and the renderer on the render thread, in
// either order; neither may be left pointing at the other.
TEST_F(PreviewGl, ItemAndRendererCanGoInEitherOrder)
{
    {
        // Item first: the renderer outlives it and must read null, not a dangling pointer.
        auto* item = new HvFramePreviewItem;
        auto* renderer = static_cast<HvFramePreviewRenderer*>(item->createRenderer());
        EXPECT_EQ(item->currentRenderer(), renderer);
        EXPECT_EQ(renderer->item(), item);
        delete item;
        EXPECT_EQ(renderer->item(), nullptr);
        delete renderer; // the last share of the guard
    }
    {
        // Renderer first: the item must forget it before its own destructor runs.
        auto* item = new HvFramePreviewItem;
        auto* renderer = static_cast<HvFramePreviewRenderer*>(item->createRenderer());
        delete renderer;
        EXPECT_EQ(item->currentRenderer(), nullptr);
        delete item;
    }
}

TEST_F(PreviewGl, RenderBeforeAFramebufferDrawsNothingAndSaysSo)
{
    testsupport::ProcessLogCapture log;
    HvFramePreviewItem item;
    std::unique_ptr<HvFramePreviewRenderer> renderer(static_cast<HvFramePreviewRenderer*>(item.createRenderer()));
    renderer->synchronize(&item);
    EXPECT_EQ(renderer->textureId(), HvFramePreviewItem::kNoTexture) << "never set: opaque black";
    renderer->render();
    // No framebuffer was created, so both sides of the size still read -1 in the logged line.
    EXPECT_TRUE(log.contains("  bad size or texture -1 -1 " + std::to_string(HvFramePreviewItem::kNoTexture)));

    QSignalSpy changed(&item, &HvFramePreviewItem::texIDChanged);
    item.setTextureID(7);
    // Repeating the value 7 must not emit again: two calls, one signal.
    item.setTextureID(7);
    EXPECT_EQ(changed.count(), 1);
    // The renderer holds its own copy of the texture number, which is brought up to date by
    // synchronize() and not by the setter.
    renderer->synchronize(&item);
    EXPECT_EQ(renderer->textureId(), 7);
    GSGlobals::instance().flushGlDeletionsB();
}

// A scripted tablet camera library: answers at once on a thread of its own,
// as the library does on its worker.
struct ScriptedLibrary {
    std::vector<Lumigrab::LumiqResolution> resolutions{{640, 480}, {1280, 720}, {1920, 1080}};
    // startedWith stays -1 until startPreview is called, so tests can wait for it to reach 0 or
    // more.
    std::atomic<int> initializeCalls{0}, startedWith{-1}, deinits{0};
    bool previewOk = true;
    std::wstring photoFolder, photoName;
    std::function<void(bool, std::wstring)> photoCallback;
    std::function<void(unsigned char*, long, long, long)> frameCallback;
    std::vector<std::thread> threads;

    ~ScriptedLibrary()
    {
        // Joined before the members go, because destroying a joinable std::thread ends the
        // program.
        for (auto& t : threads)
            t.join();
    }
    LumigrabFunctions functions()
    {
        LumigrabFunctions f;
        f.initialize = [this](bool, const std::function<void(bool)>& done) {
            ++initializeCalls;
            threads.emplace_back([done] { done(true); });
        };
        f.getDeviceList = [](std::vector<LumiqDeviceEntry>* out) {
            out->clear();
            out->push_back({L"Front Camera", L"", L"a", 0, 0, 1});
            out->push_back({L"Rear Camera", L"", L"b", 0, 0, 2});
            return true;
        };
        f.getResolutionList = [this](int, const std::function<void(std::vector<Lumigrab::LumiqResolution>)>& done) {
            // The list is copied into the thread's lambda, so the thread does not read the member
            // while a test is using it.
            threads.emplace_back([done, list = resolutions] { done(list); });
        };
        f.startPreview = [this](int, int index, const std::function<void(bool)>& done) {
            startedWith = index;
            threads.emplace_back([done, ok = previewOk] { done(ok); });
        };
        // Unlike the requests above, this one answers on the caller's thread, before it returns.
        f.changeResolution = [](int, const std::function<void(bool)>& done) { done(true); };
        f.getPreviewWidth = [] { return 1280; };
        f.getPreviewHeight = [] { return 720; };
        // Kept so that a test can deliver a frame at a moment of its choosing.
        f.installPreviewFrameCallback = [this](const auto& callback) { frameCallback = callback; };
        f.installTakePhotoCallback = [this](const auto& callback) { photoCallback = callback; };
        f.takePhoto = [this](std::wstring folder, std::wstring name, bool) {
            photoFolder = std::move(folder);
            photoName = std::move(name);
        };
        f.removeAllCallback = [] {};
        f.deInitCamera = [this] { ++deinits; };
        f.getLastErrorMsg = [] { return L"no camera"; };
        return f;
    }
};

// Gives up after 500 turns of at least 2 ms, about one second, without reporting it; the caller's
// expectations have to notice that the condition was not met.
void processUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
}

TEST_F(PreviewGl, BuiltInCameraStartsAtTheStoredResolution)
{
    // The number is the position in the scripted list that startPreview must receive: "1280,720"
    // is the second entry, so 1. "1280x720" lacks the comma form and falls back to 0.
    const std::vector<std::pair<QString, int>> cases{{"1280,720", 1}, {"1280x720", 0}, {"", 0}, {"1920,1080", 2}};
    for (const auto& [resolution, index] : cases) {
        ScriptedLibrary library;
        HvLumiqPreviewItem item(library.functions());
        item.setActiveDeviceName("Rear Camera");
        item.setActiveResolutionString(resolution);
        QSignalSpy started(&item, &HvLumiqPreviewItem::previewStarted);
        item.start();
        item.start(); // started already: no second initialisation
        processUntil([&] { return started.count() > 0; });
        EXPECT_EQ(library.initializeCalls, 1);
        EXPECT_EQ(library.startedWith, index) << resolution.toStdString();
        // "Rear Camera" is the second device in the scripted list, hence index 1.
        EXPECT_EQ(item.activeDeviceIndex(), 1);
        EXPECT_EQ(item.resolutionList().size(), 3);
        ASSERT_EQ(started.count(), 1);
        // The size comes from the library's reported width and height, so it is 1280 by 720 even
        // in the 1920,1080 case.
        EXPECT_EQ(item.previewStreamSize(), QSize(1280, 720));
        EXPECT_TRUE(item.isRenderTimerActive());
        EXPECT_FALSE(item.isProcessing());
        item.stop();
        EXPECT_FALSE(item.isRenderTimerActive());
    }
}

TEST_F(PreviewGl, AFailedBuiltInPreviewStartIsNotAnnounced)
{
    testsupport::ProcessLogCapture log;
    ScriptedLibrary library;
    library.previewOk = false;
    HvLumiqPreviewItem item(library.functions());
    QSignalSpy started(&item, &HvLumiqPreviewItem::previewStarted);
    item.start();
    processUntil([&] { return library.startedWith >= 0 && !item.isProcessing(); });
    // The condition is never true, so this pumps events for the full second; a late previewStarted
    // would be counted below.
    processUntil([] { return false; }); // let every queued answer arrive
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(item.isRenderTimerActive());
    EXPECT_TRUE(log.contains("no camera"));
}

TEST_F(PreviewGl, PhotographGoesToTheRequestedFileAndFreezesThePreview)
{
    ScriptedLibrary library;
    HvLumiqPreviewItem item(library.functions());
    item.start();
    processUntil([&] { return library.startedWith >= 0; });
    item.captureToLocation("/tmp/scans/photos/shot 1.jpg");
    EXPECT_EQ(library.photoFolder, L"/tmp/scans/photos"); // the library's own path form on Linux
    EXPECT_EQ(library.photoName, L"shot 1.jpg");
    EXPECT_TRUE(item.isCapturePending());
    item.captureToLocation("/tmp/other.jpg"); // ignored while one is pending
    EXPECT_EQ(library.photoName, L"shot 1.jpg");

    // Frames that arrive meanwhile are not taken.
    std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    // 64 bytes: 4 by 4 pixels of four bytes each.
    library.frameCallback(pixels.data(), static_cast<long>(pixels.size()), 4, 4);
    EXPECT_EQ(item.previewTextureId(), HvFramePreviewItem::kNoTexture);

    QSignalSpy completed(&item, &HvLumiqPreviewItem::imageCaptureCompleted);
    // The library reports a different path on purpose; the signal must carry the path that was
    // requested.
    library.photoCallback(true, L"C:\\elsewhere.jpg");
    processUntil([&] { return completed.count() > 0; });
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed[0][0].toString(), "/tmp/scans/photos/shot 1.jpg");
    EXPECT_FALSE(item.isCapturePending());

    // Now a frame becomes the preview texture; an external texture wins.
    library.frameCallback(pixels.data(), static_cast<long>(pixels.size()), 4, 4);
    const int texture = item.previewTextureId();
    EXPECT_NE(texture, HvFramePreviewItem::kNoTexture);
    item.setTextureID(12);
    EXPECT_EQ(item.previewTextureId(), 12);
    item.stop();
    GSGlobals::instance().flushGlDeletionsB();
}

} // namespace
