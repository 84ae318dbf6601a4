// The dimension box model over a scan whose engine holds a box.

#include "ui/measure/models/DimensionBoxModel.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <thread>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

class DimensionBoxModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        engine_ = boost::make_shared<TarnOperator>();
    }
    DimensioningEngine& box() { return engine_->sceneModel().mDimensioning; }
    // A 100 x 50 x 20 box at the origin.
    void fitBox()
    {
        std::lock_guard<std::mutex> hold(box().mutex());
        box().boxMin = TooN::makeVector(0.0f, 0.0f, 0.0f);
        box().boxMax = TooN::makeVector(100.0f, 50.0f, 20.0f);
        static const int kChoices[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        for (std::size_t i = 0; i < 8; ++i)
            box().corners[i] = {100.0f * kChoices[i][0], 50.0f * kChoices[i][1], 20.0f * kChoices[i][2]};
        box().hasBox = true;
    }

    HvSceneViewItem item_;
    boost::shared_ptr<TarnOperator> engine_;
    DimensionBoxModel model_;
};

TEST_F(DimensionBoxModelTest, WithoutAScanEveryGetterSaysSo)
{
    EXPECT_EQ(model_.dimX(), -1.0f);
    EXPECT_EQ(model_.volume(), -1.0f);
    EXPECT_FALSE(model_.isValidForSelection());
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.v111(), QVector4D());
    EXPECT_FALSE(model_.data(model_.index(0), DimensionBoxModel::CoordsRole).isValid());
}

TEST_F(DimensionBoxModelTest, FollowsTheEngineAndFindsTheNearestCorner)
{
    model_.setSceneVI(&item_);
    item_.onFileLoaded(engine_, SceneState{});
    EXPECT_FALSE(model_.hasResult());
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.dimX(), 0.0f);

    // Looking along +y from below the box: every corner with y = 0 lies at
    // the same depth, so the lowest of their indices (0) is the nearest.
    TooN::SE3<double> pose;
    pose.get_rotation() = TooN::SO3<double>(TooN::makeVector(M_PI / 2, 0.0, 0.0)); // depth grows with y
    pose.get_translation() = TooN::makeVector(0.0, 0.0, 500.0);
    item_.flyToPoseAndCoi(pose, 500.0, 0);

    QSignalSpy result(&model_, &DimensionBoxModel::hasResultChanged);
    fitBox();
    model_.onDimensioningBoxEditorChanged();
    EXPECT_EQ(result.count(), 1);
    EXPECT_TRUE(model_.hasResult());
    EXPECT_EQ(model_.rowCount(), 8);
    EXPECT_FLOAT_EQ(model_.volume(), 100.0f * 50.0f * 20.0f);
    EXPECT_EQ(model_.v110(), QVector4D(100, 50, 0, 1));
    EXPECT_EQ(model_.closest_pix(), model_.v000_pix());
    EXPECT_EQ(model_.closest_length_pix(), model_.v100_pix());
    EXPECT_EQ(model_.closest_width_pix(), model_.v010_pix());
    EXPECT_EQ(model_.closest_height_pix(), model_.v001_pix());
    EXPECT_EQ(model_.data(model_.index(6), DimensionBoxModel::CoordsRole).value<QVector4D>(),
              QVector4D(100, 50, 20, 1));

    // A reset: no box, zero corners, data still answers.
    {
        std::lock_guard<std::mutex> hold(box().mutex());
        box().reset();
    }
    model_.onDimensioningBoxEditorChanged();
    EXPECT_FALSE(model_.hasResult());
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.v111(), QVector4D(0, 0, 0, 1));
}

// QML makes the model with nothing but its scene view: the program's
// provider gives it the engine-thread resources, whose box changes (emitted
// on the engine thread) reach the model through the GUI thread's queue.
TEST_F(DimensionBoxModelTest, BoxChangesOfTheEngineThreadReachAModelBoundToTheView)
{
    HvGeneralResources resources;
    DimensionBoxModel::setGeneralResourcesProvider([&resources] { return &resources; });
    DimensionBoxModel model;
    model.setSceneVI(&item_);
    DimensionBoxModel::setGeneralResourcesProvider(nullptr);
    item_.onFileLoaded(engine_, SceneState{});
    QSignalSpy result(&model, &DimensionBoxModel::hasResultChanged);
    fitBox();
    std::thread engineThread([&resources] { emit resources.dimensioningBoxEditorChanged(); });
    engineThread.join();
    EXPECT_FALSE(model.hasResult()) << "delivered on the GUI thread, not on the emitting one";
    QCoreApplication::processEvents();
    EXPECT_EQ(result.count(), 1);
    EXPECT_TRUE(model.hasResult());
    EXPECT_EQ(model.rowCount(), 8);
}

TEST(DimensionBoxModelPartners, LengthAndWidthPartnerTable)
{
    const std::size_t length[8] = {1, 0, 3, 2, 5, 4, 7, 6};
    const std::size_t width[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(DimensionBoxModel::lengthPartner(i), length[i]);
        EXPECT_EQ(DimensionBoxModel::widthPartner(i), width[i]);
    }
}

} // namespace
