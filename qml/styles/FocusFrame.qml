import QtQuick 2.9

// The frame that shows which control has the keyboard focus. Mouse clicks do
// not give these controls the focus, so it appears only for keyboard use.
Rectangle {
    property Item control: parent
    anchors.fill: parent
    anchors.margins: -1
    color: "transparent"
    border.width: 2
    border.color: styles.accentColor
    visible: control !== null && control.activeFocus
    z: 100
}
