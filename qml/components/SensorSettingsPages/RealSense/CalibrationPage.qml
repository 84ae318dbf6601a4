import QtQuick 2.9
import Halvane 1.0
import ".."

// As the PrimeSense page; without a file it names the fallback calibration,
// and clearing the file also resets the fallback choice.
CalibrationFileSection {
    id: root
    readonly property int defCalib: (upd, cc ? cc.defCalibStatus(sensorIndex) : 1)
    emptyText: defCalib === CameraConnections.DEFCALIB_NONE ? " -- no calibration -- " : (cc ? cc.defCalibText(defCalib) : "")
    onCleared: cc.setSensorSettingInt(sensorIndex, cc.defCalibrationSettingKeyConstant(), 0)
}
