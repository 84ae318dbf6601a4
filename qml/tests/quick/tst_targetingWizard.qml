import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"

// The targeting wizard and its control-target dialogs over stand-ins of the
// targeting item and its models.
TestCase {
    id: testCase
    name: "TargetingWizard"
    when: windowShown
    width: 1400
    height: 1000
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }

    QtObject {
        id: settings
        property int unitChoiceIndex: 0
        property int lastUsedControlFileNEZ: 0
        property int lastUsedControlFileUnitIndex: 0
        property int lastUsedControlFileReadFormat: 0
        property int lastUsedControlFileWriteFormat: 0
        property string lastUsedControlFileFolder: ""
    }
    ListModel {
        id: targetsModel
        property var controlTargetData: []
    }
    ListModel {
        id: unsurveyedModel
        property var unSurveyedControlTargetNames: []
        function getControlTargetIndex(row) { return row; }
    }
    ListModel {
        id: distancesModel
        property int numAssociated: 0
        function findDistanceIndex(a, b) { return -1; }
        function getIndex1(row) { return 0; }
        function getIndex2(row) { return 1; }
        function getDistance(row) { return 0; }
    }
    QtObject { id: chessCorners; property int numUniqueAssociations: 0 }
    QtObject { id: aprilTagManager; property int numUniqueActiveAssociations: 0 }
    QtObject {
        id: targeting
        property real targetFit_RMS: -1
        property real targetFit_maxDev: -1
        property real targetFit_residualBound: -1
        property real targetFit_largestDeviationBound: -1
        property int targetFit_errorFlags: 0
        property bool targetFit_mode: false
        property int targetFit_numMatched: 0
        property bool haveDoneChessCornerDetection: true
        property bool haveDoneAprilTagDetection: true
        property int totalNumberChessCorners: 10
        property int totalNumberAprilTags: 10
        property int numberQuincesAtLeastOneChessCorner: 3
        property int numberQuincesAtLeastOneAprilTag: 3
        property int clears: 0
        property int chessDetections: 0
        property var distancesAdded: []
        function trigger_DetectChessCornersInAllQuinces(suppressAprilTags) { ++chessDetections; }
        property var savedFiles: []
        property var loadedFiles: []
        property bool loadSucceeds: true
        function saveTargetsToFile(path, scale, nez) { savedFiles.push([path, scale, nez]); return true; }
        function loadTargetsFromFile(url, scale, nez, overwrite) { loadedFiles.push([url, scale, nez, overwrite]); return loadSucceeds; }
        function addControlTargetDistance(a, b, d) { distancesAdded.push([a, b, d]); return 0; }
        property var added: []
        property int fits: 0
        signal targetFitHasFinished(bool hasFit)
        signal fitControlTargetsChanged(bool hasFit)
        signal chessCornerDetectionFinished()
        signal aprilTagDetectionFinished()
        function addControlTarget(name, x, y, z, isReal) {
            added.push([name, x, y, z, isReal]);
            for (var i = 0; i < targetsModel.count; ++i) {
                if (targetsModel.get(i).controlTargetName === name)
                    return -1;
            }
            targetsModel.append({ controlTargetName: name, controlTargetX: x, controlTargetY: y, controlTargetZ: z, controlTargetIsReal: isReal });
            return targetsModel.count - 1;
        }
        function clearAllControlTargetsAndAssociations() { ++clears; targetsModel.clear(); distancesModel.clear(); }
        function clearAllAssociations() {}
        function clearTargetFit() {}
        function fitControlTargets(lhs, user) { ++fits; }
        function fitAprilTagsToControlTargets(lhs) { ++fits; }
        function onFitControlTargetsChanged(hasFit) {}
        function setChessCornerTargetAssociation(kf, cc, target) { return true; }
    }
    QtObject { id: coordinateItem; property bool controlTargetCoordSysAvailable: false }
    property var mainData: QtObject {
        property var hvTargetingItemObject: targeting
        property var controlTargetsModel: targetsModel
        property var unSurveyedControlTargetsModel: unsurveyedModel
        property var controlTargetDistancesModel: distancesModel
        property var chessCornersManager: chessCorners
        property var sceneAprilTags2DManager: aprilTagManager
        property var sceneAprilTags2DModel: null
        property var hvFeatureCollectionItemObject: coordinateItem
        property var globalSettings: settings
        property var unitOptions: null
        property int selectedUnitIndex: 0
        property real selectedUnitScale: 1.0
        property int selectedUnitNumberOfDecimals: 0
        property string selectedUnitShortName: "mm"
    }
    QtObject { id: sceneView; property bool processed: false; property bool targetingAprilTagMode: false; property int activeCoordSystem: 0 }
    QtObject {
        id: fakePage
        property int interactionMode: 5
        property int viewMode: 0
        property int sensorFrameIndex: -1
        property var loadedSceneVI: sceneView
        property string hvFile: "/scans/room.hv"
    }

    Component { id: overlayComponent; View3DTargetingOverlay { view3d: fakePage } }

    function init() {
        targetsModel.clear();
        distancesModel.clear();
        targeting.clears = 0;
        targeting.added = [];
        targeting.targetFit_RMS = -1;
        targeting.targetFit_maxDev = -1;
        targeting.targetFit_residualBound = -1;
        targeting.targetFit_largestDeviationBound = -1;
        targeting.targetFit_errorFlags = 0;
        targeting.targetFit_mode = false;
        targeting.haveDoneChessCornerDetection = true;
        targeting.chessDetections = 0;
        targeting.distancesAdded = [];
        targeting.savedFiles = [];
        targeting.loadedFiles = [];
        targeting.loadSucceeds = true;
        unsurveyedModel.clear();
        unsurveyedModel.unSurveyedControlTargetNames = [];
        chessCorners.numUniqueAssociations = 0;
        aprilTagManager.numUniqueActiveAssociations = 0;
        fakePage.interactionMode = 5;
        settings.lastUsedControlFileNEZ = 0;
        coordinateItem.controlTargetCoordSysAvailable = false;
        sceneView.activeCoordSystem = 0;
    }

    function startWizard() {
        var overlay = createTemporaryObject(overlayComponent, testCase);
        compare(overlay.currentStep, 1);
        tryVerify(function() { return overlay.dialogs.targetTypeDialog.popup.opened; });
        return overlay;
    }

    function addTarget(overlay, name, first, second, third, nez) {
        var dialog = overlay.dialogs.targetDialog;
        dialog.showForNewControlPoint(-1, -1);
        dialog.setOrder(nez === true);
        dialog.inputName = name;
        dialog.field1.text = first;
        dialog.field2.text = second;
        dialog.field3.text = third;
        dialog.clickPosButton();
    }

    function test_targetTypeNextEmptiesTheTargetListOnce() {
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        compare(overlay.currentStep, 2);
        compare(targeting.clears, 1);
        tryVerify(function() { return overlay.dialogs.manageDialog.popup.opened; });
    }

    // Returning from the mode dialog must not lose the targets entered.
    function test_backFromTheModeDialogKeepsTheTargets() {
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        addTarget(overlay, "A", "1", "2", "3");
        distancesModel.append({ controlTargetDistanceName1: "A", controlTargetDistanceName2: "B", controlTargetDistanceDist: 100 });
        overlay.dialogs.manageDialog.clickPosButton();
        compare(overlay.currentStep, 3);
        tryVerify(function() { return overlay.dialogs.modeDialog.popup.opened; });
        overlay.dialogs.modeDialog.clickNegButton();
        compare(overlay.currentStep, 2);
        compare(targeting.clears, 1);
        compare(targetsModel.count, 1);
        tryVerify(function() { return overlay.dialogs.manageDialog.popup.opened; });
        verify(!overlay.dialogs.removeAllDialog.popup.visible);
    }

    // A new pass over existing targets asks first; only "Okay" removes them.
    function test_aNewPassRemovesExistingTargetsOnlyOnTheUsersWord() {
        targetsModel.append({ controlTargetName: "Kept", controlTargetX: 1, controlTargetY: 2, controlTargetZ: 3, controlTargetIsReal: true });
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        tryVerify(function() { return overlay.dialogs.removeAllDialog.popup.opened; });
        compare(overlay.dialogs.removeAllDialog.title, "Remove All Targets");
        compare(targeting.clears, 0);
        overlay.dialogs.removeAllDialog.clickNegButton();
        compare(targetsModel.count, 1);
        tryVerify(function() { return overlay.dialogs.manageDialog.popup.opened; });

        overlay.goToStepInWorkflow(1);
        overlay.dialogs.targetTypeDialog.clickPosButton();
        tryVerify(function() { return overlay.dialogs.removeAllDialog.popup.opened; });
        overlay.dialogs.removeAllDialog.clickPosButton();
        compare(targeting.clears, 1);
        compare(targetsModel.count, 0);
        tryVerify(function() { return overlay.dialogs.manageDialog.popup.opened; });
    }

    function test_northingAndEastingAreSentAsYAndX() {
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        addTarget(overlay, "NE", "1", "2", "3", true);
        compare(targeting.added, [["NE", 2, 1, 3, true]]);
        compare(settings.lastUsedControlFileNEZ, 1);
        // The table shows N from Y and E from X.
        var table = overlay.dialogs.manageDialog.targetTable;
        tryVerify(function() { return table.itemAtIndex(0) !== null; });
        compare(table.itemAtIndex(0).cells.slice(0, 3), ["NE", "1", "2"]);
    }

    function test_aScaleTargetIsSentAtTheOrigin() {
        var overlay = startWizard();
        var dialog = overlay.dialogs.targetDialog;
        dialog.showForNewControlPoint(-1, -1);
        dialog.inputName = "S";
        dialog.inputIsSurveyed = false;
        dialog.field1.text = "5";
        dialog.clickPosButton();
        compare(targeting.added, [["S", 0, 0, 0, false]]);
    }

    function test_aDuplicateNameIsRefused() {
        var overlay = startWizard();
        addTarget(overlay, "T1", "1", "1", "1");
        addTarget(overlay, "T1", "2", "2", "2");
        var message = overlay.dialogs.messageDialog;
        tryVerify(function() { return message.popup.opened; });
        compare(message.contentText, "Failed to add control target. Make sure the target name/ID is unique!");
        compare(targetsModel.count, 1);
    }

    function test_fitGrades_data() {
        return [
            { tag: "good", rms: 24.99, flags: 0, expected: 1 },
            { tag: "exactly 25 mm is high", rms: 25.0, flags: 0, expected: 0 },
            { tag: "flag 4 is high", rms: 1, flags: 4, expected: 0 },
            { tag: "flag 2 failed", rms: 1, flags: 2, expected: -1 },
            { tag: "flag 16 refused, however small the RMS", rms: 1, flags: 16, expected: -1 },
            { tag: "flags 2 and 32 one key frame", rms: 1, flags: 34, expected: -1 },
            { tag: "flag 1 no fit, an earlier fit's figures", rms: 1, flags: 1, expected: -1 },
            { tag: "no fit", rms: -1, flags: 0, expected: -1 },
        ];
    }
    function test_fitGrades(data) {
        var overlay = startWizard();
        targeting.targetFit_RMS = data.rms;
        targeting.targetFit_errorFlags = data.flags;
        compare(overlay.dialogs.instructionDialog.evaluateFit(), data.expected);
    }

    function test_aChessboardFitOfExactly25MillimetresIsReportedAsHigh() {
        var overlay = startWizard();
        overlay.aprilTagMode = false;
        overlay.wizardMode = overlay.mode_SurveyedTargetsOnly;
        chessCorners.numUniqueAssociations = 3;
        overlay.timesShownInstructions = 1;
        overlay.goToStepInWorkflow(5);
        var dialog = overlay.dialogs.instructionDialog;
        tryVerify(function() { return dialog.popup.opened; });
        targeting.targetFit_RMS = 25.0;
        targeting.targetFit_numMatched = 3;
        targeting.fitControlTargetsChanged(true);
        targeting.targetFitHasFinished(true);
        compare(dialog.mainText, "The mean error of the target fit is 25 mm which is higher than the threshold of 25 mm.\n"
                                 + "Please check that there are no wrong target associations.\n");
        compare(dialog.bottomText, "You can also continue using this target fit.\n");
        compare(dialog.mainTextColor, dialog.warningColor);
        verify(dialog.nextEnabled);
        verify(dialog.showReport);
    }

    // Tags on one line: the fit says why it could not be made, and the
    // wizard does not go on.
    function test_targetsOnOneLineAreNamedAsTheReason() {
        var overlay = startWizard();
        overlay.aprilTagMode = true;
        overlay.wizardMode = overlay.mode_SurveyedTargetsOnly;
        aprilTagManager.numUniqueActiveAssociations = 4;
        overlay.goToStepInWorkflow(5);
        var dialog = overlay.dialogs.instructionDialog;
        tryVerify(function() { return dialog.popup.opened; });
        targeting.targetFit_RMS = 6.5;
        targeting.targetFit_errorFlags = 9;
        targeting.fitControlTargetsChanged(false);
        targeting.targetFitHasFinished(false);
        compare(dialog.mainText, "The target fit couldn't be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.\n\n"
                                 + "Please associate at least 3 different targets that do not lie on one line.\n\n");
        compare(dialog.mainTextColor, dialog.warningColor);
        verify(!dialog.nextEnabled);
    }

    // A fit the engine refused: the result step names the reason and its
    // figures, and the wizard does not go on with it.
    function test_refusedFitsNameTheirReason_data() {
        return [
            { tag: "residuals above their bounds", flags: 16,
              text: "The control targets do not fit the scan: they lie 11 mm (RMS, largest 15 mm) from where the scan sees them, "
                    + "more than the 8 mm (RMS, 33 mm each) that target measurements allow. The fit was not used.\n\n"
                    + "Please check the survey control coordinates, their units and handedness, and the target associations.\n\n" },
            { tag: "one key frame", flags: 34,
              text: "The target fit couldn't be checked: the scan has only one key frame.\n\n"
                    + "Please use a scan with at least two key frames.\n\n" },
        ];
    }
    function test_refusedFitsNameTheirReason(data) {
        var overlay = startWizard();
        overlay.aprilTagMode = true;
        overlay.wizardMode = overlay.mode_SurveyedTargetsOnly;
        aprilTagManager.numUniqueActiveAssociations = 4;
        overlay.goToStepInWorkflow(5);
        var dialog = overlay.dialogs.instructionDialog;
        tryVerify(function() { return dialog.popup.opened; });
        targeting.targetFit_RMS = 11.2;
        targeting.targetFit_maxDev = 14.9;
        targeting.targetFit_residualBound = 7.5;
        targeting.targetFit_largestDeviationBound = 33;
        targeting.targetFit_errorFlags = data.flags;
        targeting.fitControlTargetsChanged(false);
        targeting.targetFitHasFinished(false);
        compare(dialog.mainText, data.text);
        compare(dialog.mainTextColor, dialog.warningColor);
        verify(!dialog.nextEnabled);
    }

    function test_closeUsesTheTargetSystemOnlyWhereOneExists_data() {
        return [ { tag: "not georeferenced", available: false, expected: 0 }, { tag: "available", available: true, expected: 2 } ];
    }
    function test_closeUsesTheTargetSystemOnlyWhereOneExists(data) {
        var overlay = startWizard();
        overlay.aprilTagMode = true;
        coordinateItem.controlTargetCoordSysAvailable = data.available;
        overlay.goToStepInWorkflow(6);
        tryVerify(function() { return overlay.dialogs.doneDialog.popup.opened; });
        overlay.dialogs.doneDialog.clickPosButton();
        compare(sceneView.activeCoordSystem, data.expected);
        verify(sceneView.targetingAprilTagMode);
        compare(overlay.currentStep, 0);
        compare(fakePage.interactionMode, 0);
    }

    function test_propagateNeedsThreeAssociations() {
        var overlay = startWizard();
        overlay.aprilTagMode = false;
        chessCorners.numUniqueAssociations = 2;
        verify(!overlay.sideBar.propagateButton.enabled);
        chessCorners.numUniqueAssociations = 3;
        verify(overlay.sideBar.propagateButton.enabled);
    }

    // Chessboard targets before any detection: the detection starts, the
    // dialog stays, and the wizard moves on when enough were found.
    function test_chessboardDetectionRunsFirstAndTheWizardMovesOnAfterIt() {
        targeting.haveDoneChessCornerDetection = false;
        var overlay = startWizard();
        findChild(overlay.dialogs.targetTypeDialog.popup.contentItem, "chessChoice").checked = true;
        overlay.dialogs.targetTypeDialog.clickPosButton();
        compare(targeting.chessDetections, 1);
        compare(overlay.currentStep, 1);
        verify(overlay.dialogs.targetTypeDialog.popup.visible);
        targeting.numberQuincesAtLeastOneChessCorner = 1;
        targeting.chessCornerDetectionFinished();
        compare(overlay.currentStep, 1);
        tryVerify(function() { return overlay.dialogs.detectionFailureDialog.popup.opened; });
        verify(overlay.dialogs.detectionFailureDialog.contentText.indexOf("Number of frames with detected checkerboard targets: 1") > 0);
        overlay.dialogs.detectionFailureDialog.clickNegButton();
        targeting.numberQuincesAtLeastOneChessCorner = 3;
        targeting.chessCornerDetectionFinished();
        compare(overlay.currentStep, 2);
        verify(!overlay.aprilTagMode);
    }

    function test_aPreviousFitOfTheSameTypeAsksFirst_data() {
        return [ { tag: "same type", fitMode: true, asks: true }, { tag: "other type", fitMode: false, asks: false } ];
    }
    function test_aPreviousFitOfTheSameTypeAsksFirst(data) {
        targeting.targetFit_RMS = 3;
        targeting.targetFit_mode = data.fitMode;
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        compare(overlay.currentStep, data.asks ? 1 : 2);
        if (!data.asks)
            return;
        tryVerify(function() { return overlay.dialogs.newTargetingWarning.popup.opened; });
        overlay.dialogs.newTargetingWarning.clickPosButton();
        compare(overlay.currentStep, 2);
    }

    function test_distancesWithoutSurveyedTargetsGoStraightToTheResult() {
        var overlay = startWizard();
        overlay.dialogs.targetTypeDialog.clickPosButton();
        targetsModel.append({ controlTargetName: "A", controlTargetX: 0, controlTargetY: 0, controlTargetZ: 0, controlTargetIsReal: false });
        unsurveyedModel.append({ unSurveyedControlTargetName: "A" });
        distancesModel.append({ controlTargetDistanceName1: "A", controlTargetDistanceName2: "B", controlTargetDistanceDist: 100 });
        overlay.dialogs.manageDialog.clickPosButton();
        compare(overlay.currentStep, 5);
        compare(overlay.wizardMode, overlay.mode_DistancesOnly);
    }

    function test_theNewDistanceButtonNeedsTwoUnsurveyedTargets() {
        var overlay = startWizard();
        var manage = overlay.dialogs.manageDialog;
        unsurveyedModel.append({ unSurveyedControlTargetName: "A" });
        verify(!manage.enableNewDistance);
        unsurveyedModel.append({ unSurveyedControlTargetName: "B" });
        verify(manage.enableNewDistance);
        unsurveyedModel.unSurveyedControlTargetNames = ["A", "B"];
        var dialog = overlay.dialogs.distanceDialog;
        dialog.showForNewDistance();
        dialog.box1.select(0);
        verify(!dialog.distanceEditable);
        dialog.box2.select(1);
        verify(dialog.distanceEditable);
        dialog.distanceField.text = "2.5";
        dialog.clickPosButton();
        compare(targeting.distancesAdded, [[0, 1, 2.5]]);
    }

    function test_savingOverAnExistingFileAsksFirst() {
        var existing = String(Qt.resolvedUrl("tst_targetingWizard.qml")).replace(/^file:\/\//, "");
        verify(fileUtils.checkIfFileExists(existing));
        var overlay = startWizard();
        var options = overlay.dialogs.fileOptionsDialog;
        options.openFor(false, existing);
        options.nez = true;
        options.clickPosButton();
        var overwrite = overlay.dialogs.overwriteDialog;
        tryVerify(function() { return overwrite.popup.opened; });
        compare(overwrite.contentText, "File \"" + existing + "\" already exists.");
        overwrite.clickNegButton();
        compare(targeting.savedFiles, []);
        options.openFor(false, existing);
        options.clickPosButton();
        tryVerify(function() { return overwrite.popup.opened; });
        overwrite.clickPosButton();
        compare(targeting.savedFiles, [[existing, 1, settings.lastUsedControlFileNEZ === 1]]);
    }

    function test_aFileWithoutTargetsIsReported() {
        targeting.loadSucceeds = false;
        var overlay = startWizard();
        overlay.dialogs.fileOptionsDialog.openFor(true, "/surveys/points.csv");
        overlay.dialogs.fileOptionsDialog.clickPosButton();
        compare(targeting.loadedFiles.length, 1);
        compare(targeting.loadedFiles[0][0], "file:///surveys/points.csv");
        compare(targeting.loadedFiles[0][3], true);
        var message = overlay.dialogs.messageDialog;
        tryVerify(function() { return message.popup.opened; });
        compare(message.title, "No Control Targets Loaded!");
        compare(settings.lastUsedControlFileFolder, "/surveys");
    }
}
