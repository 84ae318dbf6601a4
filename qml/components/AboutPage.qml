import QtQuick 2.9
import "../styles"
import "ExternalLinks.js" as ExternalLinks

SettingsSubPane {
    id: pane
    headerText: qsTr("About")

    readonly property real buttonSpacing: pane.height / 70

    MakerPages { id: makerPages }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width / 2
        height: width
        source: branding.smallIconImageSource()
        fillMode: Image.PreserveAspectFit
        mipmap: true
    }
    StyledText {
        objectName: "versionText"
        width: parent.width
        wrapMode: Text.WordWrap
        font.pixelSize: styles.fontSizeSmall
        text: qsTr("Version ") + rootQGuiApp.getApplicationVersion()
    }
    StyledText {
        width: parent.width
        wrapMode: Text.WordWrap
        font.pixelSize: styles.fontSizeSmall * 0.8
        text: qsTr("© The Orbex developers. All rights reserved.") + "\n"
              + qsTr("Orbex is a trademark of its makers.")
    }
    WhiteLine {}
    Column {
        width: parent.width
        spacing: pane.buttonSpacing

        Repeater {
            model: [
                { "label": qsTr("Check for Updates"), "action": "updates" },
                { "label": qsTr("EULA"), "action": "eula" },
                { "label": qsTr("OS Licenses"), "action": "licenses" },
                { "label": qsTr("Privacy Policy"), "action": "privacy" }
            ]
            StyledButton {
                objectName: "aboutButton_" + modelData.action
                anchors.horizontalCenter: parent.horizontalCenter
                width: pane.sidePane.width * 0.75
                text: modelData.label
                fontPixelSize: styles.fontSizeSmall * 0.8
                onClicked: pane.act(modelData.action)
            }
        }
    }
    WhiteLine {}
    StyledText {
        text: qsTr("Supported Sensor APIs:")
        font.bold: true
        font.pixelSize: styles.fontSizeSmall * 0.85
    }
    Repeater {
        model: typeof registeredCamDriverList !== "undefined" ? registeredCamDriverList.list.length : 0
        StyledText {
            text: registeredCamDriverList.itemString(index)
            font.pixelSize: styles.fontSizeSmall * 0.85
        }
    }

    function act(action) {
        if (action === "updates") {
            ExternalLinks.open(mainData.globalSettings.updateCheckPageAddress);
        } else if (action === "eula") {
            // Read only now: loading the licence text takes noticeable time.
            eulaText.title = qsTr("End User License Agreement");
            eulaText.fileSource = mainData.localizedEulaSource(branding.eulaSource());
            eulaText.resetFlick();
            eulaText.fadeIn.start();
        } else if (action === "licenses") {
            recordClick("About", "OS Licenses");
            licenseSummary.fadeIn.start();
            return;
        } else if (action === "privacy") {
            ExternalLinks.open(makerPages.privacyPolicy);
        }
        recordClick("About", action === "updates" ? "Check for Updates" : action === "eula" ? "EULA" : "Privacy Policy");
    }

    FullPageText {
        id: eulaText
        objectName: "eulaText"
        parent: pane
        z: styles.zModal
    }
    LicenseSummary {
        id: licenseSummary
        objectName: "licenseSummary"
        parent: pane
        z: styles.zModal
    }
}
