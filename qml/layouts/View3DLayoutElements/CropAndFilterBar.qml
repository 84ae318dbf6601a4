import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../../styles"
import "../../components"
import "modes"

// The 3D page's two editing tools. Cropping: rectangles drawn on the view
// mark what to keep or to cut, Invert swaps them, Apply removes everything
// not kept. Filtering: the slider previews the quality threshold, Apply
// removes what lies under it. Both remove points for good.
Item {
    id: bar
    // The scene view item the tools work on.
    property var view: null
    // One of InteractionModes; the page switches modes through setMode.
    property int mode: InteractionModes.basic
    // Whether a drawn rectangle keeps (true) or cuts (false).
    property bool keeping: true
    // The tool opens with every point kept; until the user changes that, a
    // kept rectangle means "keep only this": everything is marked to be cut
    // first, so that Apply removes what lies outside.
    property bool selectionChanged: false

    anchors.fill: parent

    // The order of writes matters: the reset first ends any pick and any crop
    // tool (freeing the engine's masks), then the filter and crop tools are
    // set, and a newly opened filter previews the middle of the slider for
    // the scan shown now.
    function setMode(newMode) {
        if (view === null)
            return;
        view.resetPendingInteractionStates();
        view.dimensioningReset();
        view.qtsActive = newMode === InteractionModes.editFilter;
        view.frustumSelectionActive = newMode === InteractionModes.editCrop;
        selectionChanged = false;
        mode = newMode;
        if (newMode === InteractionModes.editFilter) {
            view.qtsThreshold = 0.5;
            view.qtsThresholdChanged();
            slider.value = 0.5;
        }
    }

    // The selection rectangle, drawn over the view while cropping; the view
    // gets no camera input meanwhile.
    MouseArea {
        id: cropArea
        objectName: "cropSelectionArea"
        anchors.fill: parent
        enabled: bar.mode === InteractionModes.editCrop
        visible: enabled
        property point start: Qt.point(0, 0)
        property point end: Qt.point(0, 0)
        property bool dragging: false
        onPressed: { start = Qt.point(mouse.x, mouse.y); end = start; dragging = true; }
        onPositionChanged: end = Qt.point(mouse.x, mouse.y)
        onReleased: {
            dragging = false;
            if (bar.view === null || start.x === end.x || start.y === end.y)
                return;
            var a = mapToItem(bar.view, Math.min(start.x, end.x), Math.min(start.y, end.y));
            var b = mapToItem(bar.view, Math.max(start.x, end.x), Math.max(start.y, end.y));
            if (bar.keeping) {
                if (!bar.selectionChanged)
                    bar.view.invertSelection();
                bar.view.addFrustumToSelection(a.y, b.y, a.x, b.x);
            } else {
                bar.view.removeFrustumFromSelection(a.y, b.y, a.x, b.x);
            }
            bar.selectionChanged = true;
        }
        Rectangle {
            visible: cropArea.dragging
            x: Math.min(cropArea.start.x, cropArea.end.x)
            y: Math.min(cropArea.start.y, cropArea.end.y)
            width: Math.abs(cropArea.end.x - cropArea.start.x)
            height: Math.abs(cropArea.end.y - cropArea.start.y)
            color: "transparent"
            border.width: 2
            border.color: bar.keeping ? "#40c040" : "#e04040"
        }
    }

    Rectangle {
        id: tools
        visible: bar.mode === InteractionModes.editCrop || bar.mode === InteractionModes.editFilter
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        width: row.width + 24
        height: row.height + 16
        radius: 6
        color: "#cc202020"

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12

            QQC.Button {
                objectName: "cropKeepButton"
                visible: bar.mode === InteractionModes.editCrop
                text: qsTr("Keep")
                checkable: true
                checked: bar.keeping
                onClicked: bar.keeping = true
            }
            QQC.Button {
                objectName: "cropCutButton"
                visible: bar.mode === InteractionModes.editCrop
                text: qsTr("Cut")
                checkable: true
                checked: !bar.keeping
                onClicked: bar.keeping = false
            }
            QQC.Button {
                objectName: "cropInvertButton"
                visible: bar.mode === InteractionModes.editCrop
                text: qsTr("Invert")
                onClicked: {
                    if (bar.view === null)
                        return;
                    bar.view.invertSelection();
                    bar.selectionChanged = true;
                }
            }
            HVSlider {
                id: slider
                objectName: "qualityFilterSlider"
                visible: bar.mode === InteractionModes.editFilter
                from: 0.0
                to: 1.0
                value: 0.5
                onMoved: if (bar.view !== null) bar.view.qtsThreshold = value
            }
            QQC.Button {
                objectName: "editApplyButton"
                text: qsTr("Apply")
                onClicked: {
                    if (bar.view === null)
                        return;
                    if (bar.mode === InteractionModes.editCrop)
                        bar.view.applySelectionCropping();
                    else
                        bar.view.applyQualityThresholdFilter();
                }
            }
            QQC.Button {
                objectName: "editDoneButton"
                text: qsTr("Done")
                onClicked: bar.setMode(InteractionModes.basic)
            }
        }
    }
}
