import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../layouts/View3DLayoutElements/modes"

// The fields of a new or an existing annotation, one page per field. The
// values are written only by "Okay"; "Cancel" and closing write nothing.
QQC2Dialog {
    id: root

    // The 3D page: its interaction mode, selection and loaded scene view.
    property var view3d: null
    property var annotationModel: typeof sceneAnnotationModel !== "undefined" ? sceneAnnotationModel : null
    property var classFieldsModel: mainData ? mainData.annotationClassFieldsModel : null

    property bool isAdding: false
    property vector3d userPosition: Qt.vector3d(0, 0, 0)
    property vector3d globalPosition: Qt.vector3d(0, 0, 0)
    property point quincePos: Qt.point(0, 0)
    property int quinceIndex: -1
    property int classIndex: -1
    property int type: AnnotationType.Point
    property string filePath: ""
    property string className: ""
    property real areaInMMSquared: 0
    property real radiusInMM: 0
    property real lengthInMM: 0
    property bool initialShowDetailsState: false
    property string captionText: ""
    // One value per field: texts, or a list (latitude, longitude, height in
    // millimetres, EPSG code) for lat/long fields.
    property var fieldValues: []
    // Photo and file fields whose value was chosen from the disk here.
    property var localFields: ({})
    property int currentPage: 0
    readonly property int selectedRow: view3d ? view3d.selectedSceneAnnotationIndex : -1
    // Raised on each opening: the field count is asked afresh (a class given
    // to an unfinished annotation just now brings its fields).
    property int openings: 0
    readonly property int fieldCount: openings < 0 ? 0 : isAdding ? (classFieldsModel ? classFieldsModel.count : 0)
                                               : (annotationModel && selectedRow >= 0 ? annotationModel.getFieldCount(selectedRow) : 0)
    // Plane and Cylinder fields get no page, and paging stops there.
    readonly property int pageCount: {
        for (var i = 0; i < fieldCount; ++i) {
            var t = fieldTypeAt(i);
            if (t === AnnotationFieldType.Plane || t === AnnotationFieldType.Cylinder)
                return i;
        }
        return fieldCount;
    }
    readonly property int currentType: fieldTypeAt(currentPage)
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    readonly property alias pageLoader: pageLoader
    readonly property alias statePlane: statePlane

    signal annotationWritten(int row, bool added)
    // Nothing was written: the reason, for the user.
    signal annotationRefused(string reason)
    signal photoFullScreenRequested(string source, string caption)

    title: className + " " + (currentPage + 1) + "/" + pageCount + ": " + fieldTitleAt(currentPage)
           + " (" + (classFieldsModel ? classFieldsModel.getTypeName(currentType) : "") + ")"
    posButtonLabel: qsTr("Okay")
    negButtonLabel: qsTr("Cancel")
    highlightButton: cButtonYes
    dismissOutside: false
    dialogWidth: parentWidth * 0.6
    onPosButtonPressed: writeAnnotation()
    onNegButtonPressed: leavePage()

    function fieldTypeAt(i) {
        if (i < 0 || i >= fieldCount)
            return AnnotationFieldType.None;
        return isAdding ? classFieldsModel.get(i).type : annotationModel.get(selectedRow, i).fieldType;
    }
    function fieldTitleAt(i) {
        if (i < 0 || i >= fieldCount)
            return "";
        return isAdding ? classFieldsModel.get(i).name : annotationModel.get(selectedRow, i).fieldTitle;
    }

    function openAddAtPos(globalPos, userPos, quincepos, quinceIdx, classIdx, annotationType, photoPath) {
        isAdding = true;
        globalPosition = globalPos;
        userPosition = userPos;
        quincePos = quincepos;
        quinceIndex = quinceIdx;
        classIndex = classIdx;
        type = annotationType;
        filePath = photoPath === undefined ? "" : photoPath;
        localFields = {};
        var values = fieldValues.slice();
        if (type === AnnotationType.Photo && classFieldsModel.indexPhotoField >= 0) {
            values[classFieldsModel.indexPhotoField] = filePath;
            localFields[classFieldsModel.indexPhotoField] = true;
        }
        fieldValues = values;
        captionText = "";
        openings += 1;
        showPage(0);
        show();
    }
    function openEdit() {
        isAdding = false;
        localFields = {};
        openings += 1;
        showPage(0);
        show();
    }

    // What the 3D view's dialog handler hands over before opening.
    function presetForAdding(classIdx) {
        classFieldsModel.selectedClassIndex = classIdx;
        var values = [];
        for (var i = 0; i < classFieldsModel.count; ++i)
            values.push(classFieldsModel.get(i).defaultValue);
        fieldValues = values;
        className = annotationModelClassName(classIdx);
    }
    function presetForEditing(row) {
        var annotation = annotationModel.get(row);
        var values = [];
        for (var i = 0; i < annotationModel.getFieldCount(row); ++i)
            values.push(annotationModel.get(row, i).fieldValue);
        fieldValues = values;
        captionText = annotation.caption;
        userPosition = annotation.userPosition3D !== undefined ? annotation.userPosition3D : annotation.globalPosition3D;
        globalPosition = annotation.globalPosition3D;
        type = annotation.type;
        areaInMMSquared = annotation.typeDependentData1;
        radiusInMM = annotation.typeDependentData2;
        lengthInMM = annotation.typeDependentData3;
        initialShowDetailsState = annotation.showDetails === true;
        className = annotation.className !== undefined ? annotation.className : "";
    }
    function annotationModelClassName(classIdx) {
        var list = mainData ? mainData.annotationClassListModel : null;
        return list ? list.get(classIdx).name : "";
    }

    function showPage(page) {
        currentPage = Math.max(0, Math.min(page, pageCount - 1));
        pageLoader.sourceComponent = null;
        pageLoader.sourceComponent = pageComponentFor(currentType, currentPage);
    }
    function nextPage() { if (currentPage + 1 < pageCount) showPage(currentPage + 1); }
    function previousPage() { if (currentPage > 0) showPage(currentPage - 1); }

    function pageComponentFor(fieldType, page) {
        if (page === 0)
            return captionPage;
        switch (fieldType) {
        case AnnotationFieldType.Url: return webLinkPage;
        case AnnotationFieldType.Number: return numberPage;
        case AnnotationFieldType.File: return filePage;
        case AnnotationFieldType.Photo: return photoPage;
        case AnnotationFieldType.LatLong: return latLongPage;
        default: return textPage;
        }
    }
    function setValue(index, value) {
        var values = fieldValues.slice();
        values[index] = value;
        fieldValues = values;
    }
    function markLocal(index) {
        var marks = localFields;
        marks[index] = true;
        localFields = marks;
    }

    // The folder of the scan shown, where file dialogs start.
    function scanFolder() {
        return view3d && view3d.hvFile ? view3d.hvFile.replace(/[\/\\][^\/\\]*$/, "") : "";
    }
    function modeAllowsWriting() {
        if (!view3d)
            return false;
        return view3d.interactionMode === InteractionModes.annotate || view3d.interactionMode === InteractionModes.gnssMap;
    }

    function writeAnnotation() {
        if (modeAllowsWriting()) {
            var row = isAdding ? addAnnotation() : selectedRow;
            if (row >= 0) {
                writeFields(row);
                var sceneView = view3d.loadedSceneVI;
                if (sceneView)
                    sceneView.makeDirtyUsePrerender();
                annotationWritten(row, isAdding);
            }
        }
        leavePage();
    }
    function addAnnotation() {
        var caption = fieldValues.length > 0 ? fieldValues[0] : "";
        var result = type === AnnotationType.Photo
                     ? annotationModel.addNewPhotoAnnotation(caption, globalPosition, quincePos, quinceIndex, classIndex, filePath)
                     : annotationModel.addNewAnnotation(caption, globalPosition, quincePos, quinceIndex, classIndex, type);
        // A refused annotation takes no values: every other row keeps its own.
        var row = typeof result === "number" ? result : -1;
        if (row < 0) {
            if (type === AnnotationType.Photo)
                annotationRefused(photoProblem());
            return -1;
        }
        annotationModel.setAnnotationCameraPose(row);
        view3d.selectedSceneAnnotationIndex = row;
        return row;
    }
    // Photo and file fields are written only with a file chosen here: the
    // stored ones are already the annotation's.
    function writeFields(row) {
        for (var i = 0; i < fieldValues.length && i < fieldCount; ++i) {
            var t = isAdding ? fieldTypeAt(i) : annotationModel.get(row, i).fieldType;
            if (t === AnnotationFieldType.Photo) {
                if (localFields[i]) {
                    annotationModel.setFieldPhoto(row, i, fieldValues[i]);
                    if (photoProblem() !== "")
                        annotationRefused(photoProblem());
                }
            } else if (t === AnnotationFieldType.File) {
                if (localFields[i])
                    annotationModel.setFieldFile(row, i, fieldValues[i]);
            } else if (t === AnnotationFieldType.LatLong) {
                annotationModel.setFieldValue(row, i, latLongList(fieldValues[i]));
            } else if (t !== AnnotationFieldType.Plane && t !== AnnotationFieldType.Cylinder) {
                annotationModel.setFieldValue(row, i, fieldValues[i]);
            }
        }
    }
    // Why the model took no photo just now; empty when it did.
    function photoProblem() {
        return annotationModel && typeof annotationModel.photoProblem === "function" ? annotationModel.photoProblem() : "";
    }
    // A photo chosen on a page is judged at once, so that the user can choose
    // another before anything is written.
    function choosePhoto(index, path) {
        var problem = annotationModel && typeof annotationModel.photoFileProblem === "function"
                      ? annotationModel.photoFileProblem(path) : "";
        if (problem !== "") {
            annotationRefused(problem);
            return;
        }
        markLocal(index);
        setValue(index, path);
    }
    // A lat/long value is stored as four doubles. A value that went through
    // a QML signal reaches C++ wrapped as a script value, which the model
    // would not read as a list: a fresh list of numbers does.
    function latLongList(value) {
        if (!value || value.length === undefined || value.length < 4)
            return [];
        return [Number(value[0]), Number(value[1]), Number(value[2]), Number(value[3])];
    }
    function leavePage() {
        if (mainData && mainData.safetyDummyButton)
            mainData.safetyDummyButton.forceActiveFocus();
        Qt.inputMethod.hide();
    }
    function deleteAnnotation() {
        if (!view3d || view3d.interactionMode !== InteractionModes.annotate || selectedRow < 0)
            return;
        annotationModel.deleteAnnotation(selectedRow);
        view3d.selectedSceneAnnotationIndex = -1;
        close();
    }

    readonly property string metricText: {
        if (type === AnnotationType.Plane)
            return qsTr("Area: ") + (areaInMMSquared / (unitScale * unitScale)).toFixed(unitDecimals) + unitShortName + "²";
        if (type === AnnotationType.Cylinder)
            return qsTr("Diameter: ") + (2 * radiusInMM / unitScale).toFixed(unitDecimals) + unitShortName + "\n"
                   + qsTr("Length: ") + (lengthInMM / unitScale).toFixed(unitDecimals) + unitShortName;
        return "XYZ (" + unitShortName + "): [ " + [userPosition.x, userPosition.y, userPosition.z].map(function(v) {
            return (v / unitScale).toFixed(unitDecimals); }).join(", ") + " ] ";
    }

    StatePlaneInfo { id: statePlane }

    Loader {
        id: pageLoader
        width: root.customContentWidth
        focus: true
    }
    Row {
        spacing: styles.iconSpacing
        QQC2Button { objectName: "previousPageButton"; text: qsTr("Previous"); enabled: root.currentPage > 0; onClicked: root.previousPage() }
        QQC2Button { objectName: "nextPageButton"; text: qsTr("Next"); enabled: root.currentPage + 1 < root.pageCount; onClicked: root.nextPage() }
        QQC2Button {
            objectName: "deleteAnnotationButton"
            text: qsTr("Delete")
            visible: !root.isAdding && root.currentPage === 0
            onClicked: root.deleteAnnotation()
        }
    }
    StyledText { objectName: "metricText"; text: root.metricText }

    Component {
        id: captionPage
        EditCaptionField {
            currentValue: root.fieldValues[0] !== undefined ? String(root.fieldValues[0]) : ""
            onValueChanged: root.setValue(0, value)
            onNextPage: root.nextPage()
            onReturnPressed: root.clickPosButton()
            onEscapePressed: root.clickNegButton()
        }
    }
    Component {
        id: textPage
        EditTextField {
            currentValue: root.fieldValues[root.currentPage] !== undefined ? String(root.fieldValues[root.currentPage]) : ""
            onValueChanged: root.setValue(root.currentPage, value)
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
        }
    }
    Component {
        id: numberPage
        EditNumberField {
            currentValue: root.fieldValues[root.currentPage] !== undefined ? String(root.fieldValues[root.currentPage]) : ""
            onValueChanged: root.setValue(root.currentPage, value)
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
        }
    }
    Component {
        id: webLinkPage
        EditWebLinkField {
            currentValue: root.fieldValues[root.currentPage] !== undefined ? String(root.fieldValues[root.currentPage]) : ""
            onValueChanged: root.setValue(root.currentPage, value)
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
            onReturnPressed: root.clickPosButton()
        }
    }
    Component {
        id: photoPage
        EditPhotoField {
            objectName: "photoPage"
            currentValue: root.fieldValues[root.currentPage] !== undefined ? String(root.fieldValues[root.currentPage]) : ""
            isLocal: root.isAdding || root.localFields[root.currentPage] === true
            annotationRow: root.isAdding ? -1 : root.selectedRow
            fieldIndex: root.currentPage
            caption: root.fieldValues.length > 0 ? String(root.fieldValues[0]) : ""
            startFolder: root.scanFolder()
            onValueChanged: root.choosePhoto(root.currentPage, value)
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
            onShowFullScreen: root.photoFullScreenRequested(source, caption)
        }
    }
    Component {
        id: filePage
        EditFileField {
            currentValue: root.fieldValues[root.currentPage] !== undefined ? String(root.fieldValues[root.currentPage]) : ""
            isLocal: root.localFields[root.currentPage] === true
            annotationModel: root.annotationModel
            annotationRow: root.isAdding ? -1 : root.selectedRow
            fieldIndex: root.currentPage
            startFolder: root.scanFolder()
            onValueChanged: { root.markLocal(root.currentPage); root.setValue(root.currentPage, value); }
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
        }
    }
    Component {
        id: latLongPage
        EditLatLongField {
            objectName: "latLongPage"
            statePlane: root.statePlane
            Component.onCompleted: load(root.fieldValues[root.currentPage] !== undefined ? root.fieldValues[root.currentPage] : [])
            onValueChanged: root.setValue(root.currentPage, value)
            onNextPage: root.nextPage()
            onPreviousPage: root.previousPage()
        }
    }
}
