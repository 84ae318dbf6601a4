import QtQuick 2.9
import QtGraphicalEffects 1.0
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// The settings side pane, loaded by the main dialog handler.
Item {
    id: root

    readonly property string dialogKind: "settingsPane"
    readonly property bool sensorSettingsOffered: typeof registeredCamDriverList !== "undefined"
                                                  && registeredCamDriverList.list.length > 0
    readonly property var openedPane: paneSlot.item

    visible: false
    anchors.fill: parent
    z: styles.zModal

    function closePane() {
        paneSlot.source = "";
        sensorDialogLoader.active = false;
        visible = false;
    }

    function openPane(url) {
        paneSlot.source = url;
        if (paneSlot.item !== null)
            paneSlot.item.visible = true;
        return paneSlot.item;
    }

    function recordClick(label) {
        if (typeof ga !== "undefined")
            ga.click("Settings", label);
    }

    onVisibleChanged: {
        if (!visible) {
            mainData.safetyDummyButton.forceActiveFocus();
            mainData.dialogHandler.unloadHiddenDialog(root);
        }
    }

    OverlayKeys {
        target: root
        onEscapePressed: root.closePane()
    }

    // A click anywhere outside the side pane closes it.
    InteractionBlockingOverlay {
        anchors.fill: parent
        color: styles.veryTranslucentBlack
        onClicked: root.closePane()
    }

    DropShadow {
        anchors.fill: sidePane
        source: sidePane
        color: "black"
        radius: 25
        samples: 10
        spread: 0.1
    }

    SidePane {
        id: sidePane
        objectName: "settingsSidePane"
        headerText: qsTr("Settings")
        onBackClicked: root.closePane()

        SettingsButton {
            objectName: "sensorsButton"
            visible: root.sensorSettingsOffered
            active: sensorDialogLoader.status === Loader.Ready
            text: sensorDialogLoader.status === Loader.Ready ? qsTr("Sensors / Cameras")
                  : qsTr("loading...")
            iconSource: "qrc:/images/scanIcon.png"
            iconScale: 0.59
            onClicked: {
                root.recordClick(text);
                sensorDialogLoader.item.show();
            }
        }
        SettingsButton {
            text: qsTr("Photos & Annotations")
            iconSource: "qrc:/images/camera_hr_inv.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); root.openPane("qrc:/components/AnnotationsAndPhotoSettingsPane.qml"); }
        }
        SettingsButton {
            text: qsTr("Advanced Settings")
            iconSource: "qrc:/images/construction.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); root.openPane("qrc:/components/AdvancedSettingsPane.qml"); }
        }
        SettingsButton {
            objectName: "unitsButton"
            text: qsTr("Units / More")
            iconSource: "qrc:/images/coord_cross_eye.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); root.openPane("qrc:/components/AppearanceSettingsPane.qml"); }
        }
        WhiteLine {}
        SettingsButton {
            objectName: "feedbackButton"
            text: qsTr("Feedback")
            iconSource: "qrc:/images/annotation.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); ExternalLinks.open(makerPages.feedback); }
        }
        SettingsButton {
            text: qsTr("Help")
            iconSource: "qrc:/images/help.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); root.openPane("qrc:/components/HelpPane.qml"); }
        }
        SettingsButton {
            objectName: "aboutButton"
            text: qsTr("About")
            iconSource: "qrc:/images/infoIcon.png"
            iconScale: 0.59
            onClicked: { root.recordClick(text); root.openPane("qrc:/components/AboutPage.qml"); }
        }
        WhiteLine {}
        LanguageChooser {
            id: languageChooser
            width: parent.width
            onRestartNeeded: restartDialog.show()
        }
    }

    MakerPages { id: makerPages }

    WindowlessDialog {
        id: restartDialog
        objectName: "restartDialog"
        title: qsTr("Change Language?")
        contentText: qsTr("Please restart Orbex so that your language changes can take effect.")
        posButtonLabel: qsTr("OK")
    }

    FixedSynchronousLoader {
        id: paneSlot
        anchors.fill: parent
        z: styles.zModal
    }
    Connections {
        target: paneSlot.item
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (paneSlot.item && !paneSlot.item.visible)
                paneSlot.source = "";
        }
    }

    // The sensor settings dialog of the live-capture subsystem, loaded in the
    // background when sensors are offered.
    Loader {
        id: sensorDialogLoader
        anchors.fill: parent
        z: styles.zTop
        asynchronous: true
        active: root.sensorSettingsOffered
        source: "qrc:/components/SensorSettingsDialog_v2.qml"
    }
}
