import QtQuick 2.9
import "../../../styles"
import ".."

// The resolutions a stream of the sensor offers: the stored one selected
// (white), the model's preset in the accent colour; a click on another row
// stores it as "width , height" (the first "x" turned into ",").
SensorPageBase {
    id: root
    property bool isDepth: false
    property string label: ""
    property string logName: ""
    readonly property string key: cc ? (isDepth ? cc.depthResolutionStringKeyConstant()
                                                : cc.colorResolutionStringKeyConstant()) : ""
    readonly property var resolutions: (upd, cc ? cc.supportedResolutions(sensorIndex, isDepth) : [])
    readonly property int preset: (upd, cc ? cc.preferredResolution(sensorIndex, isDepth, true) : -1)
    readonly property string presetText: preset >= 0 && preset < resolutions.length ? resolutions[preset] : "0 x 0"
    readonly property string stored: (upd, cc ? cc.getSensorSettingString(sensorIndex, key, presetText.replace("x", ",")) : "")
    readonly property int selected: {
        var wanted = stored.trim().replace("x", ",");
        var found = resolutions.length - 1;
        for (var i = 0; i < resolutions.length; ++i)
            if (resolutions[i].trim().replace("x", ",") === wanted)
                found = i;
        return found;
    }
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: styles.iconSpacing / 2
        StyledText {
            objectName: "storedResolutionText"
            text: root.label + root.stored.replace(",", "x")
        }
        Repeater {
            model: root.resolutions
            Rectangle {
                objectName: "resolutionRow" + index
                width: column.width
                height: rowText.implicitHeight + styles.iconSpacing / 2
                color: index === root.selected ? "white" : "transparent"
                StyledText {
                    id: rowText
                    anchors.verticalCenter: parent.verticalCenter
                    x: styles.iconSpacing / 2
                    text: modelData
                    color: index === root.selected ? "black" : index === root.preset ? styles.accentColor
                                                                                       : styles.textColorGeneral
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.choose(index)
                }
            }
        }
    }

    function choose(row) {
        var text = resolutions[row];
        tlog.log1("> " + logName + " Resolution " + text + " selected.");
        if (row === selected)
            return;
        tlog.log1("Set resolution string " + text);
        cc.setSensorSettingString(sensorIndex, key, text.trim().replace("x", ","));
    }
}
