import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.3
import QtQuick.Controls.Material 2.1
import Halvane 1.0
import "modes"
import "DesignCompare.js" as DesignCompare
import "CoordSystemCodes.js" as Codes

// The 3D view's layer for comparing the scan with a design: owns the
// workflow, wires it to the loaded view (the scan) and the design view,
// answers its steps with dialogs and carries the side-bar controls. Only the
// view's opacities and picking are set here; the drawing is the view's.
Item {
    id: root
    objectName: "designCompareOverlay"

    // The 3D page when the page loads the overlay for its mode: it gives
    // both views; without it they are set directly.
    property var view3d: null
    property var sceneView: view3d ? view3d.loadedSceneVI : null      // the loaded view: the scan
    property var designView: view3d ? view3d.designSceneVI : null     // the second view: the design
    // user, password, server, appname
    property var serviceSettings: view3d && typeof mainData !== "undefined" && mainData ? mainData.assembleSettings
                                                                                          : null
    property bool committedToMode: false
    property real manuallySelectedUnitsScale: -1.0
    readonly property alias designCompare: handler
    readonly property bool showingComparison: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_DONE
    readonly property bool showTwoViews: handler.showTwoViews
    readonly property bool showingOnlyScanInComparison: showingComparison && sceneView !== null
                                                        && sceneView.designBlendFactor === 0
    readonly property bool isDoingCorrespondencePicks:
        handler.currentStep >= DesignCompareHandler.DC_WORKFLOW_STEP_PICKALIGNOBJECT1
        && handler.currentStep <= DesignCompareHandler.DC_WORKFLOW_STEP_PICKALIGNOBJECT3

    signal chooseDesignFile()
    signal showDesignCompareMenu()

    readonly property var mainDataOrNull: typeof mainData !== "undefined" ? mainData : null
    // The display unit: the threshold and the legend speak in it.
    readonly property real unitScale: mainDataOrNull ? mainDataOrNull.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainDataOrNull ? Math.max(0, mainDataOrNull.selectedUnitNumberOfDecimals) : 0
    readonly property string unitShortName: mainDataOrNull ? mainDataOrNull.selectedUnitShortName : "mm"

    // A dialog's Cancel, or the error's "Okay": the page leaves the mode;
    // the workflow keeps its step for the next time.
    function returnToBasicMode() {
        if (view3d !== null && view3d.interactionMode === InteractionModes.designCompare)
            view3d.interactionMode = InteractionModes.basic;
    }
    function thresholdText(distance) {
        return (distance / unitScale).toFixed(unitDecimals) + unitShortName;
    }

    function redraw() {
        if (sceneView !== null)
            sceneView.makeDirtyForceRerender();
    }
    function setBlend(value) {
        if (sceneView !== null)
            sceneView.designBlendFactor = value;
        redraw();
    }
    // A design file chosen in the file dialog.
    function designFileChosen(path) {
        // The list answers "scheme:path" ("file:" or none); the workflow
        // reads the local path.
        if (typeof fileList !== "undefined" && fileList)
            path = fileList.normalizePath(path).replace(/^(file)?:/, "");
        var action = DesignCompare.designFileAction(path, handler.haveDesignFileUnits);
        if (action.askUnits) {
            unitsDialog.ask(action.path);
        } else {
            handler.loadDesignFileAndGoNext(action.path, -1.0);
        }
    }
    function passServiceSettings() {
        if (serviceSettings === null)
            return;
        handler.setAssembleUsernameAndPassword(serviceSettings.username, serviceSettings.password);
        handler.setAssembleServerURLAndAppName(serviceSettings.server, serviceSettings.appname);
    }

    DesignCompareHandler {
        id: handler
        sceneVI1: root.sceneView
        sceneVI2: root.designView
        // The side bar stands over the design view's right edge: the design
        // is first framed in the part left of it, clear of the bar.
        designViewRightInset: workflowPanel.width + workflowPanel.anchors.rightMargin + 12
        readonly property bool workflowActive: currentStep !== DesignCompareHandler.DC_WORKFLOW_STEP_NONE
        function reset() { resetWorkflow(); }

        onCurrentStepChanged: {
            if (root.sceneView === null)
                return;
            authenticationDialog.close();
            if (currentStep !== DesignCompareHandler.DC_WORKFLOW_STEP_DONE)
                root.sceneView.drawDistanceHeatColors = false;
            switch (currentStep) {
            case DesignCompareHandler.DC_WORKFLOW_STEP_DONE:
                blendSlider.value = 0.35;
                root.sceneView.designBlendFactor = 0.35;
                // Measurements and exports now speak in the design's frame.
                root.sceneView.activeCoordSystem = Codes.DESIGN;
                root.redraw();
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_AUTHENTICATE:
                authenticationDialog.open();
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSEDESIGNFILE:
                root.chooseDesignFile();
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERPROJECT:
                choiceDialog.showList(false);
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERMODEL:
                choiceDialog.showList(true);
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSEALIGNMENTMETHOD:
                methodDialog.open();
                break;
            }
        }
        onErrorStringChanged: {
            if (errorString !== "")
                errorDialog.open();
        }
        onDistanceMapsPrepared: {
            if (root.sceneView !== null)
                root.sceneView.drawDistanceHeatColors = !root.sceneView.drawDistanceHeatColors;
            root.redraw();
        }
        onUploadingChanged: uploading ? uploadDialog.open() : uploadDialog.close()
        onLoadDesignPointerDataFinished: {
            if (hasLoadedDesignData) {
                blendSlider.value = 0.35;
                root.redraw();
                root.committedToMode = true;
            } else if (pendingLocalDesign === "") {
                root.showDesignCompareMenu();
            }
        }
        onPendingLocalDesignChanged: {
            if (pendingLocalDesign !== "")
                localDesignQuestion.open();
        }
    }

    Component.onCompleted: {
        passServiceSettings();
        handler.loadDesignPointerDataAsync();
    }
    // The comparison's colours belong to this mode: the scan is drawn plain again.
    Component.onDestruction: {
        if (sceneView !== null)
            sceneView.drawDistanceHeatColors = false;
    }
    Connections {
        target: root.serviceSettings
        ignoreUnknownSignals: true
        function onUsernameChanged() { root.passServiceSettings(); }
        function onPasswordChanged() { root.passServiceSettings(); }
        function onServerChanged() { root.passServiceSettings(); }
        function onAppnameChanged() { root.passServiceSettings(); }
    }

    // The workflow moved the design: the scan view draws it anew.
    Connections {
        target: root.sceneView
        ignoreUnknownSignals: true
        function onDesignCSYChanged() { root.redraw(); }
    }

    // What to do next, over the views.
    Label {
        objectName: "stepHint"
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 12 }
        width: Math.min(implicitWidth, parent.width * 0.8)
        text: DesignCompare.stepHint(handler.currentStep)
        visible: text !== ""
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        padding: 8
        // Light on dark, readable over either view.
        color: styles.textColorGeneral
        font.pixelSize: styles.fontSizeSmall
        background: Rectangle { color: "#e0202020"; radius: 4 }
    }

    // --- side bar: the workflow. A panel inside the view's right edge, so
    // that nothing of it is cut off at any window size.
    Rectangle {
        id: workflowPanel
        objectName: "workflowPanel"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 12 }
        width: workflowControls.width + 24
        height: workflowControls.implicitHeight + 24
        color: "#B0000000"
        radius: 6
        visible: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_INITIALINSPECTMODEL
                 || root.isDoingCorrespondencePicks
                 || handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_USERSETROTATION
        ColumnLayout {
            id: workflowControls
            anchors.centerIn: parent
            width: Math.min(260, root.width / 3)
            Label {
                text: qsTr("Rotation")
                visible: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_USERSETROTATION
            }
            Slider {
                id: rotationSlider
                Layout.fillWidth: true
                from: -180
                to: 180
                visible: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_USERSETROTATION
                onVisibleChanged: value = 0
                onValueChanged: handler.setRotationAroundAxis(value)
            }
            Label {
                objectName: "pickHint"
                readonly property string hint: DesignCompare.pickHint(handler.pickStatusScan, handler.pickStatusDesign)
                text: hint
                visible: hint !== ""
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "workflowNextButton"
                Layout.fillWidth: true
                text: qsTr("Next")
                enabled: handler.userCanGoNext
                highlighted: handler.userCanGoNext
                onClicked: handler.next()
            }
        }
    }

    // --- side bar: the finished comparison
    Rectangle {
        objectName: "comparisonPanel"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 12 }
        width: comparisonControls.width + 24
        height: comparisonControls.implicitHeight + 24
        color: "#B0000000"
        radius: 6
        visible: root.showingComparison
        ColumnLayout {
            id: comparisonControls
            anchors.centerIn: parent
            width: Math.min(260, root.width / 3)
            readonly property bool showsDeviation: root.sceneView !== null && root.sceneView.drawDistanceHeatColors === true
            Label { text: qsTr("Blend") }
            Slider {
                id: blendSlider
                objectName: "blendSlider"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: 0.35
                Component.onCompleted: root.redraw()
                onValueChanged: {
                    var snapped = DesignCompare.snappedBlend(value);
                    if (snapped !== value) {
                        value = snapped;
                        return;
                    }
                    root.setBlend(value);
                }
            }
            Button {
                objectName: "deviationMapButton"
                Layout.fillWidth: true
                text: qsTr("Deviation map")
                checkable: true
                checked: comparisonControls.showsDeviation
                onClicked: {
                    checked = Qt.binding(function() { return comparisonControls.showsDeviation; });
                    handler.prepareDistanceMapsAsync();
                }
            }
            Label {
                text: qsTr("Color threshold")
                visible: comparisonControls.showsDeviation
            }
            Slider {
                id: thresholdSlider
                Layout.fillWidth: true
                // 1500: the largest distance a distance map holds.
                from: 50
                to: 1500
                value: 150
                visible: comparisonControls.showsDeviation
                onValueChanged: if (root.sceneView !== null) root.sceneView.distanceHeatMaxDist = value
            }
            Label {
                objectName: "thresholdText"
                visible: comparisonControls.showsDeviation
                text: root.thresholdText(root.sceneView !== null ? root.sceneView.distanceHeatMaxDist : thresholdSlider.value)
            }
            DistanceSpectrum {
                Layout.fillWidth: true
                visible: comparisonControls.showsDeviation
                maxDistance: root.sceneView !== null ? root.sceneView.distanceHeatMaxDist : 500
                unitScale: root.unitScale
                unitDecimals: root.unitDecimals
                unitShortName: root.unitShortName
            }
        }
    }

    // --- dialogs: all modal, none dismissed by a click outside.
    Dialog {
        id: authenticationDialog
        objectName: "authenticationDialog"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Waiting for authentication")
        RowLayout {
            spacing: 16
            BusyIndicator { running: authenticationDialog.visible }
            Label { text: qsTr("Waiting for authentication...") }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "authenticationCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onRejected: root.returnToBasicMode()
    }

    // The service's projects, then its models: rows of the handler.
    Dialog {
        id: choiceDialog
        objectName: "choiceDialog"
        // Whether the rows are the chosen project's models.
        property bool showsModels: false
        readonly property alias rows: rowList
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: showsModels ? qsTr("Choose Model") : qsTr("Choose project")
        function showList(models) {
            showsModels = models;
            rowList.currentIndex = -1;
            open();
        }
        function goNext() {
            if (rowList.currentIndex < 0)
                return;
            var row = rowList.currentIndex;
            close();
            if (showsModels)
                handler.loadAssembleServerDesignFileAndGoNextAsync(row);
            else
                handler.loadAssembleServerModelsForProjectAndGoNextAsync(row);
        }
        Rectangle {
            implicitWidth: 360
            implicitHeight: 350
            color: "transparent"
            border.color: Material.accent
            border.width: 2
            ListView {
                id: rowList
                objectName: "choiceRows"
                anchors { fill: parent; margins: 2 }
                clip: true
                currentIndex: -1
                model: handler
                delegate: ItemDelegate {
                    text: name
                    width: rowList.width
                    background: Rectangle { color: rowList.currentIndex === index ? "#444444" : "transparent" }
                    onClicked: rowList.currentIndex = index
                    onDoubleClicked: {
                        rowList.currentIndex = index;
                        choiceDialog.goNext();
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "choiceNextButton"
                text: qsTr("Next")
                enabled: rowList.currentIndex >= 0
                onClicked: choiceDialog.goNext()
            }
            Button {
                objectName: "choiceCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onRejected: root.returnToBasicMode()
    }

    Dialog {
        id: methodDialog
        objectName: "alignmentMethodDialog"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Choose Alignment Method")
        function choose(buttonId) {
            close();
            switch (buttonId) {
            case 0: handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_3PLANES); break;
            case 1: handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE); break;
            case 2: handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_2CYLINDERS); break;
            default: tlog.log1("designCompareAlignmentMethodDialog: Unknown button id.");
            }
        }
        ColumnLayout {
            Button { objectName: "threePlanesButton"; Layout.fillWidth: true; text: qsTr("3 planes"); onClicked: methodDialog.choose(0) }
            Button { objectName: "flangedPipeButton"; Layout.fillWidth: true; text: qsTr("Flanged pipe"); onClicked: methodDialog.choose(1) }
            Button { objectName: "twoCylindersButton"; Layout.fillWidth: true; text: qsTr("2 cylinders"); onClicked: methodDialog.choose(2) }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "alignmentCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onRejected: root.returnToBasicMode()
    }

    Dialog {
        id: unitsDialog
        objectName: "unitsDialog"
        // The design file waiting for its units.
        property string path: ""
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Units required")
        function ask(designPath) {
            path = designPath;
            unitChoice.currentIndex = root.mainDataOrNull ? root.mainDataOrNull.selectedUnitIndex : 0;
            open();
        }
        ColumnLayout {
            Label { text: qsTr("Please select the right units for the file:") }
            ComboBox {
                id: unitChoice
                objectName: "unitChoice"
                Layout.fillWidth: true
                readonly property var options: root.mainDataOrNull ? root.mainDataOrNull.unitOptions : null
                model: options !== null ? options.getStringList() : []
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "unitsOkButton"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onClosed: {
            var options = unitChoice.options;
            root.manuallySelectedUnitsScale = options !== null ? options.getUnitScale(Math.max(0, unitChoice.currentIndex)) : 1.0;
            var pending = path;
            path = "";
            if (pending !== "")
                handler.loadDesignFileAndGoNext(pending, root.manuallySelectedUnitsScale);
        }
    }

    Dialog {
        id: errorDialog
        objectName: "errorDialog"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Error")
        width: Math.min(implicitWidth, root.width * 0.8)
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            // The reason names paths and values from outside: shown as they are.
            textFormat: Text.PlainText
            text: handler.errorString
        }
        footer: DialogButtonBox {
            Button {
                objectName: "errorOkayButton"
                text: qsTr("Okay")
                onClicked: {
                    errorDialog.close();
                    root.returnToBasicMode();
                }
            }
            Button {
                objectName: "errorResetButton"
                text: qsTr("Reset Design Compare data")
                onClicked: {
                    errorDialog.close();
                    handler.resetDesignData();
                    root.returnToBasicMode();
                }
            }
        }
        // An error set before this dialog existed is shown too.
        Component.onCompleted: {
            if (handler.errorString !== "")
                open();
        }
    }

    // A scan from elsewhere names a design file of this computer: read only
    // when the user says so.
    Dialog {
        id: localDesignQuestion
        objectName: "localDesignQuestion"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Design file of the scan")
        width: Math.min(implicitWidth, root.width * 0.8)
        property string path: ""
        onAboutToShow: path = handler.pendingLocalDesign
        Label {
            objectName: "localDesignQuestionText"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            textFormat: Text.PlainText
            text: qsTr("This scan names a design file on this computer that was not chosen here:\n%1\nRead it as the scan's design?").arg(localDesignQuestion.path)
        }
        footer: DialogButtonBox {
            Button {
                objectName: "readLocalDesignButton"
                text: qsTr("Read it")
                onClicked: {
                    localDesignQuestion.close();
                    handler.followLocalDesign(true);
                }
            }
            Button {
                objectName: "skipLocalDesignButton"
                text: qsTr("Do not read it")
                onClicked: {
                    localDesignQuestion.close();
                    handler.followLocalDesign(false);
                    root.showDesignCompareMenu();
                }
            }
        }
    }

    Dialog {
        id: uploadDialog
        objectName: "uploadDialog"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Publishing to Assemble...")
        ProgressBar { from: 0; to: 1; value: handler.progress }
    }
}
