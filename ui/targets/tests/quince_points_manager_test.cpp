// The per-key-frame lists over an engine holding four bare key frames (the
// third looks the other way) and the real annotation list model: what each
// key frame lists, and how removals, resets and new scenes keep the ids in
// step with the model's rows.

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <set>

#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "testsupport/GlContext.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "ui/sceneview/HvSceneViewItem.h"
#include "scene/measure/SceneMeasurementSet.h"
#include "ui/targets/HvQuincePointsManager.h"
#include "ui/targets/tests/FlatKeyFrames.h"

namespace {

// The scene view as the annotation model sees it, without a window.
class QuinceTestSceneView : public QObject, public AnnotationSceneView {
public:
    boost::weak_ptr<TarnOperator> annotationEngine() const override { return engine; }
    TooN::SE3<double> activeCoordinateSystem() const override { return {}; }
    bool isConnectingAnnotations() const override { return false; }

    boost::weak_ptr<TarnOperator> engine;
};

using IdSet = std::set<std::size_t>;

class QuincePointsManagerTest : public ::testing::Test {
protected:
    static constexpr int kKeyFrames = 4;
    static constexpr int kLooksBack = 2;

    QuincePointsManagerTest()
    {
        testsupport::guiApplication();
        // The program registers what new scenes carry across threads.
        qRegisterMetaType<SceneState>("SceneState");
        qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
        for (int k = 0; k < kKeyFrames; ++k) {
            const double yaw = k == kLooksBack ? M_PI : 0.0;
            engine->sceneModel().mQuinces.push_back(
                quince_test::makeFlatKeyFrame(quince_test::yawPose(yaw), 3000).release());
        }
        view.engine = engine;
        otherView.engine = engine;
        annotations.setSceneVI(&view);
    }

    void announceScene(int keyFrames)
    {
        SceneState state;
        state.numQuinces = keyFrames;
        manager.onNewSceneLoaded(engine, state);
    }
    // Annotation n sits 1 m ahead of the key frames, n cm to the right.
    void addAnnotations(int count)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        for (int n = 0; n < count; ++n) {
            const float x = 10.0f * static_cast<float>(set->annotations.size());
            set->annotations.push_back(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(x, 0.f, 1000.f))));
        }
    }
    void eraseAnnotations(int first, int count)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.erase(set->annotations.begin() + first, set->annotations.begin() + first + count);
    }
    template <typename List>
    static IdSet idsOf(const List* list)
    {
        IdSet ids;
        for (const auto& record : list->records())
            ids.insert(record.id);
        return ids;
    }
    // The x position annotation `id` has in key frame 0.
    float xOfId(int keyFrame, std::size_t id)
    {
        const QuincePointsModel* list = manager.getAnnotationsModel(keyFrame);
        return list->records()[*list->rowOfId(id)].x;
    }

    boost::shared_ptr<TarnOperator> engine = boost::make_shared<TarnOperator>();
    QuinceTestSceneView view;
    QuinceTestSceneView otherView;
    SceneAnnotationModel annotations;
    HvQuincePointsManager manager;
};

TEST_F(QuincePointsManagerTest, BeforeAnySceneThereIsNothingToHandOut)
{
    EXPECT_EQ(manager.getAnnotationsModelCount(), 0);
    EXPECT_EQ(manager.getMeasurementLinesModelCount(), 0);
    EXPECT_EQ(manager.getAnnotationsModel(0), nullptr);
    EXPECT_EQ(manager.getMeasurementPointsModel(-1), nullptr);
    EXPECT_EQ(manager.getMeasurementLinesAt(0), nullptr);
    EXPECT_TRUE(manager.getMeasurementLines().isEmpty());
    QQmlListProperty<QuincePointsModel> lists = manager.getAnnotationsLists();
    EXPECT_EQ(lists.count(&lists), 0);
}

