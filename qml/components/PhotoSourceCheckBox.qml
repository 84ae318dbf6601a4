import QtQuick 2.9

// The choice of hi-res photo source. It is offered in two panes, and both
// show the one stored setting the same way: only with a camera of the tablet
// itself is there a choice, so without one the box is greyed in both places
// (still showing the stored value rather than a state of its own).
SettingCheckBox {
    caption: qsTr("Use 3D sensor's RGB camera\nas source for hi-res photos")
    settingName: "useTabletCamAsPhotoSourceIfPossible"
    inverted: true
    enabled: mainData.tabletCameraAvailable
}
