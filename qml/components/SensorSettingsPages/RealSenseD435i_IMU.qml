import QtQuick 2.9
import "../../styles"

SensorPageBase {
    StyledText {
        objectName: "noSettingsText"
        width: parent.width
        wrapMode: Text.WordWrap
        text: qsTr("No settings are available for this sensor.")
    }
}
