/*
 * Checks that C++ types, enums, context objects and image providers can be used from QML through
 * the Halvane 1.0 import. The fixture registers the types once per process, then gives each test a
 * fresh engine with the context objects published on it. The tests compile small QML documents
 * held in memory, let their bindings call into C++, and read the results back as properties of the
 * root object. Some effects land elsewhere, in the process-wide created-objects holder or in the
 * captured log. Bindings and completion handlers run during creation, so whatever they read has to
 * be set up before the component is created.
 */
#include "app/QmlRegistrations.h"

#include <QMetaType>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QVector3D>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/AnalyticsTracker.h"
#include "app/ColorPatchImageProvider.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QMLGAInterface.h"
#include "app/QMLTLogInterface.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QmlReadOnlyList.h"
#include "shell/QtProgressCallback.h"
#include "app/SafeGuiApplication.h"
#include "app/ScreenCapture.h"
#include "scene/io/SaveState.h"
#include "testsupport/LogReader.h"

namespace {

// Every type and context object the module publishes so far, used once each.
const char* const kUsesEverything = R"(
import QtQuick 2.15
import Halvane 1.0

Item {
    LanguageOptions { id: languages }
    QmlFileReader { id: reader; source: "/no/such/file" }
    UserManager { id: users }
    QSettingsQML { id: settings }
    QMLCreatedObjectsHolder { id: ownHolder }
    ImagePainter { id: painter; width: 4; height: 4 }
    UnitOptions { id: units }
    TutorialSettings { id: tutorials }
    SystemServicesManager { id: services }
    OsLicenseModel { id: licences }
    WinProcessModel { id: processes }
    HvWinAccelerometerQML { id: accelerometer }
    SaveState { id: ownJournal }
    LineRenderer { id: leader; p2: Qt.point(3, 4) }
    AnnotationClassListModel { id: annotationClasses }
    AnnotationClassFieldsModel {
        id: annotationClassFields
        annotationClassListModel: annotationClasses
        Component.onCompleted: qmlCreatedObjectsHolder.setAnnotationClass(annotationClassFields)
    }
    SceneAnnotationModel { id: annotations }
    Image { id: patch; source: colorPatchImageProvider.imageURL; cache: false }
    HvSceneViewItem { id: sceneView; width: 4; height: 4 }
    SceneMeasurementModel { id: measurements; sceneVI: sceneView; saveStateRef: ownJournal }
    ScaleBarStatusQML { id: barStatus }

    property int languageCount: languages.getStringList().length
    property string readText: reader.read()
    property bool signInOffered: users.enableGoogleSignIn || users.tryAutoUserGoogleSignIn(true)
    property var storedValue: { settings.setValue("qml/answer", 42); return settings.value("qml/answer", 0) }
    property bool holderMade: ownHolder !== null && qmlCreatedObjectsHolder !== null
    property bool painterSmooth: painter.getSmooth()
    property int exportButton: BrandingProvider.UI_EXPORT_BUTTON
    property bool shareShown: branding.showUIElementWithID(BrandingProvider.UI_SHARE_MENU)
    property string appName: branding.appName()
    property string version: rootQGuiApp.getApplicationVersion()
    property bool release: isReleaseBuild
    property bool noDrivers: registeredCamDriverList.isEmpty
    property int patchWidth: patch.status === Image.Ready ? patch.implicitWidth : -1
    property string feet: units.getUnitLongName(4)
    property real surveyScale: units.getUnit(5).scale
    property string inchName: units.getUnitFromScale(25.4).shortName
    property bool viewingOffered: tutorials.userHasBeenOffered(TutorialSettings.Viewing)
    property string autoLoad: services.getAutoLoadHVFile()
    property int licenceRows: licences.rowCount()
    property int processRows: processes.numberOfProcesses
    property vector3d gravity: accelerometer.reading
    property string screenName: { ga.screen("Gallery"); return ga.currentScreen() }
    property string scanFolder: snapshotObject.hvFolder("/scans/a.hv")
    property bool replayDue: saveState.requiresPlayback || ownJournal.requiresPlayback
    property real leaderWidth: leader.lineWidth
    property point leaderEnd: leader.p2
    property string recoveredScan: { saveState.clear(); return saveState.getSceneAndMovePlaybackPosition() }
    property int photoClassRow: annotationClasses.indexOfBuiltInClass(AnnotationType.Photo)
    property string cylinderName: annotationClassFields.getTypeName(AnnotationFieldType.Cylinder)
    property int annotationRows: annotations.numberOfAnnotations
    property bool dataFolderUsable: fileUtils.checkDirAccess(StandardPaths.orbex_Default(), true, true)
    property int measurementRows: measurements.numberOfMeasurements
    property int planeTarget: MeasurementTargetType.PLANE
    property int completeMode: SceneMeasurementModel.MeasurementComplete
    property string barText: barStatus.statusString

    Component.onCompleted: tlog.log1("registration snippet loaded")
}
)";

