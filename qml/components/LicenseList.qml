import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"

// The open-source components with their licences; a click opens the notice
// texts of a component (through moreDetails).
Rectangle {
    id: root

    readonly property var model: licenseModel.object
    readonly property alias listView: list
    readonly property bool loading: detailsTimer.running
    signal moreDetails(string details)

    // Long notices take a moment to read: the busy indicator gets a frame to
    // appear before the texts are read.
    function requestDetails(index, additional) {
        if (detailsTimer.running)
            return;
        detailsTimer.row = index;
        detailsTimer.additional = additional;
        detailsTimer.start();
    }

    Timer {
        id: detailsTimer
        property int row: -1
        property bool additional: false
        interval: 30
        onTriggered: root.moreDetails(additional ? root.model.getAdditionalInfoForLicense(row)
                                                 : root.model.getDetailsForLicense(row))
    }
    QQC.BusyIndicator {
        anchors.centerIn: parent
        z: 1
        running: root.loading
        visible: running
    }

    color: "black"

    NativeObject {
        id: licenseModel
        typeName: "OsLicenseModel"
        initialProperties: ({ "location": "://", "input": "OrbexWindows.info" })
    }

    StyledText {
        id: heading
        width: parent.width
        wrapMode: Text.WordWrap
        font.pixelSize: styles.fontSizeSmall
        text: qsTr("%1™ uses the following third party components. Follow the links to see detailed license information:").arg(branding.appName())
    }
    ListView {
        id: list
        objectName: "licenseListView"
        anchors.top: heading.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        spacing: 20
        model: root.model
        // The list is longer than the page: its scroll bar shows that.
        QQC.ScrollBar.vertical: StyledScrollBar { id: listBar; control: list }
        delegate: Column {
            width: list.width - (listBar.visible ? listBar.width + styles.iconSpacing / 2 : 0)
            ClickableText {
                objectName: "licenseName"
                text: name
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
                onClicked: {
                    if (typeof ga !== "undefined")
                        ga.click("OS_License_Clicked", name);
                    root.requestDetails(index, false);
                }
            }
            StyledText {
                x: 30
                width: parent.width - 30
                wrapMode: Text.WordWrap
                font.pixelSize: styles.fontSizeSmall
                text: qsTr("Licensed under %1").arg(license)
            }
            ClickableText {
                x: 30
                visible: have_additional_info
                font.pixelSize: styles.fontSizeSmall
                text: qsTr("Additional Information")
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
                onClicked: {
                    if (typeof ga !== "undefined")
                        ga.click("OS_License_Additional_Info_Clicked", "--");
                    root.requestDetails(index, true);
                }
            }
        }
    }
}
