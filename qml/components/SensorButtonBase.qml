import QtQuick 2.9
import "../styles"

// A row or tab of the sensor settings dialog: a rectangle that logs its
// click and shows its checked colours while pressed or checked.
Rectangle {
    id: root

    property bool active: true
    property real marginLeft: styles.fontSizeButtons / 2
    property real marginRight: styles.fontSizeButtons / 2
    property bool checked: false
    property bool centerText: false
    property bool is3dSensor: false
    property bool isSelectedAsHiResCamera: false
    property string textPrimary: ""
    property color textColorUnchecked: styles.textColorGeneral
    property color textColorChecked: "black"
    property color backgroundColorUnchecked: "transparent"
    property color backgroundColorChecked: "white"

    readonly property bool showChecked: mouseArea.pressed || checked
    readonly property color foregroundColor: showChecked ? textColorChecked : textColorUnchecked

    signal clicked(var mouse)

    color: showChecked ? backgroundColorChecked : backgroundColorUnchecked
    implicitHeight: styles.normalButtonHeight

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: root.active
        onClicked: {
            tlog.log1("> SensorButton \"" + root.textPrimary + "\" clicked.");
            root.clicked(mouse);
        }
    }
}