// Owns one engine together with the objects its context points to. Members are destroyed in
// reverse order of declaration, so moving one of them changes what is still alive while the engine
// is torn down.
class QmlRegistrationTest : public ::testing::Test {
protected:
    // The steps depend on each other: types are registered before a document imports them, the
    // engine exists before the ScreenCapture that takes its pointer, and both exist before
    // publishing.
    void SetUp() override
    {
        application_ = &shelltest::application();
        // GoogleTest builds a new fixture object for each test, so a plain member would forget
        // that registration has happened. QML type registration belongs to the process and not to
        // one engine, hence a static flag.
        static bool registered = false;
        if (!registered) {
            registerQmlTypesAndMetaTypes();
            registered = true;
        }
        // Application-wide state that the snippet reads back through rootQGuiApp; the whole
        // string, bracketed part included, is expected there unchanged.
        QCoreApplication::setApplicationVersion("4.1.10 (abcdef)");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        snapshot_ = std::make_unique<ScreenCapture>(engine_.get());
        // The context receives addresses of fixture members, so these must not be moved or
        // replaced while the engine lives.
        publishEngineObjects(*engine_, {application_, &drivers_, &tlog_, &ga_, snapshot_.get(), &saveState_});
    }

    // Compiles the document and creates its root object, which the caller owns and wraps in a
    // unique_ptr. The component is passed in so that the caller keeps it for as long as the
    // object, and can still ask it for errors.
    QObject* create(const char* document, QQmlComponent& component)
    {
        component.setData(document, QUrl("qrc:/snippet.qml"));
        QObject* object = component.create();
        // ADD_FAILURE records the QML error text but does not stop the test, and null is still
        // returned. Callers therefore assert on the pointer before they read properties from it.
        if (object == nullptr)
            ADD_FAILURE() << component.errorString().toStdString();
        return object;
    }

