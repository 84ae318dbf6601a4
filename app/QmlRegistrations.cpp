#include "app/QmlRegistrations.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

#include "app/BrandingProvider.h"
#include "app/ColorPatchImageProvider.h"
#include "app/HvWinAccelerometerQML.h"
#include "app/ImagePainter.h"
#include "app/LanguageOptions.h"
#include "shell/MetaTypeDeclarations.h"
#include "app/OsLicenseModel.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QMLGAInterface.h"
#include "app/QMLTLogInterface.h"
#include "app/QSettingsQML.h"
#include "app/QmlFileReader.h"
#include "app/QmlReadOnlyList.h"
#include "app/ScreenCapture.h"
#include "shell/StandardFolders.h"
#include "app/SystemServicesManager.h"
#include "app/TutorialSettings.h"
#include "scene/options/UnitOptions.h"
#include "app/UserManager.h"
#include "app/WinProcessModel.h"
#include "scene/io/SaveState.h"
#include "scene/options/SceneExportOptions.h"
#include "app/CrashReport.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/PostProcessing.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "render/items/LineRenderer.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/capture/CameraConnections.h"
#include "ui/capture/items/HvFramePreviewItem.h"
#include "ui/capture/items/HvLumiqPreviewItem.h"
#include "ui/capture/live/HvCapturingHandler.h"
#include "ui/capture/live/HvQuinceImageProvider.h"
#include "ui/capture/live/HvRelocImageProvider.h"
#include "ui/capture/live/HvTrackingItem.h"
#include "ui/capture/live/SceneFeedbackQML.h"
#include "tracking/engine/LiveTracking.h"
#include "gl/engineseam/EngineOverlayAdapter.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "ui/sceneview/SceneViewAutoSave.h"
#include "ui/files/HVFileUtils.h"
#include "ui/files/QMLStandardPaths.h"
#include "ui/firmware/RealsenseFWUpdateQML.h"

namespace {

constexpr const char* kModule = "Halvane";
constexpr int kMajor = 1;
constexpr int kMinor = 0;

template <typename T>
void creatable(const char* qmlName)
{
    qmlRegisterType<T>(kModule, kMajor, kMinor, qmlName);
}

template <typename T>
void uncreatable(const char* qmlName, const QString& reason)
{
    qmlRegisterUncreatableType<T>(kModule, kMajor, kMinor, qmlName, reason);
}

// The published order of the meta types. Types the program does not have yet
// keep their place as comments.
void registerMetaTypes()
{
    qRegisterMetaType<TooN::SE3<double>>("SE3d");
    qRegisterMetaType<TarnOperator*>("TarnOperator*");
    qRegisterMetaType<const TarnOperator*>("const TarnOperator*");
    qRegisterMetaType<ProgressHandler*>();
    // "Matrix3", "DepthPatch", "ColorPatch"
    qRegisterMetaType<QImage*>();
    // "Vector3f", "Vector3", "Aff3d", "AnnotationType::AnnotationTypeEnum",
    // "AnnotationFieldType::AnnotationFieldEnum", "SceneMeasurementModel::MeasureMode",
    // "DesignCompareHandler::DCWorkflowStep", "DesignCompareHandler::DCPickStatus",
    // "DesignCompareHandler::DCAlignmentMethod", "HvFeatureCollectionItem::UserCoordEditorState",
    // "HvFeatureCollectionItem::TimerState"
    qRegisterMetaType<UnitType>("UnitType");
    qRegisterMetaType<SceneExportOptionsRaw>("SceneExportOptionsRaw");
    // "boost::shared_ptr< TarnOperator >", "boost::weak_ptr< TarnOperator >", "CancellationToken*",
    // "boost::optional<Vector3f>", "std::vector<Vector3f>" (with its QSequentialIterable converter),
    // "TimerInfoPackage", "MeasurementCoordsQML::eMeasurementCoords"
    qRegisterMetaType<OutputTransformCode>("OutputTransformCode");
    // "SceneState"
    qRegisterMetaType<CVD::ImageRef>();
    // "const SceneDrawingCameraPoseProvider*", "PrimitiveDetection::PrimitiveType",
    // "PrimitiveDetection::PrimitiveDetector*"
    qRegisterMetaType<TrackingStepOutput>("TrackingStepOutput");
    // "QuincePointsModel::RoleEnums",
    // "QuinceLinesModel::RoleEnums"
    qRegisterMetaType<BrandingProvider::UIElementID>();
    qRegisterMetaType<SaveState*>("SaveState*");
    qRegisterMetaType<SaveState::View3DMode>("SaveState::View3DMode");
    qRegisterMetaType<SceneFeedbackQML::eSCENE_FEEDBACK>("SceneFeedbackQML::eSCENE_FEEDBACK");
    qRegisterMetaType<DeviceConnectionEvent>("DeviceConnectionEvent");
    qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
    qRegisterMetaType<SceneState>("SceneState");
    qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
    qRegisterMetaType<TarnSerializationFormat>("TarnSerializationFormat");
    // Key-frame indices and corner ranges of the targeting signals.
    qRegisterMetaType<size_t>("size_t");
    qRegisterMetaType<ControlTargetMatchResult>("ControlTargetMatchResult");
}

} // namespace

