import QtQuick 2.9
import ".."
import "../../styles"

// The gallery's dialogs: questions and select-first notices of the file
// menu, the optimise options, the camera warnings of the new-scan tile and
// the recent files.
Item {
    id: root
    anchors.fill: parent

    // The gallery page: its state is entered by the select-first notices.
    property var page: null
    // Where the USB warning sends the user for help.
    property string usbKnowledgeBaseAddress: "https://www.orbex.example/support/usb-mode"

    readonly property alias question: questionDialog
    readonly property alias optimizeDialog: optimizeDialog
    readonly property alias usbWarningDialog: usbWarningDialog
    readonly property alias recentFiles: recentFilesDialog
    readonly property var defaultCalibrationDialog: defaultCalibration.item
    readonly property bool anyVisible: questionDialog.visible || optimizeDialog.visible || usbWarningDialog.visible
                                       || recentFilesDialog.visible || restoreDialog.visible
                                       || (defaultCalibration.item !== null && defaultCalibration.item.visible)

    signal recentFileChosen(string path)

    function closeAll() {
        questionDialog.close();
        optimizeDialog.close();
        usbWarningDialog.close();
        recentFilesDialog.close();
        if (defaultCalibration.item !== null)
            defaultCalibration.item.close();
    }

    function showQuestion(title, text, yesLabel, noLabel, onYes) {
        questionDialog.title = title;
        questionDialog.contentText = text;
        questionDialog.posButtonLabel = yesLabel;
        questionDialog.negButtonLabel = noLabel;
        questionDialog.mainCallback = onYes;
        questionDialog.show();
        return questionDialog;
    }

    // What the file menu needs selected first, by kind: title, text, and
    // what "Okay" does besides entering the selection.
    function showSelectFirst(kind) {
        var notices = {
            "delete": [qsTr("Delete scenes"), qsTr("Please select the scenes you want to delete and press Delete again.")],
            "optimize": [qsTr("Optimize Scenes"), qsTr("Please select the scenes you want to optimize and press Optimize again.")],
            "share": [qsTr("Share scenes"), qsTr("Please select the scenes you want to share and press Share again.")],
            "archive": [qsTr("Archive scenes"), qsTr("Please select the scenes you want to archive and press Archive again.")]
        };
        var notice = notices[kind];
        return showQuestion(notice[0], notice[1], qsTr("Okay"), "", function() {
            root.page.state = "Selecting";
            if (kind === "optimize")
                fileList.selectAllUnoptimizedScenes();
        });
    }

    function showDeleteConfirmation() {
        var dialog = showQuestion(qsTr("Delete scenes"), qsTr("Are you sure you want to delete the selected scenes?"),
                                  qsTr("Yes"), qsTr("No"), function() {
                                      root.page.state = "Default";
                                      fileList.deleteSelectedFiles();
                                  });
        return dialog;
    }

    // New scans that an earlier run saved automatically but never copied into
    // the data folder (it was killed or crashed in between): one question
    // each, as the gallery first shows.
    function offerUnfinishedScanCopies() {
        restoreDialog.pending = fileList.unfinishedScanCopies();
        restoreDialog.offerNext();
    }

    function showOptimize() {
        aprilTagsBox.checked = true;
        colorLevelingBox.checked = true;
        optimizeDialog.show();
        return optimizeDialog;
    }

    // The new-scan tile's warning icon: the dialog that matches the first
    // sensor's warning.
    function showSensorWarning(cameras) {
        var sensor = cameras.getFirstSensorWithWarning();
        var warning = cameras.sensorWarning(sensor);
        tlog.log1("Gallery Scan Button Warning Clicked: " + sensor + " " + warning);
        if (warning === 1) {          // the sensor runs on its default calibration
            defaultCalibration.active = true;
            defaultCalibration.item.show();
            return defaultCalibration.item;
        }
        if (warning === 2) {          // the sensor runs below USB 3.0
            usbWarningDialog.contentText =
                    qsTr("Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.<br>")
                        .arg(cameras.sensorName(sensor)).arg(cameras.sensorUSBTypeDescriptor(sensor))
                    + qsTr("This may be caused by the physical connection (cable, port or hub), by the computer's hardware or by its camera driver. Scanning and reconstruction performance may suffer.<br><br>")
                    + qsTr("See <a href=\"%1\">our knowledge base</a> for help.").arg(usbKnowledgeBaseAddress);
            usbWarningDialog.show();
            return usbWarningDialog;
        }
        tlog.log1("Gallery Scan Button Warning was not handled.");
        return null;
    }

    function showRecentFiles(rawList) {
        recentFilesDialog.show(rawList);
        return recentFilesDialog;
    }

    WindowlessDialog {
        id: questionDialog
        objectName: "galleryDialog"
        onPosButtonPressed: {
            var callback = mainCallback;
            mainCallback = null;
            if (typeof callback === "function")
                callback();
        }
    }

    WindowlessDialog {
        id: restoreDialog
        objectName: "restoreScanDialog"
        property var pending: []
        property string autosave: ""
        title: qsTr("Restore scan")
        posButtonLabel: qsTr("Yes")
        negButtonLabel: qsTr("No")

        function offerNext() {
            if (pending.length === 0)
                return;
            var next = pending.shift();
            autosave = next.autosave;
            contentText = qsTr("The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?").arg(next.name);
            show();
        }
        onPosButtonPressed: fileList.restoreScanCopy(autosave)
        onNegButtonPressed: fileList.dismissScanCopy(autosave)
        onClosed: offerNext()
    }

    WindowlessDialog {
        id: optimizeDialog
        objectName: "galleryOptimizeDialog"
        title: qsTr("Optimize scenes")
        contentText: qsTr("We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.\n\nWould you like to continue?")
        posButtonLabel: qsTr("Optimize Scenes")
        negButtonLabel: qsTr("I'll do it later")
        readonly property bool offersFullPackage: mainData.globalSettings.specialAppID === 2
        StyledCheckBox { id: aprilTagsBox; objectName: "aprilTagsBox"; text: qsTr("Use April Tags for loop closure (where possible)"); checked: true }
        StyledCheckBox { text: qsTr("Use Plane Parallelism Constraints (where possible)"); checked: true; enabled: false }
        StyledCheckBox { id: colorLevelingBox; objectName: "colorLevelingBox"; text: qsTr("Apply Color Leveling"); checked: true }
        StyledCheckBox {
            id: fullPackageBox
            visible: optimizeDialog.offersFullPackage
            text: qsTr("Export Full Package After Opt.")
            checked: true
            enabled: false
        }
        onPosButtonPressed: {
            if (mainData.api)
                mainData.api.batchPostProcess(fileList.getAllSelectedFilesPathsStringList(), aprilTagsBox.checked,
                                              colorLevelingBox.checked, offersFullPackage && fullPackageBox.checked,
                                              mainData.selectedUnitScale);
            fileList.deselectAll();
            root.page.state = "Default";
        }
    }

    WindowlessDialog {
        id: usbWarningDialog
        objectName: "usbWarningDialog"
        title: qsTr("Camera USB mode is not optimal")
        posButtonLabel: qsTr("Okay")
    }

    Loader {
        id: defaultCalibration
        anchors.fill: parent
        active: false
        source: "qrc:/components/D415DefaultCalibDialog.qml"
    }

    RecentFilesDialog {
        id: recentFilesDialog
        onAccepted: root.recentFileChosen(path)
    }
}
