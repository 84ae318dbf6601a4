import QtQuick 2.15
import Halvane 1.0

// The key frames' thumbnails in a grid, each with the overlays of the
// current interaction mode drawn from the per-key-frame lists.
Rectangle {
    id: grid

    property var quincePointsManagerRef: null
    property bool showAnnotations: false
    property bool showMeasurements: false
    // Targets mode with AprilTags: each key frame's tags from this manager.
    property var sceneAprilTags2DManagerRef: null
    property bool showAprilTags: false
    // Targets mode with chess corners: each key frame's corners, named after
    // their control targets, and where the last fit projects the targets.
    property var chessCornersManagerRef: null
    property bool showChessCorners: false
    property var controlTargetMatchResultModelRef: null
    property var controlTargetNames: []
    // Per key frame, the fit's reprojections (fractions of the image); read
    // again whenever the fit's results change.
    property var targetReprojections: []
    // A click picks the key frame a new scan is appended to.
    property bool choosingAppendFrame: false
    property int sortMode: 0
    property color backgroundColor: "#FF444444"
    property real minimumThumbnailWidth: 160
    readonly property int cellBorder: 8
    property int selectedIndex: -1
    readonly property alias sortFilterModel: filter
    readonly property int columns: Math.max(Math.floor(width / (minimumThumbnailWidth + 16)), 1)
    readonly property real thumbnailWidth: width / columns - 16
    readonly property real thumbnailHeight: {
        var size = typeof quinceImageProvider !== "undefined" ? quinceImageProvider.expectedImageSizeLowRes : null;
        return size && size.width > 0 ? thumbnailWidth * size.height / size.width : thumbnailWidth * 0.75;
    }
    property real savedContentY: 0

    signal frameSelected(int selectedIndex, int selectedKfIndex, string url, var selectedItem)
    signal appendFrameChosen(int selectedKfIndex)

    color: backgroundColor

    function resetView() {
        selectedIndex = -1;
        savedContentY = 0;
        view.contentY = 0;
    }
    function refreshReprojections() {
        var model = controlTargetMatchResultModelRef;
        var lists = model ? model.projectedTargetPositionsScaled : null;
        // The model offers the lists as a property and as a method.
        if (typeof lists === "function")
            lists = model.projectedTargetPositionsScaled();
        targetReprojections = lists ? lists : [];
    }
    onControlTargetMatchResultModelRefChanged: refreshReprojections()
    Connections {
        target: grid.controlTargetMatchResultModelRef
        ignoreUnknownSignals: true
        function onProjectedTargetPositionsScaledChanged() { grid.refreshReprojections(); }
    }
    function entryOf(lists, index) {
        return index >= 0 && lists && index < lists.length ? lists[index] : null;
    }
    function cellClicked(row, quinceIndex, cell) {
        if (choosingAppendFrame) {
            appendFrameChosen(quinceIndex);
            return;
        }
        selectedIndex = row;
        frameSelected(row, quinceIndex, "image://quinceImages/highres/rgb/" + quinceIndex, cell);
    }
    function quinceOfRow(row) {
        var source = filter.mapToSource(filter.index(row, 0));
        return source.valid ? source.row : -1;
    }

    onVisibleChanged: {
        if (visible)
            view.contentY = savedContentY;
        else
            savedContentY = view.contentY;
    }

    QuinceListSortFilterModel {
        id: filter
        model: typeof quinceImageProvider !== "undefined" ? quinceImageProvider.stringListLowRes : []
        sortMode: grid.sortMode
        chessCornerManager: grid.chessCornersManagerRef
        aprilTagsManager: grid.sceneAprilTags2DManagerRef
    }

    GridView {
        id: view
        anchors.fill: parent
        clip: true
        model: filter
        cellWidth: grid.thumbnailWidth + 16
        cellHeight: grid.thumbnailHeight + 16
        currentIndex: grid.selectedIndex

        delegate: Item {
            id: cell
            readonly property int quinceIndex: grid.quinceOfRow(index)
            readonly property var manager: grid.quincePointsManagerRef
            width: view.cellWidth
            height: view.cellHeight

            Rectangle {
                anchors.fill: parent
                color: index === grid.selectedIndex ? "#88AAFFAA" : "transparent"
            }
            Image {
                id: thumbnail
                x: grid.cellBorder
                y: grid.cellBorder
                width: grid.thumbnailWidth
                height: grid.thumbnailHeight
                source: model.display
                asynchronous: true
                cache: false
                smooth: false
            }
            Text {
                anchors.centerIn: thumbnail
                visible: thumbnail.status !== Image.Ready
                text: qsTr("Loading...")
                color: "#AAFFFFFF"
            }
            Text {
                x: thumbnail.x + 4
                y: thumbnail.y + 4
                text: qsTr("Frame ") + cell.quinceIndex
                color: "#AAFFFFFF"
                style: Text.Raised
                styleColor: "#AA000000"
            }
            KFrameOverlay {
                x: thumbnail.x
                y: thumbnail.y
                width: thumbnail.width
                height: thumbnail.height
                markerSize: 8
                annotationsList: grid.showAnnotations && cell.manager ? cell.manager.annotationsLists[cell.quinceIndex] : null
                measureLineList: grid.showMeasurements && cell.manager ? cell.manager.measurementLineLists[cell.quinceIndex] : null
                measurePointList: grid.showMeasurements && cell.manager ? cell.manager.measurementPointLists[cell.quinceIndex] : null
                aprilTagModel: grid.showAprilTags && grid.sceneAprilTags2DManagerRef
                               ? grid.entryOf(grid.sceneAprilTags2DManagerRef.quinceAprilTagsModelLists, cell.quinceIndex) : null
                chessCornersList: grid.showChessCorners && grid.chessCornersManagerRef
                                  ? grid.entryOf(grid.chessCornersManagerRef.quinceChessCornersModelLists, cell.quinceIndex) : null
                targetReprojectionList: grid.showChessCorners ? grid.entryOf(grid.targetReprojections, cell.quinceIndex) : null
                controlTargetNames: grid.controlTargetNames
            }
            MouseArea {
                anchors.fill: parent
                onClicked: grid.cellClicked(index, cell.quinceIndex, cell)
            }
        }
    }
}
