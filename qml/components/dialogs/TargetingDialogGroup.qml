import QtQuick 2.9
import "../../styles"
import ".."

// The modal dialogs of the targeting wizard and their handlers: the wizard
// steps, the control-target dialogs and the messages around them. `overlay`
// is the targeting overlay whose steps the dialogs move.
Item {
    id: root

    property var overlay: null
    readonly property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    readonly property var targetsModel: mainData ? mainData.controlTargetsModel : null
    readonly property var unsurveyedModel: mainData ? mainData.unSurveyedControlTargetsModel : null
    readonly property var distancesModel: mainData ? mainData.controlTargetDistancesModel : null
    readonly property var settings: mainData ? mainData.globalSettings : null
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property int unsurveyedCount: unsurveyedModel ? unsurveyedModel.count : 0
    readonly property int targetCount: targetsModel ? targetsModel.count : 0

    readonly property alias targetTypeDialog: targetTypeDialog
    readonly property alias detectionFailureDialog: detectionFailureDialog
    readonly property alias newTargetingWarning: newTargetingWarning
    readonly property alias manageDialog: manageDialog
    readonly property alias removeAllDialog: removeAllDialog
    readonly property alias targetDialog: targetDialog
    readonly property alias distanceDialog: distanceDialog
    readonly property alias fileOptionsDialog: fileOptionsDialog
    readonly property alias overwriteDialog: overwriteDialog
    readonly property alias messageDialog: messageDialog
    readonly property alias modeDialog: modeDialog
    readonly property alias instructionDialog: instructionDialog
    readonly property alias doneDialog: doneDialog
    readonly property alias removeTargetingDataDialog: removeTargetingDataDialog

    anchors.fill: parent

    function closeStepDialogs() {
        targetTypeDialog.close();
        manageDialog.close();
        instructionDialog.close();
        modeDialog.close();
    }

    function showMessage(title, text) {
        messageDialog.title = title;
        messageDialog.contentText = text;
        messageDialog.show();
    }

    // --- Step 2: the target list. Only a pass coming from step 1 starts
    // with an empty list, and targets the user has are removed only on
    // their word; returning from a later step keeps them.
    function enterTargetPositions(fromTargetType) {
        if (!fromTargetType) {
            manageDialog.show();
            return;
        }
        if (targetCount > 0 || (distancesModel && distancesModel.count > 0)) {
            removeAllDialog.showManageAfter = true;
            removeAllDialog.show();
            return;
        }
        targetingItem.clearAllControlTargetsAndAssociations();
        manageDialog.show();
    }

    // --- Step 1: the target type.
    function aprilTagChosen() { return aprilTagChoice.checked; }
    function checkDetections(aprilTags) {
        var total = aprilTags ? targetingItem.totalNumberAprilTags : targetingItem.totalNumberChessCorners;
        var frames = aprilTags ? targetingItem.numberQuincesAtLeastOneAprilTag : targetingItem.numberQuincesAtLeastOneChessCorner;
        if (total < 2 || frames < 2) {
            showDetectionFailure(aprilTags, total, frames);
            return false;
        }
        return true;
    }
    function showDetectionFailure(aprilTags, total, frames) {
        var kind = aprilTags ? qsTr("AprilTag") : qsTr("checkerboard");
        var text = qsTr("The %1 target detection could not detect enough targets.").arg(kind) + "\n"
                 + qsTr("2 unique targets in different frames are required for targeting.") + "\n\n"
                 + qsTr("Number of frames with detected %1 targets: ").arg(kind) + frames + "\n"
                 + qsTr("Number of %1 targets overall: ").arg(kind) + total + "\n\n";
        if (!aprilTags)
            text += qsTr("You can add custom (non-checkerboard) targets.");
        detectionFailureDialog.aprilTags = aprilTags;
        detectionFailureDialog.contentText = text;
        detectionFailureDialog.show();
    }
    function targetTypeNext() {
        var aprilTags = aprilTagChosen();
        overlay.aprilTagMode = aprilTags;
        if (aprilTags && !targetingItem.haveDoneAprilTagDetection) {
            targetingItem.trigger_DetectAprilTags2DInAllQuinces();
            return;
        }
        if (!aprilTags && !targetingItem.haveDoneChessCornerDetection) {
            targetingItem.trigger_DetectChessCornersInAllQuinces(true);
            return;
        }
        if (!checkDetections(aprilTags))
            return;
        if (targetingItem.targetFit_RMS > 0 && targetingItem.targetFit_mode === aprilTags) {
            newTargetingWarning.show();
            return;
        }
        overlay.goNextInWorkflow();
    }
    function detectionFinished(aprilTags) {
        if (!overlay || overlay.currentStep !== 1 || !checkDetections(aprilTags))
            return;
        overlay.goNextInWorkflow();
    }

    // Leaving the target list with "Next".
    function manageNext() {
        if (overlay.numTargetDistances === 0) {
            overlay.wizardMode = overlay.mode_SurveyedTargetsOnly;
            overlay.goToStepInWorkflow(5);
        } else if (targetCount - unsurveyedCount > 0) {
            overlay.goToStepInWorkflow(3);
        } else {
            overlay.wizardMode = overlay.mode_DistancesOnly;
            overlay.goToStepInWorkflow(5);
        }
    }

    // --- Targets and distances.
    function editTarget(row) {
        var record = targetsModel.controlTargetData[row];
        var position = record.targetPosition;
        targetDialog.showForChangeControlPoint(record.targetName, (position.x / unitScale).toFixed(unitDecimals),
                                               (position.y / unitScale).toFixed(unitDecimals),
                                               (position.z / unitScale).toFixed(unitDecimals), record.targetIsReal);
    }
    function applyTarget() {
        if (settings)
            settings.lastUsedControlFileNEZ = targetDialog.isNEZ ? 1 : 0;
        var surveyed = targetDialog.inputIsSurveyed;
        var x = surveyed ? targetDialog.inputX * unitScale : 0;
        var y = surveyed ? targetDialog.inputY * unitScale : 0;
        var z = surveyed ? targetDialog.inputZ * unitScale : 0;
        var index = targetDialog.editMode
                    ? targetingItem.changeControlTarget(targetDialog.oldTargetName, targetDialog.inputName, x, y, z, surveyed)
                    : targetingItem.addControlTarget(targetDialog.inputName, x, y, z, surveyed);
        if (index < 0) {
            showMessage(qsTr("Error"), qsTr("Failed to add control target. Make sure the target name/ID is unique!"));
            return;
        }
        if (targetDialog.kfIndex >= 0 && targetDialog.ccIndex >= 0)
            targetingItem.setChessCornerTargetAssociation(targetDialog.kfIndex, targetDialog.ccIndex, index);
    }
    function reportDistanceResult(result) {
        if (result < 0)
            showMessage(qsTr("Error"), qsTr("Failed to add or change normative distance between un-surveyed targets!"));
    }
    function showAprilTagTargetFailure(tagId) {
        showMessage(qsTr("Error"), qsTr("Failed set AprilTag as control target. ")
                    + qsTr("Make sure you have a control target with the ID:") + "\"" + tagId + "\"" + ".");
    }

    // --- Control files.
    function loadControlFile() {
        mainData.showOpenFileDialogWithFilterIndex(qsTr("Please select a control file to open"),
            mainData.getLastValidControlFileFolder(false), mainData.fileDialogConfig.nameFilterListControlTargetFilesRead,
            settings.lastUsedControlFileReadFormat, function(success, path) {
                if (success)
                    fileOptionsDialog.openFor(true, path);
            });
    }
    function saveControlFile() {
        var suggestion = overlay && overlay.sceneFileName ? overlay.sceneFileName.replace(/^.*[\/\\]/, "").replace(/\.[^.]*$/, "") : "";
        mainData.showSaveFileDialog(qsTr("Save control file as.."), mainData.getLastValidControlFileFolder(true),
            mainData.fileDialogConfig.nameFilterListControlTargetFilesWrite, settings.lastUsedControlFileWriteFormat,
            suggestion, function(success, path) {
                if (success)
                    fileOptionsDialog.openFor(false, path);
            });
    }
    function folderOf(path) {
        var cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
        return cut > 0 ? path.substring(0, cut) : path;
    }
    function applyFileOptions() {
        var dialog = fileOptionsDialog;
        settings.lastUsedControlFileUnitIndex = dialog.unitIndex;
        settings.lastUsedControlFileNEZ = dialog.nez ? 1 : 0;
        settings.lastUsedControlFileFolder = folderOf(dialog.path);
        var scale = mainData.unitOptions ? mainData.unitOptions.getUnitScale(dialog.unitIndex) : 1.0;
        if (dialog.isImport) {
            if (!targetingItem.loadTargetsFromFile("file://" + dialog.path, scale, dialog.nez, true))
                showMessage(qsTr("No Control Targets Loaded!"),
                            qsTr("No control targets were loaded. The file may have a wrong format or be corrupted in another way."));
            return;
        }
        if (fileUtils.checkIfFileExists(dialog.path)) {
            overwriteDialog.contentText = qsTr("File ") + "\"" + dialog.path + "\"" + qsTr(" already exists.");
            overwriteDialog.scale_ = scale;
            overwriteDialog.show();
            return;
        }
        writeControlFile(dialog.path, scale, dialog.nez);
    }
    function writeControlFile(path, scale, nez) {
        if (!targetingItem.saveTargetsToFile(path, 1 / scale, nez))
            console.log("Failed to write control targets file!");
    }

    // --- Dialogs.
    QQC2Dialog {
        id: targetTypeDialog
        objectName: "targetTypeDialog"
        title: qsTr("Targeting Wizard")
        contentText: qsTr("Please choose the type of target to use.")
        dialogWidth: popupParent ? popupParent.width : 800
        dismissOutside: false
        buttonsCloseAutomatically: false
        posButtonLabel: qsTr("Next")
        negButtonLabel: root.overlay && root.overlay.startedFromOptimizeDialog ? qsTr("Back") : qsTr("Cancel")
        highlightButton: cButtonYes
        onPosButtonPressed: root.targetTypeNext()
        // Ending the wizard shows the optimisation dialog again where it came from there.
        onNegButtonPressed: root.overlay.stopWorkflow()
        StyledRadioButton { id: aprilTagChoice; objectName: "aprilTagChoice"; text: qsTr("Use AprilTag targets"); checked: true }
        StyledRadioButton { id: chessChoice; objectName: "chessChoice"; text: qsTr("Use Checkerboard targets or other custom targets") }
    }

    QQC2Dialog {
        id: detectionFailureDialog
        objectName: "detectionFailureDialog"
        property bool aprilTags: true
        title: qsTr("Could not detect enough targets")
        dismissOutside: false
        posButtonLabel: aprilTags ? qsTr("Okay") : qsTr("Add custom targets")
        negButtonLabel: aprilTags ? "" : qsTr("Back")
        onPosButtonPressed: if (!aprilTags) root.overlay.goNextInWorkflow()
    }

    QQC2Dialog {
        id: newTargetingWarning
        objectName: "newTargetingWarning"
        title: qsTr("Targeting Wizard - Warning")
        contentText: qsTr("It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?")
        dismissOutside: false
        posButtonLabel: qsTr("Continue Anyway")
        negButtonLabel: qsTr("Cancel")
        onPosButtonPressed: {
            root.targetingItem.clearAllAssociations();
            root.targetingItem.clearTargetFit();
            root.overlay.aprilTagMode = root.aprilTagChosen();
            root.overlay.goNextInWorkflow();
        }
    }

    ManageTargetsDialog {
        id: manageDialog
        objectName: "manageTargetsDialog"
        enableSave: root.targetCount > 0 || root.unsurveyedCount > 0
        enableNewDistance: root.unsurveyedCount >= 2
        onPosButtonPressed: root.manageNext()
        onNegButtonPressed: root.overlay.goBackInWorkflow()
        onLoadControlFile: root.loadControlFile()
        onSaveControlFile: root.saveControlFile()
        onClearAll: { removeAllDialog.showManageAfter = false; removeAllDialog.show(); }
        onNewTarget: targetDialog.showForNewControlPoint(-1, -1)
        onNewDistance: distanceDialog.showForNewDistance()
        onRequestControlEdit: root.editTarget(row)
        onRequestDistanceEdit: distanceDialog.showForChangeDistance(root.distancesModel.getIndex1(row), root.distancesModel.getIndex2(row))
        onRequestDeleteControlTarget: root.targetingItem.deleteControlTarget(selected_index)
        onRequestDeleteControlDistance: root.targetingItem.deleteControlTargetDistance(selected_index)
    }

    QQC2Dialog {
        id: removeAllDialog
        objectName: "removeAllTargetsDialog"
        // Set when the wizard asks on entering the target list, which is
        // shown after the answer either way.
        property bool showManageAfter: false
        title: qsTr("Remove All Targets")
        contentText: qsTr("Warning:\nThis will remove all control targets, target associations and any reference distances.\nContinue?")
        dismissOutside: false
        posButtonLabel: qsTr("Okay")
        negButtonLabel: qsTr("Cancel")
        onPosButtonPressed: {
            root.targetingItem.clearAllControlTargetsAndAssociations();
            if (showManageAfter)
                manageDialog.show();
        }
        onNegButtonPressed: if (showManageAfter) manageDialog.show()
    }

    AddChangeTargetDialog {
        id: targetDialog
        objectName: "targetDialog"
        onPosButtonPressed: root.applyTarget()
    }

    AddChangeDistanceDialog {
        id: distanceDialog
        objectName: "distanceDialog"
        onRequestNewDistance: root.reportDistanceResult(root.targetingItem.addControlTargetDistance(indx1, indx2, distance))
        onRequestChangeDistance: root.reportDistanceResult(root.targetingItem.changeControlTargetDistance(oldindx1, oldindx2, newindx1, newindx2, newdistance))
    }

    QQC2Dialog {
        id: fileOptionsDialog
        objectName: "fileOptionsDialog"
        property bool isImport: true
        property string path: ""
        property int unitIndex: 0
        property bool nez: false
        function openFor(importing, filePath) {
            isImport = importing;
            path = filePath;
            unitIndex = root.settings.lastUsedControlFileUnitIndex;
            nez = root.settings.lastUsedControlFileNEZ === 1;
            show();
        }
        title: qsTr("Survey Control File Options")
        contentText: isImport ? qsTr("Please chooses the unit and coordinate system type of the file to import:")
                              : qsTr("Please chooses the unit and coordinate system type of the file to export:")
        posButtonLabel: qsTr("Okay")
        negButtonLabel: qsTr("Cancel")
        dismissOutside: false
        onPosButtonPressed: root.applyFileOptions()
        Row {
            spacing: styles.iconSpacing
            ComboBoxHV {
                model: mainData && mainData.unitOptions ? mainData.unitOptions.getStringList() : []
                controlValue: fileOptionsDialog.unitIndex
                onSelected: fileOptionsDialog.unitIndex = selectedIndex
            }
            ComboBoxHV {
                model: [qsTr("X Y Z (default/right handed)"), qsTr("N E Z (geodetic/left handed)")]
                controlValue: fileOptionsDialog.nez ? 1 : 0
                onSelected: fileOptionsDialog.nez = selectedIndex === 1
            }
        }
    }

    QQC2Dialog {
        id: overwriteDialog
        objectName: "overwriteDialog"
        property real scale_: 1.0
        title: qsTr("Overwrite Control Target File?")
        posButtonLabel: qsTr("Overwrite")
        negButtonLabel: qsTr("Cancel")
        onPosButtonPressed: root.writeControlFile(fileOptionsDialog.path, scale_, fileOptionsDialog.nez)
    }

    QQC2Dialog {
        id: messageDialog
        objectName: "targetingMessageDialog"
        posButtonLabel: qsTr("Okay")
    }

    QQC2Dialog {
        id: modeDialog
        objectName: "modeDialog"
        title: qsTr("Targeting Wizard")
        contentText: qsTr("Please choose if you want to associate surveyed targets or use only distances.")
        dismissOutside: false
        buttonsCloseAutomatically: false
        posButtonLabel: qsTr("Next")
        negButtonLabel: qsTr("Back")
        highlightButton: cButtonYes
        onPosButtonPressed: {
            root.overlay.wizardMode = surveyedChoice.checked ? root.overlay.mode_SurveyedTargetsOnly : root.overlay.mode_DistancesOnly;
            root.overlay.goToStepInWorkflow(5);
        }
        onNegButtonPressed: root.overlay.goToStepInWorkflow(2)
        StyledRadioButton { id: surveyedChoice; objectName: "surveyedOnlyChoice"; text: qsTr("Surveyed targets only"); checked: true }
        StyledRadioButton { objectName: "distancesOnlyChoice"; text: qsTr("Distances only") }
    }

    TargetsInstructionDialog {
        id: instructionDialog
        objectName: "instructionDialog"
        overlay: root.overlay
    }

    QQC2Dialog {
        id: doneDialog
        objectName: "doneDialog"
        readonly property bool distancesMode: root.overlay && root.overlay.wizardMode === root.overlay.mode_DistancesOnly
        readonly property bool optimized: root.overlay && root.overlay.sceneIsOptimized
        title: qsTr("Targeting Wizard")
        dialogWidth: popupParent ? popupParent.width : 800
        dismissOutside: false
        contentText: {
            var text = qsTr("Targeting finished. ") + "\n\n";
            if (distancesMode) {
                if (!optimized)
                    text += qsTr("You can now use the distances in the optimization. ") + "\n\n";
            } else {
                text += qsTr("The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.") + "\n\n";
                if (!optimized)
                    text += qsTr("You can now use targeting in the optimization.");
            }
            return text;
        }
        negButtonLabel: qsTr("Back")
        posButtonLabel: qsTr("Close")
        abortButtonLabel: qsTr("Close and Optimize")
        onNegButtonPressed: root.overlay.goToStepInWorkflow(5)
        onPosButtonPressed: root.overlay.closeWorkflow()
        onAbortButtonPressed: root.overlay.closeAndOptimize()
    }

    QQC2Dialog {
        id: removeTargetingDataDialog
        objectName: "removeTargetingDataDialog"
        title: qsTr("Remove Targeting Data")
        contentText: qsTr("Warning:\nThis will remove all of the results of the target fit, the control targets and any associations.\nContinue?")
        posButtonLabel: qsTr("Okay")
        negButtonLabel: qsTr("Cancel")
        onPosButtonPressed: {
            instructionDialog.clearTexts();
            root.targetingItem.clearTargetingData();
        }
    }

    Connections {
        target: root.targetingItem
        ignoreUnknownSignals: true
        function onChessCornerDetectionFinished() { root.detectionFinished(false); }
        function onAprilTagDetectionFinished() { root.detectionFinished(true); }
    }
}