// QML may still hold a list when the next scene comes: the lists that stay
// are the same objects, emptied; the surplus go only once control returns
// to the event loop.
TEST_F(QuincePointsManagerTest, ANewSceneReusesTheListsQmlHolds)
{
    announceScene(12);
    EXPECT_EQ(manager.getMeasurementPointsModelCount(), 12);
    ASSERT_EQ(manager.getMeasurementLines().size(), 12);
    EXPECT_EQ(manager.getMeasurementLines()[11].value<QVector4D>(), QVector4D(-1, 0, 0, 0));
    EXPECT_EQ(*manager.getMeasurementLinesAt(3), QVector4D(-1, 0, 0, 0));
    EXPECT_EQ(manager.getMeasurementLinesAt(12), nullptr);

    addAnnotations(1);
    manager.setSceneAnnotationModel(&annotations);
    QPointer<QuincePointsModel> first = manager.getAnnotationsModel(0);
    QPointer<QuincePointsModel> surplus = manager.getAnnotationsModel(7);
    ASSERT_EQ(first->rowCount(), 1);

    QSignalSpy listsChanged(&manager, &HvQuincePointsManager::annotationsListsChanged);
    announceScene(5);
    EXPECT_EQ(listsChanged.count(), 1);
    EXPECT_EQ(manager.getAnnotationsModelCount(), 5);
    EXPECT_EQ(manager.getMeasurementLinesModelCount(), 5);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(manager.getAnnotationsModel(0), first.data());
    EXPECT_EQ(first->rowCount(), 0);
    EXPECT_FALSE(surplus.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(surplus.isNull());
}

TEST_F(QuincePointsManagerTest, AnnotationsAreListedInTheKeyFramesThatSeeThem)
{
    announceScene(kKeyFrames);
    addAnnotations(5);
    QSignalSpy updated(&manager, &HvQuincePointsManager::annotationsUpdated);
    manager.setSceneAnnotationModel(&annotations);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated[0][1].toInt(), 4);
    for (int k = 0; k < kKeyFrames; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(idsOf(manager.getAnnotationsModel(k)), k == kLooksBack ? IdSet{} : (IdSet{0, 1, 2, 3, 4}));
    }
    // 10 mm right at 1 m: 5 pixels of a 640 pixel image per step.
    EXPECT_NEAR(xOfId(0, 4) - xOfId(0, 0), 4 * 5.0f / 640.0f, 1e-5);
    // Their surface (3 m) lies behind them: not hidden.
    EXPECT_FALSE(manager.getAnnotationsModel(0)->records()[0].isOccluded);

    // A change of some roles only is passed on without projecting again.
    manager.onSceneAnnotationModel_DataChanged(annotations.index(1), annotations.index(2), {Qt::DisplayRole});
    EXPECT_EQ(updated.count(), 2);
}

TEST_F(QuincePointsManagerTest, RemovingARowRenumbersTheLaterAnnotations)
{
    announceScene(kKeyFrames);
    addAnnotations(5);
    manager.setSceneAnnotationModel(&annotations);
    const float xOfRow3 = xOfId(0, 3);
    const float xOfRow4 = xOfId(0, 4);

    eraseAnnotations(2, 1);
    manager.onSceneAnnotationModel_RowsRemoved(QModelIndex(), 2, 2);
    for (int k : {0, 1, 3})
        EXPECT_EQ(idsOf(manager.getAnnotationsModel(k)), (IdSet{0, 1, 2, 3}));
    EXPECT_EQ(xOfId(0, 2), xOfRow3);
    EXPECT_EQ(xOfId(0, 3), xOfRow4);
}

// The model's reset rebuilds the rows it has; the entries of the rows it
// lost must not stay behind under their old ids.
TEST_F(QuincePointsManagerTest, AResetAfterTheLastRowsWentLeavesNoStaleIds)
{
    announceScene(kKeyFrames);
    addAnnotations(5);
    manager.setSceneAnnotationModel(&annotations);
    eraseAnnotations(3, 2);
    annotations.setSceneVI(&otherView);  // the model resets
    for (int k : {0, 1, 3})
        EXPECT_EQ(idsOf(manager.getAnnotationsModel(k)), (IdSet{0, 1, 2}));
}

TEST_F(QuincePointsManagerTest, MeasurementsBecomeLinesWhereTheyCanBeDrawn)
{
    announceScene(kKeyFrames);
    {
        GuardedValue<SceneMeasurementSet>::WriteAccess set(engine->sceneModel().mShared.measurements);
        const auto add = [&](std::array<float, 3> a, std::array<float, 3> b, int points) {
            auto m = std::make_shared<SceneMeasurementPointToPoint>();
            m->start = a;
            m->end = b;
            m->numPoints = points;
            set->measurements.push_back(m);
        };
        add({0, 0, 1000}, {100, 0, 1000}, 2);     // 0: seen ahead
        add({0, 0, 1000}, {100, 0, 1000}, 1);     // 1: incomplete
        add({0, 0, 1000}, {2e7f, 0, 1000}, 2);    // 2: broken far end
        add({0, 0, -1000}, {100, 0, -1000}, 2);   // 3: behind all but one
        add({0, 0, 1000}, {0, 0, 2000}, 2);       // 4: along the view ray
        set->selectedIndex = 3;
    }
    manager.updateMeasurementLines(0, 4);
    const QuinceLinesModel* ahead = manager.getMeasurementLinesModel(0);
    const QuinceLinesModel* behind = manager.getMeasurementLinesModel(kLooksBack);
    EXPECT_EQ(idsOf(ahead), (IdSet{0, 4}));
    EXPECT_EQ(idsOf(behind), (IdSet{3}));
    const QuinceLine& line = ahead->records()[*ahead->rowOfId(0)];
    EXPECT_FLOAT_EQ(line.lineLength, 100.0f);
    EXPECT_NEAR(line.x2 - line.x, 50.0f / 640.0f, 1e-5);
    EXPECT_TRUE(behind->records()[0].isSelected);

    // Removed measurements drop their lines; later ones follow their rows.
    manager.onSceneMeasurementModel_RowsRemoved(QModelIndex(), 0, 2);
    EXPECT_EQ(idsOf(manager.getMeasurementLinesModel(0)), (IdSet{1}));
    EXPECT_EQ(idsOf(manager.getMeasurementLinesModel(kLooksBack)), (IdSet{0}));
}

