// The scene view item's picks on synthetic read-backs: the patches it cuts
// from the renderer, the point it picks from a depth patch, what each purpose
// means, the dimensioning planes, the crop and filter tools' guards, and the
// fill volume waiting for the depth of the view it measures.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>

#include <QCoreApplication>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "render/SceneRenderer.h"
#include "render/tests/ReadBackOnlyRenderer.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/SceneMeasurementSet.h"

namespace {

// With the 60 degree field of view set in SetUp, this width gives a focal length of 640 / tan 30°
// = 1108.5 pixels, so one pixel covers about 0.9 mm at a distance of 1 m.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;

// Runs the item against a renderer whose depth and colour images the tests fill by hand. A pick
// therefore sees exactly the pixels written, and no scene has to be drawn.
class SceneViewPickingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        renderer_ = boost::make_shared<rendertest::ReadBackOnlyRenderer>();
        // The renderer's view and the item get the same size, so item pixels and read-back pixels
        // coincide. The size is set before fillDepth, which writes the full 1280 by 720 pixels.
        renderer_->setViewSize(CVD::ImageRef(kViewWidth, kViewHeight));
        renderer_->setFieldOfView(60.0f);
        fillDepth(0);
        renderer_->readBackColorImage().zero();
        item_.setSize(QSizeF(kViewWidth, kViewHeight));
        item_.useSceneRenderer(renderer_);
    }

    // Covers the constant view size, not the renderer's current one. A test that makes the view
    // smaller has to fill the image with a loop of its own.
    void fillDepth(unsigned short value)
    {
        CVD::Image<unsigned short>& depth = renderer_->readBackDepthImage();
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                depth[CVD::ImageRef(x, y)] = value;
    }

    void setDepth(int x, int y, unsigned short value) { renderer_->readBackDepthImage()[CVD::ImageRef(x, y)] = value; }

    // Gives the item an engine without key frames or measurements. The engine is also kept in the
    // fixture, so callers that ignore the return value still have it alive until the test ends.
    boost::shared_ptr<TarnOperator> loadEmptyScan()
    {
        auto engine = boost::make_shared<TarnOperator>();
        engine_ = engine;
        item_.onFileLoaded(engine, SceneState{});
        return engine;
    }

    ViewInteractionHandler& handler() { return item_.viewInteractionHandler(); }

    // A tilted view 1 m from its centre of interest, perspective or orthographic.
    void placeCamera(bool orthographic)
    {
        TooN::SE3<double> pose(TooN::SO3<double>::exp(TooN::makeVector(0.2, -0.3, 0.1)),
                               TooN::makeVector(30.0, -20.0, 0.0));
        handler().setCameraPoseAndDistance(pose, 1000.0);
        // Set after the pose, as a direct write to the camera state. The tests use the two ends, 0
        // and 1; the fill volume test shows that 0.999 does not yet count as orthographic.
        handler().camera().state().orthoLambda = orthographic ? 1.0f : 0.0f;
    }

    // Where a scene point lands in the view, by the matrices the crop tool sends.
    QPointF projectToView(const TooN::Vector<3>& point, double& depth)
    {
        // The depth comes from the pose alone, in double precision, while the pixel goes through
        // the float matrices and needs the division by w for perspective.
        const TooN::Vector<3> camera = handler().cameraPose() * point;
        depth = camera[2];
        const QVector4D p = item_.selectionCameraProjectionMatrix() * item_.selectionCameraPoseMatrix() *
                            QVector4D(float(point[0]), float(point[1]), float(point[2]), 1.0f);
        return QPointF(p.x() / p.w(), p.y() / p.w());
    }

    boost::shared_ptr<rendertest::ReadBackOnlyRenderer> renderer_;
    boost::shared_ptr<TarnOperator> engine_;
    HvSceneViewItem item_;
};

