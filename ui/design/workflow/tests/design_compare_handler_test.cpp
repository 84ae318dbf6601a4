/*
 * Drives a DesignCompareHandler through its workflow in a fixture that puts fakes around it: a
 * service client, two views, and plane fits looked up in a table by the pick's x coordinate. The
 * handler does much of its work on workers, so the tests wait for a step or a signal and then for
 * busy() to clear before they go on. Outcomes are read from the handler's state and messages, from
 * the fake client, from the captured log, and from the scene's SceneDesignData under its guard.
 * The fitter, the exporter and the resources provider are set on the class, not on one handler, so
 * teardown has to clear them for the next test.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/GuardedValue.h"
#include "testsupport/AllocationWatch.h"
#include "scene/Scene.h"
#include "testsupport/LogReader.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/design/ObjDesignReader.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/DesignCompareHandler.h"

#include "design_compare_handler_test.h"
#include "ui/design/workflow/tests/DesignGeometryStreams.h"

using Handler = DesignCompareHandler;
using designtest::application;
using designtest::waitFor;

namespace {

// A box of 2 x 1 x 3 metres as an OBJ design.
void writeBoxObj(const std::string& path)
{
    std::ofstream out(path);
    // The unit travels in this comment line, so a coordinate of 2000 means 2 metres.
    out << "# ModelUnit: millimeter\n";
    // Each bit of i chooses one coordinate: bit 0 x, bit 1 y, bit 2 z. So i = 5 gives (2000, 0,
    // 3000), which the faces below call vertex 6, because OBJ counts from 1.
    for (int i = 0; i < 8; ++i)
        out << "v " << ((i & 1) ? 2000 : 0) << ' ' << ((i & 2) ? 1000 : 0) << ' ' << ((i & 4) ? 3000 : 0) << '\n';
    // Each quad goes round its side's edge, so neighbouring numbers differ in one coordinate. By
    // the right-hand rule all six normals point into the box: 1 2 4 3 lies at z = 0 and faces up,
    // towards the inside.
    out << "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";
}

// Takes the normal as it is, without scaling it, so callers pass unit vectors.
PlaneParameters pickPlane(const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& normal)
{
    PlaneParameters p;
    p.valid = true;
    p.point = point;
    p.normal = normal;
    return p;
}

// The choices of local designs are settings: kept in a home of the tests.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("DesignWorkflowTests"));

// Each test gets its own engine, views, handler and temporary folder. The handler owns the fake
// client, the engine belongs to the fixture, and a scan view holds it only weakly, so a test can
// make the scene vanish by resetting engine_.
class DesignCompareHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        engine_.reset(new TarnOperator());
        scanView_.setProperty("sceneEngine", QVariant::fromValue(boost::weak_ptr<TarnOperator>(engine_)));
        auto client = std::make_unique<FakeServiceClient>();
        // The raw pointer has to be taken before the move below, which hands the client to the
        // handler. It is good only while handler_ lives.
        client_ = client.get();
        handler_ = std::make_unique<Handler>(std::move(client), nullptr);
        handler_->setSceneVI1(&scanView_);
        handler_->setSceneVI2(&designView_);
        // This fitter captures the fixture itself, so it must not stay set after the fixture is
        // gone; TearDown clears it.
        Handler::setPickFitter(fitter());
        writeBoxObj(dir_.file("box.obj"));
    }
    void TearDown() override
    {
        // The handler goes first, while the views, the engine and the hooks it may use still
        // exist. The hooks follow because they would otherwise reach the next test with captures
        // of this one.
        handler_.reset();
        Handler::setPickFitter({});
        Handler::setSceneExporter({});
        Handler::setGeneralResourcesProvider({});
    }

    // Planes fitted "at" a pick: the pick's x coordinate names the plane of
    // the table below; design picks get the plane moved by the design offset.
    Handler::PickFitter fitter()
    {
        Handler::PickFitter f;
        // Both targets look up the same table entry; int() turns a pick at x = 2.0 into key 2. A
        // key that is not in the table yields no fit, which is how a test stages a failed pick.
        f.fitPlane = [this](QObject*, TarnOperator&, const QVector3D& pos,
                            Handler::DCPickTarget target) -> std::optional<Handler::PlaneFit> {
            const auto found = planes_.find(int(pos.x()));
            if (found == planes_.end())
                return std::nullopt;
            Handler::PlaneFit fit;
            fit.plane = found->second;
            // The table is in scan coordinates, and designShift_ takes design coordinates to scan
            // ones, so its inverse gives the point as the design has it. Only the point is moved
            // here: a test whose shift also turns has to turn the normal itself.
            if (target == Handler::DC_PICKTARGET_DESIGN)
                fit.plane.point = designShift_.inverse() * fit.plane.point;
            // A single inlier, the pick itself, so a good pick leaves exactly one vertex in the
            // pick set.
            fit.inliers = {pos.x(), pos.y(), pos.z()};
            return fit;
        };
        return f;
    }

    // Calls the handler's slot directly instead of going through the views' signals, and picks the
    // same table entry in both views. Only x matters to the table, so y and z stay 0.
    void pick(float x)
    {
        handler_->onAlignmentPointPicked(QVector3D(x, 0, 0), Handler::DC_PICKTARGET_SCAN);
        handler_->onAlignmentPointPicked(QVector3D(x, 0, 0), Handler::DC_PICKTARGET_DESIGN);
    }

    // Through the local-file path to the alignment method's first pick.
    void loadDesignAndChoose(Handler::DCAlignmentMethod method)
    {
        // Returns void because a failing ASSERT returns from the function it stands in; that ends
        // this helper, not the test that called it.
        handler_->startAsync(false);
        ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE; }));
        // The step may change while the worker that changed it is still finishing. An operation
        // asked for in that time could be refused, so the wait for the step is followed by a wait
        // for busy() to clear.
        ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
        ASSERT_TRUE(handler_->loadDesignFileAndGoNext(QString::fromStdString(dir_.file("box.obj")), -1.0f));
        ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_INITIALINSPECTMODEL; }));
        handler_->next();
        // Checked without a wait: next() makes this step before it returns.
        ASSERT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_CHOOSEALIGNMENTMETHOD);
        handler_->setAlignmentMethodAndGoNext(method);
        ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_PICKALIGNOBJECT1; }));
    }

    // Empty until an alignment has been stored. The result is returned by value and the read
    // access ends with the function, so callers hold no lock while they use it.
    std::optional<TooN::SE3<double>> storedDesignToScan()
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
        return design->inverseDesignPose();
    }

    testsupport::TempDir dir_;
    boost::shared_ptr<TarnOperator> engine_;
    FakeView scanView_;
    FakeView designView_;
    // Borrowed from handler_, which owns the client.
    FakeServiceClient* client_ = nullptr;
    std::unique_ptr<Handler> handler_;
    // Planes in scan coordinates, keyed by the whole-number x of the pick that finds them.
    std::map<int, PlaneParameters> planes_;
    // Takes design coordinates to scan coordinates. It starts as the identity, with which both
    // views see the same planes.
    TooN::SE3<double> designShift_;
};

} // namespace

// The three methods run one after the other on the same handler, so the second and third also
// prove that a new start works from the finished step of the one before.
TEST_F(DesignCompareHandlerTest, NextVisitsTheStepsOfEachMethod)
{
    // Three room corners' planes (x names them) and a flanged-pipe pair.
    planes_[1] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0));
    planes_[2] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(0.0, 1.0, 0.0));
    planes_[3] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(0.0, 0.0, 1.0));
    // Starts from the table's plane fit and adds a cylinder fit, because the flanged pipe needs
    // both kinds.
    Handler::PickFitter f = fitter();
    f.fitCylinder = [](QObject*, TarnOperator&, const QVector3D& pos, Handler::DCPickTarget) {
        Handler::CylinderFit fit;
        fit.cylinder.valid = true;
        fit.cylinder.axisPoint = TooN::makeVector(0.0, 0.0, 0.0);
        // A pick at x = 0 gives an axis along z, any other one along x. The two-cylinder case
        // picks 0 and 4 and so gets perpendicular axes; the flanged pipe picks 0 and then plane 3,
        // whose normal runs along the pipe's axis.
        fit.cylinder.axisDirection = pos.x() == 0 ? TooN::makeVector(0.0, 0.0, 1.0) : TooN::makeVector(1.0, 0.0, 0.0);
        return std::optional<Handler::CylinderFit>(fit);
    };
    Handler::setPickFitter(f);
    struct Case {
        Handler::DCAlignmentMethod method;
        std::vector<int> picks; // one pair per pick step
        std::vector<int> steps;
    };
    // Each list starts at the first pick step, 7, and ends at 13. Three planes need a third pick,
    // so only they pass 9; only the flanged pipe passes 11.
    const Case cases[] = {
        {Handler::DC_ALIGN_3PLANES, {1, 2, 3}, {7, 8, 9, 10, 12, 13}},
        {Handler::DC_ALIGN_2CYLINDERS, {0, 4}, {7, 8, 10, 12, 13}},
        {Handler::DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE, {0, 3}, {7, 8, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.method));
        loadDesignAndChoose(c.method);
        // The first pick step was entered before the signal is connected, so it is put in by hand.
        std::vector<int> visited{handler_->currentStep()};
        const auto record = QObject::connect(handler_.get(), &Handler::currentStepChanged,
                                    [&] { visited.push_back(handler_->currentStep()); });
        for (int x : c.picks) {
            pick(float(x));
            EXPECT_TRUE(handler_->userCanGoNext()) << "pick " << x;
            handler_->next();
        }
        // A pipe's axis and its flange plane leave the turn about the axis open. Where the
        // workflow stops to let the user set it, one more next() accepts the turn as it stands.
        if (handler_->currentStep() == Handler::DC_WORKFLOW_STEP_USERSETROTATION)
            handler_->next();
        ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_DONE; }));
        ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
        // visited ends with this round of the loop while the handler lives on, so the connection
        // must go before the next case changes steps.
        QObject::disconnect(record);
        EXPECT_EQ(visited, c.steps);
        EXPECT_TRUE(handler_->hasLoadedDesignData());
        // The comparison is the last step: Next there changes nothing.
        handler_->next();
        EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_DONE);
    }
}

TEST_F(DesignCompareHandlerTest, SignInLeadsToTheProjectsOrStopsWithItsMessages)
{
    // Signed in: step 1 passes on to the projects within the start.
    client_->signedIn = true;
    std::vector<int> steps;
    std::vector<QString> messages;
    QObject listening; // ends the connections before the lists go
    QObject::connect(handler_.get(), &Handler::currentStepChanged, &listening,
                     [&] { steps.push_back(handler_->currentStep()); });
    handler_->startAsync(true);
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSESERVERPROJECT; }));
    // Only the last two entries count, whatever steps came before them: 1, then directly 3, with
    // no step 2 between.
    EXPECT_EQ(std::vector<int>(steps.end() - 2, steps.end()), (std::vector<int>{1, 3}));
    ASSERT_EQ(handler_->rowCount(), 1);
    EXPECT_EQ(handler_->data(handler_->index(0), Handler::kNameRole).toString(), "Site");
    EXPECT_FALSE(handler_->data(handler_->index(0), Qt::DisplayRole).isValid());
    {
        // The inner scope gives the read access back before the next request starts a worker on
        // the same scene.
        GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
        EXPECT_EQ(design->designDataPointer.type, DesignDataPointer::kServiceModel);
        EXPECT_EQ(design->designDataPointer.properties.get<std::string>("AppName"), "hal-vane");
    }
    // Choosing the project lists its models and moves on.
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    handler_->loadAssembleServerModelsForProjectAndGoNextAsync(0);
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSESERVERMODEL; }));
    // The same list now holds the models: row 0 was the project "Site" and is now "Pipes".
    EXPECT_EQ(handler_->data(handler_->index(0), Handler::kNameRole).toString(), "Pipes");

    // Not signed in when step 3 is asked for: both messages, the step kept.
    // The models' worker ends first: it still reads the client, and a start
    // while it runs would be refused.
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    client_->signedIn = false;
    handler_->resetWorkflow();
    handler_->startAsync(true);
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_AUTHENTICATE; }));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    // Connected only here, so messages holds nothing from the starts above, just what next()
    // reports.
    QObject::connect(handler_.get(), &Handler::errorStringChanged, &listening,
                     [&] { messages.push_back(handler_->errorString()); });
    handler_->next();
    // Read right after next(), without a wait: both messages have been set, in this order, by the
    // time it returns.
    EXPECT_EQ(messages, (std::vector<QString>{"Could not log in to server.", "Internal error."}));
    EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_AUTHENTICATE);
}

TEST_F(DesignCompareHandlerTest, AWorkerWhoseSceneVanishedReportsAndClearsBusy)
{
    // The capture has to exist before the start, as the worker may log at once.
    testsupport::ProcessLogCapture log;
    engine_.reset(); // the view's weak pointer now locks to nothing
    handler_->startAsync(false);
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    // The exception stays inside the slot and ends as a log line. busy() still clears, so the
    // handler is not stuck, and no step is entered.
    EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT DesignCompareHandler::startAsync"));
    EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_NONE);
}

// A map that cannot be made is told on the page (its error dialog), and the
// colours are not switched on.
TEST_F(DesignCompareHandlerTest, ADeviationMapThatCannotBeMadeSaysWhy)
{
    HvGeneralResources resources;
    Handler::setGeneralResourcesProvider([&resources] { return &resources; });
    loadDesignAndChoose(Handler::DC_ALIGN_3PLANES); // a design, not aligned yet
    // Makes sure of the starting point: a design is loaded but has no pose, so the failure below
    // comes from the missing alignment.
    ASSERT_FALSE(storedDesignToScan());
    // Atomic because the connection below names no receiver object: the lambda then runs in
    // whichever thread emits the signal, which may be a worker.
    std::atomic<int> prepared{0};
    QObject::connect(handler_.get(), &Handler::distanceMapsPrepared, [&prepared] { ++prepared; });
    handler_->prepareDistanceMapsAsync();
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    EXPECT_EQ(prepared.load(), 0);
    EXPECT_EQ(handler_->errorString().toStdString(),
              "Could not make the deviation map. Distance maps need an aligned design mesh");
}

TEST_F(DesignCompareHandlerTest, ARequestWhileBusyIsRefusedNotJoined)
{
    client_->signedIn = true;
    handler_->startAsync(true);
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSESERVERPROJECT; }));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    // The fake keeps the models' request waiting until release(), so the worker is certain to be
    // running when the second request comes.
    client_->holdModels = true;
    handler_->loadAssembleServerModelsForProjectAndGoNextAsync(0);
    ASSERT_TRUE(handler_->busy());
    testsupport::ProcessLogCapture log;
    // Would block the GUI thread on the held worker if it were joined.
    handler_->startAsync(false);
    EXPECT_TRUE(log.contains("refused: another operation is running."));
    EXPECT_TRUE(handler_->busy());
    client_->release();
    // The held operation ends in its own step, the models, so the refused start has changed
    // nothing about it.
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_CHOOSESERVERMODEL; }));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
}

TEST_F(DesignCompareHandlerTest, PicksOutsideThePickStepsAndFailedFitsChangeNothing)
{
    planes_[1] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0));
    // 0.5236 radians are 30 degrees. The dot product with the first normal is then about 0.866,
    // where perpendicular planes give 0.
    planes_[2] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(std::cos(0.5236), std::sin(0.5236), 0.0));
    loadDesignAndChoose(Handler::DC_ALIGN_3PLANES);
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    EXPECT_TRUE(scanView_.picking);
    // No plane at x = 9: the slot stays empty and Next stays off.
    pick(9.0f);
    EXPECT_EQ(handler_->pickStatusScan(), Handler::DC_PICKSTATUS_NONE);
    EXPECT_FALSE(handler_->userCanGoNext());
    pick(1.0f);
    EXPECT_EQ(handler_->pickStatusScan(), Handler::DC_PICKSTATUS_GOOD);
    EXPECT_TRUE(handler_->userCanGoNext());
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
        // One vertex in each set, the single inlier of the fake fit; the failed pick at x = 9 has
        // left none behind.
        EXPECT_EQ(design->firstPickSet[0].vertexCount(), 1u);
        EXPECT_EQ(design->secondPickSet[0].vertexCount(), 1u);
    }
    handler_->next();
    // 30 degrees from the first plane.
    pick(2.0f);
    EXPECT_EQ(handler_->pickStatusScan(), Handler::DC_PICKSTATUS_BAD_PLANENOTORTHOGONAL);
    EXPECT_FALSE(handler_->userCanGoNext());

    // After the reset no pick step is current, so the pick below has no slot to go to, though
    // plane 1 would fit it.
    handler_->resetWorkflow();
    testsupport::ProcessLogCapture log;
    handler_->onAlignmentPointPicked(QVector3D(1, 0, 0), Handler::DC_PICKTARGET_SCAN);
    EXPECT_TRUE(log.contains("Alignment point picked in invalid step."));
    EXPECT_EQ(handler_->pickStatusScan(), Handler::DC_PICKSTATUS_NONE);
}

// Picks arrive from the views' signals, only while the view picks for the
// comparison, and only from the views set now.
TEST_F(DesignCompareHandlerTest, PicksComeFromTheCurrentViewsWhilePickingForTheComparison)
{
    planes_[1] = pickPlane(TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0));
    loadDesignAndChoose(Handler::DC_ALIGN_3PLANES);
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    emit designView_.haveSamplePosition(QVector3D(1, 0, 0), 0); // measuring, not picking
    EXPECT_EQ(handler_->pickStatusDesign(), Handler::DC_PICKSTATUS_NONE);
    // The same position as before; only the second argument differs, and with 3 the pick counts.
    emit designView_.haveSamplePosition(QVector3D(1, 0, 0), 3);
    EXPECT_EQ(handler_->pickStatusDesign(), Handler::DC_PICKSTATUS_GOOD);

    // Declared after the fixture's own view and gone at the end of this test, before the handler
    // is. That is why the last line sets designView_ again.
    FakeView otherDesignView;
    handler_->setSceneVI2(&otherDesignView);
    // No plane at x = 9: a pick that arrived would empty the slot.
    emit designView_.haveSamplePosition(QVector3D(9, 0, 0), 3);
    EXPECT_EQ(handler_->pickStatusDesign(), Handler::DC_PICKSTATUS_GOOD) << "the replaced view still picks";
    emit otherDesignView.haveSamplePosition(QVector3D(9, 0, 0), 3);
    EXPECT_EQ(handler_->pickStatusDesign(), Handler::DC_PICKSTATUS_NONE);
    handler_->setSceneVI2(&designView_);
}

// The three planes meet at (100, 200, 300) in the scan. Their normals fix the rotation and that
// corner fixes the translation, so the alignment can be compared with the shift that moved the
// design.
TEST_F(DesignCompareHandlerTest, ThreePlanePicksRecoverAMovedDesign)
{
    // A turn of 0.4 radians about z and a move of (250, -80, 30) millimetres, from design to scan.
    designShift_ = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.4)),
                                     TooN::makeVector(250.0, -80.0, 30.0));
    planes_[1] = pickPlane(TooN::makeVector(100.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0));
    planes_[2] = pickPlane(TooN::makeVector(0.0, 200.0, 0.0), TooN::makeVector(0.0, 1.0, 0.0));
    planes_[3] = pickPlane(TooN::makeVector(0.0, 0.0, 300.0), TooN::makeVector(0.0, 0.0, 1.0));
    // The design view sees each plane turned by the shift too.
    Handler::PickFitter f = fitter();
    // A copy of the table's fit, since f.fitPlane is replaced on the next line and the new
    // function still has to call the old one.
    const auto plain = f.fitPlane;
    f.fitPlane = [this, plain](QObject* v, TarnOperator& e, const QVector3D& pos, Handler::DCPickTarget target) {
        auto fit = plain(v, e, pos, target);
        if (fit && target == Handler::DC_PICKTARGET_DESIGN)
            fit->plane.normal = designShift_.get_rotation().inverse() * fit->plane.normal;
        return fit;
    };
    Handler::setPickFitter(f);
    loadDesignAndChoose(Handler::DC_ALIGN_3PLANES);
    for (int x : {1, 2, 3}) {
        pick(float(x));
        handler_->next();
    }
    ASSERT_TRUE(waitFor([&] { return handler_->currentStep() == Handler::DC_WORKFLOW_STEP_DONE; }));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    const auto stored = storedDesignToScan();
    ASSERT_TRUE(stored);
    const TooN::Vector<3, double> probe = TooN::makeVector(10.0, 20.0, 30.0);
    // The probe goes into the design by the inverse of the known shift and back by the stored
    // pose. It returns to (10, 20, 30) only if that pose undoes the inverse at this point.
    const TooN::Vector<3, double> got = *stored * (designShift_.inverse() * probe);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], probe[i], 1e-6);
    // The pick meshes are cleared once the alignment is stored.
    GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
    EXPECT_EQ(design->firstPickSet[0].vertexCount(), 0u);
}

TEST_F(DesignCompareHandlerTest, PublishingNeedsTheDesignsProjectAndRunsOnce)
{
    client_->signedIn = true;
    int exports = 0;
    // Counts the exports and publishes again from inside the first one. If the inner call were
    // accepted, exports would reach 2 and the path would not end in site.hv.e57.
    Handler::setSceneExporter([&](TarnOperator&, const QString& path) {
        ++exports;
        EXPECT_TRUE(path.endsWith("site.hv.e57"));
        // A second publish while this one runs does nothing.
        handler_->publishHvFileToAssemble("again.hv");
        return true;
    });
    handler_->publishHvFileToAssemble("site.hv");
    // Set by the time the call returns, as publishing runs within it. Without a ProjectId it stops
    // before the export, so the count stays 0.
    EXPECT_EQ(handler_->errorString(), "Could not find associated project.");
    EXPECT_EQ(exports, 0);
    EXPECT_FALSE(handler_->uploading());
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->designDataPointer.type = DesignDataPointer::kServiceModel;
        design->designDataPointer.properties.put("ProjectId", 7);
    }
    handler_->publishHvFileToAssemble("site.hv");
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(client_->uploads, 1);
    EXPECT_FALSE(handler_->uploading());
    client_->signedIn = false;
    handler_->publishHvFileToAssemble("site.hv");
    // The project is still known, so the lost sign-in alone causes this message.
    EXPECT_EQ(handler_->errorString(), "Could not connect to Assemble server.");
}

TEST_F(DesignCompareHandlerTest, ReloadingChecksTheUserAndTakesAValidMeshCache)
{
    int finished = 0;
    QObject listening;
    QObject::connect(handler_.get(), &Handler::loadDesignPointerDataFinished, &listening, [&] { ++finished; });
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->designDataPointer.type = DesignDataPointer::kServiceModel;
        // Only the user differs from the one signed in; the application name matches, so a message
        // about it would be wrong.
        design->designDataPointer.properties.put("UserName", "someone else");
        design->designDataPointer.properties.put("AppName", "hal-vane");
        design->designDataPointer.properties.put("ServiceUrl", "https://127.0.0.1:1");
    }
    {
        testsupport::ProcessLogCapture log;
        handler_->loadDesignPointerDataAsync();
        // The finished signal also comes when the reload is turned down, so the count says that it
        // ended, not that it worked.
        ASSERT_TRUE(waitFor([&] { return finished == 1 && !handler_->busy(); }));
        EXPECT_TRUE(log.contains("Cannot get design pointer data: UserName mismatch."));
        EXPECT_FALSE(log.contains("AppName mismatch."));
        EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_NONE);
    }
    // A local design written to the cache comes back from it as step 13.
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->designDataPointer.clear();
        design->designDataPointer.type = DesignDataPointer::kLocalObj;
        design->designDataPointer.properties.put("LocalFile", dir_.file("box.obj"));
        PrimitiveDetectionResult mesh;
        // Three vertices on purpose: box.obj has eight, so the count at the end tells a mesh from
        // the cache from one read out of the file.
        mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        mesh.faceIndices = {0, 1, 2};
        mesh.updateBounds();
        design->setDesignMesh(std::move(mesh));
        // Empties the mesh in memory after it has been cached, so the reload has to fetch it.
        design->replaceDesignMesh(PrimitiveDetectionResult());
    }
    handler_->loadDesignPointerDataAsync();
    ASSERT_TRUE(waitFor([&] { return finished == 2 && !handler_->busy(); }));
    EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_DONE);
    EXPECT_TRUE(handler_->hasLoadedDesignData());
    GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
    EXPECT_EQ(design->designMesh().vertexCount(), 3u);
}

// A downloaded design is read where the reply lies, never copied: reading
// one of 100,000 triangles from a reply with 64 MB the reader skips holds a
// few times the final mesh, not the reply once more.
TEST_F(DesignCompareHandlerTest, ADownloadedDesignIsReadFromTheReplyItself)
{
    client_->signedIn = true;
    client_->downloadWorks = true;
    // 100,000 triangles of three corners make the 300,000 indices checked below.
    std::string stream = designtest::repeatedObjectStream(3, 100000, 1);
    // 64 MiB of zeros, or 67,108,864 bytes: a second copy of the reply would show up as at least
    // that much growth.
    stream.append(64u << 20, '\0');
    client_->geometry = QByteArray(stream.data(), static_cast<int>(stream.size()));
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(stream);
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->setCacheFolder(dir_.path());
        design->designDataPointer.type = DesignDataPointer::kServiceModel;
        design->designDataPointer.properties.put("UserName", "u");
        design->designDataPointer.properties.put("AppName", "hal-vane");
        design->designDataPointer.properties.put("ServiceUrl", "https://127.0.0.1:1");
        design->designDataPointer.properties.put("ModelVersion", 12);
    }
    int finished = 0;
    QObject listening;
    QObject::connect(handler_.get(), &Handler::loadDesignPointerDataFinished, &listening, [&] { ++finished; });
    std::size_t peak = 0;
    {
        // Opened only after the reply is in place, so the reply itself is not counted as growth.
        allocation_watch::Scope watch;
        handler_->loadDesignPointerDataAsync();
        ASSERT_TRUE(waitFor([&] { return finished == 1 && !handler_->busy(); }));
        peak = watch.peakGrowth();
    }
    EXPECT_TRUE(handler_->hasLoadedDesignData()) << handler_->errorString().toStdString();
    GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
    const PrimitiveDetectionResult& mesh = design->designMesh();
    ASSERT_EQ(mesh.faceIndices.size(), 300000u);
    // Four bytes for each coordinate and index. Even with three vertices of its own per triangle,
    // the mesh has 900,000 vertex and 900,000 normal values beside its indices, 8.4 MB in all.
    // Three times that is 25.2 MB, well below the padding.
    const std::size_t meshBytes = 4 * (mesh.vertices.size() + mesh.normals.size() + mesh.faceIndices.size());
    EXPECT_LE(peak, 3 * meshBytes) << "peak " << peak << " bytes for a mesh of " << meshBytes;
}

// A local design in the service's own format is read like the service's
// answer and named in the pointer for the reload; a file that is not there
// stops with the reading message.
TEST_F(DesignCompareHandlerTest, ALocalDesignInTheServicesFormatIsReadOrRefused)
{
    const std::string plant = dir_.file("plant.agz");
    std::ofstream(plant, std::ios::binary) << designtest::twoInstanceStream();
    ASSERT_TRUE(handler_->loadDesignFileAndGoNext(QString::fromStdString(plant), -1.0f));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
        EXPECT_EQ(design->designDataPointer.type, DesignDataPointer::kLocalDesignStream);
        EXPECT_EQ(design->designDataPointer.properties.get<std::string>("LocalFile", ""), plant);
        // Six indices, that is two triangles.
        EXPECT_EQ(design->designMesh().faceIndices.size(), 6u);
    }
    EXPECT_EQ(handler_->errorString(), "");

    // True only means that the load was taken on. That the file is missing shows later, in
    // errorString(), once the worker has ended.
    ASSERT_TRUE(handler_->loadDesignFileAndGoNext(QString::fromStdString(dir_.file("missing.agz")), -1.0f));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    // The message names the reason the log has.
    EXPECT_EQ(handler_->errorString(), QString::fromStdString("Could not read design data. Could not open the design: " +
                                                              dir_.file("missing.agz") +
                                                              " cannot be opened: No such file or directory"));
}

// A broken OBJ design stops with the line the log names, in the message the
// user reads.
TEST_F(DesignCompareHandlerTest, ABrokenObjDesignNamesItsLineToTheUser)
{
    const std::string broken = dir_.file("broken.obj");
    std::ofstream(broken) << "# a box\nv 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n";
    ASSERT_TRUE(handler_->loadDesignFileAndGoNext(QString::fromStdString(broken), -1.0f));
    ASSERT_TRUE(waitFor([&] { return !handler_->busy(); }));
    EXPECT_EQ(handler_->errorString(), QString::fromStdString("Could not read design data. Design " + broken +
                                                              ", line 3: a vertex without three finite numbers"));
    EXPECT_FALSE(handler_->hasLoadedDesignData());
}

// A scan names the local file its design is read from. A path not chosen
// here is followed only when the user says so; then only a regular file
// within the design bound is read, without blocking on a FIFO, and the
// refusal says why. A file chosen here reloads without asking.
TEST_F(DesignCompareHandlerTest, AScansLocalDesignIsReadOnlyWhenChosenAndARegularFileWithinTheBound)
{
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    const std::string fifo = dir_.file("pipe.obj");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_.file("folder.obj");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string huge = dir_.file("huge.obj");
    std::ofstream(huge) << "v 0 0 0\n";
    // One byte past the bound of 1,073,741,824. truncate() only sets the length, so the disk does
    // not have to hold that much.
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(objdesign::kMaxDesignFileBytes + 1)), 0);  // sparse
    int finished = 0;
    QObject listening;
    QObject::connect(handler_.get(), &Handler::loadDesignPointerDataFinished, &listening, [&] { ++finished; });
    // Puts the path into the scene as if a scan had brought it, then reloads. The cache files are
    // cleared because a valid cache would answer without the file being opened. The write access
    // ends before the reload starts, since the reload needs the same data.
    const auto reload = [&](const std::string& path) {
        {
            GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
            design->designDataPointer.clear();
            design->designDataPointer.type = DesignDataPointer::kLocalObj;
            design->designDataPointer.properties.put("LocalFile", path);
            design->clearCacheFiles();
        }
        // finished runs on over the whole test, so each wait asks for exactly one more than
        // before.
        const int before = finished;
        handler_->loadDesignPointerDataAsync();
        return waitFor([&] { return finished == before + 1 && !handler_->busy(); });
    };
    const struct {
        const char* what;
        std::string path;
        const char* reason;
    } refused[] = {
        {"a FIFO", fifo, " is not a regular file"},
        {"a folder", folder, " is a folder, not a file"},
        {"a file past the bound", huge, " is larger than 1073741824 bytes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // A reload that stops to ask also counts as finished: it ends with the path pending and
        // nothing loaded.
        ASSERT_TRUE(reload(c.path));
        EXPECT_EQ(handler_->pendingLocalDesign(), QString::fromStdString(c.path)) << "asked first";
        EXPECT_FALSE(handler_->hasLoadedDesignData());
        const int before = finished;
        handler_->followLocalDesign(true);
        // A reader stuck on the FIFO would never finish, so this wait has its own limit and a
        // failure names the cause.
        ASSERT_TRUE(waitFor([&] { return finished == before + 1 && !handler_->busy(); }, 5000))
            << "the reload waits on the file";
        EXPECT_EQ(handler_->pendingLocalDesign(), QString());
        EXPECT_EQ(handler_->errorString(),
                  QString::fromStdString("Could not read design data. Could not open the design: " + c.path + c.reason));
        EXPECT_FALSE(handler_->hasLoadedDesignData());
    }

    // Refused by the user: nothing is read.
    const std::string other = dir_.file("other.obj");
    writeBoxObj(other);
    ASSERT_TRUE(reload(other));
    EXPECT_EQ(handler_->pendingLocalDesign(), QString::fromStdString(other));
    // Saying no starts no worker, so the checks below need no wait.
    handler_->followLocalDesign(false);
    EXPECT_EQ(handler_->pendingLocalDesign(), QString());
    EXPECT_FALSE(handler_->busy());
    EXPECT_FALSE(handler_->hasLoadedDesignData());

    // Agreed to once, it is read, and afterwards without asking.
    for (bool askedBefore : {true, false}) {
        SCOPED_TRACE(askedBefore ? "asked" : "chosen before");
        // Drops the design of the round before, so that hasLoadedDesignData() speaks for this one.
        // The consent given in the first round survives it.
        handler_->resetDesignData(true);
        ASSERT_TRUE(reload(other));
        if (askedBefore) {
            EXPECT_EQ(handler_->pendingLocalDesign(), QString::fromStdString(other));
            const int before = finished;
            handler_->followLocalDesign(true);
            ASSERT_TRUE(waitFor([&] { return finished == before + 1 && !handler_->busy(); }));
        }
        EXPECT_EQ(handler_->pendingLocalDesign(), QString());
        EXPECT_TRUE(handler_->hasLoadedDesignData());
        EXPECT_EQ(handler_->currentStep(), Handler::DC_WORKFLOW_STEP_DONE);
        EXPECT_EQ(handler_->errorString(), QString());
    }
}
