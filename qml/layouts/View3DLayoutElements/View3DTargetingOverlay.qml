import QtQuick 2.9
import "../../styles"
import "../../components"
import "../../components/dialogs"
import "modes"
import "CoordSystemCodes.js" as CoordSystemCodes

// The targeting screen of the 3D view: a wizard that leads from the choice
// of target type over the control targets to the associations in the key
// frames and the result of the target fit. `view3d` is the 3D page (its
// interaction and view modes, the key frame shown, the scene view).
Item {
    id: root
    objectName: "targetingOverlay"

    property var view3d: null
    property var modalOptions: null

    readonly property int wizardStep_None: 0
    readonly property int wizardStep_SelectTargetType: 1
    readonly property int wizardStep_SetTargetPositions: 2
    readonly property int wizardStep_SelectMode: 3
    readonly property int wizardStep_AssociateTargets: 4
    readonly property int wizardStep_SeeResult: 5
    readonly property int wizardStep_Done: 6
    readonly property int mode_SurveyedTargetsOnly: 0
    readonly property int mode_DistancesOnly: 1

    property int currentStep: 0
    // The step the wizard came from: entering the target list from the
    // type step is what starts a new target list.
    property int previousStep: 0
    property int wizardMode: mode_SurveyedTargetsOnly
    property bool aprilTagMode: false
    readonly property bool showEmptyFrames: !aprilTagMode
    property bool startedFromOptimizeDialog: false
    property bool haveFreshFit: false
    property int viewModeBeforeWorkflow: ViewModes.basic
    property int timesShownInstructions: 0

    readonly property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    readonly property var distancesModel: mainData ? mainData.controlTargetDistancesModel : null
    readonly property int numTargetDistances: distancesModel ? distancesModel.count : 0
    readonly property int numAssociatedTargetDistances: distancesModel ? distancesModel.numAssociated : 0
    readonly property bool hasTargetDistances: numTargetDistances > 0
    readonly property int nCCAssoc: mainData && mainData.chessCornersManager ? mainData.chessCornersManager.numUniqueAssociations : 0
    readonly property int nATAssoc: mainData && mainData.sceneAprilTags2DManager ? mainData.sceneAprilTags2DManager.numUniqueActiveAssociations : 0
    readonly property int nTotalTargets: mainData && mainData.controlTargetsModel ? mainData.controlTargetsModel.count : 0
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property bool sceneIsOptimized: sceneView ? sceneView.processed === true : false
    readonly property string sceneFileName: view3d && view3d.hvFile ? view3d.hvFile : ""
    readonly property bool ready: dialogs !== null
    readonly property var coordinateSystemItem: mainData ? mainData.hvFeatureCollectionItemObject : null

    readonly property alias dialogs: dialogs
    readonly property alias sideBar: sideBar
    readonly property string guidanceText: {
        if (!view3d || view3d.interactionMode !== InteractionModes.targets)
            return "";
        var frameOpen = view3d.sensorFrameIndex !== undefined && view3d.sensorFrameIndex >= 0;
        if (aprilTagMode)
            return frameOpen ? qsTr("Touch the square/circle around an April Tag to set/unset as active or add control coordinates.")
                             : qsTr("Select a frame to set April Tag as active/inactive or to remove it.");
        if (frameOpen)
            return qsTr("Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.");
        if (currentStep === wizardStep_AssociateTargets && timesShownInstructions > 0)
            return qsTr("Select a frame to add or edit checkerboard target to control point associations.")
                   + qsTr("You may want to add more associations for a more robust target fit");
        return qsTr("Select a frame to associate a checkerboard target with a control point, or to add a target manually.");
    }

    anchors.fill: parent

    function startWorkflow() {
        if (!view3d || view3d.interactionMode !== InteractionModes.targets)
            return;
        viewModeBeforeWorkflow = view3d.viewMode;
        view3d.viewMode = ViewModes.sensorFrames;
        startedFromOptimizeDialog = modalOptions ? modalOptions.targetingWizardWasStardtedFromOptimizeDialog === true : false;
        timesShownInstructions = 0;
        haveFreshFit = false;
        currentStep = wizardStep_None;
        currentStep = wizardStep_SelectTargetType;
    }
    function goNextInWorkflow() { currentStep = currentStep + 1; }
    function goBackInWorkflow() {
        currentStep = currentStep - 1;
        if (currentStep <= 0)
            stopWorkflow();
    }
    function goToStepInWorkflow(step) { currentStep = step; }
    // Leaving the targets mode unloads this overlay: everything it does
    // happens first.
    function stopWorkflow() {
        currentStep = wizardStep_None;
        var page = view3d;
        var reopenOptimizeDialog = startedFromOptimizeDialog;
        if (page) {
            page.viewMode = viewModeBeforeWorkflow;
            page.interactionMode = InteractionModes.basic;
        }
        if (reopenOptimizeDialog && page && typeof page.showOptimizeDialog === "function")
            page.showOptimizeDialog();
    }
    function clearTargetingInfo() {
        targetingItem.clearTargetingData();
        targetingItem.clearTargetFit();
        targetingItem.clearAllAssociations();
    }
    // The 3D view's optimisation dialog.
    function showOptimizeDialog() {
        if (view3d && typeof view3d.showOptimizeDialog === "function")
            view3d.showOptimizeDialog();
    }
    function returnToKeyFrameGrid() {
        if (view3d && view3d.viewMode === ViewModes.sensorFrames && view3d.sensorFrameIndex !== undefined)
            view3d.sensorFrameIndex = -1;
    }
    function applyTargetingMode() {
        if (sceneView)
            sceneView.targetingAprilTagMode = aprilTagMode;
    }
    // "Close": the control-target system becomes the shown one where the
    // coordinate-system item has one; without georeferencing there is none
    // and the scene's own coordinates stay.
    function closeWorkflow() {
        applyTargetingMode();
        if (coordinateSystemItem && coordinateSystemItem.controlTargetCoordSysAvailable && sceneView)
            sceneView.activeCoordSystem = CoordSystemCodes.TARGETS;
        stopWorkflow();
    }
    function closeAndOptimize() {
        applyTargetingMode();
        var page = view3d;
        var alreadyReopened = startedFromOptimizeDialog;
        stopWorkflow();
        if (!alreadyReopened && page && typeof page.showOptimizeDialog === "function")
            page.showOptimizeDialog();
    }

    onCurrentStepChanged: {
        var from = previousStep;
        previousStep = currentStep;
        if (!ready)
            return;
        dialogs.closeStepDialogs();
        switch (currentStep) {
        case wizardStep_SelectTargetType: dialogs.targetTypeDialog.show(); break;
        case wizardStep_SetTargetPositions: dialogs.enterTargetPositions(from === wizardStep_SelectTargetType); break;
        case wizardStep_SelectMode: dialogs.modeDialog.show(); break;
        case wizardStep_SeeResult: dialogs.instructionDialog.show(); break;
        case wizardStep_Done: dialogs.doneDialog.show(); break;
        default: break;
        }
    }
    Component.onCompleted: startWorkflow()
    // Leaving the targets mode some other way ends the wizard too: the view
    // returns to what it showed before.
    Component.onDestruction: {
        if (currentStep !== wizardStep_None && view3d)
            view3d.viewMode = viewModeBeforeWorkflow;
    }

    Connections {
        target: root.targetingItem
        ignoreUnknownSignals: true
        function onFitControlTargetsChanged(hasFit) { if (hasFit) root.haveFreshFit = true; }
    }

    // The tags tracked while scanning, named over the 3D view while it shows.
    NativeObject { id: trackedAprilTags; typeName: "SceneTrackingAprilTagsModel" }
    AprilTagsRepeater {
        objectName: "trackedAprilTagLabels"
        anchors.fill: parent
        visible: root.aprilTagMode && root.view3d !== null && root.view3d.viewMode === ViewModes.basic
        model: trackedAprilTags.object
        sceneViewItem: root.sceneView
    }

    TargetsEditBar {
        id: sideBar
        overlay: root
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        visible: root.currentStep === root.wizardStep_AssociateTargets
        onClearTargetDataClicked: dialogs.removeTargetingDataDialog.show()
    }
    Rectangle {
        objectName: "guidanceBar"
        anchors { left: parent.left; right: sideBar.visible ? sideBar.left : parent.right; bottom: parent.bottom }
        height: guidance.height + 2 * styles.iconSpacing
        color: styles.translucentBlack
        visible: root.guidanceText !== ""
        StyledText {
            id: guidance
            anchors.centerIn: parent
            width: parent.width - 2 * styles.iconSpacing
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: root.guidanceText
        }
    }
    TargetingDialogGroup {
        id: dialogs
        overlay: root
    }
}