TEST_F(SceneViewPickingTest, PatchesShareTheirBufferAndReadNothingOutsideTheView)
{
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x) {
            // The depth encodes the column, so a patch pixel tells which view column it was read
            // from: column 10 holds 1010 and column 1272 holds 1072.
            setDepth(x, y, static_cast<unsigned short>(1000 + x % 100));
            renderer_->readBackColorImage()[CVD::ImageRef(x, y)] = CVD::Rgba<unsigned char>(10, 20, 30, 255);
        }
    QSignalSpy depthPatches(&item_, &HvSceneViewItem::depthPatchAvailable);
    QSignalSpy colorPatches(&item_, &HvSceneViewItem::colorPatchAvailable);

    item_.requestDepthPatch(QPoint(10, 10), QSize(16, 16));
    ASSERT_EQ(depthPatches.size(), 1);
    // The kept patch shares its pixels with the item's buffer instead of owning a copy. Whoever
    // needs the values after the next request of the same size must copy them first.
    const DepthPatch first = depthPatches.at(0).at(0).value<DepthPatch>();
    EXPECT_EQ(depthPatches.at(0).at(1).toSize(), QSize(kViewWidth, kViewHeight));
    EXPECT_EQ(first.patch[CVD::ImageRef(0, 0)], 1010);
    EXPECT_FLOAT_EQ(first.hfovDeg, 60.0f);
    const unsigned short* buffer = HvSceneViewItem::depthPatchBuffer().data();

    // The same size writes into the same buffer: the kept patch shows it.
    // The part beyond the view, and the view's last column and row, read 0.
    item_.requestDepthPatch(QPoint(kViewWidth - 8, kViewHeight - 8), QSize(16, 16));
    EXPECT_EQ(HvSceneViewItem::depthPatchBuffer().data(), buffer);
    EXPECT_EQ(first.patch[CVD::ImageRef(0, 0)], 1000 + (kViewWidth - 8) % 100);
    // Patch index 6 is view column 1278, which gives 1078. Index 7 is column 1279, the last one,
    // and already reads 0 although it lies inside the view.
    EXPECT_EQ(first.patch[CVD::ImageRef(6, 6)], 1000 + (kViewWidth - 2) % 100);
    EXPECT_EQ(first.patch[CVD::ImageRef(7, 0)], 0) << "last column";
    EXPECT_EQ(first.patch[CVD::ImageRef(0, 7)], 0) << "last row";
    EXPECT_EQ(first.patch[CVD::ImageRef(8, 8)], 0) << "beyond the view";

    // The patch starts four columns left of the view, so its columns 0 to 3 are outside and column
    // 4 is view column 0. Outside colour reads as opaque black, not as zero alpha.
    item_.requestColorPatch(QPoint(-4, 0), QSize(8, 8));
    ASSERT_EQ(colorPatches.size(), 1);
    const SceneColorPatch colour = colorPatches.at(0).at(0).value<SceneColorPatch>();
    EXPECT_EQ(colour.patch[CVD::ImageRef(0, 0)], CVD::Rgba<unsigned char>(0, 0, 0, 255));
    EXPECT_EQ(colour.patch[CVD::ImageRef(4, 0)], CVD::Rgba<unsigned char>(10, 20, 30, 255));

    // Another size gets a buffer of its own; a zero side an empty one.
    item_.requestDepthPatch(QPoint(0, 0), QSize(256, 256));
    EXPECT_EQ(HvSceneViewItem::depthPatchBuffer().size(), CVD::ImageRef(256, 256));
    item_.requestDepthPatch(QPoint(0, 0), QSize(0, 5));
    EXPECT_EQ(HvSceneViewItem::depthPatchBuffer().data(), nullptr);

    // Without a renderer: an error line and nothing delivered.
    item_.useSceneRenderer(nullptr);
    item_.requestDepthPatch(QPoint(0, 0), QSize(16, 16));
    // Four requests were delivered: the two of 16 by 16, the 256 by 256 one and the empty 0 by 5
    // one. The request without a renderer adds nothing.
    EXPECT_EQ(depthPatches.size(), 4);
}

