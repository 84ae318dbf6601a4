// The fill-volume outline model with a scene view that holds a scan.

#include "ui/measure/models/FillVolumePolygonModel.h"

#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// Each test starts with an open outline of three points, two edges of a 100 x 100 square at z =
// 1000. The view receives its scan before the model is bound to it.
class FillVolumePolygonModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        engine_ = boost::make_shared<TarnOperator>();
        item_.onFileLoaded(engine_, SceneState{});
        model_.setSceneVI(&item_);
        for (const QVector3D& p : {QVector3D(0, 0, 1000), QVector3D(100, 0, 1000), QVector3D(100, 100, 1000)})
            model_.addNewPoint(p);
    }

    // Declared before the model, so it is destroyed after it and the pointer given to setSceneVI
    // stays valid for the model's whole life.
    HvSceneViewItem item_;
    boost::shared_ptr<TarnOperator> engine_;
    FillVolumePolygonModel model_;
};

// Follows the first point's predecessor: in an open outline it is the point itself, in a closed
// one the last point.
TEST_F(FillVolumePolygonModelTest, CompletableAtThreeAndClosedByTheLastPoint)
{
    EXPECT_TRUE(model_.getCanBeCompleted());
    EXPECT_EQ(model_.data(model_.index(0), FillVolumePolygonModel::PreviousPointRole).value<QVector3D>(),
              QVector3D(0, 0, 1000));
    model_.setAboutToBeCompleted(true);
    model_.setIsCompleted(true);
    EXPECT_FALSE(model_.getCanBeCompleted());
    EXPECT_FALSE(model_.getAboutToBeCompleted());
    EXPECT_EQ(model_.data(model_.index(0), FillVolumePolygonModel::PreviousPointRole).value<QVector3D>(),
              QVector3D(100, 100, 1000));
    // An index outside the outline answers with a default point.
    EXPECT_EQ(model_.getPoint(-1), QVector3D());
    model_.setAboutToBeCompleted(true);
    model_.clearPoints();
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_TRUE(model_.getAboutToBeCompleted()); // left as it was
}

TEST_F(FillVolumePolygonModelTest, CrossingPointsAreRefused)
{
    // (0, 100) closes a square; (200, 50) -> its closing edge crosses (1, 2).
    model_.addNewPoint(QVector3D(150, 50, 1000) + QVector3D(-250, 100, 0)); // (-100, 150): fine
    ASSERT_EQ(model_.rowCount(), 4);
    model_.clearPoints();
    for (const QVector3D& p : {QVector3D(0, 0, 1000), QVector3D(100, 0, 1000), QVector3D(100, 100, 1000)})
        model_.addNewPoint(p);
    // The closing edge from (200, 50) back to (0, 0) meets the edge x = 100 at y = 25, so the
    // point is refused and three remain.
    model_.addNewPoint(QVector3D(200, 50, 1000));
    EXPECT_EQ(model_.rowCount(), 3);
}

TEST_F(FillVolumePolygonModelTest, DragEndingInACrossingGoesBack)
{
    model_.addNewPoint(QVector3D(0, 100, 1000));
    ASSERT_EQ(model_.rowCount(), 4);
    // A harmless temporary move, then a final position that crosses: the
    // final position itself is tested, and the point returns to its start.
    model_.setFillVolumePointTemp(3, Vector3f(0, 120, 1000));
    // The same crossing at (100, 25) arises by dragging. The point must return to (0, 100), where
    // the drag began, and not to the temporary (0, 120).
    model_.setFillVolumePointFinal(3, Vector3f(200, 50, 1000));
    EXPECT_EQ(model_.getPoint(3), QVector3D(0, 100, 1000));
    // A good drag keeps its end.
    model_.setFillVolumePointTemp(3, Vector3f(0, 120, 1000));
    model_.setFillVolumePointFinal(3, Vector3f(-10, 110, 1000));
    EXPECT_EQ(model_.getPoint(3), QVector3D(-10, 110, 1000));
}

// Sends two samples that differ in purpose and position. Had the measuring sample been accepted,
// there would be two rows and the first would be (1, 2, 3).
TEST_F(FillVolumePolygonModelTest, OnlyFillVolumeSamplesAddPoints)
{
    model_.clearPoints();
    emit item_.haveSamplePosition(Vector3(1, 2, 3), Aff3d::Identity(), QPointF(), -1, 0, HvSceneViewItem::Measuring,
                                  false);
    emit item_.haveSamplePosition(Vector3(4, 5, 6), Aff3d::Identity(), QPointF(), -1, 0,
                                  HvSceneViewItem::FillVolumePoint, false);
    // Delivers anything still queued, so a wrongly accepted sample would be counted too.
    QCoreApplication::processEvents();
    ASSERT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(model_.getPoint(0), QVector3D(4, 5, 6));
}

} // namespace