    // Borrowed from the test support and shared by the tests of this process; the fixture never
    // deletes it.
    SafeGuiApplication* application_ = nullptr;
    // Left empty, which is what makes the snippet's noDrivers property true.
    QmlReadOnlyList drivers_;
    QMLTLogInterface tlog_;
    AnalyticsTracker tracker_;
    // Takes the tracker in its initialiser, so the tracker has to be declared above it.
    QMLGAInterface ga_{tracker_};
    // Outlives the engine that publishes it.
    std::unique_ptr<ScreenCapture> snapshot_;
    // Published as the saveState context object. It is distinct from the snippet's ownJournal,
    // which QML creates itself.
    SaveState saveState_;
    // Declared last and so destroyed first, while the objects published on it still exist.
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

// Creates the large snippet once and compares its properties with known values. A type or context
// object that is missing shows up either as a failed creation or as a property with the wrong
// value.
TEST_F(QmlRegistrationTest, SnippetUsesEveryTypeAndContextObject)
{
    // Capture starts before creation because the snippet writes its log line from
    // Component.onCompleted.
    testsupport::ProcessLogCapture log;
    auto* colorPatch = qobject_cast<ColorPatchImageProvider*>(
        engine_->rootContext()->contextProperty("colorPatchImageProvider").value<QObject*>());
    ASSERT_NE(colorPatch, nullptr);
    // Images asked of the provider and calls on the context object reach one object.
    EXPECT_EQ(engine_->imageProvider("colorPatchImage"), static_cast<QQmlImageProviderBase*>(colorPatch));
    // The width of 6 comes back as patchWidth, through the Image's implicitWidth. The picture must
    // be set before the component is created: with no source the provider returns a null image,
    // the Image would not become Ready, and patchWidth would be -1.
    QImage patchImage(6, 2, QImage::Format_RGB32);
    patchImage.fill(Qt::blue);
    colorPatch->setSourceImage(&patchImage);

    QQmlComponent component(engine_.get());
    // Declared after the component, so the object tree is destroyed before the component that made
    // it.
    std::unique_ptr<QObject> root(create(kUsesEverything, component));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("languageCount").toInt(), 7);
    // The reader's source names a file that does not exist, and reading it gives an empty string
    // instead of stopping the binding.
    EXPECT_EQ(root->property("readText").toString(), "");
    EXPECT_FALSE(root->property("signInOffered").toBool());
    // The binding writes the setting and reads it back in one expression, so the value does not
    // depend on the order in which bindings are evaluated.
    EXPECT_EQ(root->property("storedValue").toInt(), 42);
    EXPECT_TRUE(root->property("holderMade").toBool());
    EXPECT_EQ(root->property("exportButton").toInt(), 4);
    EXPECT_EQ(root->property("measurementRows").toInt(), 0) << "no scan in the scene view";
    EXPECT_EQ(root->property("planeTarget").toInt(), 2);
    EXPECT_EQ(root->property("completeMode").toInt(), 2);
    EXPECT_EQ(root->property("barText").toString(), "Not Accepted");
    EXPECT_TRUE(root->property("shareShown").toBool());
    EXPECT_EQ(root->property("appName").toString(), "Orbex");
    EXPECT_EQ(root->property("version").toString(), "4.1.10 (abcdef)");
    EXPECT_TRUE(root->property("release").toBool());
    EXPECT_TRUE(root->property("noDrivers").toBool());
    EXPECT_EQ(root->property("patchWidth").toInt(), 6);
    EXPECT_EQ(root->property("feet").toString(), "feet");
    // Units are scaled in millimetres, as 25.4 finding the inch shows. The US survey foot is
    // 1200/3937 m, or 304.8006096 mm, and this is the nearest float. The international foot of
    // 304.8 is about twenty float steps away, beyond the four that EXPECT_FLOAT_EQ tolerates, so
    // mixing up the two feet fails here.
    EXPECT_FLOAT_EQ(root->property("surveyScale").toFloat(), 304.80059814453125f);
    EXPECT_EQ(root->property("inchName").toString(), "in");
    EXPECT_FALSE(root->property("viewingOffered").toBool());
    EXPECT_EQ(root->property("autoLoad").toString(), "");
    EXPECT_EQ(root->property("licenceRows").toInt(), 0);
    EXPECT_EQ(root->property("processRows").toInt(), 0);
    EXPECT_EQ(root->property("gravity").value<QVector3D>(), QVector3D(0, 0, 0));
    EXPECT_EQ(root->property("screenName").toString(), "Gallery");
    // The folder of "/scans/a.hv" keeps its trailing slash.
    EXPECT_EQ(root->property("scanFolder").toString(), "/scans/");
    EXPECT_FALSE(root->property("replayDue").toBool());
    // The binding clears the journal before asking for the scene, so there is no scan left to
    // recover.
    EXPECT_EQ(root->property("recoveredScan").toString(), "");
    EXPECT_EQ(root->property("leaderWidth").toDouble(), 2.0);
    EXPECT_EQ(root->property("leaderEnd").toPointF(), QPointF(3, 4));
    EXPECT_EQ(root->property("photoClassRow").toInt(), 3);
    EXPECT_EQ(root->property("cylinderName").toString(), "Cylinder");
    EXPECT_EQ(root->property("annotationRows").toInt(), 0);
    // The snippet's completion handler handed its fields model to the context object, and the C++
    // accessor sees it, so both reach the same holder. This has to be checked while root is alive,
    // since the model belongs to root's tree.
    EXPECT_NE(qmlCreatedObjectsHolder().annotationClass(), nullptr);
    // The file dialogs' start folders are tested through it.
    EXPECT_TRUE(root->property("dataFolderUsable").toBool());
    EXPECT_TRUE(log.contains("]: registration snippet loaded"));
}

