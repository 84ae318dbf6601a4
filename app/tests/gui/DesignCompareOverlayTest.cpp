// The design-compare overlay of the 3D page as the program loads it: its QML
// file with the program's registrations, the real workflow on two real scene
// views of one scan, driven by mouse clicks on its dialogs; the page around
// it is a window that only keeps the interaction mode, as the 3D page does.

#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "DesignCompareFixtures.h"
#include "ShellTestSupport.h"
#include "app/DesignCompareViews.h"
#include "app/QmlRegistrations.h"
#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/design/DesignDataPointer.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/design/workflow/tests/LoopbackDesignService.h"
#include "ui/sceneview/HvSceneViewItem.h"

// A named namespace: the unity build joins this file with the other tests.
namespace designoverlay {

using Handler = DesignCompareHandler;

constexpr int kBasicMode = 0;
constexpr int kDesignCompareMode = 9;
constexpr int kDesignCoordinates = 6;

// The 3D page as the overlay sees it: the mode, the two views, the scan's
// path; and the account of the design service.
const char* kPage = R"QML(
import QtQuick 2.9
import QtQuick.Window 2.2
Window {
    id: page
    width: 1280
    height: 800
    visible: true
    property int interactionMode: 9
    property var loadedSceneVI: null
    property var designSceneVI: null
    property string hvFile: ""
    property string loadError: ""
    property var overlay: null
    property int menuRequests: 0
    property int designFileRequests: 0
    property string server: "https://127.0.0.1:1"
    QtObject {
        id: account
        property string username: "u"
        property string password: "p"
        property string server: page.server
        property string appname: "a"
    }
    function openOverlay() {
        var component = Qt.createComponent("qrc:/layouts/View3DLayoutElements/View3DDCDOverlay.qml");
        if (component.status !== Component.Ready) {
            console.error(component.errorString());
            return false;
        }
        interactionMode = 9;
        menuRequests = 0;
        designFileRequests = 0;
        overlay = component.createObject(page.contentItem, { view3d: page, serviceSettings: account,
                                                             width: page.width, height: page.height });
        overlay.showDesignCompareMenu.connect(function() { page.menuRequests += 1; });
        overlay.chooseDesignFile.connect(function() { page.designFileRequests += 1; });
        return true;
    }
    function closeOverlay() {
        overlay.destroy();
        overlay = null;
    }
}
)QML";

using designgui::waitUntil;
using designgui::writeBoxDesign;

class DesignCompareOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The design caches go to the temporary folder: one of this test's own.
        qputenv("TMPDIR", QByteArray::fromStdString(dir_.path()));
        shelltest::application();
        static bool registered = false;
        if (!registered) {
            registerQmlTypesAndMetaTypes();
            registered = true;
        }
        installDesignCompareViewLinks();
        qml_ = std::make_unique<QQmlEngine>();
        engine_ = boost::make_shared<TarnOperator>();
        scanView_.onFileLoaded(engine_, SceneState{});

        QQmlComponent component(qml_.get());
        component.setData(kPage, QUrl());
        page_.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(page_, nullptr) << component.errorString().toStdString();
        page_->setProperty("loadedSceneVI", QVariant::fromValue<QObject*>(&scanView_));
        page_->setProperty("designSceneVI", QVariant::fromValue<QObject*>(&designView_));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    }

    void TearDown() override
    {
        if (overlay() != nullptr)
            closeOverlay();
        page_.reset();
        Handler::setViewAccess(Handler::defaultViewAccess());
        Handler::setPickFitter({});
    }

    void openOverlay()
    {
        QVariant opened;
        QMetaObject::invokeMethod(page_.get(), "openOverlay", Q_RETURN_ARG(QVariant, opened));
        ASSERT_TRUE(opened.toBool());
        ASSERT_NE(handler(), nullptr);
    }
    // As the page's loader lets it go: destroyed, not merely scheduled.
    void closeOverlay()
    {
        ASSERT_TRUE(waitUntil([&] { return !handler()->busy(); }));
        QMetaObject::invokeMethod(page_.get(), "closeOverlay");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QObject* overlay() const { return page_ ? page_->property("overlay").value<QObject*>() : nullptr; }
    Handler* handler() const { return qobject_cast<Handler*>(overlay()->property("designCompare").value<QObject*>()); }
    int mode() const { return page_->property("interactionMode").toInt(); }
    QObject* named(const char* name) const { return overlay()->findChild<QObject*>(QString::fromLatin1(name)); }
    bool shown(const char* name) const
    {
        QObject* object = named(name);
        return object != nullptr && object->property("visible").toBool() && object->property("opened").toBool();
    }
    bool stepIs(Handler::DCWorkflowStep step) const { return handler()->currentStep() == step; }

    // A real click on the middle of a button, once it stands still.
    void click(const char* name)
    {
        auto* button = qobject_cast<QQuickItem*>(named(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled() && button->width() > 0; })) << name;
        // Dialogs open with a short animation: wait until it settled.
        QTest::qWait(300);
        // Whole inside the window: a button cut off at its edge is a fault too.
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_TRUE(QRectF(0, 0, page_->width(), page_->height()).contains(box)) << name << " stands outside the window";
        const QPointF centre = box.center();
        QTest::mouseClick(page_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void storeDesignPointer(std::uint8_t type, const std::vector<std::pair<std::string, std::string>>& values)
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->designDataPointer.clear();
        design->designDataPointer.type = type;
        for (const auto& [key, value] : values)
            design->designDataPointer.properties.put(key, value);
    }
    std::uint8_t storedDesignType()
    {
        GuardedValue<SceneDesignData>::ReadAccess design(engine_->sceneModel().mShared.designData);
        return design->designDataPointer.type;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<QQmlEngine> qml_;
    boost::shared_ptr<TarnOperator> engine_;
    HvSceneViewItem scanView_;
    HvSceneViewItem designView_;
    std::unique_ptr<QQuickWindow> page_;
};

// A stored design of the service that cannot be reloaded, since the account
// now signs in through the browser: "Okay" only leaves the mode and the
// design stays stored, so the error comes back; "Reset Design Compare data"
// drops it, and the next visit offers a new comparison.
TEST_F(DesignCompareOverlayTest, TheErrorOfAStoredDesignIsLeftOrResetAndThenANewComparisonStarts)
{
    storeDesignPointer(DesignDataPointer::kServiceModel, {{designPointerKeys::userName, "u"},
                                                          {designPointerKeys::appName, "a"},
                                                          {designPointerKeys::serviceUrl, "https://127.0.0.1:1"}});
    page_->setProperty("server", "%https://127.0.0.1:1");

    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return shown("errorDialog"); }));
    EXPECT_EQ(handler()->errorString(), "Loading design pointer not yet implemented for New Authentication.");
    click("errorOkayButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));
    EXPECT_EQ(storedDesignType(), DesignDataPointer::kServiceModel);
    closeOverlay();

    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return shown("errorDialog"); }));
    click("errorResetButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));
    EXPECT_EQ(storedDesignType(), DesignDataPointer::kNoDesign);
    EXPECT_FALSE(handler()->hasLoadedDesignData());
    closeOverlay();

    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return page_->property("menuRequests").toInt() == 1; }))
        << "step " << int(handler()->currentStep()) << ", " << handler()->errorString().toStdString();
    EXPECT_FALSE(shown("errorDialog"));
    ASSERT_TRUE(waitUntil([&] { return !handler()->busy(); }));
    handler()->startAsync(false);
    ASSERT_TRUE(waitUntil([&] { return page_->property("designFileRequests").toInt() == 1; }));
    EXPECT_TRUE(stepIs(Handler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE));
    EXPECT_EQ(mode(), kDesignCompareMode);
}

// A scan that names its design opens on the finished comparison: blended,
// and measured in the design's frame; the deviation colours go with the
// overlay.
TEST_F(DesignCompareOverlayTest, AReloadedDesignEndsInTheDesignsFrameAndItsColoursGoWithTheOverlay)
{
    const std::string design = dir_.file("box.obj");
    writeBoxDesign(design);
    storeDesignPointer(DesignDataPointer::kLocalObj, {{designPointerKeys::localFile, design}});
    scanView_.setActiveCoordSystem(0);

    // The file was not chosen here: the user is asked first, naming it.
    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return shown("localDesignQuestion"); }));
    EXPECT_TRUE(named("localDesignQuestionText")->property("text").toString().contains(QString::fromStdString(design)));
    EXPECT_FALSE(stepIs(Handler::DC_WORKFLOW_STEP_DONE));
    click("readLocalDesignButton");
    ASSERT_TRUE(waitUntil([&] { return stepIs(Handler::DC_WORKFLOW_STEP_DONE); }));
    ASSERT_TRUE(waitUntil([&] { return scanView_.activeCoordSystem() == kDesignCoordinates; }));
    ASSERT_TRUE(waitUntil([&] { return overlay()->property("committedToMode").toBool(); }));
    EXPECT_FLOAT_EQ(scanView_.designBlendFactor(), 0.35f);
    EXPECT_TRUE(named("comparisonPanel")->property("visible").toBool());
    EXPECT_FALSE(shown("errorDialog"));

    scanView_.setDrawDistanceHeatColors(true);
    scanView_.setDistanceHeatMaxDist(150.0f);
    EXPECT_EQ(named("thresholdText")->property("text").toString(), "150mm");
    closeOverlay();
    EXPECT_FALSE(scanView_.drawDistanceHeatColors());
}

