import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"

// The annotation editor over the real class models and a stand-in of the
// annotation model that records what reaches it, and with which type.
TestCase {
    id: testCase
    name: "AnnotationEditor"
    when: windowShown
    width: 1400
    height: 1000
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }

    AnnotationClassListModel { id: classList }
    AnnotationClassFieldsModel { id: fieldEditor; annotationClassListModel: classList }
    property var mainData: QtObject {
        property var annotationClassListModel: classList
        property var annotationClassFieldsModel: fieldEditor
        property real selectedUnitScale: 1000
        property int selectedUnitNumberOfDecimals: 3
        property string selectedUnitShortName: "m"
        property string selectedUnitLongName: "Meters"
        property var safetyDummyButton: null
    }
    property string pristineClasses: ""

    QtObject {
        id: annotations
        property int numberOfAnnotations: 0
        property var calls: []
        function record(call) { var list = calls.slice(); list.push(call); calls = list; }
        function addNewAnnotation(caption, position, quincePos, quinceIndex, classIndex, type) {
            record(["add", caption, classIndex, type]);
            return numberOfAnnotations++;
        }
        // A photo the model refuses: -1 and its reason, as for a photo too large to keep.
        property string refusedPhoto: ""
        property string problem: ""
        function addNewPhotoAnnotation(caption, position, quincePos, quinceIndex, classIndex, path) {
            record(["addPhoto", caption, classIndex, path]);
            problem = path === refusedPhoto ? "The photo is 9000 × 6000 pixels, too large." : "";
            return problem !== "" ? -1 : numberOfAnnotations++;
        }
        function photoProblem() { return problem; }
        function photoFileProblem(path) { return path === refusedPhoto ? "The photo is 9000 × 6000 pixels, too large." : ""; }
        function setAnnotationCameraPose(row) { record(["pose", row]); }
        function setFieldValue(row, field, value) { record(["value", field, variantProbe.doubles(value), value]); }
        function setFieldPhoto(row, field, value) { record(["photo", field, value]); }
        function setFieldFile(row, field, value) { record(["file", field, value]); }
    }
    QtObject { id: sceneView; property int redraws: 0; function makeDirtyUsePrerender() { ++redraws; } }
    QtObject {
        id: fakePage
        property int interactionMode: 4
        property int selectedSceneAnnotationIndex: -1
        property var loadedSceneVI: sceneView
        property string hvFile: "/scans/room.hv"
    }

    Component {
        id: editorComponent
        EditAnnotationDialog { view3d: fakePage; annotationModel: annotations }
    }
    QtObject {
        id: recordingStatePlane
        property var calls: []
        property real latitude: 0
        property real longitude: 0
        property real altitudeMm: 0
        property int sourceEpsg: 0
        property string latitudeText: ""
        property string longitudeText: ""
        property real convertedX: 0
        property real convertedY: 0
        property bool containStatePlane: false
        signal statePlaneInfoChanged()
        function convertToStatePlaneCoord(lat, lon, nad83) { calls.push([lat, lon, nad83]); return true; }
    }
    Component { id: latLongComponent; EditLatLongField { statePlane: recordingStatePlane } }
    StatePlaneInfo { id: realStatePlane }
    Component { id: realLatLongComponent; EditLatLongField { statePlane: realStatePlane } }

    function initTestCase() {
        pristineClasses = classList.snapshot();
    }
    function init() {
        verify(classList.restoreSnapshot(pristineClasses));
        annotations.calls = [];
        annotations.numberOfAnnotations = 0;
        annotations.refusedPhoto = "";
        annotations.problem = "";
        fakePage.interactionMode = 4;
        fakePage.selectedSceneAnnotationIndex = -1;
        recordingStatePlane.calls = [];
        sceneView.redraws = 0;
    }

    // A copy of the built-in class `builtInRow` with the given extra field
    // types after its first field; returns the new class's row.
    function makeClass(builtInRow, extraTypes) {
        classList.cloneClass(builtInRow);
        var row = builtInRow + 1;
        fieldEditor.selectedClassIndex = row;
        // Only the caption field stays, unless the class is a primitive's or a photo's.
        if (builtInRow === 0) {
            while (fieldEditor.count > 1)
                fieldEditor.deleteField(fieldEditor.count - 1);
        }
        for (var i = 0; i < extraTypes.length; ++i) {
            fieldEditor.insertField(i);
            fieldEditor.setFieldType(i + 1, extraTypes[i]);
            fieldEditor.setFieldName(i + 1, "Field " + (i + 1));
        }
        verify(fieldEditor.checkValidationOfFields());
        fieldEditor.saveAnnotationClassFields();
        return row;
    }

    function openForAdding(classRow, type, path) {
        var dialog = createTemporaryObject(editorComponent, testCase);
        dialog.presetForAdding(classRow);
        dialog.openAddAtPos(Qt.vector3d(1, 2, 3), Qt.vector3d(1000, 2000, 3000), Qt.point(5, 6), 2, classRow, type, path);
        tryVerify(function() { return dialog.popup.opened; });
        return dialog;
    }

    function test_addingWritesEveryFieldAfterCreatingTheAnnotation() {
        var classRow = makeClass(0, [AnnotationFieldType.Text, AnnotationFieldType.Number]);
        var dialog = openForAdding(classRow, AnnotationType.Point, "");
        compare(dialog.pageCount, 3);
        compare(dialog.metricText, "XYZ (m): [ 1.000, 2.000, 3.000 ] ");
        dialog.pageLoader.item.valueChanged("Valve");
        dialog.nextPage();
        dialog.pageLoader.item.valueChanged("blue");
        dialog.nextPage();
        dialog.pageLoader.item.valueChanged("12.5");
        dialog.clickPosButton();
        compare(annotations.calls.length, 5);
        compare(annotations.calls[0], ["add", "Valve", classRow, AnnotationType.Point]);
        compare(annotations.calls[1], ["pose", 0]);
        compare(annotations.calls.slice(2).map(function(c) { return [c[1], c[3]]; }), [[0, "Valve"], [1, "blue"], [2, "12.5"]]);
        compare(fakePage.selectedSceneAnnotationIndex, 0);
        compare(sceneView.redraws, 1);
    }

    function test_nothingIsWrittenOutsideTheAnnotateMode() {
        var dialog = openForAdding(makeClass(0, []), AnnotationType.Point, "");
        fakePage.interactionMode = 0;
        dialog.clickPosButton();
        compare(annotations.calls, []);
    }

    // The stored form of a lat/long field is a list of four doubles.
    function test_theLatLongPageWritesFourDoubles() {
        var classRow = makeClass(0, [AnnotationFieldType.LatLong]);
        var dialog = openForAdding(classRow, AnnotationType.Point, "");
        dialog.nextPage();
        var page = dialog.pageLoader.item;
        compare(page.objectName, "latLongPage");
        page.load([19.5, -155.5, 1000, 4269]);
        dialog.statePlane.altitudeMm = 2500;
        dialog.clickPosButton();
        var written = annotations.calls.filter(function(c) { return c[0] === "value" && c[1] === 1; });
        compare(written.length, 1);
        compare(written[0][2], [19.5, -155.5, 2500, 4269]);
    }

    function test_storedEpsgCodesChooseTheDatum_data() {
        return [ { tag: "none stored", epsg: -1, nad83: true }, { tag: "NAD83", epsg: 4269.004, nad83: true },
                 { tag: "WGS84", epsg: 4326, nad83: false } ];
    }
    function test_storedEpsgCodesChooseTheDatum(data) {
        var page = createTemporaryObject(latLongComponent, testCase);
        page.load([21.3, -157.8, 0, data.epsg]);
        compare(recordingStatePlane.calls, [[21.3, -157.8, data.nad83]]);
    }

    // The real conversion: a place in a zone shows its state-plane line.
    function test_theStatePlaneLineShowsInsideAZoneOnly_data() {
        return [ { tag: "Hawaii", latitude: 21.3, longitude: -157.8, shown: true },
                 { tag: "Paris", latitude: 48.85, longitude: 2.35, shown: false } ];
    }
    function test_theStatePlaneLineShowsInsideAZoneOnly(data) {
        var page = createTemporaryObject(realLatLongComponent, testCase);
        page.load([data.latitude, data.longitude, 12000, -1]);
        compare(page.statePlaneText.visible, data.shown);
        verify(page.latLongText.text.indexOf("Lat/Long/Height:") === 0);
        verify(page.latLongText.text.indexOf("12.000 m") > 0);
        if (data.shown)
            verify(/^State Plane Coords: \[-?[0-9]+\.[0-9]{3}, -?[0-9]+\.[0-9]{3}, 12\.000\] m$/.test(page.statePlaneText.text), page.statePlaneText.text);
    }

    // A photo chosen from the disk is shown from its own path.
    function test_aLocalPhotoIsShownThroughAFileAddress() {
        var classRow = makeClass(3, []);
        var dialog = openForAdding(classRow, AnnotationType.Photo, "/scans/photos/valve.png");
        var photoIndex = fieldEditor.indexPhotoField;
        verify(photoIndex > 0);
        dialog.showPage(photoIndex);
        var page = dialog.pageLoader.item;
        compare(page.objectName, "photoPage");
        compare(page.photoSource, Qt.platform.os === "windows" ? "file:////scans/photos/valve.png" : "file:///scans/photos/valve.png");
        dialog.showPage(0);
        dialog.pageLoader.item.valueChanged("Valve photo");
        dialog.clickPosButton();
        compare(annotations.calls[0], ["addPhoto", "Valve photo", classRow, "/scans/photos/valve.png"]);
        verify(annotations.calls.some(function(c) { return c[0] === "photo" && c[1] === photoIndex && c[2] === "/scans/photos/valve.png"; }));
    }

    // A photo annotation the model refuses writes nothing, into no other
    // annotation either, and the user is told why; so is a photo chosen
    // for a photo field that could not be kept.
    function test_aRefusedPhotoWritesNothingAndTellsWhy() {
        var classRow = makeClass(3, []);
        annotations.numberOfAnnotations = 1;  // a point added before
        annotations.refusedPhoto = "/scans/photos/phone.jpg";
        var dialog = openForAdding(classRow, AnnotationType.Photo, "/scans/photos/phone.jpg");
        var reasons = [];
        dialog.annotationRefused.connect(function(reason) { reasons.push(reason); });
        var written = [];
        dialog.annotationWritten.connect(function(row) { written.push(row); });
        dialog.pageLoader.item.valueChanged("Valve photo");
        dialog.clickPosButton();
        compare(annotations.calls, [["addPhoto", "Valve photo", classRow, "/scans/photos/phone.jpg"]]);
        compare(reasons, ["The photo is 9000 × 6000 pixels, too large."]);
        compare(written, []);
        compare(fakePage.selectedSceneAnnotationIndex, -1);

        var again = openForAdding(classRow, AnnotationType.Photo, "/scans/photos/valve.png");
        again.annotationRefused.connect(function(reason) { reasons.push(reason); });
        again.showPage(fieldEditor.indexPhotoField);
        again.pageLoader.item.valueChanged("/scans/photos/phone.jpg");
        compare(reasons.length, 2, "the photo page refuses the photo at once");
        compare(again.fieldValues[fieldEditor.indexPhotoField], "/scans/photos/valve.png");
    }

    function test_aPlaneFieldEndsThePaging() {
        var classRow = makeClass(1, []);
        var dialog = openForAdding(classRow, AnnotationType.Plane, "");
        verify(fieldEditor.count > 1);
        compare(dialog.pageCount, 1);
        dialog.nextPage();
        compare(dialog.currentPage, 0);
    }
}
