import QtQuick 2.9
import Halvane 1.0

// The engine bridge item, with what the interface reads of its state. Kept
// in a document of its own so that the rest of the interface loads whether
// or not this build has the engine bridge.
HvApi {
    id: bridge

    property bool backgroundProgressVisible: false
    property real backgroundProgress: 0.0
    property string backgroundProgressText: ""
    readonly property bool isLongSceneOperation: appState === HvApi.APP_LONG_SCENE_OPERATION
    readonly property bool isInGalleryOrStarting: appState === HvApi.APP_GALLERY || appState === HvApi.APP_STARTING
    readonly property bool isGoingBackToGallery: appState === HvApi.APP_GOING_BACK_TO_GALLERY

    apiServerPort: 5511

    function setAppStateGoingBackToGallery() {
        appState = HvApi.APP_GOING_BACK_TO_GALLERY;
    }

    Connections {
        target: bridge
        function onShowBackgroundProgressVis(message) {
            bridge.backgroundProgressText = message;
            bridge.backgroundProgress = 0.0;
            bridge.backgroundProgressVisible = true;
        }
        function onUpdateBackgroundProgressVis(progress) { bridge.backgroundProgress = progress; }
        function onHideBackgroundProgressVis() { bridge.backgroundProgressVisible = false; }
    }
}
