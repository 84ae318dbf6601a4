#include "app/QmlRegistrations.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

#include "app/BrandingProvider.h"
#include "app/ColorPatchImageProvider.h"
#include "app/GnssFixModelScenes.h"
#include "app/HvWinAccelerometerQML.h"
#include "app/ImagePainter.h"
#include "app/LanguageOptions.h"
#include "shell/MetaTypeDeclarations.h"
#include "app/OsLicenseModel.h"
#include "app/CoordinateEditorViews.h"
#include "app/DesignCompareViews.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QMLGAInterface.h"
#include "app/QMLTLogInterface.h"
#include "app/QSettingsQML.h"
#include "app/QmlFileReader.h"
#include "app/QmlReadOnlyList.h"
#include "app/ScreenCapture.h"
#include "shell/StandardFolders.h"
#include "app/SystemServicesManager.h"
#include "app/HVSystemInfo.h"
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
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/engine/LiveTracking.h"
#include "gl/engineseam/EngineOverlayAdapter.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "ui/measure/models/DimensionBoxModel.h"
#include "ui/measure/models/FillVolumePolygonModel.h"
#include "ui/measure/models/ScaleBarStatusQML.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "ui/sceneview/HvSceneViewItem.h"
#include "ui/sceneview/SceneFrustaModel.h"
#include "ui/targets/ControlTargetModels.h"
#include "ui/targets/HvTargetingItem.h"
#include "ui/targets/KeyFrameTargetModels.h"
#include "ui/targets/HvQuincePointsManager.h"
#include "ui/targets/QuinceListSortFilterModel.h"
#include "ui/targets/SceneTrackingAprilTagsModel.h"
#include "ui/targets/TargetsEngineLink.h"
#include "ui/files/FileDialogHvModel.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/files/HVFileUtils.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/HvFileListModelImageProvider.h"
#include "ui/files/QMLStandardPaths.h"
#include "ui/files/SceneUploaderQML.h"
#include "ui/files/SeparatorOptions.h"
#include "ui/files/ShareManager.h"
#include "ui/firmware/RealsenseFWUpdateQML.h"
#include "geo/StatePlaneInfo.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"
#include "ui/geo/editor/SceneGnssDataModel.h"
#include "ui/geo/receiver/SerialCommGnss.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/annotations/models/AnnotationEnums.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HvHiResShotImageProvider.h"
#include "ui/annotations/models/HvPhotoAnnotationProvider.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/annotations/models/SceneAnnotationModelSortFilter.h"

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
    qRegisterMetaType<Vector3f>("Vector3f");
    qRegisterMetaType<Vector3>("Vector3");
    qRegisterMetaType<Aff3d>("Aff3d");
    qRegisterMetaType<AnnotationType::AnnotationTypeEnum>("AnnotationType::AnnotationTypeEnum");
    qRegisterMetaType<AnnotationFieldType::AnnotationFieldEnum>("AnnotationFieldType::AnnotationFieldEnum");
    qRegisterMetaType<SceneMeasurementModel::MeasureMode>("SceneMeasurementModel::MeasureMode");
    qRegisterMetaType<DesignCompareHandler::DCWorkflowStep>("DesignCompareHandler::DCWorkflowStep");
    qRegisterMetaType<DesignCompareHandler::DCPickStatus>("DesignCompareHandler::DCPickStatus");
    qRegisterMetaType<DesignCompareHandler::DCAlignmentMethod>("DesignCompareHandler::DCAlignmentMethod");
    qRegisterMetaType<HvFeatureCollectionItem::UserCoordEditorState>("HvFeatureCollectionItem::UserCoordEditorState");
    qRegisterMetaType<HvFeatureCollectionItem::TimerState>("HvFeatureCollectionItem::TimerState");
    qRegisterMetaType<UnitType>("UnitType");
    qRegisterMetaType<SceneExportOptionsRaw>("SceneExportOptionsRaw");
    // "boost::shared_ptr< TarnOperator >", "boost::weak_ptr< TarnOperator >", "CancellationToken*",
    // "boost::optional<Vector3f>", "std::vector<Vector3f>" (with its QSequentialIterable converter),
    // "MeasurementCoordsQML::eMeasurementCoords"
    qRegisterMetaType<TimerInfoPackage>("TimerInfoPackage");
    qRegisterMetaType<OutputTransformCode>("OutputTransformCode");
    // "SceneState"
    qRegisterMetaType<CVD::ImageRef>();
    // "const SceneDrawingCameraPoseProvider*"
    qRegisterMetaType<PrimitiveDetection::PrimitiveType>("PrimitiveDetection::PrimitiveType");
    qRegisterMetaType<PrimitiveDetection::PrimitiveDetector*>("PrimitiveDetection::PrimitiveDetector*");
    qRegisterMetaType<TrackingStepOutput>("TrackingStepOutput");
    qRegisterMetaType<QuincePointsModel::RoleEnums>("QuincePointsModel::RoleEnums");
    qRegisterMetaType<QuinceLinesModel::RoleEnums>("QuinceLinesModel::RoleEnums");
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
    qRegisterMetaType<std::vector<brunson::ScaleBarStatus>>("std::vector<brunson::ScaleBarStatus>");
}

} // namespace

