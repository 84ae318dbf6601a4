import QtQuick 2.9
import Halvane 1.0
import "../styles"

// The serial port and baud rate of the GNSS receiver, and a test whether a
// receiver answers there.
SettingsSubPane {
    id: pane
    headerText: qsTr("GNSS")

    readonly property var gnss: mainData.api ? mainData.api.gnss : null
    readonly property bool waiting: gnss !== null && gnss.gnssState === SerialCommGnss.GNSS_WAITING_RESPONSE

    // A new port or rate invalidates the last test's result.
    function chosen(selectIndex, index, settingName, name) {
        if (!pane.visible || pane.gnss === null)
            return;
        selectIndex(index);
        mainData.globalSettings[settingName] = name();
        pane.gnss.gnssState = SerialCommGnss.GNSS_NOTSET;
    }

    Row {
        spacing: styles.iconSpacing
        StyledText { text: qsTr("COM Port:   "); anchors.verticalCenter: parent.verticalCenter }
        ComboBoxHV {
            objectName: "gnssPortComboBox"
            model: pane.gnss ? pane.gnss.getPortList() : []
            // The stored choice when the pane opens.
            Component.onCompleted: controlValue = pane.gnss ? pane.gnss.selectedComportIndex : -1
            isEnabled: !pane.waiting
            onSelected: pane.chosen(pane.gnss.selectComportByIndex, selectedIndex, "comportSelected",
                                    function() { return pane.gnss.selectedComportName; })
        }
    }
    Row {
        spacing: styles.iconSpacing
        StyledText { text: qsTr("Baudrate:    "); anchors.verticalCenter: parent.verticalCenter }
        ComboBoxHV {
            objectName: "gnssBaudrateComboBox"
            model: pane.gnss ? pane.gnss.getBaudrateList() : []
            Component.onCompleted: controlValue = pane.gnss ? pane.gnss.selectedBaudrateIndex : -1
            isEnabled: !pane.waiting
            onSelected: pane.chosen(pane.gnss.selectBaudrateByIndex, selectedIndex, "baudrateSelected",
                                    function() { return pane.gnss.selectedBaudrateName; })
        }
    }
    StyledButton {
        objectName: "gnssTestButton"
        width: parent.width
        text: qsTr("Test connection")
        active: pane.gnss !== null && !pane.waiting
        onClicked: pane.gnss.testGnssReceiver()
    }
    StyledText {
        objectName: "gnssStateText"
        width: parent.width
        wrapMode: Text.WordWrap
        readonly property int gnssState: pane.gnss ? pane.gnss.gnssState : SerialCommGnss.GNSS_NOTSET
        color: gnssState === SerialCommGnss.GNSS_CONNECTION_SUCCESS ? "green"
               : gnssState === SerialCommGnss.GNSS_CONNECTION_FAILED ? "red" : styles.textColorGeneral
        text: gnssState === SerialCommGnss.GNSS_WAITING_RESPONSE ? qsTr("Waiting for connection")
              : gnssState === SerialCommGnss.GNSS_CONNECTION_SUCCESS ? qsTr("Successfully connected.")
              : gnssState === SerialCommGnss.GNSS_CONNECTION_FAILED ? qsTr("Connection failed.") : ""
    }
}
