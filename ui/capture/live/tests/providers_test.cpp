/*
 * Checks the two image providers that hand key frames and relocalizer frames to the screens, using
 * engines filled with tiny images whose pixel values reveal which frame was served. The helpers
 * build an engine, fill its scene or its relocalizer ring, and announce it to a provider; the
 * tests then request images by id and read pixels back. Provider and test share that engine, so
 * the order of announcing, releasing and resetting it is part of what is tested. Two tests add a
 * second thread and hold a lock, to show that a read waits for the scene and that the announcement
 * of null waits for a read.
 */
#include "ui/capture/live/HvQuinceImageProvider.h"
#include "ui/capture/live/HvRelocImageProvider.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/reloc/Relocalizer.h"
#include "ui/capture/live/HvTrackingItem.h"

namespace {


// The engine gets its tracking parts at construction, because the relocalizer tests reach the ring
// through trackingParts(). The shared pointer lets a test drop its own reference with reset()
// part-way through.
boost::shared_ptr<TarnOperator> engineWithParts()
{
    return boost::make_shared<TarnOperator>(engine::makeSceneModelForEngine(),
                                            std::make_unique<engine::LiveTrackingParts>());
}

// Key frames of 8 x 6 pixels whose colour encodes the index; pixel (1, 1)
// carries the invalid-colour key and pixel (2, 1) has no depth.
void addKeyFrames(TarnOperator& engine, int count)
{
    // An ASSERT needs a function that returns void, and it leaves this helper alone: the calling
    // test would carry on with an empty scene.
    Scene* scene = engine::sceneOf(engine.scene());
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < count; ++i) {
        auto* quince = new Quince(TooN::SIM3<double>());
        // Red is ten times the index, so frame 3 is recognised by red 30. The cast to a byte keeps
        // this unique up to index 25 (250); index 26 would wrap to 4.
        quince->mColor = CVD::Image<CVD::Rgb<unsigned char>>(
            CVD::ImageRef(8, 6), CVD::Rgb<unsigned char>(static_cast<unsigned char>(10 * i), 100, 200));
        quince->mColor[CVD::ImageRef(1, 1)] = CVD::Rgb<unsigned char>(245, 59, 229);
        quince->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(8, 6), 1000);
        quince->mDepth[CVD::ImageRef(2, 1)] = 0;
        // Frame 0 sits exactly on the limit that isAppendableFrame tests, and the other frames lie
        // well below it, so both sides of the comparison are covered.
        quince->mScore.score = i == 0 ? 4900.0f : 1000.0f;
        scene->mQuinces.push_back(quince);
    }
}

TEST(QuinceImageProvider, IdFormsPlaceholdersAndAlpha)
{
    testsupport::guiApplication();
    auto engine = engineWithParts();
    addKeyFrames(*engine, 5);
    HvQuinceImageProvider provider;
    SceneState state;
    // The count in the state has to match the number of key frames added above, since the list of
    // ids and the valid index range are checked against five.
    state.numQuinces = 5;
    provider.onFileLoaded(engine, state);
    EXPECT_EQ(provider.getStringList().size(), 5);
    EXPECT_TRUE(provider.getStringList().last().endsWith("/4"));
    EXPECT_EQ(provider.expectedImageSizeLowRes(), QSize(8, 6));
    EXPECT_EQ(provider.expectedImageSizeHighRes(), QSize(8, 6)) << "no high-resolution image: the low one's size";

    QSize size;
    const QImage plain = provider.requestImage("3", &size, QSize());
    ASSERT_EQ(plain.size(), QSize(8, 6));
    EXPECT_EQ(size, QSize(8, 6));
    for (const char* id : {"lowres/3", "LOWRES/3", "highres/rgb/3"})
        EXPECT_EQ(provider.requestImage(id, nullptr, QSize()), plain) << id;
    // Ten times index 3 gives 30, which proves that the id picked the right frame and not merely
    // an image of the right size.
    EXPECT_EQ(qRed(plain.pixel(0, 0)), 30);
    EXPECT_EQ(qAlpha(plain.pixel(1, 1)), 0) << "the key colour is transparent";
    EXPECT_EQ(qAlpha(plain.pixel(2, 1)), 255) << "without rgba depth gives no alpha";
    const QImage rgba = provider.requestImage("rgba/3", nullptr, QSize());
    EXPECT_EQ(qAlpha(rgba.pixel(2, 1)), 0);
    EXPECT_EQ(qBlue(rgba.pixel(2, 1)), 200) << "colour stays where depth is missing";
    // A request with two positive sides is met exactly, even though 100 x 50 does not have the 4:3
    // shape of the 8 x 6 image. A zero side, as in the next request, means no scaling.
    EXPECT_EQ(provider.requestImage("3", nullptr, QSize(100, 50)).size(), QSize(100, 50));
    EXPECT_EQ(provider.requestImage("3", nullptr, QSize(0, 50)).size(), QSize(8, 6));

    // Requests the screens never form, and indices outside the scan, get the
    // placeholder instead of an exception on the loader thread.
    for (const char* id : {"5", "-1", "x", "lowres/", "3x"}) {
        // "5" is the first index past five frames, and "3x" starts with a valid index yet is
        // refused, so the whole text after the prefix must be a number. The size argument is
        // passed here to cover the placeholder path with a non-null pointer.
        const QImage image = provider.requestImage(id, &size, QSize());
        EXPECT_EQ(image.size(), QSize(1, 1)) << id;
        EXPECT_EQ(image.format(), QImage::Format_RGB888) << id;
    }

    EXPECT_FALSE(provider.isAppendableFrame(0)) << "a score of exactly 4900 is not appendable";
    EXPECT_TRUE(provider.isAppendableFrame(1));
    EXPECT_FALSE(provider.isAppendableFrame(5));

    // The start of a load empties the list while the engine still exists. The test then drops its
    // reference, and a late content change must still leave the count at zero.
    provider.onStartSceneLoad();
    EXPECT_TRUE(provider.getStringList().isEmpty());
    engine.reset();
    provider.onSceneContentHasChanged();
    EXPECT_EQ(provider.getNumQuinces(), 0);
}

