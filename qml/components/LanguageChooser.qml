import QtQuick 2.9
import "../styles"

// The interface language: a change is saved at once and takes effect at the
// next start, so the user is asked to restart.
Column {
    id: root

    readonly property var languageOptions: languageObject.object
    readonly property alias comboBox: comboBox
    signal restartNeeded()

    spacing: styles.iconSpacing / 2

    NativeObject {
        id: languageObject
        typeName: "LanguageOptions"
    }

    StyledText {
        text: qsTr("Language:")
        font.pixelSize: styles.fontSizeTiny
    }
    ComboBoxHV {
        id: comboBox
        objectName: "languageComboBox"
        visible: root.languageOptions !== null
        orientationUp: true
        model: root.languageOptions !== null ? root.languageOptions.getStringList() : []
        controlValue: root.languageOptions !== null ? root.languageOptions.getSavedLanguageIndex() : -1
        onSelected: root.choose(selectedIndex)
    }

    // A selection equal to the saved language (also the one made while the
    // box is set up) changes nothing.
    function choose(index) {
        var options = languageOptions;
        if (options === null || index === options.getSavedLanguageIndex())
            return;
        var code = options.getLanguageCodeName(index);
        options.changeSavedLanguageCode(code);
        if (typeof ga !== "undefined")
            ga.log("Set Language", code);
        restartNeeded();
    }
}
