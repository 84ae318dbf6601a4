import QtQuick 2.9
import "../../styles"

SensorPageBase {
    StyledText {
        objectName: "notImplementedText"
        width: parent.width
        wrapMode: Text.WordWrap
        text: qsTr("This sensor is not supported by %1 yet.").arg(branding.appName())
    }
}