// The selected measurement's ends are placed where its end points move, and
// leave every key frame when it is hidden.
TEST_F(QuincePointsManagerTest, TheSelectedMeasurementsEndsFollowItsPoints)
{
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    announceScene(kKeyFrames);
    std::shared_ptr<SceneMeasurementPointToPoint> selected = std::make_shared<SceneMeasurementPointToPoint>();
    selected->start = {0, 0, 1000};
    selected->end = {0, 0, -1000};  // seen only by the key frame that looks back
    selected->numPoints = 2;
    {
        GuardedValue<SceneMeasurementSet>::WriteAccess set(engine->sceneModel().mShared.measurements);
        set->measurements.push_back(selected);
        set->selectedIndex = 0;
    }
    HvSceneViewItem sceneView;
    sceneView.onFileLoaded(engine, SceneState{});
    SceneMeasurementModel measurements;
    measurements.setSceneVI(&sceneView);
    manager.setSceneMeasurementModel(&measurements);
    ASSERT_EQ(measurements.getSelectedNumberOfPoints(), 2);

    const QModelIndex row0 = measurements.index(0);
    manager.onSceneMeasurementModel_DataChanged(row0, row0, {});  // no point role: nothing placed
    EXPECT_EQ(idsOf(manager.getMeasurementPointsModel(0)), IdSet{});
    QSignalSpy placed(&manager, &HvQuincePointsManager::measurementModelDataForQuinceChanged);
    manager.onSceneMeasurementModel_DataChanged(row0, row0, {257});
    EXPECT_EQ(placed.count(), 2 * kKeyFrames);
    EXPECT_EQ(idsOf(manager.getMeasurementPointsModel(0)), IdSet{0});
    EXPECT_EQ(idsOf(manager.getMeasurementPointsModel(kLooksBack)), IdSet{1});

    selected->visible = false;
    manager.onSceneMeasurementModel_DataChanged(row0, row0, {267});
    for (int k = 0; k < kKeyFrames; ++k)
        EXPECT_EQ(idsOf(manager.getMeasurementPointsModel(k)), IdSet{});
}

// New scenes come from the engine bridge of the root item, once however often
// the interface connects; without a root item nothing is connected.
TEST_F(QuincePointsManagerTest, ConnectingToTheBridgeTwiceHearsEachSceneOnce)
{
    HvQuincePointsManager::setRootItemProvider([] { return nullptr; });
    EXPECT_NO_THROW(manager.connectToApi());

    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    ASSERT_NE(api.generalResources(), nullptr);
    HvQuincePointsManager::setRootItemProvider([&api] { return &api; });
    manager.connectToApi();
    manager.connectToApi();
    QSignalSpy listsChanged(&manager, &HvQuincePointsManager::annotationsListsChanged);
    SceneState state;
    state.numQuinces = 3;
    emit api.generalResources()->newSceneLoaded(engine, state);
    EXPECT_EQ(manager.getAnnotationsModelCount(), 0) << "handled later, on the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(listsChanged.count(), 1);
    EXPECT_EQ(manager.getAnnotationsModelCount(), 3);
    HvQuincePointsManager::setRootItemProvider(nullptr);
}

TEST_F(QuincePointsManagerTest, WithoutAnEngineUpdatesStillClearTheirRows)
{
    announceScene(kKeyFrames);
    addAnnotations(3);
    manager.setSceneAnnotationModel(&annotations);
    engine.reset();
    QSignalSpy updated(&manager, &HvQuincePointsManager::annotationsUpdated);
    manager.updateAnnotationPoints(0, 1);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(idsOf(manager.getAnnotationsModel(0)), (IdSet{2}));
    std::vector<QuinceProjection> results(3);
    manager.projectIntoQuinces(TooN::makeVector(0.0, 0.0, 1000.0), results, true);
    EXPECT_TRUE(results.empty());
}

} // namespace