void registerQmlTypesAndMetaTypes()
{
    creatable<HvSceneViewItem>("HvSceneViewItem");
    HvFeatureCollectionItem::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    creatable<HvFeatureCollectionItem>("HvFeatureCollectionItem");
    creatable<HvTrackingItem>("HvTrackingItem");
    HvTrackingItem::setRootItemLookup([](QObject*) { return qmlCreatedObjectsHolder().api(); });
    HvQuinceImageProvider::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    annotation_images::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    // Live scans track with the relocaliser, aligner and vision gyro.
    engine::installTrackingPartsMaker([] { return std::make_unique<engine::LiveTrackingParts>(); });
    // The scan end's key-frame GPU passes.
    installEngineSceneHelpers();
    // The control-target fit checks its transform with the scene optimisation.
    engine::installPoseGraphOptimizer(engine::scenePoseGraphOptimizer());
    // Post-processing's coarse solve aligns overlapping key frames densely.
    installDenseAlignmentTerm();
    // The automation's stop-and-process request runs the built-in optimisation.
    HvGeneralResources::enableBuiltInPostCaptureSteps(true);
    // Plane and cylinder detection, also behind the dominant-plane search.
    PrimitiveDetection::installPrimitiveDetector();
    // The live overlay and fusion drawn over the camera image while scanning.
    HvCapturingHandler::setOverlayMaker(
        [](QSize size) { return makeEngineOverlayAndFusion(CVD::ImageRef(size.width(), size.height())); });
    HvSceneViewItem::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    // The view draws the points the coordinate-system editor fitted its planes to.
    HvSceneViewItem::setPlaneConstraintPointsTaker([](bool primary, std::vector<std::array<float, 4>>& out) {
        HvFeatureCollectionItem* editor = qmlCreatedObjectsHolder().featureCollectionItem();
        if (editor == nullptr)
            return;
        std::vector<PatchPoint> inliers;
        editor->takeConstraintInlierPoints(primary, inliers);
        for (const PatchPoint& p : inliers)
            out.push_back({p[0], p[1], p[2], 1.0f});
    });
    HvSceneViewItem::setAnalyticsReporter([](const QString& event, const QString& value) {
        if (QMLGAInterface* analytics = QMLGAInterface::instance())
            value.isEmpty() ? analytics->log(event) : analytics->log(event, value);
    });
    creatable<HvFramePreviewItem>("HvFramePreviewItem");
    creatable<HvWinAccelerometerQML>("HvWinAccelerometerQML");
    creatable<HvLumiqPreviewItem>("HvLumiqPreviewItem");
    RealsenseFWUpdateQML::setDataFolderProvider([] { return dataFolder(); });
    creatable<RealsenseFWUpdateQML>("RealsenseFWUpdateQML");
    HvApiItem::setCrashReportCheck([](const QString& folder) { return crashReportExists(folder); });
    HvApiItem::setSceneRendererRelease(&HvSceneDrawer::destroyAllSceneRenderers);
    creatable<HvApiItem>("HvApi");
    creatable<UnitOptions>("UnitOptions");
    creatable<SerialCommGnss>("SerialCommGnss");
    creatable<LanguageOptions>("LanguageOptions");
    creatable<StatePlaneInfo>("StatePlaneInfo");
    creatable<SceneExportOptions>("SceneExportOptions");
    creatable<SeparatorOptions>("SeparatorOptions");
    creatable<QmlFileReader>("QmlFileReader");
    creatable<OsLicenseModel>("OsLicenseModel");
    creatable<TutorialSettings>("TutorialSettings");
    creatable<ShareManager>("ShareManager");
    creatable<UserManager>("UserManager");
    creatable<SceneMeasurementModel>("SceneMeasurementModel");
    creatable<SceneGnssDataModel>("SceneGnssDataModel");
    installGnssFixModelSceneLookup();
    creatable<SceneTrackingAprilTagsModel>("SceneTrackingAprilTagsModel");
    creatable<SystemServicesManager>("SystemServicesManager");
    creatable<SceneAnnotationModel>("SceneAnnotationModel");
    creatable<AnnotationClassListModel>("AnnotationClassListModel");
    creatable<AnnotationClassFieldsModel>("AnnotationClassFieldsModel");
    creatable<SceneAnnotationModelSortFilter>("SceneAnnotationModelSortFilter");
    SceneAnnotationModel::setClassFieldsProvider([] { return qmlCreatedObjectsHolder().annotationClass(); });
    SceneAnnotationModel::setResourcesProvider([]() -> HvGeneralResources* {
        HvApiItem* api = qmlCreatedObjectsHolder().api();
        return api != nullptr ? api->generalResources() : nullptr;
    });
    SceneAnnotationModel::setUsageRecorder([](const QString& event, const QString& value) {
        if (QMLGAInterface* ga = QMLGAInterface::instance())
            ga->log(event, value);
    });
    creatable<QuinceListSortFilterModel>("QuinceListSortFilterModel");
    creatable<WinProcessModel>("WinProcessModel");
    creatable<LineRenderer>("LineRenderer");
    creatable<FillVolumePolygonModel>("FillVolumePolygonModel");
    creatable<HvRelocImageProvider>("HvRelocImageProvider");
    creatable<SaveState>("SaveState");
    creatable<HVSystemInfo>("SystemInfo");
    creatable<FileListSortProxyModel>("FileListSortProxyModel");
    creatable<SceneFrustaModel>("SceneFrustaModel");
    DimensionBoxModel::setGeneralResourcesProvider([]() -> HvGeneralResources* {
        HvApiItem* api = qmlCreatedObjectsHolder().api();
        return api != nullptr ? api->generalResources() : nullptr;
    });
    creatable<DimensionBoxModel>("DimensionBoxModel");
    creatable<FileDialogHvModel>("FileDialogHvModel");
    creatable<qtutils::QSettingsQML>("QSettingsQML");
    qmlRegisterUncreatableMetaObject(AnnotationType::staticMetaObject, kModule, kMajor, kMinor, "AnnotationType",
                                     QStringLiteral("AnnotationType holds an enumeration only"));
    qmlRegisterUncreatableMetaObject(AnnotationFieldType::staticMetaObject, kModule, kMajor, kMinor,
                                     "AnnotationFieldType", QStringLiteral("AnnotationFieldType holds an enumeration only"));
    creatable<MeasurementTargetTypeQML>("MeasurementTargetType");
    creatable<QMLCreatedObjectsHolder>("QMLCreatedObjectsHolder");
    creatable<TimerInfoPackage>("TimerInfoPackage");
    HvQuincePointsManager::setRootItemProvider([] { return qmlCreatedObjectsHolder().api(); });
    creatable<HvQuincePointsManager>("HvQuincePointsManager");
    creatable<QuincePointsModel>("QuincePointsModel");
    creatable<QuinceLinesModel>("QuinceLinesModel");
    creatable<QuinceChessCornersModel>("QuinceChessCornersModel");
    creatable<QuinceAprilTagsModel>("QuinceAprilTagsModel");
    creatable<ImagePainter>("ImagePainter");
    // MeasurementCoordsQML (uncreatable, empty reason)
    uncreatable<BrandingProvider>("BrandingProvider", QString());
    uncreatable<SceneFeedbackQML>("SceneFeedbackQML", QString());
    // FileTypesQML (uncreatable, empty reason)
    creatable<SceneControlTargetsModel>("SceneControlTargetsModel");
    creatable<SceneUnSurveyedControlTargetsModel>("SceneUnSurveyedControlTargetsModel");
    creatable<SceneControlTargetDistancesModel>("SceneControlTargetDistancesModel");
    creatable<ControlTargetMatchResultModel>("ControlTargetMatchResultModel");
    creatable<SceneChessCornersManager>("SceneChessCornersManager");
    creatable<SceneAprilTags2DManager>("SceneAprilTags2DManager");
    creatable<SceneAprilTags2DModel>("SceneAprilTags2DModel");
    TargetsEngineLink::instance().setProvider([] {
        HvApiItem* api = qmlCreatedObjectsHolder().api();
        return api != nullptr ? api->generalResources() : nullptr;
    });
    creatable<HvTargetingItem>("HvTargetingItem");
    creatable<ChessCornersModelData>("ChessCornersModelData");
    creatable<AprilTag2DModelData>("AprilTag2DModelData");
    creatable<SceneControlTargetsModelData>("SceneControlTargetsModelData");
    DesignCompareHandler::setGeneralResourcesProvider([]() -> HvGeneralResources* {
        HvApiItem* api = qmlCreatedObjectsHolder().api();
        return api != nullptr ? api->generalResources() : nullptr;
    });
    installDesignCompareViewLinks();
    installCoordinateEditorViewLinks();
    creatable<DesignCompareHandler>("DesignCompareHandler");
    creatable<ScaleBarStatusQML>("ScaleBarStatusQML");
    creatable<SceneUploaderQML>("SceneUploaderQML");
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
    engine.addImageProvider("galleryThumbnails",
                            new HvFileListModelImageProvider(objects.fileList, QImage(QStringLiteral(":/images/cube.png"))));
    root->setContextProperty("fileUtils", new HVFileUtils());
    root->setContextProperty("StandardPaths", new QMLStandardPaths());
    root->setContextProperty("isReleaseBuild", true);
    root->setContextProperty("rootQGuiApp", objects.application);
    root->setContextProperty("qmlCreatedObjectsHolder", &qmlCreatedObjectsHolder());
    if (objects.fileList != nullptr) {
        root->setContextProperty("fileList", objects.fileList);
        root->setContextProperty("fileListSorter", objects.fileListSorter);
    }
    root->setContextProperty("registeredCamDriverList", objects.registeredCamDriverList);
    root->setContextProperty("tlog", objects.tlog);
    if (objects.ga != nullptr)
        root->setContextProperty("ga", objects.ga);
    root->setContextProperty("branding", BrandingProvider::instance());
    // Lives as long as the program; QML keeps its lists for the key-frame views.
    root->setContextProperty("quincePointsManager", new HvQuincePointsManager());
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
    auto* hiResShotImages = new HvHiResShotImageProvider();
    engine.addImageProvider("hiResShotImages", hiResShotImages);
    root->setContextProperty("hiResShotImageProvider", hiResShotImages);
    auto* photoAnnotations = new HvPhotoAnnotationProvider();
    engine.addImageProvider("photoAnnotations", photoAnnotations);
    root->setContextProperty("photoAnnotationProvider", photoAnnotations);
    auto* relocImages = new HvRelocImageProvider();
    engine.addImageProvider("relocImages", relocImages);
    root->setContextProperty("relocImageProvider", relocImages);
}