// Uncreatable types still compile as names for their enums, as BrandingProvider does in the large
// snippet, but using one as an element is a compile error. The error is therefore present after
// setData, without a call to create.
TEST_F(QmlRegistrationTest, UncreatableTypesRefuse)
{
    QQmlComponent component(engine_.get());
    component.setData("import QtQuick 2.15\nimport Halvane 1.0\nItem { BrandingProvider {} }\n", QUrl("qrc:/refused.qml"));
    ASSERT_TRUE(component.isError());
    // Registered with an empty reason, for which the engine gives its own text.
    EXPECT_EQ(component.errors().at(0).description(), "Element is not creatable.");

    // This type was registered with a reason of its own, which the engine reports word for word.
    QQmlComponent fileUtils(engine_.get());
    fileUtils.setData("import QtQuick 2.15\nimport Halvane 1.0\nItem { HVFileUtils {} }\n", QUrl("qrc:/refused.qml"));
    ASSERT_TRUE(fileUtils.isError());
    EXPECT_EQ(fileUtils.errors().at(0).description(), "can not instantiate HVFileUtils in qml");
}

// Looks the types up by string, as Qt does for queued arguments and string-based connections, so
// the spelling including namespace and asterisk is part of what is tested.
TEST_F(QmlRegistrationTest, MetaTypesAreRegisteredUnderTheirNames)
{
    for (const char* name : {"SE3d", "ProgressHandler*", "QImage*", "CVD::ImageRef", "BrandingProvider::UIElementID",
                             "SaveState*", "SaveState::View3DMode", "BusyProgressReason", "UnitType", "SceneExportOptionsRaw",
                             "OutputTransformCode", "Vector3f", "Vector3", "Aff3d", "SceneMeasurementModel::MeasureMode",
                             "std::vector<brunson::ScaleBarStatus>", "AnnotationType::AnnotationTypeEnum",
                             "AnnotationFieldType::AnnotationFieldEnum", "QuincePointsModel::RoleEnums",
                             "QuinceLinesModel::RoleEnums"})
        EXPECT_NE(QMetaType::type(name), static_cast<int>(QMetaType::UnknownType)) << name;

    // A queued signal carrying a progress reason reaches a receiver on this thread.
    qtutils::QtProgressCallback callback(nullptr, 2);
    // Lives on the test's thread and serves as the connection's context, so the lambda runs here
    // and not on the reporting thread.
    QObject receiver;
    // Starts at a value the callback never sends, so a lost signal cannot be mistaken for reason
    // 2.
    int deliveredReason = -1;
    // A queued connection copies the arguments into an event, which needs BusyProgressReason to be
    // a registered metatype; otherwise Qt drops the call with a warning.
    QObject::connect(&callback, &qtutils::QtProgressCallback::progress, &receiver,
                     [&](float, BusyProgressReason reason) { deliveredReason = reason; }, Qt::QueuedConnection);
    std::thread engineThread([&] { callback.report(0.5f); });
    // Joining first guarantees that the event is already queued when processEvents runs, so one
    // pass is enough and the test needs no waiting.
    engineThread.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredReason, 2);
}

