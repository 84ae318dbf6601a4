import QtQuick 2.9
import "../../styles"
import "../../components"
import "modes"

// The scan's high-resolution shots: a thumbnail grid in the side bar; a
// click flies the view to a shot, a long press shows it full screen. While
// the overlay is open the view draws the shots' frusta.
Item {
    id: root
    objectName: "hiResOverlay"

    // The 3D page; its loaded scene view flies to the shots.
    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    property var hiResProvider: typeof hiResShotImageProvider !== "undefined" ? hiResShotImageProvider : null
    property var thumbnails: []
    property int shownShot: -1
    readonly property bool showingShot: shownShot >= 0
    readonly property alias grid: grid
    readonly property alias frameView: frameView

    anchors.fill: parent

    function readThumbnails() {
        thumbnails = hiResProvider && hiResProvider.stringListThumbnails ? hiResProvider.stringListThumbnails : [];
    }
    function flyTo(index) {
        if (sceneView)
            sceneView.flyToHiResShot(index);
    }
    function showShot(index) {
        var count = thumbnails.length;
        if (count === 0)
            return;
        shownShot = ((index % count) + count) % count;
    }
    function closeShot() { shownShot = -1; }

    // The shots' frusta are drawn in the view while their list is open, so
    // the user sees where each shot was taken from.
    function showShotFrusta(shown) {
        if (sceneView)
            sceneView.showingHiResShotFrusta = shown;
    }
    onSceneViewChanged: showShotFrusta(true)
    Component.onCompleted: {
        readThumbnails();
        showShotFrusta(true);
    }
    // The loader deletes a closed overlay later: by then the mode may have
    // come back, and its new overlay shows the frusta again.
    Component.onDestruction: {
        if (!view3d || view3d.interactionMode !== InteractionModes.hiResFrames)
            showShotFrusta(false);
    }

    Connections {
        target: root.hiResProvider
        ignoreUnknownSignals: true
        function onStringListChanged() { if (grid.visible) root.readThumbnails(); }
        // The lists change with the shot count, which is what the provider announces.
        function onNumHiResShotsChanged() { if (grid.visible) root.readThumbnails(); }
    }

    HvFrameGridView {
        id: grid
        objectName: "hiResGrid"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: Math.max(parent.width * 0.25, 200)
        visible: !root.showingShot
        backgroundColor: styles.sideBarColor
        headerCaption: ""
        model: root.thumbnails
        expectedSize: visible && root.hiResProvider ? root.hiResProvider.expectedImageThumbSize : Qt.size(128, 128)
        onVisibleChanged: if (visible) root.readThumbnails()
        onFrameSelectedByClick: root.flyTo(selectedIndex)
        onFrameSelectedByPressAndHold: root.showShot(selectedIndex)
    }
    // An empty grid would look like a list still loading: the scan has none.
    StyledText {
        objectName: "hiResNoShotsText"
        anchors { left: grid.left; right: grid.right; top: grid.top; margins: 2 * styles.iconSpacing }
        visible: grid.visible && root.thumbnails.length === 0
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("The scan has no hi-res shots.")
    }

    HvFrameView {
        id: frameView
        objectName: "hiResFrameView"
        anchors.fill: parent
        visible: root.showingShot
        source: root.showingShot && root.hiResProvider ? root.hiResProvider.getURL(root.shownShot) : ""
        imageCaption: root.showingShot ? qsTr("Shot %1").arg(root.shownShot + 1) : ""
        onPrevClicked: root.showShot(root.shownShot - 1)
        onNextClicked: root.showShot(root.shownShot + 1)
        onCloseClicked: root.closeShot()
    }
}
