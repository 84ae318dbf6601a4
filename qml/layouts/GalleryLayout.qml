import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../components"
import "../components/dialogs"
import QtQuick.Controls 2.2 as QQC
import "../components/ExternalLinks.js" as ExternalLinks
import "../components/GallerySort.js" as GallerySort
import "../components/RecentFilesList.js" as RecentFilesList

// The gallery: the scans of the current folder as a grid of tiles, with the
// file and sort menus and their dialogs. A long press enters selection.
PageFrame {
    id: page
    objectName: "galleryPage"
    pageTitle: state === "Selecting" ? qsTr("%1 selected").arg(hasFileList ? fileList.numSelected : 0) : qsTr("Gallery")
    state: "Default"
    states: [State { name: "Default" }, State { name: "Selecting" }]

    readonly property bool hasFileList: typeof fileList !== "undefined"
    readonly property bool allowInteraction: completed && hasFileList && fileList.loaded
    readonly property int sortCode: hasFileList ? fileListSorter.sortBy : 0
    readonly property alias fileMenu: fileMenu
    readonly property alias sortMenu: sortMenu
    readonly property alias grid: grid
    readonly property alias dialogs: dialogs
    readonly property alias dialog: dialogs.question
    readonly property alias recentFilesDialog: dialogs.recentFiles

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
        dialogs.offerUnfinishedScanCopies();
    }

    function handleEscape() {
        if (sortMenu.visible || fileMenu.visible) {
            sortMenu.visible = false;
            fileMenu.visible = false;
        } else if (state === "Selecting") {
            leaveSelection();
        } else if (dialogs.anyVisible) {
            dialogs.closeAll();
        }
    }

    icons: [
        StyledIcon {
            objectName: "leaveSelectionIcon"
            source: "qrc:/images/back.png"
            // The arrow ends the selection; its label counts it.
            text: qsTr("%1 selected").arg(page.hasFileList ? fileList.numSelected : 0)
            hidden: page.state !== "Selecting"
            onClicked: page.leaveSelection()
        },
        StyledIcon {
            id: fileMenuIcon
            objectName: "fileMenuIcon"
            source: "qrc:/images/fileMenu.png"
            text: qsTr("File")
            hidden: !page.hasFileList
            onClicked: page.toggleMenu(fileMenu)
        },
        StyledIcon {
            objectName: "recentFilesIcon"
            source: "qrc:/images/recentFiles.png"
            text: qsTr("Recent Files")
            active: (RecentFilesList.parse(mainData.recentFiles.fileListRaw) || []).length > 0
            onClicked: dialogs.showRecentFiles(mainData.recentFiles.fileListRaw)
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
            objectName: "updateIcon"
            source: "qrc:/images/update.png"
            text: qsTr("Update")
            hidden: !mainData.updateAvailable
            onClicked: {
                if (typeof ga !== "undefined")
                    ga.click("Gallery", "Update");
                ExternalLinks.open(mainData.globalSettings.updateCheckPageAddress);
            }
        },
        StyledIcon {
            objectName: "settingsIcon"
            source: "qrc:/images/settings.png"
            text: qsTr("Settings")
            onClicked: mainData.dialogHandler.showSettings()
        }
    ]

    // The desktop's own dialog chooses either files or folders, so with it
    // the menu offers the two apart; the in-app dialog chooses either.
    readonly property bool usesNativeFileDialog: mainData.globalSettings.isUsingNativeFileDialog

    function openScan() {
        fileMenu.visible = false;
        var config = mainData.fileDialogConfig;
        var filters = config.nameFilterListAllHVFiles.concat(config.nameFilterListAll);
        var start = mainData.getLastValidOpenedFolder(false);
        if (usesNativeFileDialog)
            mainData.showOpenFileDialog(qsTr("Open existing HV File"), start, filters, openChosen);
        else
            mainData.showOpenFileOrFolderDialog(qsTr("Open existing HV File or Folder"), start, filters, openChosen);
    }
    function openFolder() {
        fileMenu.visible = false;
        mainData.showOpenFolderDialog(qsTr("Open existing Folder"), mainData.getLastValidOpenedFolder(false), openChosen);
    }
    // A chosen folder becomes the gallery's folder; a chosen file opens in the 3D view.
    function openChosen(success, path, isFolder) {
        if (!success || path === "")
            return;
        if (isFolder) {
            fileList.createFolderIfNotExistent(path);
            mainData.globalSettings.lastOpenedFolder = path;
            fileList.changeDirectory(path);
            return;
        }
        mainData.addPathToRecentFilesList(path);
        mainApp.mainDisplayPage.displayView3D(path);
    }

    // The file and sort menus open below the File button, inside the page.
    function toggleMenu(menu) {
        var opening = !menu.visible;
        fileMenu.visible = false;
        sortMenu.visible = false;
        if (!opening)
            return;
        var buttonX = fileMenuIcon.mapToItem(page, 0, 0).x;
        menu.x = Math.max(0, Math.min(buttonX, page.width - menu.width));
        menu.visible = true;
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
            if (page.cameras !== null && page.cameras.readyForScanning) {
                // How much memory the scan has to grow into, for a scan that
                // later runs short of it.
                var services = mainData.systemServicesManagerObject;
                if (services)
                    tlog.log1("Free system memory before the new scan: "
                              + Math.round(services.getSystemFreeMemInMegs()) + " MB");
                mainData.startNewScan();
            } else
                mainData.dialogHandler.showNoCalibErrorDialog();
        };
        mainData.dialogHandler.showWinProcessManagerDialog();
    }
    function newScanWarningClicked() {
        if (cameras !== null)
            dialogs.showSensorWarning(cameras);
    }
    function confirmPrimaryCamera() {
        var stored = cameras.getPrimary3DSensorIndexFromSetting();
        if (stored !== -3 && stored < 0)
            cameras.pickAndSetPreferredPrimary3DSensor();
    }

    function hasSelection() { return state === "Selecting" && fileList.numSelected > 0; }

    // --- File menu: each entry needs a selection first.
    function deleteScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return dialogs.showSelectFirst("delete");
        return dialogs.showDeleteConfirmation();
    }
    function shareScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return dialogs.showSelectFirst("share");
        return mainData.dialogHandler.showSharePane("HV_FILES", fileList.getAllSelectedFilesPathsStringList(), fileList.numSelected);
    }
    function archiveScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return dialogs.showSelectFirst("archive");
        mainData.showSaveFileDialog(qsTr("Archive files to ZIP"), mainData.getLastValidOpenedFolder(true),
                                    mainData.fileDialogConfig.nameFilterListZip, 0, "Archive.zip",
                                    function(success, path, isFolder) {
                                        if (success && !isFolder)
                                            fileList.zipSelectedFiles(path);
                                    });
        return null;
    }
    // The archive says where it went, as the exports do; a failure is
    // reported by the model with its reason.
    Connections {
        target: page.hasFileList ? fileList : null
        ignoreUnknownSignals: true
        function onZipFinished(written, path) {
            if (written)
                mainData.dialogHandler.showSimpleDialog(qsTr("Archive finished"),
                                                        qsTr("The scans were archived to:") + "\n" + path);
        }
    }
    function optimizeScans() {
        fileMenu.visible = false;
        if (!hasSelection())
            return dialogs.showSelectFirst("optimize");
        return dialogs.showOptimize();
    }
    function goHome() {
        fileMenu.visible = false;
        fileList.goHome();
        mainData.globalSettings.lastOpenedFolder = fileList.getDataDir();
    }

    Gallery {
        id: grid
        visible: page.hasFileList
        anchors { fill: parent; topMargin: page.menuBar.barHeight; leftMargin: styles.iconSpacing; rightMargin: styles.iconSpacing }
        model: page.hasFileList ? fileListSorter : null
        cameras: page.cameras
        showsNewScanTile: page.showsNewScanTile
        selectionMode: page.state === "Selecting"
        onTileClicked: page.tileClicked(proxyRow, path)
        onTilePressAndHold: page.tilePressAndHold(proxyRow)
        onNewScanClicked: page.newScanTileClicked()
        onNewScanWarningClicked: page.newScanWarningClicked()
        onConfirmPrimaryClicked: page.confirmPrimaryCamera()
        onSampleDataClicked: ExternalLinks.open(sampleDataAddress)
    }

    // Blocks the page until the list is loaded.
    Rectangle {
        anchors.fill: parent
        visible: page.hasFileList && !page.allowInteraction
        color: "#B4000000"
        MouseArea { anchors.fill: parent }
        QQC.BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    Rectangle {
        id: fileMenu
        objectName: "galleryFileMenu"
        visible: false
        y: page.menuBar.barHeight
        width: menuColumn.width + 2 * styles.iconSpacing
        height: menuColumn.height + 2 * styles.iconSpacing
        color: styles.backgroundColor
        border.color: styles.accentColor
        Column {
            id: menuColumn
            x: styles.iconSpacing
            y: styles.iconSpacing
            spacing: 2
            StyledButton {
                objectName: "openEntry"
                text: page.usesNativeFileDialog ? qsTr("Open") : qsTr("Open File / Folder")
                onClicked: page.openScan()
            }
            StyledButton { objectName: "openFolderEntry"; visible: page.usesNativeFileDialog; text: qsTr("Open Folder"); onClicked: page.openFolder() }
            StyledButton { objectName: "goHomeEntry"; visible: page.hasFileList && !fileList.isAtHome; text: qsTr("Go home"); onClicked: page.goHome() }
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
            StyledButton { text: qsTr("Sort Order"); onClicked: page.toggleMenu(sortMenu) }
        }
    }

    Rectangle {
        id: sortMenu
        objectName: "gallerySortMenu"
        visible: false
        y: page.menuBar.barHeight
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

    // How selection starts is not visible on a tile: say it while scans are there.
    Rectangle {
        objectName: "selectionHint"
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: styles.iconSpacing }
        width: hintText.width + 2 * styles.iconSpacing
        height: hintText.height + styles.iconSpacing
        radius: height / 2
        color: styles.translucentBlack
        visible: page.hasFileList && page.allowInteraction && grid.count > 0 && !dialogs.anyVisible
        StyledText {
            id: hintText
            anchors.centerIn: parent
            font.pixelSize: styles.fontSizeIcon
            text: page.state === "Selecting" ? qsTr("Click scans to add or remove them; the back arrow ends the selection.")
                                             : qsTr("Press and hold a scan to select it.")
        }
    }

    DialogHandlerGallery {
        id: dialogs
        page: page
        onRecentFileChosen: {
            mainData.addPathToRecentFilesList(path);
            mainApp.mainDisplayPage.displayView3D(path);
        }
    }
}
