import QtQuick 2.9
import "../styles"

SettingsSubPane {
    id: pane
    headerText: qsTr("Units / More")
    contentSpacing: 2 * styles.iconSpacing

    StyledText {
        text: qsTr("Unit:")
        font.pixelSize: styles.fontSizeTiny
    }
    ComboBoxHV {
        objectName: "unitComboBox"
        visible: mainData.unitOptions !== null
        model: mainData.unitOptions !== null ? mainData.unitOptions.getStringList() : []
        controlValue: mainData.globalSettings.unitChoiceIndex
        onSelected: {
            if (selectedIndex === mainData.globalSettings.unitChoiceIndex)
                return;
            mainData.globalSettings.unitChoiceIndex = selectedIndex;
            pane.recordLog("Set Units", mainData.unitOptions.getUnitLongName(selectedIndex));
        }
    }
    WhiteLine {}
    SettingCheckBox { objectName: "analyticsCheckBox"; caption: qsTr("Enable App Analytics"); settingName: "enableAnalytics" }
    SettingCheckBox { caption: qsTr("Invert mouse wheel zoom"); settingName: "invertMouseWheelZoom" }
    SettingCheckBox { caption: qsTr("Right mouse panning"); settingName: "rightMousePanning" }
    SettingCheckBox { caption: qsTr("Enable native file dialog"); settingName: "isUsingNativeFileDialog" }
    SettingCheckBox { objectName: "showFpsCheckBox"; caption: qsTr("Show FPS"); settingName: "showFPSDisplay" }
    SettingCheckBox { caption: qsTr("Watermark Screenshots"); settingName: "watermarkScreenshots" }
    SettingCheckBox { caption: qsTr("Screenshots have transparent background"); settingName: "transparentScreenshots" }
    SettingCheckBox { caption: qsTr("Store high-res sensor frames (increases RAM consumption)."); settingName: "enableExportHighResSensorFrames" }
    WhiteLine {}
    // Usable once per opening of the pane.
    StyledButton {
        objectName: "reenableTipsButton"
        width: parent.width
        text: qsTr("Re-enable UI Tips")
        fontPixelSize: styles.fontSizeSmall * 0.9
        onClicked: {
            mainData.infoBoxSettings.restoreSettings();
            mainData.globalSettings.showWinProcessWarning = true;
            active = false;
            pane.recordClick("Re-enable UI Tips", "clicked");
        }
    }
}
