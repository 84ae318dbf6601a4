import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../components"

// The frame of the 3D view.
PageFrame {
    id: page
    objectName: "view3dPage"
    // The scan shown.
    property string hvFile: ""
    pageTitle: qsTr("3D View")
    notice: qsTr("The 3D view is not available in this build yet.") + (hvFile !== "" ? "\n" + hvFile : "")

    // Until the scene view joins the program, the page asks for its scene and
    // saves a finished scan automatically.
    Loader {
        id: autoSave
        source: "qrc:/components/native/SceneAutoSave.qml"
        onLoaded: {
            if (page.hvFile !== "")
                item.requestScene(page.hvFile);
        }
    }
    Component.onCompleted: {
        if (mainData !== null && mainData.api)
            mainData.api.appState = HvApi.APP_SHOWING_SCENE;
    }

    icons: [
        StyledIcon {
            objectName: "backToGalleryIcon"
            source: "qrc:/images/back.png"
            text: qsTr("Gallery")
            onClicked: mainApp.mainDisplayPage.displayGallery("")
        },
        StyledIcon {
            objectName: "settingsIcon"
            source: "qrc:/images/settings.png"
            text: qsTr("Settings")
            onClicked: mainData.dialogHandler.showSettings()
        }
    ]

    function handleEscape() {
        mainApp.mainDisplayPage.displayGallery("");
    }
}