void registerQmlTypesAndMetaTypes()
{
    // HvSceneViewItem, HvFeatureCollectionItem
    creatable<HvTrackingItem>("HvTrackingItem");
    HvTrackingItem::setRootItemLookup([](QObject*) { return qmlCreatedObjectsHolder().api(); });
    HvQuinceImageProvider::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    // Live scans track with the relocaliser, aligner and vision gyro.
    engine::installTrackingPartsMaker([] { return std::make_unique<engine::LiveTrackingParts>(); });
    // The scan end's key-frame GPU passes.
    installEngineSceneHelpers();
    // The control-target fit checks its transform with the scene optimisation.
    engine::installPoseGraphOptimizer(engine::scenePoseGraphOptimizer());
    // The automation's stop-and-process request runs the built-in optimisation.
    HvGeneralResources::enableBuiltInPostCaptureSteps(true);
    // The live overlay and fusion drawn over the camera image while scanning.
    HvCapturingHandler::setOverlayMaker(
        [](QSize size) { return makeEngineOverlayAndFusion(CVD::ImageRef(size.width(), size.height())); });
    SceneViewAutoSave::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    creatable<SceneViewAutoSave>("SceneViewAutoSave");
    creatable<HvFramePreviewItem>("HvFramePreviewItem");
    creatable<HvWinAccelerometerQML>("HvWinAccelerometerQML");
    creatable<HvLumiqPreviewItem>("HvLumiqPreviewItem");
    RealsenseFWUpdateQML::setDataFolderProvider([] { return dataFolder(); });
    creatable<RealsenseFWUpdateQML>("RealsenseFWUpdateQML");
    HvApiItem::setCrashReportCheck([](const QString& folder) { return crashReportExists(folder); });
    creatable<HvApiItem>("HvApi");
    creatable<UnitOptions>("UnitOptions");
    // SerialCommGnss
    creatable<LanguageOptions>("LanguageOptions");
    // StatePlaneInfo
    creatable<SceneExportOptions>("SceneExportOptions");
    // SeparatorOptions
    creatable<QmlFileReader>("QmlFileReader");
    creatable<OsLicenseModel>("OsLicenseModel");
    creatable<TutorialSettings>("TutorialSettings");
    // ShareManager
    creatable<UserManager>("UserManager");
    // SceneMeasurementModel, SceneGnssDataModel, SceneTrackingAprilTagsModel
    creatable<SystemServicesManager>("SystemServicesManager");
    // SceneAnnotationModel, AnnotationClassListModel, AnnotationClassFieldsModel,
    // SceneAnnotationModelSortFilter, QuinceListSortFilterModel
    creatable<WinProcessModel>("WinProcessModel");
    creatable<LineRenderer>("LineRenderer");
    // FillVolumePolygonModel
    creatable<HvRelocImageProvider>("HvRelocImageProvider");
    creatable<SaveState>("SaveState");
    // SystemInfo (HVSystemInfo), FileListSortProxyModel, SceneFrustaModel, DimensionBoxModel, FileDialogHvModel
    creatable<qtutils::QSettingsQML>("QSettingsQML");
    // AnnotationType, AnnotationFieldType, MeasurementTargetType
    creatable<QMLCreatedObjectsHolder>("QMLCreatedObjectsHolder");
    // TimerInfoPackage, HvQuincePointsManager, QuincePointsModel, QuinceLinesModel,
    // QuinceChessCornersModel, QuinceAprilTagsModel
    creatable<ImagePainter>("ImagePainter");
    // MeasurementCoordsQML (uncreatable, empty reason)
    uncreatable<BrandingProvider>("BrandingProvider", QString());
    uncreatable<SceneFeedbackQML>("SceneFeedbackQML", QString());
    // FileTypesQML (uncreatable, empty reason); SceneControlTargetsModel,
    // SceneUnSurveyedControlTargetsModel, SceneControlTargetDistancesModel, ControlTargetMatchResultModel,
    // SceneChessCornersManager, SceneAprilTags2DManager, SceneAprilTags2DModel, HvTargetingItem,
    // ChessCornersModelData, AprilTag2DModelData, SceneControlTargetsModelData, DesignCompareHandler,
    // ScaleBarStatusQML, SceneUploaderQML
    CameraConnections::setCalibrationsFolderProvider([] { return calibrationsFolder(); });
    HvTrackingResources::setCameraConnectionsProvider([] { return qmlCreatedObjectsHolder().cameraConnections(); });
    HvTrackingResources::setCalibrationPathObserver([](const QString& path) { setCrashReportCalibrationFilePath(path); });
    HvTrackingResources::setSlotExceptionReporter([](const char* slot) { reportSlotException(slot); });
    HvGeneralResources::setGlCapabilitiesReporter([] { reportGlCapabilities(); });
    HvGeneralResources::setVersionText(appVersionString());
    creatable<CameraConnections>("CameraConnections");

    registerMetaTypes();

    uncreatable<QMLStandardPaths>("QMLStandardPaths", QStringLiteral("can not instantiate QMLStandardPaths in qml"));
    uncreatable<HVFileUtils>("HVFileUtils", QStringLiteral("can not instantiate HVFileUtils in qml"));
}

