import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import QtLocation 5.12
import QtPositioning 5.12
import Qt.labs.settings 1.0
import "../../styles"
import "../../components"

// The scan on a street map: the trajectory of the scene's GNSS fixes or the
// annotations that carry a latitude and longitude. The 3D view places its two
// parts, the map (mapArea) and the side bar (sideBar).
//
// Tiles come from the tile server named by the setting "gnssMap/tileHost"
// (its z/x/y.png tiles); the plugin's provider lookup stays off, so no
// outside host is ever asked. Without a tile server no map is made.
Item {
    id: root

    // SceneGnssDataModel of the shown scene; an object property, so it turns
    // null when the model goes before the overlay.
    property QtObject gnssModel: null
    // The 3D view's filtered annotation list: count, get(row) giving
    // { caption, latLong_WGS84 (a vector: latitude, longitude, height, EPSG
    // code) }, mapToSource(row); and the full list that
    // setFirstLatLong and deleteAnnotation act on, by source row.
    property var annotationModel: null
    property var sceneAnnotationModel: null
    property string tileHost: mapSettings.tileHost

    property bool trajectoryMode: true
    readonly property int annotationCount: annotationModel ? annotationModel.count : 0
    property int mappedSelectedSceneAnnotationIndex: annotationCount > 0 ? 0 : -1
    readonly property var selectedAnnotation: mappedSelectedSceneAnnotationIndex >= 0 && annotationModel
                                              ? annotationModel.get(mappedSelectedSceneAnnotationIndex) : null
    property bool moveAnnotationMode: false
    // Set while the slider selects a fix: the centre follows without a probe.
    property bool preventBindingLoop: false

    readonly property alias mapArea: mapArea
    readonly property alias sideBar: sideBar
    readonly property var map: mapLoader.item

    signal editAnnotationRequested(int sourceRow)
    signal selectedSceneAnnotationChanged(int sourceRow)

    onMappedSelectedSceneAnnotationIndexChanged: {
        if (mappedSelectedSceneAnnotationIndex >= 0 && annotationModel)
            selectedSceneAnnotationChanged(annotationModel.mapToSource(mappedSelectedSceneAnnotationIndex));
    }

    Settings {
        id: mapSettings
        category: "gnssMap"
        property string tileHost: ""
    }

    function centreCoordinate() {
        if (trajectoryMode)
            return gnssModel ? QtPositioning.coordinate(gnssModel.selectedLatitude, gnssModel.selectedLongitude)
                             : QtPositioning.coordinate(0, 0);
        if (selectedAnnotation && selectedAnnotation.latLong_WGS84)
            return annotationCoordinate(selectedAnnotation);
        return QtPositioning.coordinate(52.516336, 13.378222);
    }
    function annotationCoordinate(entry) {
        return entry && entry.latLong_WGS84
                ? QtPositioning.coordinate(entry.latLong_WGS84.x, entry.latLong_WGS84.y) : QtPositioning.coordinate();
    }

    function probeNetwork() {
        if (gnssModel)
            gnssModel.checkNetworkAvailability();
    }

    function selectFix(index) {
        if (!gnssModel)
            return;
        preventBindingLoop = true;
        gnssModel.selectGnssData(index);
        preventBindingLoop = false;
    }

    function moveSelectedAnnotationTo(coordinate) {
        if (!moveAnnotationMode || mappedSelectedSceneAnnotationIndex < 0 || !sceneAnnotationModel)
            return;
        sceneAnnotationModel.setFirstLatLong(annotationModel.mapToSource(mappedSelectedSceneAnnotationIndex),
                                             coordinate.latitude, coordinate.longitude, 4326);
        moveAnnotationMode = false;
    }

    Item {
        id: mapArea
        objectName: "gnssMapArea"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: sideBar.left }

        Loader {
            id: mapLoader
            anchors.fill: parent
            active: root.tileHost !== ""
            sourceComponent: mapComponent
        }
        StyledText {
            objectName: "gnssNoTileServerText"
            anchors.centerIn: parent
            visible: !mapLoader.active
            width: parent.width * 0.8
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            // There is no pane for it: the user is told the setting itself.
            text: qsTr("No map tile server is set.") + "\n"
                  + qsTr("Name a server of z/x/y.png map tiles as \"tileHost\" in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.")
        }
        Rectangle {
            objectName: "gnssNetworkBanner"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: bannerText.height * 1.5
            color: "#ccffffff"
            visible: mapLoader.active && root.gnssModel !== null && !root.gnssModel.isNetworkAvailable
            Text {
                id: bannerText
                anchors.centerIn: parent
                text: qsTr("Please check your internet connection.")
                color: "red"
                font.bold: true
            }
        }
    }

    Component {
        id: mapComponent
        Map {
            id: map
            objectName: "gnssMap"
            plugin: Plugin {
                name: "osm"
                PluginParameter { name: "osm.mapping.custom.host"; value: root.tileHost }
                PluginParameter { name: "osm.mapping.providersrepository.disabled"; value: true }
                PluginParameter { name: "osm.useragent"; value: "Orbex" }
            }
            gesture.enabled: true
            gesture.acceptedGestures: MapGestureArea.PanGesture | MapGestureArea.FlickGesture
                                      | MapGestureArea.PinchGesture
            maximumZoomLevel: 36
            // Street level: a whole-world view would hold the centre at the
            // equator, since the map never shows beyond the poles.
            zoomLevel: 16
            center: root.centreCoordinate()
            copyrightsVisible: false

            // The plugin's custom map type is the one that reads the tile host.
            function chooseCustomMapType() {
                for (var i = 0; i < supportedMapTypes.length; ++i) {
                    if (supportedMapTypes[i].style === MapType.CustomMap) {
                        activeMapType = supportedMapTypes[i];
                        return;
                    }
                }
            }
            onSupportedMapTypesChanged: chooseCustomMapType()
            Component.onCompleted: chooseCustomMapType()

            onZoomLevelChanged: {
                tlog.log1("Zoom Level: " + zoomLevel);
                root.probeNetwork();
            }
            onCenterChanged: {
                if (root.preventBindingLoop)
                    return;
                tlog.log1("Zoom Level: " + zoomLevel);
                root.probeNetwork();
            }

            MapItemView {
                model: root.trajectoryMode ? root.gnssModel : null
                delegate: MapQuickItem {
                    coordinate: QtPositioning.coordinate(model.latitude, model.longitude)
                    anchorPoint.x: 2
                    anchorPoint.y: 2
                    z: model.qualityZOrder
                    sourceItem: Rectangle { width: 4; height: 4; radius: 2; color: model.qualityColor }
                }
            }
            MapQuickItem {
                objectName: "gnssSelectedFixMarker"
                visible: root.trajectoryMode && root.gnssModel !== null && root.gnssModel.numberOfGnssData > 0
                coordinate: root.gnssModel ? QtPositioning.coordinate(root.gnssModel.selectedLatitude,
                                                                      root.gnssModel.selectedLongitude)
                                           : QtPositioning.coordinate(0, 0)
                anchorPoint.x: markerImage.width / 2
                anchorPoint.y: markerImage.height
                z: 10
                sourceItem: Image { id: markerImage; source: "qrc:/images/marker.png" }
            }
            MapItemView {
                model: root.trajectoryMode ? null : root.annotationCount
                delegate: MapQuickItem {
                    readonly property var entry: root.annotationModel.get(index)
                    coordinate: root.annotationCoordinate(entry)
                    anchorPoint.x: annotationMarker.width / 2
                    anchorPoint.y: annotationMarker.height
                    sourceItem: Row {
                        Image { id: annotationMarker; source: "qrc:/images/marker.png" }
                        Rectangle {
                            width: captionText.width + 8
                            height: captionText.height + 4
                            color: index === root.mappedSelectedSceneAnnotationIndex ? styles.accentColor : "#99FFFFFF"
                            Text { id: captionText; anchors.centerIn: parent; textFormat: Text.PlainText; text: entry ? entry.caption : ""; color: "black" }
                        }
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.moveAnnotationMode
                onClicked: root.moveSelectedAnnotationTo(map.toCoordinate(Qt.point(mouse.x, mouse.y)))
            }
        }
    }

    Rectangle {
        id: sideBar
        objectName: "gnssSideBar"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: Math.min(parent.width / 3, 360)
        color: styles.backgroundColor !== undefined ? styles.backgroundColor : "#333333"

        QQC.TabBar {
            id: tabs
            objectName: "gnssTabBar"
            width: parent.width
            currentIndex: 0
            onCurrentIndexChanged: root.trajectoryMode = currentIndex === 0
            QQC.TabButton { text: qsTr("Trajectory") }
            QQC.TabButton { text: qsTr("Annotations") }
        }

        Item {
            anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom; margins: 8 }

            StyledText {
                objectName: "gnssNoTrajectoryText"
                visible: root.trajectoryMode && (root.gnssModel === null || root.gnssModel.numberOfGnssData === 0)
                text: qsTr("No trajectory is available.")
            }

            Column {
                id: trajectoryColumn
                objectName: "gnssTrajectoryColumn"
                width: parent.width
                spacing: 4
                visible: root.trajectoryMode && root.gnssModel !== null && root.gnssModel.numberOfGnssData > 0
                readonly property var m: root.gnssModel
                Text { text: qsTr("Location"); color: "white"; font.bold: true }
                Text { objectName: "gnssLatitudeText"; color: "#ffffff80"; text: qsTr("Latitude: ") + (trajectoryColumn.m ? trajectoryColumn.m.selectedLatitudeText : "") }
                Text { color: "#ffffff80"; text: qsTr("Longitude: ") + (trajectoryColumn.m ? trajectoryColumn.m.selectedLongitudeText : "") }
                Text { color: "#ffffff80"; text: qsTr("Altitude: ") + (trajectoryColumn.m ? trajectoryColumn.m.selectedAltitudeText : "") }
                Text { text: qsTr("Quality"); color: "white"; font.bold: true }
                Text {
                    objectName: "gnssQualityText"
                    text: trajectoryColumn.m ? trajectoryColumn.m.selectedQualityText : ""
                    color: trajectoryColumn.m ? trajectoryColumn.m.selectedQualityColor : "white"
                }
                Text { text: qsTr("Used satellites"); color: "white"; font.bold: true }
                Text { color: "#ffffff80"; text: trajectoryColumn.m ? trajectoryColumn.m.selectedNoOfSatellites : "" }
                Text { text: qsTr("Date"); color: "white"; font.bold: true }
                Text { color: "#ffffff80"; text: trajectoryColumn.m ? trajectoryColumn.m.selectedDateText : "" }
                Rectangle { width: parent.width; height: 1; color: "#ffffff80" }
                Text { text: qsTr("GNSS data position"); color: "white"; font.bold: true }
                Text {
                    objectName: "gnssPositionCounter"
                    color: "#ffffff80"
                    text: trajectoryColumn.m ? (trajectoryColumn.m.selectedIndex + 1) + " / " + trajectoryColumn.m.numberOfGnssData : ""
                }
                QQC.Slider {
                    objectName: "gnssFixSlider"
                    width: parent.width
                    from: 0
                    to: trajectoryColumn.m ? Math.max(0, trajectoryColumn.m.numberOfGnssData - 1) : 0
                    stepSize: 1
                    snapMode: QQC.Slider.SnapAlways
                    value: 0
                    onValueChanged: root.selectFix(Math.round(value))
                }
            }

            Column {
                objectName: "gnssAnnotationColumn"
                width: parent.width
                spacing: 4
                visible: !root.trajectoryMode
                ListView {
                    id: annotationList
                    objectName: "gnssAnnotationList"
                    width: parent.width
                    height: 200
                    clip: true
                    model: root.annotationCount
                    currentIndex: root.mappedSelectedSceneAnnotationIndex
                    delegate: Text {
                        width: annotationList.width
                        textFormat: Text.PlainText
                        text: root.annotationModel.get(index).caption
                        color: index === root.mappedSelectedSceneAnnotationIndex ? styles.accentColor : "white"
                        MouseArea { anchors.fill: parent; onClicked: root.mappedSelectedSceneAnnotationIndex = index }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 4
                    readonly property real buttonWidth: (width - 2 * spacing) / 3
                    StyledButton {
                        objectName: "gnssMoveButton"
                        width: parent.buttonWidth
                        text: root.moveAnnotationMode ? qsTr("Abort") : qsTr("Move")
                        onClicked: root.moveAnnotationMode = !root.moveAnnotationMode
                    }
                    StyledButton {
                        objectName: "gnssEditButton"
                        width: parent.buttonWidth
                        text: qsTr("Edit")
                        active: root.mappedSelectedSceneAnnotationIndex >= 0
                        onClicked: root.editAnnotationRequested(root.annotationModel.mapToSource(root.mappedSelectedSceneAnnotationIndex))
                    }
                    StyledButton {
                        objectName: "gnssDeleteButton"
                        width: parent.buttonWidth
                        text: qsTr("Delete")
                        active: root.mappedSelectedSceneAnnotationIndex >= 0
                        onClicked: {
                            root.sceneAnnotationModel.deleteAnnotation(root.annotationModel.mapToSource(root.mappedSelectedSceneAnnotationIndex));
                            root.mappedSelectedSceneAnnotationIndex = -1;
                        }
                    }
                }
            }
        }
    }
}
