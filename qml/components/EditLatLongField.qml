import QtQuick 2.9
import "../styles"

// A latitude/longitude field: its value is the list (latitude, longitude,
// height in millimetres, EPSG code of the system it was entered in). The
// state-plane object shows it, and US State Plane coordinates where the
// place lies in a zone; the lat/long dialog edits it on the same object.
Item {
    id: root

    property var currentValue: []
    property var statePlane: null
    // Whether state-plane coordinates are shown for places inside a zone.
    property bool statePlaneConversionEnabled: true
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    property bool converted: false
    // Set while the stored value is handed to the state-plane object, whose
    // announcements then only repeat it.
    property bool loading: false
    readonly property alias latLongText: latLongText
    readonly property alias statePlaneText: statePlaneText
    readonly property alias editDialog: editDialog

    signal valueChanged(var value)
    signal nextPage()
    signal previousPage()

    implicitWidth: 500
    implicitHeight: column.height

    // A code below 0 (none stored) or close to 4269 means NAD83.
    function isNad83(epsg) { return epsg < 0 || Math.abs(epsg - 4269) < 0.01; }
    function lengthText(mm) { return (mm / unitScale).toFixed(unitDecimals); }
    function valueOfStatePlane() {
        return [statePlane.latitude, statePlane.longitude, statePlane.altitudeMm, statePlane.sourceEpsg];
    }

    function load(vector) {
        currentValue = vector;
        if (!statePlane || vector === undefined || vector === null || vector.length < 4)
            return;
        loading = true;
        converted = statePlane.convertToStatePlaneCoord(vector[0], vector[1], isNad83(vector[3]));
        statePlane.altitudeMm = vector[2];
        statePlane.sourceEpsg = Math.round(vector[3]);
        loading = false;
    }

    function openEditor() {
        var v = currentValue && currentValue.length >= 4 ? currentValue : null;
        if (v)
            editDialog.openEdit(v[0], v[1], v[2], Math.round(v[3]));
        else
            editDialog.openNew();
    }

    onVisibleChanged: if (visible) load(currentValue)

    Connections {
        target: root.statePlane
        ignoreUnknownSignals: true
        function onStatePlaneInfoChanged() {
            if (root.loading)
                return;
            root.currentValue = root.valueOfStatePlane();
            root.valueChanged(root.currentValue);
        }
    }

    Column {
        id: column
        width: parent.width - editButton.width - styles.iconSpacing
        spacing: styles.iconSpacing / 2
        StyledText {
            id: latLongText
            objectName: "latLongText"
            width: parent.width
            wrapMode: Text.WordWrap
            text: !root.statePlane || root.currentValue.length < 4 ? qsTr("Not Set")
                  : qsTr("Lat/Long/Height:") + " " + root.statePlane.latitudeText + ", " + root.statePlane.longitudeText + ", "
                    + root.lengthText(root.statePlane.altitudeMm) + " " + root.unitShortName
        }
        StyledText {
            id: statePlaneText
            objectName: "statePlaneText"
            width: parent.width
            visible: root.statePlane !== null && root.statePlaneConversionEnabled && root.converted && root.statePlane.containStatePlane
            text: !root.statePlane ? "" : qsTr("State Plane Coords:") + " [" + root.lengthText(root.statePlane.convertedX) + ", "
                  + root.lengthText(root.statePlane.convertedY) + ", " + root.lengthText(root.statePlane.altitudeMm) + "] " + root.unitShortName
        }
    }
    SmallIconButton {
        id: editButton
        objectName: "latLongEditButton"
        anchors { right: parent.right; verticalCenter: column.verticalCenter }
        iconSource: "qrc:/images/edit.png"
        onClicked: root.openEditor()
    }

    // The lat/long dialog edits a coordinate-system anchor; here the anchor
    // is this field, and the offset it applies carries the height.
    QtObject {
        id: fieldAnchor
        property var statePlane: root.statePlane
        property real userCoordLatitude: 0
        property real userCoordLongitude: 0
        property real userCoordHeight: 0
        property int userCoordEPSG: -1
        property bool isUserCoordLatLong: false
        property bool isPickingLatLong: false
        function applyOffsetConstraintToExistingOrigin(offset) {
            root.statePlane.altitudeMm = userCoordHeight;
            root.statePlane.sourceEpsg = userCoordEPSG;
            root.converted = true;
            root.currentValue = root.valueOfStatePlane();
            root.valueChanged(root.currentValue);
        }
    }
    HVLatLongEditDialog {
        id: editDialog
        editorItem: fieldAnchor
        unitScale: root.unitScale
        unitLongName: mainData ? mainData.selectedUnitLongName : "Millimeters"
    }
    Keys.onTabPressed: nextPage()
    Keys.onBacktabPressed: previousPage()
}