void publishEngineObjects(QQmlApplicationEngine& engine, const ShellContextObjects& objects)
{
    QQmlContext* root = engine.rootContext();
    // provider "galleryThumbnails"
    root->setContextProperty("fileUtils", new HVFileUtils());
    root->setContextProperty("StandardPaths", new QMLStandardPaths());
    root->setContextProperty("isReleaseBuild", true);
    root->setContextProperty("rootQGuiApp", objects.application);
    root->setContextProperty("qmlCreatedObjectsHolder", &qmlCreatedObjectsHolder());
    // context "fileList", "fileListSorter"
    root->setContextProperty("registeredCamDriverList", objects.registeredCamDriverList);
    root->setContextProperty("tlog", objects.tlog);
    if (objects.ga != nullptr)
        root->setContextProperty("ga", objects.ga);
    root->setContextProperty("branding", BrandingProvider::instance());
    // context "quincePointsManager"
    if (objects.saveState != nullptr)
        root->setContextProperty("saveState", objects.saveState);
    if (objects.snapshotObject != nullptr)
        root->setContextProperty("snapshotObject", objects.snapshotObject);

    auto* colorPatch = new ColorPatchImageProvider();
    QObject::connect(colorPatch, SIGNAL(sourceImageChanged()), colorPatch, SLOT(onSourceImageChanged()));
    engine.addImageProvider("colorPatchImage", colorPatch);
    root->setContextProperty("colorPatchImageProvider", colorPatch);

    // The engine owns the providers once they are added.
    auto* quinceImages = new HvQuinceImageProvider();
    engine.addImageProvider("quinceImages", quinceImages);
    root->setContextProperty("quinceImageProvider", quinceImages);
    // providers and their context objects: "hiResShotImages"/"hiResShotImageProvider",
    // "photoAnnotations"/"photoAnnotationProvider"
    auto* relocImages = new HvRelocImageProvider();
    engine.addImageProvider("relocImages", relocImages);
    root->setContextProperty("relocImageProvider", relocImages);
}
