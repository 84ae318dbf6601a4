import QtQuick 2.9
import "../styles"
import "ExternalLinks.js" as ExternalLinks

SettingsSubPane {
    id: pane
    headerText: qsTr("Help")

    MakerPages { id: makerPages }

    SettingsButton {
        objectName: "onlineHelpButton"
        text: qsTr("Online Help")
        iconSource: "qrc:/images/help.png"
        iconScale: 0.59
        onClicked: {
            pane.recordClick("Settings", text);
            ExternalLinks.open(makerPages.onlineHelp);
        }
    }
}
