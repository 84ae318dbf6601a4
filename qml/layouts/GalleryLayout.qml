import QtQuick 2.9
import Halvane 1.0
import "../styles"
import "../components"
import "../components/ExternalLinks.js" as ExternalLinks

// The frame of the gallery page: its menu and, until the gallery of scans is
// part of this build, a notice in its place.
PageFrame {
    id: page
    objectName: "galleryPage"
    pageTitle: qsTr("Gallery")
    notice: typeof fileList === "undefined" ? qsTr("The gallery of scans is not available in this build yet.") : ""

    // The root item's state follows the page: automation starts scans only here.
    Component.onCompleted: {
        if (mainData !== null && mainData.api)
            mainData.api.appState = HvApi.APP_GALLERY;
    }

    icons: [
        StyledIcon {
            objectName: "newScanIcon"
            source: "qrc:/images/scanIcon.png"
            text: qsTr("New Scan")
            onClicked: mainData.startNewScan()
        },
        StyledIcon {
            objectName: "openScanIcon"
            source: "qrc:/images/completeList.png"
            text: qsTr("Open")
            onClicked: page.openScan()
        },
        IconSpacer {},
        StyledIcon {
            objectName: "settingsIcon"
            source: "qrc:/images/settings.png"
            text: qsTr("Settings")
            onClicked: mainData.dialogHandler.showSettings()
        }
    ]

    function openScan() {
        var config = mainData.fileDialogConfig;
        mainData.showOpenFileDialog(qsTr("Open Scan"), mainData.getLastValidOpenedFolder(false),
                                    config.nameFilterListAllHVFiles.concat(config.nameFilterListAll),
                                    function(success, path) {
                                        if (!success)
                                            return;
                                        mainData.addPathToRecentFilesList(path);
                                        mainApp.mainDisplayPage.displayView3D(path);
                                    });
    }

    // The update notice.
    Rectangle {
        objectName: "updateNotice"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: styles.iconSpacing
        width: updateText.width + 2 * styles.iconSpacing
        height: updateText.height + 2 * styles.iconSpacing
        color: styles.translucentBlack
        visible: mainData.updateAvailable
        ClickableText {
            id: updateText
            anchors.centerIn: parent
            font.pixelSize: styles.fontSizeSmall
            text: qsTr("A new version of %1 is available.").arg(branding.appName())
            onClicked: ExternalLinks.open(mainData.globalSettings.updateCheckPageAddress)
        }
    }
}
