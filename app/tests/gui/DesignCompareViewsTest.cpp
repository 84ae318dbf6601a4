// The design comparison in the program's own setting: the 3D page's second
// view from its QML file, the workflow reaching both views as the program
// links them, and a design pick fitted by the installed fitter.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QCoreApplication>

#include <fstream>
#include <functional>
#include <memory>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "DesignCompareFixtures.h"
#include "ShellTestSupport.h"
#include "app/DesignCompareViews.h"
#include "app/QmlRegistrations.h"
#include "core/GuardedValue.h"
#include "render/SceneRenderer.h"
#include "render/tests/ReadBackOnlyRenderer.h"
#include "scene/Scene.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

using ViewsHandler = DesignCompareHandler;

using designgui::waitUntil;
using designgui::writeBoxDesign;

class DesignCompareViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::application();
        static bool registered = false;
        if (!registered) {
            registerQmlTypesAndMetaTypes();
            registered = true;
        }
        qml_ = std::make_unique<QQmlEngine>();
        engine_ = boost::make_shared<TarnOperator>();
    }

    std::unique_ptr<HvSceneViewItem> secondViewFromQml()
    {
        QQmlComponent component(qml_.get(), QUrl("qrc:/components/native/View3DSceneViewItem2.qml"));
        std::unique_ptr<QObject> object(component.create());
        if (object == nullptr) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto* view = qobject_cast<HvSceneViewItem*>(object.get());
        if (view == nullptr)
            return nullptr;
        object.release();
        return std::unique_ptr<HvSceneViewItem>(view);
    }

    // Made once the application exists.
    std::unique_ptr<QQmlEngine> qml_;
    boost::shared_ptr<TarnOperator> engine_;
    testsupport::TempDir dir_;
};

TEST_F(DesignCompareViewsTest, TheSecondViewShowsTheLoadedScanAndDesignPicksFitOnTheDesignMesh)
{
    const std::unique_ptr<HvSceneViewItem> designView = secondViewFromQml();
    ASSERT_NE(designView, nullptr);
    EXPECT_EQ(designView->objectName(), "sceneView2");
    EXPECT_TRUE(designView->property("isSecondaryScene").toBool());
    EXPECT_EQ(designView->designBlendFactor(), 1.0f);

    HvSceneViewItem scanView;
    scanView.onFileLoaded(engine_, SceneState{});
    installDesignCompareViewLinks();
    ViewsHandler handler;
    handler.setSceneVI1(&scanView);
    handler.setSceneVI2(designView.get());
    // The design view shows the scan view's scene, without owning it.
    EXPECT_EQ(designView->scene().lock(), engine_);

    const std::string design = dir_.file("box.obj");
    writeBoxDesign(design);
    handler.startAsync(false);
    ASSERT_TRUE(waitUntil([&] { return handler.currentStep() == ViewsHandler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE; }));
    ASSERT_TRUE(waitUntil([&] { return !handler.busy(); }));
    ASSERT_TRUE(handler.loadDesignFileAndGoNext(QString::fromStdString(design), -1.0f));
    ASSERT_TRUE(waitUntil([&] { return handler.currentStep() == ViewsHandler::DC_WORKFLOW_STEP_INITIALINSPECTMODEL; }));
    handler.next();
    handler.setAlignmentMethodAndGoNext(ViewsHandler::DC_ALIGN_3PLANES);
    ASSERT_TRUE(waitUntil([&] { return handler.currentStep() == ViewsHandler::DC_WORKFLOW_STEP_PICKALIGNOBJECT1; }));

    // The pick steps: the scan in the first view, the design in the second,
    // both picking.
    EXPECT_EQ(scanView.designBlendFactor(), 0.0f);
    EXPECT_EQ(designView->designBlendFactor(), 1.0f);
    EXPECT_TRUE(scanView.isPickingDesignCompare());
    EXPECT_TRUE(designView->isPickingDesignCompare());

    // The middle of the centred box's top, on the diagonal of its two
    // triangles, seen from the design view's camera.
    // The pick as the view reports a click while picking for the comparison.
    testsupport::ProcessLogCapture log;
    emit designView->haveSamplePosition(Vector3(0.0, 0.0, 250.0), Aff3d::Identity(), QPointF(), -1, 0,
                                        HvSceneViewItem::PickingDesignCompare, false);
    EXPECT_EQ(handler.pickStatusDesign(), ViewsHandler::DC_PICKSTATUS_GOOD);
    {
        GuardedValue<SceneDesignData>::ReadAccess data(engine_->sceneModel().mShared.designData);
        // The face's four corners mark the pick in the design view.
        EXPECT_EQ(data->secondPickSet.at(0).vertices.size(), 12u);
    }
    // A scan pick reaches the engine's detection, which a scan without the
    // engine-thread resources does not have: no fit, and the log says why.
    emit scanView.haveSamplePosition(Vector3(0.0, 0.0, 0.0), Aff3d::Identity(), QPointF(), -1, 0,
                                     HvSceneViewItem::PickingDesignCompare, false);
    EXPECT_EQ(handler.pickStatusScan(), ViewsHandler::DC_PICKSTATUS_NONE);
    EXPECT_TRUE(log.contains("DCH: the scan has no prepared primitive detection."));

    // A scan view that read back depth around the click: the plane is the
    // one the user sees there, the patch's points its highlighted inliers.
    const auto renderer = boost::make_shared<rendertest::ReadBackOnlyRenderer>();
    renderer->setViewSize(CVD::ImageRef(320, 240));
    renderer->setFieldOfView(60.0f);
    CVD::Image<unsigned short>& wall = renderer->readBackDepthImage();
    for (int y = 0; y < wall.size().y; ++y)
        for (int x = 0; x < wall.size().x; ++x)
            wall[CVD::ImageRef(x, y)] = 1000;
    scanView.setSize(QSizeF(320, 240));
    scanView.useSceneRenderer(renderer);
    scanView.viewInteractionHandler().setCameraPoseAndDistance(TooN::SE3<double>(), 1000.0);
    scanView.requestDepthPatch(QPoint(152, 112), QSize(16, 16));
    std::vector<TooN::Vector<3, float>> patch;
    scanView.depthPatchPoints(patch);
    ASSERT_EQ(patch.size(), 256u);
    emit scanView.haveSamplePosition(Vector3(patch[136][0], patch[136][1], patch[136][2]), Aff3d::Identity(),
                                     QPointF(), -1, 0, HvSceneViewItem::PickingDesignCompare, false);
    EXPECT_EQ(handler.pickStatusScan(), ViewsHandler::DC_PICKSTATUS_GOOD);
    {
        GuardedValue<SceneDesignData>::ReadAccess data(engine_->sceneModel().mShared.designData);
        EXPECT_EQ(data->firstPickSet.at(0).vertices.size(), 3u * 256u);
    }
    handler.resetWorkflow();
    ViewsHandler::setPickFitter({});
    ViewsHandler::setViewAccess(ViewsHandler::defaultViewAccess());
}

} // namespace
