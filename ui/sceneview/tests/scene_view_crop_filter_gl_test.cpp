// The crop tool and the quality filter end to end: the view item's calls by
// name reach the engine-thread resources of a root item, whose GL passes edit
// the key frames of a synthetic room; the cut scan is saved and read back.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "scene/io/SceneSerialization.h"
#include "sensors/CameraHelper.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

// Runs the crop tool and the quality filter on a synthetic two-frame scan and measures the outcome
// in the key frames' depth images. The fixture wires an operator, a root item and a view item
// together on an offscreen GL context; a test calls the view item, lets the queued calls run and
// then reads the scene again. Cuts are judged by projecting depth pixels back into the view with
// the item's selection camera, so the camera has to stay put between a cut and its check. Previews
// are judged by comparing drawn frames, with the depth left as it was.
constexpr int kCropViewWidth = 640, kCropViewHeight = 480;
// The margin around a cut rectangle inside which no depth may be left.
constexpr double kCutMargin = 3.0;

// The scene belongs to the operator, which the root item's resources hand out by the scene's name;
// the view item then shows that same scene. Tests change it through the view item and read it
// directly through scene().
class SceneViewCropFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        // The probe asks the current GL context, so it has to follow the context's creation and
        // come before the GL work below.
        GpuCapabilities::instance().probe();
        installEngineSceneHelpers();
        engine::installKeyFrameRederivation();
        window_ = std::make_unique<QQuickWindow>();
        apiItem_ = std::make_unique<HvApiItem>();
        viewItem_ = std::make_unique<HvSceneViewItem>();
        apiItem_->setParentItem(window_->contentItem());
        ASSERT_NE(apiItem_->generalResources(), nullptr);
        op_ = new TarnOperator();
        Scene& scene = op_->sceneModel();
        // The name is the key under which the operator is looked up again further down; the two
        // strings must stay equal.
        scene.mName = "cropped-room";
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 2;
        options.cameraSize = CVD::ImageRef(320, 240);
        testsupport::buildSyntheticScene(scene, options);
        for (Quince* q : scene.mQuinces) {
            op_->cameraHelperCache.getOrCreateCameraFor(*q->mSourceCamera);
            // The builder leaves depth in CPU images, while the passes under test work on
            // textures, so each key frame's full-resolution depth is uploaded before a tool runs.
            q->uploadFusedDepthTexture(q->mFullResDepth, false);
        }
        apiItem_->generalResources()->setOperator(op_);
        ASSERT_TRUE(viewItem_->attach(apiItem_.get()));
        viewItem_->setSize(QSizeF(kCropViewWidth, kCropViewHeight));
        viewItem_->onFileLoaded(apiItem_->generalResources()->getOperatorForScene("cropped-room"), SceneState{});
        // The item's reference to the scene has to lock here; otherwise the tests would be calling
        // tools on a view with no scan.
        ASSERT_TRUE(viewItem_->scene().lock());
    }
    // Takes things down against the order of SetUp: the view first, then the scene, then the
    // process-wide hooks, so that the next test starts without them. Deleting GL objects needs a
    // context, so the queued deletions are flushed while gl_ still exists; it goes only with the
    // fixture itself.
    void TearDown() override
    {
        // The root item is null when SetUp stopped before making it, and the steps below use it.
        if (!apiItem_)
            return;
        viewItem_.reset();
        apiItem_->generalResources()->discardPrincipalScene();
        engine::installSceneHelpersMaker(nullptr);
        scene_hooks::setRederiveKeyFrameImages({});
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
        apiItem_.reset();
        window_.reset();
    }

    Scene& scene() { return op_->sceneModel(); }

    // The item pixel a key-frame pixel's scene point lands on; false behind the view.
    bool viewPixelOf(int keyFrame, int x, int y, QPointF& pixel)
    {
        TooN::Vector<3, float> p;
        // A pixel that has no scene point, such as one without depth, cannot land anywhere in the
        // view.
        if (!scene().unprojectQuincePixel(keyFrame, float(x), float(y), p))
            return false;
        // The projection already leads to item pixels: after the division by w no viewport step
        // follows.
        const QVector4D v = viewItem_->selectionCameraProjectionMatrix() * viewItem_->selectionCameraPoseMatrix() *
                            QVector4D(p[0], p[1], p[2], 1.0f);
        // Behind the camera w is not positive, and dividing by it would mirror the point into the
        // view as if it were visible.
        if (v.w() <= 0.0f)
            return false;
        pixel = QPointF(v.x() / v.w(), v.y() / v.w());
        return true;
    }

    // Depth pixels of all key frames, and those landing inside `rect` shrunk by `margin`.
    std::pair<int, int> countDepth(const QRectF& rect, double margin)
    {
        // With a margin of 3 a 160 x 120 rectangle shrinks to 154 x 114, which leaves pixels on
        // the cut's edge out of the count.
        const QRectF inner = rect.adjusted(margin, margin, -margin, -margin);
        int all = 0, inside = 0;
        for (int i = 0; i < int(scene().mQuinces.size()); ++i) {
            const CVD::Image<unsigned short>& depth = scene().mQuinces[std::size_t(i)]->mDepth;
            for (int y = 0; y < depth.size().y; ++y)
                for (int x = 0; x < depth.size().x; ++x) {
                    // Depth 0 marks a pixel without a measurement, which is also what a removed
                    // point becomes.
                    if (depth[CVD::ImageRef(x, y)] == 0)
                        continue;
                    // Counted before projecting, so the total also holds points outside the view
                    // or behind it, and does not depend on the camera.
                    ++all;
                    QPointF pixel;
                    if (viewPixelOf(i, x, y, pixel) && inner.contains(pixel))
                        ++inside;
                }
        }
        return {all, inside};
    }

    // Several rounds, because a call that is handled may queue another one, for instance an answer
    // back to the view.
    void runQueuedCalls()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Made once the application exists.
    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    // Members are destroyed in reverse order, so the context declared above outlives the window
    // and the items even when TearDown returns early.
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<HvApiItem> apiItem_;
    std::unique_ptr<HvSceneViewItem> viewItem_;
    // A bare pointer to the operator given to the root item's resources; the fixture never deletes
    // it, and it must not be used once the scene is discarded.
    TarnOperator* op_ = nullptr;
};

