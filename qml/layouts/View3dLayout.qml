import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../components"
import "View3DLayoutElements"
import "View3DLayoutElements/modes"
import "View3DLayoutElements/CoordSystemCodes.js" as Codes

// The frame of the 3D view.
PageFrame {
    id: page
    objectName: "view3dPage"
    // The scan shown.
    property string hvFile: ""
    // Why the last save failed (the engine's text, naming the folder and the
    // reason); empty while nothing failed or once a save succeeded.
    property string saveError: ""
    // Why the scan could not be read; empty when it could.
    property string loadError: ""
    // The view that loads, shows and automatically saves the scan; native,
    // so reached through its wrapper as the scanning page reaches its item.
    readonly property alias sceneFiles: sceneView.item
    // What a click in the view does, and what the view shows.
    property int interactionMode: InteractionModes.basic
    property int viewMode: ViewModes.basic
    // The selected annotation (a row of the annotation model), -1 for none.
    property int selectedSceneAnnotationIndex: -1
    // The key frame shown in the sensor-frame view, -1 for the grid.
    property int sensorFrameIndex: -1
    readonly property var loadedSceneVI: sceneView.item
    readonly property alias modeOverlay: modeOverlay
    // The design comparison's second view (the design), null outside that mode.
    readonly property var designSceneVI: designViewLoader.item
    // The scan's annotations and their filtered view, which the overlays
    // reach by these names; null while the native object is not made (or
    // where it cannot be, as in the interface tests; the log says why).
    readonly property var sceneAnnotationModel: annotationModelObject.object
    readonly property var sceneAnnotationModelFilter: annotationFilterObject.object
    readonly property var sceneMeasurementModel: measurementModelObject.object
    // The scan's GNSS fixes, which the map of the GNSS map mode draws.
    readonly property var sceneGnssDataModel: gnssModelObject.object
    // The key frame the last fly-through step went to (-1: none yet).
    property int keyFrameIndex: -1
    // A flight moves the camera: the page takes no input until it lands.
    readonly property bool flying: sceneFiles !== null && sceneFiles.cameraFlightInProgress === true
    pageTitle: qsTr("3D View")
    // The page's many tools share the bar: narrow gaps leave their labels
    // room to stay readable in a small window.
    menuBar.buttonSpacing: Math.max(2, Math.round(styles.iconSpacing / 4))
    // In a laptop's window they take a second row rather than shrink.
    menuBar.maxRows: 2
    // Only what went wrong is told over the view.
    notice: {
        if (loadError !== "")
            return qsTr("The scan could not be opened:") + "\n" + hvFile + "\n" + loadError;
        if (saveError !== "")
            return qsTr("The scan has not been saved.") + "\n" + saveError;
        return "";
    }

    // Where the views are shown, below the menu bar; the overlays cover it
    // whole. The design comparison shows the scan on its left half and the
    // design on its right half.
    Item {
        id: viewArea
        objectName: "viewArea"
        anchors { fill: parent; topMargin: page.menuBar.barHeight }
    }
    readonly property bool showsTwoViews: designViewLoader.visible

    // The view's background, the first layer of a screenshot (the view draws
    // the scan on a transparent ground).
    Rectangle {
        id: viewBackground
        anchors.fill: viewArea
        color: styles.backgroundColor
    }

    Loader {
        id: sceneView
        anchors { top: viewArea.top; bottom: viewArea.bottom; left: viewArea.left }
        width: page.showsTwoViews ? Math.floor(viewArea.width / 2) : viewArea.width
        // A scan that could not be read leaves the notice in view.
        visible: page.loadError === ""
        source: "qrc:/components/native/SceneView.qml"
        onLoaded: {
            item.attachToApi();
            measurementModelObject.create();
            annotationModelObject.create();
            annotationFilterObject.create();
            gnssModelObject.create();
            page.handListsToPointsManager();
            if (page.hvFile !== "")
                item.requestScene(page.hvFile);
        }
    }
    // Cropping and the quality filter, over the view.
    CropAndFilterBar {
        id: editTools
        objectName: "cropAndFilterBar"
        anchors { fill: viewArea }
        view: sceneView.item
        // The bar's own "Done" ends the tool: the page's mode follows.
        onModeChanged: {
            if (mode === InteractionModes.basic
                    && (page.interactionMode === InteractionModes.editCrop
                        || page.interactionMode === InteractionModes.editFilter))
                page.interactionMode = InteractionModes.basic;
        }
    }
    // The crop and filter tools are interaction modes of the page like the
    // overlays' modes: one mode at a time, and leaving one ends its tool.
    function toggleEditMode(mode) {
        interactionMode = editTools.mode === mode ? InteractionModes.basic : mode;
    }
    // The buttons of the overlays' modes: a click enters the mode, a second
    // click returns to the basic mode. A flight finishes first, since
    // entering a mode can move the camera or change what is drawn.
    function toggleInteractionMode(mode) {
        if (flying || loadError !== "")
            return;
        interactionMode = interactionMode === mode ? InteractionModes.basic : mode;
    }
    onInteractionModeChanged: {
        var toolMode = (interactionMode === InteractionModes.editCrop || interactionMode === InteractionModes.editFilter)
                ? interactionMode : InteractionModes.basic;
        if (editTools.mode !== toolMode)
            editTools.setMode(toolMode);
        modeOverlay.refresh();
    }
    NativeObject {
        id: measurementModelObject
        typeName: "SceneMeasurementModel"
        createWhenComplete: false
        initialProperties: ({ "sceneVI": page.loadedSceneVI, "saveStateRef": typeof saveState !== "undefined" ? saveState : null })
    }
    NativeObject {
        id: annotationModelObject
        typeName: "SceneAnnotationModel"
        createWhenComplete: false
        initialProperties: ({ "sceneVI": page.loadedSceneVI, "measurementModel": measurementModelObject.object })
    }
    // The points manager projects the scan's measurements and annotations
    // into its key frames for the sensor-frame view.
    function handListsToPointsManager() {
        if (typeof quincePointsManager === "undefined" || !quincePointsManager)
            return;
        if (measurementModelObject.object)
            quincePointsManager.sceneMeasurementModel = measurementModelObject.object;
        if (annotationModelObject.object)
            quincePointsManager.sceneAnnotationModel = annotationModelObject.object;
    }
    NativeObject {
        id: annotationFilterObject
        typeName: "SceneAnnotationModelSortFilter"
        createWhenComplete: false
        initialProperties: ({ "annotationModel": annotationModelObject.object })
    }

    NativeObject {
        id: gnssModelObject
        typeName: "SceneGnssDataModel"
        createWhenComplete: false
        initialProperties: ({ "sceneVI": page.loadedSceneVI })
    }

    // The design comparison's second view: in its mode, the right half of
    // the view area while the workflow asks for two views.
    Loader {
        id: designViewLoader
        objectName: "designViewLoader"
        active: page.interactionMode === InteractionModes.designCompare && page.loadError === ""
        anchors { top: viewArea.top; bottom: viewArea.bottom; right: viewArea.right }
        width: viewArea.width - Math.floor(viewArea.width / 2)
        visible: status === Loader.Ready && modeOverlay.item !== null && modeOverlay.item.showTwoViews === true
        source: "qrc:/components/native/View3DSceneViewItem2.qml"
    }
    // Plane picks (the user coordinate system's constraints, the design
    // comparison's correspondences) fit planes to a wide patch of depth
    // around the press; every other pick reads a small one.
    readonly property bool widePatchPicks: {
        var overlay = modeOverlay.item;
        if (overlay === null)
            return false;
        if (interactionMode === InteractionModes.coordinates)
            return overlay.overlay !== undefined && overlay.overlay !== null && overlay.overlay.defineUserCoordSys === true;
        if (interactionMode === InteractionModes.designCompare)
            return overlay.isDoingCorrespondencePicks === true;
        return false;
    }
    readonly property int depthPatchSize: widePatchPicks ? 256 : 16
    Binding {
        target: sceneView.item
        property: "depthPatchSize"
        value: page.depthPatchSize
        when: sceneView.item !== null
    }
    Binding {
        target: designViewLoader.item
        property: "widePatchPicks"
        value: page.widePatchPicks
        when: designViewLoader.item !== null
    }

    // Each interaction mode that has an overlay loads it while the mode
    // lasts; the overlay gets the page before it completes.
    Loader {
        id: modeOverlay
        objectName: "modeOverlay"
        anchors.fill: viewArea
        property string shownSource: ""
        function overlayFor(mode) {
            switch (mode) {
            case InteractionModes.measure: return "View3DLayoutElements/View3DMeasurementOverlay.qml";
            case InteractionModes.dimensioning: return "View3DLayoutElements/View3DDimensioningOverlay.qml";
            case InteractionModes.fillVolume: return "View3DLayoutElements/View3DFillVolumeOverlay.qml";
            case InteractionModes.annotate: return "View3DLayoutElements/View3DAnnotationsOverlay.qml";
            case InteractionModes.targets: return "View3DLayoutElements/View3DTargetingOverlay.qml";
            case InteractionModes.hiResFrames: return "View3DLayoutElements/View3DHiResOverlay.qml";
            case InteractionModes.designCompare: return "View3DLayoutElements/View3DDCDOverlay.qml";
            case InteractionModes.coordinates: return "View3DLayoutElements/View3DCoordinatesMode.qml";
            case InteractionModes.gnssMap: return "View3DLayoutElements/View3DGnssMapMode.qml";
            default: return "";
            }
        }
        // An overlay still being made when the mode changes is replaced
        // once it is made: torn down half made, its objects' bindings can
        // run on objects already gone.
        property bool refreshWaiting: false
        onStatusChanged: {
            if (status !== Loader.Loading && refreshWaiting) {
                refreshWaiting = false;
                refresh();
            }
        }
        function refresh() {
            var wanted = page.loadError === "" ? overlayFor(page.interactionMode) : "";
            if (wanted === shownSource)
                return;
            if (status === Loader.Loading) {
                refreshWaiting = true;
                return;
            }
            shownSource = wanted;
            if (wanted === "")
                source = "";
            else if (page.interactionMode === InteractionModes.targets)
                setSource(wanted, { "view3d": page, "modalOptions": page.takeTargetingOptions() });
            else
                setSource(wanted, { "view3d": page });
        }
    }
    onLoadErrorChanged: modeOverlay.refresh()
    // The design menu and file chooser of the design comparison, over its overlay.
    View3DDesignCompareEntry {
        id: designCompareEntry
        anchors.fill: viewArea
        view3d: page
    }

    // The progress of a press-and-hold, in the middle of the view, shown only
    // while holding can do something there.
    HvTimerWidget {
        id: holdTimer
        objectName: "holdTimer"
        anchors.centerIn: viewArea
        width: 120
        height: 120
        editorItem: mainData ? mainData.hvFeatureCollectionItemObject : null
        loadedView: sceneView.item
        secondView: designViewLoader.item
        fillVolumeEnabled: page.interactionMode === InteractionModes.fillVolume
    }

    // A screenshot of the view: the button at its top left corner or F12.
    // Not while the annotations' completion page covers the view with a
    // photo and puts its own buttons in that corner.
    readonly property bool annotationCompletionShown: modeOverlay.item !== null
                                                      && modeOverlay.item.isCompletionMode === true
    SmallIconButton {
        id: screenshotButton
        objectName: "screenshotButton"
        anchors { left: sceneView.left; top: sceneView.top; margins: styles.iconSpacing }
        visible: page.loadError === "" && page.viewMode === ViewModes.basic && !page.annotationCompletionShown
        active: !page.takingScreenshot
        iconSource: "qrc:/images/camera_hr_inv.png"
        onClicked: page.takeScreenshot()
    }
    Shortcut {
        sequence: "F12"
        enabled: screenshotButton.visible
        onActivated: page.takeScreenshot()
    }
    StyledText {
        id: screenshotNotice
        objectName: "screenshotNotice"
        anchors { left: screenshotButton.right; verticalCenter: screenshotButton.verticalCenter; margins: styles.iconSpacing }
        visible: text !== ""
        style: Text.Outline
        styleColor: "black"
        Timer {
            id: screenshotNoticeTimer
            interval: 4000
            onTriggered: screenshotNotice.text = ""
        }
    }

    // Blocks mouse, wheel and touch over the view while the camera flies.
    MouseArea {
        id: flightInputBlocker
        objectName: "flightInputBlocker"
        anchors.fill: viewArea
        visible: page.flying
        enabled: visible
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel.accepted = true
    }
    Connections {
        target: sceneView.item
        ignoreUnknownSignals: true
        // After each flight a nudge of the zoom redraws the scene's depth
        // under the page's overlays.
        function onCameraFlightEnded() { sceneView.item.simWheel(); }
        function onSceneLoadingDone() {
            page.keyFrameIndex = -1;
            Qt.callLater(page.offerStairCaseSummary);
        }
        function onSceneSaved(path) { page.onSceneSaved(path); }
        function onSaveFailed(message) { page.onSaveFailed(message); }
        function onSceneExported(path) { page.onExportFinished(path); }
        function onExportFailed(message) { page.onExportFailed(message); }
        function onAnnotationsExported(written, path, reason) { page.tellAnnotationExportOutcome(written, path, reason); }
        function onLoadFailed(path, reason) { page.onLoadFailed(path, reason); }
    }
    // The coordinates mode draws the axes its labels name; elsewhere none.
    Binding {
        target: sceneView.item
        property: "drawCoordAxes"
        when: sceneView.item !== null
        value: page.interactionMode === InteractionModes.coordinates && modeOverlay.item !== null
               && modeOverlay.item.axisLabels !== undefined ? modeOverlay.item.axisLabels.shownCoordSystem : -1
    }
    // The targeting overlay follows the key frame open in the sensor-frame view.
    Binding {
        target: page
        property: "sensorFrameIndex"
        value: keyFrameViews.item ? keyFrameViews.item.frameView.quinceIndex : -1
    }
    Loader {
        id: keyFrameViews
        anchors { fill: parent; topMargin: page.menuBar.barHeight }
        active: page.viewMode === ViewModes.sensorFrames && page.loadError === ""
        sourceComponent: View3DKFViewGroup {
            view3d: page
            sceneViewItem: sceneView.item
            interactionMode: page.interactionMode
            onPickFailed: mainData.dialogHandler.showSimpleDialog(qsTr("Error"), message)
        }
    }

    Component.onCompleted: {
        if (mainData !== null && mainData.api)
            mainData.api.appState = HvApi.APP_SHOWING_SCENE;
        // Escape reaches the page (the view hands it on once it has the focus).
        page.forceActiveFocus();
    }

    // The scan stays in memory, unsaved, until the user saves it elsewhere.
    function onSaveFailed(message) {
        tlog.log1("The scan could not be saved: " + message.replace(/\n/g, " "));
        saveError = message;
        leaveAfterSave = null;
        mainData.dialogHandler.showSimpleDialog(qsTr("The scan could not be saved"),
            message + "\n\n" + qsTr("The scan is kept, unsaved, until you close this page. Choose \"Save As\" to save it in another folder."));
    }

    function onSceneSaved(path) {
        saveError = "";
        if (leaveAfterSave !== null) {
            var proceed = leaveAfterSave;
            leaveAfterSave = null;
            Qt.callLater(proceed);
        }
        if (path !== hvFile) {
            hvFile = path;
            mainData.addPathToRecentFilesList(path);
        }
    }

    function onLoadFailed(path, reason) {
        if (path !== hvFile)
            return;
        loadError = reason;
        mainData.dialogHandler.showSimpleDialog(qsTr("The scan could not be opened"), path + "\n" + reason);
    }

    // --- view tools
    function viewToolsUsable() {
        return sceneFiles !== null && !flying && interactionMode === InteractionModes.basic && loadError === "";
    }

    function flyHome() {
        if (viewToolsUsable())
            sceneFiles.flyHome();
    }

    // The next (step 1) or previous (step -1) key frame, round the scan.
    function flyToNeighbourKeyFrame(step) {
        if (!viewToolsUsable())
            return;
        var count = sceneFiles.getNumberOfQuinces();
        if (count <= 0)
            return;
        keyFrameIndex = keyFrameIndex < 0 ? (step > 0 ? 0 : count - 1) : (keyFrameIndex + step + count) % count;
        sceneFiles.flyToKeyFrame(keyFrameIndex);
    }

    // The first view number of the active coordinate system's block of six.
    function vantageBlock() {
        switch (sceneFiles.activeCoordSystem) {
        case Codes.AUTODETECTED: return 0;
        case Codes.USER: return 6;
        case Codes.TARGETS: return 12;
        default: return 18;
        }
    }

    // 0 top, 1 side, 2 front, in the projection the view has now.
    function flyToVantage(view) {
        if (viewToolsUsable())
            sceneFiles.flyToSpecialView(vantageBlock() + view + (sceneFiles.orthographicView ? 0 : 3));
    }

    function toggleProjection() {
        if (viewToolsUsable())
            sceneFiles.flyToSpecialView(sceneFiles.orthographicView ? -1 : -2);
    }

    function save() {
        if (sceneFiles !== null)
            sceneFiles.saveScene();
    }
    // Ctrl+S saves the scan shown, as the bar's Save does.
    Shortcut {
        objectName: "saveShortcut"
        sequence: StandardKey.Save
        enabled: page.visible && page.sceneFiles !== null && page.loadError === ""
        onActivated: {
            tlog.log1("> Ctrl+S pressed: saving.");
            page.save();
        }
    }

    // --- screenshots: the view's background (unless the settings ask for a
    // transparent one), the scan and the mode's overlay stacked, with the
    // watermark when the settings ask for it, into the scan's screenshot
    // folder. The layers are grabbed one after the other; a grab's picture
    // is a scarce resource, released with its callback unless preserved.
    property bool takingScreenshot: false
    signal screenshotTaken(string path)
    function takeScreenshot() {
        if (sceneFiles === null || loadError !== "" || hvFile === "" || takingScreenshot
                || typeof snapshotObject === "undefined")
            return;
        takingScreenshot = true;
        var settings = mainData.globalSettings;
        var transparent = settings.transparentScreenshots === true;
        var watermark = settings.watermarkScreenshots !== false;
        var grabbed = function(item, next) {
            if (item === null || item.width <= 0 || item.height <= 0 || !item.grabToImage(next))
                next(null);
        };
        var kept = function(grab) {
            if (grab === null)
                return undefined;
            var image = grab.image;
            image.preserve();
            return image;
        };
        grabbed(transparent ? null : viewBackground, function(backgroundGrab) {
            var background = kept(backgroundGrab);
            grabbed(modeOverlay.item !== null ? modeOverlay : null, function(overlayGrab) {
                var overlay = kept(overlayGrab);
                grabbed(sceneView.item, function(scene) {
                    page.saveScreenshot(background, overlay, scene, watermark);
                    for (var image of [background, overlay])
                        if (image !== undefined)
                            image.destroy();
                });
            });
        });
    }
    function saveScreenshot(background, overlay, scene, watermark) {
        takingScreenshot = false;
        if (scene === null || sceneFiles === null) {
            tlog.log1("The screenshot could not be taken: the view could not be grabbed.");
            return;
        }
        var path = snapshotObject.capture(background, overlay, scene, screenshotFileName(), hvFile, watermark);
        tlog.log1(path !== "" ? "Screenshot saved: " + path : "The screenshot could not be saved.");
        screenshotNotice.text = path !== "" ? qsTr("Screenshot saved: %1").arg(path.replace(/^.*[\/\\]/, ""))
                                            : qsTr("The screenshot could not be saved.");
        screenshotNoticeTimer.restart();
        if (path !== "")
            screenshotTaken(path);
    }
    // Named by the time; a second shot within the same second gets a number.
    function screenshotFileName() {
        var name = fileList.autoScreenshotFilename();
        var folder = snapshotObject.getImageFolder(hvFile) + "/";
        var stem = name.replace(/\.png$/, "");
        for (var n = 2; fileUtils.checkIfFileExists(folder + name); ++n)
            name = stem + "_" + n + ".png";
        return name;
    }

    // Every export the engine writes, in the order the Export dialog offers
    // them: one file per format, the multi-file layout (a folder named after
    // the file, one file per key frame), and the images with their pose list
    // (into the folder named).
    readonly property var exportFormats: [
        { filter: "PLY (*.ply)", extension: ".ply" },
        { filter: "E57 (*.e57)", extension: ".e57" },
        { filter: "PTS (*.pts)", extension: ".pts" },
        { filter: "PTX (*.ptx)", extension: ".ptx" },
        { filter: "OBJ (*.obj)", extension: ".obj" },
        { filter: "LAS (*.las)", extension: ".las" },
        { filter: qsTr("PLY, one file per key frame (*.ply)"), extension: ".ply", multiFile: true },
        { filter: qsTr("PTX, one file per key frame (*.ptx)"), extension: ".ptx", multiFile: true },
        { filter: qsTr("Sensor frame images and poses (*)"), images: "sensorFrames" },
        { filter: qsTr("Hi-res shot images and poses (*)"), images: "hiResShots" }
    ]
    readonly property var exportNameFilters: exportFormats.map(function(format) { return format.filter; })
    // The format of the last export, offered first the next time.
    property int lastExportFormatIndex: 0
    // The export under way ({ folder: whether it writes a folder }), null
    // while none is. A new export replaces it: an engine that never answers
    // must not keep the user from exporting again.
    property var pendingExport: null

    function exportUnitNote() {
        return qsTr("Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.")
                .arg(mainData.selectedUnitLongName !== "" ? mainData.selectedUnitLongName : qsTr("millimetres"))
                .arg(mainData.selectedUnitShortName);
    }

    function exportScan() {
        if (sceneFiles === null)
            return;
        mainData.fileDialogService.showFileDialogWithNote(exportUnitNote(), qsTr("Export"), true, false, false, true,
                                                          mainData.getLastValidSavedAsToFolder(),
                                                          page.exportNameFilters, page.lastExportFormatIndex,
                                                          hvFile.replace(/^.*[\/\\]/, "").replace(/\.[^.]*$/, ""),
                                                          function(success, path, isFolder, forceWrite) {
                                                              if (success && page.sceneFiles !== null)
                                                                  page.exportChosen(
                                                                      mainData.fileDialogConfig.selectedFilterIndex,
                                                                      path, forceWrite === true);
                                                          });
    }

    // The multi-file layout goes into a folder beside the file, named after
    // it up to its first dot; one that exists already is written into only
    // on the user's word.
    function multiFileFolderOf(path) {
        var slash = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
        var name = path.substring(slash + 1);
        var dot = name.indexOf(".");
        return path.substring(0, slash + 1) + (dot >= 0 ? name.substring(0, dot) : name);
    }

    // The single-file format whose extension ends the path, or null.
    function singleFileFormatOf(path) {
        var lower = path.toLowerCase();
        for (var i = 0; i < exportFormats.length; ++i) {
            var format = exportFormats[i];
            if (format.multiFile !== true && format.images === undefined
                    && lower.slice(-format.extension.length) === format.extension)
                return format;
        }
        return null;
    }

    // The chosen type, unless a file name typed in the system's dialog (which
    // adds no extension of its own) names another single-file format.
    function exportChosen(formatIndex, path, forceWrite) {
        var index = formatIndex >= 0 && formatIndex < exportFormats.length ? formatIndex : 0;
        var format = exportFormats[index];
        lastExportFormatIndex = index;
        var typed = singleFileFormatOf(path);
        if (typed !== null && format.multiFile !== true && format.images === undefined)
            format = typed;
        if (format.multiFile && !forceWrite && typeof fileUtils !== "undefined"
                && fileUtils.checkIfDirExists(multiFileFolderOf(path))) {
            var dialog = mainData.dialogHandler.showSimpleDialog(qsTr("Export"),
                qsTr("The folder \"%1\" already exists. Write the files into it?").arg(multiFileFolderOf(path)));
            dialog.posButtonLabel = qsTr("Overwrite");
            dialog.negButtonLabel = qsTr("Cancel");
            dialog.posButtonPressed.connect(function() { page.startExport(format, path, true); });
            return;
        }
        startExport(format, path, forceWrite);
    }

    function startExport(format, path, forceWrite) {
        if (sceneFiles === null)
            return;
        var folder = format.images !== undefined || format.multiFile === true;
        pendingExport = { folder: folder };
        tlog.log1("Export as " + format.filter + " to " + path + " in " + mainData.selectedUnitShortName + ".");
        if (format.images !== undefined) {
            imageExport.start(path, format.images === "sensorFrames", sceneFiles.activeCoordSystem,
                              mainData.selectedUnitScale);
            return;
        }
        var options = exportOptionsObject.object;
        if (options === null) {
            sceneFiles.exportSceneAs(path, format.extension);
            return;
        }
        if (mainData.unitOptions !== null)
            options.unitType = mainData.unitOptions.getUnit(mainData.selectedUnitIndex);
        options.outputTransformCode = Codes.AS_LOADED;
        options.multiFile = format.multiFile === true;
        options.forceWrite = forceWrite;
        sceneFiles.exportSceneAs(path, format.extension, options.asRaw());
    }

    function onExportFinished(path) {
        if (pendingExport === null)
            return;
        var done = pendingExport;
        pendingExport = null;
        tlog.log1("The export is finished: " + path);
        mainData.dialogHandler.showSimpleDialog(qsTr("Export finished"),
            (done.folder ? qsTr("The files are in the folder:") : qsTr("The scan was exported to:")) + "\n" + path);
    }

    function onExportFailed(message) {
        pendingExport = null;
        tlog.log1("The export failed: " + message.replace(/\n/g, " "));
        mainData.dialogHandler.showSimpleDialog(qsTr("The export failed"),
            message + "\n\n" + qsTr("The scan itself is unchanged."));
    }
    // Told here, not by the Annotate mode's overlay: the export ends on the
    // engine thread, maybe after the user has left the mode.
    function tellAnnotationExportOutcome(written, path, reason) {
        tlog.log1((written ? "The annotations were exported to: " : "The annotations could not be exported to: ") + path
                  + (written ? "" : " (" + reason + ")"));
        if (written)
            mainData.dialogHandler.showSimpleDialog(qsTr("Export finished"), qsTr("The annotations were exported to:") + "\n" + path);
        else
            mainData.dialogHandler.showSimpleDialog(qsTr("The export failed"),
                qsTr("The annotations could not be written to the file:") + "\n" + path + "\n\n" + reason);
    }
    NativeObject {
        id: exportOptionsObject
        typeName: "SceneExportOptions"
    }
    // The images go file by file through the hi-res shot provider.
    View3DImageExport {
        id: imageExport
        onFinished: page.onExportFinished(folder)
        onFailed: page.onExportFailed(message)
        onCancelled: page.pendingExport = null
    }

    // The scan's optimisation: the dialog first (scale bars, targeting);
    // the root item shows the progress until the first frame of the result
    // is drawn.
    function optimise() {
        if (sceneFiles === null || flying)
            return;
        if (stairCaseSummary.isStairCaseScan)
            stairCaseSummary.open();
        else
            showOptimizeDialog();
    }
    function showOptimizeDialog() {
        optimiseDialogs.open();
    }
    // The targeting wizard, opened from the optimisation dialog, shows the
    // dialog again when it ends.
    property var targetingOptions: null
    function startTargetingFromOptimiseDialog() {
        targetingOptions = { "targetingWizardWasStardtedFromOptimizeDialog": true };
        interactionMode = InteractionModes.targets;
    }
    function takeTargetingOptions() {
        var options = targetingOptions;
        targetingOptions = null;
        return options;
    }
    // The measurement-type chooser: point to point is the one type, so a
    // new measurement starts at once.
    function showChooseMeasurementTypeDialog() {
        if (interactionMode === InteractionModes.measure && modeOverlay.item !== null)
            modeOverlay.item.startMeasurement();
    }
    View3DOptimiseDialog {
        id: optimiseDialogs
        view3d: page
    }
    // A stair-case scan is optimised from its summary, which the page shows
    // as soon as such a scan, not optimised yet, is shown.
    View3DStairCaseSummary {
        id: stairCaseSummary
        view3d: page
        onOptimiseChosen: page.showOptimizeDialog()
    }
    function offerStairCaseSummary() {
        if (stairCaseSummary.isStairCaseScan && sceneFiles.processed !== true)
            stairCaseSummary.open();
    }

    function saveAs() {
        var config = mainData.fileDialogConfig;
        mainData.showSaveFileDialog(qsTr("Save As"), mainData.getLastValidSavedAsToFolder(), config.nameFilterListHVOnly, 0,
                                    hvFile.replace(/^.*[\/\\]/, ""),
                                    function(success, path) {
                                        if (success && page.sceneFiles)
                                            page.sceneFiles.saveSceneAs(path);
                                    });
    }

    icons: [
        StyledIcon {
            objectName: "backToGalleryIcon"
            source: "qrc:/images/back.png"
            text: qsTr("Gallery")
            onClicked: page.leave()
        },
        StyledIcon {
            objectName: "homeIcon"
            source: "qrc:/images/home.png"
            text: qsTr("Home")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyHome()
        },
        StyledIcon {
            objectName: "previousKeyFrameIcon"
            source: "qrc:/images/keyframe_previous.png"
            text: qsTr("Previous")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyToNeighbourKeyFrame(-1)
        },
        StyledIcon {
            objectName: "nextKeyFrameIcon"
            source: "qrc:/images/keyframe_next.png"
            text: qsTr("Next")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyToNeighbourKeyFrame(1)
        },
        StyledIcon {
            objectName: "topViewIcon"
            source: "qrc:/images/view_top.png"
            text: qsTr("Top")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyToVantage(0)
        },
        StyledIcon {
            objectName: "sideViewIcon"
            source: "qrc:/images/view_side.png"
            text: qsTr("Side")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyToVantage(1)
        },
        StyledIcon {
            objectName: "frontViewIcon"
            source: "qrc:/images/view_front.png"
            text: qsTr("Front")
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.flyToVantage(2)
        },
        StyledIcon {
            objectName: "projectionIcon"
            source: "qrc:/images/projection.png"
            // A switch: marked while the view is orthographic, plain while
            // it is in perspective.
            text: qsTr("Orthographic")
            selected: page.sceneFiles !== null && page.sceneFiles.orthographicView === true
            hidden: page.loadError !== ""
            active: !page.flying
            onClicked: page.toggleProjection()
        },
        StyledIcon {
            objectName: "saveIcon"
            source: "qrc:/images/save.png"
            text: qsTr("Save")
            hidden: page.loadError !== ""
            onClicked: page.save()
        },
        StyledIcon {
            objectName: "exportIcon"
            source: "qrc:/images/export.png"
            text: qsTr("Export")
            hidden: page.loadError !== ""
            onClicked: page.exportScan()
        },
        StyledIcon {
            objectName: "optimiseIcon"
            source: "qrc:/images/optimise.png"
            text: qsTr("Optimise")
            hidden: page.loadError !== "" || (page.sceneFiles !== null && page.sceneFiles.processed === true)
            active: !page.flying
            onClicked: page.optimise()
        },
        StyledIcon {
            objectName: "saveAsIcon"
            source: "qrc:/images/save_as.png"
            text: qsTr("Save As")
            visible: page.loadError === ""
            onClicked: page.saveAs()
        },
        StyledIcon {
            objectName: "cropIcon"
            source: "qrc:/images/crop.png"
            text: qsTr("Crop")
            visible: page.loadError === ""
            onClicked: page.toggleEditMode(InteractionModes.editCrop)
        },
        StyledIcon {
            objectName: "qualityFilterIcon"
            source: "qrc:/images/filter.png"
            text: qsTr("Filter")
            visible: page.loadError === ""
            onClicked: page.toggleEditMode(InteractionModes.editFilter)
        },
        StyledIcon {
            objectName: "laserScannerIcon"
            source: "qrc:/images/to_scanner.png"
            text: qsTr("To Scanner")
            visible: page.loadError === ""
            onClicked: laserScannerUpload.showFor(hvFile)
        },
        View3DModeIcon {
            objectName: "measureModeIcon"
            source: "qrc:/images/marker.png"
            text: qsTr("Measure")
            view3d: page
            mode: InteractionModes.measure
        },
        View3DModeIcon {
            objectName: "dimensionsModeIcon"
            source: "qrc:/images/dimensions.png"
            text: qsTr("Dimensions")
            view3d: page
            mode: InteractionModes.dimensioning
        },
        View3DModeIcon {
            objectName: "fillVolumeModeIcon"
            source: "qrc:/images/plane.png"
            text: qsTr("Fill Volume")
            view3d: page
            mode: InteractionModes.fillVolume
        },
        View3DModeIcon {
            objectName: "annotateModeIcon"
            source: "qrc:/images/annotation.png"
            text: qsTr("Annotate")
            view3d: page
            mode: InteractionModes.annotate
        },
        View3DModeIcon {
            objectName: "targetsModeIcon"
            source: "qrc:/images/targets.png"
            text: qsTr("Targets")
            view3d: page
            mode: InteractionModes.targets
        },
        View3DModeIcon {
            objectName: "hiResModeIcon"
            source: "qrc:/images/shots.png"
            text: qsTr("Shots")
            view3d: page
            mode: InteractionModes.hiResFrames
        },
        View3DModeIcon {
            objectName: "coordinatesModeIcon"
            source: "qrc:/images/coord_cross_eye.png"
            text: qsTr("Coordinates")
            view3d: page
            mode: InteractionModes.coordinates
        },
        View3DModeIcon {
            objectName: "designCompareModeIcon"
            source: "qrc:/images/cylinder.png"
            text: qsTr("Design")
            hidden: page.loadError !== "" || !mainData.enableDCDFunctions
            view3d: page
            mode: InteractionModes.designCompare
        },
        View3DModeIcon {
            objectName: "gnssMapModeIcon"
            source: "qrc:/images/latlong.png"
            text: qsTr("Map")
            view3d: page
            mode: InteractionModes.gnssMap
        },
        StyledIcon {
            objectName: "sensorFramesIcon"
            source: "qrc:/images/sensor_frames.png"
            text: page.viewMode === ViewModes.sensorFrames ? qsTr("3D Scan") : qsTr("Sensor Frames")
            visible: page.loadError === ""
            onClicked: page.viewMode = page.viewMode === ViewModes.sensorFrames ? ViewModes.basic : ViewModes.sensorFrames
        },
        StyledIcon {
            objectName: "settingsIcon"
            source: "qrc:/images/settings.png"
            text: qsTr("Settings")
            onClicked: mainData.dialogHandler.showSettings()
        }
    ]

    // Sending the scan to a laser scanner; one front per showing.
    LaserScannerUploadDialog {
        id: laserScannerUpload
        z: 100
        function showFor(path) {
            if (uploader !== null)
                uploader.destroy();
            uploader = Qt.createQmlObject("import Halvane 1.0\nSceneUploaderQML {}", laserScannerUpload, "SceneUploaderQML");
            show(path);
        }
    }

    // A scan that could not be saved is only given up on the user's word.
    function leave() {
        if (confirmClose(function() { mainApp.mainDisplayPage.displayGallery(""); }))
            mainApp.mainDisplayPage.displayGallery("");
    }

    // Set while the page saves before it goes: what runs once the save is done.
    property var leaveAfterSave: null
    readonly property bool hasUnsavedChanges: sceneFiles !== null && sceneFiles.sceneHasUnsavedChanges === true

    // Whether the page may go now; otherwise the user is asked and `proceed`
    // runs on "Leave" (or once "Save" has saved).
    function confirmClose(proceed) {
        if (saveError === "" && hasUnsavedChanges)
            return askAboutUnsavedChanges(proceed);
        if (saveError === "")
            return true;
        var dialog = mainData.dialogHandler.showSimpleDialog(qsTr("The scan has not been saved"),
            qsTr("The scan could not be saved and will be lost.\nDo you want to leave it unsaved?"));
        dialog.posButtonLabel = qsTr("Leave");
        dialog.negButtonLabel = qsTr("Cancel");
        dialog.returnFocusTo = page;
        dialog.posButtonPressed.connect(proceed);
        return false;
    }

    // Optimising, cropping, filtering and the edits of annotations and
    // coordinate systems live only in memory until saved.
    function askAboutUnsavedChanges(proceed) {
        tlog.log1("Leaving the scan waits for the user: it has unsaved changes.");
        var dialog = mainData.dialogHandler.showSimpleDialog(qsTr("Unsaved changes"),
            qsTr("The scan has changes that have not been saved.\nDo you want to save them before leaving?"));
        dialog.posButtonLabel = qsTr("Save");
        dialog.negButtonLabel = qsTr("Cancel");
        // On Cancel the page keeps the keys: the next Escape asks again.
        dialog.returnFocusTo = page;
        dialog.extraLeftButtonLabels = [qsTr("Leave Without Saving")];
        dialog.extraLeftButtonCloseOnClick = [true];
        dialog.posButtonPressed.connect(function() {
            leaveAfterSave = proceed;
            save();
        });
        dialog.extraLeftButtonPressed.connect(function() {
            tlog.log1("The user leaves the scan without saving its changes.");
            proceed();
        });
        return false;
    }

    function handleEscape() {
        leave();
    }
}
