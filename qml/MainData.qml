import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2 as QQC
import Qt.labs.settings 1.0
import "styles"
import "components"
import "components/dialogs"
import "components/RecentFilesList.js" as RecentFilesList

// The application's data object: everything that lives as long as the program
// and that the pages share. The window loads it in the background and reaches
// it as `mainData`. Native objects of other subsystems are created by name;
// one that cannot be created stays null and the log says why.
Item {
    id: mainData

    // --- Start-up state
    property bool completed: false
    property bool glWarningsShown: false
    readonly property bool initialDialogsHandled: globalSettings.haveAcceptedEula && glWarningsShown
    readonly property bool basicStartupComplete: initialDialogsHandled
    readonly property bool apiReady: apiLoader.status === Loader.Ready
    readonly property bool apiUnavailable: apiLoader.status === Loader.Error
    readonly property bool hvFeatureCollectionItemReady: featureCollectionItem.ready
    readonly property bool hvTargetingItemReady: targetingItem.ready
    readonly property bool readyToShowGallery: basicStartupComplete
    readonly property bool readyToShow3DView: basicStartupComplete && apiReady && hvFeatureCollectionItemReady
                                              && hvTargetingItemReady && targetModels.allReady
    // The 3D page of this build reads and saves scans with the engine bridge
    // alone: scans (at start, handed over, chosen) open once it is ready.
    readonly property bool readyToOpenScans: basicStartupComplete && apiReady
    // Scans cannot be opened in this build (no engine bridge): a scan to
    // open at start is then not waited for.
    readonly property bool view3DUnavailable: apiUnavailable
    property bool scanAtYourOwnRiskShown: false

    // --- Screen classes
    readonly property size screenSize_mm: Qt.size(Screen.width / Screen.pixelDensity, Screen.height / Screen.pixelDensity)
    readonly property bool screenTooSmall: Math.min(screenSize_mm.width, screenSize_mm.height) < 140
    readonly property bool screenTooTiny: Math.min(screenSize_mm.width, screenSize_mm.height) < 100

    // --- Units (lengths are millimetres divided by the scale)
    readonly property int selectedUnitIndex: globalSettings.unitChoiceIndex
    readonly property string selectedUnitLongName: unitOptions ? unitOptions.getUnitLongName(selectedUnitIndex) : ""
    readonly property string selectedUnitShortName: unitOptions ? unitOptions.getUnitShortName(selectedUnitIndex) : "mm"
    readonly property real selectedUnitScale: unitOptions ? unitOptions.getUnitScale(selectedUnitIndex) : 1.0
    readonly property int selectedUnitNumberOfDecimals: Math.round(Math.log(selectedUnitScale) / Math.LN10)

    // --- Application-wide objects
    readonly property var api: apiReady ? apiLoader.item : null
    readonly property var camConnections: cameraConnectionsObject.object
    // Whether a camera of the tablet itself can take the hi-res photos: only
    // then is there a choice of photo source.
    property bool tabletCameraAvailable: camConnections !== null && camConnections.numAvailableTabletCams > 0
    readonly property var hvFeatureCollectionItemObject: featureCollectionItem.object
    readonly property var hvTargetingItemObject: targetingItem.object
    readonly property var chessCornersManager: targetModels.chessCornersManager.object
    readonly property var controlTargetsModel: targetModels.controlTargetsModel.object
    readonly property var unSurveyedControlTargetsModel: targetModels.unSurveyedControlTargetsModel.object
    readonly property var controlTargetDistancesModel: targetModels.controlTargetDistancesModel.object
    readonly property var controlTargetMatchResultModel: targetModels.controlTargetMatchResultModel.object
    readonly property var sceneAprilTags2DManager: targetModels.sceneAprilTags2DManager.object
    readonly property var sceneAprilTags2DModel: targetModels.sceneAprilTags2DModel.object
    readonly property var annotationClassListModel: annotationClassListObject.object
    readonly property var annotationClassFieldsModel: annotationClassFieldsObject.object
    readonly property var unitOptions: unitOptionsObject.object
    readonly property var systemServicesManagerObject: systemServicesObject.object
    readonly property var systemInfo: systemInfoObject.object
    readonly property var winProcessModel: winProcessObject.object
    readonly property var languageOptions: languageOptionsObject.object
    readonly property var shareManagerObject: shareManager.object
    readonly property var realsenseFWUpdate: firmwareUpdate.object
    readonly property alias scaleInvariantStyleSizes: scaleInvariantStyleSizes
    readonly property alias dialogHandler: dialogHandler
    readonly property alias apiProgress: apiProgress
    readonly property alias exceptionOverlay: exceptionOverlay
    readonly property alias fileDialogConfig: fileDialogService.config
    readonly property alias fileDialog: fileDialogService.dialogSlot
    readonly property alias fileDialogService: fileDialogService
    readonly property alias safetyDummyButton: safetyDummyButton
    readonly property alias globalSettings: globalSettings
    readonly property alias assembleSettings: assembleSettings
    readonly property alias infoBoxSettings: infoBoxSettings
    readonly property alias recentFiles: recentFiles
    readonly property alias legacySensorSettings: legacySensorSettings
    readonly property alias updateChecker: updateChecker

    // --- Further members
    readonly property bool isResizing: resizeTimer.running
    readonly property bool updateAvailable: updateChecker.updateAvailable
    property bool rescanUSBRequested: false
    property alias callbackOnReturnFromFindFile: fileDialogService.callback
    property var callbackOnImportCalibFilesCompleted: null
    readonly property bool usingStairCapturing: globalSettings.specialAppID === 1
    readonly property bool usingLogPilesSpecialApp: globalSettings.specialAppID === 2
    property bool sceneFromScanning: false
    readonly property var geoCoordinateSystemsList: ["WGS84", "NAD83"]
    readonly property var geoCoordinateSystemsEPSGCodes: [4326, 4269]
    readonly property bool enableDCDFunctions: true
    readonly property bool enableAssembleFunctions: false
    readonly property string hvAutoLoadHVfile: systemServicesManagerObject ? systemServicesManagerObject.getAutoLoadHVFile() : ""
    readonly property string annotationClassFilePath: typeof fileList !== "undefined" ? fileList.getDataDir() + "/AnnotationClassSettings.json" : ""

    anchors.fill: parent
    onWidthChanged: resizeTimer.restart()
    onHeightChanged: resizeTimer.restart()

    Component.onCompleted: {
        completed = true;
        initialize();
        tlog.log1("MainData QML completed.");
    }

    function initialize() {
        tlog.log2("Initialize API");
        createServiceObjects();
        apiLoader.source = "qrc:/components/native/EngineBridge.qml";
        styles.setupScaledStyles(mainApp.width, mainApp.height);
        if (typeof rootQGuiApp !== "undefined")
            rootQGuiApp.exception.connect(exceptionOverlay.onException);
        loadAnnotationClasses();
    }

    // The services of the shell and the annotation classes at once; the
    // sensor connection model and the sharing and firmware services once the
    // event loop runs, so that they do not delay the first frame.
    function createServiceObjects() {
        var immediate = [unitOptionsObject, systemServicesObject, systemInfoObject, winProcessObject,
                         languageOptionsObject, annotationClassListObject, annotationClassFieldsObject];
        for (var i = 0; i < immediate.length; ++i)
            immediate[i].create();
        Qt.callLater(cameraConnectionsObject.create);
        Qt.callLater(shareManager.create);
        Qt.callLater(firmwareUpdate.create);
    }

    // --- Settings groups
    GlobalSettings { id: globalSettings }
    AssembleSettings { id: assembleSettings }
    InfoBoxSettings { id: infoBoxSettings }
    Settings {
        id: recentFiles
        property string fileListRaw: ""
    }
    // Settings of versions before 3.2: only read, handed to the sensor
    // connection model, which migrates them.
    Settings {
        id: legacySensorSettings
        category: "Sensor"
        property string driverName: ""
        property string calibrationPath: ""
        property string configurationPath: ""
        property int rgbResolutionSetting: 0
    }

    ScaleInvariantStyleSizes { id: scaleInvariantStyleSizes }

    Timer { id: resizeTimer; interval: 10 }

    // --- Interfaces for the pages
    function startNewScan(appendString) {
        var text = (typeof appendString === "string") ? appendString : "";
        tlog.log1("Starting New Scan: " + text);
        mainApp.mainDisplayPage.displayScanPage(text);
    }

    // Deleted or unreadable scans leave the recent list; run whenever the
    // gallery has read its folder again.
    function dropUnreadableRecentFiles() {
        if (typeof fileUtils === "undefined" || !fileUtils)
            return;
        recentFiles.fileListRaw = RecentFilesList.withoutUnreadable(recentFiles.fileListRaw, function(path) {
            return fileUtils.checkIfFileReadable(path);
        });
    }

    function addPathToRecentFilesList(path) {
        if (typeof fileList !== "undefined")
            globalSettings.lastOpenedFolder = fileList.extractFolder(path);
        recentFiles.fileListRaw = RecentFilesList.withPath(recentFiles.fileListRaw, path);
    }

    function getLastValidSavedAsToFolder() {
        return lastValidFolder("lastSavedAsToFolder", function(folder) {
            return typeof fileUtils !== "undefined" && fileUtils.checkIfDirWriteAccess(folder);
        });
    }

    function getLastValidOpenedFolder(needWriteAccess) {
        return lastValidFolder("lastOpenedFolder", accessTest(needWriteAccess));
    }

    function getLastValidControlFileFolder(needWriteAccess) {
        return lastValidFolder("lastUsedControlFileFolder", accessTest(needWriteAccess));
    }

    function accessTest(needWriteAccess) {
        return function(folder) {
            return typeof fileUtils !== "undefined" && fileUtils.checkDirAccess(folder, true, needWriteAccess === true);
        };
    }

    // The remembered folder when it still passes the test; else it is
    // forgotten and the data folder, the default folder or the documents
    // folder is used, the first that passes.
    function lastValidFolder(settingName, passes) {
        var remembered = globalSettings[settingName];
        if (remembered !== "" && passes(remembered))
            return remembered;
        globalSettings[settingName] = "";
        if (typeof fileList !== "undefined" && passes(fileList.getDataDir()))
            return fileList.getDataDir();
        if (typeof StandardPaths !== "undefined") {
            if (passes(StandardPaths.orbex_Default()))
                return StandardPaths.orbex_Default();
            return StandardPaths.documents();
        }
        return "";
    }

    // --- Keyboard: the open overlays, most recently shown last
    property var openOverlays: []

    function registerOverlay(overlay) {
        var list = openOverlays.filter(function(entry) { return entry !== overlay; });
        list.push(overlay);
        openOverlays = list;
        if (overlay.takesFocus && overlay.target && !holdsFocus(overlay.target))
            overlay.target.forceActiveFocus(Qt.PopupFocusReason);
    }

    function unregisterOverlay(overlay) {
        var before = openOverlays.length;
        openOverlays = openOverlays.filter(function(entry) { return entry !== overlay; });
        if (openOverlays.length !== before)
            Qt.callLater(focusTopOverlay);
    }

    // The topmost overlay still shown (entries of destroyed items drop out).
    function topOverlay() {
        for (var i = openOverlays.length - 1; i >= 0; --i) {
            var overlay = openOverlays[i];
            if (overlay && overlay.shown === true)
                return overlay;
        }
        return null;
    }

    function holdsFocus(item) {
        for (var focused = mainApp.activeFocusItem; focused; focused = focused.parent) {
            if (focused === item)
                return true;
        }
        return false;
    }

    // After an overlay closed, the one below it gets the keyboard back.
    function focusTopOverlay() {
        var top = topOverlay();
        if (top !== null && top.takesFocus && !holdsFocus(top.target))
            top.target.forceActiveFocus(Qt.PopupFocusReason);
    }

    // Escape: the topmost overlay decides (it may refuse to close); without
    // one, a closable dialog of the main slot closes.
    function handleEscapeRequest() {
        var top = topOverlay();
        if (top !== null) {
            top.escapePressed();
            return true;
        }
        if (dialogHandler.canCloseCurrentDialog()) {
            dialogHandler.unload();
            return true;
        }
        return false;
    }

    // Enter that no focused control took: the topmost overlay's default.
    function handleAcceptRequest() {
        var top = topOverlay();
        if (top === null)
            return false;
        top.acceptPressed();
        return true;
    }

    // Tab and Backtab move among the controls of the topmost overlay only,
    // so that the focus never wanders behind a modal screen.
    function moveTabFocus(from, forward) {
        var top = topOverlay();
        var scope = top !== null ? top.target : null;
        var start = from ? from : mainApp.contentItem;
        var next = start;
        for (var step = 0; step < 1000; ++step) {
            next = next.nextItemInFocusChain(forward);
            if (!next || next === start)
                break;
            if (scope === null || isInside(next, scope)) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                return true;
            }
        }
        // An overlay without controls keeps the focus.
        return scope !== null;
    }

    function isInside(item, ancestor) {
        for (var at = item; at; at = at.parent) {
            if (at === ancestor)
                return true;
        }
        return false;
    }

    function handleBackButton(event) {
        if (fileDialogService.config.isOpened) {
            fileDialogService.closeFileDialog();
            event.accepted = true;
        } else if (dialogHandler.canCloseCurrentDialog()) {
            dialogHandler.unload();
            event.accepted = true;
        }
    }

    function crossPlatformAppQuit() {
        rootQGuiApp.quit();
    }

    // --- File dialogs (the callback gets success, path, isFolder, forceWrite)
    // A scan file another start of the program handed over: opened at once
    // from the gallery, and once there when the gallery is still coming up;
    // while other work runs (the start-up too) the user is told, rather than
    // the request being dropped.
    property string handedOverFileWaitingForGallery: ""
    function receiveHandedOverFile(path) {
        if (api !== null && api.isInGalleryOrStarting && readyToOpenScans) {
            addPathToRecentFilesList(path);
            mainApp.mainDisplayPage.displayView3D(path);
            return;
        }
        if (api !== null && api.isGoingBackToGallery) {
            tlog.log1("Opening the handed-over scan file once the gallery is shown: " + path);
            handedOverFileWaitingForGallery = String(path);
            return;
        }
        tlog.log1("Cannot open handed-over scan file now: " + path);
        handOverDialog.path = path;
        handOverDialog.contentText = qsTr("%1 was asked to open\n%2\nPlease open it from the gallery once the current work is done.").arg(branding.appName()).arg(path);
        handOverDialog.show();
    }

    function openHandedOverFileOnceInTheGallery() {
        if (handedOverFileWaitingForGallery === "" || api === null || api.isGoingBackToGallery)
            return;
        var path = handedOverFileWaitingForGallery;
        handedOverFileWaitingForGallery = "";
        receiveHandedOverFile(path);
    }

    // The licence agreement in the language of the installed translation:
    // a translation names the code of its own agreement file here.
    function localizedEulaSource(source) {
        //: Code of the licence agreement file of this translation (eula_<code>.html); en_US where there is none.
        var code = qsTranslate("LicenceAgreement", "en_US");
        if (code === "en_US" || code === "")
            return source;
        return String(source).replace(/\.html$/, "_" + code + ".html");
    }

    // Opens a web address in the browser; tells the user the address when no
    // browser could be started. The opener is replaceable for tests.
    property var externalUrlOpener: function(address) { return Qt.openUrlExternally(address); }
    function openExternalAddress(address) {
        tlog.log1("Opening web address " + address);
        if (externalUrlOpener(address))
            return true;
        tlog.log1("No web browser could open " + address);
        addressDialog.address = String(address);
        addressDialog.show();
        return false;
    }

    function showOpenFileDialog(title, startFolder, nameFilters, callback) {
        fileDialogService.showFileDialogFull(title, true, false, false, false, startFolder, nameFilters, 0, "", callback);
    }
    function showOpenImageFileDialog(title, startFolder, nameFilters, callback) {
        fileDialogService.showFileDialogFull(title, true, true, false, false, startFolder, nameFilters, 0, "", callback);
    }
    function showOpenFileDialogWithFilterIndex(title, startFolder, nameFilters, nameFilterIndex, callback) {
        fileDialogService.showFileDialogFull(title, true, false, false, false, startFolder, nameFilters, nameFilterIndex, "", callback);
    }
    function showOpenFolderDialog(title, startFolder, callback) {
        fileDialogService.showFileDialogFull(title, false, false, true, false, startFolder, [], 0, "", callback);
    }
    function showOpenFileOrFolderDialog(title, startFolder, nameFilters, callback) {
        fileDialogService.showFileDialogFull(title, true, false, true, false, startFolder, nameFilters, 0, "", callback);
    }
    function showSaveFileDialog(title, startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback) {
        fileDialogService.showFileDialogFull(title, true, false, false, true, startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback);
    }
    function showFileDialogFull(title, isSelectFile, isImageFile, isSelectFolder, isSaving, startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback) {
        fileDialogService.showFileDialogFull(title, isSelectFile, isImageFile, isSelectFolder, isSaving, startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback);
    }
    function closeFileDialog() {
        fileDialogService.closeFileDialog();
    }

    // --- Start-up sequence
    // First-use dialogs, each ending the run when it shows a dialog; the
    // dialogs run it again when they are done.
    function runFirstUseDialogs() {
        if (!globalSettings.haveAcceptedEula) {
            dialogHandler.showEulaCT();
            return;
        }
        if (glWarningsShown)
            return;
        // Marked first, so that declining the driver update does not block
        // the start.
        glWarningsShown = true;
        if (api === null)
            return;
        if (api.haveInsufficientOpenGLVersion())
            dialogHandler.showInsufficientOpenGLSupportDialog();
        else if (api.haveProblematicGraphicsDriver())
            dialogHandler.showDriverProblemDialog();
    }

    onBasicStartupCompleteChanged: {
        if (!basicStartupComplete)
            return;
        tlog.log1("Basic Startup Complete.");
        if (typeof ga !== "undefined")
            ga.startAnalytics(globalSettings.enableAnalytics, languageOptions ? languageOptions.languageCode : "en_US");
        showScanAtYourOwnRiskIfNeeded();
    }

    // Scanning needs at least Windows 10 on Windows; every other supported
    // system can scan.
    function operatingSystemSupportsScanning() {
        return true;
    }

    function showScanAtYourOwnRiskIfNeeded() {
        if (scanAtYourOwnRiskShown || !completed || !basicStartupComplete || operatingSystemSupportsScanning())
            return;
        scanAtYourOwnRiskShown = true;
        dialogHandler.showScanAtYourOwnRiskDialog();
    }

    function loadAnnotationClasses() {
        if (annotationClassListModel !== null && annotationClassFilePath !== "")
            annotationClassListModel.loadDataFromFile(annotationClassFilePath);
    }

    function saveAnnotationClasses() {
        if (annotationClassListModel !== null && annotationClassFilePath !== "")
            annotationClassListModel.saveDataToFile(annotationClassFilePath);
    }

    function connectProvidersToApi() {
        var providers = ["hiResShotImageProvider", "photoAnnotationProvider", "quinceImageProvider", "quincePointsManager"];
        for (var i = 0; i < providers.length; ++i) {
            var provider = contextObject(providers[i]);
            if (provider !== null)
                provider.connectToApi();
        }
    }

    // A context object of the shell by name, or null when this build has none.
    function contextObject(name) {
        switch (name) {
        case "hiResShotImageProvider": return typeof hiResShotImageProvider !== "undefined" ? hiResShotImageProvider : null;
        case "photoAnnotationProvider": return typeof photoAnnotationProvider !== "undefined" ? photoAnnotationProvider : null;
        case "quinceImageProvider": return typeof quinceImageProvider !== "undefined" ? quinceImageProvider : null;
        case "quincePointsManager": return typeof quincePointsManager !== "undefined" ? quincePointsManager : null;
        case "colorPatchImageProvider": return typeof colorPatchImageProvider !== "undefined" ? colorPatchImageProvider : null;
        case "qmlCreatedObjectsHolder": return typeof qmlCreatedObjectsHolder !== "undefined" ? qmlCreatedObjectsHolder : null;
        }
        return null;
    }

    function handOver(setterName, object) {
        var holder = contextObject("qmlCreatedObjectsHolder");
        if (holder !== null && object !== null)
            holder[setterName](object);
    }

    function onApiComplete() {
        // The loader's item, not the bound property: the binding may not
        // have followed the loader's status yet.
        var api = apiLoader.item;
        cameraConnectionsObject.create();
        handOver("setApi", api);
        handOver("setAnnotationClass", annotationClassFieldsModel);
        updateChecker.start();
        featureCollectionItem.create();
        targetingItem.create();
        targetModels.createAll();
        connectProvidersToApi();
        // Only a port the user chose is opened: the first serial port of a
        // machine may be any device.
        if (api.gnss && globalSettings.comportSelected !== "") {
            api.gnss.selectComportByName(globalSettings.comportSelected);
            api.gnss.selectBaudrateByName(globalSettings.baudrateSelected);
            api.gnss.testGnssReceiver();
        }
        api.initializeStatePlaneCoords();
        tlog.log1("API QML completed.");
    }

    // An engine bridge that failed to load leaves no graphics checks to run
    // and no scene to show; the start continues without it.
    function onApiUnavailable() {
        tlog.log1("The engine bridge could not be loaded; start-up continues without it.");
        cameraConnectionsObject.create();
        updateChecker.start();
        runFirstUseDialogs();
    }

    function onApiInitialised() {
        tlog.log1("HvApi: onInitialised");
        if (!api.stairCaseFeatureEnabled && globalSettings.specialAppID === 1)
            globalSettings.specialAppID = 0;
        runFirstUseDialogs();
        var driverCount = typeof registeredCamDriverList !== "undefined" ? registeredCamDriverList.list.length : 0;
        tlog.log2("================== NUM CAM DRIVERS: " + driverCount + " ==================");
    }

    // --- Native objects
    Loader {
        id: apiLoader
        anchors.fill: parent
        asynchronous: true
        onStatusChanged: {
            if (status === Loader.Ready)
                mainData.onApiComplete();
            else if (status === Loader.Error)
                mainData.onApiUnavailable();
        }
    }

    NativeObject {
        id: cameraConnectionsObject
        typeName: "CameraConnections"
        createWhenComplete: false
        initialProperties: ({
            "legacySettingDriverName": legacySensorSettings.driverName,
            "legacySettingCalibPath": legacySensorSettings.calibrationPath,
            "legacySettingConfigPath": legacySensorSettings.configurationPath
        })
        onCreated: mainData.handOver("setCameraConnections", object)
    }
    NativeObject {
        id: featureCollectionItem
        typeName: "HvFeatureCollectionItem"
        createWhenComplete: false
        visualParent: mainData
        onCreated: {
            var provider = mainData.contextObject("colorPatchImageProvider");
            if (provider !== null) {
                provider.sourceImage = object.getColorPatch();
                object.newColorPatchQImageAvailable.connect(function() { provider.doEmitUpdate(); });
            }
            mainData.handOver("setFeatureCollectionItem", object);
        }
    }
    NativeObject {
        id: targetingItem
        typeName: "HvTargetingItem"
        createWhenComplete: false
        visualParent: mainData
        onCreated: mainData.handOver("setTargetingItem", object)
    }
    QtObject {
        id: targetModels
        readonly property var all: [chessCornersManager, controlTargetsModel, unSurveyedControlTargetsModel,
                                    controlTargetDistancesModel, controlTargetMatchResultModel,
                                    sceneAprilTags2DManager, sceneAprilTags2DModel]
        readonly property bool allReady: chessCornersManager.ready && controlTargetsModel.ready
                                         && unSurveyedControlTargetsModel.ready && controlTargetDistancesModel.ready
                                         && controlTargetMatchResultModel.ready && sceneAprilTags2DManager.ready
                                         && sceneAprilTags2DModel.ready
        readonly property bool anyUnavailable: chessCornersManager.unavailable || controlTargetsModel.unavailable
                                               || unSurveyedControlTargetsModel.unavailable
                                               || controlTargetDistancesModel.unavailable
                                               || controlTargetMatchResultModel.unavailable
                                               || sceneAprilTags2DManager.unavailable || sceneAprilTags2DModel.unavailable
        function createAll() {
            for (var i = 0; i < all.length; ++i)
                all[i].create();
        }
        property NativeObject chessCornersManager: NativeObject { typeName: "SceneChessCornersManager"; createWhenComplete: false }
        property NativeObject controlTargetsModel: NativeObject { typeName: "SceneControlTargetsModel"; createWhenComplete: false }
        property NativeObject unSurveyedControlTargetsModel: NativeObject { typeName: "SceneUnSurveyedControlTargetsModel"; createWhenComplete: false }
        property NativeObject controlTargetDistancesModel: NativeObject { typeName: "SceneControlTargetDistancesModel"; createWhenComplete: false }
        property NativeObject controlTargetMatchResultModel: NativeObject { typeName: "ControlTargetMatchResultModel"; createWhenComplete: false }
        property NativeObject sceneAprilTags2DManager: NativeObject { typeName: "SceneAprilTags2DManager"; createWhenComplete: false }
        property NativeObject sceneAprilTags2DModel: NativeObject { typeName: "SceneAprilTags2DModel"; createWhenComplete: false }
    }
    NativeObject {
        id: annotationClassListObject
        typeName: "AnnotationClassListModel"
        createWhenComplete: false
    }
    NativeObject {
        id: annotationClassFieldsObject
        typeName: "AnnotationClassFieldsModel"
        createWhenComplete: false
        initialProperties: ({ "annotationClassListModel": annotationClassListObject.object })
    }
    NativeObject { id: unitOptionsObject; typeName: "UnitOptions"; createWhenComplete: false }
    NativeObject { id: systemServicesObject; typeName: "SystemServicesManager"; createWhenComplete: false }
    NativeObject { id: systemInfoObject; typeName: "SystemInfo"; createWhenComplete: false }
    NativeObject { id: winProcessObject; typeName: "WinProcessModel"; createWhenComplete: false }
    NativeObject { id: languageOptionsObject; typeName: "LanguageOptions"; createWhenComplete: false }
    NativeObject { id: shareManager; typeName: "ShareManager"; createWhenComplete: false }
    NativeObject { id: firmwareUpdate; typeName: "RealsenseFWUpdateQML"; createWhenComplete: false }

    // The user's choice of usage statistics applies at once, not only from
    // the next start; switching them off also drops what is still queued.
    Connections {
        target: globalSettings
        function onEnableAnalyticsChanged() {
            if (mainData.basicStartupComplete && typeof ga !== "undefined")
                ga.enableAnalytics(globalSettings.enableAnalytics);
        }
    }

    // --- Signals of the native objects
    Connections {
        target: mainData.api
        ignoreUnknownSignals: true
        function onInitialised() { mainData.onApiInitialised(); }
        function onStartProgress(message, isIndeterminate) { apiProgress.show(message, isIndeterminate); }
        function onStopProgress() {
            apiProgress.visible = false;
            apiProgress.indeterminate = true;
        }
        function onUpdateProgress(progress) {
            apiProgress.value = progress;
            apiProgress.indeterminate = false;
        }
        function onAppStateChanged() {
            if (mainData.api.isLongSceneOperation) {
                apiProgress.visible = true;
                apiProgress.forceActiveFocus();
            }
            mainData.openHandedOverFileOnceInTheGallery();
        }
        function onOsRequestsAppDestroy() { mainData.crossPlatformAppQuit(); }
        function onReceivedFileLoadIntent(filePath) {
            tlog.log1("Received file load intent: " + filePath);
            mainData.receiveHandedOverFile(filePath);
        }
        function onApiServerRequestStartNewScan() { mainData.startNewScan(); }
        function onBatchPostProcFinished(success) {
            if (typeof fileList !== "undefined")
                fileList.refresh();
        }
        function onRequestRescanSensorPorts() {
            mainData.rescanUSBRequested = true;
            if (mainData.camConnections !== null)
                mainData.camConnections.clear();
        }
        function onSendCrashReportCompleted(result) {
            apiProgress.visible = false;
            if (result)
                dialogHandler.showSimpleDialog(qsTr("Success"), qsTr("Uploading has been completed."));
            else
                dialogHandler.showSimpleDialog(qsTr("Network Error"), qsTr("Please check your internet connection."));
        }
    }
    Connections {
        target: typeof fileList !== "undefined" ? fileList : null
        ignoreUnknownSignals: true
        function onNumElementsChanged() { mainData.dropUnreadableRecentFiles(); }
    }
    Connections {
        target: mainData.camConnections
        ignoreUnknownSignals: true
        function onImportFilesCompleted(importedFilesCount, isCancelled) {
            if (typeof mainData.callbackOnImportCalibFilesCompleted === "function")
                mainData.callbackOnImportCalibFilesCompleted(importedFilesCount, isCancelled);
        }
        function onCleared() {
            if (mainData.rescanUSBRequested && mainData.api !== null) {
                mainData.api.rescanUSBPorts();
                mainData.api.scanForTabletIntegratedCaptureDevices();
            }
            mainData.rescanUSBRequested = false;
        }
        function onIsBusyChanged() { tlog.log1("CAM CONNECTIONS BUSY: " + mainData.camConnections.isBusy); }
    }
    Connections {
        target: typeof fileList !== "undefined" ? fileList : null
        ignoreUnknownSignals: true
        function onBusyStart() { apiProgress.show("", true); }
        function onBusyEnd() { apiProgress.visible = false; }
    }

    UpdateChecker {
        id: updateChecker
        pageAddress: globalSettings.updateCheckPageAddress
    }

    // --- Layers above every page, bottom to top
    DialogHandlerMain { id: dialogHandler }

    WindowlessDialog {
        id: handOverDialog
        objectName: "handOverDialog"
        property string path: ""
        title: qsTr("Cannot open the scan yet")
        posButtonLabel: qsTr("Okay")
    }

    // Told when no browser could be started for a web address, so that the
    // user can copy the address instead of getting nothing. Kept out of the
    // dialog handler's slot: that slot may hold the settings pane the link
    // was clicked in.
    WindowlessDialog {
        id: addressDialog
        objectName: "addressDialog"
        property string address: ""
        title: qsTr("Could not open the web browser")
        contentText: qsTr("No web browser could be started. Please open this address yourself:")
        posButtonLabel: qsTr("Okay")
        extraLeftButtonLabels: [qsTr("Copy Address")]
        onExtraLeftButtonPressed: {
            addressText.selectAll();
            addressText.copy();
        }
        TextEdit {
            id: addressText
            objectName: "addressText"
            width: addressDialog.customContentWidth
            text: addressDialog.address
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: TextEdit.WrapAnywhere
            color: "white"
            selectionColor: styles.accentColor
            font.pixelSize: styles.fontSizeSmall
            font.family: styles.fontName
        }
    }

    ApiProgressOverlay {
        id: apiProgress
        objectName: "busyOverlay"
        anchors.fill: parent
        visible: mainData.api !== null && mainData.api.isLongSceneOperation
    }

    ExceptionOverlay {
        id: exceptionOverlay
        anchors.fill: parent
    }

    FileDialogService {
        id: fileDialogService
        anchors.fill: parent
    }

    // The focus sink: takes the focus whenever a text field is hidden or
    // unloaded, so that tablets' on-screen keyboards do not reopen on the
    // next tap. Transparent rather than invisible, because an invisible item
    // cannot hold the focus.
    QQC.Button {
        id: safetyDummyButton
        width: 1
        height: 1
        opacity: 0
        // Not a stop of the Tab chain: it only holds the focus.
        focusPolicy: Qt.ClickFocus
        Keys.onBacktabPressed: event.accepted = true
    }
}
