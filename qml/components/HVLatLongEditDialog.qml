import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import Qt.labs.settings 1.0
import "../styles"

// Ties the user coordinate system's origin to a latitude, longitude and
// height: the position is converted to US State Plane coordinates by the
// editor item's state-plane object, and the result becomes the origin's
// user coordinates. In edit mode it changes an existing anchoring, which a
// failed conversion or a cancel leaves in place.
QQC2Dialog {
    id: root

    // The coordinate-system editor item: statePlane, the userCoord* values,
    // isPickingLatLong, isUserCoordLatLong, applyOffsetConstraintToExistingOrigin.
    property var editorItem: null
    property real unitScale: 1.0
    property string unitLongName: "Millimeters"
    property bool editMode: false

    // The state-plane object's error codes (its ErrorCode enumeration).
    readonly property int errorFailedLoadResources: 1
    readonly property int errorFailedFindEpsg: 2

    readonly property var referenceCodes: [4326, 4269]
    // Nothing: the chooser's last choice; otherwise the edited anchoring's code.
    property int presetEpsg: -2
    readonly property bool epsgInList: presetEpsg < -1 || presetEpsg === -1 || referenceCodes.indexOf(presetEpsg) >= 0
    readonly property int chosenEpsg: epsgInList ? referenceCodes[referenceBox.currentIndex] : presetEpsg

    readonly property real latitudeValue: signedValue(latitudeField.text, southBox.checked)
    readonly property real longitudeValue: signedValue(longitudeField.text, westBox.checked)
    readonly property bool valuesComplete: !isNaN(latitudeValue) && !isNaN(longitudeValue)
                                           && !isNaN(parseNumber(heightField.text))

    // The last used reference system stays chosen for the next dialog.
    Settings {
        id: remembered
        category: "latLongDialog"
        property int referenceIndex: 0
    }

    title: qsTr("Lat/Long you wish to assign to the origin.")
    posButtonLabel: qsTr("OK")
    negButtonLabel: qsTr("Cancel")
    posButtonEnabled: valuesComplete

    function parseNumber(text) {
        if (text === "")
            return NaN;
        try {
            return Number.fromLocaleString(Qt.locale(), text);
        } catch (e) {
            return NaN;
        }
    }
    // A positive value with the hemisphere box checked is south or west.
    function signedValue(text, negativeHemisphere) {
        var value = parseNumber(text);
        return negativeHemisphere && value > 0 ? -value : value;
    }
    function isNad83(code) { return code < 0 || code === 4269; }

    // Opens the dialog for a new anchoring, or preset with an existing one
    // (height in millimetres).
    function openNew() {
        editMode = false;
        presetEpsg = -2;
        referenceBox.currentIndex = remembered.referenceIndex;
        latitudeField.text = "";
        longitudeField.text = "";
        heightField.text = "";
        southBox.checked = false;
        westBox.checked = false;
        show();
    }
    function openEdit(latitude, longitude, heightMm, epsg) {
        editMode = true;
        presetEpsg = epsg;
        referenceBox.currentIndex = epsg === 4326 ? 0 : 1;  // no code reads as NAD83
        latitudeField.text = Math.abs(latitude).toLocaleString(Qt.locale(), "f", 8);
        longitudeField.text = Math.abs(longitude).toLocaleString(Qt.locale(), "f", 8);
        heightField.text = (heightMm / unitScale).toLocaleString(Qt.locale(), "f", 8);
        southBox.checked = latitude < 0;
        westBox.checked = longitude < 0;
        show();
    }

    function clearAnchoringUnlessEditing() {
        if (editMode || !editorItem)
            return;
        editorItem.isPickingLatLong = false;
        editorItem.isUserCoordLatLong = false;
    }

    function errorText(code) {
        if (code === errorFailedLoadResources)
            return qsTr("Failed to load state plane resources.");
        if (code === errorFailedFindEpsg)
            return qsTr("Failed to find a proper EPSG code from specified lat/long.");
        return qsTr("Internal error.");
    }

    function apply() {
        if (!valuesComplete || !editorItem)
            return;
        if (epsgInList)
            remembered.referenceIndex = referenceBox.currentIndex;
        var heightMm = parseNumber(heightField.text) * unitScale;
        var statePlane = editorItem.statePlane;
        if (!statePlane.convertToStatePlaneCoord(latitudeValue, longitudeValue, isNad83(chosenEpsg))) {
            clearAnchoringUnlessEditing();
            errorDialog.contentText = errorText(statePlane.errorCode);
            errorDialog.show();
            return;
        }
        editorItem.userCoordLatitude = latitudeValue;
        editorItem.userCoordLongitude = longitudeValue;
        editorItem.userCoordHeight = heightMm;
        editorItem.userCoordEPSG = chosenEpsg;
        editorItem.isUserCoordLatLong = true;
        editorItem.applyOffsetConstraintToExistingOrigin(Qt.vector3d(statePlane.convertedX, statePlane.convertedY,
                                                                     heightMm));
    }

    onPosButtonPressed: apply()
    onNegButtonPressed: clearAnchoringUnlessEditing()

    Column {
        spacing: styles.iconSpacing / 2
        width: root.customContentWidth

        StyledText {
            width: parent.width
            wrapMode: Text.WordWrap
            color: styles.accentColor
            text: qsTr("The coordinate will be converted to US State Plane and assigned to the clicked point.")
        }
        Row {
            spacing: styles.iconSpacing
            StyledTextField {
                id: latitudeField
                objectName: "latitudeField"
                width: 220
                placeholderText: qsTr("Latitude")
                validator: DoubleValidator { decimals: 8; notation: DoubleValidator.StandardNotation; locale: Qt.locale().name }
                onAccepted: root.clickPosButton()
            }
            QQC.CheckBox { id: southBox; objectName: "southBox"; text: qsTr("South") }
        }
        Row {
            spacing: styles.iconSpacing
            StyledTextField {
                id: longitudeField
                objectName: "longitudeField"
                width: 220
                placeholderText: qsTr("Longitude")
                validator: DoubleValidator { decimals: 8; notation: DoubleValidator.StandardNotation; locale: Qt.locale().name }
                onAccepted: root.clickPosButton()
            }
            QQC.CheckBox { id: westBox; objectName: "westBox"; text: qsTr("West ") }
        }
        StyledTextField {
            id: heightField
            objectName: "heightField"
            placeholderText: qsTr("Height (") + root.unitLongName + ")"
            validator: DoubleValidator { decimals: 8; notation: DoubleValidator.StandardNotation; locale: Qt.locale().name }
            onAccepted: root.clickPosButton()
        }
        StyledText {
            objectName: "latitudeLiveText"
            text: qsTr("Latitude: ") + (isNaN(root.latitudeValue) ? "" : Math.abs(root.latitudeValue))
                  + (root.latitudeValue < 0 ? " S" : " N")
        }
        StyledText {
            objectName: "longitudeLiveText"
            text: qsTr("Longitude: ") + (isNaN(root.longitudeValue) ? "" : Math.abs(root.longitudeValue))
                  + (root.longitudeValue < 0 ? " W" : " E")
        }
        Row {
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Reference System:"); anchors.verticalCenter: parent.verticalCenter }
            QQC.ComboBox {
                id: referenceBox
                objectName: "referenceBox"
                visible: root.epsgInList
                model: ["WGS84", "NAD83"]
            }
            StyledText {
                objectName: "epsgText"
                visible: !root.epsgInList
                text: "EPSG: " + root.presetEpsg
            }
        }
    }

    QQC2Dialog {
        id: errorDialog
        objectName: "latLongErrorDialog"
        title: qsTr("Error")
        posButtonLabel: qsTr("OK")
    }
}
