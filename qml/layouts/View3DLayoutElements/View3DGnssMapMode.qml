import QtQuick 2.9
import "../../components"

// The 3D page in its GNSS map mode: the map takes the centre area over the
// scene and the side bar stands along the right edge. The map works on the
// page's fix model and annotation lists; its selection is the page's, and
// "Edit" opens the annotation editor on the chosen annotation.
Item {
    id: root
    objectName: "gnssMapMode"

    // The 3D page: its fix model, annotation lists and selected annotation.
    property var view3d: null
    readonly property alias overlay: overlay
    readonly property alias editor: editor

    anchors.fill: parent

    View3DGnssMapOverlay {
        id: overlay
        objectName: "gnssMapOverlay"
        anchors.fill: parent
        gnssModel: root.view3d ? root.view3d.sceneGnssDataModel : null
        annotationModel: root.view3d ? root.view3d.sceneAnnotationModelFilter : null
        sceneAnnotationModel: root.view3d ? root.view3d.sceneAnnotationModel : null
        onSelectedSceneAnnotationChanged: root.view3d.selectedSceneAnnotationIndex = sourceRow
        onEditAnnotationRequested: {
            root.view3d.selectedSceneAnnotationIndex = sourceRow;
            editor.presetForEditing(sourceRow);
            editor.openEdit();
        }
    }
    EditAnnotationDialog {
        id: editor
        view3d: root.view3d
        annotationModel: overlay.sceneAnnotationModel
        onAnnotationRefused: { refusal.contentText = reason; refusal.show(); }
    }
    QQC2Dialog {
        id: refusal
        objectName: "gnssAnnotationErrorDialog"
        title: qsTr("Error")
        contentTextFormat: Text.PlainText
        posButtonLabel: qsTr("Okay")
    }
}
