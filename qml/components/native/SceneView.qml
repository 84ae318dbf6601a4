import QtQuick 2.9
import Halvane 1.0
import ".."

// The 3D page's scene view: loads, shows and automatically saves the scan.
HvSceneViewItem {
    id: sceneViewItem
    objectName: "sceneView"
    // The page shows everything the scan holds; modes narrow it down.
    drawMeasurements: true
    drawAnnotations: true
    renderPlanes: true
    renderCylinders: true

    // In crosshair mode the centre of the view marks the surface point that
    // the camera turns about, once a settled frame has found one.
    Crosshair {
        objectName: "centreOfInterestCrosshair"
        x: sceneViewItem.width / 2
        y: sceneViewItem.height / 2
        radius: 12
        centerOffset: 3
        visible: sceneViewItem.crosshairModeActive && sceneViewItem.projectedCOIValid
    }
}