// Cancel in every dialog of the workflow leaves the mode and keeps the step.
TEST_F(DesignCompareOverlayTest, EveryCancelReturnsToTheBasicModeAndKeepsTheStep)
{
    const std::string design = dir_.file("box.obj");
    writeBoxDesign(design);
    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return page_->property("menuRequests").toInt() == 1 && !handler()->busy(); }));

    // A local design: the alignment method is asked after the first look.
    handler()->startAsync(false);
    ASSERT_TRUE(waitUntil([&] { return stepIs(Handler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE); }));
    QMetaObject::invokeMethod(overlay(), "designFileChosen", Q_ARG(QVariant, QString::fromStdString(design)));
    ASSERT_TRUE(waitUntil([&] { return stepIs(Handler::DC_WORKFLOW_STEP_INITIALINSPECTMODEL); }));
    click("workflowNextButton");
    ASSERT_TRUE(waitUntil([&] { return shown("alignmentMethodDialog"); }));
    EXPECT_EQ(named("alignmentMethodDialog")->property("title").toString(), "Choose Alignment Method");
    EXPECT_EQ(named("threePlanesButton")->property("text").toString(), "3 planes");
    EXPECT_EQ(named("twoCylindersButton")->property("text").toString(), "2 cylinders");
    click("alignmentCancelButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));
    EXPECT_TRUE(stepIs(Handler::DC_WORKFLOW_STEP_CHOOSEALIGNMENTMETHOD));
    EXPECT_FALSE(shown("alignmentMethodDialog"));

    // The service does not answer: the user waits for the sign-in, or not.
    page_->setProperty("interactionMode", kDesignCompareMode);
    ASSERT_TRUE(waitUntil([&] { return !handler()->busy(); }));
    handler()->startAsync(true);
    ASSERT_TRUE(waitUntil([&] { return shown("authenticationDialog"); }));
    EXPECT_TRUE(stepIs(Handler::DC_WORKFLOW_STEP_AUTHENTICATE));
    click("authenticationCancelButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));
    EXPECT_TRUE(stepIs(Handler::DC_WORKFLOW_STEP_AUTHENTICATE));
}

// The service's projects: the list starts without a selection each time it
// is shown, "Next" waits for one, a double click goes on (here to a project
// whose models the service cannot give: its message comes up), and Cancel
// leaves the mode.
TEST_F(DesignCompareOverlayTest, TheProjectListStartsUnselectedGoesOnByDoubleClickAndCancelsToTheBasicMode)
{
    designtest::LoopbackDesignService service;
    service.start([](const std::function<bool()>& done) { return waitUntil(done); });
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration original = trusting;
    trusting.addCaCertificates(service.certificates());
    QSslConfiguration::setDefaultConfiguration(trusting);
    page_->setProperty("server", service.base());

    openOverlay();
    ASSERT_TRUE(waitUntil([&] { return page_->property("menuRequests").toInt() == 1 && !handler()->busy(); }));
    handler()->startAsync(true);
    ASSERT_TRUE(waitUntil([&] { return shown("choiceDialog"); }));
    QObject* rows = named("choiceRows");
    EXPECT_EQ(named("choiceDialog")->property("title").toString(), "Choose project");
    EXPECT_EQ(rows->property("currentIndex").toInt(), -1);
    EXPECT_FALSE(named("choiceNextButton")->property("enabled").toBool());

    auto* list = qobject_cast<QQuickItem*>(rows);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 3; }));
    QTest::qWait(300);
    const auto rowCentre = [&](int index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row != nullptr ? row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint() : QPoint();
    };
    QTest::mouseClick(page_.get(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(rows->property("currentIndex").toInt(), 0);
    EXPECT_TRUE(named("choiceNextButton")->property("enabled").toBool());

    // The third project's id is not a number: the service lists no models for it.
    QTest::mouseDClick(page_.get(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    ASSERT_TRUE(waitUntil([&] { return shown("errorDialog"); }));
    EXPECT_EQ(handler()->errorString(), "Could not get models from server.");
    EXPECT_EQ(service.requests().back()["path"].toString(), "/api/v1/projects/0/models");
    EXPECT_FALSE(shown("choiceDialog"));
    click("errorOkayButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));

    // A new start signs in again and shows the list afresh.
    page_->setProperty("interactionMode", kDesignCompareMode);
    ASSERT_TRUE(waitUntil([&] { return !handler()->busy(); }));
    handler()->startAsync(true);
    ASSERT_TRUE(waitUntil([&] { return shown("choiceDialog"); }));
    EXPECT_EQ(rows->property("currentIndex").toInt(), -1);
    click("choiceCancelButton");
    ASSERT_TRUE(waitUntil([&] { return mode() == kBasicMode; }));
    EXPECT_TRUE(stepIs(Handler::DC_WORKFLOW_STEP_CHOOSESERVERPROJECT));
    QSslConfiguration::setDefaultConfiguration(original);
}

} // namespace designoverlay