// Checks the cut twice with the same rectangle and camera: first in the live scene, then in a
// second scene read from the saved file. The second check shows that the edited depth is what gets
// written.
TEST_F(SceneViewCropFilter, ARectangleCutInTheViewIsGoneAfterSavingAndReopening)
{
    // The view from the first key frame's camera, and a rectangle around
    // where that key frame's centre appears.
    const TooN::SIM3<double> keyFramePose = scene().mQuinces[0]->mPose;
    // SE3 carries no scale, so only the rotation and translation of the key frame's SIM3 pose are
    // passed on.
    viewItem_->viewInteractionHandler().setCameraPoseAndDistance(
        TooN::SE3<double>(keyFramePose.get_rotation(), keyFramePose.get_translation()), 1000.0);
    const CVD::ImageRef frame = scene().mQuinces[0]->mDepth.size();
    QPointF centre;
    ASSERT_TRUE(viewPixelOf(0, frame.x / 2, frame.y / 2, centre));
    ASSERT_TRUE(QRectF(0, 0, kCropViewWidth, kCropViewHeight).contains(centre)) << centre.x() << ", " << centre.y();
    // 80 and 60 pixels to each side of the centre, clipped to the view: a centre at (320, 240)
    // gives x from 240 to 400 and y from 180 to 300.
    const QRectF cut = QRectF(centre - QPointF(80, 60), QSizeF(160, 120)).intersected(
        QRectF(0, 0, kCropViewWidth, kCropViewHeight));
    const auto [before, insideBefore] = countDepth(cut, kCutMargin);
    // Without enough points inside beforehand, finding none afterwards would prove nothing.
    ASSERT_GT(insideBefore, 100) << "the rectangle shows part of the scan";

    viewItem_->setFrustumSelectionActive(true);
    // The edges go in as top, bottom, left, right, which is not the order of QRectF's own
    // constructor.
    viewItem_->removeFrustumFromSelection(float(cut.top()), float(cut.bottom()), float(cut.left()), float(cut.right()));
    viewItem_->applySelectionCropping();
    runQueuedCalls();
    const auto [after, insideAfter] = countDepth(cut, kCutMargin);
    EXPECT_EQ(insideAfter, 0);
    // The total has to drop as well: with 20000 depth pixels of which 4000 lie inside, fewer than
    // 18000 may be left.
    EXPECT_LT(after, before - insideBefore / 2);
    viewItem_->setFrustumSelectionActive(false);

    QTemporaryDir dir;
    const std::string path = dir.filePath("cropped.hv").toStdString();
    serializeScene(scene(), nullptr, path, SerializeHv);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    Scene reopened;
    CameraHelperCache helpers;
    bool processed = false;
    ASSERT_TRUE(deserializeScene(in, reopened, helpers, nullptr, nullptr, nullptr, &processed, nullptr, nullptr, -1));
    ASSERT_EQ(reopened.mQuinces.size(), scene().mQuinces.size());
    int reopenedDepth = 0, reopenedInside = 0;
    const QRectF inner = cut.adjusted(kCutMargin, kCutMargin, -kCutMargin, -kCutMargin);
    for (int i = 0; i < int(reopened.mQuinces.size()); ++i) {
        const CVD::Image<unsigned short>& depth = reopened.mQuinces[std::size_t(i)]->mDepth;
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                // Unprojected with the poses and cameras of the reopened scene but projected with
                // the live view's camera, so an error in what was saved would move points into the
                // rectangle too.
                TooN::Vector<3, float> p;
                if (depth[CVD::ImageRef(x, y)] == 0 || !reopened.unprojectQuincePixel(i, float(x), float(y), p))
                    continue;
                ++reopenedDepth;
                const QVector4D v = viewItem_->selectionCameraProjectionMatrix() * viewItem_->selectionCameraPoseMatrix() *
                                    QVector4D(p[0], p[1], p[2], 1.0f);
                if (v.w() > 0.0f && inner.contains(QPointF(v.x() / v.w(), v.y() / v.w())))
                    ++reopenedInside;
            }
    }
    EXPECT_LT(reopenedDepth, before);
    EXPECT_EQ(reopenedInside, 0);
}

