import QtQuick 2.9
import Halvane 1.0

// The 3D page's scene view: loads, shows and automatically saves the scan.
HvSceneViewItem {
    objectName: "sceneView"
}
