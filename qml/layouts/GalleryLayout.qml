import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../components"
import "../components/ExternalLinks.js" as ExternalLinks
import "../components/GallerySort.js" as GallerySort
import "../components/RecentFilesList.js" as RecentFilesList

// The gallery: the scans of the current folder as a grid of tiles, with the
// file and sort menus and their dialogs. A long press enters selection.
PageFrame {
    id: page
    objectName: "galleryPage"
    pageTitle: state === "Selecting" ? qsTr("%1 selected").arg(hasFileList ? fileList.numSelected : 0) : qsTr("Gallery")
    notice: hasFileList ? "" : qsTr("The gallery of scans is not available in this build yet.")
    state: "Default"
    states: [State { name: "Default" }, State { name: "Selecting" }]

    readonly property bool hasFileList: typeof fileList !== "undefined"
    readonly property bool allowInteraction: completed && hasFileList && fileList.loaded
    readonly property int sortCode: hasFileList ? fileListSorter.sortBy : 0
    readonly property alias fileMenu: fileMenu
    readonly property alias sortMenu: sortMenu
    readonly property alias grid: grid
    readonly property alias dialog: galleryDialog
    readonly property alias recentFilesDialog: recentFiles

    // The root item's state follows the page: automation starts scans only here.
    Component.onCompleted: {
        if (mainData !== null && mainData.api)
            mainData.api.appState = HvApi.APP_GALLERY;
    }

    onAllowInteractionChanged: {
        if (!allowInteraction)
            return;
        tlog.log1("Gallery allows user interaction.");
        applySortCode(mainData.globalSettings.fileSortMethod);
        page.forceActiveFocus();
    }

    function handleEscape() {
        if (recentFiles.visible) {
            recentFiles.close();
        } else if (sortMenu.visible || fileMenu.visible) {
            sortMenu.visible = false;
            fileMenu.visible = false;
        } else if (state === "Selecting") {
            leaveSelection();
        } else if (galleryDialog.visible) {
            galleryDialog.close();
        }
    }

    icons: [
        StyledIcon {
            objectName: "newScanIcon"
            source: "qrc:/images/scanIcon.png"
            text: qsTr("New Scan")
            onClicked: mainData.startNewScan()
        },
        StyledIcon {
            objectName: "openScanIcon"
            source: "qrc:/images/completeList.png"
            text: qsTr("Open")
            onClicked: page.openScan()
        },
        StyledIcon {
            objectName: "fileMenuIcon"
            source: "qrc:/images/down.png"
            text: qsTr("File")
            hidden: !page.hasFileList
            onClicked: fileMenu.visible = !fileMenu.visible
        },
        StyledIcon {
            objectName: "recentFilesIcon"
            source: "qrc:/images/navigation_previous_item.png"
            text: qsTr("Recent Files")
            active: (RecentFilesList.parse(mainData.recentFiles.fileListRaw) || []).length > 0
            onClicked: recentFiles.show(mainData.recentFiles.fileListRaw)
        },
        IconSpacer {},
        StyledIcon {
            objectName: "quitIcon"
            source: "qrc:/images/whitecross.png"
            text: qsTr("Quit")
            onClicked: {
                if (typeof ga !== "undefined")
                    ga.click("Gallery", "Quit");
                tlog.log2("Gallery: App exit button clicked.");
                mainData.crossPlatformAppQuit();
            }
        },
        StyledIcon {
            objectName: "settingsIcon"
            source: "qrc:/images/settings.png"
            text: qsTr("Settings")
            onClicked: mainData.dialogHandler.showSettings()
        }
    ]

    function openScan() {
        var config = mainData.fileDialogConfig;
        mainData.showOpenFileDialog(qsTr("Open Scan"), mainData.getLastValidOpenedFolder(false),
                                    config.nameFilterListAllHVFiles.concat(config.nameFilterListAll),
                                    function(success, path) {
                                        if (!success)
                                            return;
                                        mainData.addPathToRecentFilesList(path);
                                        mainApp.mainDisplayPage.displayView3D(path);
                                    });
    }

    // --- Sorting
    function applySortCode(code) {
        mainData.globalSettings.fileSortMethod = code;
        fileListSorter.setSortBy(code);
        sortMenu.visible = false;
    }
    function chooseSortKey(keyBase) { applySortCode(GallerySort.codeForKey(sortCode, keyBase)); }
    function chooseSortDirection(descending) { applySortCode(GallerySort.codeForDirection(sortCode, descending)); }

    // --- Selection
    function sourceRowOf(proxyRow) {
        return fileListSorter.mapToSource(fileListSorter.index(proxyRow, 0)).row;
    }
    function toggleRow(proxyRow) {
        var row = sourceRowOf(proxyRow);
        var selected = fileListSorter.data(fileListSorter.index(proxyRow, 0), 263);
        fileList.setSelected(row, !selected);
    }
    function leaveSelection() {
        if (fileList.numSelected > 0)
            fileList.deselectAll();
        state = "Default";
    }
    function tileClicked(proxyRow, path) {
        if (state === "Selecting") {
            toggleRow(proxyRow);
            return;
        }
        mainData.apiProgress.show(qsTr("Loading Scene..."), true);
        mainData.addPathToRecentFilesList(path);
        mainApp.mainDisplayPage.displayView3D(path);
    }
    function tilePressAndHold(proxyRow) {
        state = "Selecting";
        toggleRow(proxyRow);
    }
    // --- The new-scan tile
    readonly property var cameras: mainData !== null ? mainData.camConnections : null
    readonly property bool showsNewScanTile: mainData !== null && mainData.api !== null && mainData.api !== undefined
                                             && mainData.api.numRegisteredCameraDrivers() > 0
    function newScanTileClicked() {
        if (cameras === null || !cameras.readyForScanning)
            return;
        tlog.log1("New Scan button pressed in gallery.");
        mainData.dialogHandler.callbackOnCompletedDialog = function(goAhead) {
            if (!goAhead)
                return;
            if (page.cameras !== null && page.cameras.readyForScanning)
                mainData.startNewScan();
            else
                mainData.dialogHandler.showNoCalibErrorDialog();
        };
        mainData.dialogHandler.showWinProcessManagerDialog();
    }
    function confirmPrimaryCamera() {
        var stored = cameras.getPrimary3DSensorIndexFromSetting();
        if (stored !== -3 && stored < 0)
            cameras.pickAndSetPreferredPrimary3DSensor();
    }

    function hasSelection() { return state === "Selecting" && fileList.numSelected > 0; }

    // --- File menu
    function showQuestion(title, text, yesLabel, noLabel, onYes) {
        galleryDialog.title = title;
        galleryDialog.contentText = text;
        galleryDialog.posButtonLabel = yesLabel;
        galleryDialog.negButtonLabel = noLabel;
        galleryDialog.mainCallback = onYes;
        galleryDialog.show();
    }
    function selectFirst(title, text, afterOkay) {
        showQuestion(title, text, qsTr("Okay"), "", function() {
            page.state = "Selecting";
            if (afterOkay)
                afterOkay();
        });
    }
    function deleteScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return selectFirst(qsTr("Delete scenes"), qsTr("Please select the scenes you want to delete and press Delete again."));
        showQuestion(qsTr("Delete scenes"), qsTr("Are you sure you want to delete the selected scenes?"), qsTr("Yes"), qsTr("No"),
                     function() {
                         page.state = "Default";
                         fileList.deleteSelectedFiles();
                     });
    }
    function shareScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return selectFirst(qsTr("Share scenes"), qsTr("Please select the scenes you want to share and press Share again."));
        mainData.dialogHandler.showSharePane("HV_FILES", fileList.getAllSelectedFilesPathsStringList(), fileList.numSelected);
    }
    function archiveScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return selectFirst(qsTr("Archive scenes"), qsTr("Please select the scenes again."));
        mainData.showSaveFileDialog(qsTr("Archive files to ZIP"), mainData.getLastValidOpenedFolder(true),
                                    mainData.fileDialogConfig.nameFilterListZip, 0, "Archive.zip",
                                    function(success, path, isFolder) {
                                        if (success && !isFolder)
                                            fileList.zipSelectedFiles(path);
                                    });
    }
    function optimizeScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return selectFirst(qsTr("Optimize Scenes"), qsTr("Please select the scenes you want to optimize and press Optimize again."),
                               function() { fileList.selectAllUnoptimizedScenes(); });
        showQuestion(qsTr("Optimize scenes"),
                     qsTr("We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.\n\nWould you like to continue?"),
                     qsTr("Optimize Scenes"), qsTr("I'll do it later"), function() {
                         if (mainData.api)
                             mainData.api.batchPostProcess(fileList.getAllSelectedFilesPathsStringList(), true, true, false,
                                                           mainData.selectedUnitScale);
                         fileList.deselectAll();
                         page.state = "Default";
                     });
    }
    function goHome() {
        fileMenu.visible = false;
        fileList.goHome();
        mainData.globalSettings.lastOpenedFolder = fileList.getDataDir();
    }

    GridView {
        id: grid
        objectName: "galleryGrid"
        visible: page.hasFileList
        anchors { fill: parent; topMargin: page.menuBar.barHeight; leftMargin: styles.iconSpacing; rightMargin: styles.iconSpacing }
        cellWidth: width / 4
        cellHeight: cellWidth * 0.75
        clip: true
        model: page.hasFileList ? fileListSorter : null
        // The new-scan tile leads the grid while a camera driver is there.
        header: Item {
            width: grid.width
            height: page.showsNewScanTile ? grid.cellHeight : 0
            visible: page.showsNewScanTile
            Rectangle {
                objectName: "newScanTile"
                x: 4
                y: 4
                width: grid.cellWidth - 8
                height: grid.cellHeight - 8
                color: styles.backgroundColor
                border.color: styles.accentColor
                readonly property var cams: page.cameras
                readonly property bool ready: cams !== null && cams.readyForScanning
                StyledText {
                    anchors.centerIn: parent
                    font.pixelSize: styles.fontSizeSmall
                    color: parent.ready ? styles.textColorGeneral : styles.textColorDisabled
                    text: parent.cams !== null && parent.cams.primarySensorNeedsWarmup ? qsTr("Warm Up/New scan") : qsTr("New scan")
                }
                StyledText {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    visible: parent.cams !== null && !parent.ready && parent.cams.status !== 2 && parent.cams.errorMessage !== ""
                    text: parent.cams !== null ? parent.cams.errorMessage : ""
                }
                Column {
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; margins: 8 }
                    visible: parent.cams !== null && parent.cams.status === 2 && parent.cams.firstConnected3DCamIndex >= 0
                    StyledText {
                        text: parent.visible ? qsTr("Please confirm %1 as new primary camera").arg(page.cameras.sensorName(page.cameras.firstConnected3DCamIndex)) : ""
                    }
                    StyledButton { text: qsTr("Confirm"); onClicked: page.confirmPrimaryCamera() }
                }
                MouseArea {
                    anchors.fill: parent
                    z: -1
                    onClicked: page.newScanTileClicked()
                }
            }
        }
        delegate: Item {
            objectName: "galleryTile"
            width: grid.cellWidth
            height: grid.cellHeight
            property string path: source
            Rectangle {
                anchors { fill: parent; margins: 4 }
                color: styles.backgroundColor
                border.color: itemSelected ? styles.accentColor : "transparent"
                border.width: itemSelected ? 5 : 0
                Image {
                    anchors { fill: parent; margins: 5 }
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: false
                    source: "image://galleryThumbnails/" + thumbnailId
                }
                Rectangle { anchors.fill: parent; color: styles.accentColor_O33; visible: itemSelected }
                Column {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
                    Repeater {
                        model: [isHvLight ? fileName.replace(/\.hvx$/i, "") : fileName, caption, infoStringSize, fileDateCreatedString]
                        StyledText {
                            width: parent.width
                            elide: Text.ElideRight
                            text: modelData
                            style: Text.Raised
                            styleColor: "black"
                        }
                    }
                }
                StyledText { anchors { right: parent.right; bottom: parent.bottom; margins: 6 } visible: isPostProcessed; text: "\u2605" }
                StyledText { anchors { left: parent.left; top: parent.top; margins: 6 } visible: hasGnssData || isStaircase; text: (hasGnssData ? "GNSS " : "") + (isStaircase ? "\u2197" : "") }
                Rectangle {
                    visible: page.state === "Selecting"
                    anchors { right: parent.right; top: parent.top; margins: 6 }
                    width: parent.width / 6
                    height: width
                    color: itemSelected ? styles.accentColor : "transparent"
                    border.color: styles.accentColor
                    StyledText { anchors.centerIn: parent; visible: itemSelected; text: "\u2713" }
                }
            }
            MouseArea {
                anchors.fill: parent
                pressAndHoldInterval: 550
                onClicked: page.tileClicked(index, source)
                onPressAndHold: page.tilePressAndHold(index)
            }
        }
    }

    // Blocks the page until the list is loaded.
    Rectangle {
        anchors.fill: parent
        visible: page.hasFileList && !page.allowInteraction
        color: "#B4000000"
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: fileMenu
        objectName: "galleryFileMenu"
        visible: false
        anchors { right: parent.right; top: parent.top; topMargin: page.menuBar.barHeight }
        width: menuColumn.width + 2 * styles.iconSpacing
        height: menuColumn.height + 2 * styles.iconSpacing
        color: styles.backgroundColor
        border.color: styles.accentColor
        Column {
            id: menuColumn
            x: styles.iconSpacing
            y: styles.iconSpacing
            spacing: 2
            StyledButton { text: qsTr("Open File / Folder"); onClicked: { fileMenu.visible = false; page.openScan(); } }
            StyledButton { visible: page.hasFileList && !fileList.isAtHome; text: qsTr("Go home"); onClicked: page.goHome() }
            StyledButton { objectName: "shareEntry"; visible: Qt.platform.os !== "windows"; text: qsTr("Share"); onClicked: page.shareScans() }
            StyledButton { objectName: "archiveEntry"; text: qsTr("Archive"); onClicked: page.archiveScans() }
            StyledButton { objectName: "deleteEntry"; text: qsTr("Delete"); onClicked: page.deleteScans() }
            StyledButton {
                objectName: "optimizeEntry"
                text: qsTr("Optimize")
                active: page.hasFileList && fileList.numUnoptimized > 0
                        && (fileList.numSelected === 0 || fileList.numSelectedUnoptimized > 0)
                onClicked: page.optimizeScans()
            }
            StyledButton { text: qsTr("Sort Order"); onClicked: { fileMenu.visible = false; sortMenu.visible = true; } }
        }
    }

    Rectangle {
        id: sortMenu
        objectName: "gallerySortMenu"
        visible: false
        anchors { right: parent.right; top: parent.top; topMargin: page.menuBar.barHeight }
        width: sortColumn.width + 2 * styles.iconSpacing
        height: sortColumn.height + 2 * styles.iconSpacing
        color: styles.backgroundColor
        border.color: styles.accentColor
        Column {
            id: sortColumn
            x: styles.iconSpacing
            y: styles.iconSpacing
            spacing: 2
            StyledText { text: qsTr("Sort by") }
            StyledButton { text: qsTr("Name"); checkable: true; checked: page.sortCode < 2; onClicked: page.chooseSortKey(0) }
            StyledButton { text: qsTr("Creation Date"); checkable: true; checked: page.sortCode === 2 || page.sortCode === 3; onClicked: page.chooseSortKey(2) }
            StyledButton { text: qsTr("Modification Date"); checkable: true; checked: page.sortCode >= 4; onClicked: page.chooseSortKey(4) }
            StyledButton { text: qsTr("Ascending"); checkable: true; checked: page.sortCode % 2 === 0; onClicked: page.chooseSortDirection(false) }
            StyledButton { text: qsTr("Descending"); checkable: true; checked: page.sortCode % 2 === 1; onClicked: page.chooseSortDirection(true) }
        }
    }

    RecentFilesDialog {
        id: recentFiles
        onAccepted: {
            mainData.addPathToRecentFilesList(path);
            mainApp.mainDisplayPage.displayView3D(path);
        }
    }

    WindowlessDialog {
        id: galleryDialog
        objectName: "galleryDialog"
        onPosButtonPressed: {
            var callback = mainCallback;
            mainCallback = null;
            if (typeof callback === "function")
                callback();
        }
    }

    // The update notice.
    Rectangle {
        objectName: "updateNotice"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: styles.iconSpacing
        width: updateText.width + 2 * styles.iconSpacing
        height: updateText.height + 2 * styles.iconSpacing
        color: styles.translucentBlack
        visible: mainData.updateAvailable
        ClickableText {
            id: updateText
            anchors.centerIn: parent
            font.pixelSize: styles.fontSizeSmall
            text: qsTr("A new version of %1 is available.").arg(branding.appName())
            onClicked: ExternalLinks.open(mainData.globalSettings.updateCheckPageAddress)
        }
    }
}
