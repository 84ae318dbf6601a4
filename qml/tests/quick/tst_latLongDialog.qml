import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"

// The latitude/longitude dialog of the coordinate-system editor over a
// stand-in of the editor item and its state-plane object.
TestCase {
    id: testCase
    name: "LatLongDialog"
    when: windowShown
    width: 1000
    height: 800
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }
    property var mainData: null

    QtObject {
        id: statePlane
        property bool succeeds: true
        property int errorCode: 3
        property real convertedX: 1000
        property real convertedY: 2000
        property var calls: []
        function convertToStatePlaneCoord(latitude, longitude, nad83) {
            calls.push([latitude, longitude, nad83]);
            errorCode = succeeds ? 3 : 2;
            return succeeds;
        }
    }
    QtObject {
        id: editor
        property var statePlane: statePlane
        property real userCoordLatitude: 0
        property real userCoordLongitude: 0
        property real userCoordHeight: 0
        property int userCoordEPSG: -1
        property bool isUserCoordLatLong: false
        property bool isPickingLatLong: false
        property var offsets: []
        function applyOffsetConstraintToExistingOrigin(offset) { offsets.push([offset.x, offset.y, offset.z]); }
    }

    Component {
        id: dialogComponent
        HVLatLongEditDialog { anchors.fill: parent; editorItem: editor; unitScale: 1000; unitLongName: "Meters" }
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name);
        return null;
    }

    function init() {
        statePlane.succeeds = true;
        statePlane.calls = [];
        editor.offsets = [];
        editor.isUserCoordLatLong = true;
        editor.isPickingLatLong = true;
    }

    function fill(dialog, latitude, south, longitude, west, height) {
        findByName(dialog.popup, "latitudeField").text = latitude;
        findByName(dialog.popup, "southBox").checked = south;
        findByName(dialog.popup, "longitudeField").text = longitude;
        findByName(dialog.popup, "westBox").checked = west;
        findByName(dialog.popup, "heightField").text = height;
    }

    function test_hemisphereBoxesSignPositiveValuesOnly_data() {
        return [
            { tag: "45 South", latitude: "45", south: true, expected: -45 },
            { tag: "-45 South", latitude: "-45", south: true, expected: -45 },
            { tag: "-45 North", latitude: "-45", south: false, expected: -45 },
            { tag: "45 North", latitude: "45", south: false, expected: 45 },
        ];
    }
    function test_hemisphereBoxesSignPositiveValuesOnly(data) {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.openNew();
        fill(dialog, data.latitude, data.south, "155.5", true, "12");
        dialog.clickPosButton();
        compare(statePlane.calls.length, 1);
        compare(statePlane.calls[0][0], data.expected);
        compare(statePlane.calls[0][1], -155.5);
        compare(editor.userCoordLatitude, data.expected);
        compare(editor.offsets, [[1000, 2000, 12000]]);
        verify(editor.isUserCoordLatLong);
    }

    function test_failedConversionKeepsAnEditedAnchoringOnly_data() {
        return [ { tag: "new", edit: false, anchored: false }, { tag: "edit", edit: true, anchored: true } ];
    }
    function test_failedConversionKeepsAnEditedAnchoringOnly(data) {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        statePlane.succeeds = false;
        if (data.edit)
            dialog.openEdit(48.85, 2.35, 35000, 4326);
        else
            dialog.openNew();
        fill(dialog, "48.85", false, "2.35", false, "35");
        dialog.clickPosButton();
        compare(editor.isUserCoordLatLong, data.anchored);
        compare(editor.offsets.length, 0);
        var error = findByName(dialog.popup, "latLongErrorDialog");
        compare(error.title, "Error");
        tryVerify(function() { return error.popup.visible; });
        compare(error.contentText, "Failed to find a proper EPSG code from specified lat/long.");
    }

    function test_editPresetsReadNad83ForNoCodeAndShowAForeignCode() {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.openEdit(-19.5, -155.5, 1000, -1);
        compare(findByName(dialog.popup, "referenceBox").currentText, "NAD83");
        verify(findByName(dialog.popup, "southBox").checked);
        compare(findByName(dialog.popup, "latitudeLiveText").text, "Latitude: 19.5 S");
        dialog.clickPosButton();
        compare(statePlane.calls[0], [-19.5, -155.5, true]);

        dialog.openEdit(19.5, -155.5, 1000, 32604);
        verify(!findByName(dialog.popup, "referenceBox").visible);
        compare(findByName(dialog.popup, "epsgText").text, "EPSG: 32604");
        dialog.clickPosButton();
        compare(statePlane.calls[1][2], false);
        compare(editor.userCoordEPSG, 32604);
    }

    function test_cancelClearsOnlyANewAnchoring() {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.openEdit(19.5, -155.5, 1000, 4269);
        dialog.clickNegButton();
        verify(editor.isUserCoordLatLong);
        dialog.openNew();
        dialog.clickNegButton();
        verify(!editor.isUserCoordLatLong);
        verify(!editor.isPickingLatLong);
    }
}
