import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../styles"
import "SceneAnnotationIcons.js" as SceneAnnotationIcons

// The class of a new annotation, chosen at the picked position: the four
// built-in classes in a row and, under "More", the user's own classes.
QQC.Popup {
    id: root

    property var classList: mainData ? mainData.annotationClassListModel : null
    property bool showMore: false
    // The picked position in the parent's coordinates.
    property point pickedPosition: Qt.point(0, 0)

    signal classClicked(int classIndex, int type)

    closePolicy: QQC.Popup.CloseOnPressOutside | QQC.Popup.CloseOnEscape
    padding: styles.iconSpacing
    // Centred on the pick, kept inside the view, upwards when below would not fit.
    x: Math.max(0, Math.min(pickedPosition.x - width / 2, (parent ? parent.width : width) - width))
    y: pickedPosition.y + height <= (parent ? parent.height : height) ? pickedPosition.y : Math.max(0, pickedPosition.y - height)
    background: Rectangle { color: styles.dialogColor; border.color: styles.accentColor; radius: 4 }

    function openAt(position) {
        pickedPosition = position;
        showMore = false;
        open();
    }
    function chooseBuiltIn(type) {
        close();
        classClicked(classList.indexOfBuiltInClass(type), type);
    }
    function chooseUserDefined(row) {
        var index = classList.indexOfUserDefinedClass(row);
        close();
        classClicked(index, classList.getType(index));
    }

    contentItem: Column {
        spacing: styles.iconSpacing
        Row {
            spacing: styles.iconSpacing
            Repeater {
                model: [qsTr("Point"), qsTr("Plane"), qsTr("Cylinder"), qsTr("Photo")]
                QQC2Button { text: modelData; onClicked: root.chooseBuiltIn(index) }
            }
            QQC2Button {
                objectName: "moreButton"
                text: root.showMore ? qsTr("Hide") : qsTr("More")
                visible: root.classList && root.classList.userDefinedNameList.length > 0
                onClicked: root.showMore = !root.showMore
            }
        }
        Column {
            visible: root.showMore
            Repeater {
                model: root.classList ? root.classList.userDefinedNameList : []
                Row {
                    spacing: styles.iconSpacing
                    Image {
                        width: styles.fontSizeMedium * 1.5; height: width
                        anchors.verticalCenter: parent.verticalCenter
                        source: SceneAnnotationIcons.classIconFor(root.classList.getType(root.classList.indexOfUserDefinedClass(index)))
                    }
                    QQC2Button { text: modelData; flat: true; onClicked: root.chooseUserDefined(index) }
                }
            }
        }
    }
}
