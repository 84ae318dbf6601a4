import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"
import "../components"

// The licence agreement the user accepts on first use. The agree button
// appears only once the text has been read and is not empty.
Rectangle {
    id: root

    readonly property string dialogKind: "eula"
    // Opaque over the whole window: what lies below need not be drawn.
    readonly property bool coversWindow: true
    property string titleText: qsTr("License Agreement")
    property string agreeText: qsTr("I agree to the terms of the EULA")
    property alias fileSource: textView.fileSource
    property bool textLoaded: false

    signal eulaAccepted()

    anchors.fill: parent
    color: styles.backgroundColor
    z: styles.zAbsoluteMaximum + 1

    InteractionBlockingOverlay { anchors.fill: parent }

    Column {
        id: column
        anchors.fill: parent
        spacing: 15

        StyledText {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.titleText
            font.pixelSize: styles.fontSizeLarge
            horizontalAlignment: Text.AlignHCenter
        }
        QQC.BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 50
            height: 50
            visible: !root.textLoaded
            running: !root.textLoaded
        }
        ScrollingTextView {
            id: textView
            anchors.horizontalCenter: parent.horizontalCenter
            color: "black"
            width: root.width * (Math.floor(root.width / Math.max(1, root.height)) > 1 ? 0.8 : 0.5)
            height: root.height - title.height - agreeButton.height - 3 * column.spacing
            onHaveLoadedText: root.textLoaded = text !== ""
        }
        StyledButton {
            id: agreeButton
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.agreeText
            visible: root.textLoaded
            onClicked: {
                mainData.globalSettings.haveAcceptedEula = true;
                root.visible = false;
                root.eulaAccepted();
            }
        }
    }
}
