import QtQuick 2.9
import "../styles"

SettingsSubPane {
    id: pane
    headerText: qsTr("Scene Size")

    readonly property bool overrideOn: mainData.globalSettings.userSceneSizeLimit > 0
    // The host's key-frame limit as millions of points of 640 x 480 frames
    // of which 82 % carry depth; 0 while the host has not told its limit.
    property int automaticLimitMillions: 0

    Component.onCompleted: {
        var frames = mainData.systemInfo !== null ? mainData.systemInfo.hostDeviceLimitNumFrames() : 0;
        automaticLimitMillions = frames > 0 ? Math.floor(frames * 640 * 480 * 0.82 / 1000000) : 0;
    }

    StyledText {
        objectName: "sceneSizeText"
        width: parent.width
        wrapMode: Text.WordWrap
        font.pixelSize: styles.fontSizeSmall
        text: qsTr("Scene Size Limit:\n")
              + (pane.overrideOn ? qsTr("Up to %1 m points").arg(mainData.globalSettings.userSceneSizeLimit)
                                 : pane.automaticLimitMillions > 0
                                   ? qsTr("Auto (up to %1 m points)").arg(pane.automaticLimitMillions)
                                   : qsTr("Auto (limit not determined yet)"))
    }
    HVCheckBox {
        objectName: "overrideCheckBox"
        caption: qsTr("Override Scene Size Limit")
        textSize: styles.fontSizeSmall
        checked: pane.overrideOn
        onUserHasToggled: {
            if (isChecked) {
                warning.show();
                mainData.globalSettings.userSceneSizeLimit = spinBox.minimumValue;
            } else {
                mainData.globalSettings.userSceneSizeLimit = -1;
            }
            checked = Qt.binding(function() { return pane.overrideOn; });
        }
    }
    HVSpinBox {
        id: spinBox
        objectName: "sceneSizeSpinBox"
        width: parent.width
        visible: pane.overrideOn
        minimumValue: 20
        maximumValue: 160
        stepSize: 20
        valSuffix: qsTr(" m Points")
        value: Math.max(minimumValue, mainData.globalSettings.userSceneSizeLimit)
        onClickedPlusChangedValue: mainData.globalSettings.userSceneSizeLimit = value
        onClickedMinusChangedValue: mainData.globalSettings.userSceneSizeLimit = value
    }

    WindowlessDialog {
        id: warning
        objectName: "sceneSizeWarning"
        parent: pane
        title: qsTr("Overriding Scene Size Limits")
        posButtonLabel: qsTr("OK, understood")
        contentText: qsTr("The system has automatically determined a safe limit for scene size.\n\nYou may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.\n\nAlso, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.\nThus, closing loops and using AprilTags to assist with loop closure is highly recommended!")
        onShown: pane.recordLog("User_Override_Scene_Size_Limits")
    }
}
