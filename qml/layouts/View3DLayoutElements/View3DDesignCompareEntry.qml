import QtQuick 2.9
import Halvane 1.0
import "../../components"
import "modes"

// The 3D page's way into the design comparison: while the page is in that
// mode, it answers the overlay's requests with the design menu (where the
// user starts a comparison) and the design file chooser.
Item {
    id: entry
    objectName: "designCompareEntry"

    // The 3D page.
    property var view3d: null
    // The design-compare overlay while the page shows it, else null.
    readonly property var overlay: {
        if (view3d === null || view3d.interactionMode !== InteractionModes.designCompare)
            return null;
        var shown = view3d.modeOverlay.item;
        return shown !== null && shown.objectName === "designCompareOverlay" ? shown : null;
    }
    readonly property alias menu: designMenu
    readonly property bool offersServiceDesigns: typeof mainData !== "undefined" && mainData !== null
                                                 && mainData.enableAssembleFunctions === true

    // Leaving the mode takes the menu with it.
    onOverlayChanged: if (overlay === null) designMenu.visible = false

    Connections {
        target: entry.overlay
        ignoreUnknownSignals: true
        function onShowDesignCompareMenu() { entry.showMenu(); }
        function onChooseDesignFile() { entry.chooseDesignFile(); }
    }

    function showMenu() {
        designMenu.showAt((width - designMenu.width) / 2, (height - designMenu.height) / 2);
    }

    // A new comparison: a local design file, or one of the design service.
    function start(online) {
        designMenu.visible = false;
        if (overlay !== null)
            overlay.designCompare.startAsync(online);
    }

    function returnToBasicMode() {
        if (view3d !== null && view3d.interactionMode === InteractionModes.designCompare)
            view3d.interactionMode = InteractionModes.basic;
    }

    // The chooser starts in the open scan's folder; a cancelled choice
    // leaves the mode (the workflow keeps its step for the next time).
    function chooseDesignFile() {
        var config = mainData.fileDialogConfig;
        var startFolder = view3d.hvFile !== "" ? fileList.extractFolder(view3d.hvFile) : "";
        mainData.showOpenFileDialog(qsTr("Please select a design file to open"), startFolder,
                                    config.nameFilterListObj.concat(config.nameFilterListAll),
                                    function(success, path) {
                                        if (!success || entry.overlay === null) {
                                            entry.returnToBasicMode();
                                            return;
                                        }
                                        // The dialog service hands over a plain local path.
                                        entry.overlay.designFileChosen(path);
                                    });
    }

    VerticalButtonContextMenu {
        id: designMenu
        objectName: "designCompareMenu"
        title: qsTr("Design comparison")
        buttonList: entry.offersServiceDesigns ? [qsTr("Open local design file"), qsTr("From Assemble")]
                                               : [qsTr("Open local design file")]
        onButtonClicked: entry.start(index === 1)
        // "Close" without a start leaves nothing to compare.
        onClosed: entry.returnToBasicMode()
    }
}