// The targeting objects the main data object makes by type name come into
// being before (and without) the root item, as the start-up needs them to;
// the holder keeps the targeting item it is handed.
TEST_F(QmlRegistrationTest, TargetingTypesAreMadeByNameBeforeTheRootItem)
{
    QQmlComponent component(engine_.get());
    // A plain Item that does not import the module, so none of the types below can owe its
    // creation to the root document.
    std::unique_ptr<QObject> root(create("import QtQuick 2.15\nItem {}", component));
    ASSERT_NE(root, nullptr);
    for (const char* type : {"HvTargetingItem", "SceneChessCornersManager", "SceneControlTargetsModel",
                             "SceneUnSurveyedControlTargetsModel", "SceneControlTargetDistancesModel",
                             "ControlTargetMatchResultModel", "SceneAprilTags2DManager", "SceneAprilTags2DModel",
                             "SceneTrackingAprilTagsModel", "QuinceListSortFilterModel", "QuinceChessCornersModel",
                             "QuinceAprilTagsModel", "ChessCornersModelData", "AprilTag2DModelData",
                             "SceneControlTargetsModelData", "HvQuincePointsManager", "QuincePointsModel",
                             "QuinceLinesModel"}) {
        // Each type gets its own component and a one-line document, so a failure names exactly the
        // type that could not be made.
        QQmlComponent made(engine_.get());
        made.setData(QByteArray("import Halvane 1.0\n") + type + " {}", QUrl("qrc:/made.qml"));
        // Destroyed at the end of each pass, so no two of these objects exist at the same time.
        std::unique_ptr<QObject> object(made.create());
        ASSERT_NE(object, nullptr) << type << ": " << made.errorString().toStdString();
        if (std::string(type) == "HvTargetingItem") {
            // The holder gets a plain pointer while the unique_ptr keeps ownership, so the item is
            // deleted at the end of this pass although the holder still refers to it.
            qmlCreatedObjectsHolder().setTargetingItem(object.get());
            EXPECT_EQ(qmlCreatedObjectsHolder().targetingItem(), object.get());
        }
    }
    EXPECT_EQ(qmlCreatedObjectsHolder().targetingItem(), nullptr) << "a deleted item reads as null";
}

} // namespace

// The coordinate-system types: the editor item works without a root item (as
// without a scene), and a state-plane object converts with the zone file.
TEST_F(QmlRegistrationTest, CoordinateSystemTypesAreCreatable)
{
    // zoneCode reads the target code only when the conversion succeeded, so a failed lookup gives
    // an empty string and not a stale code.
    const char* const document = R"(
import QtQuick 2.15
import Halvane 1.0

Item {
    HvFeatureCollectionItem { id: editor }
    StatePlaneInfo { id: zone }
    TimerInfoPackage { id: timer }

    property int editorState: editor.userCoordEditorState
    property bool editorZoneObject: editor.statePlane !== null
    property int leftHandedBit: HvFeatureCollectionItem.SYSTEMHANDEDNESS_LHS
    property bool converted: zone.convertToStatePlaneCoord(19.5, -155.5, true)
    property string zoneCode: converted ? zone.targetStateEpsg : ""
    property int timerState: timer.getState()
}
)";
    QQmlComponent component(engine_.get());
    std::unique_ptr<QObject> root(create(document, component));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("editorState").toInt(), 0);
    // The editor supplies a state-plane object by itself; the document assigns none.
    EXPECT_TRUE(root->property("editorZoneObject").toBool());
    EXPECT_EQ(root->property("leftHandedBit").toInt(), 2048);
    EXPECT_TRUE(root->property("converted").toBool());
    // Latitude 19.5, longitude -155.5 lies on the island of Hawaii, and EPSG 26961 is NAD83 /
    // Hawaii zone 1. Swapped coordinates or a wrong sign would not give this zone.
    EXPECT_EQ(root->property("zoneCode").toString(), "26961");
    EXPECT_EQ(root->property("timerState").toInt(), -1);
}

// Annotation photos and hi-res shots reach QML as image providers and, the
// same objects, as context objects; their images are always loaded off the
// interface thread, which the blocking engine fetch must never hold up.
TEST_F(QmlRegistrationTest, AnnotationImageProvidersArePublishedAndAsynchronous)
{
    // Pairs of the provider id used in image URLs and the context property name used for calls.
    const std::pair<const char*, const char*> published[] = {{"photoAnnotations", "photoAnnotationProvider"},
                                                             {"hiResShotImages", "hiResShotImageProvider"}};
    for (const auto& [id, contextName] : published) {
        QQmlImageProviderBase* provider = engine_->imageProvider(id);
        ASSERT_NE(provider, nullptr) << id;
        // In Qt 5 the provider base class is not a QObject, so qobject_cast cannot start from it;
        // dynamic_cast crosses to the QObject side of the same object.
        EXPECT_EQ(dynamic_cast<QObject*>(provider), engine_->rootContext()->contextProperty(contextName).value<QObject*>())
            << id;
        // With this flag the engine loads off the interface thread even where a QML Image leaves
        // asynchronous at false.
        EXPECT_TRUE(provider->flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading) << id;
    }
}
