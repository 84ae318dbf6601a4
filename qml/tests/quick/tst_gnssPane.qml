import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"

// The GNSS settings pane over the real receiver object, which has no port.
TestCase {
    id: testCase
    name: "GnssPane"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Styles { id: styles }
    SerialCommGnss { id: receiver }
    QtObject {
        id: mainData
        property var api: QtObject { property var gnss: receiver }
        property var globalSettings: QtObject {
            property string comportSelected: ""
            property string baudrateSelected: ""
        }
    }

    Component {
        id: paneComponent
        GnssSettingsPane { visible: true }
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        return null;
    }

    function test_baudRateChoiceIsStoredAndResetsTheTest() {
        var pane = createTemporaryObject(paneComponent, testCase);
        var rates = findByName(pane, "gnssBaudrateComboBox");
        compare(rates.model, ["4800", "9600", "19200", "38400", "115200"]);
        receiver.gnssState = SerialCommGnss.GNSS_CONNECTION_FAILED;
        rates.select(2);
        compare(receiver.selectedBaudrateIndex, 2);
        compare(mainData.globalSettings.baudrateSelected, "19200");
        compare(receiver.gnssState, SerialCommGnss.GNSS_NOTSET);
        compare(findByName(pane, "gnssStateText").text, "");
    }

    function test_testWithoutAPortFailsInRed() {
        receiver.selectComportByIndex(99);  // no such port, whatever the machine has
        var pane = createTemporaryObject(paneComponent, testCase);
        var button = findByName(pane, "gnssTestButton");
        receiver.gnssState = SerialCommGnss.GNSS_WAITING_RESPONSE;
        compare(button.active, false);
        compare(findByName(pane, "gnssStateText").text, "Waiting for connection");
        receiver.gnssState = SerialCommGnss.GNSS_NOTSET;
        compare(button.active, true);
        button.click();
        var state = findByName(pane, "gnssStateText");
        compare(state.text, "Connection failed.");
        compare(state.color, "#ff0000");
    }
}
