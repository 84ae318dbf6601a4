import QtQuick 2.9

// The three attention boxes of the scanning page: irregular frame rate
// (bottom left), large loops without AprilTags (top centre) and a camera
// resolution other than the recommended one (centre). Each stays until its
// close cross is pressed and is then not offered again on this page.
Item {
    id: root

    property real margin: 0
    readonly property alias frameRateBox: frameRateBox
    readonly property alias largeLoopsBox: largeLoopsBox
    readonly property alias resolutionBox: resolutionBox

    signal frameRateBoxClosed()
    signal largeLoopsBoxClosed()
    signal resolutionBoxClosed()

    function resolutionWarningText(badColorDef, badDepthDef) {
        var text = qsTr("WARNING:\nOrbex was not able to pick the recommended camera resolution");
        if (badColorDef && badDepthDef)
            text += qsTr(" for the color and depth channels.\n");
        else if (badColorDef)
            text += qsTr(" for the color channel.\n");
        else
            text += qsTr(" for the depth channel.\n");
        text += qsTr("Please check the selected camera resolutions in the camera settings.");
        if (badDepthDef)
            text += "\n\n" + qsTr("As a result the precision and accuracy of your scene may be impaired.\nFor more information visit the Halvane Knowledge Base on the web.");
        return text;
    }

    function offerResolutionWarning(badColorDef, badDepthDef) {
        return resolutionBox.offer(resolutionWarningText(badColorDef, badDepthDef));
    }

    ScanInfoBox {
        id: frameRateBox
        objectName: "frameRateBox"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: root.margin
        width: root.width * 0.35
        text: qsTr("ATTENTION:\nFrame rate irregularities were detected.\nOrbex may not operate optimally.\nGo to Advanced Settings --> Performance Settings\nfor options to increase mapping speed")
        onClosedByUserChanged: if (closedByUser) root.frameRateBoxClosed()
    }
    ScanInfoBox {
        id: largeLoopsBox
        objectName: "largeLoopsBox"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: root.margin
        width: root.width * 0.5
        text: qsTr("ATTENTION:\nYou are capturing a data set that may contain large loops, but it appears you are not using AprilTags.\n\nAs a result your scene may not properly optimize and contain inaccurate data.")
        onClosedByUserChanged: if (closedByUser) root.largeLoopsBoxClosed()
    }
    ScanInfoBox {
        id: resolutionBox
        objectName: "resolutionBox"
        anchors.centerIn: parent
        width: root.width * 0.5
        onClosedByUserChanged: if (closedByUser) root.resolutionBoxClosed()
    }
}
