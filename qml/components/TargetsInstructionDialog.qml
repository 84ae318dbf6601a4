import QtQuick 2.9
import "../styles"

// The result step of the targeting wizard: starts a fit each time it is
// shown and explains its outcome when the targeting item reports it.
QQC2Dialog {
    id: root

    property var overlay: null
    readonly property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    // The bad-fit threshold, millimetres.
    readonly property real badFitRMS_mm: 25.0
    readonly property color warningColor: "#ffff5555"
    readonly property string associationsButtonText: qsTr("View / Change Associations")
    property string topText: ""
    property string mainText: ""
    property string bottomText: ""
    property color mainTextColor: styles.textColorGeneral
    property bool nextEnabled: false
    property bool showReport: false
    readonly property alias report: report

    title: qsTr("Targeting Wizard")
    dialogWidth: popupParent ? popupParent.width : 800
    dismissOutside: false
    buttonsCloseAutomatically: false
    posButtonLabel: qsTr("Next")
    posButtonEnabled: nextEnabled
    negButtonLabel: qsTr("Restart Wizard")
    abortButtonLabel: associationsButtonText
    highlightButton: cButtonYes
    onPosButtonPressed: overlay.goToStepInWorkflow(6)
    onNegButtonPressed: overlay.startWorkflow()
    onAbortButtonPressed: overlay.goToStepInWorkflow(4)

    onVisibleChanged: {
        if (visible)
            startFit();
        else if (overlay)
            overlay.returnToKeyFrameGrid();
    }

    function startFit() {
        overlay.haveFreshFit = false;
        if (overlay.aprilTagMode)
            targetingItem.fitAprilTagsToControlTargets(false);
        else
            targetingItem.fitControlTargets(false, false);
    }

    function clearTexts() {
        topText = "";
        mainText = "";
        bottomText = "";
    }

    // -2 without a targeting item, -1 when no fit could be made, 0 for a fit
    // whose error is too high, 1 for a good one.
    function evaluateFit() {
        if (!targetingItem)
            return -2;
        var flags = targetingItem.targetFit_errorFlags;
        // 1: no fit could be computed, whatever figures an earlier fit left;
        // 2 and 16: the engine refused the fit it computed and kept none.
        if (targetingItem.targetFit_RMS < 0 || (flags & 1) || (flags & 2) || (flags & 16))
            return -1;
        if (targetingItem.targetFit_RMS >= badFitRMS_mm || (flags & 4))
            return 0;
        return 1;
    }

    function inDisplayUnit(mm) {
        return (mm / mainData.selectedUnitScale).toFixed(mainData.selectedUnitNumberOfDecimals) + " " + mainData.selectedUnitShortName;
    }

    function showWarning(text) {
        mainText = text;
        mainTextColor = warningColor;
    }

    function explainSurveyedFit(result) {
        var associated = overlay.aprilTagMode ? overlay.nATAssoc : overlay.nCCAssoc;
        topText = (associated === overlay.nTotalTargets ? qsTr("All control targets were associated to detected points.")
                                                        : qsTr("Control targets were associated to detected points.")) + "\n";
        if (associated < 3) {
            showWarning(qsTr("You need at least 3 associated targets to use targeting.") + "\n\n" + qsTr("Please associate more targets.") + "\n\n");
            return;
        }
        showReport = overlay.haveFreshFit;
        if (result === -2) {
            showWarning(qsTr("Failed to fit targets."));
        } else if (result === -1 && (targetingItem.targetFit_errorFlags & 8)) {
            showWarning(qsTr("The target fit couldn't be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.") + "\n\n"
                        + qsTr("Please associate at least 3 different targets that do not lie on one line.") + "\n\n");
        } else if (result === -1 && (targetingItem.targetFit_errorFlags & 32)) {
            showWarning(qsTr("The target fit couldn't be checked: the scan has only one key frame.") + "\n\n"
                        + qsTr("Please use a scan with at least two key frames.") + "\n\n");
        } else if (result === -1 && (targetingItem.targetFit_errorFlags & 16)) {
            // One text with its figures as placeholders, so that a translation
            // can put them where its grammar wants them.
            showWarning(qsTr("The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.")
                        .arg(inDisplayUnit(targetingItem.targetFit_RMS)).arg(inDisplayUnit(targetingItem.targetFit_maxDev))
                        .arg(inDisplayUnit(targetingItem.targetFit_residualBound))
                        .arg(inDisplayUnit(targetingItem.targetFit_largestDeviationBound)) + "\n\n"
                        + qsTr("Please check the survey control coordinates, their units and handedness, and the target associations.") + "\n\n");
        } else if (result === -1) {
            showWarning(qsTr("The target fit couldn't be calculated.") + "\n\n"
                        + qsTr("Please check the survey control coordinates and target associations.") + "\n\n");
        } else if (result === 0) {
            if (overlay.aprilTagMode) {
                showWarning(qsTr("The control targets were fitted to the detected April Tags but the fit error was high.") + "\n"
                            + qsTr("Please double-check the units setting for the control file as well as its coordinate handedness.") + "\n");
                bottomText = qsTr("You can also continue using this target fit but may not be satisfied with the results.") + "\n";
            } else {
                showWarning(qsTr("The mean error of the target fit is ") + inDisplayUnit(targetingItem.targetFit_RMS)
                            + qsTr(" which is higher than the threshold of ") + inDisplayUnit(badFitRMS_mm) + "." + "\n"
                            + qsTr("Please check that there are no wrong target associations.") + "\n");
                bottomText = qsTr("You can also continue using this target fit.") + "\n";
            }
            nextEnabled = true;
        } else {
            mainText = qsTr("Target fit successful.") + "\n\n";
            nextEnabled = true;
        }
    }

    // The instructions the first showing points to: where associations are made.
    function associateHowTo(inAKeyFrame) {
        return qsTr("Click ") + "\"" + associationsButtonText + "\"" + qsTr(" to see the key frames; open one and ")
                + inAKeyFrame + "\n\n";
    }

    function explainDistances() {
        var total = overlay.numTargetDistances;
        var associated = overlay.numAssociatedTargetDistances;
        if (overlay.timesShownInstructions === 1 && associated < total) {
            mainText = qsTr("Please associate the distances.") + "\n\n"
                     + qsTr("You need to associate both targets that form a distance to associate the distance.") + "\n\n"
                     + qsTr("Follow the instructions at the bottom of the screen.") + "\n\n";
            bottomText = associateHowTo(qsTr("click each of the two targets of a distance and choose its control target there."));
            return;
        }
        if (associated < total) {
            showWarning((associated === 0 ? qsTr("You have not assigned any distances yet.")
                                          : qsTr("You have not assigned all distances yet.")) + "\n\n");
            bottomText = qsTr("Click ") + "\"" + associationsButtonText + "\"" + qsTr(" to assign the remaining distances.") + "\n\n";
            if (associated > 0) {
                bottomText += qsTr("You can also click ") + "\"" + qsTr("Next") + "\"" + qsTr(" to continue with the distances you have associated.") + "\n\n";
                nextEnabled = true;
            }
            return;
        }
        mainText = qsTr("You have associated all distances. Please click ") + "\"" + qsTr("Next") + "\"" + qsTr(" to continue.") + "\n\n";
        nextEnabled = true;
    }

    function onFitFinished(hasFit) {
        overlay.timesShownInstructions += 1;
        clearTexts();
        nextEnabled = false;
        showReport = false;
        mainTextColor = styles.textColorGeneral;
        targetingItem.onFitControlTargetsChanged(hasFit);
        var result = evaluateFit();
        if (overlay.wizardMode === overlay.mode_SurveyedTargetsOnly) {
            if (!overlay.aprilTagMode && overlay.timesShownInstructions === 1) {
                mainText = qsTr("Please associate checkerboard targets with the correct survey control points.") + "\n\n"
                         + qsTr("You can also add custom targets.") + "\n\n"
                         + qsTr("You need at least 3 unique target associations.") + "\n\n"
                         + qsTr("Follow the instructions at the bottom of the screen.") + "\n\n";
                bottomText = associateHowTo(qsTr("click a detected target and choose its survey control point there."));
                return;
            }
            explainSurveyedFit(result);
        } else if (overlay.wizardMode === overlay.mode_DistancesOnly) {
            explainDistances();
        } else {
            tlog.log1("Error: Unknown targeting wizard mode.");
        }
    }

    Connections {
        target: root.visible ? root.targetingItem : null
        ignoreUnknownSignals: true
        function onTargetFitHasFinished(hasFit) { root.onFitFinished(hasFit); }
    }

    StyledText { objectName: "topText"; text: root.topText; visible: text !== ""; width: root.customContentWidth; wrapMode: Text.WordWrap }
    StyledText { objectName: "mainText"; text: root.mainText; visible: text !== ""; color: root.mainTextColor; width: root.customContentWidth; wrapMode: Text.WordWrap }
    TargetFitReport {
        id: report
        visible: root.showReport
        targetingItem: root.targetingItem
        associatedCount: root.overlay ? (root.overlay.aprilTagMode ? root.overlay.nATAssoc : root.overlay.nCCAssoc) : 0
    }
    StyledText { objectName: "bottomText"; text: root.bottomText; visible: text !== ""; width: root.customContentWidth; wrapMode: Text.WordWrap }
}
