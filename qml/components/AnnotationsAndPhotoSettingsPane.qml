import QtQuick 2.9
import "../styles"

SettingsSubPane {
    id: pane
    headerText: qsTr("Photos &\nAnnotations")
    headerFontSize: styles.fontSizeLarge
    contentSpacing: 2 * styles.iconSpacing

    StyledText {
        text: qsTr("During Mapping:")
        font.bold: true
        font.pixelSize: styles.fontSizeSmall * 1.1
    }
    PhotoSourceCheckBox {
        objectName: "photoSourceCheckBox"
        textSize: styles.fontSizeSmall
    }
    WhiteLine {}
    StyledText {
        text: qsTr("After Mapping:")
        font.bold: true
        font.pixelSize: styles.fontSizeSmall * 1.1
    }
    SettingCheckBox {
        caption: qsTr("Annotations are always opaque in 3D View")
        textSize: styles.fontSizeSmall
        settingName: "annotationsForceOpaqueness"
    }
    SettingCheckBox {
        caption: qsTr("Show Crosshair at Annotation Point")
        textSize: styles.fontSizeSmall
        settingName: "annotationsShowCrosshair"
    }
    WhiteLine {}
    SettingsButton {
        objectName: "setupAnnotationClassesButton"
        text: qsTr("Setup Annotation Classes")
        iconSource: "qrc:/images/completeList.png"
        iconScale: 0.59
        onClicked: {
            pane.recordClick("Settings", text);
            var dialog = pane.openPane("qrc:/components/SetupAnnotationClassesDialog.qml");
            if (dialog !== null)
                dialog.show();
            else
                tlog.log1("The annotation class dialog could not be loaded.");
        }
    }
}