// Weights in vertical bands; the slider's threshold lies between two of them.
TEST_F(SceneViewCropFilter, AFilterThresholdRemovesExactlyThePixelsUnderIt)
{
    const unsigned char bands[] = {51, 115, 133, 230};  // 0.2, 0.45, 0.52, 0.9
    const CVD::ImageRef half = scene().mQuinces[0]->mDepth.size();
    // Band width in depth pixels; the weight image is twice as large, hence 2 * bandWidth there.
    // For a depth image 160 wide the bands are 40: weight column 85 gives 85 / 80 = 1, and its
    // depth column 42 gives 42 / 40 = 1, the same band. The min keeps leftover columns in the last
    // band.
    const int bandWidth = half.x / 4;
    const CVD::ImageRef full(half.x * 2, half.y * 2);
    CVD::Image<unsigned char> weights(full);
    for (int y = 0; y < full.y; ++y)
        for (int x = 0; x < full.x; ++x)
            weights[CVD::ImageRef(x, y)] = bands[std::min(3, x / (2 * bandWidth))];
    for (Quince* q : scene().mQuinces)
        q->uploadWeightTexture(weights);
    // A threshold of 0 removes nothing: what the GPU round trip keeps is the
    // depth to compare with.
    viewItem_->setQtsActive(true);
    viewItem_->setQtsThreshold(0.0);
    viewItem_->applyQualityThresholdFilter();
    runQueuedCalls();
    std::vector<CVD::Image<unsigned short>> depthBefore;
    // Copied pixel by pixel into images of their own, so the second filter pass cannot alter the
    // values it is compared with.
    for (Quince* q : scene().mQuinces) {
        depthBefore.push_back(CVD::Image<unsigned short>(q->mDepth.size()));
        for (int y = 0; y < half.y; ++y)
            for (int x = 0; x < half.x; ++x)
                depthBefore.back()[CVD::ImageRef(x, y)] = q->mDepth[CVD::ImageRef(x, y)];
    }
    // 0.49 is 0.7 x 0.7. On the byte scale that is 0.49 x 255 = 124.95, so the bands of 115 and
    // below must go and those of 133 and above must stay.
    viewItem_->setQtsThreshold(0.7);  // 0.49 without a weight scale
    EXPECT_FLOAT_EQ(viewItem_->qualityFilterValue(), 0.49f);
    viewItem_->applyQualityThresholdFilter();
    runQueuedCalls();
    // The baseline is matched to key frames by index, which holds only if the filter removed no
    // key frame.
    ASSERT_EQ(scene().mQuinces.size(), depthBefore.size());
    int removed = 0, kept = 0;
    for (std::size_t i = 0; i < depthBefore.size(); ++i)
        for (int y = 2; y < half.y - 2; ++y)
            for (int x = 0; x < half.x; ++x) {
                // Band edges mix two weights in the downsampled depth.
                if (x % bandWidth < 2 || x % bandWidth >= bandWidth - 2 || depthBefore[i][CVD::ImageRef(x, y)] == 0)
                    continue;
                const bool under = bands[std::min(3, x / bandWidth)] < 0.49f * 255.0f;
                const unsigned short now = scene().mQuinces[i]->mDepth[CVD::ImageRef(x, y)];
                if (under) {
                    EXPECT_EQ(now, 0) << "key frame " << i << " at " << x << ", " << y;
                    ++removed;
                } else {
                    EXPECT_GT(now, 0) << "key frame " << i << " at " << x << ", " << y;
                    ++kept;
                }
            }
    // Both counts must be large, or the comparisons above could pass by having skipped nearly
    // every pixel.
    EXPECT_GT(removed, 1000);
    EXPECT_GT(kept, 1000);
}

