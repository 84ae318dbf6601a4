import QtQuick 2.9
import Halvane 1.0
import "../../styles"
import "../../components"
import "modes"
import "../../components/ScenePixel.js" as ScenePixel

// Annotating in the 3D view: labels over the scene, the side bar with the
// filtered list, full-screen photos, and the completion of annotations
// made during capture. `view3d` is the 3D page (interaction and view modes,
// the selected annotation row, the loaded scene view, the scan's path).
Item {
    id: root
    objectName: "annotationsOverlay"

    property var view3d: null
    property var annotationModel: typeof sceneAnnotationModel !== "undefined" ? sceneAnnotationModel : null
    property var filterModel: typeof sceneAnnotationModelFilter !== "undefined" ? sceneAnnotationModelFilter : null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property var classList: mainData ? mainData.annotationClassListModel : null
    readonly property var classFields: mainData ? mainData.annotationClassFieldsModel : null

    property bool showFrame: false
    property bool isManageMode: false
    property bool isCompletionMode: false
    readonly property int selectedSceneAnnotationIndex: view3d ? view3d.selectedSceneAnnotationIndex : -1
    property int mappedSelectedSceneAnnotationIndex: -1
    // Counts the model's data changes: `get` answers a copy, which is read
    // again after each (a class given to an unfinished annotation, a caption).
    property int dataRevision: 0
    readonly property var selectedAnnotation: dataRevision < 0 || !filterModel || mappedSelectedSceneAnnotationIndex < 0 ? null
                                              : filterModel.get(mappedSelectedSceneAnnotationIndex)
    readonly property bool isUnfinishedInitialized: selectedAnnotation && selectedAnnotation.isInitialized !== undefined ? selectedAnnotation.isInitialized : true
    readonly property int filteredListLength: filterModel ? filterModel.count : 0
    property int filterType: AnnotationType.None
    property string frameCaption: ""
    property string mainPhotoUrl: ""
    property int photoSourceCamera: -1
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property alias errorDialog: errorDialog
    readonly property alias editor: editor
    readonly property alias classChooser: classChooser
    readonly property alias sideBar: sideBar
    readonly property alias list: list
    readonly property alias filterBox: filterBox

    anchors.fill: parent

    // The list opens on every annotation: the proxy starts out showing only
    // measurement targets.
    Component.onCompleted: {
        if (filterModel)
            filterModel.setTypeFilter(AnnotationType.None);
    }

    // --- Selection, kept in step both ways.
    onSelectedSceneAnnotationIndexChanged: mapSelection()
    function mapSelection() {
        mappedSelectedSceneAnnotationIndex = filterModel && selectedSceneAnnotationIndex >= 0
                                             ? filterModel.mapFromSource(selectedSceneAnnotationIndex) : -1;
    }
    function selectFilterRow(row) {
        if (!view3d || !filterModel)
            return;
        view3d.selectedSceneAnnotationIndex = row >= 0 ? filterModel.mapToSource(row) : -1;
        mappedSelectedSceneAnnotationIndex = row;
    }
    function redraw() {
        if (sceneView)
            sceneView.makeDirtyUsePrerender();
    }

    // --- Labels.
    function labelClicked(sourceRow, annotation) {
        if (sourceRow === selectedSceneAnnotationIndex && annotation.isVisible !== false) {
            annotationModel.setAnnotationShowDetailState(sourceRow, !annotation.showDetails);
            redraw();
            return;
        }
        view3d.selectedSceneAnnotationIndex = sourceRow;
        if (annotation.type === AnnotationType.Unfinished && !isCompletionMode)
            enterCompletionMode(true);
    }
    function labelDoubleClicked(sourceRow, annotation) {
        view3d.selectedSceneAnnotationIndex = sourceRow;
        annotationModel.setAnnotationVisibility(sourceRow, annotation.isVisible === false);
        redraw();
    }
    function labelPressAndHold(sourceRow, annotation) {
        view3d.selectedSceneAnnotationIndex = sourceRow;
        if (annotation.type === AnnotationType.Photo)
            showPhoto();
        else
            openEditor();
    }
    function projected(position) {
        return ScenePixel.project(sceneView ? sceneView.sceneViewMatrix : null, position);
    }

    // --- The editor and the class chooser (the 3D view has no dialog
    // handler of its own).
    function openEditor() {
        if (selectedSceneAnnotationIndex < 0)
            return;
        editor.presetForEditing(selectedSceneAnnotationIndex);
        editor.openEdit();
    }
    function chooseClassAt(position, userPosition, screenPoint, quincePos, quinceIndex) {
        pendingPick = { "position": position, "userPosition": userPosition, "quincePos": quincePos, "quinceIndex": quinceIndex };
        classChooser.openAt(screenPoint);
    }
    // A position picked on the scan while adding: one pick per "Add/Detect",
    // and the class chooser opens where the scan was picked.
    Connections {
        target: root.sceneView
        ignoreUnknownSignals: true
        function onAddAnnotationFromBackend(globalPosition, userPosition, quincePos, quinceIndex) {
            root.sceneView.annotating = false;
            var pixel = root.projected(globalPosition);
            var onScreen = pixel.z > 0 ? Qt.point(pixel.x, pixel.y) : Qt.point(root.width / 2, root.height / 2);
            root.chooseClassAt(globalPosition, userPosition, onScreen, quincePos, quinceIndex);
        }
    }
    property var pendingPick: null
    function addWithClass(classIndex, type) {
        var pick = pendingPick;
        if (!pick)
            return;
        if (type === AnnotationType.Plane || type === AnnotationType.Cylinder) {
            annotationModel.addNewAnnotation("", pick.position, pick.quincePos, pick.quinceIndex, classIndex, type);
            redraw();
            return;
        }
        if (type === AnnotationType.Photo) {
            var folder = editor.scanFolder();
            if (folder === "" || (typeof fileUtils !== "undefined" && !fileUtils.checkIfDirWriteAccess(folder)))
                folder = mainData.getLastValidSavedAsToFolder ? mainData.getLastValidSavedAsToFolder() : "";
            mainData.showOpenImageFileDialog(qsTr("Open Image"), folder, [qsTr("Image Files (*.png *.jpg *.jpeg *.bmp)")],
                                             function(success, path) { if (success) root.addPhotoWithClass(pick, classIndex, path); });
            return;
        }
        openEditorForAdding(pick, classIndex, type, "");
    }
    // A photo that cannot be kept is refused before the editor opens.
    function addPhotoWithClass(pick, classIndex, path) {
        var problem = annotationModel.photoFileProblem(path);
        if (problem !== "") {
            showError(problem);
            return;
        }
        openEditorForAdding(pick, classIndex, AnnotationType.Photo, path);
    }
    function showError(text) {
        errorDialog.contentText = text;
        errorDialog.show();
    }
    function openEditorForAdding(pick, classIndex, type, path) {
        editor.presetForAdding(classIndex);
        editor.openAddAtPos(pick.position, pick.userPosition !== undefined ? pick.userPosition : pick.position,
                            pick.quincePos, pick.quinceIndex, classIndex, type, path);
    }

    // --- The side bar.
    function setFilter(entry) {
        var types = [AnnotationType.None, AnnotationType.Point, AnnotationType.Plane, AnnotationType.Cylinder, AnnotationType.Photo];
        filterType = types[entry];
        filterModel.setTypeFilter(filterType);
        if (sceneView)
            sceneView.renderPlanes = entry === 0 || entry === 2;
        redraw();
        mapSelection();
    }
    function exportAnnotations() {
        var filters = ["JSON Files (*.json)"];
        if (filterType !== AnnotationType.None || annotationModel.numberOfDifferentTypesInUse === 1)
            filters.push("Comma Separated Values (*.csv)");
        var folder = editor.scanFolder();
        mainData.showSaveFileDialog(qsTr("Save Annotations As..."), folder, filters, 0, "Annotations", function(success, path) {
            if (success && root.sceneView)
                root.sceneView.exportAnnotations(path, root.filterType, mainData.selectedUnitScale, mainData.selectedUnitLongName);
        });
    }
    function deleteSelected() {
        if (selectedSceneAnnotationIndex < 0)
            return;
        annotationModel.deleteAnnotation(selectedSceneAnnotationIndex);
        view3d.selectedSceneAnnotationIndex = -1;
        redraw();
    }
    function flyToSelected() {
        var a = selectedAnnotation;
        if (a && sceneView && !thumbnailStrip.isMaximized)
            sceneView.fly(a.cameraPoseTranslation, a.cameraPoseRotationRodriguez, a.cameraPoseDistance);
    }

    // --- Completion of unfinished annotations.
    function enterCompletionMode(keepSelection) {
        var previous = selectedSceneAnnotationIndex;
        if (sceneView)
            sceneView.busy = true;
        Qt.callLater(function() {
            root.isCompletionMode = true;
            if (root.view3d)
                root.view3d.viewMode = ViewModes.basic;
            root.filterType = AnnotationType.Unfinished;
            root.filterModel.setTypeFilter(AnnotationType.Unfinished);
            var row = keepSelection && previous >= 0 ? root.filterModel.mapFromSource(previous) : -1;
            root.selectFilterRow(row >= 0 ? row : (root.filterModel.count > 0 ? 0 : -1));
            thumbnailStrip.isMaximized = true;
            if (root.sceneView)
                root.sceneView.busy = false;
        });
    }
    function leaveCompletionMode() {
        if (sceneView)
            sceneView.busy = true;
        Qt.callLater(function() {
            root.isCompletionMode = false;
            if (root.view3d)
                root.view3d.selectedSceneAnnotationIndex = -1;
            root.filterType = AnnotationType.None;
            root.filterModel.setTypeFilter(AnnotationType.None);
            thumbnailStrip.isMaximized = false;
            if (root.sceneView)
                root.sceneView.busy = false;
        });
    }
    function stepSelection(direction) {
        var count = filteredListLength;
        if (count === 0)
            return;
        var row = mappedSelectedSceneAnnotationIndex < 0 ? 0 : (mappedSelectedSceneAnnotationIndex + direction + count) % count;
        selectFilterRow(row);
    }
    function completeSelected() {
        var a = selectedAnnotation;
        if (!a)
            return;
        if (String(a.caption).trim() === "") {
            errorDialog.contentText = qsTr("Caption field is a minimum requirement for the completion.");
            errorDialog.show();
            return;
        }
        annotationModel.completeUnfinishedAnnotation(selectedSceneAnnotationIndex);
        view3d.selectedSceneAnnotationIndex = -1;
        if (annotationModel.numberOfUnfinished === 0)
            leaveCompletionMode();
    }
    function confirmUnfinishedClass(classIndex) {
        classFields.selectedClassIndex = classIndex;
        annotationModel.initializeUnfinished(selectedSceneAnnotationIndex, classFields);
        openEditor();
    }

    // --- Full-screen photos.
    function showPhoto() {
        refreshPhoto();
        showFrame = mainPhotoUrl !== "";
    }
    function refreshPhoto() {
        var a = selectedAnnotation;
        mainPhotoUrl = a && a.mainPhotoUrl ? a.mainPhotoUrl : "";
        frameCaption = a ? a.caption : "";
        photoSourceCamera = a && a.photoSourceCamera !== undefined ? a.photoSourceCamera : -1;
    }
    // The next row with a photo, cyclically, stopping after one round.
    function stepPhoto(direction) {
        var count = filteredListLength;
        for (var step = 1; step <= count; ++step) {
            var row = ((mappedSelectedSceneAnnotationIndex + direction * step) % count + count) % count;
            var a = filterModel.get(row);
            if (a && a.mainPhotoUrl) {
                selectFilterRow(row);
                refreshPhoto();
                return;
            }
        }
    }

    Connections {
        target: root.filterModel
        ignoreUnknownSignals: true
        function onDataChanged() { root.dataRevision += 1; }
        function onModelReset() { root.dataRevision += 1; }
    }
    Connections {
        target: root.annotationModel
        ignoreUnknownSignals: true
        function onNumberOfAnnotationsChanged() {
            root.dataRevision += 1;
            root.redraw();
            root.refreshPhoto();
            if (root.isCompletionMode && root.annotationModel.numberOfUnfinished === 0)
                root.leaveCompletionMode();
        }
    }

    // Labels over the scene.
    SceneAnnotationLabelLayer {
        id: labels
        anchors.fill: parent
        visible: root.view3d && (root.view3d.viewMode === ViewModes.basic || root.isCompletionMode)
                 && (root.view3d.interactionMode === InteractionModes.annotate || root.view3d.interactionMode === InteractionModes.measure)
        filterModel: root.filterModel
        sceneView: root.sceneView
        selectedRow: root.selectedSceneAnnotationIndex
        measureMode: root.view3d !== null && root.view3d.interactionMode === InteractionModes.measure
        onLabelClicked: root.labelClicked(sourceRow, annotation)
        onLabelDoubleClicked: root.labelDoubleClicked(sourceRow, annotation)
        onLabelPressAndHold: root.labelPressAndHold(sourceRow, annotation)
    }

    // Centre-area buttons.
    // Centred in the view's part left of the side bar, so that the two never overlap.
    Row {
        id: centreButtons
        objectName: "annotationCentreButtons"
        x: Math.max(styles.iconSpacing, ((sideBar.visible ? sideBar.x : parent.width) - width) / 2)
        anchors { bottom: thumbnailStrip.visible ? thumbnailStrip.top : parent.bottom; margins: styles.iconSpacing }
        spacing: styles.iconSpacing
        visible: !root.isCompletionMode && !root.showFrame
        QQC2Button {
            objectName: "addDetectButton"
            text: qsTr("Add/Detect")
            checkable: true
            checked: root.sceneView ? root.sceneView.annotating === true : false
            onClicked: if (root.sceneView) root.sceneView.annotating = !root.sceneView.annotating
        }
        QQC2Button {
            objectName: "completeUnfinishedButton"
            text: qsTr("Complete\nUnfinished")
            visible: root.annotationModel && root.annotationModel.numberOfUnfinished > 0
            onClicked: root.enterCompletionMode(false)
        }
        QQC2Button { objectName: "manageButton"; text: qsTr("Manage"); checkable: true; checked: root.isManageMode; onClicked: root.isManageMode = !root.isManageMode }
        QQC2Button {
            text: qsTr("Visibility")
            visible: root.isManageMode
            checkable: true
            checked: root.annotationModel ? root.annotationModel.visibilityOfAll : false
            onClicked: { root.annotationModel.toggleAllAnnotations(); root.redraw(); }
        }
        QQC2Button {
            text: qsTr("Details")
            visible: root.isManageMode
            checkable: true
            checked: root.annotationModel ? root.annotationModel.showDetailsOfAll : false
            onClicked: { root.annotationModel.toggleAllAnnotationsShowDetailState(); root.redraw(); }
        }
    }

    // Adding is a long press on the scan, which nothing else shows.
    Rectangle {
        objectName: "annotationAddHint"
        anchors { bottom: centreButtons.top; bottomMargin: styles.iconSpacing }
        x: Math.max(styles.iconSpacing, ((sideBar.visible ? sideBar.x : parent.width) - width) / 2)
        width: addHintText.width + 2 * styles.iconSpacing
        height: addHintText.height + styles.iconSpacing
        radius: height / 2
        color: styles.translucentBlack
        visible: centreButtons.visible && root.sceneView !== null && root.sceneView.annotating === true
        StyledText {
            id: addHintText
            anchors.centerIn: parent
            text: qsTr("Press and hold on the scan to add an annotation there.")
        }
    }

    // The side bar.
    Rectangle {
        id: sideBar
        objectName: "annotationSideBar"
        anchors { right: parent.right; top: parent.top; bottom: thumbnailStrip.visible ? thumbnailStrip.top : parent.bottom }
        width: Math.max(parent.width * 0.25, 280)
        color: styles.sideBarColor
        visible: root.isManageMode || (root.isCompletionMode && root.mappedSelectedSceneAnnotationIndex >= 0)
        Column {
            id: sideColumn
            anchors { fill: parent; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            StyledText {
                objectName: "sideBarTitle"
                font.bold: true
                text: !root.isCompletionMode ? qsTr("Annotations")
                      : qsTr("Unfinished Annotations ") + "(" + (root.mappedSelectedSceneAnnotationIndex >= 0
                          ? (root.mappedSelectedSceneAnnotationIndex + 1) + "/" + root.filteredListLength : root.filteredListLength) + ")"
            }
            // Wraps rather than running past the window's edge.
            Flow {
                width: parent.width
                spacing: styles.iconSpacing
                visible: !root.isCompletionMode
                z: 5
                QQC2Button { text: qsTr("List All"); onClicked: root.setFilter(0) }
                ComboBoxHV {
                    id: filterBox
                    objectName: "filterBox"
                    isEnabled: root.annotationModel ? root.annotationModel.numberOfDifferentTypesInUse > 1 : false
                    model: root.filterType === AnnotationType.None ? [qsTr("Filter"), qsTr("Points"), qsTr("Planes"), qsTr("Cylinders"), qsTr("Photos")]
                                                                   : [qsTr("All"), qsTr("Points"), qsTr("Planes"), qsTr("Cylinders"), qsTr("Photos")]
                    onSelected: if (visible && isEnabled) root.setFilter(selectedIndex)
                }
                QQC2Button { objectName: "exportButton"; text: qsTr("Export"); enabled: root.filteredListLength > 0; onClicked: root.exportAnnotations() }
            }
            AnnotationListView {
                id: list
                width: parent.width
                height: parent.height - y - toolRow.height - unfinishedClassColumn.height - 2 * styles.iconSpacing
                model: root.filterModel
                annotationModel: root.annotationModel
                selectedRow: root.mappedSelectedSceneAnnotationIndex
                onRowSelected: {
                    root.selectFilterRow(row);
                    var a = root.filterModel.get(row);
                    if (a && a.type === AnnotationType.Unfinished && !root.isCompletionMode)
                        root.enterCompletionMode(true);
                }
                onRowDoubleClicked: root.flyToSelected()
                onCaptionEdited: { root.annotationModel.setAnnotationCaption(root.filterModel.mapToSource(row), caption); root.redraw(); }
                onVisibilityToggled: {
                    var source = root.filterModel.mapToSource(row);
                    root.annotationModel.setAnnotationVisibility(source, root.filterModel.get(row).isVisible === false);
                    root.redraw();
                }
            }
            Column {
                id: unfinishedClassColumn
                width: parent.width
                spacing: styles.iconSpacing / 2
                visible: root.isCompletionMode && root.selectedAnnotation !== null && !root.isUnfinishedInitialized
                height: visible ? implicitHeight : 0
                z: 5
                StyledText { text: qsTr("Pick an annotation class:") }
                StyledText {
                    visible: unfinishedClassBox.selectedIndex >= 0 && root.classList && root.classList.getType(unfinishedClassBox.selectedIndex) !== AnnotationType.Photo
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: qsTr("Point type: The image during capture will be discarded.")
                }
                ComboBoxHV {
                    id: unfinishedClassBox
                    objectName: "unfinishedClassBox"
                    model: root.classList ? root.classList.classNameList : []
                    modelEnableList: root.classList ? root.classList.unfinishedClassEnableList : []
                }
                QQC2Button { objectName: "confirmClassButton"; text: qsTr("Confirm"); enabled: unfinishedClassBox.selectedIndex >= 0; onClicked: root.confirmUnfinishedClass(unfinishedClassBox.selectedIndex) }
            }
            Flow {
                id: toolRow
                width: parent.width
                spacing: styles.iconSpacing
                QQC2Button { objectName: "deleteButton"; text: qsTr("Delete"); enabled: root.selectedSceneAnnotationIndex >= 0; onClicked: root.deleteSelected() }
                QQC2Button {
                    objectName: "editButton"
                    text: qsTr("Edit")
                    visible: !root.isCompletionMode || root.isUnfinishedInitialized
                    enabled: root.selectedSceneAnnotationIndex >= 0
                    onClicked: root.openEditor()
                }
                QQC2Button {
                    objectName: "completeButton"
                    text: qsTr("Complete")
                    visible: root.isCompletionMode && root.isUnfinishedInitialized
                    onClicked: root.completeSelected()
                }
            }
        }
    }

    // The completion mode's strip and buttons.
    HvFrameListView {
        id: thumbnailStrip
        objectName: "unfinishedStrip"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: isMaximized ? 128 + 2 * gridCellBorder : styles.fontSizeMedium * 2
        visible: root.isCompletionMode
        model: root.filterModel && root.isCompletionMode ? root.filterModel.photoThumbnailList : []
        selectedFrameIndex: root.mappedSelectedSceneAnnotationIndex
        onFrameSelectedByClick: root.selectFilterRow(selectedIndex)
    }
    Row {
        anchors { left: parent.left; top: parent.top; margins: styles.iconSpacing }
        spacing: styles.iconSpacing
        visible: root.isCompletionMode
        QQC2Button { objectName: "completionBackButton"; text: qsTr("Back"); onClicked: root.leaveCompletionMode() }
        QQC2Button { text: qsTr("Previous"); onClicked: root.stepSelection(-1) }
        QQC2Button { text: qsTr("Next"); onClicked: root.stepSelection(1) }
    }
    Image {
        objectName: "unfinishedPhoto"
        anchors { left: parent.left; right: sideBar.visible ? sideBar.left : parent.right; top: parent.top; bottom: thumbnailStrip.top; margins: styles.fontSizeMedium * 3 }
        visible: root.isCompletionMode && source !== ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: root.isCompletionMode && root.selectedAnnotation && root.selectedAnnotation.mainPhotoUrl ? root.selectedAnnotation.mainPhotoUrl : ""
        Image {
            anchors { right: parent.right; top: parent.top }
            width: styles.fontSizeMedium * 2; height: width
            visible: root.selectedAnnotation !== null && root.selectedAnnotation.photoSourceCamera === 0
            source: "qrc:/images/unfinished.png"
        }
    }

    // Photos full screen.
    HvFrameView {
        id: photoView
        objectName: "annotationPhotoView"
        anchors.fill: parent
        visible: root.showFrame
        z: 10
        source: root.mainPhotoUrl
        imageCaption: root.frameCaption
        showEditButton: true
        onPrevClicked: root.stepPhoto(-1)
        onNextClicked: root.stepPhoto(1)
        onEditClicked: root.openEditor()
        onCloseClicked: root.showFrame = false
    }

    PopupChooseAnnotationClass {
        id: classChooser
        onClassClicked: root.addWithClass(classIndex, type)
    }
    EditAnnotationDialog {
        id: editor
        view3d: root.view3d
        annotationModel: root.annotationModel
        onAnnotationWritten: if (!added) root.refreshPhoto()
        onAnnotationRefused: root.showError(reason)
        onPhotoFullScreenRequested: { root.mainPhotoUrl = source; root.frameCaption = caption; root.showFrame = true; }
    }
    QQC2Dialog {
        id: errorDialog
        objectName: "annotationErrorDialog"
        title: qsTr("Error")
        contentTextFormat: Text.PlainText
        posButtonLabel: qsTr("Okay")
    }
}
