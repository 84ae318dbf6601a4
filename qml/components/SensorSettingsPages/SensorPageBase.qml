import QtQuick 2.9

// What every sensor settings page gets from the dialog: the dialog itself
// (for the model, the file chooser and the update counter) and the sensor.
Item {
    property var dialog: null
    property int sensorIndex: -1
    property bool hasLeftMargin: true
    readonly property var cc: dialog ? dialog.camConnections : null
    readonly property int upd: dialog ? dialog.upd : 0
}