TEST_F(SceneViewCropFilter, CroppingEverythingRemovesTheWholeScene)
{
    QSignalSpy removed(apiItem_->generalResources(), &HvGeneralResources::wholeSceneRemoved);
    QStringList usage;
    // The reporter is static and holds a reference to the local list, so it has to be taken out
    // again before the list goes. It is removed before the queued calls run, so the event expected
    // below must be reported during the apply call itself.
    HvSceneViewItem::setAnalyticsReporter([&usage](const QString& event, const QString& value) {
        usage.append(value.isEmpty() ? event : event + " " + value);
    });
    viewItem_->setFrustumSelectionActive(true);
    // Nothing has been cut from the selection yet, so inverting it marks the whole scan.
    viewItem_->invertSelection();  // every point marked to be cut
    viewItem_->applySelectionCropping();
    HvSceneViewItem::setAnalyticsReporter(nullptr);
    runQueuedCalls();
    EXPECT_TRUE(scene().mQuinces.empty());
    EXPECT_EQ(removed.size(), 1);
    // One entry without a trailing value: the event was sent once, with an empty value string.
    EXPECT_EQ(usage, QStringList{"ApplyCrop"});
}

// Before Apply the tools only preview: the view's frame of the key frames
// changes colour where the filter would remove points or the rectangle cuts,
// and the depth stays.
TEST_F(SceneViewCropFilter, TheToolsPreviewInTheViewsColoursBeforeApply)
{
    const TooN::SIM3<double> keyFramePose = scene().mQuinces[0]->mPose;
    viewItem_->viewInteractionHandler().setCameraPoseAndDistance(
        TooN::SE3<double>(keyFramePose.get_rotation(), keyFramePose.get_translation()), 1000.0);
    const CVD::ImageRef half = scene().mQuinces[0]->mDepth.size();
    // The left half gets weight 25, about 0.10, and the right half 230, about 0.90, one on each
    // side of the 0.49 used as the threshold below.
    CVD::Image<unsigned char> weights(CVD::ImageRef(half.x * 2, half.y * 2));
    for (int y = 0; y < weights.size().y; ++y)
        for (int x = 0; x < weights.size().x; ++x)
            weights[CVD::ImageRef(x, y)] = x < weights.size().x / 2 ? 25 : 230;
    for (Quince* q : scene().mQuinces)
        q->uploadWeightTexture(weights);
    sceneviewtest::ensureRenderThreadPool();
    // createRenderer hands over a new object through its base type, and the unique_ptr takes
    // ownership of it.
    std::unique_ptr<HvSceneDrawer> drawer(static_cast<HvSceneDrawer*>(viewItem_->createRenderer()));
    std::unique_ptr<QOpenGLFramebufferObject> fbo(
        drawer->createFramebufferObject(QSize(kCropViewWidth, kCropViewHeight)));
    runQueuedCalls();
    const auto frame = [&] { return sceneviewtest::drawFullFrames(*viewItem_, *drawer, *fbo, 1); };
    // Pixels of the scan within `area`, and those the second frame marks red
    // where the first did not show them red.
    const auto changed = [](const QImage& a, const QImage& b, const QRect& area) {
        // Red measured against the mean of green and blue, so a mere change of brightness does not
        // count. Grey (90, 90, 90) has redness 0; tinted to (160, 70, 70) it has 90, well over the
        // 40 asked for below.
        const auto redness = [](QRgb p) { return qRed(p) - (qGreen(p) + qBlue(p)) / 2; };
        int drawn = 0, differing = 0;
        // QRect's bottom and right are the last pixels inside, hence <= and not <.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                // Transparent in the first frame means that no scan was drawn there, so the pixel
                // belongs to neither count.
                if (qAlpha(p) == 0)
                    continue;
                ++drawn;
                differing += redness(q) - redness(p) > 40;
            }
        return std::make_pair(drawn, differing);
    };
    const QRect whole(0, 0, kCropViewWidth, kCropViewHeight);
    const QImage plain = frame();
    const int depthPixelsBefore = countDepth(QRectF(whole), 0.0).first;
    // Compared with itself the frame has no differences; only the number of drawn pixels is of use
    // here.
    ASSERT_GT(changed(plain, plain, whole).first, 10000) << "the view shows the room";

    viewItem_->setQtsActive(true);
    viewItem_->setQtsThreshold(0.7);
    const QImage filtered = frame();
    const auto [drawnF, differingF] = changed(plain, filtered, whole);
    // About half of the drawn pixels should turn red. The bounds are wide because the two halves
    // need not cover equal areas of the view: of 40000 drawn, between 10000 and 30000 may be
    // marked.
    EXPECT_GT(differingF, drawnF / 4) << "the low-weight half is marked";
    EXPECT_LT(differingF, drawnF * 3 / 4) << "the high-weight half is not";
    viewItem_->setQtsActive(false);
    EXPECT_EQ(changed(plain, frame(), whole).second, 0) << "leaving the filter leaves the colours";

    // The middle of the view: x from 160 to 479 and y from 120 to 359.
    const QRect cut(kCropViewWidth / 4, kCropViewHeight / 4, kCropViewWidth / 2, kCropViewHeight / 2);
    viewItem_->setFrustumSelectionActive(true);
    viewItem_->removeFrustumFromSelection(float(cut.top()), float(cut.bottom()), float(cut.left()),
                                          float(cut.right()));
    runQueuedCalls();
    const QImage cropped = frame();
    // Eight pixels in from each edge, leaving 304 x 224, so that the border of the marking does
    // not count against it.
    const QRect inside = cut.adjusted(8, 8, -8, -8);
    const auto [drawnIn, differingIn] = changed(plain, cropped, inside);
    ASSERT_GT(drawnIn, 1000);
    EXPECT_GT(differingIn, drawnIn * 9 / 10) << "what the rectangle cuts is marked";
    // The strip covers columns 0 to 127, clear of the cut's left edge at 160; a few stray pixels
    // are tolerated.
    EXPECT_LT(changed(plain, cropped, QRect(0, 0, kCropViewWidth / 5, kCropViewHeight)).second, 50)
        << "outside it nothing is";
    viewItem_->setFrustumSelectionActive(false);

    EXPECT_EQ(countDepth(QRectF(whole), 0.0).first, depthPixelsBefore) << "a preview removes nothing";
    // Released by hand to have the drawer go before its framebuffer; as locals they would go the
    // other way round. Both are gone before TearDown destroys the view item.
    drawer.reset();
    fbo.reset();
}

} // namespace
