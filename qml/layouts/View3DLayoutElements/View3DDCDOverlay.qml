import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.3
import Halvane 1.0
import "DesignCompare.js" as DesignCompare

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

    function redraw() {
        if (sceneView !== null)
            sceneView.makeDirtyForceRerender();
    }
    function setBlend(value) {
        if (sceneView !== null)
            sceneView.designBlendFactor = value;
        redraw();
    }
    // A design file chosen in the file dialog (path already normalised).
    function designFileChosen(path) {
        var action = DesignCompare.designFileAction(path, handler.haveDesignFileUnits);
        if (action.askUnits) {
            unitsDialog.path = action.path;
            unitsDialog.open();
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
                root.setBlend(0.35);
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_AUTHENTICATE:
                authenticationDialog.open();
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSEDESIGNFILE:
                root.chooseDesignFile();
                break;
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERPROJECT:
            case DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERMODEL:
                listDialog.open();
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
            } else {
                root.showDesignCompareMenu();
            }
        }
    }

    Component.onCompleted: {
        passServiceSettings();
        handler.loadDesignPointerDataAsync();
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
        background: Rectangle { color: "#cc202020"; radius: 4 }
    }

    // --- side bar: the workflow
    ColumnLayout {
        id: workflowControls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_INITIALINSPECTMODEL
                 || root.isDoingCorrespondencePicks
                 || handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_USERSETROTATION
        Label {
            text: qsTr("Rotation")
            visible: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_USERSETROTATION
        }
        Slider {
            id: rotationSlider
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
            Layout.maximumWidth: 240
        }
        Button {
            text: qsTr("Next")
            enabled: handler.userCanGoNext
            highlighted: handler.userCanGoNext
            onClicked: handler.next()
        }
    }

    // --- side bar: the finished comparison
    ColumnLayout {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showingComparison
        Label { text: qsTr("Blend") }
        Slider {
            id: blendSlider
            objectName: "blendSlider"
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
            text: qsTr("Deviation map")
            checkable: true
            checked: root.sceneView !== null && root.sceneView.drawDistanceHeatColors
            onClicked: handler.prepareDistanceMapsAsync()
        }
        Label {
            text: qsTr("Color threshold")
            visible: root.sceneView !== null && root.sceneView.drawDistanceHeatColors
        }
        Slider {
            from: 50
            to: 1500
            value: 150
            visible: root.sceneView !== null && root.sceneView.drawDistanceHeatColors
            onValueChanged: if (root.sceneView !== null) root.sceneView.distanceHeatMaxDist = value
        }
        DistanceSpectrum {
            visible: root.sceneView !== null && root.sceneView.drawDistanceHeatColors
            maxDistance: root.sceneView !== null ? root.sceneView.distanceHeatMaxDist : 500
        }
    }

    // --- dialogs
    Dialog {
        id: authenticationDialog
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Waiting for authentication")
        standardButtons: Dialog.Cancel
    }
    Dialog {
        id: listDialog
        modal: true
        closePolicy: Popup.NoAutoClose
        title: handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERPROJECT
               ? qsTr("Please select a project") : qsTr("Please select a model")
        standardButtons: Dialog.Ok | Dialog.Cancel
        ListView {
            id: rows
            implicitWidth: 320
            implicitHeight: 240
            model: handler
            delegate: ItemDelegate {
                text: name
                width: rows.width
                highlighted: ListView.isCurrentItem
                onClicked: rows.currentIndex = index
            }
        }
        onAccepted: {
            if (rows.currentIndex < 0)
                return;
            if (handler.currentStep === DesignCompareHandler.DC_WORKFLOW_STEP_CHOOSESERVERPROJECT)
                handler.loadAssembleServerModelsForProjectAndGoNextAsync(rows.currentIndex);
            else
                handler.loadAssembleServerDesignFileAndGoNextAsync(rows.currentIndex);
        }
    }
    Dialog {
        id: methodDialog
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Please select an alignment method")
        ColumnLayout {
            Button {
                text: qsTr("Three planes")
                onClicked: { methodDialog.close(); handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_3PLANES); }
            }
            Button {
                text: qsTr("Two cylinders")
                onClicked: { methodDialog.close(); handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_2CYLINDERS); }
            }
            Button {
                text: qsTr("Flanged pipe")
                onClicked: {
                    methodDialog.close();
                    handler.setAlignmentMethodAndGoNext(DesignCompareHandler.DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE);
                }
            }
        }
    }
    Dialog {
        id: unitsDialog
        property string path: ""
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("The design file names no units. Please select its units.")
        standardButtons: Dialog.Ok
        ComboBox {
            id: unitChoice
            // Millimetres per file unit.
            model: [{ text: qsTr("Millimeter"), scale: 1 }, { text: qsTr("Centimeter"), scale: 10 },
                    { text: qsTr("Meter"), scale: 1000 }, { text: qsTr("Inch"), scale: 25.4 },
                    { text: qsTr("Feet"), scale: 304.8 }]
            textRole: "text"
        }
        onClosed: {
            root.manuallySelectedUnitsScale = unitChoice.model[unitChoice.currentIndex].scale;
            handler.loadDesignFileAndGoNext(path, root.manuallySelectedUnitsScale);
        }
    }
    Dialog {
        id: errorDialog
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Error")
        standardButtons: Dialog.Ok
        Label { text: handler.errorString }
    }
    Dialog {
        id: uploadDialog
        modal: true
        closePolicy: Popup.NoAutoClose
        title: qsTr("Uploading")
        ProgressBar { value: handler.progress }
    }
}
