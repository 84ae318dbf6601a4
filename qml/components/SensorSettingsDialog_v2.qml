import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import Halvane 1.0
import "../styles"

// Every connected sensor and camera: the primary 3D sensor and the camera for
// high-resolution photographs are chosen here, and each sensor's own settings
// edited on its family's page. Everything is read and written through the
// sensor connection model.
Item {
    id: root
    objectName: "sensorSettingsDialog"

    readonly property var camConnections: mainData.camConnections
    readonly property bool haveModel: camConnections !== null && camConnections !== undefined
    // Bound values re-evaluate when the model's update counter moves.
    readonly property int upd: haveModel ? camConnections.upd : 0
    property int currentIndex: 0
    readonly property int primaryIndex: haveModel ? (upd, camConnections.primary3DSensorIndexFromSetting) : -1
    readonly property int highResIndex: haveModel ? (upd, camConnections.camIndexForHighResPicturesFromSetting) : -1
    readonly property bool busy: haveModel && camConnections.isBusy
    readonly property int numSensors: haveModel ? (upd, camConnections.numConnectedSensors) : 0
    readonly property int currentUid: haveModel ? (upd, camConnections.sensorUID(currentIndex)) : -2
    readonly property string pageSource: pageForUid(currentUid)
    readonly property string logoSource: logoForUid(currentUid)
    readonly property color primaryColor: "#3333AA"
    readonly property real contentMargin: styles.iconSpacing
    readonly property alias dialog: dialog

    visible: false
    anchors.fill: parent

    function pageForUid(uid) {
        if (uid >= 0 && uid <= 2)
            return "SensorSettingsPages/PrimeSense.qml";
        if ((uid >= 15 && uid <= 24) || uid === 30 || (uid >= 70 && uid <= 72))
            return "SensorSettingsPages/RealSense.qml";
        if (uid >= 500 && uid <= 503)
            return "SensorSettingsPages/RealSenseD435i_IMU.qml";
        if (uid === 1000 || uid === 1001)
            return "SensorSettingsPages/TabletCamera.qml";
        if ((uid >= 3 && uid <= 14) || (uid >= 50 && uid <= 52) || uid === -1 || uid === -2)
            return "SensorSettingsPages/NotImplemented.qml";
        return "";
    }

    function logoForUid(uid) {
        if (uid >= 0 && uid <= 2)
            return "qrc:/images/third_party_logos/Primesense_wide.jpg";
        if (uid === 3 || (uid >= 15 && uid <= 22) || uid === 24 || uid === 30 || uid === 500)
            return "qrc:/images/third_party_logos/Realsense_wide.png";
        if (uid >= 70 && uid <= 72)
            return "qrc:/images/third_party_logos/Structure_wide.png";
        return "";
    }

    // The folder part of a path, or the data folder without one.
    function startFolderFor(path) {
        if (path !== "" && path.lastIndexOf("/") > 0)
            return path.substring(0, path.lastIndexOf("/"));
        return typeof fileList !== "undefined" ? fileList.getDataDir() : "";
    }

    function chooseFile(title, filter, startPath, callback) {
        mainData.showFileDialogFull(title, true, false, false, false, startFolderFor(startPath), [filter], 0, "",
                                    function(path) {
                                        if (path !== undefined && path !== null && path !== "")
                                            callback(String(path));
                                    });
    }

    function show() {
        visible = true;
        dialog.show();
        if (typeof ga !== "undefined")
            ga.screen("Settings_SensorSettings");
    }

    function close() {
        dialog.close();
        visible = false;
    }

    Component.onCompleted: {
        if (!haveModel)
            return;
        var cam = camConnections.camIndexForHighResPicturesFromSetting;
        var primary = camConnections.primary3DSensorIndexFromSetting;
        tlog.log1("onCompleted 1: " + cam + " " + primary);
        if (cam < 0 && cam !== -3)
            camConnections.pickAndSetPreferredCamForHighResPictures();
        if (primary < 0 && primary !== -3)
            camConnections.pickAndSetPreferredPrimary3DSensor();
        tlog.log1("onCompleted 2: " + camConnections.camIndexForHighResPicturesFromSetting + " "
                  + camConnections.primary3DSensorIndexFromSetting);
    }

    Connections {
        target: root.haveModel ? root.camConnections : null
        function onConnectionStatusChanged() {
            if (root.currentIndex >= root.camConnections.numConnectedSensors)
                root.currentIndex = Math.max(0, root.camConnections.numConnectedSensors - 1);
        }
    }

    WindowlessDialog {
        id: dialog
        objectName: "sensorSettingsInnerDialog"
        title: qsTr("Sensor Settings")
        posButtonLabel: qsTr("Close")
        onClosed: root.visible = false

        Item {
            width: root.width * 0.7
            height: root.height * 0.7
            implicitWidth: width
            implicitHeight: height

            // --- left column: the sensors and the list actions
            Column {
                id: leftColumn
                width: parent.width * 0.33
                height: parent.height
                spacing: root.contentMargin / 2

                ListView {
                    id: sensorList
                    objectName: "sensorList"
                    width: parent.width
                    height: parent.height - actions.height - parent.spacing
                    clip: true
                    model: root.numSensors
                    delegate: SensorButton {
                        width: sensorList.width
                        textPrimary: (root.upd, root.camConnections.sensorName(index))
                        textSub: (root.upd, root.camConnections.sensorSerial(index))
                        is3dSensor: (root.upd, root.camConnections.canSensorBePrimary(index))
                        isSelectedAsHiResCamera: index === root.highResIndex
                                                 && globalSettings.useTabletCamAsPhotoSourceIfPossible
                        haveProblem: (root.upd, root.camConnections.sensorProblem(index)) !== CameraConnections.SENSOR_PROBLEM_NONE
                        checked: index === root.currentIndex
                        backgroundColorUnchecked: index === root.primaryIndex ? root.primaryColor : "transparent"
                        onClicked: root.currentIndex = index
                    }
                }

                Column {
                    id: actions
                    width: parent.width
                    spacing: root.contentMargin / 2
                    StyledButton {
                        objectName: "pickPrimaryButton"
                        width: parent.width
                        text: qsTr("Pick Device as Primary")
                        active: !root.busy && (root.upd, root.camConnections.canSensorBePrimary(root.currentIndex))
                        onClicked: {
                            tlog.log1("Picking Sensor " + root.currentIndex + " as primary");
                            root.camConnections.setPrimary3DSensor(root.currentIndex);
                        }
                    }
                    StyledButton {
                        objectName: "rescanButton"
                        width: parent.width
                        visible: Qt.platform.os !== "android"
                        text: qsTr("Re-scan Ports")
                        active: !root.busy
                        onClicked: {
                            mainData.rescanUSBRequested = true;
                            root.camConnections.clear();
                        }
                    }
                    StyledButton {
                        objectName: "scanCalibFolderButton"
                        width: parent.width
                        text: qsTr("Scan Calib. Folder")
                        active: !root.busy
                        onClicked: {
                            var n = root.camConnections.tryPickImportedCalibFileForAllMismatchSensors();
                            importResult.contentText = "\n" + qsTr("Updated sensors: ") + n;
                            importResult.show();
                        }
                    }
                    StyledButton {
                        objectName: "importLegacyButton"
                        width: parent.width
                        visible: root.camConnections.haveLegacySettings && root.numSensors > 0
                        text: qsTr("Import old settings")
                        active: !root.busy
                        onClicked: root.camConnections.importLegacySettings()
                    }
                }
            }

            // --- right-hand area: the current sensor
            Item {
                id: rightArea
                anchors.left: leftColumn.right
                anchors.leftMargin: root.contentMargin
                anchors.right: parent.right
                height: parent.height

                QQC.BusyIndicator {
                    anchors.centerIn: parent
                    running: root.busy
                    visible: root.busy
                }
                StyledText {
                    objectName: "noSensorsText"
                    anchors.centerIn: parent
                    visible: !root.busy && root.numSensors === 0
                    text: qsTr("No sensors connected.")
                }

                Column {
                    anchors.fill: parent
                    visible: !root.busy && root.numSensors > 0
                    spacing: root.contentMargin / 2

                    Rectangle {
                        width: parent.width
                        height: header.implicitHeight + root.contentMargin
                        color: root.currentIndex === root.primaryIndex ? root.primaryColor : "transparent"
                        StyledText {
                            id: header
                            objectName: "sensorHeader"
                            anchors.verticalCenter: parent.verticalCenter
                            x: root.contentMargin / 2
                            text: (root.upd, root.camConnections.sensorNameAndUSBTypeDesc(root.currentIndex)).toUpperCase()
                            color: styles.accentColor
                        }
                    }

                    Item {
                        width: parent.width
                        height: parent.height - y - footer.height
                        Loader {
                            id: pageLoader
                            objectName: "sensorPageLoader"
                            anchors.fill: parent
                            anchors.leftMargin: item && item.hasLeftMargin ? root.contentMargin : 0
                            asynchronous: true
                            source: root.pageSource
                            onLoaded: {
                                item.dialog = root;
                                item.sensorIndex = Qt.binding(function() { return root.currentIndex; });
                            }
                        }
                        QQC.BusyIndicator {
                            anchors.centerIn: parent
                            running: pageLoader.status === Loader.Loading
                            visible: running
                        }
                    }

                    Item {
                        id: footer
                        width: parent.width
                        height: styles.normalButtonHeight * 1.5
                        Row {
                            objectName: "highResFooter"
                            spacing: root.contentMargin / 2
                            anchors.verticalCenter: parent.verticalCenter
                            visible: (root.upd, root.camConnections.canSensorTakeHighResPics(root.currentIndex))
                                     && !(root.upd, root.camConnections.canSensorBePrimary(root.currentIndex))
                                     && globalSettings.useTabletCamAsPhotoSourceIfPossible
                            Image {
                                source: "qrc:/images/camera_hr_inv.png"
                                height: styles.normalButtonHeight
                                width: height
                                fillMode: Image.PreserveAspectFit
                            }
                            StyledCheckBox {
                                id: highResBox
                                checked: root.currentIndex === root.highResIndex
                                text: checked ? qsTr("Using sensor for high-res photos")
                                              : qsTr("Tap to use sensor for high-res photos")
                                onClicked: {
                                    root.camConnections.setCamForHighResPictures(root.currentIndex, true);
                                    checked = Qt.binding(function() { return root.currentIndex === root.highResIndex; });
                                }
                            }
                        }
                        Image {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: parent.height
                            fillMode: Image.PreserveAspectFit
                            source: root.logoSource
                            visible: source != "" && status === Image.Ready
                        }
                    }
                }
            }
        }
    }

    WindowlessDialog {
        id: importResult
        objectName: "importResultDialog"
        title: qsTr("Import Result")
        posButtonLabel: qsTr("Okay")
    }
}
