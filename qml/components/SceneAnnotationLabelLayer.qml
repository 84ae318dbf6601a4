import QtQuick 2.9
import "ScenePixel.js" as ScenePixel

// The scan's annotations as labels over the 3D view, one per row of the
// filter model, at the screen position of each annotation. In measure mode
// the labels that cannot be a measurement target fade (the label decides).
Item {
    // Not "layer": inside the delegate that name is the label's own Item.layer.
    id: annotationLabelLayer

    property var filterModel: null
    property var sceneView: null
    // The selected annotation's row of the source model, -1 for none.
    property int selectedRow: -1
    property bool measureMode: false

    signal labelClicked(int sourceRow, var annotation, var label)
    signal labelDoubleClicked(int sourceRow, var annotation)
    signal labelPressAndHold(int sourceRow, var annotation)

    function projected(position) {
        return ScenePixel.project(sceneView ? sceneView.sceneViewMatrix : null, position);
    }

    Repeater {
        model: annotationLabelLayer.filterModel
        SceneAnnotationLabel {
            readonly property int sourceRow: annotationLabelLayer.filterModel.mapToSource(index)
            caption: model.caption
            webLink: model.webLink !== undefined ? model.webLink : ""
            type: model.type
            globalPosition3D: model.globalPosition3D !== undefined ? model.globalPosition3D : Qt.vector3d(0, 0, 0)
            isCollapsed: model.isVisible === false
            isOccluded: model.isOccluded === true
            isMeasurementTargetOption: model.isMeasurementTargetOption === true
            isMeasurementTarget: model.isMeasurementTargetChoice === true
            typeDependentData1: model.typeDependentData1 || 0
            typeDependentData2: model.typeDependentData2 || 0
            typeDependentData3: model.typeDependentData3 || 0
            thumbnailUrl: model.mainPhotoUrlThumbnail !== undefined ? model.mainPhotoUrlThumbnail : ""
            showDetails: model.showDetails === true
            pixelPos: annotationLabelLayer.sceneView && annotationLabelLayer.sceneView.sceneViewMatrix ? annotationLabelLayer.projected(globalPosition3D) : Qt.vector3d(0, 0, -1)
            visible: pixelPos.z > 0
            isSelected: sourceRow === annotationLabelLayer.selectedRow
            selectedCoordSysID: annotationLabelLayer.sceneView && annotationLabelLayer.sceneView.activeCoordSystem !== undefined ? annotationLabelLayer.sceneView.activeCoordSystem : 0
            isMeasurementInteractionMode: annotationLabelLayer.measureMode
            isConnectingAnnotations: annotationLabelLayer.sceneView ? annotationLabelLayer.sceneView.connectingAnnotations === true : false
            onClicked: annotationLabelLayer.labelClicked(sourceRow, annotationLabelLayer.filterModel.get(index), this)
            onDoubleClicked: annotationLabelLayer.labelDoubleClicked(sourceRow, annotationLabelLayer.filterModel.get(index))
            onPressAndHold: annotationLabelLayer.labelPressAndHold(sourceRow, annotationLabelLayer.filterModel.get(index))
        }
    }
}
