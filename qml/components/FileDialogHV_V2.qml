import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import Halvane 1.0
import "../styles"
import "FileNameRules.js" as FileNameRules

// The in-app file dialog: a modal overlay over the file browser model, made
// for one showing. The caller gets pathResult(success, path, isFolder,
// forceWrite) or cancelClicked.
Rectangle {
    id: root
    objectName: "inAppFileDialog"

    property string title: ""
    property bool filesAllowed: true
    property bool foldersAllowed: false
    property bool isSaving: false
    property bool enableAllExportFormats: false
    property var nameFilters: []
    property int selectedExtensionIndex: 0
    property string selectedNameFilter: ""
    property string defaultExtension: ""
    property bool folderIsSelected: false
    // A line for the caller under the file name (what the file will hold).
    property string note: ""
    readonly property alias fileName: fileNameField.text
    readonly property alias model: browser
    readonly property bool okayEnabled: okayAllowed(fileNameField.text)

    signal pathResult(bool success, string absolutePath, bool isFolder, bool forceWrite)
    signal cancelClicked()

    anchors.fill: parent
    color: styles.translucentBlack
    visible: false

    onVisibleChanged: {
        if (visible)
            tlog.log1("> FileDialog (v2) \"" + title + "\" shown.");
        else
            releaseFocus();
    }
    // The dialog is released with its loader: the focus must not stay on an
    // item that goes, or the window is left without a focus item at all.
    Component.onDestruction: releaseFocus()

    function releaseFocus() {
        if (typeof mainData !== "undefined" && mainData)
            mainData.safetyDummyButton.forceActiveFocus();
    }

    FileDialogHvModel { id: browser }

    function setNameFilterListCustom(filters) {
        nameFilters = filters === undefined || filters === null ? [] : filters;
    }

    function selectNameFilter(index) {
        if (nameFilters.length === 0) {
            browser.setNameFilter("*");
            return;
        }
        selectedExtensionIndex = Math.max(0, Math.min(index, nameFilters.length - 1));
        var filter = nameFilters[selectedExtensionIndex];
        var lightPrefix = branding.freeVersionFileExtensionName();
        if (lightPrefix !== "" && filter.indexOf(lightPrefix) === 0)
            filter = "HVX Files (*." + branding.freeVersionFileExtension() + ")";
        selectedNameFilter = FileNameRules.patternsOfFilter(filter);
        defaultExtension = FileNameRules.defaultExtensionOfFilter(filter);
        browser.setNameFilter(selectedNameFilter);
    }

    function showWithTitle(dialogTitle, startFolder, files, folders, saving, suggestion) {
        title = dialogTitle;
        filesAllowed = files;
        foldersAllowed = folders;
        isSaving = saving;
        browser.foldersOnly = folders && !files;
        if (browser.foldersOnly)
            browser.setNameFilter("*");
        browser.goToPath(startFolder);
        list.currentIndex = -1;
        fileNameField.text = suggestion === undefined ? "" : suggestion;
        visible = true;
        fileNameField.forceActiveFocus();
    }

    function showToOpenExistingFile(dialogTitle, startFolder) {
        showWithTitle(dialogTitle, startFolder, true, false, false, "");
    }

    function showToOpenExistingFolder(dialogTitle, startFolder) {
        showWithTitle(dialogTitle, startFolder, false, true, false, "");
    }

    function okayAllowed(name) {
        if (foldersAllowed && name === "")
            return true;
        if (FileNameRules.isRefusedName(name))
            return false;
        if (isSaving)
            return true;
        return (filesAllowed && existsAs(name, false)) || (foldersAllowed && existsAs(name, true));
    }

    // A typed absolute path ("/data/scan.ply", "C:\\scans\\a.ply") stands
    // as it is; any other name is in the folder shown.
    function isAbsolutePath(name) {
        return name.charAt(0) === "/" || /^[A-Za-z]:[\\\/]/.test(name);
    }

    function fullPathOf(name) {
        if (isAbsolutePath(name))
            return name;
        var folder = browser.getPath();
        return folder.charAt(folder.length - 1) === "/" ? folder + name : folder + "/" + name;
    }

    // Whether the name (relative or absolute) is a folder (`asFolder`) or a file.
    function existsAs(name, asFolder) {
        if (!isAbsolutePath(name))
            return browser.relativePathFileExists(name, asFolder);
        if (typeof fileUtils === "undefined")
            return false;
        return asFolder ? fileUtils.checkIfDirExists(name)
                        : fileUtils.checkIfFileExists(name) && !fileUtils.checkIfDirExists(name);
    }

    function accept() {
        var name = fileNameField.text;
        if (!okayAllowed(name))
            return;
        if (name === "") {
            finish(true, browser.getPath(), true, false);
            return;
        }
        if (isSaving)
            name = FileNameRules.withDefaultExtension(name, defaultExtension);
        var path = fullPathOf(name);
        var existsAsFolder = existsAs(name, true);
        var existsAsFile = existsAs(name, false);
        if (isSaving && (existsAsFile || existsAsFolder)) {
            askOverwrite(path, name, existsAsFolder);
            return;
        }
        if (!isSaving && !existsAsFile && !existsAsFolder) {
            showMessage(qsTr("Not a valid path"), qsTr("The file or folder selected does not exist."));
            return;
        }
        finish(true, path, existsAsFolder, false);
    }

    function finish(success, path, isFolder, forceWrite) {
        folderIsSelected = isFolder;
        visible = false;
        pathResult(success, path, isFolder, forceWrite);
    }

    function cancel() {
        visible = false;
        cancelClicked();
    }

    function goUp() {
        browser.goUp();
        list.currentIndex = -1;
        if (foldersAllowed || !isSaving)
            fileNameField.text = "";
    }

    function enterOrAccept(row) {
        var isFolder = browser.data(browser.index(row, 0), 259);
        var path = browser.data(browser.index(row, 0), 258);
        if (isFolder) {
            browser.goToPath(path);
            list.currentIndex = -1;
        } else {
            fileNameField.text = browser.data(browser.index(row, 0), 257);
            accept();
        }
    }

    function select(row) {
        list.currentIndex = row;
        var isFolder = browser.data(browser.index(row, 0), 259);
        if ((isFolder && foldersAllowed) || (!isFolder && filesAllowed))
            fileNameField.text = browser.data(browser.index(row, 0), 257);
    }

    // "New Folder": an invalid name is logged and refused.
    function createFolder(name) {
        if (!FileNameRules.isValidFolderName(name)) {
            var checks = FileNameRules.folderNameChecks(name);
            tlog.log1("Folder name invaid " + name + " " + checks.reservedCharacter + " " + checks.leadingDot + " "
                      + checks.deviceName);
            showMessage(qsTr("Name Error"), qsTr("The entered name is not a valid folder name."));
            return false;
        }
        browser.createFolderIfNotExistent(name);
        browser.goToPath(fullPathOf(name));
        return true;
    }

    property string pendingOverwritePath: ""
    property bool pendingOverwriteIsFolder: false

    function askOverwrite(path, name, isFolder) {
        pendingOverwritePath = path;
        pendingOverwriteIsFolder = isFolder;
        messageBox.title = "";
        messageBox.text = isFolder ? qsTr("Folder \"%1\" already exists.").arg(name)
                                   : qsTr("File \"%1\" already exists.").arg(name);
        messageBox.confirmLabel = qsTr("Overwrite");
        messageBox.visible = true;
    }

    function showMessage(messageTitle, text) {
        pendingOverwritePath = "";
        messageBox.title = messageTitle;
        messageBox.text = text;
        messageBox.confirmLabel = "";
        messageBox.visible = true;
    }

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: frame
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: parent.height * 0.85
        color: styles.backgroundColor
        border.color: styles.accentColor

        Column {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            StyledText { text: root.title; font.pixelSize: styles.fontSizeSmall }
            Row {
                spacing: styles.iconSpacing
                StyledButton { objectName: "upButton"; text: qsTr("Up"); onClicked: root.goUp() }
                StyledButton { objectName: "newFolderButton"; text: qsTr("New Folder"); onClicked: newFolderBox.visible = true }
                StyledText {
                    width: frame.width * 0.6
                    elide: Text.ElideLeft
                    textFormat: Text.PlainText
                    text: browser.path
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        ListView {
            id: list
            objectName: "browserList"
            clip: true
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top; margins: styles.iconSpacing }
            model: browser
            currentIndex: -1
            delegate: Rectangle {
                width: list.width
                height: styles.fileListEntryHeight
                color: ListView.isCurrentItem ? styles.accentColor_O33 : "transparent"
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    x: styles.iconSpacing
                    // Names on the disk are shown as they are.
                    textFormat: Text.PlainText
                    text: (isFolder ? "\u25B8 " : "  ") + filename
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.select(index)
                    onDoubleClicked: root.enterOrAccept(index)
                }
            }
        }

        Column {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            StyledTextField {
                id: fileNameField
                objectName: "fileNameField"
                readOnly: !root.isSaving
                onReturnKeyWasPressed: root.accept()
            }
            StyledText {
                objectName: "dialogNote"
                visible: root.note !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.note
                font.pixelSize: styles.fontSizeTiny
            }
            Row {
                spacing: styles.iconSpacing
                QQC.ComboBox {
                    id: filterChooser
                    objectName: "filterChooser"
                    visible: !browser.foldersOnly && root.nameFilters.length > 0
                    // As wide as its longest filter (the box does not size to its
                    // entries by itself), at most half the dialog.
                    readonly property real widestEntry: {
                        var widest = 0;
                        for (var i = 0; i < root.nameFilters.length; ++i)
                            widest = Math.max(widest, filterFont.advanceWidth(root.nameFilters[i]));
                        return widest;
                    }
                    width: Math.min(footer.width / 2, Math.ceil(widestEntry) + leftPadding + rightPadding
                                    + (indicator ? indicator.width : 0) + spacing + 8)
                    FontMetrics { id: filterFont; font: filterChooser.font }
                    model: root.nameFilters
                    currentIndex: root.selectedExtensionIndex
                    // The dialog is shown in a modal layer of the window's
                    // popup overlay (the file-dialog service's); the box's list
                    // is a popup of that overlay as well, and is drawn and
                    // clicked in front of the layer only when it stands higher.
                    popup.z: styles.zModal + 1
                    onActivated: root.selectNameFilter(index)
                }
                StyledButton { objectName: "okayButton"; text: qsTr("Okay"); active: root.okayEnabled; onClicked: root.accept() }
                StyledButton { objectName: "cancelButton"; text: qsTr("Cancel"); onClicked: root.cancel() }
            }
        }
    }

    // Messages and the overwrite question of the dialog.
    Rectangle {
        id: messageBox
        objectName: "dialogMessage"
        property string title: ""
        property string text: ""
        property string confirmLabel: ""
        visible: false
        anchors.fill: parent
        color: styles.translucentBlack
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: styles.iconSpacing
            StyledText { text: messageBox.title; font.bold: true }
            StyledText { text: messageBox.text }
            Row {
                spacing: styles.iconSpacing
                StyledButton {
                    visible: messageBox.confirmLabel !== ""
                    text: messageBox.confirmLabel
                    onClicked: {
                        messageBox.visible = false;
                        root.finish(true, root.pendingOverwritePath, root.pendingOverwriteIsFolder, true);
                    }
                }
                StyledButton {
                    text: messageBox.confirmLabel !== "" ? qsTr("Cancel") : qsTr("Okay")
                    onClicked: messageBox.visible = false
                }
            }
        }
    }

    Rectangle {
        id: newFolderBox
        visible: false
        anchors.fill: parent
        color: styles.translucentBlack
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            width: root.width * 0.5
            spacing: styles.iconSpacing
            StyledText { text: qsTr("New Folder Name:") }
            StyledTextField { id: newFolderName }
            Row {
                spacing: styles.iconSpacing
                StyledButton {
                    text: qsTr("Create New Folder")
                    onClicked: {
                        newFolderBox.visible = false;
                        root.createFolder(newFolderName.text);
                    }
                }
                StyledButton { text: qsTr("Cancel"); onClicked: newFolderBox.visible = false }
            }
        }
    }
}
