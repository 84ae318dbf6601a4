import QtQuick 2.9
import QtQuick.Controls 2.2
import Halvane 1.0
import "../../styles"
import "../../components"
import "modes"

// Measuring in the 3D view: a press and hold on the scan places the start
// and then the end point of a point-to-point measurement; targets near a
// placed point (annotations, planes, cylinders, control targets, corners,
// tags) are offered in a popup. The measurement bar lists the scan's
// measurements with their lengths in the chosen unit, shows or hides each,
// renames and duplicates the selected one, deletes them and exports them
// all. `view3d` is the 3D page.
Item {
    id: root
    objectName: "measurementOverlay"

    property var view3d: null
    readonly property var sceneView: view3d ? view3d.loadedSceneVI : null
    readonly property var model: view3d ? view3d.sceneMeasurementModel : null
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    readonly property int pointCount: model ? model.selectedNumberOfPoints : 0
    readonly property bool measuring: sceneView !== null && sceneView.measuring === true
    readonly property alias bar: bar
    readonly property alias list: list
    readonly property alias targetChoice: targetChoice
    readonly property alias exportAllButton: exportAllButton
    readonly property alias captionField: captionField
    // The selected measurement is complete: it can be renamed and duplicated.
    readonly property bool completeSelected: model !== null && pointCount === 2 && model.selectedIndex >= 0
                                             && model.selectedIndex < model.numberOfMeasurements
    readonly property var exportNameFilters: ["JSON Files (*.json)", "Comma Separated Values (*.csv)"]
    // The last hold found no surface under the finger; cleared by the next
    // placed point.
    property bool heldOffSurface: false
    readonly property string guidanceText: {
        if (!measuring)
            return "";
        if (heldOffSurface)
            return qsTr("There is no surface where you held. Press and hold on the scan itself.");
        return pointCount === 0 ? qsTr("Press and hold on the scan to place the start point.")
                                : qsTr("Press and hold on the scan to place the end point.");
    }

    anchors.fill: parent
    onPointCountChanged: heldOffSurface = false
    onMeasuringChanged: heldOffSurface = false
    Connections {
        target: root.sceneView
        ignoreUnknownSignals: true
        function onSamplePointMissed() { root.heldOffSurface = true; }
    }

    function lengthText(millimetres) {
        return (millimetres / unitScale).toFixed(unitDecimals) + " " + unitShortName;
    }
    function lengthOf(start, end) {
        return end.minus(start).length();
    }
    function redraw() {
        if (sceneView)
            sceneView.makeDirtyUsePrerender();
    }

    // A new point-to-point measurement, the one kind the page measures:
    // the last one is left (an incomplete one is dropped), the next picks
    // place points. Measuring starts before the new row exists: starting a
    // purpose clears the incomplete selected measurement.
    function startMeasurement() {
        if (!model || !sceneView)
            return;
        model.selectMeasurement(-1);
        sceneView.measuring = true;
        model.addNewMeasurement();
    }
    function selectRow(row) {
        if (!model)
            return;
        if (measuring)
            sceneView.measuring = false;
        model.selectMeasurement(row === model.selectedIndex ? -1 : row);
        redraw();
    }
    function deleteRow(row) {
        if (!model)
            return;
        if (row === model.selectedIndex && sceneView)
            sceneView.measuring = false;
        model.deleteMeasurement(row);
        redraw();
    }
    function toggleVisibility(row, visible) {
        if (model)
            model.setMeasurementVisibility(row, !visible);
    }
    // An empty caption brings back the numbered one.
    function renameSelected(caption) {
        if (completeSelected)
            model.setMeasurementCaption(model.selectedIndex, caption.trim());
    }
    function duplicateSelected() {
        if (!completeSelected)
            return;
        model.duplicateSelectedMeasure();
        redraw();
    }
    function exportAll() {
        if (!model || model.numberOfMeasurements === 0)
            return;
        var measurements = model;
        var scale = unitScale, unitName = mainData.selectedUnitLongName;
        mainData.showSaveFileDialog(qsTr("Export All"), mainData.getLastValidSavedAsToFolder(), exportNameFilters, 0,
                                    qsTr("Measurements"), function(success, path) {
                                        if (success && path !== "")
                                            root.tellExportOutcome(measurements.exportToFile(path, scale, unitName), path);
                                    });
    }
    // As the page's other exports: where the file is, or that it is not.
    function tellExportOutcome(written, path) {
        tlog.log1((written ? "The measurements were exported to: " : "The measurements could not be exported to: ") + path);
        if (written)
            mainData.dialogHandler.showSimpleDialog(qsTr("Export finished"), qsTr("The measurements were exported to:") + "\n" + path);
        else
            mainData.dialogHandler.showSimpleDialog(qsTr("The export failed"),
                qsTr("The measurements could not be written to the file (the log names the reason):") + "\n" + path);
    }

    Component.onCompleted: startMeasurement()
    // Leaving the mode keeps complete measurements and drops an unfinished one.
    Component.onDestruction: {
        if (sceneView)
            sceneView.measuring = false;
        if (model)
            model.selectMeasurement(-1);
    }

    // Annotations are measurement targets: their labels show, the ones that
    // cannot be a target faded.
    SceneAnnotationLabelLayer {
        objectName: "measureAnnotationLabels"
        anchors.fill: parent
        visible: root.view3d !== null && root.view3d.viewMode === ViewModes.basic
        filterModel: root.view3d ? root.view3d.sceneAnnotationModelFilter : null
        sceneView: root.sceneView
        selectedRow: root.view3d ? root.view3d.selectedSceneAnnotationIndex : -1
        measureMode: true
        onLabelClicked: {
            if (root.sceneView && root.sceneView.pendingInteraction)
                root.sceneView.clickPoint(label.pixelPos.x, label.pixelPos.y, annotation.globalPosition3D);
        }
    }

    // The selected measurement's length at the middle of its shown segment.
    StyledText {
        objectName: "selectedLengthLabel"
        readonly property vector3d start: root.model ? root.model.selectedStartPointToShow : Qt.vector3d(0, 0, 0)
        readonly property vector3d end: root.model ? root.model.selectedEndPointToShow : Qt.vector3d(0, 0, 0)
        readonly property vector3d middle: root.view3d && root.sceneView ? mapPoint(start.plus(end).times(0.5)) : Qt.vector3d(0, 0, -1)
        function mapPoint(p) {
            var m = root.sceneView.sceneViewMatrix;
            if (!m)
                return Qt.vector3d(0, 0, -1);
            var q = m.times(Qt.vector4d(p.x, p.y, p.z, 1));
            return q.w !== 0 ? Qt.vector3d(q.x / q.w, q.y / q.w, q.z) : Qt.vector3d(0, 0, -1);
        }
        visible: root.pointCount === 2 && root.model.isVisibleSelected && middle.z > 0
                 && root.view3d.viewMode === ViewModes.basic
        x: middle.x - width / 2
        y: middle.y - height - styles.iconSpacing
        text: root.lengthText(root.lengthOf(start, end))
        style: Text.Outline
        styleColor: "black"
    }

    // --- The measurement bar.
    Rectangle {
        id: bar
        objectName: "measurementBar"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        // A side bar in proportion to the view (a fifth of it, within
        // what its buttons and rows need); folded to its toggle, it leaves
        // the view to the scan.
        property bool collapsed: false
        readonly property int openWidth: Math.round(Math.min(styles.fontSizeMedium * 16,
                                                             Math.max(styles.fontSizeMedium * 10, root.width * 0.2)))
        width: collapsed ? barToggle.width + 2 * styles.iconSpacing : openWidth
        color: styles.sideBarColor
        QQC2Button {
            id: barToggle
            objectName: "measurementBarToggle"
            anchors { right: parent.right; top: parent.top; margins: styles.iconSpacing }
            width: height
            text: bar.collapsed ? "\u2039" : "\u203A"
            onClicked: bar.collapsed = !bar.collapsed
        }
        Column {
            id: barButtons
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: styles.iconSpacing }
            spacing: styles.iconSpacing
            visible: !bar.collapsed
            StyledText {
                width: parent.width - barToggle.width - styles.iconSpacing
                height: barToggle.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: qsTr("Measurements")
                font.bold: true
            }
            QQC2Button {
                objectName: "newMeasurementButton"
                width: parent.width
                text: qsTr("New Measurement")
                active: !root.measuring || root.pointCount > 0
                onClicked: root.startMeasurement()
            }
            QQC2Button {
                id: exportAllButton
                objectName: "exportAllButton"
                width: parent.width
                text: qsTr("Export All")
                active: root.model !== null && root.model.numberOfMeasurements > 0
                onClicked: root.exportAll()
            }
            // The selected measurement's name (Return confirms, Escape
            // restores the shown one) and its copy.
            Column {
                objectName: "selectedMeasurementEdits"
                width: parent.width
                spacing: styles.iconSpacing
                visible: root.completeSelected
                StyledText { text: qsTr("Caption:") }
                StyledTextField {
                    id: captionField
                    objectName: "measurementCaptionField"
                    readonly property string shownCaption: root.completeSelected
                        ? root.model.get(root.model.selectedIndex).caption : ""
                    onShownCaptionChanged: text = shownCaption
                    onVisibleChanged: if (visible) text = shownCaption
                    onReturnKeyWasPressed: { root.renameSelected(text); focus = false; }
                    Keys.onEscapePressed: { text = shownCaption; focus = false; }
                }
                QQC2Button {
                    objectName: "duplicateMeasurementButton"
                    width: parent.width
                    text: qsTr("Duplicate")
                    onClicked: root.duplicateSelected()
                }
            }
        }
        ListView {
            id: list
            objectName: "measurementList"
            visible: !bar.collapsed
            anchors { left: parent.left; right: parent.right; top: barButtons.bottom; bottom: parent.bottom; margins: styles.iconSpacing }
            clip: true
            spacing: 2
            model: root.model
            delegate: Rectangle {
                id: row
                objectName: "measurementRow" + index
                width: list.width
                color: model.isSelected ? styles.accentColor : "transparent"
                readonly property string lengthText: model.isComplete ? root.lengthText(root.lengthOf(model.startPoint3D, model.endPoint3D)) : ""
                // The caption on a line of its own, across the row; the
                // length and the row's buttons under it. A caption is cut only
                // past the row's width, and then in its middle, so that
                // renamed rows ("Door, left", "Door, right") and numbered ones
                // stay tellable apart.
                height: rowTexts.height + 2 * styles.iconSpacing
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.selectRow(index)
                }
                Column {
                    id: rowTexts
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              leftMargin: styles.iconSpacing; rightMargin: styles.iconSpacing }
                    StyledText {
                        id: rowText
                        objectName: "measurementRowText"
                        width: parent.width
                        elide: Text.ElideMiddle
                        opacity: model.isVisible ? 1.0 : 0.5
                        textFormat: Text.PlainText
                        text: model.caption + (row.lengthText !== "" ? ":" : "")
                    }
                    Item {
                        width: parent.width
                        height: Math.max(rowLength.height, visibilityButton.height)
                        StyledText {
                            id: rowLength
                            objectName: "measurementRowLength"
                            anchors { left: parent.left; right: visibilityButton.left; verticalCenter: parent.verticalCenter }
                            elide: Text.ElideRight
                            opacity: rowText.opacity
                            text: row.lengthText
                        }
                        SmallIconButton {
                            id: visibilityButton
                            objectName: "measurementVisibilityButton"
                            anchors { right: deleteButton.left; verticalCenter: parent.verticalCenter }
                            iconSource: "qrc:/images/visibility.png"
                            opacity: model.isVisible ? 1.0 : 0.35
                            active: model.isComplete
                            onClicked: root.toggleVisibility(index, model.isVisible)
                        }
                        SmallIconButton {
                            id: deleteButton
                            objectName: "deleteMeasurementButton"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            iconSource: "qrc:/images/bin.png"
                            onClicked: root.deleteRow(index)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "measureGuidance"
        anchors { left: parent.left; right: bar.left; bottom: parent.bottom }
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

    // --- Targets near a placed point: the user chooses one or keeps the
    // free point (also by closing the popup).
    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onUserMustChooseTarget(globalPosition) { targetChoice.offerAt(globalPosition); }
    }
    Popup {
        id: targetChoice
        objectName: "targetChoicePopup"
        property int pointIndex: 0
        property var offers: []
        property bool chosen: false
        readonly property alias offerButtons: offerButtons
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: styles.iconSpacing
        background: Rectangle { color: styles.sideBarColor; border.color: styles.structuringLineColor }

        // What the model found near the point, in the order of its search.
        function offersOfModel() {
            var m = root.model;
            var list = [];
            if (m.measTargetChoiceAvailableAnnotation)
                list.push({ kind: MeasurementTargetType.ANNOTATION, text: qsTr("Annotation: %1").arg(m.measTargetChoiceNameAnnotation) });
            if (m.measTargetChoiceAvailablePhoto)
                list.push({ kind: MeasurementTargetType.PHOTO, text: qsTr("Photo: %1").arg(m.measTargetChoiceNamePhoto) });
            if (m.measTargetChoiceAvailablePlane)
                list.push({ kind: MeasurementTargetType.PLANE, text: qsTr("Plane: %1").arg(m.measTargetChoiceNamePlane) });
            if (m.measTargetChoiceAvailableCylinder)
                list.push({ kind: MeasurementTargetType.CYLINDER, text: qsTr("Cylinder: %1").arg(m.measTargetChoiceNameCylinder) });
            if (m.measTargetChoiceControlTarget >= 0)
                list.push({ kind: MeasurementTargetType.CONTROLTARGET, text: qsTr("Control Target") });
            if (m.measTargetChoiceChessCornerIndex >= 0)
                list.push({ kind: MeasurementTargetType.CHESSCORNER, text: qsTr("Checkerboard Target") });
            if (m.measTargetChoiceAprilTagID >= 0)
                list.push({ kind: MeasurementTargetType.APRILTAG, text: qsTr("April Tag %1").arg(m.measTargetChoiceAprilTagID) });
            list.push({ kind: MeasurementTargetType.NONE, text: qsTr("Free Point") });
            return list;
        }
        function offerAt(globalPosition) {
            pointIndex = root.model.measTargetChoiceIndex;
            offers = offersOfModel();
            var m = root.sceneView ? root.sceneView.sceneViewMatrix : null;
            var at = m ? m.times(Qt.vector4d(globalPosition.x, globalPosition.y, globalPosition.z, 1)) : Qt.vector4d(0, 0, 0, 0);
            var px = at.w !== 0 ? at.x / at.w : root.width / 2, py = at.w !== 0 ? at.y / at.w : root.height / 2;
            x = Math.max(0, Math.min(px, root.width - bar.width - implicitWidth));
            y = Math.max(0, Math.min(py, root.height - implicitHeight));
            chosen = false;
            open();
        }
        function choose(kind) {
            chosen = true;
            close();
            root.model.chooseMeasurementTarget(kind, pointIndex);
            root.redraw();
        }
        onClosed: if (!chosen) choose(MeasurementTargetType.NONE)
        Column {
            id: offerButtons
            spacing: styles.iconSpacing
            StyledText { text: qsTr("Snap to target:") }
            Repeater {
                model: targetChoice.offers
                QQC2Button {
                    objectName: "targetOffer" + index
                    text: modelData.text
                    onClicked: targetChoice.choose(modelData.kind)
                }
            }
        }
    }
}
