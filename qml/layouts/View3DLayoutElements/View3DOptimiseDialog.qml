import QtQuick 2.9
import "../../styles"
import "../../components"
import "modes"

// Before the scan is optimised: whether scale bars found in the scan are to
// be used (their lengths and temperature are then reviewed in the scale-bar
// dialog), and the way into the targeting wizard, which comes back here.
// "Next" starts the optimisation; the root item shows its progress.
Item {
    id: root
    objectName: "optimiseDialogs"

    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property var targetingItem: mainData ? mainData.hvTargetingItemObject : null
    // Bars with both ends found, as the scale-bar evaluation counted them.
    property int scaleBarsFound: 0
    readonly property alias optimiseDialog: optimiseDialog
    readonly property alias scaleBarDialog: scaleBarDialog
    readonly property alias useScaleBarsBox: useScaleBarsBox

    function open() {
        if (!sceneView || sceneView.processed === true)
            return;
        scaleBarsFound = targetingItem ? targetingItem.processBrunsonScaleBars() : 0;
        // The page has the keys again once a dialog closes (Escape leaves it).
        optimiseDialog.returnFocusTo = view3d;
        optimiseDialog.show();
    }
    function next() {
        if (scaleBarsFound > 0 && useScaleBarsBox.checked) {
            scaleBarDialog.returnFocusTo = view3d;
            scaleBarDialog.show();
        } else {
            startOptimisation(false);
        }
    }
    function startOptimisation(useScaleBars) {
        if (sceneView)
            sceneView.postProcess(false, useScaleBars, -1, false, false, false);
    }
    function openTargetingWizard() {
        if (view3d)
            view3d.startTargetingFromOptimiseDialog();
    }

    QQC2Dialog {
        id: optimiseDialog
        objectName: "optimiseDialog"
        title: qsTr("Optimization")
        contentText: qsTr("Optimizing may take several minutes.")
        dismissOutside: false
        posButtonLabel: qsTr("Next")
        negButtonLabel: qsTr("Cancel")
        abortButtonLabel: qsTr("Targeting")
        highlightButton: cButtonYes
        onPosButtonPressed: root.next()
        onAbortButtonPressed: root.openTargetingWizard()
        StyledText {
            objectName: "scaleBarsFoundText"
            visible: root.scaleBarsFound > 0
            text: qsTr("Scale bars found in the scan: %1").arg(root.scaleBarsFound)
        }
        StyledCheckBox {
            id: useScaleBarsBox
            objectName: "useScaleBarsBox"
            visible: root.scaleBarsFound > 0
            text: qsTr("Use scale bars")
            checked: true
        }
    }
    BrunsonBarDialog {
        id: scaleBarDialog
        objectName: "scaleBarDialog"
        onPosButtonPressed: root.startOptimisation(true)
    }
}
