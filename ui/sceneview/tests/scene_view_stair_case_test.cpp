// The stair-case summary and the fill-volume members of the scene view item
// over a loaded scan, and its camera matrix.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QCoreApplication>

#include <cmath>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/ViewInteractionHandler.h"

namespace {

class SceneViewStairCaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
    }
    void load(int target, const std::vector<int>& clusterSizes)
    {
        engine_ = boost::make_shared<TarnOperator>();
        Scene& scene = engine_->sceneModel();
        scene.mTargetLandings = target;
        for (int size : clusterSizes)
            scene.mPlaneClusters.emplace_back(static_cast<std::size_t>(size));
        item_.onFileLoaded(engine_, SceneState{});
    }
    std::vector<int> clusters() const
    {
        std::vector<int> out;
        for (const QVariant& v : item_.planeClusters().toList())
            out.push_back(v.toInt());
        return out;
    }

    HvSceneViewItem item_;
    boost::shared_ptr<TarnOperator> engine_;
};

TEST_F(SceneViewStairCaseTest, LandingsStatusFollowsTheClusterCounts)
{
    struct Case {
        int target;
        std::vector<int> sizes;
        int status;
        std::vector<int> list;
    };
    const std::vector<Case> cases = {
        {3, {4, 4, 4, 4, 4}, 1, {3, 3, 3, 3, 3}},
        {3, {4, 4, 2}, 2, {3, 3, 1, 0, 0}},
        {3, {5, 4, 4, 4, 4}, 4, {4, 3, 3, 3, 3}},
        {3, {3, 4}, 0, {2, 3, 0, 0, 0}},
        {0, {4, 4}, -1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        load(c.target, c.sizes);
        EXPECT_EQ(item_.stairCaseLandingsStatus(), c.status);
        EXPECT_EQ(clusters(), c.list);
        EXPECT_EQ(item_.targetNumLandings(), c.target);
        EXPECT_EQ(item_.completedNumLandings(), c.sizes.front() - 1);
    }
    // This engine cannot tell its state: the invalid state, not a failure.
    EXPECT_EQ(item_.stairCaseStatusString(), QString("Invalid State"));
    EXPECT_EQ(item_.stairCaseStatusString_Helper(-1), QString("Invalid State"));
    EXPECT_TRUE(item_.stairCaseStatusString_Helper(7).isEmpty());
}

TEST_F(SceneViewStairCaseTest, WithoutAScanEverythingIsEmpty)
{
    EXPECT_EQ(clusters(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(item_.targetNumLandings(), 0);
    EXPECT_EQ(item_.completedNumLandings(), 0);
    EXPECT_EQ(item_.stairCaseLandingsStatus(), -1);
    EXPECT_TRUE(item_.stairCaseStatusString().isEmpty());
    EXPECT_EQ(item_.fillVolumeMm3(), 0.0f);
    EXPECT_THROW(item_.changeFillVolumeHeight(10.0f), GSInternalException);
}

TEST_F(SceneViewStairCaseTest, FullViewMatrixMapsWorldPointsToPixels)
{
    // The live camera 1000 mm in front of the origin and a pinhole projection
    // to a 640 x 480 item: focal 500, centre (320, 240).
    TooN::SE3<double> pose;
    pose.get_translation() = TooN::makeVector(0.0, 0.0, 1000.0);
    TooN::Matrix<3> intrinsics = TooN::Identity;
    intrinsics[0][0] = intrinsics[1][1] = 500.0;
    intrinsics[0][2] = 320.0;
    intrinsics[1][2] = 240.0;
    item_.viewCameraChanged(QSize(640, 480), intrinsics, 65.2);
    QCoreApplication::processEvents();
    item_.flyToPoseAndCoi(pose, 1000.0, 0);
    const QVector4D p = item_.getFullViewCameraMatrix() * QVector4D(100.0f, -50.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.x() / p.w(), 370.0f);
    EXPECT_FLOAT_EQ(p.y() / p.w(), 215.0f);
    EXPECT_FLOAT_EQ(p.z(), 1000.0f);
}

// The fill volume measures the depth with the camera the user orbits: its
// pose places the polygon on the depth image and its orbit distance gives
// the size of a pixel.
TEST_F(SceneViewStairCaseTest, FillVolumeMeasuresWithTheLiveOrthographicCamera)
{
    load(0, {});
    item_.setSize(QSizeF(400, 400));
    // Looking along the scene's z from 1 m above (1000, -500, 0); at 60
    // degrees over 400 pixels this orbit distance makes a pixel 2 mm wide.
    ViewInteractionHandler& handler = item_.viewInteractionHandler();
    const TooN::SE3<double> pose(TooN::SO3<double>(), TooN::makeVector(-1000.0, 500.0, 1000.0));
    handler.setCameraPoseAndDistance(pose, 400.0 * std::sqrt(3.0));
    // Scene square 400 mm wide under the camera: pixels 100 to 300.
    const QVector<QVector3D> square = {{800, -700, 0}, {1200, -700, 0}, {1200, -300, 0}, {800, -300, 0}};
    CVD::Image<unsigned short> depth(CVD::ImageRef(400, 400), 1000);
    // A hollow 100 mm deep, 100 pixels wide, in the middle of the square.
    for (int y = 150; y < 250; ++y)
        for (int x = 150; x < 250; ++x)
            depth[CVD::ImageRef(x, y)] = 1100;
    item_.setLastFrameDepth(depth);

    handler.camera().state().orthoLambda = 0.99f;
    EXPECT_THROW(item_.fillVolumeFindPlaneAndTriangulate(square), GSInternalException);
    EXPECT_EQ(item_.fillVolumeMm3(), 0.0f) << "nothing measured in a view still blending";

    handler.camera().state().orthoLambda = 1.0f;
    item_.fillVolumeFindPlaneAndTriangulate(square);
    EXPECT_NEAR(item_.fillVolumeMm3(), 4.0e6f, 4.0e6f * 1e-3f);
    EXPECT_NEAR(item_.fillVolumeTopAreaMm2(), 40000.0f, 40.0f);
    EXPECT_TRUE(item_.fillVolumeCheckSelfIntersection({{0, 0, 1000}, {100, 100, 1000}, {100, 0, 1000}, {0, 100, 1000}}, 1));
    item_.clearFillVolumeData();
    EXPECT_EQ(item_.fillVolumeMm3(), 0.0f);

    // Twice as far out, a pixel covers four times the area.
    handler.setCameraPoseAndDistance(pose, 800.0 * std::sqrt(3.0));
    const QVector<QVector3D> wider = {{600, -900, 0}, {1400, -900, 0}, {1400, -100, 0}, {600, -100, 0}};
    item_.fillVolumeFindPlaneAndTriangulate(wider);
    EXPECT_NEAR(item_.fillVolumeMm3(), 16.0e6f, 16.0e6f * 1e-3f);
}

} // namespace