// A read waits while the engine thread holds the scene busy (filtering and
// cropping free key-frame images under that hold).
TEST(QuinceImageProvider, ReadsWaitForTheSceneBusyGate)
{
    testsupport::guiApplication();
    auto engine = engineWithParts();
    addKeyFrames(*engine, 1);
    HvQuinceImageProvider provider;
    SceneState state;
    state.numQuinces = 1;
    provider.onFileLoaded(engine, state);
    // The gate is taken before the reader starts, so the read is certain to find the scene busy.
    engine->busyState().acquire();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        provider.requestImage("0", nullptr, QSize());
        done = true;
    });
    // The pause gives an unhindered read ample time to finish and set the flag. The check after it
    // is an EXPECT because an early return would destroy a joinable thread, which ends the
    // program.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    // The release has to come before the join: the reader waits for the gate, so joining first
    // would block for good.
    engine->busyState().release();
    reader.join();
    EXPECT_TRUE(done.load());
}

TEST(QuinceImageProvider, SectionsAndCentreAlpha)
{
    testsupport::guiApplication();
    HvQuinceImageProvider provider;
    QImage odd(3, 3, QImage::Format_RGBA8888);
    odd.fill(qRgba(0, 0, 0, 10));
    odd.setPixel(1, 1, qRgba(0, 0, 0, 77));
    // With odd sides there is a single middle pixel, (1, 1), and its alpha comes back unmixed with
    // the surrounding 10.
    EXPECT_EQ(provider.getCenterAlpha(odd), 77);
    QImage even(4, 4, QImage::Format_RGBA8888);
    even.fill(qRgba(0, 0, 0, 0));
    even.setPixel(2, 2, qRgba(0, 0, 0, 40));
    even.setPixel(3, 3, qRgba(0, 0, 0, 80));
    // With even sides four pixels are averaged: (40 + 0 + 0 + 80) / 4 = 30 for the block from (2,
    // 2) to (3, 3). The block from (1, 1) to (2, 2) would give 10.
    EXPECT_EQ(provider.getCenterAlpha(even), 30);

    QImage row(3, 2, QImage::Format_RGBA8888);
    row.fill(0);
    row.setPixel(1, 0, qRgba(200, 200, 200, 200));
    // A shift of half a pixel blends a pixel equally with its right neighbour: 0.5 * 0 + 0.5 * 200
    // = 100 at column 0, and 0.5 * 200 + 0.5 * 0 = 100 at column 1. Column 2 has no right
    // neighbour.
    shiftSubPixel(row, 0.5f, 0.0f);
    EXPECT_EQ(qRed(row.pixel(0, 0)), 100);
    EXPECT_EQ(qRed(row.pixel(1, 0)), 100);
    EXPECT_EQ(qRed(row.pixel(2, 0)), 0) << "the last column keeps its value";

    auto engine = engineWithParts();
    addKeyFrames(*engine, 1);
    SceneState state;
    state.numQuinces = 1;
    provider.onFileLoaded(engine, state);
    // A 4 x 4 section centred on (0, 0) starts two pixels up and left of the key frame. Section
    // pixel (2, 2) is therefore frame pixel (0, 0), and (3, 3) is frame pixel (1, 1).
    const QImage section = provider.getImageSectionRGBA(0, 0.0f, 0.0f, 4, 4, true);
    ASSERT_EQ(section.size(), QSize(4, 4));
    EXPECT_EQ(qAlpha(section.pixel(0, 0)), 0) << "outside the key frame";
    EXPECT_EQ(qAlpha(section.pixel(2, 2)), 255) << "the bottom-right quarter shows the image";
    EXPECT_EQ(qAlpha(section.pixel(3, 3)), 0) << "the key-coloured pixel (1, 1)";
}

