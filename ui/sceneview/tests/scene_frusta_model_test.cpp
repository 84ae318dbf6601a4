// The photographs' frusta as rows for QML, checked by Qt's model tester.

#include "ui/sceneview/SceneFrustaModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVector4D>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

// Follows one list model from no view item, to an item without a scan, to an item whose engine
// holds two high-resolution shots made by shotAt. The shots go into the engine's shared set first;
// loading that engine into the item is what makes the rows appear. The rows are then read through
// the model's roles, and a signal from the item has to come out as a change of the existing rows.
HiResShot shotAt(const TooN::Vector<3>& translation)
{
    HiResShot shot;
    shot.pose = TooN::SIM3<double>(TooN::SO3<double>(), translation, 1.0);
    CVD::Image<CVD::Rgb<unsigned char>> picture(CVD::ImageRef(640, 480), CVD::Rgb<unsigned char>(90, 90, 90));
    shot.setFromImage(picture);
    return shot;
}

TEST(SceneFrustaModel, RowsGiveEachPhotographsCentreAndFrustum)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    // Made before the root item exists: an empty model, not a failure.
    SceneFrustaModel model;
    // Fatal mode ends the program at the first breach of Qt's model rules, so the changes below
    // are checked as they happen.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0), SceneFrustaModel::TranslationRole).isValid());

    HvSceneViewItem item;
    QSignalSpy viewChanged(&model, &SceneFrustaModel::sceneVIChanged);
    model.setSceneVI(&item);
    // Setting the same item again must stay silent, hence one signal for two calls.
    model.setSceneVI(&item);
    EXPECT_EQ(viewChanged.count(), 1);
    EXPECT_EQ(model.rowCount(), 0) << "no scan shown";

    const auto engine = boost::make_shared<TarnOperator>();
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(engine->sceneModel().mShared.hiResShots);
        shots->shots.push_back(shotAt(TooN::Zeros));
        shots->shots.push_back(shotAt(TooN::makeVector(0.0, 0.0, -100.0)));
        shots->shots.back().isOccluded = true;
    }
    item.onFileLoaded(engine, SceneState{});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.roleNames().value(SceneFrustaModel::CornersRole), QByteArray("Corners"));

    EXPECT_EQ(model.data(model.index(0), SceneFrustaModel::TranslationRole).value<QVector4D>(), QVector4D(0, 0, 0, 1));
    const QVariantList corners = model.data(model.index(0), SceneFrustaModel::CornersRole).toList();
    ASSERT_EQ(corners.size(), 5);
    // No focal length: 0.85 x 640 = 544 pixels.
    const QVector4D first = corners[1].value<QVector4D>();
    // Half the picture's size over the focal length, at depth 200: 320 / 544 x 200 = 117.647, and
    // 240 / 544 x 200 = 88.235.
    EXPECT_NEAR(first.x(), 117.647, 1e-3);
    EXPECT_NEAR(first.y(), 88.235, 1e-3);
    EXPECT_NEAR(first.z(), 200.0, 1e-4);
    EXPECT_EQ(corners[3].value<QVector4D>().x(), -first.x());

    // The pose takes world to camera, so the centre is its inverse's translation: (0, 0, -100)
    // gives (0, 0, 100).
    EXPECT_EQ(model.data(model.index(1), SceneFrustaModel::TranslationRole).value<QVector4D>(),
              QVector4D(0, 0, 100, 1));
    EXPECT_EQ(model.data(model.index(1), SceneFrustaModel::IndexRole).toInt(), 1);
    EXPECT_TRUE(model.data(model.index(1), SceneFrustaModel::OcclusionRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), SceneFrustaModel::VisibilityRole).toBool());
    EXPECT_FALSE(model.data(model.index(1), Qt::DisplayRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    emit item.informQtModelThatHiResImageFrustaChanged();
    ASSERT_EQ(changed.count(), 1);
    // Argument 1 of dataChanged is the bottom-right index, so the reported range reaches the last
    // row.
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
}

} // namespace
