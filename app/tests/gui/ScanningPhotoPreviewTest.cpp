// The scanning page's photo preview as a user watches it while recording:
// the program itself in this process, the playback camera recording a few
// scenes and walks, the small colour preview grabbed from the window at the
// moment each key frame is announced; then the key frames of the scan shown
// on the 3D page.

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/capture/live/HvTrackingItem.h"
#include "ui/sceneview/HvSceneViewItem.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace photopreview {

using programgui::Program;

// The share of an image region's pixels that are black (no channel above 8).
double blackShare(const QImage& shot, const QRect& region)
{
    const QRect inside = region.intersected(shot.rect());
    if (inside.isEmpty())
        return 1.0;
    long black = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            black += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) <= 8 ? 1 : 0;
        }
    return double(black) / (double(inside.width()) * inside.height());
}

template <typename Pixel>
double blackShare(const CVD::Image<Pixel>& image)
{
    const long count = long(image.size().x) * image.size().y;
    if (count <= 0)
        return 1.0;
    const long black = std::count_if(image.data(), image.data() + count, [](const Pixel& p) {
        return std::max({p.red, p.green, p.blue}) <= 8;
    });
    return double(black) / double(count);
}

// What the preview shows now: the window drawn afresh (the preview takes the
// texture the page last handed it), its region's share of black.
double previewBlackShare(const Program& program, QQuickItem* preview)
{
    const QImage shot = program.window()->grabWindow();
    const qreal ratio = program.window()->devicePixelRatio();
    const QRectF area = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height()));
    const QRect pixels(QPointF(area.left() * ratio, area.top() * ratio).toPoint(),
                       QPointF(area.right() * ratio - 1, area.bottom() * ratio - 1).toPoint());
    return blackShare(shot.convertToFormat(QImage::Format_RGB32), pixels);
}

constexpr double kBlack = 0.95;

// The scenes and walks recorded: the default room, the corridor, and a fast
// sweep of a furnished room that loses tracking and finds it again, storing
// relocalisation frames all the while (a case that failed before).
struct Walk {
    const char* name;
    const char* folder;
    int keyFrames;  // recorded until the scan has these
};

const Walk kWalks[] = {
    {"RoomDefault", ORBEX_DEFAULT_SEQUENCE_DIR, 4},
    {"Corridor", ORBEX_CORRIDOR_SEQUENCE_DIR, 4},
    {"RoomFastLost", ORBEX_SHARED_DATA_DIR "/room-fast-lost", 3},
};

class ScanningPhotoPreview : public ::testing::TestWithParam<Walk> {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// Each new key frame, and many a tracked frame, stores the relocalisation
// frame's grey image beside the colour frame, and the first key frame
// changes the colour image's size: the preview keeps the colour frame, at the
// moment the key frame is announced and on every frame of the scan. The key
// frames of the saved scan, which the 3D page draws and the key-frame photos
// are taken from, keep their colour images too.
TEST_P(ScanningPhotoPreview, ThePreviewKeepsTheCameraImageThroughEachKeyFrame)
{
    const Walk walk = GetParam();
    const int status = programgui::runProgram([&walk](Program& program) {
        ASSERT_EQ(program.askAutomation("StartNewScan"), "OK");
        ASSERT_TRUE(program.waitForAutomationReply("IsSensorRunning", "YES")) << "the playback camera did not stream";
        QObject* tracker = program.find("scanTracker");
        auto* scanning = qobject_cast<HvTrackingItem*>(tracker);
        ASSERT_NE(scanning, nullptr);
        QQuickItem* preview = nullptr;
        ASSERT_TRUE(program.waitUntil([&] {
            preview = program.item("threeDCameraPreview");
            return preview != nullptr && preview->isVisible() && preview->width() > 0 &&
                   scanning->get3DCam2DImageTexNum() >= 0;
        }, 60000)) << "no photo preview on the scanning page";
        // Before recording the preview shows the camera: the grab sees it.
        ASSERT_TRUE(program.waitUntil([&] { return previewBlackShare(program, preview) < kBlack; }, 30000))
            << "the preview never showed the camera image";

        // At each new key frame count, the preview as it is drawn then; and
        // on every frame, whether the page had an image to hand it.
        std::vector<std::pair<int, double>> atKeyFrames;
        int framesWithoutImage = 0, recordedFrames = 0;
        bool recording = false;
        QObject context;
        QObject::connect(scanning, &HvTrackingItem::numKfsChanged, &context, [&] {
            if (recording && scanning->sceneSize() > 0)
                atKeyFrames.emplace_back(scanning->sceneSize(), previewBlackShare(program, preview));
        });
        QObject::connect(scanning, &HvTrackingItem::handledTrackingFrame, &context, [&] {
            if (!recording)
                return;
            ++recordedFrames;
            if (scanning->get3DCam2DImageTexNum() < 0)
                ++framesWithoutImage;
        });
        recording = true;
        ASSERT_EQ(program.askAutomation("StartMapping"), "OK");
        const bool enough = program.waitUntil([&] { return scanning->sceneSize() >= walk.keyFrames; }, 300000);
        recording = false;
        QObject::disconnect(&context, nullptr, nullptr, nullptr);
        ASSERT_TRUE(enough) << "the scan made fewer than " << walk.keyFrames << " key frames";
        // One grab per output that changed the count; the first key frame's
        // is always among them, being the one that stores the first
        // relocalisation frame.
        ASSERT_GE(atKeyFrames.size(), std::size_t(walk.keyFrames) - 1);
        EXPECT_EQ(atKeyFrames.front().first, 1);
        for (const auto& [count, black] : atKeyFrames)
            EXPECT_LT(black, kBlack) << "the preview was black as key frame " << count << " was added";
        EXPECT_EQ(framesWithoutImage, 0) << "of " << recordedFrames << " recorded frames";

        // The 3D page's scan: every key frame keeps the frame's colour image.
        ASSERT_EQ(program.askAutomation("StopMapping"), "OK");
        ASSERT_NE(program.waitForShownScan(), nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
        ASSERT_TRUE(engine);
        const Scene& scene = engine->sceneModel();
        ASSERT_GE(scene.mQuinces.size(), std::size_t(walk.keyFrames));
        for (std::size_t i = 0; i < scene.mQuinces.size(); ++i) {
            const Quince& keyFrame = *scene.mQuinces[i];
            ASSERT_GT(keyFrame.mColor.size().x, 0) << "key frame " << i;
            EXPECT_LT(blackShare(keyFrame.mColor), 0.5) << "key frame " << i;
        }
    }, 2, QString::fromUtf8(walk.folder));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, ScanningPhotoPreview, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

} // namespace photopreview
