import QtQuick 2.9
import "ScenePixel.js" as ScenePixel

// The scan's annotations as labels over the 3D view, one per row of the
// filter model, at the screen position of each annotation. In measure mode
// the labels that cannot be a measurement target fade (the label decides).
Item {
    id: layer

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
        model: layer.filterModel
        SceneAnnotationLabel {
            readonly property int sourceRow: layer.filterModel.mapToSource(index)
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
            pixelPos: layer.sceneView && layer.sceneView.sceneViewMatrix ? layer.projected(globalPosition3D) : Qt.vector3d(0, 0, -1)
            visible: pixelPos.z > 0
            isSelected: sourceRow === layer.selectedRow
            selectedCoordSysID: layer.sceneView && layer.sceneView.activeCoordSystem !== undefined ? layer.sceneView.activeCoordSystem : 0
            isMeasurementInteractionMode: layer.measureMode
            isConnectingAnnotations: layer.sceneView ? layer.sceneView.connectingAnnotations === true : false
            onClicked: layer.labelClicked(sourceRow, layer.filterModel.get(index), this)
            onDoubleClicked: layer.labelDoubleClicked(sourceRow, layer.filterModel.get(index))
            onPressAndHold: layer.labelPressAndHold(sourceRow, layer.filterModel.get(index))
        }
    }
}
