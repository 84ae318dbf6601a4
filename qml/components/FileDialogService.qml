import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import QtQuick.Dialogs 1.2
import "FileDialogPath.js" as FileDialogPath

// The file-dialog dispatcher: opens the in-app file browser or the system's
// file dialog and hands the chosen path to the caller's callback
// (success, path, isFolder, forceWrite).
Item {
    id: root

    property var callback: null
    readonly property alias config: config
    readonly property alias dialogSlot: dialogSlot
    readonly property string inAppBrowserSource: "qrc:/components/FileDialogHV_V2.qml"
    // The same document as a resource path, to look for it before loading:
    // a build without it then falls back quietly instead of warning.
    readonly property string inAppBrowserResource: ":/components/FileDialogHV_V2.qml"

    QtObject {
        id: config
        property var currentNameFilters: []
        property bool isOpened: false
        property string selectedNameFilter: ""
        property int selectedFilterIndex: 0
        property bool isFolder: false

        readonly property var nameFilterListAll: [qsTr("All files (*)")]
        readonly property var nameFilterListHVOnly: [branding.nativeFileExtensionName() + " (*." + branding.nativeFileExtension() + ")"]
        readonly property var nameFilterListHVXOnly: [branding.freeVersionFileExtensionName() + " (*." + branding.freeVersionFileExtension() + ")"]
        readonly property var nameFilterListRAWHV: [branding.nativeFileExtensionName() + " (*." + branding.nativeFileExtension() + ".raw)"]
        readonly property var nameFilterListAllHVFiles: [branding.nativeFileExtensionName() + " (*." + branding.nativeFileExtension()
                                                         + " *." + branding.nativeFileExtension() + ".raw *."
                                                         + branding.freeVersionFileExtension() + ")"]
        readonly property var nameFilterListZip: [qsTr("Zip files (*.zip)")]
        readonly property var nameFilterListTxt: [qsTr("Text files (*.txt)")]
        readonly property var nameFilterListControlTargetFilesRead: ["(*.txt *.csv *.asc)", "CSV (*.csv)", qsTr("Text (*.txt)"), "ASCII (*.asc)", qsTr("All Files (*.*)")]
        readonly property var nameFilterListControlTargetFilesWrite: ["CSV (*.csv)", qsTr("Text (*.txt)"), "ASCII (*.asc)", qsTr("All Files (*.*)")]
        readonly property var nameFilterListObj: [qsTr("Obj file (*.obj)")]
        readonly property var nameFilterListAprilTagsWrite: [qsTr("Text (*.txt)")]

        // The filters for saving a scan.
        function nameFilterListSaveHV(isLightScan, isProcessed, currentFileIsRaw) {
            if (isLightScan)
                return nameFilterListHVXOnly;
            if (!isProcessed && currentFileIsRaw)
                return nameFilterListRAWHV;
            return nameFilterListHVOnly;
        }
    }

    // The same with a line that the in-app browser shows under the file name
    // (the system's dialog has no place for it).
    function showFileDialogWithNote(note, title, isSelectFile, isImageFile, isSelectFolder, isSaving,
                                    startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback) {
        priv.note = note;
        showFileDialogFull(title, isSelectFile, isImageFile, isSelectFolder, isSaving, startFolder, nameFilters,
                           nameFilterIndex, fileNameSuggestion, callback);
        priv.note = "";
    }
    QtObject {
        id: priv
        property string note: ""
    }

    function showFileDialogFull(title, isSelectFile, isImageFile, isSelectFolder, isSaving,
                                startFolder, nameFilters, nameFilterIndex, fileNameSuggestion, callback) {
        tlog.log2("showFileDialogFull()");
        tlog.log2("title: " + title);
        tlog.log2("isSelectFile: " + isSelectFile);
        tlog.log2("isImageFile: " + isImageFile);
        tlog.log2("isSelectFolder: " + isSelectFolder);
        tlog.log2("isSaving: " + isSaving);
        tlog.log2("startFolder: " + startFolder);
        tlog.log2("nameFilters: " + nameFilters);
        tlog.log2("nameFilterIndex: " + nameFilterIndex);
        tlog.log2("fileNameSuggestion: " + fileNameSuggestion);

        root.callback = callback === undefined ? null : callback;
        config.currentNameFilters = nameFilters;
        // The chosen filter starts as the one asked for: the dialogs report
        // only changes, and a filter left as it was is the caller's.
        config.selectedFilterIndex = nameFilterIndex;
        config.selectedNameFilter = nameFilters.length > 0
                ? FileDialogPath.patternOfFilter(nameFilters[Math.max(0, Math.min(nameFilterIndex, nameFilters.length - 1))]) : "";
        config.isFolder = !isSelectFile && isSelectFolder;
        config.isOpened = true;

        if (mainData.globalSettings.isUsingNativeFileDialog
                || !openInAppBrowser(title, isSelectFile, isSelectFolder, isSaving, startFolder,
                                     nameFilters, nameFilterIndex, fileNameSuggestion)) {
            openSystemDialog(title, isSelectFile, isSelectFolder, isSaving, startFolder, nameFilters, nameFilterIndex);
        }
    }

    // When the in-app browser cannot be loaded, the system's dialog serves.
    function openInAppBrowser(title, isSelectFile, isSelectFolder, isSaving, startFolder,
                              nameFilters, nameFilterIndex, fileNameSuggestion) {
        if (typeof fileUtils === "undefined" || !fileUtils.checkIfFileExists(inAppBrowserResource))
            return inAppBrowserMissing();
        dialogSlot.source = inAppBrowserSource;
        var browser = dialogSlot.item;
        if (browser === null) {
            dialogSlot.source = "";
            return inAppBrowserMissing();
        }
        if (browser.enableAllExportFormats !== undefined)
            browser.enableAllExportFormats = true;
        if (browser.note !== undefined)
            browser.note = priv.note;
        browser.setNameFilterListCustom(nameFilters);
        browser.selectNameFilter(nameFilterIndex);
        browser.cancelClicked.connect(function() {
            config.isOpened = false;
            browserLayer.close();
            deliver(false, "", browser.folderIsSelected, false);
        });
        browser.pathResult.connect(function(success, absolutePath, isFolder, forceWrite) {
            config.isOpened = false;
            browserLayer.close();
            deliver(success, absolutePath, isFolder, forceWrite);
        });
        browserLayer.open();
        browser.selectedExtensionIndexChanged.connect(function() { config.selectedFilterIndex = browser.selectedExtensionIndex; });
        browser.selectedNameFilterChanged.connect(function() { config.selectedNameFilter = browser.selectedNameFilter; });
        if (isSaving || (isSelectFile && isSelectFolder))
            browser.showWithTitle(title, startFolder, isSelectFile, isSelectFolder, isSaving, fileNameSuggestion);
        else if (isSelectFile)
            browser.showToOpenExistingFile(title, startFolder);
        else
            browser.showToOpenExistingFolder(title, startFolder);
        return true;
    }

    function inAppBrowserMissing() {
        tlog.log1("The in-app file browser could not be loaded; the system file dialog is used.");
        return false;
    }

    function openSystemDialog(title, isSelectFile, isSelectFolder, isSaving, startFolder, nameFilters, nameFilterIndex) {
        dialogSlot.sourceComponent = systemDialogComponent;
        var holder = dialogSlot.item;
        var dialog = holder.dialog;
        dialog.title = title;
        dialog.selectExisting = !isSaving;
        dialog.selectFolder = !isSelectFile && isSelectFolder;
        var startUrl = startFolder === "" ? dialog.shortcuts.home
                                          : FileDialogPath.urlFromPath(startFolder, Qt.platform.os === "windows");
        dialog.folder = startUrl;
        dialog.nameFilters = nameFilters;
        if (nameFilters.length > 0)
            dialog.selectNameFilter(nameFilters[Math.max(0, Math.min(nameFilterIndex, nameFilters.length - 1))]);
        dialog.open();
        // The desktop's own dialog takes the folder only once it is shown;
        // before that it opens in the working directory.
        dialog.folder = startUrl;
    }

    function closeFileDialog() {
        browserLayer.close();
        dialogSlot.sourceComponent = null;
        dialogSlot.source = "";
        config.isOpened = false;
        deliver(false, "", config.isFolder, false);
    }

    // A request without a callback still opens the dialog; its result is
    // dropped. Each request is answered once.
    function deliver(success, path, isFolder, forceWrite) {
        var receiver = root.callback;
        root.callback = null;
        if (typeof receiver === "function")
            receiver(success, path, isFolder, forceWrite);
    }

    // The in-app browser is shown in a modal layer of the window's popup
    // overlay, in front of every dialog: a browser that a dialog opens (the
    // targets manager's "LOAD...") stands above that dialog and takes the
    // input until it is answered.
    QQC.Popup {
        id: browserLayer
        objectName: "fileDialogLayer"
        parent: QQC.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: styles.zModal
        padding: 0
        modal: true
        dim: false
        closePolicy: QQC.Popup.NoAutoClose
        enter: null
        exit: null
        background: null
        contentItem: FixedSynchronousLoader { id: dialogSlot }
    }

    Component {
        id: systemDialogComponent
        Item {
            property alias dialog: systemDialog
            FileDialog {
                id: systemDialog
                selectMultiple: false
                folder: shortcuts.home
                onAccepted: {
                    var isFolder = selectFolder;
                    var url = fileUrl;
                    root.dialogSlot.sourceComponent = null;
                    config.isOpened = false;
                    var path = FileDialogPath.pathFromUrl(url, Qt.platform.os === "windows");
                    tlog.log2("nativeFileDialogComponent onAccepted: " + path + ", isFolder: " + isFolder);
                    root.deliver(true, path, isFolder, true);
                }
                onRejected: {
                    var isFolder = selectFolder;
                    root.dialogSlot.sourceComponent = null;
                    config.isOpened = false;
                    root.deliver(false, "", isFolder, false);
                }
                onSelectedNameFilterChanged: {
                    config.selectedNameFilter = FileDialogPath.patternOfFilter(selectedNameFilter);
                    config.selectedFilterIndex = nameFilters.indexOf(selectedNameFilter);
                }
            }
        }
    }
}