// The depth of the picked pixel comes back as the point's camera depth.
TEST_F(SceneViewPickingTest, PatchPickWeighsNearnessAgainstDistanceFromTheCentreIn21x21)
{
    // Each case writes a few pixels into an otherwise empty patch and names the depth that must
    // win. Using 0 for "none" is unambiguous, because depths under 20 are not picked at all.
    struct Case {
        const char* what;
        int side;
        std::vector<std::tuple<int, int, unsigned short>> pixels;  // offset from the centre, depth
        double pickedDepth;                                         // 0: none
    };
    // The first three cases fit a lowest score of depth times (1 + distance): 1000×4 = 4000 loses
    // to 1100×2 = 2200, 500×3 = 1500 beats 1000×2 = 2000, and 700×3 = 2100 loses to 1000. With a
    // fifth of the distance, 700×1.4 = 980 would have won the third.
    const std::vector<Case> cases = {
        {"nearer but farther out loses", 16, {{3, 0, 1000}, {1, 0, 1100}}, 1100},
        {"much nearer wins further out", 16, {{2, 0, 500}, {1, 0, 1000}}, 500},
        {"distance counts in full, not a fifth", 16, {{2, 0, 700}, {0, 0, 1000}}, 1000},
        {"a 16 patch is searched to its corner", 16, {{-8, -8, 900}}, 900},
        {"a 256 patch is searched 10 pixels out", 256, {{10, -10, 900}}, 900},
        {"but not 11", 256, {{11, 0, 900}, {0, -11, 900}}, 0},
        {"depths under 20 are nothing", 16, {{0, 0, 19}}, 0},
    };
    for (const Case& c : cases) {
        DepthPatch patch;
        patch.topLeft = QPoint(400, 300);
        patch.hfovDeg = 60.0f;
        patch.patch = CVD::Image<unsigned short>(CVD::ImageRef(c.side, c.side), 0);
        // Offsets count from index side / 2, so in a 16 patch -8 is index 0 and the largest offset
        // that fits is 7. In a 256 patch the search reaches 10 pixels each way, which makes the 21
        // by 21 window.
        for (const auto& [dx, dy, d] : c.pixels)
            patch.patch[CVD::ImageRef(c.side / 2 + dx, c.side / 2 + dy)] = d;
        // With the identity pose, scene and camera coordinates are the same, so the point's z can
        // be compared with the depth directly.
        const std::optional<Vector3f> point = ViewInteractionHandler::pickPointFromDepthPatch(
            patch, QSize(kViewWidth, kViewHeight), TooN::SE3<double>(), 1000.0, false);
        if (c.pickedDepth == 0) {
            EXPECT_FALSE(point.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(point.has_value()) << c.what;
        EXPECT_NEAR(point->z(), c.pickedDepth, 1e-3) << c.what;
    }
}

TEST_F(SceneViewPickingTest, AProjectedPointIsPickedBackWithinAMillimetreInBothProjections)
{
    loadEmptyScan();
    item_.setIsMeasuring(true);
    for (const bool orthographic : {false, true}) {
        placeCamera(orthographic);
        // The point lies at the orbit distance of 1000 and well off the view's centre, so an error
        // in the scale or in the sign of an axis would move the picked point by far more than the
        // tolerance.
        const TooN::Vector<3> point = handler().cameraPose().inverse() * TooN::makeVector(-140.0, 85.0, 1000.0);
        double depth = 0.0;
        const QPointF pixel = projectToView(point, depth);
        // Clears the patch left by the previous projection, which could otherwise be picked as
        // well.
        fillDepth(0);
        // A small flat patch at the point's depth, the only surface in view.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                setDepth(int(std::lround(pixel.x())) + dx, int(std::lround(pixel.y())) + dy,
                         static_cast<unsigned short>(std::lround(depth)));
        QSignalSpy positions(&item_, &HvSceneViewItem::haveSamplePosition);
        item_.onP2PMeasureChanged(true, true, QVector2D(float(pixel.x()), float(pixel.y())));
        ASSERT_EQ(positions.size(), 1) << (orthographic ? "orthographic" : "perspective");
        const Vector3 picked = positions.at(0).at(0).value<Vector3>();
        // Rounding to a whole pixel costs up to half a pixel per axis, about 0.45 mm at this depth
        // or 0.64 mm along the diagonal, so 1 mm leaves room for it.
        EXPECT_LT((picked - Vector3(point[0], point[1], point[2])).norm(), 1.0)
            << (orthographic ? "orthographic" : "perspective");
        EXPECT_EQ(positions.at(0).at(3).toInt(), -1);
        EXPECT_EQ(positions.at(0).at(4).toInt(), 1) << "the end point";
        EXPECT_EQ(positions.at(0).at(5).toInt(), HvSceneViewItem::Measuring);
        EXPECT_TRUE(positions.at(0).at(6).toBool());
        // The read-back is answered within the call, so no re-pick is left waiting when it
        // returns.
        EXPECT_EQ(item_.pendingMeasurePoint(), 0);
    }
}

TEST_F(SceneViewPickingTest, DepthPatchPointsAreTheSurfaceUnderTheLatestPatchInBothProjections)
{
    // The marker point shows whether the list is touched. Before the first patch it must survive;
    // afterwards 20 points and not 21 show that the list is replaced instead of extended.
    std::vector<TooN::Vector<3, float>> points(1, TooN::makeVector(7.0f, 7.0f, 7.0f));
    item_.depthPatchPoints(points);
    ASSERT_EQ(points.size(), 1u) << "no patch cut yet: the list is left alone";
    for (const bool orthographic : {false, true}) {
        const char* what = orthographic ? "orthographic" : "perspective";
        placeCamera(orthographic);
        // A 5 x 4 piece of wall 1 m away beside the patch's centre; nothing else.
        fillDepth(0);
        for (int y = 350; y < 354; ++y)
            for (int x = 630; x < 635; ++x)
                setDepth(x, y, 1000);
        // The patch covers columns 624 to 639 and rows 344 to 359. Its index centre (632, 352)
        // falls on the piece of wall, which spans columns 630 to 634 and rows 350 to 353.
        item_.requestDepthPatch(QPoint(624, 344), QSize(16, 16));
        item_.depthPatchPoints(points);
        ASSERT_EQ(points.size(), 20u) << what;
        for (const TooN::Vector<3, float>& p : points) {
            double depth = 0.0;
            const QPointF pixel = projectToView(TooN::makeVector(double(p[0]), double(p[1]), double(p[2])), depth);
            EXPECT_NEAR(depth, 1000.0, 1e-2) << what;
            // Each point must project back onto a whole pixel number, so pixel coordinates are
            // taken at integers without a half-pixel shift. The bounds below then allow exactly
            // the five columns and four rows.
            EXPECT_NEAR(pixel.x(), std::round(pixel.x()), 1e-2) << what;
            EXPECT_NEAR(pixel.y(), std::round(pixel.y()), 1e-2) << what;
            EXPECT_TRUE(pixel.x() > 629.5 && pixel.x() < 634.5 && pixel.y() > 349.5 && pixel.y() < 353.5)
                << what << " " << pixel.x() << " " << pixel.y();
        }
    }
    // Depth below the usable minimum counts as none; without a surface near
    // the centre there is nothing to gather.
    fillDepth(19);
    // A patch that was cut but holds nothing usable empties the list, unlike the call before the
    // first patch, which leaves it alone.
    item_.requestDepthPatch(QPoint(624, 344), QSize(16, 16));
    item_.depthPatchPoints(points);
    EXPECT_TRUE(points.empty());
}

TEST_F(SceneViewPickingTest, APatchWithoutDepthGivesNoPointButClearsThePendingRepick)
{
    loadEmptyScan();
    // 19 is the largest depth that still counts as none, so the patch is delivered but has nothing
    // to pick. The pending state must be cleared all the same, or later picks would be held back.
    fillDepth(19);
    QSignalSpy positions(&item_, &HvSceneViewItem::haveSamplePosition);
    QSignalSpy temp(&item_, &HvSceneViewItem::setFillVolumePointTemp);
    item_.onP2PMeasureChanged(true, false, QVector2D(640, 360));
    EXPECT_EQ(item_.pendingMeasurePoint(), 0);
    item_.onFillVolumePointChanged(2, QVector2D(640, 360));
    EXPECT_FALSE(item_.fillVolumePointPending());
    EXPECT_TRUE(positions.isEmpty());
    EXPECT_TRUE(temp.isEmpty());

    // Without a renderer the re-pick stays pending and blocks the next one;
    // a stopped drag clears it and hands on the last point found.
    item_.useSceneRenderer(nullptr);
    item_.onFillVolumePointChanged(2, QVector2D(640, 360));
    EXPECT_TRUE(item_.fillVolumePointPending());
    QSignalSpy final(&item_, &HvSceneViewItem::setFillVolumePointFinal);
    // The drag's end must not depend on a depth patch arriving: there is no renderer here, yet the
    // final point is sent, with the index 2 of the dragged point first.
    item_.onFillVolumeDragStopped(2);
    EXPECT_FALSE(item_.fillVolumePointPending());
    ASSERT_EQ(final.size(), 1);
    EXPECT_EQ(final.at(0).at(0).toInt(), 2);
}

TEST_F(SceneViewPickingTest, EachPurposeHasItsPropertyAndStartingOneResetsThePendingState)
{
    // Ties each setter to the property QML reads and to the purpose number, so that one loop can
    // check that exactly one property is true at a time.
    struct Case {
        void (HvSceneViewItem::*set)(bool);
        const char* property;
        int purpose;
    };
    const Case cases[] = {
        {&HvSceneViewItem::setIsMeasuring, "measuring", 0},
        {&HvSceneViewItem::setIsAnnotating, "annotating", 1},
        {&HvSceneViewItem::setIsPickingFillVolumePoint, "isPickingFillVolumePoint", 2},
        {&HvSceneViewItem::setIsPickingDesignCompare, "isPickingDesignCompare", 3},
        {&HvSceneViewItem::setIsConnectingAnnotations, "connectingAnnotations", 4},
    };
    for (const Case& c : cases) {
        // The spies are new for each purpose, so the counts of 1 below belong to this switch
        // alone, also when it replaces a purpose that was still active.
        QSignalSpy pending(&item_, &HvSceneViewItem::pendingInteractionChanged);
        QSignalSpy cleared(&item_, &HvSceneViewItem::clearIncompleteMeasurement);
        QSignalSpy options(&item_, &HvSceneViewItem::clearMeasurementTargetOptions);
        (item_.*c.set)(true);
        EXPECT_EQ(item_.interactionPurpose(), c.purpose) << c.property;
        for (const Case& other : cases)
            EXPECT_EQ(item_.property(other.property).toBool(), other.purpose == c.purpose) << c.property;
        EXPECT_TRUE(item_.property("pendingInteraction").toBool());
        EXPECT_EQ(cleared.size(), 1) << c.property;
        EXPECT_EQ(options.size(), 1) << c.property;
        const bool connecting = c.purpose == 4;
        // Hover events are wanted only while connecting annotations; the item, its hovering state
        // and the handler's mode must agree on that.
        EXPECT_EQ(item_.acceptHoverEvents(), connecting) << c.property;
        EXPECT_EQ(item_.hovering(), connecting) << c.property;
        EXPECT_EQ(handler().connectingMode, connecting) << c.property;

        // Again: nothing at all.
        const int before = pending.size();
        (item_.*c.set)(true);
        EXPECT_EQ(pending.size(), before);
    }
    // Writing false ends whatever purpose is active, without a reset.
    item_.setIsMeasuring(true);
    // Created after measuring has started, so it sees only the ending. Ending through the
    // annotating setter shows that false does not check which purpose is active.
    QSignalSpy cleared(&item_, &HvSceneViewItem::clearIncompleteMeasurement);
    item_.setIsAnnotating(false);
    EXPECT_EQ(item_.interactionPurpose(), HvSceneViewItem::NoInteraction);
    EXPECT_FALSE(item_.property("pendingInteraction").toBool());
    EXPECT_TRUE(cleared.isEmpty());

    // Starting a purpose ends the crop tool.
    item_.setFrustumSelectionActive(true);
    // Mode 2 belongs to the crop tool, mode 1 to the quality threshold's preview and 0 to neither.
    // Starting a purpose has to bring the mode back to 0, not just switch the tool off.
    EXPECT_EQ(item_.qualityFilterMode(), 2);
    item_.setIsMeasuring(true);
    EXPECT_FALSE(item_.frustumSelectionActive());
    EXPECT_EQ(item_.qualityFilterMode(), 0);
}

TEST_F(SceneViewPickingTest, TheSecondPlacedPointEndsMeasuringAndConnecting)
{
    const boost::shared_ptr<TarnOperator> engine = loadEmptyScan();
    // Stands in for the measurement model: each sample point is placed.
    QObject::connect(&item_, &HvSceneViewItem::haveSamplePosition, &item_,
                     [&](Vector3 p, Aff3d, QPointF, int, int index, int purpose, bool) {
                         // Sender and receiver live in the same thread, so this runs inside the
                         // emit and the point count has risen before the signal returns to the
                         // item.
                         GuardedValue<SceneMeasurementSet>::WriteAccess set(engine->sceneModel().mShared.measurements);
                         EXPECT_EQ(index, set->inProgress.numPoints);
                         // This also holds for the second point, so the item must end the purpose
                         // after sending the point, not before.
                         EXPECT_NE(purpose, HvSceneViewItem::NoInteraction);
                         set->inProgress.addPoint({float(p.x()), float(p.y()), float(p.z())});
                     });
    for (const int purpose : {HvSceneViewItem::Measuring, HvSceneViewItem::ConnectingAnnotations}) {
        {
            GuardedValue<SceneMeasurementSet>::WriteAccess set(engine->sceneModel().mShared.measurements);
            // The count has to start at 0 for each purpose; otherwise the second round's first
            // point would arrive as index 0 against a count of 2.
            set->inProgress.reset();
        }
        item_.setInteractionPurpose(purpose);
        QSignalSpy completed(&item_, &HvSceneViewItem::connectingAnnotationCompleted);
        // Emitted on the handler directly, which skips the depth patch. The first point keeps the
        // purpose alive and the second ends it; only connecting also reports completion.
        emit handler().haveSamplePoint(Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(item_.interactionPurpose(), purpose);
        emit handler().haveSamplePoint(Vector3f(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(item_.interactionPurpose(), HvSceneViewItem::NoInteraction);
        EXPECT_EQ(completed.size(), purpose == HvSceneViewItem::ConnectingAnnotations ? 1 : 0);
    }
    // An annotation pick goes to the annotation dialog instead.
    item_.setIsAnnotating(true);
    QSignalSpy annotations(&item_, &HvSceneViewItem::addAnnotationFromBackend);
    QSignalSpy positions(&item_, &HvSceneViewItem::haveSamplePosition);
    item_.clickPoint(5, 6, QVector3D(7.0f, 8.0f, 9.0f));
    ASSERT_EQ(annotations.size(), 1);
    EXPECT_EQ(annotations.at(0).at(0).value<QVector3D>(), QVector3D(7.0f, 8.0f, 9.0f));
    EXPECT_TRUE(positions.isEmpty());
}

TEST_F(SceneViewPickingTest, KeyFramePicksRefuseIndicesOutsideTheScan)
{
    loadEmptyScan();
    item_.setIsMeasuring(true);
    QSignalSpy positions(&item_, &HvSceneViewItem::haveSamplePosition);
    // The empty scan has no key frames, so even index 0 is out of range.
    EXPECT_FALSE(item_.addMeasurePoint2D(0.5f, 0.5f, 0));
    // A refused position comes back as the zero vector, but the call still marks a point as being
    // moved. The drag's stop is what clears that mark.
    EXPECT_EQ(item_.setMeasurePoint2D(false, 0, 0.5f, 0.5f, -1), QVector3D(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(item_.movingMeasurementPoint());
    item_.p2pMeasureDragStopped();
    EXPECT_FALSE(item_.movingMeasurementPoint());
    EXPECT_FALSE(item_.setAnnotationPoint2D(0.5f, 0.5f, 0));
    EXPECT_TRUE(positions.isEmpty());
}

TEST_F(SceneViewPickingTest, DimensioningPlanesSplitInsideFromOutsideInBothProjections)
{
    const QVector2D minPoint(300, 200), maxPoint(700, 500);
    for (const bool orthographic : {false, true}) {
        placeCamera(orthographic);
        const std::array<QVector4D, 4> planes = item_.dimensioningSelectionPlanes(minPoint, maxPoint);
        const char* what = orthographic ? "orthographic" : "perspective";
        // Scene points at several depths along the rays of item pixels.
        int checked = 0;
        // Three depths per pixel show that the planes follow the viewing rays. Three of the seven
        // pixels lie inside the rectangle, and the other four lie 10 pixels beyond one edge each,
        // so each plane has to reject something.
        for (const double z : {400.0, 1000.0, 3000.0})
            for (const QPointF pixel : {QPointF(310, 210), QPointF(690, 490), QPointF(500, 350), QPointF(290, 350),
                                        QPointF(500, 190), QPointF(710, 350), QPointF(500, 510)}) {
                // Invert the projection the crop tool uses: search along the row
                // and column through a point at that depth.
                const TooN::SE3<double> toScene = handler().cameraPose().inverse();
                TooN::Vector<3> camera = TooN::makeVector(0.0, 0.0, z);
                // Each step corrects the point by the remaining pixel error. The 1108 is only
                // close to the true focal length of 1108.5, which leaves about 0.05 % of the error
                // per step, so 50 steps are ample. Only x and y change, so the depth stays at z.
                for (int iteration = 0; iteration < 50; ++iteration) {
                    double depth = 0.0;
                    const QPointF at = projectToView(toScene * camera, depth);
                    // In the orthographic view a pixel covers the same width at each depth, fixed
                    // by the orbit distance of 1000; in perspective the width grows with z.
                    const double perPixel = orthographic ? 1000.0 / 1108.0 : z / 1108.0;
                    camera[0] += (pixel.x() - at.x()) * perPixel;
                    camera[1] += (pixel.y() - at.y()) * perPixel;
                }
                const TooN::Vector<3> p = toScene * camera;
                const bool inside = pixel.x() > minPoint.x() && pixel.x() < maxPoint.x() && pixel.y() > minPoint.y() &&
                                    pixel.y() < maxPoint.y();
                // The normals point inwards: a point is inside when all four plane values are at
                // least 0. Flipping the sign of one plane would turn its test round.
                bool allInner = true;
                for (const QVector4D& plane : planes)
                    allInner = allInner && plane.x() * p[0] + plane.y() * p[1] + plane.z() * p[2] + plane.w() >= 0;
                EXPECT_EQ(allInner, inside) << what << " pixel " << pixel.x() << ", " << pixel.y() << " at " << z;
                ++checked;
            }
        EXPECT_EQ(checked, 21);
        // Unit normals make each plane value a true distance from the plane.
        for (const QVector4D& plane : planes)
            EXPECT_NEAR(plane.toVector3D().length(), 1.0f, 1e-5f) << what;
    }
}

TEST_F(SceneViewPickingTest, CropEditsWithTheToolOffAreRefusedAndLogged)
{
    // The capture has to exist before the refused calls, or their log lines would be missed.
    testsupport::ProcessLogCapture log;
    int usageEvents = 0;
    HvSceneViewItem::setAnalyticsReporter([&usageEvents](const QString&, const QString&) { ++usageEvents; });
    item_.addFrustumToSelection(0, 10, 0, 10);
    item_.removeFrustumFromSelection(0, 10, 0, 10);
    item_.invertSelection();
    item_.applySelectionCropping();
    // The reporter is static and its lambda refers to a local counter, so it has to be removed
    // before this test returns.
    HvSceneViewItem::setAnalyticsReporter(nullptr);
    EXPECT_EQ(usageEvents, 0) << "nothing cropped, nothing counted";
    EXPECT_TRUE(log.contains("adding to the selection refused, the crop tool is off."));
    EXPECT_TRUE(log.contains("removing from the selection refused, the crop tool is off."));
    EXPECT_TRUE(log.contains("inverting the selection refused, the crop tool is off."));
    EXPECT_TRUE(log.contains("cropping refused, the crop tool is off."));
}

TEST_F(SceneViewPickingTest, QualityThresholdIsTheSquaredSliderTimesTheWeightScale)
{
    // Without a scan the preview stays as it was.
    item_.setQtsThreshold(0.7);
    EXPECT_EQ(item_.qualityFilterMode(), 0);
    EXPECT_FLOAT_EQ(item_.qualityFilterValue(), 0.5f);

    const boost::shared_ptr<TarnOperator> engine = loadEmptyScan();
    engine->sceneModel().mWeightScaleKnown = true;
    engine->sceneModel().mWeightScale = 40.0f;
    emit item_.qtsThresholdChanged();
    EXPECT_EQ(item_.qualityFilterMode(), 1);
    // 0.7 squared is 0.49, and times the weight scale of 40 that gives 19.6.
    EXPECT_FLOAT_EQ(item_.qualityFilterValue(), 0.49f * 40.0f);
    item_.setQtsThreshold(0.0);
    EXPECT_FLOAT_EQ(item_.qualityFilterValue(), 0.0f);
    item_.setQtsActive(true);
    item_.setQtsActive(false);
    EXPECT_EQ(item_.qualityFilterMode(), 0);
}

// The fit waits for a depth read-back of the view it is asked in; a read-back
// of another view does not do.
TEST_F(SceneViewPickingTest, FillVolumeWaitsForTheDepthReadBackOfTheCurrentView)
{
    loadEmptyScan();
    item_.setSize(QSizeF(400, 400));
    // The item and the renderer shrink together to keep their pixels aligned. The depth loop below
    // runs to 400 for the same reason, since fillDepth would write past the smaller image.
    renderer_->setViewSize(CVD::ImageRef(400, 400));
    placeCamera(true);
    const TooN::SE3<double> pose = handler().cameraPose();
    const double scale = handler().viewScale();
    // Orthographic pixel size at this orbit distance: f = 200 / tan 30°.
    const double pixel = scale / (200.0 / std::tan(M_PI / 6.0));
    CVD::Image<unsigned short>& depth = renderer_->readBackDepthImage();
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            depth[CVD::ImageRef(x, y)] = (x >= 150 && x < 250 && y >= 150 && y < 250) ? 1100 : 1000;
    // The outline: a square around the pit just in front of the floor (at
    // 1000 mm), so that rounding in the tilted view never counts the floor.
    QVector<QVector3D> square;
    for (const auto& [px, py] : {std::pair{100, 100}, {300, 100}, {300, 300}, {100, 300}}) {
        // At 1000.5 the outline's plane lies between the floor at 1000 and the pit at 1100. Only
        // the pit's 100 by 100 pixels are beyond it, each by 99.5.
        const TooN::Vector<3> camera = TooN::makeVector((px - 200) * pixel, (py - 200) * pixel, 1000.5);
        const TooN::Vector<3> p = pose.inverse() * camera;
        square.push_back(QVector3D(float(p[0]), float(p[1]), float(p[2])));
    }
    QSignalSpy changed(&item_, &HvSceneViewItem::fillVolumeChanged);
    // The call only notes the request. No read-back of this view exists yet, so nothing is
    // computed and no change is announced.
    item_.fillVolumeFindPlaneAndTriangulate(square);
    EXPECT_TRUE(item_.fillVolumeFitPending());
    EXPECT_TRUE(changed.isEmpty());

    SceneViewFrameSettings frame;
    frame.render.depthReadBackWanted = true;
    frame.render.viewPose = pose;
    // Pose and blend match the waiting view and only the orbit distance differs, by 1.0, so the
    // comparison must include the distance. Depth taken at another scale would give a wrong pixel
    // area.
    frame.render.orbitDistance = scale + 1.0;  // another view
    frame.render.orthoBlend = 1.0f;
    item_.renderDone(frame);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item_.fillVolumeFitPending());

    frame.render.orbitDistance = scale;
    item_.renderDone(frame);
    // The events are run before looking, here and after the rejected frame, so that a fit handled
    // through the event loop would have shown up by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(item_.fillVolumeFitPending());
    ASSERT_EQ(changed.size(), 1);
    const double pixelArea = pixel * pixel;
    EXPECT_NEAR(item_.fillVolumeTopAreaMm2(), 10000.0 * pixelArea, 0.01 * 10000.0 * pixelArea);
    // 10000 pixels times 99.5 times the area of a pixel; the tolerance is one percent of roughly
    // that volume.
    EXPECT_NEAR(item_.fillVolumeMm3(), 10000.0 * 99.5 * pixelArea, 0.01 * 1.0e6 * pixelArea);

    // Not orthographic: an error, nothing waits.
    handler().camera().state().orthoLambda = 0.999f;
    // The exception must come before the request is noted, so that a refused call leaves no fit
    // waiting for a later frame.
    EXPECT_THROW(item_.fillVolumeFindPlaneAndTriangulate(square), GSInternalException);
    EXPECT_FALSE(item_.fillVolumeFitPending());
}

} // namespace
