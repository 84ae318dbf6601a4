import QtQuick 2.9
import Halvane 1.0

// The progress of a press-and-hold in the 3D view: the editor item's timer as
// a growing ring, shown only while holding can do something there. A hold
// that finished while it still could ends with a flash of the ring.
TimerWidget {
    id: root

    // HvFeatureCollectionItem: timerInfoPackage, picking flags, pickFloorMode,
    // planeConstraintDepthPatchMode.
    property var editorItem: null
    // The scene views: measuring, annotating, isPickingPoint, measureModeState,
    // isPickingDesignCompare (the second view only for the last).
    property var loadedView: null
    property var secondView: null
    // A press places a fill-volume point.
    property bool fillVolumeEnabled: false

    // The measurement model's mode of a finished measurement.
    readonly property int measurementComplete: 2
    readonly property var timerInfo: editorItem ? editorItem.timerInfoPackage : null
    property int timerState: HvFeatureCollectionItem.TIMERSTATE_INVALID

    readonly property bool editorWaitsForHold: editorItem !== null
        && (editorItem.isPickingOrigin || editorItem.isPickingCoord || editorItem.isPickingLatLong
            || editorItem.pickFloorMode || editorItem.planeConstraintDepthPatchMode > 0)
    readonly property bool viewWaitsForHold: loadedView !== null
        && (loadedView.measuring === true || loadedView.annotating === true || loadedView.isPickingPoint === true
            || loadedView.isPickingDesignCompare === true)
    readonly property bool measurementShown: loadedView !== null && loadedView.measureModeState === measurementComplete
    readonly property bool holdCanAct: !measurementShown
        && (editorWaitsForHold || viewWaitsForHold || fillVolumeEnabled
            || (secondView !== null && secondView.isPickingDesignCompare === true))

    visible: timerState === HvFeatureCollectionItem.TIMERSTATE_RUNNING && holdCanAct
             || timerDisplayWidgetAnimationRunning

    function readTimer() {
        if (!timerInfo)
            return;
        var previous = timerState;
        remainingTime = timerInfo.getRemainingTime();
        maxTime = timerInfo.getMaxTime();
        timerState = timerInfo.getState();
        if (timerState !== previous)
            stateChanged();
    }
    function stateChanged() {
        if (timerState === HvFeatureCollectionItem.TIMERSTATE_STARTED) {
            timerDisplayWidgetAnimationRunning = false;
            arcColor = "#AAFFFFAA";
        } else if (timerState === HvFeatureCollectionItem.TIMERSTATE_FINISHED && holdCanAct) {
            timerDisplayWidgetAnimationRunning = true;
            flashEnd.restart();
        }
        refreshCanvas();
    }

    onTimerInfoChanged: readTimer()
    Connections {
        target: root.timerInfo
        ignoreUnknownSignals: true
        function onTimerInfoChanged() { root.readTimer(); }
    }
    // The flash of TimerWidget lasts 300 ms; the ring stays until it is over.
    Timer {
        id: flashEnd
        interval: 320
        onTriggered: root.timerDisplayWidgetAnimationRunning = false
    }
}
