import QtQuick 2.9
import Halvane 1.0
import "../../styles"

// The calibration file of a sensor: shown (red while it does not match),
// chosen and cleared. `emptyText` is what shows without a file; `onCleared`
// runs after an empty path was stored.
SensorPageBase {
    id: root
    property string emptyText: " -- not set -- "
    signal cleared()

    readonly property string path: (upd, cc ? cc.calibrationFilePath(sensorIndex) : "")
    readonly property bool problem: (upd, cc ? cc.sensorProblem(sensorIndex) : 0) === CameraConnections.SENSOR_PROBLEM_CALIBRATION

    function store(newPath) {
        cc.setSensorSettingString(sensorIndex, cc.calibFileKeyConstant(), newPath);
        if (newPath === "")
            cleared();
    }

    Column {
        width: parent.width
        spacing: styles.iconSpacing
        StyledText {
            text: qsTr("Calibration File:")
            font.bold: true
            color: root.problem ? "red" : styles.textColorGeneral
        }
        StyledText {
            objectName: "calibrationPathText"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            text: root.path !== "" ? root.path : root.emptyText
            color: root.problem ? "red" : styles.textColorGeneral
        }
        Row {
            spacing: styles.iconSpacing
            StyledButton {
                text: qsTr("Change...")
                onClicked: root.dialog.chooseFile(qsTr("Find Calibration File"), "HV Calibration Files (*.cal *.dc2)",
                                                  root.path, function(chosen) { root.store(chosen); })
            }
            StyledButton {
                objectName: "clearCalibrationButton"
                text: qsTr("Clear")
                onClicked: root.store("")
            }
        }
    }
}
