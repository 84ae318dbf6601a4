import QtQuick 2.9
import Halvane 1.0
import "../../styles"
import ".."

// The built-in camera's settings: the capture resolution, chosen while its
// live preview shows. The sensor settings dialog loads it for the sensor it
// shows (currentSensorIndex) and unloads it on closed().
Item {
    id: root
    objectName: "tabletCamSettingsDialog"

    property int currentSensorIndex: -1
    property var camConnections: typeof mainData !== "undefined" && mainData ? mainData.camConnections : null
    readonly property int upd: camConnections ? camConnections.upd : 0

    // The sensor's stored choices, re-read whenever the model changes.
    readonly property string sensorName: (upd, camConnections ? camConnections.sensorName(currentSensorIndex) : "")
    readonly property string resolutionSetting: (upd, camConnections ? camConnections.resolutionString(currentSensorIndex) : "")
    readonly property int whiteBalanceSetting: (upd, camConnections ? camConnections.whiteBalanceIndex(currentSensorIndex) : 0)

    // The camera's sizes as it lists them (width and height each).
    property var resolutionList: []
    readonly property var whiteBalanceList: camera.supportedWhiteBalanceList

    readonly property var resolutionFromSetting: parseResolution(resolutionSetting)
    readonly property int sanitisedResolutionIndex: sanitiseResolutionIndex(resolutionList, resolutionFromSetting)
    readonly property int sanitisedWhiteBalanceIndex: whiteBalanceList.count > 0 && whiteBalanceSetting >= 0
                                                      && whiteBalanceSetting < whiteBalanceList.count ? whiteBalanceSetting : 0
    readonly property string resolutionName: nameOfResolution(resolutionSetting, resolutionList, sanitisedResolutionIndex)
    readonly property string whiteBalanceName: whiteBalanceList.count === 0 ? "N/A"
                                               : whiteBalanceList.get(sanitisedWhiteBalanceIndex).text

    signal closed()

    visible: false
    anchors.fill: parent

    // "width,height" (an x in place of the comma is read too); null when the
    // text holds fewer than two parts or they are not numbers.
    function parseResolution(text) {
        var parts = String(text).trim().replace("x", ",").split(",");
        if (parts.length < 2)
            return null;
        var width = parseInt(parts[0], 10), height = parseInt(parts[1], 10);
        if (isNaN(width) || isNaN(height))
            return null;
        return { "width": width, "height": height };
    }

    function sanitiseResolutionIndex(list, wanted) {
        if (!list || list.length === 0)
            return 0;
        if (wanted === null)
            return list.length - 1;
        for (var i = list.length - 1; i >= 0; --i)
            if (list[i].width === wanted.width && list[i].height === wanted.height)
                return i;
        return list.length - 1;
    }

    function nameOfResolution(setting, list, index) {
        var haveList = list && list.length > 0;
        if (setting === "" && !haveList)
            return qsTr("Not Set");
        if (setting !== "")
            return setting.trim().replace(",", " x ");
        if (index < 0 || index >= list.length)
            return qsTr("Not Set");
        return list[index].width + " x " + list[index].height;
    }

    function show() {
        visible = true;
        dialog.show();
        if (typeof ga !== "undefined")
            ga.screen("Settings_TabletCam");
    }

    function close() {
        dialog.close();
        visible = false;
        closed();
    }

    function setResolution(index) {
        tlog.log1("Set Res " + currentSensorIndex + " " + resolutionGrid.currentIndex + " " + index);
        if (!resolutionList || index < 0 || index >= resolutionList.length) {
            tlog.log1("ERROR: Could not set resolution index " + index + ". Index is out of bounds!");
            return;
        }
        var text = resolutionList[index].width + "," + resolutionList[index].height;
        camConnections.setSensorSettingString(currentSensorIndex, camConnections.colorResolutionStringKeyConstant(), text);
        camera.changeResolution(text);
    }

    function setWhiteBalance(index) {
        tlog.log1("Set WB " + currentSensorIndex + " " + whiteBalanceGrid.currentIndex + " " + index);
        camConnections.setSensorSettingInt(currentSensorIndex, camConnections.whiteBalanceKeyConstant(), index);
        if (index >= 0 && index < whiteBalanceList.count)
            camera.activeWhiteBalanceIndex = whiteBalanceList.get(index).value;
    }

    function copyResolutionList() {
        var copy = [];
        var list = camera.supportedResolutionList;
        for (var i = 0; list && i < list.length; ++i)
            copy.push({ "width": list[i].width, "height": list[i].height });
        resolutionList = copy;
    }

    WindowlessDialog {
        id: dialog
        objectName: "tabletCamSettingsInnerDialog"
        title: qsTr("Camera Settings")
        posButtonLabel: qsTr("Apply")
        dismissOutside: false
        buttonsCloseAutomatically: false
        onPosButtonPressed: {
            root.setResolution(root.sanitisedResolutionIndex);
            root.close();
        }

        Row {
            spacing: styles.iconSpacing * 2

            // --- White balance
            Column {
                spacing: styles.iconSpacing / 2
                StyledText { text: qsTr("White Balance:") }
                StyledText {
                    objectName: "whiteBalanceNotSupportedText"
                    visible: root.whiteBalanceList.count <= 1
                    text: qsTr("Setting not supported.")
                }
                GridView {
                    id: whiteBalanceGrid
                    visible: root.whiteBalanceList.count > 1
                    width: 220
                    height: visible ? cellHeight * Math.min(6, count) : 0
                    cellWidth: 220
                    cellHeight: 2 * styles.fontSizeMedium
                    interactive: false
                    model: root.whiteBalanceList
                    currentIndex: root.sanitisedWhiteBalanceIndex
                    onModelChanged: currentIndex = Qt.binding(function() { return root.sanitisedWhiteBalanceIndex; })
                    delegate: Rectangle {
                        width: 220
                        height: 2 * styles.fontSizeMedium
                        radius: 5
                        color: index === root.sanitisedWhiteBalanceIndex ? styles.accentColor : "transparent"
                        StyledText { anchors.centerIn: parent; font.pixelSize: styles.fontSizeSmall; text: model.text }
                        MouseArea { anchors.fill: parent; onClicked: root.setWhiteBalance(index) }
                    }
                }
                StyledText {
                    visible: root.whiteBalanceList.count > 1
                    font.bold: true
                    text: root.whiteBalanceName
                }
            }

            // --- Capture resolution
            Column {
                spacing: styles.iconSpacing / 2
                StyledText { text: qsTr("Capture Resolution:") }
                GridView {
                    id: resolutionGrid
                    objectName: "resolutionGrid"
                    width: 2 * 220
                    height: cellHeight * Math.ceil(count / 2)
                    cellWidth: 220
                    cellHeight: 2 * styles.fontSizeMedium
                    interactive: false
                    model: root.resolutionList
                    currentIndex: root.sanitisedResolutionIndex
                    onModelChanged: currentIndex = Qt.binding(function() { return root.sanitisedResolutionIndex; })
                    delegate: Rectangle {
                        objectName: "resolutionEntry" + index
                        readonly property bool highlighted: index === root.sanitisedResolutionIndex
                        width: 220
                        height: 2 * styles.fontSizeMedium
                        radius: 5
                        color: highlighted ? styles.accentColor : "transparent"
                        StyledText {
                            anchors.centerIn: parent
                            font.pixelSize: styles.fontSizeSmall
                            text: modelData.width + "x" + modelData.height
                        }
                        MouseArea { anchors.fill: parent; onClicked: root.setResolution(index) }
                    }
                }
                StyledText {
                    objectName: "resolutionNameText"
                    font.bold: true
                    text: root.resolutionName
                }
            }

            // --- Live preview
            Column {
                spacing: styles.iconSpacing / 2
                StyledText { text: qsTr("Camera Preview:") }
                Item {
                    width: styles.cam2DPreviewWidth
                    height: Math.round(0.75 * styles.cam2DPreviewWidth)
                    WinTabletCameraUIElement {
                        id: camera
                        // Keeps its render timer: the preview repaints by itself here.
                        Component.onCompleted: {
                            activeDeviceName = root.sensorName;
                            activeResolutionString = root.resolutionSetting;
                            activeWhiteBalanceIndex = root.sanitisedWhiteBalanceIndex;
                            start();
                        }
                        onLumiqPreviewStarted: root.copyResolutionList()
                        onLumiqResolutionListChanged: root.copyResolutionList()
                    }
                }
                StyledText {
                    visible: camera.activeDeviceName !== ""
                    text: camera.activeDeviceName
                }
            }
        }
    }
}