// Fills the whole relocalizer ring by hand, so that the provider has frames to serve without any
// tracking having run.
struct RelocFixture {
    RelocFixture() : engine(engineWithParts())
    {
        Relocalizer* reloc = engine->trackingParts().relocalizer();
        auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(32, 24), std::vector<float>{26.0f, 26.0f, 15.5f, 11.5f});
        auto helper = std::make_shared<LinearCameraHelper>(camera);
        // The shared pointer takes over what the factory's result releases, so all frames of the
        // ring can point to one sensor description.
        std::shared_ptr<SensorProperties> sensor(createSensorProperties(kSensorRealsenseD435).release());
        for (int i = 0; i < reloc->frameCount(); ++i) {
            RelocFrame& frame = reloc->frame(i);
            frame.cameraHelper = helper;
            frame.sensorProperties = sensor;
            frame.pyramidsRaw.allocate(CVD::ImageRef(32, 24), 0);
            frame.pyramidsFiltered.allocate(CVD::ImageRef(32, 24), 0);
            // The colour image is 16 x 12 while the pyramids are 32 x 24, so a size check shows
            // which of them the provider reports. Red holds the frame's index.
            frame.colour = CVD::Image<CVD::Rgba<unsigned char>>(
                CVD::ImageRef(16, 12), CVD::Rgba<unsigned char>(static_cast<unsigned char>(i), 0, 0, 255));
        }
    }
    boost::shared_ptr<TarnOperator> engine;
};

TEST(RelocImageProvider, ServesTheRingAndPlaceholdersOutsideIt)
{
    testsupport::guiApplication();
    HvRelocImageProvider provider;
    EXPECT_EQ(provider.requestImage("0", nullptr, QSize()).size(), QSize(1, 1)) << "before any scan";

    RelocFixture fixture;
    Relocalizer* reloc = fixture.engine->trackingParts().relocalizer();
    // Fixes the range 0 to 24 that the literal ids and the log text further down rely on.
    ASSERT_EQ(reloc->countUsableFrames(), 25);
    // The spy is attached before the scene is announced, otherwise the one expected signal would
    // be missed.
    QSignalSpy sizeChanged(&provider, &HvRelocImageProvider::expectedImageSizeChanged);
    provider.onSceneChanged(fixture.engine.get());
    EXPECT_EQ(provider.expectedImageSize(), QSize(16, 12));

    testsupport::ProcessLogCapture log;
    const QImage last = provider.requestImage("24", nullptr, QSize());
    ASSERT_EQ(last.size(), QSize(16, 12));
    EXPECT_EQ(qRed(last.pixel(0, 0)), 24);
    const QImage outside = provider.requestImage("25", nullptr, QSize());
    EXPECT_EQ(outside.size(), QSize(1, 1));
    EXPECT_EQ(outside.format(), QImage::Format_RGB888);
    EXPECT_TRUE(log.contains("HvRelocImageProvider::requestImage: index 25 of 0 .. 24"));
    EXPECT_EQ(provider.requestImage("image/x", nullptr, QSize()).size(), QSize(1, 1)) << "no exception";
    EXPECT_EQ(provider.requestImage("3", nullptr, QSize(160, 120)).size(), QSize(160, 120));
    EXPECT_EQ(sizeChanged.count(), 1);

    // The engine is announced gone: later requests never touch it.
    provider.onSceneChanged(nullptr);
    // The last known size outlives the engine. The provider was given a raw pointer, so null has
    // to be announced before the engine is reset on the next line.
    EXPECT_EQ(provider.expectedImageSize(), QSize(16, 12));
    fixture.engine.reset();
    EXPECT_EQ(provider.requestImage("3", nullptr, QSize()).size(), QSize(1, 1));
}

// The announcement of null waits for a read in progress: once it returns,
// the engine may go.
TEST(RelocImageProvider, NullAnnouncementWaitsForAReadInProgress)
{
    testsupport::guiApplication();
    RelocFixture fixture;
    HvRelocImageProvider provider;
    provider.onSceneChanged(fixture.engine.get());
    Relocalizer* reloc = fixture.engine->trackingParts().relocalizer();
    std::atomic<bool> announced{false};
    std::thread reader;
    {
        // Hold the ring so the read stalls inside the provider.
        std::unique_lock<std::mutex> ring(reloc->mutex);
        // The reader gets as far as the ring's mutex and waits there, already using the engine.
        // The pause after it lets it get that far before the announcer starts.
        reader = std::thread([&] { provider.requestImage("1", nullptr, QSize()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::thread announcer([&] {
            provider.onSceneChanged(nullptr);
            announced = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(announced.load()) << "the read still holds the engine";
        // Unlocking must precede the join: the announcer waits for the read and the read waits for
        // the ring, so joining under the lock would deadlock.
        ring.unlock();
        announcer.join();
    }
    reader.join();
    EXPECT_TRUE(announced.load());
}

} // namespace
